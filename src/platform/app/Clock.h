#pragma once
// The local computer's clock as day numbers (days since 1899-12-30, time as fraction).
// Tests shift or freeze it; the server clock comes from the database.
#include <optional>

namespace platform::clock {

double Now();
double Date();  // today, no time
double Time();  // time of day only
void shift(double days);       // adds to the real clock
void freeze(std::optional<double> days);  // fixed value, or back to the running clock
void reset();

}  // namespace platform::clock

namespace platform {
inline double Now() { return clock::Now(); }
}
