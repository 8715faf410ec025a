/*
 * Keeps a statement's result in memory as an editable dataset and writes changes back through
 * separate insert, modify and delete statements. A change of the SQL text closes the dataset and
 * rebuilds the parameters; execute then reuses or makes the plan under the session's mutex, binds
 * the parameters and fills fields and rows. The cursor and the editing methods share cur_, bof_,
 * eof_ and state_, and First, Last, Next and Prior post an open edit before they move. With
 * CachedUpdates on, posts and deletes collect in pending_ until ApplyUpdates sends them and
 * CommitUpdates forgets them.
 */
#include "oradb/query.h"

#include "oradb/database.h"
#include "oradb/session.h"
#include "decimal.h"
#include "session_p.h"


#include <QHash>
#include <mutex>

namespace oradb {

// ---------------------------------------------------------------- Strings

void Strings::changed()
{
    // The cached text must be dropped before the callback runs: the listener reads Text() at once
    // and would otherwise get the old one.
    textValid_ = false;
    if (onChange_) onChange_();
}
void Strings::Clear() { lines_.clear(); changed(); }
// The callback fires for each line added, while setText and assign fire it once for the whole
// text.
void Strings::Add(const QString& line) { lines_ << line; changed(); }
void Strings::setText(const QString& text)
{
    // Splits at line feeds and drops one trailing carriage return per line, so both line-end
    // styles give the same lines and Text() joins them with a line feed alone.
    lines_ = text.split(QLatin1Char('\n'));
    for (QString& l : lines_)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    changed();
}
QString Strings::Text() const
{
    if (!textValid_) {
        text_ = lines_.join(QLatin1Char('\n'));
        textValid_ = true;
    }
    return text_;
}
// The index is not checked here or in Delete: it must name an existing line.
void Strings::set(int i, const QString& line) { lines_[i] = line; changed(); }
void Strings::Insert(int i, const QString& line) { lines_.insert(i, line); changed(); }
void Strings::Delete(int i) { lines_.removeAt(i); changed(); }
void Strings::assign(const QStringList& lines) { lines_ = lines; changed(); }

// ---------------------------------------------------------------- Params

void Param::setValue(const Variant& v)
{
    // The type follows the value, except that null keeps a type already known: an Integer
    // parameter set to null stays Integer, so its plan stays usable. An Unknown one becomes
    // String, which also marks it as having been given a value.
    Value = v;
    switch (v.kind()) {
    case Variant::Int: dataType = DataType::Integer; break;
    case Variant::Double: dataType = DataType::Float; break;
    case Variant::Text: dataType = DataType::String; break;
    case Variant::Date: dataType = DataType::DateTime; break;
    case Variant::Blob: dataType = DataType::Blob; break;
    case Variant::Null: if (dataType == DataType::Unknown) dataType = DataType::String; break;
    }
}

Param* ParamList::FindParam(const QString& name)
{
    // Parameters tend to be asked for in list order, so the one after the last hit is tried first;
    // a run through A, B, C then costs one comparison each.
    if (next_ < items_.size() && items_[next_].Name == name) return &items_[next_++];
    // The index maps upper-case names to positions and is built at the first miss of the shortcut
    // above.
    if (!indexValid_) {
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i) index_.insert(items_[i].Name.toUpper(), int(i));
        indexValid_ = true;
    }
    // The name is tried as given first, which saves the conversion when it is already in upper
    // case.
    auto it = index_.constFind(name);
    if (it == index_.constEnd()) it = index_.constFind(name.toUpper());
    // The position is checked against the present size because the list can be shorter than when
    // the index was made.
    if (it != index_.constEnd() && it.value() < int(items_.size())) {
        next_ = size_t(it.value()) + 1;
        return &items_[size_t(it.value())];
    }
    // Last resort for a name the index does not have, such as one changed after the index was
    // built.
    for (Param& p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// The reference points into the list itself: it is void once a new statement text rebuilds the
// parameters.
Param& ParamList::ParamByName(const QString& name)
{
    if (Param* p = FindParam(name)) return *p;
    throw Error(0, QStringLiteral("Parameter '%1' not found").arg(name));
}

Param* ParamList::FindParam(const char* name)
{
    // a name written as in the text is found in place; any other spelling by the general path
    const QLatin1StringView n(name);
    // Comparing through a Latin-1 view makes no QString, so a name spelled as in the statement is
    // found without an allocation.
    if (next_ < items_.size() && items_[next_].Name == n) return &items_[next_++];
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == n) {
            next_ = i + 1;
            return &items_[i];
        }
    return FindParam(QString::fromUtf8(name));
}

Param& ParamList::ParamByName(const char* name)
{
    if (Param* p = FindParam(name)) return *p;
    throw Error(0, QStringLiteral("Parameter '%1' not found").arg(QString::fromUtf8(name)));
}

// ---------------------------------------------------------------- Field

Variant Field::Value() const { return owner_->fieldValue(Index); }
void Field::setValue(const Variant& v) { owner_->setFieldValue(Index, v); }

// ---------------------------------------------------------------- Query

namespace {
// Lets the session read and write the parameters of a Query while it runs a statement. A slot is a
// position in the parameter list, so it holds only while that list is not rebuilt.
class QueryBinds : public BindSource {
public:
    explicit QueryBinds(ParamList& p) : params(p) {}
    Variant get(const QString& name) override
    {
        // A name that is not in the list reads as null, but a listed parameter that was never
        // given a value throws in at().
        const int s = slot(name);
        return s < 0 ? Variant() : at(s);
    }
    void set(const QString& name, const Variant& v) override
    {
        // Values the statement hands back land here. setValue also takes over their type, so the
        // next run may find another signature and prepare again.
        if (Param* p = params.FindParam(name)) p->setValue(v);
    }
    // Integer and Float share one letter, so going from 1 to 1.5 keeps the plan.
    static char code(DataType t)
    {
        switch (t) {
        case DataType::DateTime: return 'D';
        case DataType::String: return 'T';
        case DataType::Integer:
        case DataType::Float: return 'N';
        case DataType::Blob: return 'B';
        default: return '?';
        }
    }
    QString signature() override
    {
        // One letter per parameter in list order: a date, a text and an integer give "DTN".
        QString s;
        s.reserve(params.Count());
        for (const Param& p : std::as_const(params).items()) s += QLatin1Char(code(p.dataType));
        return s;
    }
    char type(const QString& name) override
    {
        Param* p = params.FindParam(name);
        return p ? code(p->dataType) : '?';
    }
    quint64 key() override { return params.key(); }
    int slot(const QString& name) override
    {
        Param* p = params.FindParam(name);
        return p ? int(p - params.items_data()) : -1;
    }
    Variant at(int slot) override
    {
        const Param& p = params.items_data()[slot];
        // setValue never leaves a type Unknown, not even for null, so Unknown here means that no
        // value was set.
        if (p.dataType == DataType::Unknown) throw Error(0, QStringLiteral("No value for parameter '%1'").arg(p.Name));
        return p.Value;
    }
    ParamList& params;
};

// The reverse of QueryBinds::code, except that 'N' cannot tell whole numbers apart and becomes
// Float. Unknown is settled later from the values.
DataType fieldType(char t)
{
    switch (t) {
    case 'D': return DataType::DateTime;
    case 'T': return DataType::String;
    case 'B': return DataType::Blob;
    case 'N': return DataType::Float;
    default: return DataType::Unknown;
    }
}
}  // namespace

Query::Query(QObject* parent) : QObject(parent)
{
    // The text is the only source of the parameter list, so every change to it must pass through
    // sqlChanged.
    SQL.onChange_ = [this] { sqlChanged(); };
}

Query::Query(Session* session, QObject* parent) : Query(parent)
{
    directSession_ = session;
}

Query::~Query()
{
    // The database holds a pointer to this query from resolveSession on; it has to go before the
    // object does.
    if (Database* db = Database::find(databaseName_)) db->unregisterQuery(this);
}

// Leaves the old database at once, but joins the new one only when a session is next needed. The
// plan may stay, since execute compares the session it was made for.
void Query::setDatabaseName(const QString& name)
{
    if (active_) Close();
    if (Database* db = Database::find(databaseName_)) db->unregisterQuery(this);
    databaseName_ = name;
}

// A session given to the constructor wins over the database name. Otherwise the database is opened
// on first need and the query registers with it.
Session* Query::resolveSession() const
{
    if (directSession_) return directSession_;
    Database* db = Database::find(databaseName_);
    if (!db) throw Error(0, QStringLiteral("Unknown database: %1").arg(databaseName_));
    if (!db->Connected()) db->Open();
    db->registerQuery(const_cast<Query*>(this));
    return db->session();
}

Session* Query::session() const { return resolveSession(); }

namespace {
// The bind names of a text, read once per distinct text: screens build the same texts line by
// line on every use. An unfinished text (lines still being added) has none.
QStringList bindNamesOf(const QString& text)
{
    // The mutex guards the table only, not the parsing: two threads may read the same new text at
    // once, and both store the same names.
    static std::mutex mu;
    static QHash<QString, QStringList> known;
    {
        std::lock_guard lock(mu);
        auto it = known.constFind(text);
        if (it != known.constEnd()) return *it;
    }
    QStringList names;
    // A text that cannot be read leaves the list empty, and that result is remembered too.
    try {
        names = sql::bindNames(text);
    } catch (const Error&) {
    }
    std::lock_guard lock(mu);
    // Texts with literals built into them would make the table grow without end; at 4096 entries
    // it starts over.
    if (known.size() >= 4096) known.clear();
    known.insert(text, names);
    return names;
}
}  // namespace

void Query::sqlChanged()
{
    if (active_) Close();
    prepared_ = false;
    // the same text given again (a routine that sets its text before every run): its parameters
    // and the plan made for it stay
    const QString text = SQL.Text();
    if (text == textoParams_) return;
    textoParams_ = text;
    plan_.reset();
    // keep the values of parameters whose names stay
    std::vector<Param> old = std::move(params_.items());
    // The new list follows the order of the names in the new text. A parameter matched without
    // regard to case is copied whole, value and type, and then takes the new spelling: the value
    // set for :cod survives as :COD.
    params_.items().clear();
    const QStringList names = bindNamesOf(text);
    for (const QString& n : names) {
        Param p;
        p.Name = n;
        for (const Param& o : old)
            if (o.Name.compare(n, Qt::CaseInsensitive) == 0) p = o;
        p.Name = n;
        params_.items().push_back(p);
    }
}

// Brings errors that preparing raises forward to this call. plan_ is not filled, so execute still
// asks the session for its plan.
void Query::Prepare()
{
    Session* s = resolveSession();
    std::lock_guard lock(s->d()->mu);
    QueryBinds binds(params_);
    s->d()->prepare(SQL.Text(), &binds);
    prepared_ = true;
}

void Query::UnPrepare() { prepared_ = false; }

// Runs the statement and, for Open, replaces fields and rows. If anything throws before the result
// is in, the former fields_ and rows_ are untouched.
void Query::execute(bool wantRows)
{
    Session* s = resolveSession();
    SessionPrivate* d = s->d();
    QueryBinds binds(params_);
    ResultSet rs;
    {
        // One lock covers both the comparison with the generation and the run, so the plan cannot
        // go stale between the two.
        std::lock_guard lock(d->mu);
        std::shared_ptr<oradb::Prepared> p = std::static_pointer_cast<oradb::Prepared>(plan_);
        // the parameter types are part of the plan: compared in place, the text is built only when they changed
        bool sameTypes = planSignature_.size() == params_.Count();
        // With a stored signature "NT" and the second parameter now a date, 'D' differs from 'T'
        // and the plan is made again. A different count ends the comparison before it starts.
        for (int i = 0; sameTypes && i < params_.Count(); ++i)
            sameTypes = planSignature_[i] == QLatin1Char(QueryBinds::code(std::as_const(params_)[i].dataType));
        if (!p || planSession_ != s || planGeneration_ != d->generation || !sameTypes) {
            p = d->prepare(SQL.Text(), &binds);
            plan_ = p;
            planSession_ = s;
            planGeneration_ = d->generation;
            planSignature_ = binds.signature();
        }

        // Checked before the run, so opening an UPDATE by mistake changes no rows.
        if (wantRows && p->kind != oradb::Prepared::Query) throw Error(0, QStringLiteral("Query.Open: the statement returns no result set"));
        d->executePrepared(*p, binds, &rs);
    }
    rowsAffected_ = rs.rowsAffected;
    if (!wantRows) return;
    // From here on only the local result is used, so the mutex is already free. Field pointers
    // taken from an earlier run end here.
    fields_.clear();
    const auto taken = [this](const QString& name) {
        for (const auto& f : fields_)
            if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (size_t i = 0; i < rs.cols.size(); ++i) {
        auto f = std::make_unique<Field>();
        // a repeated name gets the first free suffix: PESO, PESO_1, PESO_2
        QString name = rs.cols[i].name;
        // For columns PESO, PESO_1, PESO the third finds both PESO and PESO_1 taken and becomes
        // PESO_2. Case is ignored because FindField ignores it too.
        for (int n = 1; taken(name); ++n) name = rs.cols[i].name + QStringLiteral("_%1").arg(n);
        f->FieldName = name;
        f->DisplayLabel = f->FieldName;
        f->dataType = fieldType(rs.cols[i].type);
        f->Index = int(i);
        f->owner_ = this;
        fields_.push_back(std::move(f));
    }
    // column types not known from the statement are taken from the values
    for (auto& f : fields_) {
        if (f->dataType != DataType::Unknown) continue;
        // The first value that is not null decides; a column with nothing but nulls, or no rows,
        // counts as String.
        for (const auto& row : rs.rows) {
            const Variant& v = row[size_t(f->Index)];
            if (v.isNull()) continue;
            f->dataType = v.kind() == Variant::Text ? DataType::String : v.kind() == Variant::Blob ? DataType::Blob : DataType::Float;
            break;
        }
        if (f->dataType == DataType::Unknown) f->dataType = DataType::String;
    }
    rows_ = std::move(rs.rows);
}

void Query::Open()
{
    if (active_) return;
    if (BeforeOpen) BeforeOpen(*this);
    // active_ is set only after this succeeds, so a failing statement leaves the dataset closed.
    execute(true);
    active_ = true;
    state_ = DataSetState::Browse;
    modified_ = false;
    pending_.clear();
    // -1 stands for no current row. The cursor is in place before AfterOpen and the signals, so
    // their handlers can already read fields.
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    if (AfterOpen) AfterOpen(*this);
    emit opened();
    scrolledTo(cur_);
}

// Drops an open edit and all pending updates without writing them. BeforeClose still sees the
// rows, so a caller that wants to save them must do it by then.
void Query::Close()
{
    if (!active_) return;
    if (BeforeClose) BeforeClose(*this);
    active_ = false;
    state_ = DataSetState::Inactive;
    rows_.clear();
    fields_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    modified_ = false;
    pending_.clear();
    emit closed();
}

void Query::ExecSQL()
{
    if (active_) Close();
    execute(false);
}

void Query::Refresh()
{
    // The position is kept by row number, not by key: at index 7 with only 5 rows after the
    // reopening, the cursor stays on the first row.
    int rec = cur_;
    Close();
    Open();
    if (rec >= 0 && rec < int(rows_.size())) {
        cur_ = rec;
        eof_ = bof_ = false;
        scrolledTo(cur_);
    }
}

void Query::scrolledTo(int)
{
    // Lookup raises the same counter to move the cursor without anyone noticing.
    if (disabled_ > 0) return;
    if (AfterScroll) AfterScroll(*this);
    emit scrolled();
}

void Query::EnableControls()
{
    // Calls nest, and only the one that brings the count to 0 reports, with -1 for the whole
    // dataset. A call too many does nothing.
    if (disabled_ > 0 && --disabled_ == 0) {
        emit dataChanged(-1);
        emit scrolled();
    }
}

static void requireActive(bool active)
{
    if (!active) throw Error(0, QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::First()
{
    requireActive(active_);
    // If the post throws, the cursor has not moved and the record is still in edit.
    if (state_ != DataSetState::Browse) Post();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    scrolledTo(cur_);
}

void Query::Last()
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) Post();
    cur_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    scrolledTo(cur_);
}

void Query::Next()
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) Post();
    bof_ = false;
    // eof_ comes only from a step past the last row, and cur_ then stays on that row: with 3 rows
    // the third Next sets it. A loop that runs until Eof thus handles the last row too.
    if (cur_ + 1 < int(rows_.size())) {
        ++cur_;
        scrolledTo(cur_);
    } else eof_ = true;
}

