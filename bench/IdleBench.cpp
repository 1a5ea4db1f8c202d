// The program at rest: started on a 50,000-bookmark file with a folder of it listed, then left
// alone for 10 s. Its CPU time over those seconds (in clock ticks) is printed beside a bare event
// loop's over the same time, measured in the same run.

#include "bench/BenchDocument.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "shell/KestroApp.h"
#include "shell/StorePanes.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kListedFolder = 3;
constexpr int kIdleMs = 10000;

// CPU ticks (user and system) of this process while a bare event loop runs for ms.
long TicksOver(int ms)
{
    const auto ticks = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        return long(seconds * double(::sysconf(_SC_CLK_TCK)));
    };
    const long before = ticks();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return ticks() - before;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::DefaultToOffscreen();
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QApplication qtApp(argc, argv);
    const QString path = bench::MakeDocumentIn(dir);
    if (path.isEmpty())
        return 1;
    SetMessageBoxHandler(
        [](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
            return QMessageBox::Yes;
        });

    CMemoryRegistry registry;
    auto settings = std::make_unique<CSettingsStore>(registry);
    settings->WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
    settings->WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1); // no tip box
    auto app = std::make_unique<CKestroApp>(std::move(settings));
    app->SetRegisterDocumentType(false);
    app->SetDefaultDocumentPath(path);
    if (!app->InitInstance({QStringLiteral("kestro"), path}, dir.filePath(QStringLiteral("run"))) ||
        !app->StorePanes()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    CTabClassView* view = app->StorePanes()->FolderView();
    CBMDBTree& tree = view->GetTree();
    view->SelectItem(tree.FindFolderItem(kListedFolder, true, tree.FindFileRoot(0)));
    // Whatever the start and the listing left to do is done before the quiet time is measured.
    TicksOver(500);
    const int listed = app->StorePanes()->UrlList()->GetModel().rowCount();

    const long programTicks = TicksOver(kIdleMs);
    app.reset();
    const long bareTicks = TicksOver(kIdleMs);

    std::printf("Idle, %d-bookmark file open, a folder of %d bookmarks listed, %d s\n",
                bench::kFolders * bench::kPerFolder, listed, kIdleMs / 1000);
    std::printf("  CPU ticks: program %ld, bare event loop %ld (goal: 0 beside it): %s\n", programTicks,
                bareTicks, programTicks <= bareTicks ? "met" : "NOT met");
    return listed == bench::kPerFolder ? 0 : 1;
}
