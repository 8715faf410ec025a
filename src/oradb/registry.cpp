// Process-wide registry of server routines and package variables.
#include "registry.h"

#include <QHash>
#include <map>
#include <mutex>

namespace oradb {

namespace {
// One mutex guards both maps. Keys are stored in upper case and lookups convert the name too, so
// names match in any case.
struct Registry {
    std::mutex mu;
    std::map<QString, RoutineInfo> routines;  // node-based: pointers stay valid
    QHash<QString, Variant> variables;
};
// Built on the first call, so registrations from static initializers work whatever their order.
Registry& reg()
{
    static Registry r;
    return r;
}
}  // namespace

void registerRoutine(const QString& qualifiedName, RoutineInfo info)
{
    std::lock_guard lock(reg().mu);
    // Registering a name again overwrites the entry in place; pointers from findRoutine then show
    // the new contents.
    reg().routines[qualifiedName.toUpper()] = std::move(info);
}

const RoutineInfo* findRoutine(const QString& qualifiedName)
{
    std::lock_guard lock(reg().mu);
    auto it = reg().routines.find(qualifiedName.toUpper());
    return it == reg().routines.end() ? nullptr : &it->second;
}

void registerPackageVariable(const QString& qualifiedName, const Variant& initial)
{
    std::lock_guard lock(reg().mu);
    reg().variables.insert(qualifiedName.toUpper(), initial);
}

bool packageVariableExists(const QString& qualifiedName)
{
    std::lock_guard lock(reg().mu);
    return reg().variables.contains(qualifiedName.toUpper());
}

Variant packageVariableInitial(const QString& qualifiedName)
{
    std::lock_guard lock(reg().mu);
    // An unknown name gives a default Variant; packageVariableExists tells the two cases apart.
    return reg().variables.value(qualifiedName.toUpper());
}

bool packageExists(const QString& name)
{
    // The dot keeps PKG from matching PKGX.RUN. The ordered map needs one lower_bound, the hash a
    // scan.
    const QString prefix = name.toUpper() + QLatin1Char('.');
    std::lock_guard lock(reg().mu);
    auto it = reg().routines.lower_bound(prefix);
    if (it != reg().routines.end() && it->first.startsWith(prefix)) return true;
    for (auto v = reg().variables.cbegin(); v != reg().variables.cend(); ++v)
        if (v.key().startsWith(prefix)) return true;
    return false;
}

}  // namespace oradb
