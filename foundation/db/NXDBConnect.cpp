#include "foundation/db/NXDBConnect.h"

#include "foundation/db/LogCheck.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBStatement.h"
#include "foundation/db/NXDBValue.h"
#include "foundation/db/SiblingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The layer's own table: a salted digest of the database password.
constexpr const char* kGuardTable = "nxdb_guard";
constexpr int kBusyTimeoutMs = 8000;
// Texts of bound statements vary with the columns a caller sets; past this many the cache starts over.
constexpr size_t kMaxCachedStatements = 256;

QString PasswordDigest(const QByteArray& salt, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

// Value of "key = value" in a connection string; keys compare without case.
QString ConnectionValue(const QString& connectionString, const QString& key)
{
    const auto parts = connectionString.split(u';');
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        if (part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return {};
}

bool ConstantTimeEquals(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    ushort diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}

} // namespace

CNXDBConnect::~CNXDBConnect()
{
    Close();
}

bool CNXDBConnect::Open(const QString& connectionString, const QString& user, const QString& password)
{
    Q_UNUSED(user);
    Q_UNUSED(password);
    return OpenFile(ConnectionValue(connectionString, QStringLiteral("Data Source")),
                    ConnectionValue(connectionString, QStringLiteral("Jet OLEDB:Database Password")));
}

bool CNXDBConnect::OpenJet(const QString& path, const QString& user, const QString& password)
{
    Q_UNUSED(user);
    // The path goes to SQLite as it is, never through a connection string: ';' is legal in names.
    return OpenFile(path, password);
}

bool CNXDBConnect::OpenFile(const QString& path, const QString& password)
{
    if (IsOpen())
        Close();
    m_strDamage.clear();
    m_strNotice.clear();
    m_bLogDamaged = false;

    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgOpen, SQLITE_CANTOPEN,
                                           QStringLiteral("unable to open database file"));
        return false;
    }

    // A file without a log is looked at as it stands first, through a connection that makes
    // nothing beside it: a file that is refused, or damaged, keeps its folder as it was.
    const QString logPath = path + QStringLiteral("-wal");
    const bool hasLog = QFileInfo::exists(logPath);
    if (!hasLog) {
        sqlite3* probe = nullptr;
        if (!OpenSqlite(ReadOnlyName(path), false, &probe))
            return false;
        const bool ours = CheckDocumentDatabase(probe, password);
        if (ours)
            m_strDamage = DamageOf(probe);
        CloseUnwritten(probe);
        if (!ours)
            return false;
    }

    // WAL lets the check thread write while the UI reads; it needs a writable file and directory.
    const QByteArray fileName = QFile::encodeName(path);
    bool writable = m_strDamage.isEmpty() && CanOpenForWriting(path);
    // A log that SQLite would read only in part is kept for whoever can still save what it holds:
    // a writer would checkpoint the part it read and remove the log. A reader is told of it too,
    // or it shows less than the file holds without a word.
    if (hasLog) {
        m_strDamage = nxdb::LostLogTransactions(logPath);
        m_bLogDamaged = !m_strDamage.isEmpty();
        writable = writable && !m_bLogDamaged;
    }
    sqlite3* db = nullptr;
    if (!OpenSqlite(writable ? fileName : ReadOnlyName(path), writable, &db))
        return false;

    // Only reads until the file is known to be ours: nothing is written to a file we refuse.
    if (!CheckDocumentDatabase(db, password)) {
        CloseUnwritten(db);
        return false;
    }
    if (writable && hasLog) {
        // A damaged file is only read: a write could spread the damage over what is still whole,
        // and what can be read may still be saved elsewhere.
        m_strDamage = DamageOf(db);
        if (!m_strDamage.isEmpty()) {
            CloseUnwritten(db);
            if (!OpenSqlite(ReadOnlyName(path), false, &db))
                return false;
        }
    }
    // Read as it stands, a file does not show what its log holds.
    if (!writable && m_strDamage.isEmpty() && ReadOnlyName(path).contains("immutable=1") &&
        QFileInfo(logPath).size() > 0)
        m_strNotice =
            QStringLiteral("Its log %1 can not be read here (no -shm file is beside it and none can "
                           "be made), so the changes it holds are not shown, nor saved by Save As.")
                .arg(logPath);

    m_pDb = db;
    m_strPath = path;
    if (writable && m_strDamage.isEmpty())
        ExecSimple("PRAGMA journal_mode=WAL");
    ExecSimple("PRAGMA synchronous=NORMAL");
    return true;
}

