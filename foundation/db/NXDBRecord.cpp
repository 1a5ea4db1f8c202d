#include "foundation/db/NXDBRecord.h"

#include "foundation/db/NXDBConnect.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

const char* const kAuditColumns[] = {"created_by",  "created_time",  "created_from",
                                     "modified_by", "modified_time", "modified_from"};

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
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?$"));
    return number.match(value).hasMatch();
}

QString Quoted(QString value)
{
    CNXDBRecordset::EscapeQuotes(value);
    return u'\'' + value + u'\'';
}

QString NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

CNXDBRecord::~CNXDBRecord() = default;

bool CNXDBRecord::Open(const QString& table, const QString& keyColumn, int key, CNXDBConnect* connection)
{
    if (table.isEmpty() || keyColumn.isEmpty())
        return false;
    m_strTable = table;
    m_strKeyColumn = keyColumn;
    m_nKey = key;
    m_nMode = key > 0 ? MODE_CLEAN : MODE_NEW;
    // A record reused on another connection follows it; statements never go to a stale file.
    if (!m_pRecordset || m_pRecordset->GetOwner() != connection) {
        if (!connection)
            return m_bLoaded = false;
        m_pRecordset = std::make_unique<CNXDBRecordset>(connection);
    }
    m_bLoaded = Load();
    return m_bLoaded;
}

bool CNXDBRecord::Load()
{
    if (!m_pRecordset || !m_pRecordset->Open(BuildSelectSQL()))
        return false;
    const int count = m_pRecordset->GetFieldCount();
    std::vector<NXDBColumn> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        NXDBColumn& column = columns[static_cast<size_t>(i)];
        column.name = m_pRecordset->GetFieldName(i);
        column.typeClass = m_pRecordset->GetFieldTypeClass(i);
        if (m_nMode != MODE_NEW) {
            if (!m_pRecordset->GetFieldString(i, column.value))
                return false; // no such row
        } else {
            column.value = QStringLiteral("NULL");
        }
        column.changed = false;
    }
    m_columns = std::move(columns);

    m_bHasAuditColumns = true;
    for (const char* name : kAuditColumns)
        m_bHasAuditColumns = m_bHasAuditColumns && FindColumn(QLatin1String(name)) >= 0;

    const int editFlag = FindColumn(QStringLiteral("edit_flag"));
    m_bHasEditFlag = editFlag >= 0;
    if (m_bHasEditFlag) {
        QString& flag = m_columns[static_cast<size_t>(editFlag)].value;
        while (!flag.isEmpty() && flag.back().isSpace())
            flag.chop(1);
        if (flag == QLatin1String("D"))
            return false;
    }
    return true;
}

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
    // Leading digits as atol reads them: 0 when there are none, and for a missing column.
    out = index < 0 ? 0 : atoi(m_columns[static_cast<size_t>(index)].value.toLatin1().constData());
    return true;
}

bool CNXDBRecord::SetValue(const QString& column, const QString& text)
{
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
    return SetValue(column, QString::number(value));
}

void CNXDBRecord::SetAndMark(int index, const QString& text)
{
    m_columns[static_cast<size_t>(index)].value = text;
    MarkChanged(index);
}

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
    m_nMode = (m_nMode == MODE_NEW || m_nMode == MODE_INSERT) ? MODE_INSERT : MODE_UPDATE;
}

int CNXDBRecord::GetNewKey()
{
    if (!m_pRecordset)
        return -1;
    const QString sql = QStringLiteral("select max(%1) + 1 as fieldcount from %2").arg(m_strKeyColumn, m_strTable);
    int next = 0;
    if (!m_pRecordset->Open(sql) || !m_pRecordset->GetFieldInt(QStringLiteral("fieldcount"), next))
        return -1; // also when the next key would not fit in 32 bits
    // Keys count up from the range's start; past its end they go on upward and never wrap onto
    // keys that are normally still taken.
    const int range = m_nKeyRange * m_nKeyMultiplier;
    if (next >= range)
        return next;
    return range + (next % range);
}

