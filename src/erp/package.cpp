#include "erp/package.h"

#include <mutex>
#include <string>
#include <vector>

namespace erp {

namespace {

struct Entry {
    std::string name;
    PackageInit init;
    bool done = false;
};

// Function-local statics: registrars of other translation units may run before this one.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

PackageRegistrar::PackageRegistrar(const char* name, PackageInit init)
{
    std::lock_guard lock(registryMutex());
    registry().push_back({name, init});
}

void registerPackages()
{
    std::lock_guard lock(registryMutex());
    for (auto& e : registry()) {
        if (e.done)
            continue;
        e.init();  // a failing package stays pending and is tried again next time
        e.done = true;
    }
}

}  // namespace erp
