// The program as app/main.cpp starts it (the PulseAudio backend, the window,
// the real boxes and format chooser), made to play IMD 8/9 kHz for
// bench/cpu.sh: the scripted user answers the notice and the chooser with
// their defaults, picks the signal, presses Test, prints "playing" once the
// stream is open, and then stops, so from there on the process is the
// program playing and nothing else. It plays until it is terminated.
// Needs a server that tests/servers/with-test-server.sh starts.
#include "scripted_user.h"

#include "app/application.h"
#include "app/start_up.h"

#include <QAbstractButton>

#include <cstdio>

namespace {

using sonivex::system::ScriptedUser;

// The notice and the format chooser of the first activation.
constexpr int ACTIVATION_BOXES = 2;

std::vector<ScriptedUser::Step> playHeaviestSignal()
{
    return {
        {"start IMD 8/9 kHz", [](const ScriptedUser& u, auto) { return u.answered() >= ACTIVATION_BOXES; },
         [](ScriptedUser& u) {
             u.child<QAbstractButton>("rb_imd_3")->click();
             u.child<QAbstractButton>("btn_noiseOnOff")->click();
         }},
        {"playing", [](const ScriptedUser&, auto) { return sonivex::ui::noiseut1::state().stream.hWaveOut != 0; },
         [](ScriptedUser& u) {
             u.stop();
             std::printf("playing\n");
             std::fflush(stdout);
         }},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    bool finished = false;
    sonivex::app::runProgram([&finished](sonivex::ui::TForm1& form) { new ScriptedUser(form, playHeaviestSignal(), finished); });
    return 0;
}
