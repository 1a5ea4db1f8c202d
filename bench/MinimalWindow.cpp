// The floor of the memory benchmark's real-window run: a Qt Widgets program and nothing of
// Kestro's, showing a main window of the size given until it is ended.

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return QApplication::exec();
}
