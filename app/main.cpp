#include "platform/browser/WebEngineBrowser.h"
#include "shell/CheckWiring.h"
#include "shell/KestroApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The preview's web engine shares the window's graphics contexts.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro"));
    QApplication::setOrganizationName(QStringLiteral("Belmoro Software"));

    CKestroApp kestro;
    kestro.SetPreviewBrowserFactory(&CWebEngineBrowser::Create);
    kestro.SetFrameReadyHook([](CMainFrame& frame) { CCheckWiring::Install(frame); });
    if (!kestro.InitInstance(QApplication::arguments()))
        return kestro.ExitCode();
    return app.exec();
}
