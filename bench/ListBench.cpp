// Listing a 10,000-bookmark folder of a 50,000-bookmark document in the URL list (model filled
// and the view laid out, offscreen), then a header sort of the same list. Each figure is printed
// beside the floor measured in the same run: the folder's SELECT stepped through raw SQLite, and
// a plain sort of the same texts.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "resources/TemplateDatabase.h"
#include "store/KestroView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFolders = 5;
constexpr int kPerFolder = 10000;
constexpr int kListedFolder = 3;
constexpr int kRuns = 5;

bool MakeDocument(const QString& path)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int folder = 1; folder <= kFolders; ++folder) {
        if (!rs.Open(
                QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'F%1', 0)")
                    .arg(folder)))
            return false;
    }
    // Folders interleaved, as bookmarks added over time would be.
    for (int i = 0; i < kFolders * kPerFolder; ++i) {
        const int id = 1000000 + i;
        if (!rs.Open(QStringLiteral(
                         "insert into kt_url (url_id, url_name, url_address, url_type_id, url_level, "
                         "url_notes, url_keywords, url_authname) values (%1, 'Bookmark %2 about topic %3', "
                         "'http://www.example%3.test/page/%2.html', %4, %5, 'A note on page %2', "
                         "'news,tech,%3', 'user%5')")
                         .arg(id)
                         .arg((i * 7919) % 100000)
                         .arg(i % 97)
                         .arg(i % kFolders + 1)
                         .arg(i % 6)))
            return false;
    }
    return db.CommitTrans();
}

// The floor of a listing: the same SELECT, every field read as text.
double RawSelect(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    std::vector<QString> texts;
    texts.reserve(size_t(kPerFolder) * 10);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
    }
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, double ms, const char* floorName, double floorMs, double goal,
            double goalRatio = 0)
{
    const double ratio = floorMs > 0 ? ms / floorMs : 0.0;
    const bool met = ms <= goal && (goalRatio <= 0 || ratio <= goalRatio);
    std::printf("%-34s %7.1f ms   %-26s %7.1f ms   ratio %5.1f   goal <= %.0f ms", what, ms, floorName,
                floorMs, ratio, goal);
    if (goalRatio > 0)
        std::printf(", ratio <= %.1f", goalRatio);
    std::printf(": %s\n", met ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.kt"));
    if (!MakeDocument(path)) {
        std::fprintf(stderr, "cannot make the document\n");
        return 1;
    }
    const auto connection = std::make_shared<CNXDBConnect>();
    const SFileRef file{1, connection};
    if (!connection->OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return 1;

    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    std::vector<double> listing, sorting, plainSorts, raw;
    // Run -1 warms the caches and is not counted.
    for (int run = -1; run < kRuns; ++run) {
        // A new view each run: the folder is listed in stored order, no sort in force.
        CKestroView view(nullptr, &settings);
        view.resize(1000, 700);
        view.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        if (!view.OnFolderSelected(file, kListedFolder, QStringLiteral("F\\F3\\")))
            return 1;
        view.GetDetailsView()->doItemsLayout();
        view.GetDetailsView()->viewport()->repaint();
        QApplication::processEvents(); // whatever the views left for later, the hidden icon view's too
        const double listed = timer.nsecsElapsed() / 1e6;
        if (view.GetModel().rowCount() != kPerFolder) {
            std::fprintf(stderr, "listed %d rows\n", view.GetModel().rowCount());
            return 1;
        }

        const double rawSelect = RawSelect(path, view.GetSelectSql());

        timer.restart();
        view.SortList(0, run % 2 == 0);
        view.GetDetailsView()->viewport()->repaint();
        const double sorted = timer.nsecsElapsed() / 1e6;

        std::vector<QString> names;
        for (int row = 0; row < view.GetModel().rowCount(); ++row)
            names.push_back(view.GetModel().CellText(row, 0));
        timer.restart();
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        const double plainSort = timer.nsecsElapsed() / 1e6;
        if (run >= 0) {
            listing.push_back(listed);
            raw.push_back(rawSelect);
            sorting.push_back(sorted);
            plainSorts.push_back(plainSort);
        }
    }

    std::printf("10,000-bookmark folder of a 50,000-bookmark file, median of %d runs\n", kRuns);
    Report("folder listed (model + layout):", Median(listing), "raw SQLite SELECT:", Median(raw), 100, 1.3);
    Report("header sort by name:", Median(sorting), "plain sort of the texts:", Median(plainSorts), 100);
    return 0;
}
