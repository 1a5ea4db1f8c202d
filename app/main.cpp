#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro"));
    QApplication::setOrganizationName(QStringLiteral("Belmoro Software"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestro"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
