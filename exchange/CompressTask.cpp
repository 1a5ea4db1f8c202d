#include "exchange/CompressTask.h"

#include "foundation/db/NXDBRecord.h"
#include "foundation/db/OpenFiles.h"
#include "foundation/db/SiblingFile.h"
#include "resources/TemplateDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBusyTimeoutMs = 8000;
// Rows copied between two looks at the cancel flag and the bar.
constexpr int kChunkRows = 500;
const QString kTempTag = QString::fromLatin1(nxdb::kCompactTag);
// The rows a compaction keeps: what the program hides ('D' or 'X', either case, bytes read as
// their text) is left out, and so is every row the record layer does not load.
const QString kKeptRows =
    QStringLiteral("upper(coalesce(%1edit_flag, '')) not in ('D', 'X') and not nxdb_deleted(%1edit_flag)");

QString SystemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

QString Quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Whether a process other than this one holds a lock on any byte of the file; a file that is not
// there holds none. Empty, with the system's reason in *error, when that can not be told. The
// descriptor is closed again, which drops this process's own locks on the file, so this is only for
// a file that no connection of this process holds.
std::optional<bool> LockedElsewhere(const QByteArray& path, QString* error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        *error = SystemError();
        return std::nullopt;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool told = ::fcntl(fd, F_GETLK, &lock) == 0;
    if (!told)
        *error = SystemError();
    ::close(fd);
    if (!told)
        return std::nullopt;
    return lock.l_type != F_UNLCK;
}

// Whether a process, this one included, holds the file or SQLite's files beside it open: one that
// opened it and has read nothing holds no lock, but would go on with the old file all the same.
// Empty, with the reason in *error, when that can not be told.
std::optional<bool> OpenAnywhere(const QByteArray& path, QString* error)
{
    std::vector<nxdb::SFileId> files;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info = {};
        if (::stat((path + suffix).constData(), &info) == 0)
            files.push_back({info.st_dev, info.st_ino});
    }
    std::vector<nxdb::SFileId> open;
    if (!nxdb::FindOpenFiles(files, &open, error))
        return std::nullopt;
    return !open.empty();
}

bool Later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

} // namespace

CCompressTask::~CCompressTask()
{
    Discard();
}

QString CCompressTask::DbError() const
{
    return m_pCopy ? QString::fromUtf8(sqlite3_errmsg(m_pCopy)) : QString();
}

