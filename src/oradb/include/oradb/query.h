#pragma once
// The TQuery: SQL as editable lines, named parameters that keep their values between
// executions, a result buffer with a current row, fields by index and by name, editing with
// cached updates, and notifications for grids.
#include "oradb/error.h"
#include "oradb/variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace oradb {

class Database;
class Session;
class Query;

// TStrings-like list of SQL lines; every change closes the query and re-reads its parameters.
class Strings {
public:
    void Clear();
    void Add(const QString& line);
    void setText(const QString& text);
    QString Text() const;  // lines joined with "\n"
    int Count() const { return int(lines_.size()); }
    QString operator[](int i) const { return lines_.at(i); }
    void set(int i, const QString& line);
    void Insert(int i, const QString& line);
    void Delete(int i);
    const QStringList& lines() const { return lines_; }
    void assign(const QStringList& lines);

private:
    friend class Query;
    void changed();
    QStringList lines_;
    mutable QString text_;
    mutable bool textValid_ = false;
    std::function<void()> onChange_;
};

class Param {
public:
    QString Name;
    DataType dataType = DataType::Unknown;  // Unknown = never given a value
    Variant Value;

    void setAsString(const QString& v) { dataType = DataType::String; Value = v; }
    void setAsFloat(double v) { dataType = DataType::Float; Value = v; }
    void setAsInteger(qint64 v) { dataType = DataType::Integer; Value = Variant(v); }
    void setAsDateTime(double v) { dataType = DataType::DateTime; Value = Variant::date(v); }
    void setAsBlob(const QByteArray& b) { dataType = DataType::Blob; Value = Variant::blob(b); }
    void setValue(const Variant& v);
    void Clear() { Value = Variant(); }  // null, keeps the type
    QString AsString() const { return Value.toString(); }
    double AsFloat() const { return Value.toDouble(); }
    qint64 AsInteger() const { return Value.toInt(); }
    double AsDateTime() const { return Value.toDateTime(); }
    bool IsNull() const { return Value.isNull(); }
};

class ParamList {
public:
    int Count() const { return int(items_.size()); }
    Param& operator[](int i) { return items_.at(i); }
    const Param& operator[](int i) const { return items_.at(i); }
    Param& ParamByName(const QString& name);  // raises "Parameter 'X' not found"
    Param& ParamByName(const char* name);     // a name in UTF-8, looked up without a copy
    Param* FindParam(const QString& name);
    Param* FindParam(const char* name);
    const std::vector<Param>& items() const { return items_; }
    std::vector<Param>& items() { indexValid_ = false; ++version_; return items_; }
    // Identity of the current list layout (changes when parameters are added or removed).
    quint64 key() const { return (quint64(reinterpret_cast<quintptr>(this)) << 16) ^ version_; }
    const Param* items_data() const { return items_.data(); }

private:
    std::vector<Param> items_;
    QHash<QString, int> index_;  // upper-case name -> position
    bool indexValid_ = false;
    quint64 version_ = 1;
    size_t next_ = 0;  // after the last one found: callers mostly give the parameters in order
};

class Field {
public:
    QString FieldName;
    DataType dataType = DataType::Unknown;
    int Index = 0;
    QString DisplayLabel;
    QString DisplayFormat;  // applied by grids and DisplayText callers
    bool Visible = true;
    bool ReadOnly = false;

    Variant Value() const;
    void setValue(const Variant& v);
    QString AsString() const { return Value().toString(); }
    double AsFloat() const { return Value().toDouble(); }
    qint64 AsInteger() const { return Value().toInt(); }
    double AsDateTime() const { return Value().toDateTime(); }
    bool AsBoolean() const { return Value().toInt() != 0; }
    QByteArray AsBlob() const { return Value().toBlob(); }
    bool IsNull() const { return Value().isNull(); }
    void setAsString(const QString& v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(Variant(v)); }
    void setAsDateTime(double v) { setValue(Variant::date(v)); }
    void Clear() { setValue(Variant()); }

private:
    friend class Query;
    Query* owner_ = nullptr;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum LocateOption { loNone = 0, loCaseInsensitive = 1, loPartialKey = 2 };

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    explicit Query(Session* session, QObject* parent = nullptr);  // runs on a session directly
    ~Query() override;

