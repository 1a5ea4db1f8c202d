// A whole-file search of the 50,000-bookmark document, from the start of the search to the hits
// shown in the URL list (query, matching, one model reset, the view laid out, offscreen): once
// with criteria every bookmark meets and once with a text that few do. Each figure is printed
// beside the floor measured in the same run: the search's own SELECT stepped through raw SQLite,
// the searched name read of every row and every column's text of the rows that hold the text.

#include "bench/BenchDocument.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/BMDBTree.h"
#include "store/KestroView.h"
#include "store/UrlSearch.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace bench;

constexpr int kRuns = 5;

struct SCase
{
    const char* what;
    QString text;
};

} // namespace

int main(int argc, char* argv[])
{
    DefaultToOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = MakeDocumentIn(dir);
    if (path.isEmpty())
        return 1;
    CBMDBTree tree(nullptr, nullptr);
    if (!tree.OpenFile(path))
        return 1;
    CBMFolderNode* root = tree.FindFileRoot(0);
    const SFileRef file = tree.FileRefOf(root);

    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    const SCase cases[] = {
        {"broad (every bookmark):", QString()},
        {"narrow (a few bookmarks):", QStringLiteral("bookmark 7919")},
    };
    std::printf("whole-file search of a 50,000-bookmark file, start to list shown, median of %d runs\n",
                kRuns);
    for (const SCase& c : cases) {
        std::vector<double> searching, raw;
        long hits = 0;
        int rawRows = 0;
        // Run -1 warms the caches and is not counted.
        for (int run = -1; run < kRuns; ++run) {
            CKestroView view(nullptr, &settings);
            view.resize(1000, 700);
            view.show();
            QApplication::processEvents();

            QElapsedTimer timer;
            timer.start();
            UrlSearchCriteria criteria;
            criteria.scope = UrlSearchCriteria::kEntireFile;
            criteria.text = c.text;
            criteria.inName = true;
            CUrlSearch search;
            search.SetCriteria(criteria);
            search.SetFolderIds(kestro::SearchFolderIds(root, criteria.includeSubfolders), true);
            view.SetSearchOutput(search);
            SUrlSearchResult result = search.Run(file.Lock().get());
            std::reverse(result.hits.begin(), result.hits.end());
            view.ShowRows(file, std::move(result.hits));
            view.SetCaptionText(kestro::SearchResultCaption(view.GetModel().rowCount()));
            view.GetDetailsView()->doItemsLayout();
            QApplication::processEvents(); // the one paint, as the event loop makes it
            const double searched = timer.nsecsElapsed() / 1e6;
            if (!result.ok) {
                std::fprintf(stderr, "search failed: %s\n", qPrintable(result.error));
                return 1;
            }
            hits = view.GetModel().rowCount();
            const double floor = RawSelect(path, search.BuildSql(), &rawRows, "url_name", c.text.toUtf8());
            if (run >= 0) {
                searching.push_back(searched);
                raw.push_back(floor);
            }
        }
        std::printf("%s %ld hits of %d rows read\n", c.what, hits, rawRows);
        Report(c.what, Median(searching), "SELECT stepped, texts read:", Median(raw), 100, 1.3);
    }
    return 0;
}
