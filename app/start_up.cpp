#include "app/start_up.h"

#include "app/application.h"
#include "audio/pulse/backend.h"
#include "audio/wave.h"
#include "ui/format_chooser.h"

namespace sonivex::app {

void runProgram(const std::function<void(ui::TForm1&)>& prepare)
{
    try {
        audio::PulseWaveBackend backend;
        audio::ScopedWaveBackend installed(backend);
        ui::ScopedFormatChooser chooser;
        ui::TForm1 form(&backend);
        if (prepare)
            prepare(form);
        form.show();
        // Focus enters the shown window, as when a program starts in front;
        // without a window manager nothing else would hand it over.
        form.activateWindow();
        Application::exec();
    } catch (const std::exception& e) {
        Application::showException(e);
    }
}

} // namespace sonivex::app
