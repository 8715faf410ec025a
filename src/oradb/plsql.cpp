// Interpreter of PL/SQL anonymous blocks. Embedded statements and expressions are translated
// once per block text (locals and loop records become binds) and run on the engine; simple
// conditions and assignments are evaluated here directly.
#include "session_p.h"

#include "decimal.h"
#include "registry.h"


#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace oradb {

namespace {

using namespace sql;

// How a statement ended, handed back up through list(), loopBody() and block(). Exit travels
// through nested blocks until a loop turns it into Normal; Return passes through loops as well and
// so ends the whole block.
enum class Flow { Normal, Exit, Return };

// A local variable, loop counter or declared exception. type holds the letters of declType(); '?'
// means that coerce() stores values unconverted. Exceptions share the list with variables, so code
// that wants a value has to test isException.
struct Var {
    QString name;
    Variant value;
    char type = '?';
    bool isException = false;
    bool integer = false;  // INTEGER / PLS_INTEGER / NUMBER(p) without scale: values are rounded
    int maxLen = 0;        // VARCHAR2(n)
};

// One scope: the declarations of a block, or the single counter of a numeric FOR loop. A
// variable's position in vars is part of its bind name, so the order must be the same on every
// run.
struct Frame {
    std::vector<Var> vars;
};

// The current row of a query FOR loop; vals[i] belongs to cols[i] and is replaced on each pass.
struct Record {
    QString name;
    std::vector<ColInfo> cols;
    std::vector<Variant> vals;
};

// Recognises an error raised by RAISE of a declared exception. The name travels only in the
// technical text, behind a prefix of 23 characters, so this test, the mid(23) and the text built
// in the Raise case of stmt() must change together.
bool userException(const Error& e, QString* name = nullptr)
{
    if (!e.technical().startsWith(QLatin1String("user-defined exception "))) return false;
    if (name) *name = e.technical().mid(23);
    return true;
}

// The ORA number of a predefined exception, or -1 for any other name. Callers test for >= 0 before
// using it.
int predefinedCode(const QString& name)
{
    static const QHash<QString, int> codes = {
        {"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422}, {"DUP_VAL_ON_INDEX", 1}, {"ZERO_DIVIDE", 1476},
        {"INVALID_NUMBER", 1722}, {"VALUE_ERROR", 6502}, {"INVALID_CURSOR", 1001}, {"LOGIN_DENIED", 1017},
        {"TIMEOUT_ON_RESOURCE", 51}, {"CURSOR_ALREADY_OPEN", 6511}};
    return codes.value(name, -1);
}

// Runs one block by walking its parsed tree. eval() first tries fastValue(); what that declines is
// translated, with this object as LocalResolver turning local names into binds, and then run with
// this object as BindSource supplying their values. Errors travel as C++ exceptions, while EXIT
// and RETURN travel as Flow values. Scopes are pushed and popped by small guard objects, so the
// stacks stay right when an error passes through.
class Interpreter : public LocalResolver, public BindSource {
public:
    Interpreter(SessionPrivate& d, Prepared& p, BindSource& binds) : d_(d), p_(p), binds_(binds) {}

    QString sp;  // the block's savepoint, re-opened after COMMIT / ROLLBACK

    // names -> binds for embedded statements; the name encodes the declaration, which is the
    // same on every run of the block text
    bool resolve(const QStringList& parts, QString& bindName, char& type) override
    {
        // Caller's binds are not locals; false leaves them to the translator.
        if (parts.size() == 1 && parts[0].startsWith(QLatin1Char(':'))) return false;
        if (parts.size() == 1) {
            // Innermost scope first, so an inner declaration hides an outer one of the same name.
            // The second variable of the outermost block becomes ORA$L0_1.
            for (int f = int(frames_.size()) - 1; f >= 0; --f) {
                const auto& vars = frames_[size_t(f)].vars;
                for (size_t i = 0; i < vars.size(); ++i)
                    if (vars[i].name == parts[0] && !vars[i].isException) {
                        bindName = QStringLiteral("ORA$L%1_%2").arg(f).arg(i);
                        type = vars[i].type;
                        return true;
                    }
            }
        }
        if (parts.size() == 2) {
            // The innermost record of that name decides: a field it lacks is an error, and no
            // outer record of the same name is tried.
            for (int r = int(records_.size()) - 1; r >= 0; --r) {
                const Record& rec = records_[size_t(r)];
                if (rec.name != parts[0]) continue;
                for (size_t c = 0; c < rec.cols.size(); ++c)
                    if (rec.cols[c].name == parts[1]) {
                        bindName = QStringLiteral("ORA$R%1_%2").arg(r).arg(c);
                        type = rec.cols[c].type;
                        return true;
                    }
                throw Error::ora(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(parts[1]));
            }
        }
        return false;
    }

    Variant bindValue(const QString& name)
    {
        if (name.startsWith(QLatin1String("ORA$L")) || name.startsWith(QLatin1String("ORA$R"))) return at(slot(name));
        return binds_.get(name);
    }

    // Translations are cached under the address of the syntax tree node, so the tree must stay in
    // place as long as p_.sub is used. When make() throws nothing is stored, and the next run
    // tries again. The shared pointer keeps a translation alive for its user even while nested
    // statements add entries to the table.
    std::shared_ptr<Translation> translation(const void* key, const std::function<Translation()>& make)
    {
        auto it = p_.sub.find(key);
        if (it != p_.sub.end()) return it.value();
        auto t = std::make_shared<Translation>(make());
        p_.sub.insert(key, t);
        return t;
    }

    void runSql(const Translation& tr, ResultSet* rs)
    {
        // without a handler a failing statement ends the block, whose savepoint undoes it
        d_.unguardedNext = !p_.catches;
        d_.run(tr, *this, rs);
    }

    // BindSource for embedded statements: locals, loop records and the caller's binds.
    // Slots: 0x40000000 | frame << 12 | var for locals, 0x20000000 | rec << 12 | col for records,
    // otherwise the caller's own slot.
    Variant get(const QString& name) override { return bindValue(name); }
    // Writes reach only the caller's binds; locals are changed through assign().
    void set(const QString& name, const Variant& v) override { binds_.set(name, v); }
    quint64 key() override
    {
        // Embedded statements get a key different from the caller's own, except that 0 is passed
        // on as 0.
        quint64 k = binds_.key();
        return k == 0 ? 0 : k ^ 0x5bd1e995ULL;
    }
    int slot(const QString& name) override
    {
        if (name.startsWith(QLatin1String("ORA$L")) || name.startsWith(QLatin1String("ORA$R"))) {
            // The digits between the five-character prefix and the underscore are the frame or
            // record, those after it the position. ORA$L1_3 gives a = 1, b = 3 and the slot
            // 0x40001003. The position has 12 bits, so it must stay below 4096 or it would run
            // into the frame number.
            int us = name.indexOf(QLatin1Char('_'));
            int a = QStringView(name).mid(5, us - 5).toInt(), b = QStringView(name).mid(us + 1).toInt();
            return (name[4] == QLatin1Char('L') ? 0x40000000 : 0x20000000) | (a << 12) | b;
        }
        int s = binds_.slot(name);
        // Slots of the caller that would reach the two flag bits are refused as -1, since at()
        // would take them for a local or a record.
        return s >= 0 && s < 0x20000000 ? s : -1;
    }
    // declared types, so that a null is sent to the server as what it stands for
    char type(const QString& name) override
    {
        const int s = slot(name);
        if (s >= 0 && (s & 0x40000000)) return frames_.at(size_t((s >> 12) & 0xffff)).vars.at(size_t(s & 0xfff)).type;
        if (s >= 0 && (s & 0x20000000)) return records_.at(size_t((s >> 12) & 0xffff)).cols.at(size_t(s & 0xfff)).type;
        return binds_.type(name);
    }
    // Reads by slot number alone, without parsing the name again. The slot must be one that slot()
    // accepted: -1 has the flag bits set and would be read as a local.
    Variant at(int slot) override
    {
        if (slot & 0x40000000) return frames_.at(size_t((slot >> 12) & 0xffff)).vars.at(size_t(slot & 0xfff)).value;
        if (slot & 0x20000000) return records_.at(size_t((slot >> 12) & 0xffff)).vals.at(size_t(slot & 0xfff));
        return binds_.at(slot);
    }

    // ---- expressions ----
    Var* findVar(const QString& name)
    {
        // Same search order as resolve(), but exceptions are found too, because RAISE looks them
        // up here. The pointer is good only until the frames change.
        for (int f = int(frames_.size()) - 1; f >= 0; --f)
            for (Var& v : frames_[size_t(f)].vars)
                if (v.name == name) return &v;
        return nullptr;
    }

    // Three-valued logic as a number: 1 true, 0 false, -1 unknown (NULL).
    static int truth(const Variant& v) { return v.isNull() ? -1 : (v.toDouble() != 0 ? 1 : 0); }

    static bool isNumber(const Variant& v) { return v.kind() == Variant::Int || v.kind() == Variant::Double; }

    // A number as the engines give it back: whole numbers as integers, others at their decimal
    // value. false where the engines would differ (beyond the integers a double holds exactly).
    static bool numberResult(double d, Variant& out)
    {
        // 9e15 lies just below 2^53 (about 9.007e15), up to which a double holds every whole
        // number. 6.0 becomes the integer 6, 2.5 stays a double, and infinities or NaN are
        // declined.
        if (!std::isfinite(d) || std::fabs(d) >= 9e15) return false;
        out = d == std::trunc(d) ? Variant(qint64(d)) : Variant(decimal::round15(d));
        return true;
    }

    // + - * / of two numbers, as the engines compute NUMBER: exact decimals.
    static bool arithmetic(const QString& op, const Variant& l, const Variant& r, Variant& out)
    {
        // op must be one of the four operators. The type test comes before the NULL test, so NULL
        // + 'abc' is still left to the engine, and the NULL test comes before the division, so
        // NULL / 0 is NULL and not ORA-01476.
        if ((!l.isNull() && !isNumber(l)) || (!r.isNull() && !isNumber(r))) return false;
        if (l.isNull() || r.isNull()) {
            out = Variant();
            return true;
        }
        const char o = op.size() == 1 ? op[0].toLatin1() : 0;
        // Two integers are computed exactly, without passing through double. Division is left out
        // because its result need not be whole: 7 / 2 goes through decimal::div and gives 3.5,
        // while 6 / 2 comes back from numberResult() as the integer 3.
        if (l.kind() == Variant::Int && r.kind() == Variant::Int && o != '/') {
            qint64 n = 0;
            const bool overflow = o == '+' ? __builtin_add_overflow(l.toInt(), r.toInt(), &n)
                                : o == '-' ? __builtin_sub_overflow(l.toInt(), r.toInt(), &n)
                                           : __builtin_mul_overflow(l.toInt(), r.toInt(), &n);
            // The same bound as in numberResult(), so the integer and the decimal path decline at
            // the same size.
            if (overflow || n >= 9000000000000000LL || n <= -9000000000000000LL) return false;
            out = Variant(n);
            return true;
        }
        const double a = l.toDouble(), b = r.toDouble();
        switch (o) {
        case '+': return numberResult(decimal::add(a, b), out);
        case '-': return numberResult(decimal::sub(a, b), out);
        case '*': return numberResult(decimal::mul(a, b), out);
        case '/':
            if (b == 0) throw Error::ora(1476, QStringLiteral("divisor is equal to zero"));
            return numberResult(decimal::div(a, b), out);
        default: return false;
        }
    }

    // The declared type of a local, loop record field or bind ('?' for anything else).
    char staticType(const Expr& e)
    {
        if (e.kind == EK::Name && e.parts.size() == 1)
            if (Var* v = findVar(e.parts[0])) return v->type;
        QString bind;
        char t = '?';
        if (e.kind == EK::Name && e.parts.size() == 2 && resolve(e.parts, bind, t)) return t;
        if (e.kind == EK::Bind) return binds_.type(e.parts[0]);
        return '?';
    }

    // A value as the server gives it back when it is sent as a parameter and selected: numbers at
    // their decimal value (whole ones as integers), dates to the second, the empty text as NULL.
    static bool serverEcho(const Variant& v, Variant& out)
    {
        switch (v.kind()) {
        case Variant::Double: return numberResult(v.toDouble(), out);
        case Variant::Text: out = v.toString().isEmpty() ? Variant() : v; return true;
        case Variant::Date: {
            // The day and its fraction are split so that only the fraction is rounded to 1/86400
            // of a day. A fraction that rounds up to 86400 seconds adds a whole day and gives the
            // next midnight.
            const double whole = std::floor(v.toDouble());
            out = Variant::date(whole + double(std::llround((v.toDouble() - whole) * 86400.0)) / 86400.0);
            return true;
        }
        case Variant::Blob: out = v.toBlob().isEmpty() ? Variant() : v; return true;
        default: out = v; return true;
        }
    }

    // On the server a package function with arguments at hand, or a package variable, runs here
    // anyway: its value needs no round trip to the server and back.
    bool packageValue(const Expr& e, Variant& out)
    {
        // false means that the call is not handled here and the caller has the engine evaluate it.
        // Without a server this is always the answer, as it is for a name of a single part.
        if (!d_.server() || (e.kind != EK::Call && e.kind != EK::Name) || e.analytic || e.distinct || e.parts.size() < 2) return false;
        QString full = e.parts.join(QLatin1Char('.'));
        const RoutineInfo* r = findRoutine(full);
        // A two-part name is tried as written first, then under the current user's schema: PKG.F
        // becomes USER.PKG.F for a user named USER.
        if (!r && e.parts.size() == 2 && findRoutine(d_.user + QLatin1Char('.') + full)) {
            full = d_.user + QLatin1Char('.') + full;
            r = findRoutine(full);
        }
        if (!r && e.kind == EK::Name && packageVariableExists(full)) {
            d_.requireExecute(executableObject(full));
            return serverEcho(d_.pkgVar(full), out);
        }
        if (!r || r->kind != RoutineKind::Function || int(e.args.size()) < r->minArgs || int(e.args.size()) > r->maxArgs) return false;
        std::vector<Variant> args;
        for (const ExprP& a : e.args) {
            Variant v;
            // A single argument that cannot be had directly sends the whole call to the engine,
            // before the routine has been started.
            if (!fastValue(*a, v)) return false;
            args.push_back(v);
        }
        d_.requireExecute(executableObject(full));
        Variant result;
        {
            // The guards cover the call alone and are undone when the routine throws, too.
            DepthGuard depth(d_.depth);
            DefinerGuard definer(d_.definer);
            result = r->fn(*d_.q, args);
        }
        return serverEcho(result, out);
    }
    static char kindType(const Variant& v)
    {
        if (isNumber(v)) return 'N';
        if (v.kind() == Variant::Text) return 'T';
        if (v.kind() == Variant::Date) return 'D';
        return '?';
    }

    // Evaluates e here when the result is sure to be what the engine would give. false is not an
    // error: it means "ask the engine", and out must then be ignored. Real errors, such as a
    // division by zero, are thrown. Truth values are the integers 1 and 0, with NULL for unknown.
    bool fastValue(const Expr& e, Variant& out)
    {
        switch (e.kind) {
        case EK::Literal:
        case EK::Bool: out = e.value; return true;
        case EK::Bind: out = binds_.get(e.parts[0]); return true;
        case EK::Name: {
            if (e.parts.size() == 1) {
                if (Var* v = findVar(e.parts[0]); v && !v->isException) { out = v->value; return true; }
                return false;
            }
            QString bind;
            char t;
            if (e.parts.size() == 2 && resolve(e.parts, bind, t)) { out = bindValue(bind); return true; }
            return packageValue(e, out);
        }
        case EK::IsNull: {
            Variant x;
            if (!fastValue(*e.args[0], x)) return false;
            // The comparison with negated flips the answer: for IS NOT NULL a NULL gives 0 and a
            // value gives 1.
            out = Variant(int(x.isNull() != e.negated));
            return true;
        }
        case EK::Unary: {
            Variant x;
            if (e.op == QLatin1String("-")) {
                // Only NULL and integers are negated here; doubles go to the engine. The smallest
                // 64-bit integer is excluded below because its negation does not fit.
                if (!fastValue(*e.args[0], x) || (!x.isNull() && x.kind() != Variant::Int)) return false;
                if (x.isNull()) out = Variant();
                else if (x.kind() == Variant::Int && x.toInt() != std::numeric_limits<qint64>::min()) out = Variant(-x.toInt());
                else return false;
                return true;
            }
            if (e.op != QLatin1String("NOT") || !fastValue(*e.args[0], x)) return false;
            int t = truth(x);
            // NOT of unknown stays unknown.
            out = t < 0 ? Variant() : Variant(int(!t));
            return true;
        }
        case EK::Call: {
            // NVL of values at hand: the first when it is there, else the second when it needs no
            // conversion to the first one's type
            if (e.parts.size() > 1) return packageValue(e, out);
            if (e.parts.size() != 1 || e.parts[0] != QLatin1String("NVL") || e.args.size() != 2 || e.analytic) return false;
            Variant x, y;
            if (!fastValue(*e.args[0], x) || !fastValue(*e.args[1], y)) return false;
            if (x.kind() == Variant::Text && x.toString().isEmpty()) x = Variant();
            if (!x.isNull()) {
                out = x;
                return true;
            }
            if (y.kind() == Variant::Text && y.toString().isEmpty()) y = Variant();
            // The first argument is NULL here, so its declared type decides. With v_qty a NUMBER,
            // NVL(v_qty, 0) is answered as 0; with v_name a VARCHAR2, NVL(v_name, 0) needs a
            // conversion and goes to the engine, as does a first argument whose type is not known.
            const char want = staticType(*e.args[0]);
            if (!y.isNull() && (want == '?' || kindType(y) != want)) return false;
            out = y;
            return true;
        }
        case EK::Binary: {
            const QString& op = e.op;
            if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
                Variant l, r;
                if (!fastValue(*e.args[0], l) || !fastValue(*e.args[1], r)) return false;
                return arithmetic(op, l, r, out);
            }
            if (op == QLatin1String("||")) {
                // texts and whole numbers (their digits, as either engine writes them); the empty result is NULL
                Variant l, r;
                if (!fastValue(*e.args[0], l) || !fastValue(*e.args[1], r)) return false;
                QString text;
                // A NULL operand adds nothing: 'A' || NULL is 'A', and 'A' || 5 is 'A5'. Fractions
                // and dates are declined, since their text form is the engine's business.
                for (const Variant* v : {&l, &r}) {
                    if (v->kind() == Variant::Text) text += v->toString();
                    else if (v->kind() == Variant::Int) text += QString::number(v->toInt());
                    else if (v->kind() == Variant::Double && v->toDouble() == std::trunc(v->toDouble()) && std::fabs(v->toDouble()) < 9e15)
                        text += QString::number(qint64(v->toDouble()));
                    else if (!v->isNull()) return false;
                }
                if (text.size() > 10000) return false;  // the engine applies the length limit
                out = text.isEmpty() ? Variant() : Variant(text);
                return true;
            }
            if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
                Variant l, r;
                if (!fastValue(*e.args[0], l) || !fastValue(*e.args[1], r)) return false;
                int a = truth(l), b = truth(r);
                if (op == QLatin1String("AND")) {
                    // One false operand settles AND even when the other is unknown: NULL AND FALSE
                    // is 0, but NULL AND TRUE is NULL.
                    if (a == 0 || b == 0) out = Variant(0);
                    else if (a < 0 || b < 0) out = Variant();
                    else out = Variant(1);
                } else {
                    // The mirror case: one true operand settles OR, so NULL OR TRUE is 1, but NULL
                    // OR FALSE is NULL.
                    if (a == 1 || b == 1) out = Variant(1);
                    else if (a < 0 || b < 0) out = Variant();
                    else out = Variant(0);
                }
                return true;
            }
            // The positions in this list are the numbers tested where res is computed below; keep
            // the two in step.
            static const QStringList cmp = {"=", "<>", "<", ">", "<=", ">="};
            int ci = cmp.indexOf(op);
            if (ci < 0) return false;
            Variant l, r;
            if (!fastValue(*e.args[0], l) || !fastValue(*e.args[1], r)) return false;
            // Empty text counts as NULL, so '' = '' is unknown and not true.
            if (l.kind() == Variant::Text && l.toString().isEmpty()) l = Variant();
            if (r.kind() == Variant::Text && r.toString().isEmpty()) r = Variant();
            if (l.isNull() || r.isNull()) { out = Variant(); return true; }
            int c;
            bool ln = l.isNumeric() || l.kind() == Variant::Date, rn = r.isNumeric() || r.kind() == Variant::Date;
            if (ln || rn) {
                if (!ln || !rn) return false;  // mixed types: the engine converts as the server does
                // Dates take part by their day number. Both sides are rounded alike first, so that
                // the last binary digits of a double do not decide whether two values are equal.
                const double a = decimal::round15(l.toDouble()), b = decimal::round15(r.toDouble());
                c = a < b ? -1 : a > b ? 1 : 0;
            } else if (l.kind() == Variant::Text && r.kind() == Variant::Text) {
                // Compares by character code and case-sensitively: 'Z' comes before 'a'.
                c = QString::compare(l.toString(), r.toString());
                c = c < 0 ? -1 : c > 0 ? 1 : 0;
            } else return false;
            bool res = ci == 0 ? c == 0 : ci == 1 ? c != 0 : ci == 2 ? c < 0 : ci == 3 ? c > 0 : ci == 4 ? c <= 0 : c >= 0;
            out = Variant(int(res));
            return true;
        }
        default: return false;
        }
    }

