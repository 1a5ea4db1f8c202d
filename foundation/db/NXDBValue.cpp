/*
 * Converts values between SQLite columns and the layer's Qt types. ReadValue turns a column into a
 * QVariant, which ValueText later turns into text. ColumnText and ColumnUtf8 make the same text
 * straight from a stepped column: integers in decimal, doubles to 15 significant digits, trailing
 * ASCII white space removed. BindValue goes the other way, and the quoting helpers put identifiers
 * into SQL text.
 */
#include "foundation/db/NXDBValue.h"

#include "foundation/db/NXDBRecordset.h"

#include <sqlite3.h>

#include <charconv>
#include <limits>

namespace {

bool IsTrailingSpace(QChar c)
{
    // Only these six ASCII characters count, so a trailing non-breaking space or other Unicode
    // blank stays.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QString TrimmedEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && IsTrailingSpace(text[end - 1]))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

namespace nxdb {

int TypeClassOf(const char* declType, int storageType)
{
    // Keywords are matched as substrings of the upper-cased declared type, with INT tested first.
    // BIGINT gives integer; DOUBLE PRECISION and DATETIME give real; VARCHAR(20) gives text;
    // FLOATING POINT gives integer, because it contains INT.
    if (declType && *declType) {
        const QByteArray type = QByteArray(declType).toUpper();
        if (type.contains("INT"))
            return NXDB_CLASS_INTEGER;
        if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB") ||
            type.contains("NUMERIC") || type.contains("DECIMAL") || type.contains("DATE"))
            return NXDB_CLASS_REAL;
        return NXDB_CLASS_TEXT;
    }
    switch (storageType) {
    case SQLITE_INTEGER:
        return NXDB_CLASS_INTEGER;
    case SQLITE_FLOAT:
        return NXDB_CLASS_REAL;
    default:
        return NXDB_CLASS_TEXT;
    }
}

QVariant ReadValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // As UTF-16 from SQLite itself: a text that starts with U+FEFF keeps it (Qt's UTF-8
        // reader would take it for a byte-order mark and drop it).
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, column));
        // sqlite3_column_bytes16 counts bytes, so dividing by two gives QChar units: 10 bytes are
        // 5 characters.
        return QVariant(QString(text, sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar))));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return {};
    }
}

QString ValueText(const QVariant& value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::LongLong:
        text = QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
        // 15 significant digits, so a double stored as 0.30000000000000004 reads as 0.3.
        text = QString::number(value.toDouble(), 'g', 15);
        break;
    case QMetaType::QByteArray:
        text = QString::fromUtf8(value.toByteArray());
        break;
    default:
        text = value.toString();
        break;
    }
    // Only the end is trimmed; leading blanks are kept.
    return TrimmedEnd(std::move(text));
}

QString ColumnText(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(stmt, column), 'g', 15);
    case SQLITE_BLOB:
        return TrimmedEnd(QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                            sqlite3_column_bytes(stmt, column)));
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        // Qt's UTF-8 reader drops a leading U+FEFF as a byte-order mark: such a text is read as
        // UTF-16 from SQLite itself, as ReadValue reads every text.
        if (size >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') {
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, column));
            return TrimmedEnd(QString(text, sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar))));
        }
        return TrimmedEnd(QString::fromUtf8(bytes, size));
    }
    }
}

bool ColumnUtf8(sqlite3_stmt* stmt, int column, std::string_view* text, std::array<char, 24>& number)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        *text = {};
        return true;
    case SQLITE_INTEGER: {
        // 24 bytes hold any 64-bit integer in decimal, the longest being -9223372036854775808 at
        // 20 characters, so to_chars cannot run out of room.
        const auto end = std::to_chars(number.data(), number.data() + number.size(),
                                       qint64(sqlite3_column_int64(stmt, column)))
                             .ptr;
        *text = std::string_view(number.data(), size_t(end - number.data()));
        return true;
    }
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        qsizetype size = sqlite3_column_bytes(stmt, column);
        if (!bytes)
            size = 0;
        // Such a text is left to ColumnText, which keeps its leading U+FEFF.
        if (size >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF')
            return false;
        // The trailing white space is ASCII, so the bytes end where the text would.
        while (size > 0 && IsTrailingSpace(QChar(uchar(bytes[size - 1]))))
            --size;
        *text = std::string_view(bytes, size_t(size));
        return true;
    }
    // Floating values and blobs come here, since their text must be formatted or decoded.
    default:
        return false;
    }
}

int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value, QByteArray* keep)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return sqlite3_bind_null(stmt, index);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // An unsigned value above the signed 64-bit maximum, such as 2^63, binds as a double
        // rather than wrapping to a negative integer, and may lose exactness.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
            return sqlite3_bind_double(stmt, index, value.toDouble());
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray:
        *keep = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, keep->constData(), static_cast<sqlite3_uint64>(keep->size()),
                                   SQLITE_STATIC);
    default: {
        // A null QString still binds as text, while other null variants bind as NULL.
        if (value.isNull() && value.typeId() != QMetaType::QString)
            return sqlite3_bind_null(stmt, index);
        *keep = value.toString().toUtf8();
        // An empty QByteArray's data is "", never null, so an empty text stays '' and not NULL.
        return sqlite3_bind_text64(stmt, index, keep->constData(), static_cast<sqlite3_uint64>(keep->size()),
                                   SQLITE_STATIC, SQLITE_UTF8);
    }
    }
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted;
    AppendQuotedIdentifier(quoted, name);
    return quoted;
}

void AppendQuotedIdentifier(QString& sql, const QString& name)
{
    sql.reserve(sql.size() + name.size() + 2);
    sql += u'"';
    // A copy is made only when a quote must be doubled: a"b becomes "a""b".
    if (name.contains(u'"')) {
        QString doubled = name;
        sql += doubled.replace(u'"', QStringLiteral("\"\""));
    } else {
        sql += name;
    }
    sql += u'"';
}

} // namespace nxdb
