// Scan for Duplicates on a 50,000-bookmark document in which every fifth bookmark repeats an
// earlier address (some in another letter case) and stale marks are left over. Printed beside one
// plain SQL statement doing the same marking in the same run, on an identical copy.

#include "bench/BenchDocument.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "store/UrlStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFolders = 5;
constexpr int kPerFolder = 10000;
constexpr int kRuns = 5;
constexpr double kGoalMs = 500;

// Each live row (edit flag neither 'D' nor 'X') is marked 'Y' when a live row with a smaller
// url_id has an address equal to its own under =, else 'N'. Rows flagged 'D' or 'X' keep whatever
// mark they had.
const char* const kPlainMarking =
    "update kt_url set url_isduplicated = case when exists (select 1 from kt_url k "
    "where k.url_address = kt_url.url_address and k.url_id < kt_url.url_id "
    "and k.edit_flag not in ('D', 'X')) then 'Y' else 'N' end where edit_flag not in ('D', 'X')";

// Runs one statement. On failure it prints the statement with SQLite's message and frees that
// message.
bool Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message);
    sqlite3_free(message);
    return false;
}

// Each row whose id is a multiple of 5 and at least 1000003 takes the address of the row three ids
// below it; for example, 1000005 copies 1000002. Every 35th address is then upper-cased, every
// seventh row gets a stale 'Y', and every 97th is flagged deleted. The scan must therefore handle
// case, old marks and deleted rows.
bool AddDuplicates(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const bool ok =
        Exec(db, "update kt_url set url_address = (select k.url_address from kt_url k where k.url_id = "
                 "kt_url.url_id - 3) where url_id % 5 = 0 and url_id >= 1000003") &&
        Exec(db, "update kt_url set url_address = upper(url_address) where url_id % 35 = 0") &&
        Exec(db, "update kt_url set url_isduplicated = 'Y' where url_id % 7 = 1") &&
        Exec(db, "update kt_url set edit_flag = 'D' where url_id % 97 = 2");
    sqlite3_close(db);
    return ok;
}

// The marks of every row, in id order, to check that both ways agree.
QByteArray Marks(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select url_isduplicated from kt_url order by url_id", -1, &stmt, nullptr);
    QByteArray marks;
    // The marks are concatenated in id order, so two files compare equal only when every row
    // carries the same mark.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        marks += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return marks;
}

double PlainStatement(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    QElapsedTimer timer;
    timer.start();
    // The timer covers the commit as well, so the time includes writing the marks back to the
    // file, just as the scan's time does.
    const bool ok = Exec(db, "begin") && Exec(db, kPlainMarking) && Exec(db, "commit");
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ok ? ms : -1;
}

double Scan(const QString& path)
{
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return -1;
    QElapsedTimer timer;
    timer.start();
    QString error;
    // Only the marking is timed, not opening the document.
    if (!kestro::MarkDuplicateUrls(&db, nullptr, &error)) {
        std::fprintf(stderr, "scan: %s\n", qPrintable(error));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("master.kt"));
    // The master is built once; each run then works on fresh copies, so no run sees marks left by
    // an earlier one.
    if (!bench::MakeDocument(master, kFolders, kPerFolder) || !AddDuplicates(master)) {
        std::fprintf(stderr, "cannot make the document\n");
        return 1;
    }
    std::vector<double> scans, plain;
    // Run -1 warms the caches and is not counted; each run starts from a fresh copy.
    for (int run = -1; run < kRuns; ++run) {
        // Names use run + 1, so the warm-up run writes scan-0 and plain-0.
        const QString a = dir.filePath(QStringLiteral("scan-%1.kt").arg(run + 1));
        const QString b = dir.filePath(QStringLiteral("plain-%1.kt").arg(run + 1));
        if (!QFile::copy(master, a) || !QFile::copy(master, b))
            return 1;
        const double scanned = Scan(a);
        const double stated = PlainStatement(b);
        if (scanned < 0 || stated < 0)
            return 1;
        // The warm-up run is checked too, so a disagreement fails the bench even though that run's
        // times are dropped.
        if (Marks(a) != Marks(b)) {
            std::fprintf(stderr, "the scan and the plain statement disagree\n");
            return 1;
        }
        if (run >= 0) {
            scans.push_back(scanned);
            plain.push_back(stated);
        }
    }
    const double ms = bench::Median(scans);
    const double floor = bench::Median(plain);
    std::printf("Scan for Duplicates, 50,000 bookmarks (10,000 repeats), median of %d runs\n", kRuns);
    // The ratio is printed as 0 when the plain statement's time is not positive, so there is never
    // a division by zero.
    std::printf("%-28s %7.1f ms   %-26s %7.1f ms   ratio %5.2f   goal <= %.0f ms: %s\n",
                "duplicate scan:", ms, "one plain UPDATE:", floor, floor > 0 ? ms / floor : 0.0, kGoalMs,
                ms <= kGoalMs ? "met" : "MISSED");
    return 0;
}