    // The value of any expression: directly where fastValue() can, otherwise as a translated query
    // whose first column of the first row is the result, or NULL when there is no row.
    Variant eval(const Expr& e)
    {
        Variant v;
        if (fastValue(e, v)) return v;
        auto tr = translation(&e, [&] { return translateExpression(p_.source, e, d_, this); });
        ResultSet rs;
        // The text limit is changed for this one run and put back by the destructor, so an error
        // in the statement cannot leave it changed for later ones.
        struct TextLimit {
            int& limit;
            int old;
            TextLimit(int& l, int v) : limit(l), old(l) { l = v; }
            ~TextLimit() { limit = old; }
        } textLimit(d_.textLimit, 32767);
        runSql(*tr, &rs);
        return rs.rows.empty() ? Variant() : rs.rows[0][0];
    }

    // Unknown counts as not true: IF goes on to the next branch, WHILE ends, and EXIT WHEN stays
    // in the loop.
    bool cond(const Expr& e) { return truth(eval(e)) == 1; }

    // ---- assignment targets ----
    void assign(const QStringList& target, const Variant& v, int pos)
    {
        // Targets are tried in the order bind, local, package variable. The bind name loses its
        // colon, as the caller's BindSource knows it without one. Only locals are converted and
        // checked here.
        if (target.size() == 1 && target[0].startsWith(QLatin1Char(':'))) {
            binds_.set(target[0].mid(1), v);
            return;
        }
        if (target.size() == 1) {
            if (Var* var = findVar(target[0]); var && !var->isException) {
                var->value = coerce(v, *var);
                return;
            }
        }
        QString full = target.join(QLatin1Char('.'));
        // A two-part name falls back to the current user's schema only when it is no package
        // variable as written.
        if (target.size() == 2 && !packageVariableExists(full) && packageVariableExists(d_.user + QLatin1Char('.') + full))
            full = d_.user + QLatin1Char('.') + full;
        if (packageVariableExists(full) || d_.pkgVars.contains(full)) {
            d_.requireExecute(full);
            d_.setPkgVar(full, v);
            return;
        }
        throw Error::ora(6550, QStringLiteral("line 1, column %1: PLS-00201: identifier '%2' must be declared").arg(pos).arg(full));
    }

