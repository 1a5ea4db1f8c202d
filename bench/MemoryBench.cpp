// Peak memory of the program with a 50,000-bookmark document: the real main window (offscreen)
// opens it, every folder is expanded, the largest folder (10,000 bookmarks) is listed, a search of
// the whole file lists every bookmark, and a Check All runs against a local server. Beside it the
// same steps on an empty document, each in a process of its own (this program started again with
// "empty" or "full" and the server's page address), so each peak is its own; the server stays in
// this first process.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "resources/TemplateDatabase.h"
#include "shell/CheckWiring.h"
#include "shell/CommandIds.h"
#include "shell/KestroApp.h"
#include "shell/MainFrame.h"
#include "shell/StorePanes.h"
#include "store/BMDBTree.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"
#include "store/UrlSearch.h"
#include "tests/support/LocalHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 4; // below each top folder
constexpr int kBookmarks = 50000;
constexpr int kLargest = 10000; // in the first top folder
constexpr double kGoalMb = 80.0;

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Exec(CNXDBRecordset& rs, const QString& sql)
{
    if (rs.Open(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(rs.GetLastError()));
    return false;
}

// Folders two levels deep; the largest folder first, the rest spread over every folder.
bool MakeDocument(const QString& path, int bookmarks, const QByteArray& server)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    if (bookmarks > 0 &&
        !Exec(rs, QStringLiteral(
                      "insert into kt_type (type_id, type_name, parent_id) with recursive "
                      "n(i) as (select 0 union all select i + 1 from n where i < %1) select 1000000 + i, "
                      "'Folder ' || i, case when i < %2 then 0 else 1000000 + (i - %2) / %3 end from n")
                      .arg(kTopFolders * (1 + kSubFolders) - 1)
                      .arg(kTopFolders)
                      .arg(kSubFolders)))
        return false;
    if (bookmarks > 0 &&
        !Exec(rs, QStringLiteral(
                      "insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes, "
                      "url_keywords) with recursive n(i) as (select 0 union all select i + 1 from n "
                      "where i < %1) select 1000000 + i, 'Bookmark ' || i || ' about topic ' || (i % 97), "
                      "'%2' || i, case when i < %3 then 1000000 else 1000001 + i % %4 end, "
                      "'A note on page ' || i, 'news,tech,' || (i % 97) from n")
                      .arg(bookmarks - 1)
                      .arg(QString::fromUtf8(server))
                      .arg(kLargest)
                      .arg(kTopFolders * (1 + kSubFolders) - 1)))
        return false;
    return db.CommitTrans();
}

// The resident size now, for the step-by-step lines.
long CurrentKb()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Step(const char* what)
{
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "  %-28s resident %6.1f MB, peak %6.1f MB, heap in use %6.1f MB\n", what,
                 CurrentKb() / 1024.0, PeakKb() / 1024.0,
                 double(heap.uordblks + heap.hblkhd) / (1024 * 1024));
}

void ExpandAll(CTabClassView& view)
{
    view.expandAll();
    QApplication::processEvents();
}

// A search of the whole file for a text every bookmark's name holds, its hits shown in the list
// as the Search tab shows them; the rows listed.
int SearchWholeFile(CBMDBTree& tree, CKestroView& list)
{
    CBMFolderNode* root = tree.FindFileRoot(int(tree.GetFiles().size()) - 1);
    if (!root)
        return -1;
    UrlSearchCriteria criteria;
    criteria.text = QStringLiteral("about topic");
    criteria.inName = criteria.inUrl = criteria.inNotes = criteria.inKeywords = true;
    criteria.scope = UrlSearchCriteria::kEntireFile;
    const SFileRef file = tree.FileRefOf(root);
    const std::shared_ptr<CNXDBConnect> connection =
        tree.EnsureConnection(file.handle) ? file.Lock() : nullptr;
    CUrlSearch search;
    search.SetCriteria(criteria);
    search.SetFolderIds(kestro::SearchFolderIds(root, true), true);
    list.SetSearchOutput(search);
    SUrlSearchResult result = search.Run(connection.get());
    if (!result.ok) {
        std::fprintf(stderr, "the search failed: %s\n", qPrintable(result.error));
        return -1;
    }
    std::reverse(result.hits.begin(), result.hits.end());
    list.ShowRows(file, std::move(result.hits));
    QApplication::processEvents();
    return list.GetModel().rowCount();
}

