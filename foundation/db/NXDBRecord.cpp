/*
 * Loads one row of one table into a list of named text columns through a recordset on the caller's
 * connection, lets callers read and set them, and writes the changes back. Open records the table,
 * key column and key, then Load reads the row by its key, or only the table's column list for a
 * key of 0 or below, and fails on a row whose edit_flag marks it deleted. Each set marks its
 * column changed and moves the mode towards INSERT or UPDATE. Save checks every value to be
 * written with BoundValue, then WriteRow fills the key, edit_flag and audit columns and runs one
 * statement with bound values; an insert takes its new key and writes the row within a
 * transaction. A successful save returns the mode to CLEAN, and the Build*SQL methods give literal
 * SQL forms of the same statements.
 */
#include "foundation/db/NXDBRecord.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBValue.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace {

// A row gets audit values only when all six of these columns are present: with any one missing,
// WriteRow fills none of them, created or modified.
const char* const kAuditColumns[] = {"created_by",  "created_time",  "created_from",
                                     "modified_by", "modified_time", "modified_from"};

// Plain equality against lower-case names, so callers lower the column name first to match it in
// any case.
bool IsOneOf(const QString& lowerName, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (lowerName == QLatin1String(n))
            return true;
    }
    return false;
}

// A number literal as SQLite reads one; anything else is quoted.
bool IsNumberLiteral(const QString& value)
{
    // Static, so the pattern is built once. "-12", "3." and "1.5e-3" match and stay unquoted;
    // ".5", "0x10" and "1 2" do not and are written as quoted text.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?$"));
    return number.match(value).hasMatch();
}

QString Quoted(QString value)
{
    CNXDBRecordset::EscapeQuotes(value);
    return u'\'' + value + u'\'';
}

// Empty text and NULL in any letter case both stand for SQL NULL in numeric and time columns.
bool IsNullText(const QString& value)
{
    return value.isEmpty() || value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}

// Only these two TEXT columns are treated like numbers on write, so empty or NULL text becomes SQL
// NULL rather than an empty string.
bool IsTimeColumn(const NXDBColumn& column)
{
    return column.typeClass == NXDB_CLASS_TEXT &&
           (column.name == QLatin1String("created_time") || column.name == QLatin1String("modified_time"));
}

