/*
 * Runs one SQL text and copies its whole result into memory, then serves it through a cursor. Each
 * Open clears the old result with Reset, prepares or takes a statement and hands it to Run. Run
 * steps it to the end and stores the column names and type classes once, with every value
 * row-major in one vector. The move and field methods then read only m_nPos, m_nRows and that
 * vector, never SQLite. A failed Open leaves the recordset closed.
 */
#include "foundation/db/NXDBRecordset.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBStatement.h"
#include "foundation/db/NXDBValue.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// Only ASCII A to Z are folded, by adding 32 ('A' becomes 'a'), so "Name" equals "NAME" but
// accented capitals must match exactly.
bool EqualsAsciiNoCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

bool FitsInt32(long long v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

} // namespace

void CNXDBRecordset::Reset()
{
    m_bOpen = false;
    m_columns.clear();
    m_values.clear();
    m_nRows = 0;
    m_nPos = 0;
    m_nChangedRows = 0;
}

bool CNXDBRecordset::Open(const QString& sql)
{
    // Clearing first means any failure below leaves the recordset closed with no stale rows.
    Reset();
    sqlite3* db = m_pOwner ? m_pOwner->GetHandle() : nullptr;
    sqlite3_stmt* stmt = nullptr;
    if ((m_pOwner && !m_pOwner->MayRun(&m_strLastError)) ||
        !nxdb::PrepareOne(db, sql.toUtf8(), 0, &stmt, &m_strLastError))
        return false;
    const bool ok = Run(stmt);
    // This statement was prepared for this call alone rather than taken from the connection's
    // cache, so it is finalized whether Run succeeded or not.
    sqlite3_finalize(stmt);
    return ok;
}

bool CNXDBRecordset::Open(const QString& sql, const QVariantList& values)
{
    Reset();
    // The bound texts, kept until the statement has run and been reset (declared first, so they go last).
    std::vector<QByteArray> kept(static_cast<size_t>(values.size()));
    CNXDBStatement statement(m_pOwner, sql.toUtf8());
    if (!statement.Get()) {
        m_strLastError = statement.GetError();
        return false;
    }
    const int parameters = sqlite3_bind_parameter_count(statement.Get());
    // The count must match exactly: with three ? markers, two or four values are refused with
    // SQLITE_RANGE before anything is bound.
    if (values.size() != parameters) {
        m_strLastError = nxdb::FormatError(
            nxdb::kMsgExecute, SQLITE_RANGE,
            QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(parameters));
        return false;
    }
    for (int i = 0; i < parameters; ++i) {
        // SQLite numbers parameters from 1, so value i goes to i + 1; each text or blob lands in
        // its own kept slot.
        const int rc = nxdb::BindValue(statement.Get(), i + 1, values[i], &kept[static_cast<size_t>(i)]);
        if (rc != SQLITE_OK) {
            m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, rc, QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
    }
    return Run(statement.Get());
}

bool CNXDBRecordset::Run(sqlite3_stmt* stmt)
{
    sqlite3* db = sqlite3_db_handle(stmt);
    // The columns are read once the statement has run: a kept statement is prepared again on its
    // first step after a schema change, and only then reports the table's present columns.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    std::vector<Column> names(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        names[static_cast<size_t>(i)].name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // An expression column has no declared type, so the first row's storage type decides; with
        // no rows it is SQLITE_NULL, which gives the text class.
        names[static_cast<size_t>(i)].typeClass = nxdb::TypeClassOf(
            sqlite3_column_decltype(stmt, i), rc == SQLITE_ROW ? sqlite3_column_type(stmt, i) : SQLITE_NULL);
    }

    std::vector<QVariant> values;
    size_t rows = 0;
    // Each row appends exactly columns values, the row-major layout that Value indexes into.
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        for (int i = 0; i < columns; ++i)
            values.push_back(nxdb::ReadValue(stmt, i));
        ++rows;
    }
    // Any other step result, such as a busy or constraint error, discards the rows read so far,
    // and the recordset stays closed.
    if (rc != SQLITE_DONE) {
        m_strLastError =
            nxdb::FormatError(nxdb::kMsgExecute, sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }

    // A statement without result columns (INSERT, UPDATE, DELETE) leaves the recordset closed.
    if (columns > 0) {
        m_columns = std::move(names);
        m_values = std::move(values);
        m_nRows = rows;
        m_bOpen = true;
    } else {
        m_nChangedRows = sqlite3_changes(db);
    }
    return true;
}

