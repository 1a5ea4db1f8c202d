#include "shell/CheckWiring.h"
#include "shell/KestroApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro"));
    QApplication::setOrganizationName(QStringLiteral("Belmoro Software"));

    CKestroApp kestro;
    kestro.SetFrameReadyHook([](CMainFrame& frame) { CCheckWiring::Install(frame); });
    if (!kestro.InitInstance(QApplication::arguments()))
        return kestro.ExitCode();
    return app.exec();
}