// Leading decimal digits, as the C conversion reads them (blanks and a sign first), but in 64 bits:
// false when the number does not fit in 32.
bool LeadingInt(const QString& text, int* out)
{
    qsizetype i = 0;
    // Blanks here are space and the control characters tab through carriage return, the set the C
    // conversion skips.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 number = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        number = number * 10 + (text[i].unicode() - u'0');
        // The bound lets the magnitude reach one past the int maximum so "-2147483648" can be
        // read, and it stops a long run of digits before the 64-bit sum overflows. Example:
        // "-2147483648x" gives INT_MIN, "2147483648" passes here but fails the range check below,
        // and "abc" gives 0 with true.
        if (number > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(number);
    return true;
}

QString NowText()
{
    // Local time to the second, the text form written to created_time and modified_time.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

CNXDBRecord::~CNXDBRecord() = default;

// Fails at once, changing nothing, on an empty table or key column name; a key above 0 names an
// existing row to read, and 0 or below starts a new one.
bool CNXDBRecord::Open(const QString& table, const QString& keyColumn, int key, CNXDBConnect* connection)
{
    if (table.isEmpty() || keyColumn.isEmpty())
        return false;
    // Both statements are rebuilt only when the table or key column changes, so reopening the same
    // table with another key reuses them.
    if (table != m_strTable || keyColumn != m_strKeyColumn) {
        m_strTable = table;
        m_strKeyColumn = keyColumn;
        m_strNewKeySql = QStringLiteral("select max(%1) + 1 as fieldcount from %2").arg(keyColumn, table);
        m_strSelectSql = QStringLiteral("select * from %1 where %2 = ?").arg(table, keyColumn);
    }
    m_nKey = key;
    m_nMode = key > 0 ? MODE_CLEAN : MODE_NEW;
    // A record reused on another connection follows it; statements never go to a stale file.
    if (!m_pRecordset || m_pRecordset->GetOwner() != connection) {
        // Reached only when a new recordset is needed; with no connection the record stays
        // unloaded and nothing is read.
        if (!connection)
            return m_bLoaded = false;
        m_pRecordset = std::make_unique<CNXDBRecordset>(connection);
    }
    m_bLoaded = Load();
    return m_bLoaded;
}

bool CNXDBRecord::Load()
{
    if (!m_pRecordset)
        return false;
    std::vector<NXDBColumn> columns;
    // A new row reads no data; each value starts as the text NULL, which integer, real and time
    // columns bind as SQL NULL.
    if (m_nMode == MODE_NEW) {
        // A new row needs only the table's columns, which the connection keeps once it has read them.
        const std::vector<SNXDBTableColumn>* table =
            m_pRecordset->GetOwner()->GetTableColumns(m_strTable, m_strKeyColumn, &m_strLastError);
        if (!table)
            return false;
        columns.resize(table->size());
        for (size_t i = 0; i < table->size(); ++i) {
            columns[i].name = (*table)[i].name;
            columns[i].typeClass = (*table)[i].typeClass;
            columns[i].value = QStringLiteral("NULL");
        }
    } else {
        // The key is bound to the cached select's ?, not written into its text.
        if (!m_pRecordset->Open(m_strSelectSql, {m_nKey})) {
            m_strLastError = m_pRecordset->GetLastError();
            return false;
        }
        const int count = m_pRecordset->GetFieldCount();
        columns.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            NXDBColumn& column = columns[static_cast<size_t>(i)];
            column.name = m_pRecordset->GetFieldName(i);
            column.typeClass = m_pRecordset->GetFieldTypeClass(i);
            // A field that cannot be read is reported as there being no row with this key.
            if (!m_pRecordset->GetFieldString(i, column.value)) {
                m_strLastError =
                    nxdb::FormatError(nxdb::kMsgExecute, SQLITE_NOTFOUND,
                                      QStringLiteral("no row where %1 = %2").arg(m_strKeyColumn).arg(m_nKey));
                return false;
            }
        }
    }
    // The columns are replaced only once all were read, so a failed read keeps the previous
    // columns.
    m_columns = std::move(columns);

    m_bHasAuditColumns = true;
    for (const char* name : kAuditColumns)
        m_bHasAuditColumns = m_bHasAuditColumns && FindColumn(QLatin1String(name)) >= 0;

    const int editFlag = FindColumn(QStringLiteral("edit_flag"));
    m_bHasEditFlag = editFlag >= 0;
    // On a load, edit_flag keeps only its RowState, so "D  " becomes "D" and the load fails: the
    // deleted row's columns are in memory, but Open leaves the record unloaded.
    if (m_bHasEditFlag) {
        QString& flag = m_columns[static_cast<size_t>(editFlag)].value;
        flag = RowState(std::move(flag));
        if (flag == QLatin1String("D")) // IsDeletedRow of the state just taken
            return false;
    }
    return true;
}

QString CNXDBRecord::RowState(QString editFlag)
{
    // Only the end is trimmed: "E \n" becomes "E", while " D" keeps its blank and is not a deleted
    // row.
    while (!editFlag.isEmpty() && editFlag.back().isSpace())
        editFlag.chop(1);
    return editFlag;
}

bool CNXDBRecord::IsDeletedRow(const QString& editFlag)
{
    return RowState(editFlag) == QLatin1String("D");
}

bool CNXDBRecord::AddDeletedRowFunction(sqlite3* db, QString* error)
{
    // The lambda captures nothing, so it converts to the plain function pointer SQLite takes.
    const auto deleted = [](sqlite3_context* context, int, sqlite3_value** values) {
        // Only a text or the bytes of one can read as "D"; most rows are told by their first byte.
        bool isDeleted = false;
        const int type = sqlite3_value_type(values[0]);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(values[0]));
            const int size = sqlite3_value_bytes(values[0]);
            // Example: "D", "D " and "D\t" count as deleted; "DX", "d" and an integer value do
            // not.
            isDeleted = size > 0 && bytes[0] == 'D' && IsDeletedRow(QString::fromUtf8(bytes, size));
        }
        sqlite3_result_int(context, isDeleted ? 1 : 0);
    };
    // One argument, UTF-8, no user data and no destructor; marked deterministic, which holds since
    // the result depends only on the argument.
    const int rc = sqlite3_create_function_v2(db, "nxdb_deleted", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, deleted, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // The error text is optional; with a null pointer only false is returned.
    if (error)
        *error = nxdb::FormatError(nxdb::kMsgExecute, db);
    return false;
}

