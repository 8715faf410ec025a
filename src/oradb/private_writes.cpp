// Which statements write only session-private rows (global temporary tables, package state):
// those run without the database's write lock, so a station opens while another one books.
#include "registry.h"
#include "session_p.h"

namespace oradb {

// One use that is not provably private decides for false, so an unknown privilege letter costs a
// lock and never a missed one. A statement with no uses passes.
bool SessionPrivate::writesOnlyPrivate(const sql::Translation& tr)
{
    loadTables();
    for (const auto& [object, privilege] : tr.uses) {
        switch (privilege) {
        case 'I':
        case 'U':
        case 'D':
            if (!tempTables.contains(object)) return false;
            break;
        case 'S':
            // A plain SELECT of a shared table passes, since reading it changes nothing.
            if (!tables.contains(object)) return false;  // a sequence: NEXTVAL writes shared rows
            break;
        default:
            return false;  // a routine may write anything
        }
    }
    return true;
}

// Scans the tokens of a block without parsing it, and leans towards false: in SELECT ... FOR
// UPDATE; the word UPDATE is followed by no name, so the target is empty and the block takes the
// lock.
bool SessionPrivate::blockWritesOnlyPrivate(const std::vector<sql::Token>& toks)
{
    using sql::Tok;
    loadTables();
    auto dotted = [&](size_t& i) {
        QStringList parts;
        while (i < toks.size() && (toks[i].type == Tok::Ident || toks[i].type == Tok::QIdent)) {
            parts << toks[i++].text;
            if (i + 1 < toks.size() && toks[i].is(".")) ++i;
            else break;
        }
        return parts;
    };
    for (size_t i = 0; i < toks.size(); ++i) {
        const sql::Token& t = toks[i];
        // A name after a dot was already read as part of the name before it.
        if (t.type != Tok::Ident || (i > 0 && toks[i - 1].is("."))) continue;
        if (t.is("COMMIT") || t.is("ROLLBACK") || t.is("MERGE") || t.is("NEXTVAL") || t.is("EXECUTE")) return false;
        if (t.is("INSERT") || t.is("UPDATE") || t.is("DELETE")) {
            size_t j = i + 1;
            if (j < toks.size() && (toks[j].is("INTO") || toks[j].is("FROM"))) ++j;
            const QStringList target = dotted(j);
            if (target.isEmpty() || !tempTables.contains(resolveTable(target))) return false;
            continue;
        }
        // j is a copy, so i still advances one token at a time. The name is tried as written, then
        // with the user's schema in front.
        size_t j = i;
        const QString full = dotted(j).join(QLatin1Char('.'));
        const RoutineInfo* r = findRoutine(full);
        if (!r) r = findRoutine(user + QLatin1Char('.') + full);
        if (!r) continue;
        if (r->kind == RoutineKind::Procedure && !r->sessionOnly) return false;
        if (r->kind == RoutineKind::Function && r->writesData) return false;
    }
    return true;
}

}  // namespace oradb