QByteArray CNXDBConnect::ReadOnlyName(const QString& path)
{
    // A file we cannot write is read as it stands and nothing is made beside it: a -wal or -shm
    // made now would carry the file's read-only mode, or this user's ownership, and fail every
    // later write of whoever may write the file. Only a writer's live WAL is read, through the
    // shared memory that writer made.
    const bool liveWal =
        QFileInfo::exists(path + QStringLiteral("-wal")) && QFileInfo::exists(path + QStringLiteral("-shm"));
    return "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/") +
           (liveWal ? "?mode=ro" : "?mode=ro&immutable=1");
}

bool CNXDBConnect::OpenSqlite(const QByteArray& name, bool writable, sqlite3** db)
{
    // No SQLITE_OPEN_CREATE: a missing file must fail, not become an empty database.
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_strLastError =
            nxdb::FormatError(nxdb::kMsgOpen, rc, *db ? QString::fromUtf8(sqlite3_errmsg(*db)) : QString());
        sqlite3_close_v2(*db);
        *db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(*db, kBusyTimeoutMs);
    // A small page cache: the system keeps the file's pages anyway, and the default (2 MB a
    // connection) would only hold a copy of whatever the last scan read (the damage check's page
    // walk at open, a whole-file search) for as long as the file stays open. A long batch of
    // writes asks for a larger one while it runs (SetBulkWriteCache).
    SetCacheKb(*db, kOwnCacheKb);
    return true;
}

void CNXDBConnect::CloseUnwritten(sqlite3* db)
{
    // Closing the last connection would otherwise copy a log another run left into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

QString CNXDBConnect::DamageOf(sqlite3* db)
{
    // The pages first; then the small tables in full, their indexes' contents too, since every
    // open and close writes the file's own row. The bookmarks' indexes are left to the page check:
    // comparing them in full takes most of a second on a large file.
    const char* const checks[] = {
        "PRAGMA quick_check(1)",
        "PRAGMA integrity_check(kt_file)",
        "PRAGMA integrity_check(kt_type)",
        "select 'the row of the file itself is missing' where not exists (select 1 from kt_file)",
    };
    for (const char* sql : checks) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        QString fault;
        if (rc == SQLITE_ROW) {
            fault = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            if (fault == QLatin1String("ok"))
                fault.clear();
        } else if (rc != SQLITE_DONE) {
            fault = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

bool CNXDBConnect::CheckDocumentDatabase(sqlite3* db, const QString& password)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "select count(*) from sqlite_master where type = 'table' and lower(name) in "
                                "('kt_file', 'kt_type', 'kt_url', 'nxdb_guard')",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgOpen, db);
        sqlite3_finalize(stmt);
        return false;
    }
    int tables = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    // The columns the folder tree and the bookmark list can not do without are there too.
    for (const char* sql : {"select type_id, type_name, parent_id from kt_type limit 0",
                            "select url_id, url_name, url_address, url_type_id from kt_url limit 0",
                            "select file_id from kt_file limit 0"}) {
        if (tables != 4)
            break;
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            tables = 0;
    }
    if (tables != 4) {
        m_strLastError =
            nxdb::FormatError(nxdb::kMsgOpen, SQLITE_NOTADB, QStringLiteral("not a document database"));
        return false;
    }

    rc = sqlite3_prepare_v2(db, "select salt, digest from nxdb_guard", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        m_strLastError = rc == SQLITE_DONE ? nxdb::FormatError(nxdb::kMsgOpen, SQLITE_AUTH,
                                                               QStringLiteral("wrong database password"))
                                           : nxdb::FormatError(nxdb::kMsgOpen, db);
        sqlite3_finalize(stmt);
        return false;
    }
    const QByteArray salt = QByteArray::fromHex(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    const QString digest = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    if (!ConstantTimeEquals(PasswordDigest(salt, password), digest)) {
        m_strLastError =
            nxdb::FormatError(nxdb::kMsgOpen, SQLITE_AUTH, QStringLiteral("wrong database password"));
        return false;
    }
    return true;
}

bool CNXDBConnect::IsReadOnly() const
{
    return m_pDb && sqlite3_db_readonly(m_pDb, "main") == 1;
}

bool CNXDBConnect::IsWritableFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    // access() alone lets root write a file whose attribute says read-only.
    return !path.isEmpty() && ::stat(name.constData(), &info) == 0 && (info.st_mode & S_IWUSR) &&
           ::access(name.constData(), W_OK) == 0;
}