// Fails before a successful load and for a column not found; names match exactly, case included.
bool CNXDBRecord::GetString(const QString& column, QString& out) const
{
    if (!m_bLoaded)
        return false;
    const int index = FindColumn(column);
    if (index < 0)
        return false;
    out = m_columns[static_cast<size_t>(index)].value;
    return true;
}

bool CNXDBRecord::GetInt(const QString& column, int& out) const
{
    if (!m_bLoaded)
        return false;
    const int index = FindColumn(column);
    // Leading digits as the C conversion reads them: 0 when there are none, and for a missing
    // column; a number that does not fit fails rather than wrapping.
    out = 0;
    // Example: "12abc" gives 12, " -7" gives -7, and "3000000000" fails with out left at 0.
    return index < 0 || LeadingInt(m_columns[static_cast<size_t>(index)].value, &out);
}

bool CNXDBRecord::SetValue(const QString& column, const QString& text)
{
    // The key column is refused here; only WriteRow sets it, through SetAndMark, when it inserts.
    if (!m_bLoaded || column == m_strKeyColumn)
        return false;
    const int index = FindColumn(column);
    if (index < 0)
        return false;
    SetAndMark(index, text);
    return true;
}

bool CNXDBRecord::SetString(const QString& column, const QString& text)
{
    return SetValue(column, text);
}

bool CNXDBRecord::SetInt(const QString& column, int value)
{
    // Decimal text, so reading it back through GetInt gives the same int.
    return SetValue(column, QString::number(value));
}

void CNXDBRecord::SetAndMark(int index, const QString& text)
{
    m_columns[static_cast<size_t>(index)].value = text;
    MarkChanged(index);
}

// The first exact, case-sensitive match wins; -1 when absent, also before any load.
int CNXDBRecord::FindColumn(const QString& column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == column)
            return static_cast<int>(i);
    }
    return -1;
}

void CNXDBRecord::MarkChanged(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return;
    m_columns[static_cast<size_t>(index)].changed = true;
    // A new or inserting record stays an insert; a clean or updating one becomes an update.
    // Example: Open with key 0, then SetString moves NEW to INSERT.
    m_nMode = (m_nMode == MODE_NEW || m_nMode == MODE_INSERT) ? MODE_INSERT : MODE_UPDATE;
}

int CNXDBRecord::GetNewKey()
{
    if (!m_pRecordset)
        return -1;
    int next = 0;
    // The max-plus-one query runs on each call, so two calls with no insert between them give the
    // same key.
    if (!m_pRecordset->Open(m_strNewKeySql, {}) ||
        !m_pRecordset->GetFieldInt(QStringLiteral("fieldcount"), next)) {
        m_strLastError = m_pRecordset->GetLastError();
        return -1; // also when the next key would not fit in 32 bits
    }
    // With the defaults the range is 1000000 times 1.
    return KeyAfter(next, m_nKeyRange * m_nKeyMultiplier);
}

int CNXDBRecord::KeyAfter(int maxPlusOne, int range)
{
    // Example with range 1000000: 0 gives 1000000, 5 gives 1000005, and 1000042 is kept as it is.
    if (maxPlusOne >= range)
        return maxPlusOne;
    return range + (maxPlusOne % range);
}

