// Sonivex: start the application, show the one window, run until quit.
#include "app/application.h"
#include "app/start_up.h"

#include <QIcon>

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/sonivex-32.png"));
    icon.addFile(QStringLiteral(":/icons/sonivex-64.png"));
    app.setWindowIcon(icon);
    sonivex::app::runProgram();
    return 0;
}