bool CCompressTask::Exec(const QString& sql)
{
    return sqlite3_exec(m_pCopy, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 CCompressTask::Scalar(const QString& sql, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(m_pCopy, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else if (error->isEmpty())
        *error = DbError();
    sqlite3_finalize(stmt);
    return value;
}

void CCompressTask::Discard()
{
    if (m_pCopy) {
        sqlite3_close_v2(m_pCopy);
        m_pCopy = nullptr;
    }
    if (!m_strTemp.isEmpty()) {
        nxdb::RemoveSiblingFile(m_strTemp);
        m_strTemp.clear();
    }
    ReleaseTemp();
}

void CCompressTask::ReleaseTemp()
{
    // Only once SQLite has let go of the file: closing a descriptor drops this process's locks.
    if (m_nTempFd >= 0) {
        ::close(m_nTempFd);
        m_nTempFd = -1;
    }
}

bool CCompressTask::Fail(const QString& reason)
{
    Discard();
    if (!m_bCancel)
        SetFailure(QStringLiteral("The file %1 was not compacted: %2")
                       .arg(QDir::toNativeSeparators(GetPath()), reason.trimmed()));
    return false;
}

int CCompressTask::Run()
{
    if (m_pProgressDlg) {
        m_pProgressDlg->EnableCancel(false);
        m_pProgressDlg->Pump();
    }
    if (!Prepare())
        return 0;
    if (m_pProgressDlg) {
        m_pProgressDlg->SetTotal(m_nFolders + m_nUrls);
        m_pProgressDlg->EnableCancel(true);
    }
    return Compact();
}

bool CCompressTask::Prepare()
{
    const QFileInfo info(GetPath());
    m_strDirectory = QDir::toNativeSeparators(info.absolutePath() + u'/');
    m_strFileName = info.fileName();
    // Through a symbolic link, the file it names is the one compacted and replaced; the link stays.
    m_strTarget = GetPath().isEmpty() ? QString() : info.canonicalFilePath();
    const QByteArray path = QFile::encodeName(m_strTarget);
    if (m_strTarget.isEmpty() || ::stat(path.constData(), &m_original) != 0 || !S_ISREG(m_original.st_mode))
        return Fail(QStringLiteral("its status can not be read (%1).").arg(SystemError()));
    // Changes still in the WAL are the file's latest.
    m_modified = m_original.st_mtim;
    struct stat wal = {};
    if (::stat(path + "-wal", &wal) == 0 && wal.st_size > 0 && Later(wal.st_mtim, m_modified))
        m_modified = wal.st_mtim;

    // Beside the document, so that one rename puts it in place.
    // What killed runs left is removed first; a run still going holds its file locked.
    nxdb::RemoveSiblingLeftovers(m_strTarget, {kTempTag});
    QString notMade;
    m_nTempFd = nxdb::MakeSiblingFile(m_strTarget, kTempTag, &m_strTemp, &notMade);
    if (m_nTempFd < 0)
        return Fail(QStringLiteral("no new file can be made in its folder (%1).").arg(notMade));
    QFile temp;
    if (!temp.open(m_nTempFd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return Fail(QStringLiteral("the new file can not be written (%1).").arg(temp.errorString()));
    const QByteArray bytes = TemplateDatabaseBytes();
    if (bytes.isEmpty() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        const QString reason =
            bytes.isEmpty() ? QStringLiteral("the document template is missing") : temp.errorString();
        temp.close();
        return Fail(QStringLiteral("the new file can not be written (%1).").arg(reason));
    }
    temp.close();

    if (!OpenCopy())
        return false;
    // The copy is thrown away on any failure and flushed once at the end, so it keeps no journal
    // on disk.
    if (!Exec(QStringLiteral("PRAGMA main.journal_mode=MEMORY")) ||
        !Exec(QStringLiteral("PRAGMA main.synchronous=OFF")))
        return Fail(DbError());
    QString reason;
    if (!CNXDBRecord::AddDeletedRowFunction(m_pCopy, &reason) || !PrepareCopy(m_pCopy, &reason))
        return Fail(reason);

    // One snapshot for the counts, the copy and its checks; the write lock on the document keeps
    // every other writer out until the copy is complete.
    if (!Exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(QStringLiteral("the file is in use (%1).").arg(DbError()));
    QString notCounted;
    m_nFolders = int(Scalar(QStringLiteral("select count(*) from src.kt_type"), &notCounted));
    m_nUrls = int(Scalar(QStringLiteral("select count(*) from src.kt_url"), &notCounted));
    m_nFiles = int(Scalar(QStringLiteral("select count(*) from src.kt_file"), &notCounted));
    if (m_nFolders < 0 || m_nUrls < 0 || m_nFiles < 0)
        return Fail(QStringLiteral("it is not a document file (%1).").arg(notCounted));
    return true;
}

bool CCompressTask::OpenCopy()
{
    if (sqlite3_open_v2(QFile::encodeName(m_strTemp).constData(), &m_pCopy, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return Fail(QStringLiteral("the new file does not open (%1).").arg(DbError()));
    sqlite3_busy_timeout(m_pCopy, kBusyTimeoutMs);
    // A cache that holds the copy whole while its indexes are built and checked.
    if (!Exec(QStringLiteral("PRAGMA cache_size=-65536")))
        return Fail(DbError());
    const QByteArray path = QFile::encodeName(m_strTarget);
    sqlite3_stmt* attach = nullptr;
    bool attached =
        sqlite3_prepare_v2(m_pCopy, "ATTACH DATABASE ?1 AS src", -1, &attach, nullptr) == SQLITE_OK;
    if (attached) {
        sqlite3_bind_text(attach, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        attached = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    if (!attached)
        return Fail(QStringLiteral("the file does not open (%1).").arg(DbError()));
    return true;
}

bool CCompressTask::CloseCopy()
{
    if (sqlite3_close(m_pCopy) != SQLITE_OK)
        return Fail(QStringLiteral("the copy can not be closed (%1).").arg(DbError()));
    m_pCopy = nullptr;
    return true;
}

int CCompressTask::Compact()
{
    if (!m_pCopy)
        return 0;
    if (!CopyTables() || !CheckCopy())
        return 0;
    if (m_bCancel) {
        Fail(QString());
        return 0;
    }
    return Replace() ? 1 : 0;
}

bool CCompressTask::CopyTables()
{
    if (m_pProgressDlg)
        m_pProgressDlg->Pump();
    // The file keeps its own database password.
    if (!Exec(QStringLiteral("delete from main.nxdb_guard; insert into main.nxdb_guard (salt, digest) "
                             "select salt, digest from src.nxdb_guard")))
        return Fail(DbError());
    // The indexes are built once the rows are in, from sorted keys instead of row by row.
    QStringList names;
    QStringList indexes;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(
            m_pCopy, "select name, sql from main.sqlite_master where type = 'index' and sql is not null", -1,
            &list, nullptr) == SQLITE_OK) {
        while (sqlite3_step(list) == SQLITE_ROW) {
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
            indexes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
        }
    }
    if (sqlite3_finalize(list) != SQLITE_OK)
        return Fail(DbError());
    for (const QString& name : names) {
        if (!Exec(QStringLiteral("drop index main.%1").arg(Quoted(name))))
            return Fail(DbError());
    }
    if (!CopyTable("kt_file", nullptr, false) ||
        !(Exec(QStringLiteral("update main.kt_file set file_id = 1")) || Fail(DbError())) ||
        !CopyTable("kt_type", "type_name", true) || !CopyTable("kt_url", "url_name", true))
        return false;
    for (const QString& index : indexes) {
        if (!Exec(index))
            return Fail(DbError());
    }
    return true;
}

bool CCompressTask::CopyTable(const char* tableName, const char* nameColumn, bool flagged)
{
    const QString table = QLatin1String(tableName);
    const auto columnsOf = [this](const QString& schema, const QString& name) {
        QStringList columns;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, name).toUtf8();
        if (sqlite3_prepare_v2(m_pCopy, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
        sqlite3_finalize(stmt);
        return columns;
    };
    const QStringList source = columnsOf(QStringLiteral("src"), table);
    const QStringList target = columnsOf(QStringLiteral("main"), table);
    const QSet<QString> known(target.begin(), target.end());
    QStringList into;
    QStringList from;
    for (const QString& column : source) {
        // A column the template does not know would be lost.
        if (!known.contains(column))
            return Fail(QStringLiteral("its table %1 has a column %2 that a new document file does not have.")
                            .arg(table, column));
        into << Quoted(column);
        from << (flagged && column == QLatin1String("edit_flag") ? QStringLiteral("'A'")
                                                                 : QStringLiteral("s.") + Quoted(column));
    }
    if (into.isEmpty())
        return Fail(QStringLiteral("it has no table %1.").arg(table));
    if (!Exec(QStringLiteral("delete from main.%1").arg(table)))
        return Fail(DbError());

    // Rows the program hides are left out; the rest keep their order, their keys and their values.
    const QString kept = flagged ? QStringLiteral(" and ") + kKeptRows.arg(QStringLiteral("s.")) : QString();
    const QString insert =
        QStringLiteral("insert into main.%1 (%2) select %3 from src.%1 s where s.rowid > ?1 and "
                       "s.rowid <= ?2%4 order by s.rowid")
            .arg(table, into.join(u','), from.join(u','), kept);
    const QString chunkEnd =
        QStringLiteral(
            "select max(rowid) from (select rowid from src.%1 where rowid > ?1 order by rowid limit %2)")
            .arg(table)
            .arg(kChunkRows);
    const QString lastName =
        nameColumn
            ? QStringLiteral("select %1 from src.%2 where rowid <= ?1%3 order by rowid "
                             "desc limit 1")
                  .arg(QLatin1String(nameColumn), table, QStringLiteral(" and ") + kKeptRows.arg(QString()))
            : QString();
    sqlite3_stmt* end = nullptr;
    sqlite3_stmt* copy = nullptr;
    sqlite3_stmt* name = nullptr;
    const auto done = [&](bool ok) {
        sqlite3_finalize(end);
        sqlite3_finalize(copy);
        sqlite3_finalize(name);
        return ok;
    };
    if (sqlite3_prepare_v2(m_pCopy, chunkEnd.toUtf8().constData(), -1, &end, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_pCopy, insert.toUtf8().constData(), -1, &copy, nullptr) != SQLITE_OK ||
        (nameColumn &&
         sqlite3_prepare_v2(m_pCopy, lastName.toUtf8().constData(), -1, &name, nullptr) != SQLITE_OK))
        return done(Fail(DbError()));

    sqlite3_int64 from_rowid = std::numeric_limits<sqlite3_int64>::min();
    for (;;) {
        if (nameColumn && m_bCancel)
            return done(Fail(QString()));
        sqlite3_bind_int64(end, 1, from_rowid);
        if (sqlite3_step(end) != SQLITE_ROW)
            return done(Fail(DbError()));
        const bool more = sqlite3_column_type(end, 0) != SQLITE_NULL;
        const sqlite3_int64 to_rowid = sqlite3_column_int64(end, 0);
        sqlite3_reset(end);
        if (!more)
            return done(true);
        sqlite3_bind_int64(copy, 1, from_rowid);
        sqlite3_bind_int64(copy, 2, to_rowid);
        const bool copied = sqlite3_step(copy) == SQLITE_DONE;
        sqlite3_reset(copy);
        if (!copied)
            return done(Fail(DbError()));
        from_rowid = to_rowid;
        if (!nameColumn)
            continue;
        // The kt_file row moves no bar; folders and bookmarks do.
        m_nCounter += sqlite3_changes(m_pCopy);
        if (!m_pProgressDlg)
            continue;
        QString item;
        sqlite3_bind_int64(name, 1, to_rowid);
        if (sqlite3_step(name) == SQLITE_ROW)
            item = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(name, 0)));
        sqlite3_reset(name);
        m_pProgressDlg->SetTexts(m_strDirectory, m_strFileName, item);
        if (const int total = m_pProgressDlg->GetTotal(); total != 0)
            m_pProgressDlg->SetPos(int(qint64(m_nCounter) * 100 / total));
        Pump();
    }
}

QString CCompressTask::CopyDamage(sqlite3* copy)
{
    const auto first = [copy](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        QString result;
        if (sqlite3_prepare_v2(copy, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(copy));
        sqlite3_finalize(stmt);
        return result;
    };
    // SQLite's structural check: every page of every table and index parses and is used once (a
    // leaf that two inner pages point at, a free list that names pages in use), keys are in order
    // and every record's header is sound. Its first finding, without the line naming the schema.
    if (const QString result = first("PRAGMA main.quick_check"); result != QLatin1String("ok")) {
        for (const QString& line : result.split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("***")))
                return line.trimmed();
        }
        return result;
    }
    // The guard table has no index to count it by, and without its row the file does not open.
    if (first("select (select count(*) from main.nxdb_guard) = (select count(*) from src.nxdb_guard) and "
              "exists (select 1 from main.nxdb_guard) and not exists (select salt, digest from "
              "src.nxdb_guard except select salt, digest from main.nxdb_guard)") != QLatin1String("1"))
        return QStringLiteral("it does not hold the file's database password");

    // Each index must hold one entry per row of its table, which that check does not look at: an
    // index built short shows here. An index keeps entries in its inner pages as well, a table
    // only in its leaves; every copied table has an index.
    sqlite3_stmt* walk = nullptr;
    if (sqlite3_prepare_v2(
            copy,
            "select m.type, m.name, m.tbl_name, sum(case when m.type = 'index' or d.pagetype = "
            "'leaf' then d.ncell else 0 end) from dbstat('main') d join main.sqlite_master m "
            "on m.name = d.name group by m.name",
            -1, &walk, nullptr) != SQLITE_OK) {
        // Without SQLite's page walker, its full check, which compares each index with its table.
        sqlite3_finalize(walk);
        const QString result = first("PRAGMA main.integrity_check");
        return result == QLatin1String("ok") ? QString() : result;
    }
    QHash<QString, qint64> rows;
    QList<std::pair<QString, qint64>> indexes; // table, entries
    QStringList names;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(walk)) == SQLITE_ROW) {
        const auto text = [walk](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(walk, column)));
        };
        if (text(0) == QLatin1String("table")) {
            rows.insert(text(1), sqlite3_column_int64(walk, 3));
        } else {
            names << text(1);
            indexes.append({text(2), sqlite3_column_int64(walk, 3)});
        }
    }
    const QString error = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(copy));
    sqlite3_finalize(walk);
    if (!error.isEmpty())
        return error;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (indexes[i].second != rows.value(indexes[i].first, -1))
            return QStringLiteral("its index %1 holds %2 entries for %3 rows")
                .arg(names[i])
                .arg(indexes[i].second)
                .arg(rows.value(indexes[i].first, -1));
    }
    return QString();
}

bool CCompressTask::CheckCopy()
{
    // What the copy must hold, read from the snapshot it was copied from.
    const QString keptRows = QStringLiteral("select count(*) from src.%1 where ") + kKeptRows.arg(QString());
    QString notCounted;
    const qint64 folders = Scalar(keptRows.arg(QStringLiteral("kt_type")), &notCounted);
    const qint64 urls = Scalar(keptRows.arg(QStringLiteral("kt_url")), &notCounted);
    if (folders < 0 || urls < 0)
        return Fail(notCounted);
    if (!Exec(QStringLiteral("COMMIT")))
        return Fail(QStringLiteral("the copy can not be stored (%1).").arg(DbError()));
    // In the journal mode the program opens documents with, so that opening it writes nothing and
    // the times it is given stay.
    if (!Exec(QStringLiteral("DETACH DATABASE src")) || !Exec(QStringLiteral("PRAGMA main.journal_mode=WAL")))
        return Fail(QStringLiteral("the copy can not be stored (%1).").arg(DbError()));
    if (!CloseCopy())
        return false;
    // The disk starts on the copy while it is read back. Only a hint: the flush before the rename
    // waits for these writes and is the one that reports a failure.
    ::sync_file_range(m_nTempFd, 0, 0, SYNC_FILE_RANGE_WRITE);

    // The copy as it lies in the file, not as the connection that wrote it remembers it: a
    // connection of its own, with nothing in its cache, reads every page back.
    if (!OpenCopy())
        return false;
    QString damage;
    const qint64 copiedFolders = Scalar(QStringLiteral("select count(*) from main.kt_type"), &damage);
    const qint64 copiedUrls = Scalar(QStringLiteral("select count(*) from main.kt_url"), &damage);
    const qint64 copiedFiles = Scalar(QStringLiteral("select count(*) from main.kt_file"), &damage);
    if (copiedFolders < 0 || copiedUrls < 0 || copiedFiles < 0)
        return Fail(QStringLiteral("the copy is damaged (%1).").arg(damage));
    if (folders != copiedFolders || urls != copiedUrls || copiedFiles != m_nFiles)
        return Fail(QStringLiteral("the copy holds %1 of %2 folders and %3 of %4 bookmarks.")
                        .arg(copiedFolders)
                        .arg(folders)
                        .arg(copiedUrls)
                        .arg(urls));
    damage = CopyDamage(m_pCopy);
    if (!damage.isEmpty())
        return Fail(QStringLiteral("the copy is damaged (%1).").arg(damage));
    return CloseCopy();
}

bool CCompressTask::Replace()
{
    const QByteArray temp = QFile::encodeName(m_strTemp);
    const QByteArray path = QFile::encodeName(m_strTarget);
    if (::chmod(temp.constData(), m_original.st_mode & 07777) != 0)
        return Fail(QStringLiteral("the new file's mode can not be set (%1).").arg(SystemError()));
    // The owner only where the system lets us; a user's own file keeps it anyway.
    if (m_original.st_uid != ::geteuid() || m_original.st_gid != ::getegid()) {
        if (::chown(temp.constData(), m_original.st_uid, m_original.st_gid) != 0)
            qWarning("The compacted %s keeps its new owner: %s", path.constData(), strerror(errno));
    }
    const struct timespec times[2] = {m_original.st_atim, m_modified};
    if (::utimensat(AT_FDCWD, temp.constData(), times, 0) != 0)
        return Fail(QStringLiteral("the new file's times can not be set (%1).").arg(SystemError()));
    if (!SyncPath(m_strTemp, O_RDONLY))
        return Fail(QStringLiteral("the new file can not be written to disk (%1).").arg(SystemError()));

    // The progress pumps let time pass since the copy was begun: only the file that was copied may
    // be replaced, not one that took its name meanwhile. Checked while the document is still open,
    // since opening it again would open whatever the name holds now.
    struct stat now = {};
    if (::stat(path.constData(), &now) != 0 || now.st_dev != m_original.st_dev ||
        now.st_ino != m_original.st_ino)
        return Fail(QStringLiteral("another file took its place while it was compacted."));
    // Nobody may go on with the old file, nor leave its WAL to be read with the new one.
    if (m_pConnections)
        m_pConnections->CloseDocument();
    const auto reopen = [this] {
        QString error;
        if (m_pConnections && !m_pConnections->ReopenDocument(&error))
            SetFailure(QStringLiteral("The file %1 can not be opened again: %2")
                           .arg(QDir::toNativeSeparators(GetPath()), error));
    };
    // Another process that holds the file open, even idle with an empty WAL or with nothing read,
    // would go on writing into the old file once it is replaced. Only now that this process holds
    // no connection to the file may a descriptor of it be opened and closed again; and any
    // descriptor of this process still on it belongs to a connection that was not let go.
    QString notTold;
    struct stat wal = {};
    const bool walInUse = ::stat(path + "-wal", &wal) == 0 && wal.st_size > 0;
    std::optional<bool> held = walInUse ? std::optional<bool>(true) : LockedElsewhere(path, &notTold);
    if (held == false)
        held = LockedElsewhere(path + "-shm", &notTold);
    if (held == false)
        held = OpenAnywhere(path, &notTold);
    if (held != false) {
        Fail(held ? QStringLiteral("it is still in use by another program.")
                  : QStringLiteral("whether another program uses it can not be told (%1).").arg(notTold));
        reopen();
        return false;
    }
    QFile::remove(QFile::decodeName(path + "-wal"));
    QFile::remove(QFile::decodeName(path + "-shm"));
    if (std::rename(temp.constData(), path.constData()) != 0) {
        Fail(QStringLiteral("the new file can not take its place (%1).").arg(SystemError()));
        reopen();
        return false;
    }
    m_strTemp.clear();
    // Before anything opens the file again.
    ReleaseTemp();
    // The rename itself must reach the disk too.
    SyncPath(QFileInfo(m_strTarget).absolutePath(), O_RDONLY | O_DIRECTORY);
    reopen();
    return true;
}
