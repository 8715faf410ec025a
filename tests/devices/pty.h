#pragma once
// Pseudo-terminal pairs for serial tests: the test holds the master side (the "device"), the
// code under test opens the slave by its path. ScaleFeeder writes a frame to a master over and
// over from a thread, like a scale that streams its weight.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

struct Pty {
    int master = -1;
    int slave = -1;
    QString path;

    Pty()
    {
        char name[256];
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        struct termios t;
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        ::close(slave);
        ::close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void write(const QByteArray& b) const
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(master, b.constData() + done, size_t(b.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error("pty write failed");
            else {
                struct pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    // Reads what the code under test wrote, waiting up to timeoutMs for `expected` bytes.
    QByteArray read(int expected, int timeoutMs = 2000) const
    {
        QByteArray out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < expected && std::chrono::steady_clock::now() < end) {
            struct pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
        }
        return out;
    }
};

class ScaleFeeder {
public:
    ScaleFeeder(const Pty& pty, QByteArray frame) : fd_(pty.master), frame_(std::move(frame))
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                ssize_t n = ::write(fd_, frame_.constData(), size_t(frame_.size()));
                (void)n;  // a full queue (nobody reading) is fine: the scale keeps talking
                struct pollfd p{-1, 0, 0};
                ::poll(&p, 0, 2);
            }
        });
    }
    ~ScaleFeeder()
    {
        stop_ = true;
        thread_.join();
    }

private:
    int fd_;
    QByteArray frame_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
