#pragma once
// One connection to a document database: an SQLite file holding the kt_ tables and the
// layer's own password table. Used on one thread only; the check thread opens its own.

#include <QString>

struct sqlite3;

class CNXDBConnect final
{
public:
    CNXDBConnect() = default;
    ~CNXDBConnect();
    CNXDBConnect(const CNXDBConnect&) = delete;
    CNXDBConnect& operator=(const CNXDBConnect&) = delete;

    // Connection-string form: "Data Source = <path>; Jet OLEDB:Database Password = <password>".
    bool Open(const QString& connectionString, const QString& user, const QString& password);
    // Opens an existing document file; never creates one.
    bool OpenJet(const QString& path, const QString& user, const QString& password);
    bool Close();
    bool IsOpen() const { return m_pDb != nullptr; }

    // Groups statements that must take effect together; each statement commits on its own otherwise.
    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool InTransaction() const;

    // Writes a consistent copy of the open database (what the WAL holds included) to path, replacing
    // what is there only once the copy is complete and checked.
    bool CopyDatabaseTo(const QString& path);

    const QString& GetLastError() const { return m_strLastError; }
    const QString& GetPath() const { return m_strPath; }
    sqlite3* GetHandle() const { return m_pDb; }

    // Makes a new database file from schema SQL and protects it with the password. Fails when
    // the path exists.
    static bool CreateDatabase(const QString& path, const QString& schemaSql, const QString& password,
                               QString* error);

private:
    bool OpenFile(const QString& path, const QString& password);
    bool CheckDocumentDatabase(sqlite3* db, const QString& password);
    bool ExecSimple(const char* sql);

    sqlite3* m_pDb = nullptr;
    QString m_strPath;
    QString m_strLastError;
};