    // Converts to the declared type first and applies the limits of the declaration afterwards, so
    // a number put into a VARCHAR2 is measured by its text. NULL passes any declaration.
    static Variant coerce(const Variant& in, const Var& var)
    {
        Variant v = coerce(in, var.type);
        if (v.isNull()) return v;
        if (var.integer && v.isNumeric()) {
            double d = v.toDouble();
            // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
            v = Variant(qint64(std::llround(d)));
        }
        // The length is counted in UTF-8 bytes, not characters: 'éé' takes four and does not fit a
        // VARCHAR2(3).
        if (var.maxLen > 0 && v.kind() == Variant::Text && v.toString().toUtf8().size() > var.maxLen)
            throw Error::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character string buffer too small"));
        return v;
    }

    // Conversion by type letter alone. Text for a number is trimmed first, so ' 12 ' becomes the
    // integer 12 and '3.5' a double, while text that is no number raises ORA-06502. Pairs not
    // named here keep their value as it is.
    static Variant coerce(const Variant& v, char type)
    {
        if (v.isNull()) return v;
        if (type == 'N' && v.kind() == Variant::Text) {
            bool ok = false;
            double d = v.toString().trimmed().toDouble(&ok);
            if (!ok) throw Error::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
            return d == std::trunc(d) && std::fabs(d) < 9e15 ? Variant(qint64(d)) : Variant(d);
        }
        if (type == 'D' && v.isNumeric()) return Variant::date(v.toDouble());
        if (type == 'T' && v.kind() != Variant::Text) return Variant(v.toString());
        return v;
    }

