// Listing a 10,000-bookmark folder of a 50,000-bookmark document in the URL list (model filled
// and the view laid out, offscreen), then a header sort of the same list. Each figure is printed
// beside the floor measured in the same run: the folder's SELECT stepped through raw SQLite, and
// a plain sort of the same texts.

#include "bench/BenchDocument.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/KestroView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int kListedFolder = 3;
constexpr int kRuns = 5;

} // namespace

int main(int argc, char* argv[])
{
    DefaultToOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = MakeDocumentIn(dir);
    if (path.isEmpty())
        return 1;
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
        // The one paint a user waits for, as the event loop makes it (a repaint() before it would
        // paint the list twice), and whatever the views left for later.
        QApplication::processEvents();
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
    Report("folder listed (model + layout):", Median(listing), "SELECT stepped, texts read:", Median(raw),
           100, 1.3);
    Report("header sort by name:", Median(sorting), "plain sort of the texts:", Median(plainSorts), 100);
    return 0;
}
