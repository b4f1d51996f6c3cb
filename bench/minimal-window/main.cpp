// The yardstick for Sonivex's start-up time and memory: an empty Qt Widgets
// window of Sonivex's size. With --text it also shows one line of text, the
// least a window with any caption costs (font loading and text shaping).
#include <QApplication>
#include <QLabel>
#include <QSize>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    constexpr QSize SONIVEX_WINDOW(270, 260);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal-window"));
    window.resize(SONIVEX_WINDOW);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("OutPut Level"), &window))->move(8, 8);
    window.show();
    return QApplication::exec();
}