void Query::Prior()
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) Post();
    eof_ = false;
    // The mirror of Next: bof_ is set by trying to step before the first row.
    if (cur_ > 0) {
        --cur_;
        scrolledTo(cur_);
    } else bof_ = true;
}

// Returns the rows really moved, negative when going back. From index 1 of 3 rows, MoveBy(5)
// reaches index 2, meets the end on the next step and returns 1.
int Query::MoveBy(int distance)
{
    int moved = 0;
    while (distance > 0 && !Eof()) { int before = cur_; Next(); if (cur_ != before) ++moved; --distance; }
    while (distance < 0 && !Bof()) { int before = cur_; Prior(); if (cur_ != before) --moved; ++distance; }
    return moved;
}

void Query::setRecNo(int recNo)
{
    requireActive(active_);
    // Record numbers start at 1; one outside the dataset is ignored without an error.
    if (recNo < 1 || recNo > int(rows_.size())) return;
    cur_ = recNo - 1;
    eof_ = bof_ = false;
    scrolledTo(cur_);
}

// Searches from the first row, wherever the cursor is, and stops at the first row in which all the
// fields match. Without a match the cursor stays and nothing is reported.
bool Query::Locate(const QString& fields, const std::vector<Variant>& values, int options)
{
    requireActive(active_);
    QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != int(values.size())) throw Error(0, QStringLiteral("Locate: field and value counts differ"));
    std::vector<int> cols;
    for (const QString& n : names) cols.push_back(FieldByName(n.trimmed()).Index);
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool ok = true;
        for (size_t k = 0; k < cols.size() && ok; ++k) {
            const Variant& a = rows_[size_t(r)][size_t(cols[k])];
            const Variant& b = values[k];
            // Null matches null and nothing else.
            if (a.isNull() || b.isNull()) { ok = a.isNull() && b.isNull(); continue; }
            // Numbers and dates are compared as rounded doubles, so the key "10" finds a stored 10
            // and a text that is no number simply does not match. The options play no part here: a
            // partial key "12" does not find 123.
            if ((a.isNumeric() || a.kind() == Variant::Date) && (b.isNumeric() || b.kind() == Variant::Date || b.kind() == Variant::Text)) {
                try { ok = decimal::round15(a.toDouble()) == decimal::round15(b.toDouble()); } catch (const Error&) { ok = false; }
                continue;
            }
            QString sa = a.toString(), sb = b.toString();
            Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            ok = (options & loPartialKey) ? sa.startsWith(sb, cs) : sa.compare(sb, cs) == 0;
        }
        if (ok) {
            if (state_ != DataSetState::Browse) Post();
            cur_ = r;
            eof_ = bof_ = false;
            scrolledTo(cur_);
            return true;
        }
    }
    return false;
}

