#include "platform/app/Clock.h"

#include "oradb/variant.h"

#include <QDateTime>
#include <atomic>
#include <cmath>
#include <mutex>

namespace platform::clock {
namespace {
std::mutex m;
double offset = 0;
std::optional<double> frozen;
}  // namespace

double Now() {
    std::lock_guard lock(m);
    if (frozen) return *frozen;
    return oradb::toDays(QDateTime::currentDateTime()) + offset;
}
double Date() { return std::floor(Now()); }
double Time() { double n = Now(); return n - std::floor(n); }
void shift(double days) { std::lock_guard lock(m); offset += days; }
void freeze(std::optional<double> days) { std::lock_guard lock(m); frozen = days; }
void reset() { std::lock_guard lock(m); offset = 0; frozen.reset(); }

}  // namespace platform::clock
