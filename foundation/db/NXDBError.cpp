/*
 * Builds the layer's error texts: a message with an SQLite code and text, a bare message, or a
 * connection's last error, plus two fixed texts for the user.
 */
#include "foundation/db/NXDBError.h"

#include <QDir>

#include <sqlite3.h>

namespace nxdb {

QString FormatError(const char* message, int code, const QString& text)
{
    QString trimmed = text;
    // Trailing line breaks are dropped so the text ends only with the format's own ";\n":
    // "busy\r\n" with code 5 gives "message: 5 busy;\n".
    while (trimmed.endsWith(u'\n') || trimmed.endsWith(u'\r'))
        trimmed.chop(1);
    return QStringLiteral("%1: %2 %3;\n").arg(QString::fromUtf8(message)).arg(code).arg(trimmed);
}

QString TransactionLostText()
{
    return QStringLiteral("the database ended the transaction itself; nothing of it was stored");
}

QString DamagedFileText(const QString& path, const QString& damage)
{
    return QStringLiteral("The file %1 is damaged (%2).").arg(QDir::toNativeSeparators(path), damage);
}

QString FormatError(const char* message)
{
    return QString::fromUtf8(message) + u'\n';
}

QString FormatError(const char* message, sqlite3* db)
{
    if (!db)
        return FormatError(message, SQLITE_MISUSE, QStringLiteral("no open connection"));
    return FormatError(message, sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace nxdb