// Borrows Locate and then puts cursor and end marks back by hand, with notifications held off
// meanwhile. No match gives null.
Variant Query::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField)
{
    int keep = cur_;
    bool eof = eof_, bof = bof_;
    ++disabled_;
    Variant v;
    if (Locate(keyFields, keyValues)) v = FieldByName(resultField).Value();
    cur_ = keep;
    eof_ = eof;
    bof_ = bof;
    --disabled_;
    return v;
}

// The pointer belongs to fields_ and is valid until the dataset is closed or run again.
Field* Query::FindField(const QString& name)
{
    // callers mostly spell the name as the column is named: that is looked for first
    for (auto& f : fields_)
        if (f->FieldName == name) return f.get();
    for (auto& f : fields_)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Query::FieldByName(const QString& name)
{
    if (Field* f = FindField(name)) return *f;
    throw Error(0, QStringLiteral("%1: Field '%2' not found").arg(objectName().isEmpty() ? QStringLiteral("Query") : objectName(), name));
}

Variant Query::fieldValue(int col) const
{
    // While a record is being edited the buffer is read, so handlers see the new values before
    // they reach rows_.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return editBuffer_.at(size_t(col));
    if (cur_ < 0 || cur_ >= int(rows_.size())) return Variant();
    return rows_[size_t(cur_)][size_t(col)];
}

void Query::setFieldValue(int col, const Variant& v)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Error(0, QStringLiteral("Dataset not in edit or insert mode"));
    Variant val = v;
    // An empty text is stored as null, as Oracle does.
    if (val.kind() == Variant::Text && val.toString().isEmpty()) val = Variant();
    // A bare number written to a date column is wrapped as a date, so the column keeps one kind of
    // value.
    if (fields_[size_t(col)]->dataType == DataType::DateTime && val.isNumeric()) val = Variant::date(val.toDouble());
    editBuffer_[size_t(col)] = val;
    modified_ = true;
    emit dataChanged(cur_);
}