bool CNXDBRecord::Save()
{
    if (!m_bLoaded)
        return false;
    if (m_nMode == MODE_CLEAN)
        return true; // nothing changed since the last load or save: nothing to write

    const bool insert = m_nMode == MODE_NEW || m_nMode == MODE_INSERT;
    // A value that does not fit its column is refused before anything is written.
    QVariant unused;
    // Every column to be written is checked before any transaction or statement, so a refused
    // value leaves the file untouched; the record's key then reads as -1.
    for (const int index : insert ? InsertColumns() : UpdateColumns()) {
        if (!BoundValue(m_columns[static_cast<size_t>(index)], &unused, &m_strLastError)) {
            m_nKey = -1;
            return false;
        }
    }

    // An update runs as a single statement with no transaction of its own.
    if (!insert) {
        if (!WriteRow(false))
            return false;
        MarkSaved();
        return true;
    }
    // The new key and its row go in together: no other writer takes the key in between, and a
    // single add costs one commit.
    CNXDBConnect* db = m_pRecordset->GetOwner();
    // Inside a caller's transaction the row joins it, and committing or rolling back is left to
    // the caller.
    const bool ownTransaction = !db->InTransaction();
    if (ownTransaction && !db->BeginTrans()) {
        m_strLastError = db->GetLastError();
        m_nKey = -1;
        return false;
    }
    // On failure the key, edit_flag and audit values WriteRow set stay in memory and the mode
    // stays an insert, so a retry takes a fresh key.
    bool ok = WriteRow(true);
    if (ownTransaction) {
        if (ok && !db->CommitTrans()) {
            m_strLastError = db->GetLastError();
            m_nKey = -1;
            ok = false;
        }
        // The transaction is rolled back only if it is still open, as the database may have ended
        // it itself.
        if (!ok && db->InTransaction())
            db->RollbackTrans();
    }
    if (ok)
        MarkSaved();
    return ok;
}

void CNXDBRecord::MarkSaved()
{
    // Makes the next Save write nothing until a column changes again.
    m_nMode = MODE_CLEAN;
    for (NXDBColumn& column : m_columns)
        column.changed = false;
}

bool CNXDBRecord::WriteRow(bool insert)
{
    if (insert) {
        // The key is taken inside Save's transaction, before any column is written; -1 here stops
        // the save with GetNewKey's error recorded.
        const int key = GetNewKey();
        if (key == -1)
            return false;
        const int keyIndex = FindColumn(m_strKeyColumn);
        if (keyIndex < 0) {
            m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_ERROR,
                                               QStringLiteral("no such column: %1").arg(m_strKeyColumn));
            return false;
        }
        // SetAndMark rather than SetValue, since SetValue refuses the key column.
        SetAndMark(keyIndex, QString::number(key));
        m_nKey = key;
        if (m_bHasEditFlag)
            SetAndMark(FindColumn(QStringLiteral("edit_flag")), QStringLiteral("A"));
        if (m_bHasAuditColumns) {
            // A createdBy of 0 is written as NULL; modifiedBy below is written as a number even
            // when 0.
            SetAndMark(FindColumn(QStringLiteral("created_by")),
                       m_audit.createdBy ? QString::number(m_audit.createdBy) : QStringLiteral("NULL"));
            SetAndMark(FindColumn(QStringLiteral("created_from")), m_audit.createdFrom);
            SetAndMark(FindColumn(QStringLiteral("created_time")), NowText());
        }
    } else {
        if (m_bHasEditFlag)
            SetAndMark(FindColumn(QStringLiteral("edit_flag")), QStringLiteral("E"));
        if (m_bHasAuditColumns) {
            SetAndMark(FindColumn(QStringLiteral("modified_by")), QString::number(m_audit.modifiedBy));
            SetAndMark(FindColumn(QStringLiteral("modified_from")), m_audit.modifiedFrom);
            SetAndMark(FindColumn(QStringLiteral("modified_time")), NowText());
        }
    }

    // The statement carries ? for every value; the values are bound, never written into its text.
    const std::vector<int> written = insert ? InsertColumns() : UpdateColumns();
    // An update can have nothing to write, as for a loaded row without edit_flag or audit columns
    // whose only changes were to created_* columns; then nothing runs and the save succeeds.
    if (written.empty())
        return true;
    QString sql;
    sql.reserve(64 + 24 * static_cast<qsizetype>(written.size()));
    sql += insert ? QStringLiteral("insert into ") : QStringLiteral("update ");
    sql += m_strTable;
    sql += insert ? QStringLiteral(" (") : QStringLiteral(" set ");
    QVariantList values;
    values.reserve(static_cast<qsizetype>(written.size()) + 1);
    for (size_t i = 0; i < written.size(); ++i) {
        const NXDBColumn& column = m_columns[static_cast<size_t>(written[i])];
        QVariant value;
        QString unfit; // refused before the write began
        BoundValue(column, &value, &unfit);
        values << value;
        if (i > 0)
            sql += QStringLiteral(", ");
        // Column names go through AppendQuotedIdentifier, while the table and key column names are
        // inserted as given.
        nxdb::AppendQuotedIdentifier(sql, column.name);
        if (!insert)
            sql += QStringLiteral(" = ?");
    }
    if (insert) {
        // One ? per written column, in the same order as the values list.
        sql += QStringLiteral(") values (?");
        for (size_t i = 1; i < written.size(); ++i)
            sql += QStringLiteral(", ?");
        sql += u')';
    } else {
        sql += QStringLiteral(" where ");
        sql += m_strKeyColumn;
        sql += QStringLiteral(" = ?");
        // The key goes last, matching the ? of the where clause.
        values << m_nKey;
    }
    if (!m_pRecordset->Open(sql, values)) {
        m_strLastError = m_pRecordset->GetLastError();
        m_nKey = -1;
        return false;
    }
    // An update that found no row (deleted meanwhile by another window or the check thread) wrote nothing.
    if (!insert && m_pRecordset->GetChangedRows() == 0) {
        m_strLastError =
            nxdb::FormatError(nxdb::kMsgExecute, SQLITE_NOTFOUND,
                              QStringLiteral("no row where %1 = %2").arg(m_strKeyColumn).arg(m_nKey));
        m_nKey = -1;
        return false;
    }
    return true;
}

