#pragma once
// One fuzz input: the bytes are the SQL text of a query on a small ERP-like schema. Open or
// ExecSQL must either succeed or raise oradb::Error; anything else aborts the process.
#include <cstddef>
#include <cstdint>

namespace oradbfuzz {
int runOne(const uint8_t* data, size_t size);
// Outcome counters of the inputs run so far.
struct Stats {
    long ok = 0;
    long oraErrors = 0;
    long clientErrors = 0;  // oradb::Error with code 0
};
const Stats& stats();
}  // namespace oradbfuzz