// Stays true after ApplyUpdates, until CommitUpdates or another clearing of the list.
bool Query::UpdatesPending() const { return !pending_.empty(); }

void Query::Edit()
{
    requireActive(active_);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    // With no current row there is nothing to edit, so a new one is started.
    if (cur_ < 0) { Insert(); return; }
    // The row as it was supplies the OLD_ parameters when the edit is posted.
    oldRow_ = rows_[size_t(cur_)];
    editBuffer_ = oldRow_;
    state_ = DataSetState::Edit;
    modified_ = false;
}

void Query::Insert()
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) Post();
    editBuffer_.assign(fields_.size(), Variant());
    oldRow_ = editBuffer_;
    // The blank row takes the place of the current one: at index 2 the new row becomes 2 and the
    // former moves to 3, so cur_ need not change. Cancel relies on this row being in rows_
    // already.
    rows_.insert(rows_.begin() + (cur_ < 0 ? 0 : cur_), editBuffer_);
    if (cur_ < 0) cur_ = 0;
    state_ = DataSetState::Insert;
    modified_ = false;
    eof_ = bof_ = false;
    // Called in Insert state, since assigning default values to fields is refused outside an edit.
    if (OnNewRecord) OnNewRecord(*this);
    emit dataChanged(-1);
}

void Query::Append()
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) Post();
    editBuffer_.assign(fields_.size(), Variant());
    oldRow_ = editBuffer_;
    rows_.push_back(editBuffer_);
    cur_ = int(rows_.size()) - 1;
    state_ = DataSetState::Insert;
    modified_ = false;
    eof_ = bof_ = false;
    if (OnNewRecord) OnNewRecord(*this);
    emit dataChanged(-1);
}

