#pragma once
// Timers of the screens (the TTimer of the forms, and one-shot waits). Every wait of a screen
// goes through here, never through a sleep: in manual mode (tests, benchmarks) no real time
// passes and advance() fires what falls due, in order, on the calling thread.
#include <QObject>
#include <functional>

class QTimer;

namespace platform {

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    // One shot: disables itself after firing once.
    bool SingleShot() const { return single_; }
    void setSingleShot(bool on) { single_ = on; }

    // Handler run (inside the application's guard) each time the interval passes.
    std::function<void()> OnTimer;

    // Manual-mode bookkeeping.
    qint64 due() const { return due_; }
    void fire();

private:
    void arm();
    int interval_ = 1000;
    bool enabled_ = false;
    bool single_ = false;
    qint64 due_ = -1;
    QTimer* real_ = nullptr;
};

namespace timers {

// Manual mode: timers do not run by themselves; advance() moves the virtual time.
void setManual(bool on);
bool manual();
// Moves the virtual time by ms, firing every timer that falls due (in due order).
void advance(int ms);
qint64 now();  // virtual milliseconds (manual mode)
// Runs fn once after ms (owned by context: nothing runs once it is gone).
void after(QObject* context, int ms, std::function<void()> fn);

}  // namespace timers
}  // namespace platform