bool CNXDBConnect::CanOpenForWriting(const QString& path)
{
    return IsWritableFile(path) &&
           ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

bool CNXDBConnect::Close()
{
    if (!m_pDb)
        return true;
    DropCaches();
    const int rc = sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    m_bTransBegun = false;
    m_strPath.clear();
    if (rc != SQLITE_OK) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgClose, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

sqlite3_stmt* CNXDBConnect::TakeStatement(const QByteArray& sql, bool* cached, QString* error)
{
    *cached = false;
    if (!MayRun(error))
        return nullptr;
    const auto found = m_statements.find(sql);
    if (found != m_statements.end() && !found->second.inUse) {
        found->second.inUse = true;
        *cached = true;
        return found->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (found != m_statements.end()) {
        // Already running further up the stack: a private copy for this use.
        return nxdb::PrepareOne(m_pDb, sql, 0, &stmt, error) ? stmt : nullptr;
    }
    if (!nxdb::PrepareOne(m_pDb, sql, SQLITE_PREPARE_PERSISTENT, &stmt, error))
        return nullptr;
    if (m_statements.size() >= kMaxCachedStatements)
        DropIdleStatements();
    m_statements.emplace(sql, SCachedStatement{stmt, true});
    *cached = true;
    return stmt;
}

void CNXDBConnect::GiveBackStatement(const QByteArray& sql, sqlite3_stmt* stmt, bool cached)
{
    if (!cached) {
        sqlite3_finalize(stmt);
        return;
    }
    // Reset at once: a statement left stepped would hold a read transaction open.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const auto found = m_statements.find(sql);
    if (found != m_statements.end() && found->second.stmt == stmt)
        found->second.inUse = false;
}

void CNXDBConnect::DropIdleStatements()
{
    for (auto it = m_statements.begin(); it != m_statements.end();) {
        if (it->second.inUse) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.stmt);
        it = m_statements.erase(it);
    }
}

void CNXDBConnect::DropCaches()
{
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second.stmt);
    m_statements.clear();
    m_tables.clear();
    m_nSchemaVersion = -1;
}

const std::vector<SNXDBTableColumn>* CNXDBConnect::GetTableColumns(const QString& table,
                                                                   const QString& keyColumn, QString* error)
{
    // A schema change, whoever made it, drops the kept column lists and the statements not in use.
    int version = -1;
    {
        CNXDBStatement pragma(this, QByteArrayLiteral("PRAGMA schema_version"));
        if (!pragma.Get()) {
            *error = pragma.GetError();
            return nullptr;
        }
        if (sqlite3_step(pragma.Get()) != SQLITE_ROW) {
            *error = nxdb::FormatError(nxdb::kMsgExecute, m_pDb);
            return nullptr;
        }
        version = sqlite3_column_int(pragma.Get(), 0);
    }
    if (version != m_nSchemaVersion) {
        m_tables.clear();
        DropIdleStatements();
        m_nSchemaVersion = version;
    }

    const QString key = table + u'\n' + keyColumn;
    const auto found = m_tables.find(key);
    if (found != m_tables.end())
        return &found->second;

    // The select a record loads its row with; its result columns are the table's.
    CNXDBStatement select(this,
                          QStringLiteral("select * from %1 where %2 = ?").arg(table, keyColumn).toUtf8());
    if (!select.Get()) {
        *error = select.GetError();
        return nullptr;
    }
    // Run once (no key bound: no row matches), so a schema changed by another connection is read
    // first; a statement that has not run yet reports the columns of the schema it was prepared on.
    const int rc = sqlite3_step(select.Get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        *error = nxdb::FormatError(nxdb::kMsgExecute, m_pDb);
        return nullptr;
    }
    const int count = sqlite3_column_count(select.Get());
    std::vector<SNXDBTableColumn> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        columns[static_cast<size_t>(i)].name = QString::fromUtf8(sqlite3_column_name(select.Get(), i));
        columns[static_cast<size_t>(i)].typeClass =
            nxdb::TypeClassOf(sqlite3_column_decltype(select.Get(), i), SQLITE_NULL);
    }
    return &m_tables.emplace(key, std::move(columns)).first->second;
}

void CNXDBConnect::SetCacheKb(sqlite3* db, int kb)
{
    const QByteArray sql = "PRAGMA cache_size=-" + QByteArray::number(kb);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

void CNXDBConnect::SetBulkWriteCache(bool bulk)
{
    if (m_pDb)
        SetCacheKb(m_pDb, bulk ? kBulkWriteCacheKb : kOwnCacheKb);
}

void CNXDBConnect::ReleaseCacheMemory()
{
    if (m_pDb)
        sqlite3_db_release_memory(m_pDb);
}

bool CNXDBConnect::ExecSimple(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_pDb, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, rc, QString::fromUtf8(message));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool CNXDBConnect::RunCached(const QByteArray& sql)
{
    CNXDBStatement statement(this, sql);
    if (!statement.Get()) {
        m_strLastError = statement.GetError();
        return false;
    }
    const int rc = sqlite3_step(statement.Get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, m_pDb);
        return false;
    }
    return true;
}

