// The window with the real PulseAudio backend, on the server the run's
// environment names (PULSE_SERVER), in place of the virtual device the
// window tests give it; both go before the backend is uninstalled.
#pragma once

#include "form_fixture.h"

#include "audio/pulse/backend.h"
#include "audio/wave.h"

#include <optional>

namespace sonivex::ui::testing {

class FormOnServer : public FormTest {
protected:
    ~FormOnServer() override
    {
        form.reset();
        audio::setWaveBackend(nullptr);
    }

    void useServer()
    {
        backend.emplace();
        audio::setWaveBackend(&*backend);
    }

    std::optional<audio::PulseWaveBackend> backend;
};

} // namespace sonivex::ui::testing
