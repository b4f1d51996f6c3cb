/*
 * Sets up the application's identity and routes each event through a guard, so an exception from a
 * handler becomes an error box instead of ending the event loop.
 */
#include "app/application.h"

#include "ui/message_box.h"

namespace sonivex::app {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("sonivex"));
    setApplicationVersion(QStringLiteral(SONIVEX_VERSION));
    // The desktop entry's name: Wayland shells match windows to it.
    setDesktopFileName(QStringLiteral("io.github.sonivex.sonivex"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // Other exception types pass through; returning true reports the event as handled.
        showException(e);
        return true;
    }
}

void Application::showException(const std::exception& e)
{
    ui::messageBox(e.what(), ui::BoxType::Error, ui::BOX_OK, ui::NO_HELP_CONTEXT);
}

} // namespace sonivex::app