// Runs one update statement in a query of its own, filled by name: :OLD_COD takes COD from the old
// row and :COD takes it from the new one. An empty statement writes nothing, and the change then
// lives in memory only.
void Query::applyRow(const QStringList& sql, const std::vector<Variant>& oldRow, const std::vector<Variant>& newRow)
{
    if (sql.isEmpty()) return;
    Query q(directSession_);
    q.databaseName_ = databaseName_;
    q.SQL.assign(sql);
    for (Param& p : q.Params().items()) {
        QString n = p.Name;
        bool old = n.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        Field* f = FindField(old ? n.mid(4) : n);
        if (!f) throw Error(0, QStringLiteral("Field '%1' not found").arg(n));
        p.setValue(old ? oldRow[size_t(f->Index)] : newRow[size_t(f->Index)]);
    }
    q.ExecSQL();
}

void Query::Post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    // Runs before the buffer is read, so what the handler assigns is written too; an exception
    // thrown by it stops the post.
    if (BeforePost) BeforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    if (!CachedUpdates) {
        // immediate write through the update statements, if any; a failure keeps the record in edit
        applyRow(inserting ? InsertSQL : ModifySQL, oldRow_, editBuffer_);
    } else {
        pending_.push_back({inserting ? PendingUpdate::Ins : PendingUpdate::Mod, oldRow_, editBuffer_});
    }
    // Also right for an insert, because Insert and Append have already made the row that is
    // replaced here.
    rows_[size_t(cur_)] = editBuffer_;
    state_ = DataSetState::Browse;
    modified_ = false;
    if (AfterPost) AfterPost(*this);
    emit dataChanged(cur_);
}

