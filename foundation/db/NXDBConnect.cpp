#include "foundation/db/NXDBConnect.h"

#include "foundation/db/NXDBError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The layer's own table: a salted digest of the database password.
constexpr const char* kGuardTable = "nxdb_guard";
constexpr int kBusyTimeoutMs = 8000;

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

    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgOpen, SQLITE_CANTOPEN,
                                           QStringLiteral("unable to open database file"));
        return false;
    }

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file must fail, not become an empty database.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgOpen, rc,
                                           db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Only reads until the file is known to be ours: nothing is written to a file we refuse.
    if (!CheckDocumentDatabase(db, password)) {
        sqlite3_close_v2(db);
        return false;
    }

    m_pDb = db;
    m_strPath = path;
    // WAL lets the check thread write while the UI reads; it needs a writable directory.
    const bool writable = ::access(QFile::encodeName(path).constData(), W_OK) == 0 &&
                          ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    if (writable)
        ExecSimple("PRAGMA journal_mode=WAL");
    ExecSimple("PRAGMA synchronous=NORMAL");
    return true;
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
    const int tables = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (tables != 4) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgOpen, SQLITE_NOTADB,
                                           QStringLiteral("not a document database"));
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

bool CNXDBConnect::Close()
{
    if (!m_pDb)
        return true;
    const int rc = sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
    m_strPath.clear();
    if (rc != SQLITE_OK) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgClose, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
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

bool CNXDBConnect::BeginTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    // IMMEDIATE takes the write lock now, so a busy writer is waited for here and not at commit.
    return ExecSimple("BEGIN IMMEDIATE");
}

bool CNXDBConnect::CommitTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    return ExecSimple("COMMIT");
}

bool CNXDBConnect::RollbackTrans()
{
    if (!m_pDb) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, nullptr);
        return false;
    }
    return ExecSimple("ROLLBACK");
}

bool CNXDBConnect::InTransaction() const
{
    return m_pDb && sqlite3_get_autocommit(m_pDb) == 0;
}

bool CNXDBConnect::CreateDatabase(const QString& path, const QString& schemaSql, const QString& password,
                                  QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 already exists").arg(path));

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = nxdb::FormatError(nxdb::kMsgOpen, db);
        sqlite3_close_v2(db);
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
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_CANTOPEN, temp.errorString());
        return false;
    }
    temp.close();
    // A document is an ordinary file of the user's, not a private temporary one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temp.fileName()).constData(), 0666 & ~mask);

    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp.fileName()).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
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
        if (rc == SQLITE_OK && (sqlite3_step(check) != SQLITE_ROW ||
                                qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") != 0))
            rc = SQLITE_CORRUPT;
        sqlite3_finalize(check);
    }
    const QString reason = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (rc != SQLITE_OK) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, rc, reason);
        return false;
    }

    // A WAL left beside a replaced file would be replayed onto the copy.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        m_strLastError = nxdb::FormatError(nxdb::kMsgExecute, SQLITE_CANTOPEN, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}
