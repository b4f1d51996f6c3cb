// The application object: Qt's, plus the class library's habit of showing an
// error that escapes an event handler in an error box and carrying on.
//
// Thread contract: created, run and destroyed on the UI thread.
#pragma once

#include <QApplication>

#include <exception>

namespace sonivex::app {

class Application final : public QApplication {
public:
    Application(int& argc, char** argv);

    // Delivers an event; a std::exception thrown while it is handled is shown
    // by showException and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The error box: the exception's message, the application title as caption.
    static void showException(const std::exception& e);
};

} // namespace sonivex::app