bool CNXDBRecordset::Close()
{
    if (!m_bOpen) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgCloseRecordset);
        return false;
    }
    Reset();
    return true;
}

bool CNXDBRecordset::MoveFirst()
{
    if (!m_bOpen) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgMove);
        return false;
    }
    m_nPos = 0;
    return true;
}

bool CNXDBRecordset::MoveNext()
{
    // The cursor may step onto the end position, where IsEOF turns true, but not beyond it; with
    // zero rows, a second MoveNext already fails.
    if (!m_bOpen || m_nPos >= m_nRows) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgMove);
        return false;
    }
    ++m_nPos;
    return true;
}

bool CNXDBRecordset::IsEOF()
{
    if (!m_bOpen) {
        // A failed test answers "at the end", so no caller's row loop runs on.
        m_strLastError = nxdb::FormatError(nxdb::kMsgEof);
        return true;
    }
    return m_nPos >= m_nRows;
}

int CNXDBRecordset::GetRecordCount()
{
    if (!m_bOpen)
        return 0;
    // Asking for the count also rewinds the cursor to the first row.
    m_nPos = 0;
    return static_cast<int>(m_nRows);
}

QString CNXDBRecordset::GetFieldName(int index) const
{
    if (index < 0 || index >= GetFieldCount())
        return {};
    return m_columns[static_cast<size_t>(index)].name;
}

int CNXDBRecordset::GetFieldTypeClass(int index) const
{
    if (index < 0 || index >= GetFieldCount())
        return NXDB_CLASS_TEXT;
    return m_columns[static_cast<size_t>(index)].typeClass;
}

int CNXDBRecordset::FindField(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (EqualsAsciiNoCase(m_columns[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

const QVariant& CNXDBRecordset::Value(int column) const
{
    // Callers must check that the position is before the end and the column is in range. With 3
    // columns, row 2, column 1 is at 2 * 3 + 1 = 7.
    return m_values[m_nPos * m_columns.size() + static_cast<size_t>(column)];
}

bool CNXDBRecordset::GetFieldString(const QString& name, QString& out)
{
    if (!m_bOpen || m_nPos >= m_nRows)
        return false;
    const int column = FindField(name);
    if (column < 0) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_ERROR,
                                           QStringLiteral("no such column: %1").arg(name));
        return false;
    }
    return GetFieldString(column, out);
}

bool CNXDBRecordset::GetFieldString(int index, QString& out)
{
    if (!m_bOpen || m_nPos >= m_nRows)
        return false;
    if (index < 0 || index >= GetFieldCount()) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgFieldStringUnknown);
        return false;
    }
    out = nxdb::ValueText(Value(index));
    return true;
}

bool CNXDBRecordset::GetFieldInt(const QString& name, int& out)
{
    // A closed recordset leaves out untouched; being past the last row sets it to 0. Neither sets
    // an error text.
    if (!m_bOpen)
        return false;
    if (m_nPos >= m_nRows) {
        out = 0;
        return false;
    }
    const int column = FindField(name);
    if (column < 0) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_ERROR,
                                           QStringLiteral("no such column: %1").arg(name));
        return false;
    }
    const QVariant& value = Value(column);
    bool ok = true;
    long long number = 0;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::LongLong:
        number = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The bound keeps llround within long long range. 2.5 rounds half away from zero to 3.
        ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
        number = ok ? std::llround(d) : 0;
        break;
    }
    default: {
        // Text converts when it is a whole number, blanks around it allowed.
        const QString text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                     : value.toString();
        // " 42 " gives 42; "3.7" fails as an integer, then reads as a double and rounds to 4;
        // "abc" fails both.
        number = text.trimmed().toLongLong(&ok);
        if (!ok) {
            const double d = text.trimmed().toDouble(&ok);
            ok = ok && std::isfinite(d) && std::fabs(d) < 9.2e18;
            number = ok ? std::llround(d) : 0;
        }
        break;
    }
    }
    // A whole number beyond int, such as 3000000000, is refused here with out set to 0 rather than
    // truncated.
    if (!ok || !FitsInt32(number)) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgFieldConvert);
        out = 0;
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

void CNXDBRecordset::EscapeQuotes(QString& text)
{
    // Doubles each single quote for an SQL string literal: it's becomes it''s.
    text.replace(u'\'', QStringLiteral("''"));
}
