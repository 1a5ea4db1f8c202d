#pragma once
// One connection to a document database: an SQLite file holding the kt_ tables and the
// layer's own password table. Used on one thread only; the check thread opens its own.

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One column of a table: its name as the table spells it and its type class.
struct SNXDBTableColumn
{
    QString name;
    int typeClass = 2;
};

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
    // True when the file was opened for reading only (it, or its directory, is not writable, or
    // it is damaged).
    bool IsReadOnly() const;
    // What is wrong with a file that opened read-only because it is damaged; empty otherwise.
    const QString& GetDamage() const { return m_strDamage; }
    // What a file opened read-only does not show although it holds it (its log); empty otherwise.
    const QString& GetNotice() const { return m_strNotice; }
    // Why the file was not read with all its log holds (its log is damaged, or can not be read
    // here); empty when it was. A reader that copies the file elsewhere refuses it for this.
    const QString& GetUnreadLog() const { return m_bLogDamaged ? m_strDamage : m_strNotice; }

    // Whether this user may write the file itself. A file without its owner's write bit (the
    // read-only attribute) counts as read-only for everyone, root too.
    static bool IsWritableFile(const QString& path);
    // Whether an open of path would be for writing: the file is writable and so is its directory,
    // where the -wal and -shm files go.
    static bool CanOpenForWriting(const QString& path);

    // Groups statements that must take effect together; each statement commits on its own otherwise.
    // Batches use CNXDBTransaction, which checks every step.
    bool BeginTrans();
    // False when SQLite had already ended the transaction itself: nothing of it is stored.
    bool CommitTrans();
    bool RollbackTrans();
    bool InTransaction() const;
    // True once SQLite has ended a transaction begun here on its own (a full disk, an I/O error)
    // and until it is committed or rolled back here: meanwhile every statement is refused, so the
    // rest of a batch cannot go on in autocommit.
    bool IsTransactionLost() const;
    // False, with the reason, while the transaction is lost: what every statement asks first.
    bool MayRun(QString* error) const;

    // Writes a consistent copy of the open database (what the WAL holds included) to path, replacing
    // what is there only once the copy is complete and checked.
    bool CopyDatabaseTo(const QString& path);

    // The columns of a table in its order, found through a select addressed by keyColumn (so an
    // unknown table or key column fails). Kept per connection until the schema changes or the
    // connection closes; nullptr with the error text on failure.
    const std::vector<SNXDBTableColumn>* GetTableColumns(const QString& table, const QString& keyColumn,
                                                         QString* error);

    const QString& GetLastError() const { return m_strLastError; }
    const QString& GetPath() const { return m_strPath; }
    sqlite3* GetHandle() const { return m_pDb; }
    // While a long batch of writes runs (an import into the open file), a page cache that holds
    // the pages it changes until its commit, not one that spills them to the log early.
    void SetBulkWriteCache(bool bulk);
    // Hands back the memory of the page cache: after a scan of many rows (a folder listed, a
    // search) it only holds a copy of pages the system keeps anyway, for as long as the file is
    // open. The next statements fill it again as they need.
    void ReleaseCacheMemory();

    // Makes a new database file from schema SQL and protects it with the password. Fails when
    // the path exists.
    static bool CreateDatabase(const QString& path, const QString& schemaSql, const QString& password,
                               QString* error);

private:
    friend class CNXDBStatement;

    struct SCachedStatement
    {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };

    // Statements prepared once per connection and kept, keyed by their text.
    sqlite3_stmt* TakeStatement(const QByteArray& sql, bool* cached, QString* error);
    void GiveBackStatement(const QByteArray& sql, sqlite3_stmt* stmt, bool cached);
    void DropIdleStatements();
    void DropCaches();

    bool OpenFile(const QString& path, const QString& password);
    static QByteArray ReadOnlyName(const QString& path);
    bool OpenSqlite(const QByteArray& name, bool writable, sqlite3** db);
    static void CloseUnwritten(sqlite3* db);
    static void SetCacheKb(sqlite3* db, int kb);
    static constexpr int kOwnCacheKb = 512;
    static constexpr int kBulkWriteCacheKb = 2048;
    static QString DamageOf(sqlite3* db);
    bool CheckDocumentDatabase(sqlite3* db, const QString& password);
    bool ExecSimple(const char* sql);
    bool RunCached(const QByteArray& sql);

    sqlite3* m_pDb = nullptr;
    QString m_strPath;
    QString m_strLastError;
    QString m_strDamage;
    QString m_strNotice;
    bool m_bLogDamaged = false; // m_strDamage is about the log
    std::unordered_map<QByteArray, SCachedStatement> m_statements;
    std::unordered_map<QString, std::vector<SNXDBTableColumn>> m_tables;
    int m_nSchemaVersion = -1;  // of the file when m_tables was filled
    bool m_bTransBegun = false; // BeginTrans succeeded and the transaction was not ended here yet
};