    QString DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name);
    Strings SQL;
    ParamList& Params() { return params_; }
    Param& ParamByName(const QString& name) { return params_.ParamByName(name); }
    Param& ParamByName(const char* name) { return params_.ParamByName(name); }

    void Prepare();
    void UnPrepare();
    bool Prepared() const { return prepared_; }

    void Open();
    void Close();
    bool Active() const { return active_; }
    void setActive(bool on) { on ? Open() : Close(); }
    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }
    void Refresh();  // reopen, keeping the current row number where possible

    // Navigation over the fetched rows.
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return int(rows_.size()); }
    int RecNo() const { return cur_ + 1; }  // 1-based; 0 when empty
    void setRecNo(int recNo);
    // fields separated by ';', one value per field
    bool Locate(const QString& fields, const std::vector<Variant>& values, int options = loNone);
    Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField);

    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int i) { return *fields_.at(i); }
    Field& FieldByName(const QString& name);  // raises "Field 'X' not found"
    Field* FindField(const QString& name);

    // Editing. Without update statements edits stay in the buffer (calculated / memory use).
    DataSetState State() const { return state_; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    bool CachedUpdates = false;
    bool RequestLive = false;
    QStringList InsertSQL, ModifySQL, DeleteSQL;  // :NAME = new value, :OLD_NAME = old value
    bool UpdatesPending() const;
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();

    std::function<void(Query&)> BeforeOpen, AfterOpen, AfterScroll, BeforePost, AfterPost,
        OnNewRecord, BeforeDelete, AfterDelete, AfterCancel, BeforeClose;

    void DisableControls() { ++disabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

    // Raw access for grids and reports.
    int rowCount() const { return int(rows_.size()); }
    const Variant& cell(int row, int col) const { return rows_.at(row).at(col); }
    int currentRow() const { return cur_; }
    // Rows the screen knows the server now has, without reading again: a row of this query's
    // columns put at a position (the current row stays on its record), and one cell replaced.
    // Neither writes to the database nor marks the query modified.
    void insertRow(int at, std::vector<Variant> values);
    void setCell(int row, int col, const Variant& v);
    // Column types as the server reports them (names upper case unless quoted).
    Session* session() const;

signals:
    void opened();
    void closed();
    void scrolled();          // current row changed
    void dataChanged(int row);  // a row's values changed (-1: all rows)
    void rowInserted(int row);  // insertRow

private:
    friend class Field;
    Variant fieldValue(int col) const;
    void setFieldValue(int col, const Variant& v);
    void sqlChanged();
    void scrolledTo(int row);
    Session* resolveSession() const;
    void execute(bool wantRows);
    void applyRow(const QStringList& sql, const std::vector<Variant>& oldRow, const std::vector<Variant>& newRow);

    QString databaseName_;
    Session* directSession_ = nullptr;
    ParamList params_;
    bool prepared_ = false;
    QString textoParams_;  // the text the parameters and the plan were made for
    bool active_ = false;
    int rowsAffected_ = 0;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::vector<Variant>> rows_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    std::vector<Variant> editBuffer_;
    std::vector<Variant> oldRow_;
    int disabled_ = 0;
    struct PendingUpdate { enum Kind { Ins, Mod, Del } kind; std::vector<Variant> oldRow, newRow; };
    std::vector<PendingUpdate> pending_;
    std::shared_ptr<void> plan_;  // the session's parsed text, while its catalogue is unchanged
    Session* planSession_ = nullptr;
    quint64 planGeneration_ = 0;
    QString planSignature_;
};

}  // namespace oradb