    // Sorts a declared type by substrings, so CHAR also covers VARCHAR2 and NVARCHAR2. BOOLEAN is
    // 'N' because truth values are kept as 1 and 0. %TYPE gives '?', which leaves values
    // unconverted.
    static char declType(const QString& t)
    {
        QString u = t.toUpper();
        if (u.contains(QLatin1String("DATE")) || u.contains(QLatin1String("TIMESTAMP"))) return 'D';
        if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("CLOB")) || u == QLatin1String("LONG")) return 'T';
        if (u == QLatin1String("BOOLEAN")) return 'N';
        if (u == QLatin1String("%TYPE")) return '?';
        return 'N';
    }

    // ---- statements ----
    Flow block(const Block& b)
    {
        frames_.emplace_back();
        struct Pop {
            std::vector<Frame>& f;
            ~Pop() { f.pop_back(); }
        } pop{frames_};
        frames_.back().vars.reserve(b.decls.size());
        for (const VarDecl& v : b.decls) {
            // The declaration is analysed on the first run and the outcome kept in the tree for
            // later runs. NUMBER(5) has the precision "5" and is an integer, NUMBER(10,2) contains
            // a comma and is not, and VARCHAR2(30) gets maxLen 30.
            if (!v.typeClass) {
                const char type = declType(v.type);
                const QString u = v.type.toUpper();
                const int open = u.indexOf(QLatin1Char('('));
                const QString base = open < 0 ? u : u.left(open);
                const QString precision = open < 0 ? QString() : u.mid(open + 1, u.size() - open - 2);
                v.integer = base == QLatin1String("INTEGER") || base == QLatin1String("PLS_INTEGER") || base == QLatin1String("BINARY_INTEGER") ||
                            base == QLatin1String("NATURAL") || base == QLatin1String("POSITIVE") ||
                            (base == QLatin1String("NUMBER") && !precision.isEmpty() && !precision.contains(QLatin1Char(',')));
                v.maxLen = type == 'T' && !precision.isEmpty() ? precision.section(QLatin1Char(','), 0, 0).toInt() : 0;
                v.typeClass = type;
            }
            Var var;
            var.name = v.name;
            var.isException = v.isException;
            var.type = v.typeClass;
            var.integer = v.integer;
            var.maxLen = v.maxLen;
            // The variable joins the frame before its initial value is computed. Initialisers can
            // therefore use earlier declarations of the same block, whose positions already match
            // their bind names.
            frames_.back().vars.push_back(std::move(var));
            if (v.init) {
                Variant init = eval(*v.init);
                frames_.back().vars.back().value = coerce(init, frames_.back().vars.back());
            }
        }
        // Only the body is covered: an error in a declaration's initialiser has already left this
        // block and can be handled only by an enclosing one.
        try {
            return list(b.body);
        } catch (const Error& e) {
            if (b.handlers.empty()) throw;
            for (const Handler& h : b.handlers) {
                if (!matches(h, e)) continue;
                // Keeps the error at hand for a bare RAISE while the handler runs. It is a stack
                // because a handler may contain blocks with handlers of their own. An error thrown
                // by the handler leaves this block without trying its other handlers.
                current_.push_back(e);
                struct PopErr {
                    std::vector<Error>& c;
                    ~PopErr() { c.pop_back(); }
                } popErr{current_};
                return list(h.body);
            }
            throw;
        }
    }

    // Declared exceptions match by name, server and predefined errors by number, and OTHERS
    // matches both. The first matching handler in block() wins, so their order counts.
    bool matches(const Handler& h, const Error& e)
    {
        QString userName;
        bool isUser = userException(e, &userName);
        for (const QString& n : h.names) {
            if (n == QLatin1String("OTHERS")) return true;
            if (isUser && n == userName) return true;
            int code = predefinedCode(n);
            if (code >= 0 && !isUser && e.code() == code) return true;
        }
        return false;
    }

    Flow list(const std::vector<PStmtP>& stmts)
    {
        // Anything but Normal skips the remaining statements and is passed up.
        for (const PStmtP& s : stmts) {
            Flow f = stmt(*s);
            if (f != Flow::Normal) return f;
        }
        return Flow::Normal;
    }

    // Ends an EXIT at the nearest loop: it becomes exitLoop plus Normal, so outer loops go on.
    // Return is handed through unchanged.
    Flow loopBody(const std::vector<PStmtP>& body, bool& exitLoop)
    {
        Flow f = list(body);
        if (f == Flow::Exit) { exitLoop = true; return Flow::Normal; }
        return f;
    }

    Flow stmt(const PStmt& s)
    {
        switch (s.kind) {
        case PK::Null: return Flow::Normal;
        case PK::Assign: assign(s.target, eval(*s.expr), s.pos); return Flow::Normal;
        case PK::If:
            for (const auto& [c, body] : s.branches)
                if (cond(*c)) return list(body);
            if (s.hasElse) return list(s.elseBody);
            return Flow::Normal;
        case PK::Block: return block(*s.block);
        case PK::Exit: return (!s.expr || cond(*s.expr)) ? Flow::Exit : Flow::Normal;
        case PK::Return: return Flow::Return;
        case PK::Commit: d_.commitInside(sp); return Flow::Normal;
        case PK::Rollback: d_.rollbackInside(sp); return Flow::Normal;
        case PK::Raise: {
            if (s.raiseName.isEmpty()) {
                // A bare RAISE throws the innermost error being handled again, with its code and
                // text unchanged.
                if (current_.empty()) throw Error::ora(6550, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"));
                throw current_.back();
            }
            // Predefined names are looked up before declared exceptions.
            int code = predefinedCode(s.raiseName);
            if (code == 1403) throw Error::ora(1403, QStringLiteral("no data found"));
            if (code >= 0) throw Error::ora(code, s.raiseName);
            Var* v = findVar(s.raiseName);
            if (!v || !v->isException) throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.raiseName));
            // The name goes into the technical text, where userException() finds it again for the
            // handlers.
            throw Error(6510, QStringLiteral("ORA-06510: PL/SQL: unhandled user-defined exception"), QStringLiteral("user-defined exception ") + s.raiseName);
        }
        case PK::While:
            for (;;) {
                if (!cond(*s.expr)) return Flow::Normal;
                bool ex = false;
                Flow f = loopBody(s.body, ex);
                if (f != Flow::Normal) return f;
                if (ex) return Flow::Normal;
            }
        case PK::Loop:
            for (;;) {
                bool ex = false;
                Flow f = loopBody(s.body, ex);
                if (f != Flow::Normal) return f;
                if (ex) return Flow::Normal;
            }
        case PK::ForRange: {
            // Both bounds are computed once, before the counter's frame exists, so they cannot
            // refer to the loop variable. When lo is above hi the body never runs.
            qint64 lo = eval(*s.lo).toInt(), hi = eval(*s.hi).toInt();
            frames_.emplace_back();
            frames_.back().vars.push_back({s.loopVar, Variant(), 'N', false});
            struct Pop {
                std::vector<Frame>& f;
                ~Pop() { f.pop_back(); }
            } pop{frames_};
            for (qint64 i = s.reverse ? hi : lo; s.reverse ? i >= lo : i <= hi; i += s.reverse ? -1 : 1) {
                // The value is set anew from i on each pass, so the body cannot change the number
                // of passes. With REVERSE, 1..3 runs as 3, 2, 1.
                frames_.back().vars[0].value = Variant(i);
                bool ex = false;
                Flow f = loopBody(s.body, ex);
                if (f != Flow::Normal) return f;
                if (ex) break;
            }
            return Flow::Normal;
        }
        case PK::ForQuery: {
            auto tr = translation(&s, [&] {
                Statement st;
                st.kind = SK::Select;
                // the parsed query is owned by the statement node; translate it in place
                st.select.reset(const_cast<Select*>(s.query.get()));
                Translation t;
                try {
                    t = translate(p_.source, st, d_, this);
                } catch (...) {
                    // Without this release the destructor of st would delete the query that the
                    // block's tree still owns.
                    st.select.release();
                    throw;
                }
                st.select.release();
                return t;
            });
            ResultSet rs;
            // The whole result is fetched before the first pass, so statements in the body do not
            // change the rows being looped over. The record is pushed only afterwards and is thus
            // not visible to the loop's own query.
            runSql(*tr, &rs);
            records_.push_back({s.loopVar, rs.cols, {}});
            struct Pop {
                std::vector<Record>& r;
                ~Pop() { r.pop_back(); }
            } pop{records_};
            for (auto& row : rs.rows) {
                records_.back().vals = row;
                bool ex = false;
                Flow f = loopBody(s.body, ex);
                if (f != Flow::Normal) return f;
                if (ex) break;
            }
            return Flow::Normal;
        }
        case PK::Sql: {
            auto tr = translation(&s, [&] { return translate(p_.source, *s.sql, d_, this); });
            if (s.sql->kind == SK::Select) {
                ResultSet rs;
                runSql(*tr, &rs);
                const auto& into = s.sql->select->into;
                // All checks come before the first assignment, so a SELECT INTO that finds no row,
                // several rows or the wrong number of columns leaves its targets as they were.
                if (rs.rows.empty()) throw Error::ora(1403, QStringLiteral("no data found"));
                if (rs.rows.size() > 1) throw Error::ora(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
                if (into.size() != rs.cols.size())
                    throw Error::ora(6550, into.size() < rs.cols.size() ? QStringLiteral("PL/SQL: ORA-00947: not enough values") : QStringLiteral("PL/SQL: ORA-00913: too many values"));
                for (size_t i = 0; i < into.size(); ++i) assign(into[i], rs.rows[0][i], s.pos);
            } else {
                ResultSet rs;
                runSql(*tr, &rs);
                rowCount_ = rs.rowsAffected;
            }
            return Flow::Normal;
        }
        case PK::Call: return call(s);
        }
        return Flow::Normal;
    }

    Flow call(const PStmt& s)
    {
        QStringList name = s.callName;
        QString full = name.join(QLatin1Char('.'));
        if (full == QLatin1String("RAISE_APPLICATION_ERROR")) {
            if (s.args.size() < 2) throw Error::ora(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'"));
            // The code is given as a negative number from -20999 to -20000 and raised without its
            // sign: -20001 becomes ORA error 20001.
            qint64 code = eval(*s.args[0]).toInt();
            if (code > -20000 || code < -20999) throw Error::ora(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
            throw Error::ora(int(-code), eval(*s.args[1]).toString());
        }
        // Output calls are accepted and dropped; their arguments are not even evaluated.
        if (full == QLatin1String("DBMS_OUTPUT.PUT_LINE") || full == QLatin1String("DBMS_OUTPUT.PUT")) return Flow::Normal;
        const RoutineInfo* r = findRoutine(full);
        // Names of one or two parts are tried again under the current user's schema; a three-part
        // name has to match as written.
        if (!r && name.size() <= 2) {
            full = d_.user + QLatin1Char('.') + full;
            r = findRoutine(full);
        }
        if (!r) throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(QLatin1Char('.'))));
        // The right to execute is checked before the arguments are evaluated, so a refused call
        // has no effects through them.
        d_.requireExecute(full);
        if (int(s.args.size()) < r->minArgs || int(s.args.size()) > r->maxArgs)
            throw Error::ora(6550, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name.last()));
        std::vector<Variant> args;
        args.reserve(s.args.size());
        for (const ExprP& a : s.args) args.push_back(eval(*a));
        // The routine changes args in place; this copy shows afterwards which arguments it wrote
        // to. If it throws, nothing is written back.
        std::vector<Variant> before = args;
        {
            DepthGuard depth(d_.depth);
            DefinerGuard definer(d_.definer);
            r->fn(*d_.q, args);
        }
        // OUT arguments: write back what the routine changed
        for (size_t i = 0; i < s.args.size() && i < args.size(); ++i) {
            // The kind is compared as well, so that a change of type alone still reaches the
            // caller's variable.
            if (args[i] == before[i] && args[i].kind() == before[i].kind()) continue;
            const Expr& a = *s.args[i];
            if (a.kind == EK::Bind) binds_.set(a.parts[0], args[i]);
            else if (a.kind == EK::Name) assign(a.parts, args[i], s.pos);
        }
        return Flow::Normal;
    }

private:
    SessionPrivate& d_;
    // The prepared block: its tree, and the translations that outlive this interpreter.
    Prepared& p_;
    BindSource& binds_;
    // Open scopes, outermost first. The index is part of the bind names in cached translations, so
    // the depth at a given statement must be the same on every run.
    std::vector<Frame> frames_;
    std::vector<Record> records_;
    // Errors whose handlers are running, innermost last.
    std::vector<Error> current_;
    int rowCount_ = 0;
};

}  // namespace

// Runs a prepared block inside atomically(). Each run has a fresh interpreter, so locals start
// anew and only the translations in p carry over. An error no handler caught leaves the lambda as
// an exception, while a RETURN ends it normally.
void runBlock(SessionPrivate& d, Prepared& p, BindSource& binds)
{
    d.atomically(true, [&](const QString& sp) {
        Interpreter in(d, p, binds);
        // Must be set before the block runs, since COMMIT and ROLLBACK pass this name on.
        in.sp = sp;
        in.block(*p.block);
    }, p.lockFree);
}

}  // namespace oradb
