// Compacting a document of 2,000 folders and 50,000 bookmarks (one in ten deleted), printed
// beside SQLite's own VACUUM INTO of the same file in the same run, and the ratio. The goals are
// one second and 1.5 times VACUUM INTO, which copies every index in its stored order where the
// compaction, leaving rows out, has to sort each one anew.

#include "exchange/CompressTask.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "resources/TemplateDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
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

double VacuumInto(const QString& path, const QString& target)
{
    QFile::remove(target);
    sqlite3* db = nullptr;
    QElapsedTimer timer;
    timer.start();
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr) == SQLITE_OK;
    const QByteArray name = QFile::encodeName(target);
    if (ok) {
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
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
    std::vector<double> compacts, vacuums;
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
        const double vacuum = VacuumInto(source, dir.filePath(QStringLiteral("vacuum.kt")));
        if (vacuum < 0)
            return 1;
        vacuums.push_back(vacuum);
    }
    const double compact = Median(compacts);
    const double vacuum = Median(vacuums);
    std::printf("compact of %d folders and %d bookmarks, median of %d runs\n", kFolders, kBookmarks, kRuns);
    std::printf("  compact:      %.3f s (goal %.1f s) %s\n", compact, kGoalSeconds,
                compact <= kGoalSeconds ? "within the goal" : "over the goal");
    std::printf("  VACUUM INTO:  %.3f s\n", vacuum);
    std::printf("  ratio:        %.2f (goal %.1f) %s\n", compact / vacuum, kGoalRatio,
                compact / vacuum <= kGoalRatio ? "within the goal" : "MISSED");
    return 0;
}
