// Sonivex: start the application, show the one window, run until quit.
#include "app/application.h"
#include "audio/pulse_backend.h"
#include "audio/wave.h"
#include "ui/format_chooser.h"
#include "ui/noiseut1.h"

#include <QIcon>

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    try {
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/sonivex-32.png"));
        icon.addFile(QStringLiteral(":/icons/sonivex-64.png"));
        app.setWindowIcon(icon);
        sonivex::audio::PulseWaveBackend backend;
        // Installed for as long as the window may call the wave layer.
        sonivex::audio::ScopedWaveBackend installed(backend);
        sonivex::audio::setFormatChooser(sonivex::ui::runFormatChooser);
        sonivex::ui::TForm1 form;
        form.show();
        // Focus enters the shown window, as when a program starts in front;
        // without a window manager nothing else would hand it over.
        form.activateWindow();
        sonivex::app::Application::exec();
    } catch (const std::exception& e) {
        sonivex::app::Application::showException(e);
    }
    return 0;
}