bool CNXDBRecord::SaveAsNew()
{
    // Only a row loaded from the table, clean or with unsaved edits, can be saved as new.
    if (m_nMode != MODE_UPDATE && m_nMode != MODE_CLEAN)
        return false;
    // The mode is set to INSERT first: MarkChanged on a CLEAN or UPDATE record would otherwise
    // turn it into an update.
    m_nMode = MODE_INSERT;
    // Every column, key and created_* included, is marked, so the whole row is copied; WriteRow
    // replaces the key and, where present, the edit_flag and created_* values, and InsertColumns
    // leaves out modified_*.
    for (int i = 0; i < GetColumnCount(); ++i)
        MarkChanged(i);
    return Save();
}

bool CNXDBRecord::CopyFrom(const CNXDBRecord& other)
{
    // Only values and changed flags are copied; the mode is left as it is, so a CLEAN record still
    // saves nothing afterwards.
    if (other.GetColumnCount() != GetColumnCount()) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_MISMATCH,
                                           QStringLiteral("%1 columns where %2 are needed")
                                               .arg(other.GetColumnCount())
                                               .arg(GetColumnCount()));
        return false;
    }
    // Values are matched by name, ignoring case, and keep this record's own names: the source may be
    // another file, made by another version with its columns in another order.
    for (NXDBColumn& target : m_columns) {
        const NXDBColumn* source = nullptr;
        for (const NXDBColumn& candidate : other.m_columns) {
            if (candidate.name.compare(target.name, Qt::CaseInsensitive) == 0) {
                source = &candidate;
                break;
            }
        }
        // When this or the type check fails, the columns before this one already hold the copied
        // values.
        if (!source) {
            m_strLastError = nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_ERROR,
                                               QStringLiteral("no such column: %1").arg(target.name));
            return false;
        }
        if (source->typeClass != target.typeClass) {
            m_strLastError =
                nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_MISMATCH,
                                  QStringLiteral("column %1 is of another type").arg(target.name));
            return false;
        }
        target.value = source->value;
        target.changed = source->changed;
    }
    return true;
}

QString CNXDBRecord::BuildSelectSQL() const
{
    // The key is written into the text, unlike the bound select Load runs.
    return QStringLiteral("select * from %1 where %2 = %3").arg(m_strTable, m_strKeyColumn).arg(m_nKey);
}

