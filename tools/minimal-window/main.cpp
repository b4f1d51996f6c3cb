// An empty Qt Widgets window of Sonivex's size: start-up and memory yardstick.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal-window"));
    window.resize(270, 260);
    window.show();
    return QApplication::exec();
}