bool CNXDBConnect::BeginTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    if (!MayRun(&m_strLastError))
        return false;
    // IMMEDIATE takes the write lock now, so a busy writer is waited for here and not at commit.
    if (!RunCached(QByteArrayLiteral("BEGIN IMMEDIATE")))
        return false;
    m_bTransBegun = true;
    return true;
}

bool CNXDBConnect::CommitTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    if (IsTransactionLost()) {
        m_bTransBegun = false;
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_ABORT, nxdb::TransactionLostText());
        return false;
    }
    const bool ok = RunCached(QByteArrayLiteral("COMMIT"));
    // A failed COMMIT may leave the transaction open (a busy reader); then it is still ours to end.
    if (ok || !InTransaction())
        m_bTransBegun = false;
    return ok;
}

bool CNXDBConnect::RollbackTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    // Rolled back already, by SQLite itself.
    if (IsTransactionLost()) {
        m_bTransBegun = false;
        return true;
    }
    const bool ok = RunCached(QByteArrayLiteral("ROLLBACK"));
    if (!InTransaction())
        m_bTransBegun = false;
    return ok;
}

bool CNXDBConnect::InTransaction() const
{
    return m_pDb && sqlite3_get_autocommit(m_pDb) == 0;
}

bool CNXDBConnect::IsTransactionLost() const
{
    return m_bTransBegun && m_pDb && sqlite3_get_autocommit(m_pDb) != 0;
}

bool CNXDBConnect::MayRun(QString* error) const
{
    if (!IsTransactionLost())
        return true;
    if (error)
        *error = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_ABORT, nxdb::TransactionLostText());
    return false;
}

bool CNXDBConnect::CreateDatabase(const QString& path, const QString& schemaSql, const QString& password,
                                  QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The file is made here, exclusively: of two creators of one path only one goes on.
    const QByteArray fileName = QFile::encodeName(path);
    // Owner-only: a document holds the user's web logins.
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(errno == EEXIST
                        ? QStringLiteral("%1 already exists").arg(path)
                        : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    ::close(fd);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileName.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = nxdb::FormatError(nxdb::kMsgOpen, db);
        sqlite3_close_v2(db);
        QFile::remove(path);
        return fail(text);
    }

    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QString guard = QStringLiteral("create table %1 (salt TEXT NOT NULL, digest TEXT NOT NULL);\n"
                                         "insert into %1 (salt, digest) values ('%2', '%3');\n")
                              .arg(QString::fromLatin1(kGuardTable), QString::fromLatin1(salt.toHex()),
                                   PasswordDigest(salt, password));
    const QByteArray script = ("BEGIN;\n" + schemaSql + "\n;\n" + guard + "COMMIT;\nVACUUM;\n").toUtf8();
    char* message = nullptr;
    rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    QString text;
    if (rc != SQLITE_OK)
        text = nxdb::FormatError(nxdb::kMsgExecute, rc, QString::fromUtf8(message));
    sqlite3_free(message);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        return fail(text);
    }
    return true;
}

bool CNXDBConnect::CopyDatabaseTo(const QString& path)
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    // Copies of earlier runs that were killed before they could be put in place or removed.
    const QString tag = QString::fromLatin1(nxdb::kCopyTag);
    nxdb::RemoveSiblingLeftovers(path, {tag});
    QString tempPath, notMade;
    const int fd = nxdb::MakeSiblingFile(path, tag, &tempPath, &notMade);
    if (fd < 0) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_CANTOPEN, notMade);
        return false;
    }
    // The web logins inside are the user's alone (the file is made 0600); a file that is replaced
    // keeps its mode.
    struct stat replaced = {};
    if (::stat(QFile::encodeName(path).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        ::fchmod(fd, replaced.st_mode & 07777);

    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(tempPath).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_pDb, "main");
        if (backup) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(copy);
    }
    // The copy stands alone: no WAL beside it, and it must read back whole.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK &&
            (sqlite3_step(check) != SQLITE_ROW ||
             qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") != 0))
            rc = SQLITE_CORRUPT;
        sqlite3_finalize(check);
    }
    const QString reason =
        copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (rc != SQLITE_OK) {
        // A backup cut short (a full disk) leaves the copy's journal too.
        nxdb::RemoveSiblingFile(tempPath);
        ::close(fd);
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, rc, reason);
        return false;
    }

    // A WAL left beside a replaced file would be replayed onto the copy.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString notMoved = QString::fromLocal8Bit(strerror(errno));
        nxdb::RemoveSiblingFile(tempPath);
        ::close(fd);
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_CANTOPEN, notMoved);
        return false;
    }
    // Nothing of this process has the copy open now, so closing this descriptor drops no lock.
    ::close(fd);
    return true;
}