// Adds a row in memory only: no statement runs and nothing is queued in pending_.
void Query::insertRow(int at, std::vector<Variant> values)
{
    requireActive(active_);
    if (state_ != DataSetState::Browse) throw Error(0, QStringLiteral("Dataset in edit or insert mode"));
    if (at < 0 || at > int(rows_.size()) || values.size() != fields_.size())
        throw Error(0, QStringLiteral("insertRow: row %1 of %2 values outside the dataset").arg(at).arg(values.size()));
    rows_.insert(rows_.begin() + at, std::move(values));
    // The cursor stays on the same record: at index 3, a row put in at 1 moves it to 4, one put in
    // at 5 leaves it at 3.
    if (cur_ < 0) cur_ = 0;
    else if (at <= cur_) ++cur_;
    eof_ = bof_ = false;
    if (disabled_ == 0) emit rowInserted(at);
}

void Query::setCell(int row, int col, const Variant& v)
{
    requireActive(active_);
    // Writes past the edit buffer and the update statements; at() throws for a position outside
    // the dataset.
    rows_.at(size_t(row)).at(size_t(col)) = v;
    if (disabled_ == 0) emit dataChanged(row);
}

void Query::Cancel()
{
    const bool inserindo = state_ == DataSetState::Insert;
    if (state_ == DataSetState::Insert) {
        // Takes out the blank row that Insert or Append put in. After an append as row 4 of 4,
        // cur_ 3 falls back to 2; with no rows left it becomes -1.
        rows_.erase(rows_.begin() + cur_);
        if (cur_ >= int(rows_.size())) cur_ = int(rows_.size()) - 1;
        eof_ = bof_ = rows_.empty();
    }
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        state_ = DataSetState::Browse;
        modified_ = false;
        if (AfterCancel) AfterCancel(*this);
        emit dataChanged(inserindo ? -1 : cur_);  // an edit cancelled changes its row only
    }
}

