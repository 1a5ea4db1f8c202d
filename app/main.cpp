#include "platform/browser/BrowserLoader.h"
#include "shell/CheckWiring.h"
#include "shell/KestroApp.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // Each thread that allocates would get an arena of its own, and the allocator never hands
    // back the free top of one (up to its trim threshold): a Check All's ten threads kept 1.5 MB
    // that way after the run. Two arenas are enough for threads that mostly wait on the network.
    mallopt(M_ARENA_MAX, 2);
    // Qt::AA_ShareOpenGLContexts is not set here: it would load OpenGL at start for a web engine
    // that only the first previewed page loads (the loader shares the contexts then).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro"));
    QApplication::setOrganizationName(QStringLiteral("Belmoro Software"));

    CKestroApp kestro;
    kestro.SetPreviewBrowserFactory([](QWidget* parent) { return kestro::browser::LoadBrowser(parent); });
    kestro.SetFrameReadyHook([](CMainFrame& frame) { CCheckWiring::Install(frame); });
    if (!kestro.InitInstance(QApplication::arguments()))
        return kestro.ExitCode();
    return app.exec();
}
