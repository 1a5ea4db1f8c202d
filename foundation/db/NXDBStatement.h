#pragma once
// One use of a prepared statement from its connection's cache: taken when made, reset and given
// back when it goes out of scope. A text already in use (a statement run from inside another's
// loop) gets a private statement instead. For the layer's own use.

#include <QByteArray>
#include <QString>

class CNXDBConnect;
struct sqlite3_stmt;

class CNXDBStatement final
{
public:
    // Fails (Get() is null, GetError() says why) when the text does not prepare or holds more
    // than one statement.
    CNXDBStatement(CNXDBConnect* connection, const QByteArray& sql);
    ~CNXDBStatement();
    CNXDBStatement(const CNXDBStatement&) = delete;
    CNXDBStatement& operator=(const CNXDBStatement&) = delete;

    sqlite3_stmt* Get() const { return m_pStmt; }
    const QString& GetError() const { return m_strError; }

private:
    CNXDBConnect* m_pConnection = nullptr;
    QByteArray m_sql;
    sqlite3_stmt* m_pStmt = nullptr;
    bool m_bCached = false;
    QString m_strError;
};

struct sqlite3;

namespace nxdb {

// Prepares one statement (prepare flags as sqlite3_prepare_v3 takes them); a second statement
// glued on is refused, never run. False with the error text ("执行SQL语句错误" form) on failure.
bool PrepareOne(sqlite3* db, const QByteArray& sql, unsigned flags, sqlite3_stmt** stmt, QString* error);

} // namespace nxdb
