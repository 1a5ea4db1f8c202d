/*
 * Prepares SQL texts that must hold exactly one statement, and lends a statement from a
 * connection's cache for one scope. PrepareOne checks the tail SQLite leaves after the first
 * statement, so anything after it is refused rather than skipped. CNXDBStatement takes its
 * statement in the constructor and hands it back in the destructor, saying whether it came from
 * the cache.
 */
#include "foundation/db/NXDBStatement.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"

#include <sqlite3.h>

#include <cctype>

namespace {

// Whether what remains after the first statement is only blanks, semicolons and comments.
bool OnlyTrailingNoise(const char* tail)
{
    while (tail && *tail) {
        if (*tail == ';' || std::isspace(static_cast<unsigned char>(*tail))) {
            ++tail;
        } else if (tail[0] == '-' && tail[1] == '-') {
            // A -- comment runs to the end of its line; the newline is then skipped as white
            // space.
            while (*tail && *tail != '\n')
                ++tail;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

namespace nxdb {

bool PrepareOne(sqlite3* db, const QByteArray& sql, unsigned flags, sqlite3_stmt** stmt, QString* error)
{
    *stmt = nullptr;
    if (!db) {
        *error = FormatError(kMsgExecute, nullptr);
        return false;
    }
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.constData(), static_cast<int>(sql.size()), flags, stmt, &tail);
    if (rc != SQLITE_OK) {
        *error = FormatError(kMsgExecute, db);
        return false;
    }
    // A text with only blanks or comments prepares to SQLITE_OK with no statement.
    if (!*stmt) {
        *error = FormatError(kMsgExecute, SQLITE_ERROR, QStringLiteral("empty statement"));
        return false;
    }
    if (!OnlyTrailingNoise(tail)) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        *error = FormatError(kMsgExecute, SQLITE_ERROR, QStringLiteral("more than one statement"));
        return false;
    }
    return true;
}

} // namespace nxdb

CNXDBStatement::CNXDBStatement(CNXDBConnect* connection, const QByteArray& sql)
    : m_pConnection(connection), m_sql(sql)
{
    if (!m_pConnection) {
        m_strError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return;
    }
    m_pStmt = m_pConnection->TakeStatement(m_sql, &m_bCached, &m_strError);
}

CNXDBStatement::~CNXDBStatement()
{
    if (m_pStmt)
        m_pConnection->GiveBackStatement(m_sql, m_pStmt, m_bCached);
}
