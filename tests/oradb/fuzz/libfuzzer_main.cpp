// libFuzzer entry (built with -DDESOSSA_FUZZ=ON and clang).
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return oradbfuzz::runOne(data, size);
}
