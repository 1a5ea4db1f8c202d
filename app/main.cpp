#include "foundation/util/AllocatorSettings.h"
#include "platform/browser/BrowserLoader.h"
#include "shell/CheckWiring.h"
#include "shell/KestroApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    kestro::ApplyAllocatorSettings();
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
