// Recursive-descent parser for the Oracle SQL and PL/SQL subset of the data layer.
#include "oradb/error.h"
#include "sql_ast.h"

#include <QSet>
#include <cmath>

namespace oradb::sql {

namespace {

// '$', '#' and digits may continue a name but not begin one; lex() reads a digit at the start of a
// token as a number.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#'); }

[[noreturn]] void syntax(const QString& what, int pos)
{
    throw Error::ora(900 + 0, QStringLiteral("invalid SQL statement"),
                     QStringLiteral("%1 at offset %2").arg(what).arg(pos));
}

}  // namespace

// Walks the text once with index i; each pass of the loop either moves i forward or throws. Blanks
// and comments yield no token, so the parser sees them only as gaps between one token's end and
// the next one's pos.
std::vector<Token> lex(const QString& src)
{
    std::vector<Token> out;
    const int n = src.size();
    int i = 0;
    // The end offset is taken from i at the time of the call, so i has to stand behind the token
    // before push() runs. Text and span can differ: 'a''b' has the text a'b but a span of six
    // characters.
    auto push = [&](Tok t, const QString& text, int start) {
        Token k;
        k.type = t;
        k.text = text;
        k.pos = start;
        k.end = i;
        out.push_back(std::move(k));
    };
    while (i < n) {
        const QChar c = src[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == QLatin1Char('-') && i + 1 < n && src[i + 1] == QLatin1Char('-')) {
            while (i < n && src[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && src[i + 1] == QLatin1Char('*')) {
            int e = src.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0) throw Error::ora(1742, QStringLiteral("comment not properly terminated"));
            i = e + 2;
            continue;
        }
        const int start = i;
        // Inside a string '' gives one quote and "::" one colon, while a single colon stays as it
        // is: '10::30' and '10:30' both become 10:30. Since the colon is consumed here, text in
        // quotes cannot turn into a bind.
        if (c == QLatin1Char('\'')) {
            QString s;
            ++i;
            bool closed = false;
            while (i < n) {
                if (src[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && src[i + 1] == QLatin1Char('\'')) { s += QLatin1Char('\''); i += 2; continue; }
                    ++i; closed = true; break;
                }
                if (src[i] == QLatin1Char(':') && i + 1 < n && src[i + 1] == QLatin1Char(':')) { s += QLatin1Char(':'); i += 2; continue; }
                s += src[i++];
            }
            if (!closed) throw Error::ora(1756, QStringLiteral("quoted string not properly terminated"));
            push(Tok::String, s, start);
            continue;
        }
        // The identifier ends at the next double quote, with no escape for a quote inside it. Its
        // case is kept, and the separate QIdent type keeps a quoted "FROM" from matching the
        // keyword in isKw().
        if (c == QLatin1Char('"')) {
            int e = src.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0) throw Error::ora(1740, QStringLiteral("missing double quote in identifier"));
            if (e == i + 1) throw Error::ora(1741, QStringLiteral("illegal zero-length identifier"));
            QString s = src.mid(i + 1, e - i - 1);
            i = e + 1;
            push(Tok::QIdent, s, start);
            continue;
        }
        // A number may begin with its decimal point, as in .5. A sign is not part of the token;
        // unary() applies it later.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && src[i + 1].isDigit())) {
            while (i < n && src[i].isDigit()) ++i;
            // A point followed by another point is left alone, so the range 1..5 splits into 1,
            // ".." and 5 rather than "1." and ".5".
            if (i < n && src[i] == QLatin1Char('.') && !(i + 1 < n && src[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && src[i].isDigit()) ++i;
            }
            // The exponent is taken only when a digit follows it, after an optional sign.
            // Otherwise i stays before the letter: 2e-3 is one number, but 2e gives the number 2
            // and the identifier E.
            if (i < n && (src[i] == QLatin1Char('e') || src[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (src[j] == QLatin1Char('+') || src[j] == QLatin1Char('-'))) ++j;
                if (j < n && src[j].isDigit()) {
                    i = j;
                    while (i < n && src[i].isDigit()) ++i;
                }
            }
            push(Tok::Number, src.mid(start, i - start), start);
            continue;
        }
        if (isIdentStart(c)) {
            while (i < n && isIdentChar(src[i])) ++i;
            // Upper-casing here is what makes keywords and unquoted names case-insensitive for the
            // whole parser, which compares with upper-case words. The written form can still be
            // cut from the source through pos and end.
            push(Tok::Ident, src.mid(start, i - start).toUpper(), start);
            continue;
        }
        // The order of the tests matters: "::" first, then ":=", then the bind forms. A bind name
        // may begin with a digit, so :1 is a bind too. A colon that fits none of these becomes an
        // operator of its own.
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && src[i + 1] == QLatin1Char(':')) {
                // "::" is a literal colon; "::=" is an assignment written so that it is no parameter
                i += 2;
                if (i < n && src[i] == QLatin1Char('=')) { ++i; push(Tok::Op, QStringLiteral(":="), start); }
                else push(Tok::Op, QStringLiteral(":"), start);
                continue;
            }
            if (i + 1 < n && src[i + 1] == QLatin1Char('=')) { i += 2; push(Tok::Op, QStringLiteral(":="), start); continue; }
            if (i + 1 < n && (isIdentChar(src[i + 1]))) {
                ++i;
                while (i < n && isIdentChar(src[i])) ++i;
                push(Tok::Bind, src.mid(start + 1, i - start - 1).toUpper(), start);
                continue;
            }
            if (i + 1 < n && src[i + 1] == QLatin1Char('"')) {
                int e = src.indexOf(QLatin1Char('"'), i + 2);
                if (e < 0) throw Error::ora(1740, QStringLiteral("missing double quote in identifier"));
                // Unlike a quoted identifier, a quoted bind name is upper-cased, so :"lote" and
                // :lote yield the same token text.
                QString name = src.mid(i + 2, e - i - 2).toUpper();
                i = e + 1;
                push(Tok::Bind, name, start);
                continue;
            }
            ++i;
            push(Tok::Op, QStringLiteral(":"), start);
            continue;
        }
        // Two-character operators are tried before the single characters below; the other way
        // round "<=" would come out as "<" and "=".
        static const char* two[] = {"<=", ">=", "<>", "!=", "^=", "||", "=>", "..", "**"};
        bool matched = false;
        for (const char* t : two) {
            if (i + 1 < n && src[i] == QLatin1Char(t[0]) && src[i + 1] == QLatin1Char(t[1])) {
                i += 2;
                QString op = QString::fromLatin1(t);
                // The three spellings of "not equal" become one, so the parser has just "<>" to
                // test for.
                if (op == QLatin1String("!=") || op == QLatin1String("^=")) op = QStringLiteral("<>");
                push(Tok::Op, op, start);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (QStringLiteral("()+-*/=<>,;.%|@").contains(c)) {
            ++i;
            push(Tok::Op, QString(c), start);
            continue;
        }
        throw Error::ora(911, QStringLiteral("invalid character"), QStringLiteral("'%1' at offset %2").arg(c).arg(start));
    }
    // The closing End token lets the parser look at the current token without a bounds check. It
    // sits at offset n with no width, so an error at the end of the text still has a position.
    Token e;
    e.type = Tok::End;
    e.pos = e.end = n;
    out.push_back(e);
    return out;
}

// Works on the tokens, not on the raw text, so a colon inside a string or a comment is not
// mistaken for a bind. Text that cannot be split into tokens throws from here as well.
QStringList bindNames(const QString& src)
{
    QStringList names;
    QSet<QString> seen;
    for (const Token& t : lex(src)) {
        // The token text is already in upper case, so :Lote and a later :LOTE are one entry,
        // listed as "Lote" after its first use.
        if (t.type == Tok::Bind && !seen.contains(t.text)) {
            seen.insert(t.text);
            // the name as written (":Lote" stays "Lote"; ":\"x\"" gives its quoted text)
            QString written = src.mid(t.pos + 1, t.end - t.pos - 1);
            if (written.startsWith(QLatin1Char('"'))) written = written.mid(1, written.size() - 2);
            names << written;
        }
    }
    return names;
}

// A quoted "BEGIN" does not count, because it is a QIdent token. Text of blanks and comments alone
// gives just the End token and so is no block.
bool isBlock(const std::vector<Token>& toks)
{
    return !toks.empty() && toks[0].type == Tok::Ident && (toks[0].text == QLatin1String("BEGIN") || toks[0].text == QLatin1String("DECLARE"));
}

namespace {

// Words that cannot be a bare operand or an alias without AS. They end a select item or a table
// reference: in "SELECT a FROM t" the word FROM would otherwise be taken as the alias of a. Adding
// a word here also forbids it as an unquoted column name.
const QSet<QString>& reserved()
{
    static const QSet<QString> r = {
        "SELECT", "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "MINUS", "INTERSECT", "AND", "OR", "NOT",
        "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "INTO", "VALUES", "SET", "IS", "IN",
        "BETWEEN", "LIKE", "AS", "BY", "ASC", "DESC", "NULLS", "FOR", "THEN", "ELSE", "END", "WHEN", "CASE",
        "LOOP", "USING", "CONNECT", "START", "WITH", "EXCEPTION", "BEGIN", "DECLARE", "ESCAPE", "DISTINCT", "ALL",
        "ELSIF", "IF", "WHILE", "EXIT", "RETURNING", "NOWAIT", "OF", "UPDATE", "DELETE", "INSERT"};
    return r;
}

// One method per level of precedence, from loosest to tightest: orExpr, andExpr, notExpr,
// comparison, additive, multiplicative, unary, primary. Queries and PL/SQL statements are built on
// top and come back to expr() for their conditions and values. The methods share the position p_,
// return owned nodes and report errors by throwing, so a half-built tree is released as the stack
// unwinds.
class Parser {
public:
    Parser(const QString& src, const std::vector<Token>& toks) : src_(src), t_(toks) {}

    // Every level of nesting (parentheses, calls, subqueries, blocks) and every link of an
    // operator chain deepens the tree that the translator and the interpreter walk recursively:
    // past the limit the text is refused before anything could overflow the stack.
    static constexpr int kMaxDepth = 255;
    // Holds levels of depth for as long as it is in scope. n counts what this object added, so the
    // destructor gives back exactly that, however many links a chain gained. Copying is barred
    // because a copy would give the same levels back twice.
    struct Nest {
        Parser& p;
        int n = 0;
        explicit Nest(Parser& parser, int levels = 1) : p(parser) { add(levels); }
        ~Nest() { p.depth_ -= n; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        void add(int levels = 1)
        {
            n += levels;
            p.depth_ += levels;
            if (p.depth_ > kMaxDepth) p.tooDeep();
        }
    };
    // The offset is that of the token being looked at when the limit was passed, which is where
    // the nesting went too far and not where it began.
    [[noreturn]] void tooDeep()
    {
        throw Error::ora(36, QStringLiteral("maximum number of recursive SQL levels (%1) exceeded").arg(kMaxDepth),
                         QStringLiteral("text nested deeper than %1 levels (parentheses, calls, subqueries, blocks, operator chains) at offset %2")
                             .arg(kMaxDepth)
                             .arg(cur().pos));
    }

    const Token& cur() const { return t_[p_]; }
    // Looking past the end gives the last token, End, so lookahead needs no length check.
    const Token& peek(int k = 1) const { return t_[std::min<size_t>(p_ + k, t_.size() - 1)]; }
    bool atEnd() const { return cur().type == Tok::End; }
    // Matches unquoted words only. Together with isOp() it cannot match the End token, so the
    // accept and expect helpers cannot step past the end of the list.
    bool isKw(const char* kw) const { return cur().type == Tok::Ident && cur().text == QLatin1String(kw); }
    bool isOp(const char* op) const { return cur().type == Tok::Op && cur().text == QLatin1String(op); }
    bool acceptKw(const char* kw) { if (isKw(kw)) { ++p_; return true; } return false; }
    bool acceptOp(const char* op) { if (isOp(op)) { ++p_; return true; } return false; }
    void expectKw(const char* kw)
    {
        if (!acceptKw(kw)) fail(QStringLiteral("expected %1").arg(QLatin1String(kw)), kwCode(kw));
    }
    // The ORA code follows from the missing symbol: 907 for ")", 906 for "(", 917 for ",", and 936
    // for anything else. A caller that needs another code tests with acceptOp() and calls fail()
    // itself, as the SET list of UPDATE does.
    void expectOp(const char* op)
    {
        if (!acceptOp(op)) {
            int code = 936;
            if (QLatin1String(op) == QLatin1String(")")) code = 907;
            else if (QLatin1String(op) == QLatin1String("(")) code = 906;
            else if (QLatin1String(op) == QLatin1String(",")) code = 917;
            fail(QStringLiteral("expected '%1'").arg(QLatin1String(op)), code);
        }
    }
    // Keywords without a code of their own, such as BY or THEN, give 900.
    static int kwCode(const char* kw)
    {
        QLatin1String k(kw);
        if (k == QLatin1String("FROM")) return 923;
        if (k == QLatin1String("INTO")) return 925;
        if (k == QLatin1String("VALUES")) return 926;
        if (k == QLatin1String("SET")) return 927;
        if (k == QLatin1String("SELECT")) return 928;
        return 900;
    }
    // Quotes the offending token from the source, so the message shows the user's own spelling and
    // not the upper-cased token text. A code missing from the table is thrown with the message of
    // 900.
    [[noreturn]] void fail(const QString& what, int code = 900)
    {
        static const QHash<int, QString> texts = {
            {900, "invalid SQL statement"}, {905, "missing keyword"}, {906, "missing left parenthesis"},
            {907, "missing right parenthesis"}, {917, "missing comma"}, {923, "FROM keyword not found where expected"},
            {925, "missing INTO keyword"}, {926, "missing VALUES keyword"}, {927, "missing equal sign"},
            {928, "missing SELECT keyword"}, {933, "SQL command not properly ended"}, {936, "missing expression"},
            {6550, "line 1, column 1: PLS-00103: Encountered an unexpected symbol"}};
        const Token& k = cur();
        QString near = k.type == Tok::End ? QStringLiteral("end of text") : src_.mid(k.pos, qMax(1, k.end - k.pos));
        throw Error::ora(code, texts.value(code, texts[900]), QStringLiteral("%1 near \"%2\" (offset %3)").arg(what, near).arg(k.pos));
    }
    int pos() const { return cur().pos; }
    // End of the last token consumed. Nodes take their end from here, so a span stops at its last
    // token and leaves out the blanks or comments that follow.
    int prevEnd() const { return p_ > 0 ? t_[p_ - 1].end : 0; }

    // Takes reserved words as well; a caller that must not swallow a keyword tests for it first.
    // Other callers rely on this to step over a keyword and keep its text, as with UNION, LEFT or
    // LEADING.
    QString ident()
    {
        if (cur().type == Tok::Ident || cur().type == Tok::QIdent) return t_[p_++].text;
        fail(QStringLiteral("identifier expected"), 936);
    }
    QStringList dotted()
    {
        QStringList parts;
        parts << ident();
        // The dot is consumed only when a name follows it, so a trailing dot stays for the caller
        // to judge.
        while (isOp(".") && (peek().type == Tok::Ident || peek().type == Tok::QIdent)) {
            ++p_;
            parts << ident();
        }
        return parts;
    }

    // ---- expressions ----
    ExprP mk(EK k, int pos)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = pos;
        return e;
    }
    // Entry point for every nested expression: parentheses, arguments, list items and CASE parts
    // come back through here. Taking one level per entry is therefore what bounds the recursion of
    // the parser itself.
    ExprP expr()
    {
        Nest nest(*this);
        return orExpr();
    }
    // Builds a left-leaning tree: a OR b OR c becomes (a OR b) OR c. The tree so far moves into
    // args[0] of the new node, and each node starts at s, the start of the first operand, so its
    // span covers the whole chain up to that link.
    ExprP orExpr()
    {
        int s = pos();
        ExprP l = andExpr();
        // Starts with no level and gains one per operator. The loop does not recurse, but the tree
        // gets one level deeper with each link: in a OR b OR c two levels are held while c is
        // read.
        Nest chain(*this, 0);
        while (acceptKw("OR")) {
            chain.add();
            ExprP e = mk(EK::Binary, s);
            e->op = "OR";
            e->args.push_back(std::move(l));
            e->args.push_back(andExpr());
            e->end = prevEnd();
            l = std::move(e);
        }
        return l;
    }
    ExprP andExpr()
    {
        int s = pos();
        ExprP l = notExpr();
        Nest chain(*this, 0);
        while (acceptKw("AND")) {
            chain.add();
            ExprP e = mk(EK::Binary, s);
            e->op = "AND";
            e->args.push_back(std::move(l));
            e->args.push_back(notExpr());
            e->end = prevEnd();
            l = std::move(e);
        }
        return l;
    }
    // Sits above comparison(), so NOT a = b means NOT (a = b). The recursion allows NOT NOT a and
    // takes a level for each NOT.
    ExprP notExpr()
    {
        int s = pos();
        if (acceptKw("NOT")) {
            Nest nest(*this);
            ExprP e = mk(EK::Unary, s);
            e->op = "NOT";
            e->args.push_back(notExpr());
            e->end = prevEnd();
            return e;
        }
        return comparison();
    }
    // Reads one operand and then, in a loop, whatever predicates follow it, each wrapping the
    // result so far: a = b IS NULL becomes (a = b) IS NULL. The right-hand operands come from
    // additive(), so AND and OR are left to the levels above.
    ExprP comparison()
    {
        int s = pos();
        if (isKw("EXISTS")) {
            ++p_;
            expectOp("(");
            ExprP e = mk(EK::Exists, s);
            e->sub = select();
            expectOp(")");
            e->end = prevEnd();
            return e;
        }
        ExprP l = additive();
        Nest chain(*this, 0);
        for (;;) {
            // Added at the top of the loop, so a plain operand without any comparison holds one
            // level here too until the method returns.
            chain.add();
            if (cur().type == Tok::Op && (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
                QString op = t_[p_++].text;
                ExprP e = mk(EK::Binary, s);
                e->op = op;
                e->args.push_back(std::move(l));
                // = ANY / = ALL are not supported
                if (isKw("ANY") || isKw("ALL") || isKw("SOME")) fail(QStringLiteral("ANY/ALL comparisons are not supported"), 936);
                e->args.push_back(additive());
                e->end = prevEnd();
                l = std::move(e);
                continue;
            }
            if (isKw("IS")) {
                ++p_;
                ExprP e = mk(EK::IsNull, s);
                e->negated = acceptKw("NOT");
                expectKw("NULL");
                e->args.push_back(std::move(l));
                e->end = prevEnd();
                l = std::move(e);
                continue;
            }
            bool neg = false;
            int save = p_;
            // NOT is consumed only when IN, BETWEEN or LIKE comes next, and then one of the three
            // branches below is sure to take that word. Any other NOT stays unread and ends the
            // operand.
            if (isKw("NOT") && (peek().is("IN") || peek().is("BETWEEN") || peek().is("LIKE"))) { ++p_; neg = true; }
            if (acceptKw("IN")) {
                ExprP e = mk(EK::In, s);
                e->negated = neg;
                // args[0] is the tested value. A list follows in the same vector, so a IN (1, 2)
                // has three args; with a subquery args holds just the tested value and the query
                // is in sub.
                e->args.push_back(std::move(l));
                expectOp("(");
                if (isKw("SELECT")) e->sub = select();
                else {
                    do e->args.push_back(expr());
                    while (acceptOp(","));
                }
                expectOp(")");
                e->end = prevEnd();
                l = std::move(e);
                continue;
            }
            if (acceptKw("BETWEEN")) {
                ExprP e = mk(EK::Between, s);
                e->negated = neg;
                e->args.push_back(std::move(l));
                // Both bounds come from additive(), which stops at AND. In x BETWEEN 1 AND 5 AND y
                // = 2 the first AND separates the bounds, args become x, 1 and 5, and the second
                // AND is left for andExpr().
                e->args.push_back(additive());
                expectKw("AND");
                e->args.push_back(additive());
                e->end = prevEnd();
                l = std::move(e);
                continue;
            }
            if (acceptKw("LIKE")) {
                ExprP e = mk(EK::Like, s);
                e->negated = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(additive());
                // A third argument is present only when ESCAPE was written; the args are value,
                // pattern and escape, in that order.
                if (acceptKw("ESCAPE")) e->args.push_back(additive());
                e->end = prevEnd();
                l = std::move(e);
                continue;
            }
            p_ = save;
            break;
        }
        return l;
    }
    // "||" shares one level with "+" and "-", and all three group from the left: a || b + c is
    // read as (a || b) + c.
    ExprP additive()
    {
        int s = pos();
        ExprP l = multiplicative();
        Nest chain(*this, 0);
        while (isOp("+") || isOp("-") || isOp("||")) {
            chain.add();
            QString op = t_[p_++].text;
            ExprP e = mk(EK::Binary, s);
            e->op = op;
            e->args.push_back(std::move(l));
            e->args.push_back(multiplicative());
            e->end = prevEnd();
            l = std::move(e);
        }
        return l;
    }
    ExprP multiplicative()
    {
        int s = pos();
        ExprP l = unary();
        Nest chain(*this, 0);
        while (isOp("*") || isOp("/")) {
            chain.add();
            QString op = t_[p_++].text;
            ExprP e = mk(EK::Binary, s);
            e->op = op;
            e->args.push_back(std::move(l));
            e->args.push_back(unary());
            e->end = prevEnd();
            l = std::move(e);
        }
        return l;
    }
    // A minus before a numeric literal is folded into the value, so -5 is one Literal whose span
    // includes the sign, and - -5 ends up as 5. Before anything else the minus becomes a Unary
    // node. A plus leaves no node behind.
    ExprP unary()
    {
        int s = pos();
        if (isOp("-") || isOp("+")) {
            Nest nest(*this);
            QString op = t_[p_++].text;
            ExprP inner = unary();
            if (op == QLatin1String("+")) return inner;
            if (inner->kind == EK::Literal && inner->value.isNumeric()) {
                inner->value = inner->value.kind() == Variant::Int ? Variant(-inner->value.toInt()) : Variant(-inner->value.toDouble());
                inner->pos = s;
                return inner;
            }
            ExprP e = mk(EK::Unary, s);
            e->op = "-";
            e->args.push_back(std::move(inner));
            e->end = prevEnd();
            return e;
        }
        return primary();
    }
    // Reads one operand together with what belongs to it: a call's arguments, an OVER clause or
    // the (+) mark. A word or symbol that cannot begin an operand gives ORA-00936.
    ExprP primary()
    {
        int s = pos();
        // k refers to an element of the token list, not to the position, so it still means the
        // first token after p_ has moved on.
        const Token& k = cur();
        if (k.type == Tok::Number) {
            ++p_;
            ExprP e = mk(EK::Literal, s);
            bool ok = false;
            // Whole numbers that fit 64 bits stay integers. 1.0, 1e3 and a whole number too long
            // for 64 bits fail this conversion and become doubles.
            qint64 iv = k.text.toLongLong(&ok);
            if (ok && !k.text.contains(QLatin1Char('.'))) {
                e->value = Variant(iv);
            } else {
                // NUMBER holds magnitudes below 1e126; smaller than 1e-130 is zero
                const double v = k.text.toDouble(&ok);
                if (!std::isfinite(v) || std::fabs(v) >= 1e126) throw Error::ora(1426, QStringLiteral("numeric overflow"), k.text);
                // A value too small for a double fails the conversion and also ends up as zero
                // here. The overflow test has to come first, because a number such as 1e400 fails
                // to convert as well, but yields infinity.
                e->value = Variant(ok && std::fabs(v) >= 1e-130 ? v : 0.0);
            }
            e->end = prevEnd();
            return e;
        }
        if (k.type == Tok::String) {
            ++p_;
            ExprP e = mk(EK::Literal, s);
            if (!k.text.isEmpty()) e->value = Variant(k.text);  // '' is NULL
            e->end = prevEnd();
            return e;
        }
        if (k.type == Tok::Bind) {
            ++p_;
            ExprP e = mk(EK::Bind, s);
            e->parts << k.text;
            e->end = prevEnd();
            return e;
        }
        // Parentheses leave no node of their own, since the shape of the tree already holds the
        // grouping: (a + b) * c is a "*" whose first operand is the "+". Only the span of the
        // inner node is widened to take them in. A SELECT right behind the parenthesis makes a
        // Subquery.
        if (isOp("(")) {
            ++p_;
            if (isKw("SELECT")) {
                ExprP e = mk(EK::Subquery, s);
                e->sub = select();
                expectOp(")");
                e->end = prevEnd();
                return e;
            }
            ExprP inner = expr();
            expectOp(")");
            inner->pos = s;
            inner->end = prevEnd();
            return inner;
        }
        if (isOp("*")) {
            ++p_;
            ExprP e = mk(EK::Star, s);
            e->end = prevEnd();
            return e;
        }
        if (k.type == Tok::Ident || k.type == Tok::QIdent) {
            if (k.type == Tok::Ident) {
                // The value is left as a default Variant, the same state that an empty string
                // literal gets above.
                if (k.text == QLatin1String("NULL")) { ++p_; ExprP e = mk(EK::Literal, s); e->end = prevEnd(); return e; }
                if (k.text == QLatin1String("TRUE") || k.text == QLatin1String("FALSE")) {
                    ++p_;
                    ExprP e = mk(EK::Bool, s);
                    e->value = Variant(k.text == QLatin1String("TRUE") ? 1 : 0);
                    e->end = prevEnd();
                    return e;
                }
                if (k.text == QLatin1String("CASE")) return caseExpr();
                // Only a string directly behind the word makes it a literal, so DATE can still be
                // an ordinary name. DATE '2024-01-31' becomes the call TO_DATE('2024-01-31',
                // 'YYYY-MM-DD'), which spares later stages a separate kind of node.
                if (k.text == QLatin1String("DATE") && peek().type == Tok::String) {
                    // ANSI date literal DATE 'YYYY-MM-DD'
                    ++p_;
                    ExprP e = mk(EK::Call, s);
                    e->parts << "TO_DATE";
                    ExprP a = mk(EK::Literal, pos());
                    a->value = Variant(cur().text);
                    ++p_;
                    e->args.push_back(std::move(a));
                    ExprP f = mk(EK::Literal, s);
                    f->value = Variant(QStringLiteral("YYYY-MM-DD"));
                    e->args.push_back(std::move(f));
                    e->end = prevEnd();
                    return e;
                }
                // LEFT and RIGHT are reserved so that they are not taken for table aliases before
                // JOIN, but here, where an operand is due, they may be names. Quoted identifiers
                // skip the check altogether.
                if (reserved().contains(k.text) && k.text != QLatin1String("LEFT") && k.text != QLatin1String("RIGHT"))
                    fail(QStringLiteral("missing expression"), 936);
            }
            QStringList parts;
            parts << ident();
            bool star = false;
            // Written out instead of using dotted(), because the name may end in a star: t.* gives
            // a Star node with t as its qualifier.
            while (isOp(".")) {
                if (peek().type == Tok::Ident || peek().type == Tok::QIdent) { ++p_; parts << ident(); }
                else if (peek().is("*")) { p_ += 2; star = true; break; }
                else break;
            }
            if (star) {
                ExprP e = mk(EK::Star, s);
                e->parts = parts;
                e->end = prevEnd();
                return e;
            }
            // Looks at three tokens to tell the outer join mark from an argument list: id(+) is a
            // Name with outer set, while f(+1) is a call.
            if (isOp("(") && !(peek().is("+") && peek(2).is(")"))) {
                ++p_;
                ExprP e = mk(EK::Call, s);
                e->parts = parts;
                if (parts.size() == 1 && parts[0] == QLatin1String("TRIM") && (isKw("LEADING") || isKw("TRAILING") || isKw("BOTH"))) {
                    e->trimSpec = ident();
                    if (!isKw("FROM")) e->args.push_back(expr());
                    expectKw("FROM");
                    // Put in front so that the text to be trimmed is args[0] in each form of TRIM.
                    // TRIM(LEADING '0' FROM code) gives the args code and '0'; without a trim
                    // character there is just code.
                    e->args.insert(e->args.begin(), expr());
                    expectOp(")");
                    e->end = prevEnd();
                    return e;
                }
                if (!isOp(")")) {
                    if (acceptKw("DISTINCT")) e->distinct = true;
                    else acceptKw("ALL");
                    // The star is recorded as a flag and args stays empty, so COUNT(*) can be told
                    // from a call without arguments only by starArg.
                    if (isOp("*")) { ++p_; e->starArg = true; }
                    else {
                        do {
                            ExprP a = expr();
                            // The first argument has already been read when FROM shows that it was
                            // the trim character, so it is added after the text instead of before
                            // it.
                            if (parts.size() == 1 && parts[0] == QLatin1String("TRIM") && acceptKw("FROM")) {
                                // TRIM(x FROM y): strip x from both ends of y
                                e->trimSpec = "BOTH";
                                e->args.push_back(expr());
                                e->args.push_back(std::move(a));
                                break;
                            }
                            e->args.push_back(std::move(a));
                        } while (acceptOp(","));
                    }
                }
                expectOp(")");
                if (acceptKw("OVER")) {
                    // Set even for OVER (), where both lists stay empty. After the optional
                    // PARTITION BY and ORDER BY only ")" is accepted, so a ROWS frame is refused
                    // with ORA-00907.
                    e->analytic = true;
                    expectOp("(");
                    if (acceptKw("PARTITION")) {
                        expectKw("BY");
                        do e->partitionBy.push_back(expr());
                        while (acceptOp(","));
                    }
                    if (acceptKw("ORDER")) {
                        expectKw("BY");
                        do {
                            Expr::Order o;
                            o.e = expr();
                            if (acceptKw("DESC")) o.desc = true;
                            else acceptKw("ASC");
                            e->overOrder.push_back(std::move(o));
                        } while (acceptOp(","));
                    }
                    expectOp(")");
                }
                e->end = prevEnd();
                return e;
            }
            ExprP e = mk(EK::Name, s);
            e->parts = parts;
            if (isOp("(") && peek().is("+") && peek(2).is(")")) {
                p_ += 3;
                e->outer = true;
            }
            e->end = prevEnd();
            return e;
        }
        fail(QStringLiteral("missing expression"), 936);
    }
    // Everything goes into one flat list that is read back with the two flags. CASE a WHEN 1 THEN
    // 'x' ELSE 'y' END gives a, 1, 'x', 'y' with hasOperand and hasElse set; without the flags the
    // ends of the list could not be told from the pairs.
    ExprP caseExpr()
    {
        int s = pos();
        expectKw("CASE");
        ExprP e = mk(EK::Case, s);
        if (!isKw("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!isKw("WHEN")) fail(QStringLiteral("WHEN expected"), 905);
        while (acceptKw("WHEN")) {
            e->args.push_back(expr());
            expectKw("THEN");
            e->args.push_back(expr());
        }
        if (acceptKw("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKw("END");
        e->end = prevEnd();
        return e;
    }

    // ---- queries ----
    SelectP select()
    {
        Nest nest(*this);
        SelectP first = simpleSelect();
        while (isKw("UNION") || isKw("MINUS") || isKw("INTERSECT")) {
            nest.add();
            QString op = ident();
            if (op == QLatin1String("UNION") && acceptKw("ALL")) op = "UNION ALL";
            SelectP next;
            // A parenthesised right side is read by select(), so it keeps its own set operators:
            // in A MINUS (B UNION C) the UNION belongs to B.
            if (isOp("(")) {
                ++p_;
                next = select();
                expectOp(")");
            } else next = simpleSelect();
            first->setOps.emplace_back(op, std::move(next));
        }
        // Read after the set operators and stored on the first SELECT, so it stands for the
        // combined result and not for the last branch.
        if (acceptKw("ORDER")) {
            expectKw("BY");
            do {
                OrderItem o;
                o.expr = expr();
                if (acceptKw("DESC")) o.desc = true;
                else acceptKw("ASC");
                if (acceptKw("NULLS")) {
                    if (acceptKw("FIRST")) o.nulls = 1;
                    else { expectKw("LAST"); o.nulls = 2; }
                }
                first->orderBy.push_back(std::move(o));
            } while (acceptOp(","));
        }
        if (acceptKw("FOR")) {
            expectKw("UPDATE");
            first->forUpdate = true;
            // The columns after OF are checked for form and then dropped; the tree records just
            // that FOR UPDATE was there.
            if (acceptKw("OF")) { dotted(); while (acceptOp(",")) dotted(); }
            acceptKw("NOWAIT");
            if (acceptKw("WAIT")) ++p_;
        }
        // Replaces the end set by simpleSelect(), so that the span also covers the set operators
        // and the clauses read here.
        first->end = prevEnd();
        return first;
    }
    SelectP simpleSelect()
    {
        // A parenthesised query is returned as it is, without a wrapper, so set operators that
        // follow it are appended to the same Select.
        if (isOp("(")) {
            ++p_;
            SelectP inner = select();
            expectOp(")");
            return inner;
        }
        auto s = std::make_unique<Select>();
        s->pos = pos();
        expectKw("SELECT");
        if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) s->distinct = true;
        else acceptKw("ALL");
        do {
            SelectItem it;
            it.expr = expr();
            if (acceptKw("AS")) {
                // Has to be read before ident() moves on to the next token. The flag is needed
                // because the text alone does not show whether "ID" was quoted or upper-cased by
                // the lexer.
                it.aliasQuoted = cur().type == Tok::QIdent;
                it.alias = ident();
            } else if ((cur().type == Tok::Ident && !reserved().contains(cur().text)) || cur().type == Tok::QIdent) {
                it.aliasQuoted = cur().type == Tok::QIdent;
                it.alias = ident();
            }
            s->items.push_back(std::move(it));
        } while (acceptOp(","));
        // INTO is accepted in any SELECT at this point; pstmt() insists on it for a SELECT used as
        // a statement. A bind target keeps a leading colon, so :X and a variable X stay distinct.
        if (acceptKw("INTO")) {
            do {
                if (cur().type == Tok::Bind) s->into.push_back({QLatin1Char(':') + t_[p_++].text});
                else s->into.push_back(dotted());
            } while (acceptOp(","));
        }
        expectKw("FROM");
        fromList(*s);
        if (acceptKw("WHERE")) s->where = expr();
        // Both words are reserved, so they cannot have been taken as a table alias and reach this
        // test, which names the reason instead of complaining about leftover text.
        if (isKw("CONNECT") || isKw("START")) fail(QStringLiteral("hierarchical queries are not supported"), 933);
        if (acceptKw("GROUP")) {
            expectKw("BY");
            do s->groupBy.push_back(expr());
            while (acceptOp(","));
        }
        if (acceptKw("HAVING")) s->having = expr();
        s->end = prevEnd();
        return s;
    }
    // Fills in either name or sub, with an optional alias. Join type and condition are set by
    // fromList().
    void tableRef(TableRef& r)
    {
        if (isOp("(")) {
            ++p_;
            r.sub = select();
            expectOp(")");
        } else {
            r.name = dotted();
            if (isOp("@")) fail(QStringLiteral("database links are not supported"), 933);
        }
        // NATURAL is not in reserved(), so it is excluded by hand; otherwise "a NATURAL JOIN b"
        // would make it the alias of a.
        if (acceptKw("AS")) r.alias = ident();
        else if ((cur().type == Tok::Ident && !reserved().contains(cur().text) && cur().text != QLatin1String("NATURAL")) || cur().type == Tok::QIdent)
            r.alias = ident();
    }
    // Builds a flat list in written order. join tells how an entry is tied to those before it, and
    // it is empty for the first entry and after a comma. "a LEFT OUTER JOIN b ON ..." stores b
    // with join LEFT; the optional OUTER leaves no trace.
    void fromList(Select& s)
    {
        TableRef first;
        tableRef(first);
        s.from.push_back(std::move(first));
        for (;;) {
            if (acceptOp(",")) {
                TableRef r;
                tableRef(r);
                s.from.push_back(std::move(r));
                continue;
            }
            QString join;
            if (isKw("JOIN")) join = "INNER";
            else if (isKw("INNER") || isKw("LEFT") || isKw("RIGHT") || isKw("FULL") || isKw("CROSS")) {
                join = ident();
                acceptKw("OUTER");
                if (!isKw("JOIN")) fail(QStringLiteral("JOIN expected"), 905);
            } else break;
            expectKw("JOIN");
            TableRef r;
            tableRef(r);
            r.join = join;
            // Each join except CROSS must have an ON condition.
            if (join != QLatin1String("CROSS")) {
                expectKw("ON");
                r.on = expr();
            }
            s.from.push_back(std::move(r));
        }
    }

    // Serves both a statement of its own and SQL inside a block. It stops in front of the closing
    // ";", which endStatement() or semi() then takes.
    std::unique_ptr<Statement> statement()
    {
        auto st = std::make_unique<Statement>();
        if (isKw("SELECT") || isOp("(")) {
            st->kind = SK::Select;
            st->select = select();
        } else if (acceptKw("INSERT")) {
            st->kind = SK::Insert;
            expectKw("INTO");
            st->table = dotted();
            if (cur().type == Tok::Ident && !isKw("VALUES") && !isKw("SELECT")) st->alias = ident();
            if (acceptOp("(")) {
                // Only the last part of each name is kept, so a column written as t.id is stored
                // as ID.
                do st->columns << dotted().last();
                while (acceptOp(","));
                expectOp(")");
            }
            if (acceptKw("VALUES")) {
                expectOp("(");
                std::vector<ExprP> row;
                do row.push_back(expr());
                while (acceptOp(","));
                expectOp(")");
                // values is a list of rows, but one VALUES clause adds a single row.
                st->values.push_back(std::move(row));
            } else if (isKw("SELECT") || isOp("(")) {
                st->select = select();
            } else fail(QStringLiteral("VALUES expected"), 926);
        } else if (acceptKw("UPDATE")) {
            st->kind = SK::Update;
            st->table = dotted();
            if (cur().type == Tok::Ident && !isKw("SET")) st->alias = ident();
            expectKw("SET");
            do {
                // One Assign per "=": a = 1, b = 2 gives two, while (a, b) = (SELECT ...) gives
                // one with two columns and a Subquery as its value. Whether the numbers of columns
                // match is not checked here.
                Assign a;
                if (acceptOp("(")) {
                    do a.cols.push_back(dotted());
                    while (acceptOp(","));
                    expectOp(")");
                } else a.cols.push_back(dotted());
                if (!acceptOp("=")) fail(QStringLiteral("= expected"), 927);
                a.value = expr();
                st->sets.push_back(std::move(a));
            } while (acceptOp(","));
            if (acceptKw("WHERE")) st->where = expr();
        } else if (acceptKw("DELETE")) {
            st->kind = SK::Delete;
            acceptKw("FROM");
            st->table = dotted();
            // Any unquoted word other than WHERE is taken as the alias, without asking reserved().
            if (cur().type == Tok::Ident && !isKw("WHERE")) st->alias = ident();
            if (acceptKw("WHERE")) st->where = expr();
        } else if (isKw("SET") && peek().is("ROLE")) {
            p_ += 2;
            st->kind = SK::SetRole;
            st->role = ident();
            if (acceptKw("IDENTIFIED")) {
                expectKw("BY");
                st->password = cur().type == Tok::QIdent || cur().type == Tok::String ? t_[p_].text : t_[p_].text;
                // The lexer has upper-cased an unquoted word, so the spelling is fetched from the
                // source: Abc stays Abc and does not become ABC.
                if (cur().type == Tok::Ident) st->password = src_.mid(cur().pos, cur().end - cur().pos);
                ++p_;
            }
        } else if (acceptKw("COMMIT")) {
            st->kind = SK::Commit;
            acceptKw("WORK");
        } else if (acceptKw("ROLLBACK")) {
            st->kind = SK::Rollback;
            acceptKw("WORK");
        } else {
            fail(QStringLiteral("unsupported statement"), 900);
        }
        return st;
    }
    // Accepts at most one ";" and then demands the end of the text, so a second statement behind
    // the first is refused with ORA-00933.
    void endStatement()
    {
        acceptOp(";");
        if (!atEnd()) fail(QStringLiteral("text after the end of the statement"), 933);
    }

    // ---- PL/SQL ----
    [[noreturn]] void pls(const QString& what)
    {
        const Token& k = cur();
        QString near = k.type == Tok::End ? QStringLiteral("end-of-file") : src_.mid(k.pos, qMax(1, k.end - k.pos));
        throw Error::ora(6550, QStringLiteral("PLS-00103: Encountered the symbol \"%1\" (%2)").arg(near, what),
                         QStringLiteral("offset %1").arg(k.pos));
    }
    // Reads from DECLARE or BEGIN through END and its label, but leaves the ";" to the caller. It
    // is used both for the outermost block and for nested ones, which pstmt() hands over.
    std::unique_ptr<Block> block()
    {
        Nest nest(*this);
        auto b = std::make_unique<Block>();
        if (acceptKw("DECLARE")) {
            while (!isKw("BEGIN") && !atEnd()) {
                VarDecl d;
                d.name = ident();
                if (acceptKw("EXCEPTION")) {
                    d.isException = true;
                    d.type = "EXCEPTION";
                } else {
                    if (acceptKw("CONSTANT")) d.constant = true;
                    QStringList type = dotted();
                    d.type = type.join(QLatin1Char('.'));
                    if (acceptOp("%")) {
                        QString attr = ident();
                        if (attr != QLatin1String("TYPE")) pls(QStringLiteral("only %TYPE is supported"));
                        // The column or variable named before %TYPE is dropped; the declaration
                        // keeps just the marker "%TYPE" as its type.
                        d.type = "%TYPE";
                    }
                    if (acceptOp("(")) {
                        QString precision;
                        while (!isOp(")") && !atEnd()) precision += t_[p_++].text;
                        expectOp(")");
                        d.type += QLatin1Char('(') + precision + QLatin1Char(')');
                    }
                    if (acceptKw("NOT")) expectKw("NULL");
                    if (acceptOp(":=") || acceptKw("DEFAULT")) d.init = expr();
                }
                if (!acceptOp(";")) pls(QStringLiteral("';' expected"));
                b->decls.push_back(std::move(d));
            }
        }
        if (!acceptKw("BEGIN")) pls(QStringLiteral("BEGIN expected"));
        b->body = stmts({"EXCEPTION", "END"});
        // An empty body is an error, as in PL/SQL; a lone NULL; is enough to fill it.
        if (b->body.empty()) pls(QStringLiteral("a statement expected"));
        if (acceptKw("EXCEPTION")) {
            while (acceptKw("WHEN")) {
                Handler h;
                // A qualified exception name is reduced to its last part. WHEN a OR b puts both
                // names into one handler with a shared body.
                h.names << dotted().last();
                while (acceptKw("OR")) h.names << dotted().last();
                if (!acceptKw("THEN")) pls(QStringLiteral("THEN expected"));
                h.body = stmts({"WHEN", "END"});
                b->handlers.push_back(std::move(h));
            }
        }
        if (!acceptKw("END")) pls(QStringLiteral("END expected"));
        // The label is skipped without being compared with anything. IF and LOOP are left unread,
        // so that the caller's test for ";" refuses them.
        if (cur().type == Tok::Ident && !isKw("IF") && !isKw("LOOP")) ++p_;  // END label
        return b;
    }
    // Reads statements up to one of the stop words, which stays unread for the caller. The test is
    // made only where a statement would begin, so the WHEN in EXIT WHEN or the END of a nested IF
    // is consumed by its own statement and does not end the list.
    std::vector<PStmtP> stmts(std::initializer_list<const char*> stops)
    {
        std::vector<PStmtP> out;
        for (;;) {
            if (atEnd()) pls(QStringLiteral("END expected"));
            bool stop = false;
            for (const char* s : stops)
                if (isKw(s)) stop = true;
            if (stop) break;
            out.push_back(pstmt());
        }
        return out;
    }
    void semi()
    {
        if (!acceptOp(";")) pls(QStringLiteral("';' expected"));
    }
    // pos is that of the token current at the time of the call, so it is the start of the
    // statement only if none of its words have been consumed yet.
    PStmtP ps(PK k)
    {
        auto s = std::make_unique<PStmt>();
        s->kind = k;
        s->pos = pos();
        return s;
    }
    // Chooses by the first word. The keyword forms have to come before the name branch at the end,
    // because a keyword is an Ident token too and dotted() would accept it as the name of a call.
    PStmtP pstmt()
    {
        Nest nest(*this);
        if (acceptKw("NULL")) { semi(); return ps(PK::Null); }
        if (isKw("BEGIN") || isKw("DECLARE")) {
            PStmtP s = ps(PK::Block);
            s->block = block();
            semi();
            return s;
        }
        if (isKw("IF")) {
            PStmtP s = ps(PK::If);
            ++p_;
            ExprP c = expr();
            if (!acceptKw("THEN")) pls(QStringLiteral("THEN expected"));
            // Each condition is stored with its statements, in written order. ELSE goes to
            // elseBody, and hasElse tells an empty ELSE from none at all.
            s->branches.emplace_back(std::move(c), stmts({"ELSIF", "ELSE", "END"}));
            while (acceptKw("ELSIF")) {
                ExprP c2 = expr();
                if (!acceptKw("THEN")) pls(QStringLiteral("THEN expected"));
                s->branches.emplace_back(std::move(c2), stmts({"ELSIF", "ELSE", "END"}));
            }
            if (acceptKw("ELSE")) {
                s->hasElse = true;
                s->elseBody = stmts({"END"});
            }
            expectKw("END");
            if (!acceptKw("IF")) pls(QStringLiteral("END IF expected"));
            semi();
            return s;
        }
        if (isKw("FOR")) {
            ++p_;
            QString var = ident();
            if (!acceptKw("IN")) pls(QStringLiteral("IN expected"));
            PStmtP s;
            // Only "(" directly followed by SELECT makes a query loop, so a range may begin with a
            // parenthesis, as in (a + 1)..10.
            if (isOp("(") && peek().is("SELECT")) {
                s = ps(PK::ForQuery);
                ++p_;
                int start = pos();
                s->query = select();
                // Cut before the ")" is consumed, while prevEnd() still points at the end of the
                // query: FOR r IN (SELECT id FROM t) keeps "SELECT id FROM t".
                s->querySql = src_.mid(start, prevEnd() - start);
                expectOp(")");
            } else {
                s = ps(PK::ForRange);
                s->reverse = acceptKw("REVERSE");
                s->lo = additive();
                if (!acceptOp("..")) pls(QStringLiteral("'..' expected"));
                s->hi = additive();
            }
            s->loopVar = var;
            loopBody(*s);
            return s;
        }
        if (isKw("WHILE")) {
            PStmtP s = ps(PK::While);
            ++p_;
            s->expr = expr();
            loopBody(*s);
            return s;
        }
        if (isKw("LOOP")) {
            PStmtP s = ps(PK::Loop);
            // LOOP itself has not been consumed, because loopBody() expects to find it, just as it
            // does after the head of a FOR or WHILE.
            loopBody(*s);
            return s;
        }
        if (acceptKw("EXIT")) {
            PStmtP s = ps(PK::Exit);
            // expr stays null for a plain EXIT, which is how it is told from EXIT WHEN.
            if (acceptKw("WHEN")) s->expr = expr();
            semi();
            return s;
        }
        if (acceptKw("RETURN")) { semi(); return ps(PK::Return); }
        if (acceptKw("RAISE")) {
            PStmtP s = ps(PK::Raise);
            if (!isOp(";")) s->raiseName = dotted().last();
            semi();
            return s;
        }
        if (isKw("COMMIT")) { ++p_; acceptKw("WORK"); semi(); return ps(PK::Commit); }
        if (isKw("ROLLBACK")) { ++p_; acceptKw("WORK"); semi(); return ps(PK::Rollback); }
        if (isKw("SELECT") || isKw("INSERT") || isKw("UPDATE") || isKw("DELETE")) {
            PStmtP s = ps(PK::Sql);
            int start = pos();
            s->sql = statement();
            // statement() has not touched the ";", so the text runs from the first word to the
            // last token of the statement.
            s->sqlText = src_.mid(start, prevEnd() - start);
            // A SELECT standing as a statement needs somewhere to put its row, so one without INTO
            // is refused while parsing.
            if (s->sql->kind == SK::Select && s->sql->select->into.empty())
                pls(QStringLiteral("an INTO clause is expected in this SELECT statement"));
            semi();
            return s;
        }
        if (cur().type == Tok::Bind) {
            PStmtP s = ps(PK::Assign);
            // The leading colon marks the target as a bind; a variable of the same name is stored
            // without it.
            s->target << QLatin1Char(':') + t_[p_++].text;
            if (!acceptOp(":=")) pls(QStringLiteral("':=' expected"));
            s->expr = expr();
            semi();
            return s;
        }
        if (cur().type == Tok::Ident || cur().type == Tok::QIdent) {
            int start = pos();
            // What a leading name means is known only after it has been read: with ":=" it is an
            // assignment, otherwise a call. Parentheses are optional for a call, so "pkg.init;"
            // has an empty args list.
            QStringList name = dotted();
            if (acceptOp(":=")) {
                PStmtP s = ps(PK::Assign);
                // The name has been consumed by now, so the position noted before it replaces the
                // one taken by ps().
                s->pos = start;
                s->target = name;
                s->expr = expr();
                semi();
                return s;
            }
            PStmtP s = ps(PK::Call);
            s->pos = start;
            s->callName = name;
            if (acceptOp("(")) {
                if (!isOp(")")) {
                    do {
                        // Looks one token ahead to give a clear message; expr() would read the
                        // name and stop at "=>", leaving only a complaint about a missing
                        // parenthesis.
                        if (cur().type == Tok::Ident && peek().is("=>")) pls(QStringLiteral("named arguments are not supported"));
                        s->args.push_back(expr());
                    } while (acceptOp(","));
                }
                expectOp(")");
            }
            semi();
            return s;
        }
        pls(QStringLiteral("a statement expected"));
    }
    // Shared by all the loop forms; the caller has read the head up to LOOP. After END LOOP only
    // ";" is accepted, so a label there is an error.
    void loopBody(PStmt& s)
    {
        if (!acceptKw("LOOP")) pls(QStringLiteral("LOOP expected"));
        s.body = stmts({"END"});
        expectKw("END");
        if (!acceptKw("LOOP")) pls(QStringLiteral("END LOOP expected"));
        semi();
    }

    // Index of the current token, the single reading position that all the methods move forward.
    size_t p_ = 0;

private:
    // Source and tokens are referenced, not copied, so both must outlive the parser. The offsets
    // in the tokens are used to cut text out of the source, which means the list has to come from
    // lex() on this very text.
    const QString& src_;
    const std::vector<Token>& t_;
    // Levels held at the moment, changed only through Nest.
    int depth_ = 0;
};

}  // namespace

std::unique_ptr<Statement> parseStatement(const QString& src, const std::vector<Token>& toks)
{
    Parser p(src, toks);
    // Tested first so that text holding nothing but blanks or comments is reported as empty, and
    // not as an unsupported statement.
    if (p.atEnd()) throw Error::ora(900, QStringLiteral("invalid SQL statement"), QStringLiteral("empty statement"));
    auto st = p.statement();
    p.endStatement();
    return st;
}

std::unique_ptr<Block> parseBlock(const QString& src, const std::vector<Token>& toks)
{
    Parser p(src, toks);
    auto b = p.block();
    if (!p.acceptOp(";")) p.pls(QStringLiteral("';' expected"));
    // Lone "/" lines, which end a block in SQL*Plus scripts, are skipped after the ";", which
    // itself is required.
    while (p.acceptOp("/")) {}
    if (!p.atEnd()) p.pls(QStringLiteral("text after the end of the block"));
    return b;
}

// The whole text has to be one expression: "a + 1 b" stops at b and is refused with ORA-00933, and
// empty text gives ORA-00936 from primary(). The tokens live in a local variable because the
// parser keeps only a reference to them.
ExprP parseExpression(const QString& src)
{
    auto toks = lex(src);
    Parser p(src, toks);
    auto e = p.expr();
    if (!p.atEnd()) p.fail(QStringLiteral("text after the expression"), 933);
    return e;
}

}  // namespace oradb::sql
