// Compacting a document of 2,000 folders and 50,000 bookmarks (one in ten deleted), printed
// beside a floor measured in the same run: SQLite's own VACUUM INTO of the same file, then what
// the compaction must do with its copy besides making it (the check of the copy read back from
// the file through a connection of its own, one flush to disk, the rename over a file, made to
// last). The goals are one second and 1.5 times that floor; VACUUM INTO copies every index in its
// stored order where the compaction, leaving rows out, has to sort each one anew.

#include "exchange/CompressTask.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "resources/TemplateDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFolders = 2000;
constexpr int kBookmarks = 50000;
constexpr int kRuns = 5;
constexpr double kGoalSeconds = 1.0;
constexpr double kGoalRatio = 1.5;

bool MakeDocument(const QString& path)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return false;
    const QByteArray sql =
        QStringLiteral(
            "BEGIN;"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
            "insert into kt_type (type_id, type_name, parent_id) "
            "select 1000000 + i, 'Folder ' || i, case when i < 20 then 0 else 1000000 + i % 20 end from n;"
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < %2) "
            "insert into kt_url (url_id, url_name, url_address, url_type_id, url_level, url_notes, "
            "url_keywords, "
            "edit_flag) select 1000000 + i, 'Bookmark ' || i || ' about topic ' || (i % 97), "
            "'http://www.example' || (i % 97) || '.test/page/' || i || '.html', 1000000 + i % %3, i % 6, "
            "'A note on page ' || i, 'news,tech', case when i % 10 = 0 then 'D' else 'E' end from n;"
            "COMMIT;")
            .arg(kFolders - 1)
            .arg(kBookmarks - 1)
            .arg(kFolders)
            .toUtf8();
    char* message = nullptr;
    const bool ok = sqlite3_exec(db.GetHandle(), sql.constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", message);
    sqlite3_free(message);
    return ok;
}

bool Run(sqlite3* db, const char* sql, const QByteArray& name)
{
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// What the compaction has to do besides its copy, on a copy made by VACUUM INTO: the check of the
// copy as it lies in the file, one flush of it to disk, and its rename over the file it replaces,
// made to last; -1 when any of it fails. VACUUM INTO itself does not flush, as the copy does not.
double VacuumIntoAndCheck(const QString& path, const QString& target, const QString& replaced)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    QFile placeholder(replaced);
    if (!placeholder.open(QIODevice::WriteOnly))
        return -1;
    placeholder.close();
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    int fd = -1;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) == SQLITE_OK &&
              Run(db, "VACUUM INTO ?1", QFile::encodeName(target));
    sqlite3_close(db);
    db = nullptr;
    // As the compaction does, the disk starts on the copy while it is checked.
    if (ok && (fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC)) >= 0) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
    if (ok) {
        sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The same cache the compaction's check has, empty at the start.
        ok = sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr) == SQLITE_OK &&
             Run(db, "ATTACH DATABASE ?1 AS src", QFile::encodeName(path));
        if (ok) {
            const QString damage = CCompressTask::CopyDamage(db);
            if (!damage.isEmpty())
                std::fprintf(stderr, "the vacuumed copy: %s\n", qPrintable(damage));
            ok = damage.isEmpty();
        }
        sqlite3_close(db);
    }
    ok = ok && SyncPath(target, O_RDONLY) &&
         std::rename(QFile::encodeName(target).constData(), QFile::encodeName(replaced).constData()) == 0 &&
         SyncPath(QFileInfo(replaced).absolutePath(), O_RDONLY | O_DIRECTORY);
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bookmarks.kt"));
    if (!MakeDocument(source)) {
        std::fprintf(stderr, "cannot make the document\n");
        return 1;
    }
    const QString work = dir.filePath(QStringLiteral("work.kt"));
    std::vector<double> compacts, floors;
    for (int run = 0; run < kRuns; ++run) {
        // Every run compacts the same uncompacted file.
        QFile::remove(work);
        if (!QFile::copy(source, work))
            return 1;
        QElapsedTimer timer;
        timer.start();
        CCompressTask task;
        task.m_strPath = work;
        if (task.Run() != 1) {
            std::fprintf(stderr, "%s\n", qPrintable(task.GetOutcomeMessage()));
            return 1;
        }
        compacts.push_back(timer.nsecsElapsed() / 1e9);
        const double floor = VacuumIntoAndCheck(source, dir.filePath(QStringLiteral("vacuum.kt")),
                                                dir.filePath(QStringLiteral("vacuumed.kt")));
        if (floor < 0)
            return 1;
        floors.push_back(floor);
    }
    const double compact = Median(compacts);
    const double floor = Median(floors);
    std::printf("compact of %d folders and %d bookmarks, median of %d runs\n", kFolders, kBookmarks, kRuns);
    std::printf("  floor (VACUUM INTO, the copy's check from the file, its flush and rename): %.3f s\n",
                floor);
    std::printf("  compact: %.3f s, ratio to the floor %.2f (goal %.1f) %s\n", compact, compact / floor,
                kGoalRatio, compact / floor <= kGoalRatio ? "within the goal" : "MISSED");
    std::printf("  compact: %.3f s, ratio to %.1f s %.2f %s\n", compact, kGoalSeconds, compact / kGoalSeconds,
                compact <= kGoalSeconds ? "within the goal" : "MISSED");
    return 0;
}