std::vector<int> CNXDBRecord::InsertColumns() const
{
    std::vector<int> indices;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // Changed columns only, minus the modified_* ones in any case; for a new record this
        // includes the key and created_* values WriteRow sets.
        if (m_columns[i].changed &&
            !IsOneOf(m_columns[i].name.toLower(), {"modified_by", "modified_time", "modified_from"}))
            indices.push_back(static_cast<int>(i));
    }
    return indices;
}

std::vector<int> CNXDBRecord::UpdateColumns() const
{
    // Only what the caller changed (and edit_flag): columns written meanwhile by the check
    // thread, and values trimmed on load, are left as they are in the file.
    std::vector<int> indices;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].changed &&
            !IsOneOf(m_columns[i].name.toLower(), {"created_by", "created_time", "created_from"}))
            indices.push_back(static_cast<int>(i));
    }
    return indices;
}

QString CNXDBRecord::BuildInsertSQL() const
{
    QStringList names, values;
    for (const int index : InsertColumns()) {
        const NXDBColumn& column = m_columns[static_cast<size_t>(index)];
        names << nxdb::QuoteIdentifier(column.name);
        // The literal form from FormatValue, numbers bare and text quoted, so the statement can
        // run without bound values.
        values << FormatValue(column);
    }
    // Empty text when no column is to be written.
    if (names.isEmpty())
        return {};
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(m_strTable, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString CNXDBRecord::BuildUpdateSQL() const
{
    QStringList assignments;
    for (const int index : UpdateColumns()) {
        const NXDBColumn& column = m_columns[static_cast<size_t>(index)];
        assignments << nxdb::QuoteIdentifier(column.name) + QStringLiteral(" = ") + FormatValue(column);
    }
    if (assignments.isEmpty())
        return {};
    // One pass: a value such as "%2F" in an address must not be taken for a placeholder.
    return QStringLiteral("update %1 set %2 where %3 = %4")
        .arg(m_strTable, assignments.join(QStringLiteral(", ")), m_strKeyColumn, QString::number(m_nKey));
}

bool CNXDBRecord::BoundValue(const NXDBColumn& column, QVariant* value, QString* error)
{
    // Integer columns are trimmed first. Example: " 42 " binds as the integer 42, "4.5" and "1e3"
    // as doubles, "" or "null" as NULL, and "12a" is refused.
    if (column.typeClass == NXDB_CLASS_INTEGER) {
        const QString text = column.value.trimmed();
        if (IsNullText(text)) {
            *value = QVariant();
            return true;
        }
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (ok) {
            *value = number;
            return true;
        }
        if (IsNumberLiteral(text)) {
            *value = text.toDouble();
            return true;
        }
        // Stored as text it would read back as no number at all.
        *error = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_MISMATCH,
                                   QStringLiteral("datatype mismatch: %1 takes a number, not \"%2\"")
                                       .arg(column.name, column.value));
        return false;
    }
    // Real and time columns take NULL only for untrimmed empty or NULL text; any other text, even
    // "abc" in a real column, is bound as the text it is.
    if ((column.typeClass == NXDB_CLASS_REAL || IsTimeColumn(column)) && IsNullText(column.value)) {
        *value = QVariant();
        return true;
    }
    *value = column.value;
    return true;
}

QString CNXDBRecord::FormatValue(const NXDBColumn& column) const
{
    const bool numeric =
        column.typeClass == NXDB_CLASS_INTEGER || column.typeClass == NXDB_CLASS_REAL || IsTimeColumn(column);
    // Time columns count as numeric here, so empty or NULL text becomes NULL, while a time text,
    // not being a number literal, is quoted.
    if (numeric) {
        if (IsNullText(column.value))
            return QStringLiteral("NULL");
        // Only a number goes in unquoted; any other text is a quoted literal, never SQL.
        return IsNumberLiteral(column.value) ? column.value : Quoted(column.value);
    }
    if (column.typeClass == NXDB_CLASS_TEXT)
        return Quoted(column.value);
    return {};
}

// The text of the last failure; a later success does not clear it.
QString CNXDBRecord::GetLastError() const
{
    return m_strLastError;
}