// One run of the steps; prints "<peak KB> <seconds of the check>".
int RunSteps(bool full, const QByteArray& pageUrl)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kt"));
    if (!MakeDocument(path, full ? kBookmarks : 0, pageUrl))
        return 2;
    std::fprintf(stderr, "%s document:\n", full ? "50,000-bookmark" : "empty");
    Step("document made");

    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    settings.WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
    // The tip of the day would wait for a click at start.
    settings.WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1);
    CKestroApp app(std::make_unique<CSettingsStore>(registry));
    app.SetRegisterDocumentType(false);
    app.SetDefaultDocumentPath(dir.filePath(QStringLiteral("first/Bookmarks.kt")));
    CCheckWiring* wiring = nullptr;
    app.SetFrameReadyHook([&wiring](CMainFrame& frame) { wiring = CCheckWiring::Install(frame); });
    if (!app.InitInstance({QStringLiteral("kestro"), path}, dir.filePath(QStringLiteral("run"))) || !wiring)
        return 3;
    app.MainFrame()->show();
    Step("opened");
    auto* view = qobject_cast<CTabClassView*>(app.MainFrame()->FolderView());
    if (!view)
        return 3;
    ExpandAll(*view);
    Step("every folder expanded");
    CBMDBTree& tree = view->GetTree();
    const int file = int(tree.GetFiles().size()) - 1;
    if (CBMFolderNode* largest = tree.FindFolderItem(1000000, true, tree.FindFileRoot(file)))
        view->SelectItem(largest);
    QApplication::processEvents();
    const int listed = app.StorePanes() ? app.StorePanes()->UrlList()->GetModel().rowCount() : -1;
    if (full && listed != kLargest) {
        std::fprintf(stderr, "the largest folder lists %d rows\n", listed);
        return 4;
    }

    Step("largest folder listed");
    const int hits = SearchWholeFile(tree, *app.StorePanes()->UrlList());
    if (hits != (full ? kBookmarks : 0)) {
        std::fprintf(stderr, "the search lists %d rows\n", hits);
        return 4;
    }
    Step("searched");
    QElapsedTimer timer;
    timer.start();
    if (!app.MainFrame()->Commands().Run(kestro::cmd::kCheckAll))
        return 5;
    (void)QTest::qWaitFor(
        [wiring, &timer] {
            static qint64 shown = 0;
            if (timer.elapsed() - shown > 10000) {
                shown = timer.elapsed();
                Step("Check All running");
            }
            return !wiring->Commands().IsChecking();
        },
        30 * 60 * 1000);
    const double checkSeconds = timer.elapsed() / 1000.0;
    Step("Check All ended");
    std::printf("%ld %.1f\n", PeakKb(), checkSeconds);
    std::fflush(stdout);
    app.MainFrame()->close();
    return 0;
}

// Runs this program again for one kind of document; its peak in KB and check time.
bool Measure(const char* kind, const QByteArray& pageUrl, long* peakKb, double* checkSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kind), QString::fromUtf8(pageUrl)});
    if (!child.waitForFinished(60 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed (%d)\n", kind, child.exitCode());
        return false;
    }
    return std::sscanf(child.readAllStandardOutput().constData(), "%ld %lf", peakKb, checkSeconds) == 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QApplication qt(argc, argv);
    // A box would wait for a click nobody gives; what it says goes to the log.
    SetMessageBoxHandler(
        [](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return QMessageBox::Ok;
        });
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 2)
        return RunSteps(args[1] == QLatin1String("full"), args[2].toUtf8());

    // The server runs here, so that what it keeps of the requests is not counted.
    testsupport::CLocalHttpServer server;
    server.Routes().Get(R"(/page/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("<html><head><title>Page " + request.matches[1].str() +
                                 "</title></head><body>Some text of the page.</body></html>\n",
                             "text/html");
    });
    if (!server.Start())
        return 1;

    long emptyKb = 0, fullKb = 0;
    double emptyCheck = 0, fullCheck = 0;
    if (!Measure("empty", server.Url("/page/"), &emptyKb, &emptyCheck) ||
        !Measure("full", server.Url("/page/"), &fullKb, &fullCheck))
        return 1;
    const double emptyMb = emptyKb / 1024.0, fullMb = fullKb / 1024.0;
    std::printf("peak RSS, 50,000 bookmarks (open, expand all, list 10,000, search listing 50,000, Check "
                "All in %.1f s): %.1f MB\n",
                fullCheck, fullMb);
    std::printf(
        "peak RSS, empty document (the same steps): %.1f MB; ratio %.2f; the document's own share %.1f MB\n",
        emptyMb, fullMb / emptyMb, fullMb - emptyMb);
    std::printf("goal: <= %.0f MB with the 50,000 file: %s\n", kGoalMb, fullMb <= kGoalMb ? "met" : "MISSED");
    return 0;
}