bool CNXDBRecord::Save()
{
    if (!m_bLoaded)
        return false;

    QString sql;
    if (m_nMode == MODE_NEW || m_nMode == MODE_INSERT) {
        const int key = GetNewKey();
        if (key == -1)
            return false;
        const int keyIndex = FindColumn(m_strKeyColumn);
        if (keyIndex < 0)
            return false;
        SetAndMark(keyIndex, QString::number(key));
        m_nKey = key;
        if (m_bHasEditFlag)
            SetAndMark(FindColumn(QStringLiteral("edit_flag")), QStringLiteral("A"));
        if (m_bHasAuditColumns) {
            SetAndMark(FindColumn(QStringLiteral("created_by")),
                       m_audit.createdBy ? QString::number(m_audit.createdBy) : QStringLiteral("NULL"));
            SetAndMark(FindColumn(QStringLiteral("created_from")), m_audit.createdFrom);
            SetAndMark(FindColumn(QStringLiteral("created_time")), NowText());
        }
        sql = BuildInsertSQL();
    } else if (m_nMode == MODE_UPDATE) {
        if (m_bHasEditFlag)
            SetAndMark(FindColumn(QStringLiteral("edit_flag")), QStringLiteral("E"));
        if (m_bHasAuditColumns) {
            SetAndMark(FindColumn(QStringLiteral("modified_by")), QString::number(m_audit.modifiedBy));
            SetAndMark(FindColumn(QStringLiteral("modified_from")), m_audit.modifiedFrom);
            SetAndMark(FindColumn(QStringLiteral("modified_time")), NowText());
        }
        sql = BuildUpdateSQL();
    }

    // Nothing changed since the last load or save: nothing to write.
    if (sql.isEmpty()) {
        m_nMode = MODE_CLEAN;
        return true;
    }
    if (!m_pRecordset->Open(sql)) {
        m_nKey = -1;
        return false;
    }
    m_nMode = MODE_CLEAN;
    for (NXDBColumn& column : m_columns)
        column.changed = false;
    return true;
}

bool CNXDBRecord::SaveAsNew()
{
    if (m_nMode != MODE_UPDATE && m_nMode != MODE_CLEAN)
        return false;
    m_nMode = MODE_INSERT;
    for (int i = 0; i < GetColumnCount(); ++i)
        MarkChanged(i);
    return Save();
}

bool CNXDBRecord::CopyFrom(const CNXDBRecord& other)
{
    if (other.GetColumnCount() != GetColumnCount())
        return false;
    // Values are copied by position under this record's own column names: the source may be a
    // file the user picked, and its names never reach this table's SQL.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const NXDBColumn& source = other.m_columns[i];
        if (source.typeClass != m_columns[i].typeClass)
            return false;
        m_columns[i].value = source.value;
        m_columns[i].changed = source.changed;
    }
    return true;
}

QString CNXDBRecord::BuildSelectSQL() const
{
    return QStringLiteral("select * from %1 where %2 = %3").arg(m_strTable, m_strKeyColumn).arg(m_nKey);
}

QString CNXDBRecord::BuildInsertSQL() const
{
    QStringList names, values;
    for (const NXDBColumn& column : m_columns) {
        if (!column.changed || IsOneOf(column.name.toLower(), {"modified_by", "modified_time", "modified_from"}))
            continue;
        names << column.name;
        values << FormatValue(column);
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(m_strTable, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString CNXDBRecord::BuildUpdateSQL() const
{
    // Only what the caller changed (and edit_flag): columns written meanwhile by the check
    // thread, and values trimmed on load, are left as they are in the file.
    QStringList assignments;
    for (const NXDBColumn& column : m_columns) {
        if (!column.changed || IsOneOf(column.name.toLower(), {"created_by", "created_time", "created_from"}))
            continue;
        assignments << column.name + QStringLiteral(" = ") + FormatValue(column);
    }
    if (assignments.isEmpty())
        return {};
    // One pass: a value such as "%2F" in an address must not be taken for a placeholder.
    return QStringLiteral("update %1 set %2 where %3 = %4")
        .arg(m_strTable, assignments.join(QStringLiteral(", ")), m_strKeyColumn, QString::number(m_nKey));
}

QString CNXDBRecord::FormatValue(const NXDBColumn& column) const
{
    const bool numeric = column.typeClass == NXDB_CLASS_INTEGER || column.typeClass == NXDB_CLASS_REAL ||
                         (column.typeClass == NXDB_CLASS_TEXT &&
                          (column.name == QLatin1String("created_time") ||
                           column.name == QLatin1String("modified_time")));
    if (numeric) {
        if (column.value.isEmpty() || column.value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("NULL");
        // Only a number goes in unquoted; any other text is a quoted literal, never SQL.
        return IsNumberLiteral(column.value) ? column.value : Quoted(column.value);
    }
    if (column.typeClass == NXDB_CLASS_TEXT)
        return Quoted(column.value);
    return {};
}

QString CNXDBRecord::GetLastError() const
{
    return m_pRecordset ? m_pRecordset->GetLastError() : QString();
}