void Query::Delete()
{
    requireActive(active_);
    // A record not yet posted exists nowhere else, so cancelling it is the whole deletion.
    if (state_ == DataSetState::Insert) { Cancel(); return; }
    if (cur_ < 0) throw Error(0, QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (state_ == DataSetState::Edit) Cancel();
    if (BeforeDelete) BeforeDelete(*this);
    // Both rows are the same, so :COD and :OLD_COD get equal values. The statement runs before the
    // row is erased, and a failure keeps it in the dataset.
    if (!CachedUpdates) applyRow(DeleteSQL, rows_[size_t(cur_)], rows_[size_t(cur_)]);
    else pending_.push_back({PendingUpdate::Del, rows_[size_t(cur_)], rows_[size_t(cur_)]});
    rows_.erase(rows_.begin() + cur_);
    // The cursor now stands on the row that followed, or on the new last one.
    if (cur_ >= int(rows_.size())) cur_ = int(rows_.size()) - 1;
    eof_ = bof_ = rows_.empty();
    if (AfterDelete) AfterDelete(*this);
    emit dataChanged(-1);
    scrolledTo(cur_);
}

void Query::ApplyUpdates()
{
    // Posting first puts an edit still open into the list, so it is sent with the others.
    if (state_ != DataSetState::Browse) Post();
    // Changes go out in the order they were made, and a failing one stops the loop. The list is
    // kept, so it can be sent again after a rollback; a second call without CommitUpdates in
    // between sends everything twice.
    for (const PendingUpdate& u : pending_) {
        switch (u.kind) {
        case PendingUpdate::Ins: applyRow(InsertSQL, u.oldRow, u.newRow); break;
        case PendingUpdate::Mod: applyRow(ModifySQL, u.oldRow, u.newRow); break;
        case PendingUpdate::Del: applyRow(DeleteSQL, u.oldRow, u.newRow); break;
        }
    }
}

// Only forgets the list; it ends no transaction on the server.
void Query::CommitUpdates() { pending_.clear(); }

void Query::CancelUpdates()
{
    if (state_ != DataSetState::Browse) Cancel();
    pending_.clear();
    // The rows in memory already carry the cached changes, so reading them again is what undoes
    // these.
    if (active_) Refresh();
}

}  // namespace oradb
