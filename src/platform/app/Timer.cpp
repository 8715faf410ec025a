#include "platform/app/Timer.h"

#include "platform/app/Application.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Registry {
    bool manual = false;
    qint64 now = 0;
    std::vector<TTimer*> timers;
};

Registry& reg() {
    static Registry r;
    return r;
}

}  // namespace

TTimer::TTimer(QObject* parent) : QObject(parent) { reg().timers.push_back(this); }

TTimer::~TTimer() {
    auto& t = reg().timers;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void TTimer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    if (enabled_) arm();
}

void TTimer::setEnabled(bool on) {
    enabled_ = on;
    if (on) {
        arm();
    } else {
        due_ = -1;
        if (real_) real_->stop();
    }
}

void TTimer::arm() {
    if (reg().manual) {
        if (real_) real_->stop();
        due_ = reg().now + interval_;
        return;
    }
    if (!real_) {
        real_ = new QTimer(this);
        connect(real_, &QTimer::timeout, this, [this] { fire(); });
    }
    real_->setSingleShot(single_);
    real_->start(interval_);
}

void TTimer::fire() {
    if (!enabled_) return;
    if (single_) {
        enabled_ = false;
        due_ = -1;
        if (real_) real_->stop();
    } else if (reg().manual) {
        due_ = reg().now + std::max(1, interval_);
    }
    if (OnTimer) guard(this, [this] { OnTimer(); });
}

namespace timers {

void setManual(bool on) {
    reg().manual = on;
    reg().now = 0;
    for (TTimer* t : reg().timers)
        if (t->Enabled()) t->setEnabled(true);
}

bool manual() { return reg().manual; }
qint64 now() { return reg().now; }

void advance(int ms) {
    const qint64 end = reg().now + ms;
    for (;;) {
        TTimer* next = nullptr;
        for (TTimer* t : reg().timers)
            if (t->Enabled() && t->due() >= 0 && t->due() <= end && (!next || t->due() < next->due())) next = t;
        if (!next) break;
        reg().now = std::max(reg().now, next->due());
        next->fire();
    }
    reg().now = end;
}

void after(QObject* context, int ms, std::function<void()> fn) {
    auto* t = new TTimer(context);
    t->setSingleShot(true);
    t->setInterval(ms);
    QPointer<TTimer> self(t);
    t->OnTimer = [self, f = std::move(fn)] {
        f();
        if (self) self->deleteLater();
    };
    t->setEnabled(true);
}

}  // namespace timers
}  // namespace platform
