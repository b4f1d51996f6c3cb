// One whole run of the program, started as app/main.cpp starts it (the
// PulseAudio backend, the real boxes and format chooser), with a scripted
// user instead of a person: answer the notice and the chooser, press Test, switch signals,
// move the level, stop, open Info, quit with Yes. For .ci/leaks.sh, which
// runs it under Valgrind; the steps wait for conditions, not times, so a
// slow run takes the same path. Exit code 0 once the loop has ended.
#include "scripted_user.h"

#include "app/application.h"
#include "app/start_up.h"
#include "ui/noiseut1.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;
using sonivex::system::ScriptedUser;

// Long enough for a few buffers even when run many times slower.
constexpr auto PLAY_FOR = 3s;
constexpr int LEVEL = 20;
// The notice and the format chooser of the first activation.
constexpr int ACTIVATION_BOXES = 2;

using User = ScriptedUser;
using Since = ScriptedUser::Clock::duration;

auto click(const char* name)
{
    return [name](User& user) { user.child<QAbstractButton>(name)->click(); };
}

bool played(const User&, Since since)
{
    return since >= PLAY_FOR;
}

bool streaming()
{
    return sonivex::ui::noiseut1::state().stream.hWaveOut != 0;
}

std::vector<ScriptedUser::Step> wholeRun()
{
    return {
        {"activation answered", [](const User& u, Since) { return u.answered() >= ACTIVATION_BOXES; },
         click("btn_noiseOnOff")},
        {"noise playing", [](const User& u, Since s) { return streaming() && played(u, s); }, click("rb_1k_0")},
        {"1,050 Hz playing", played, click("rb_imd_3")},
        {"IMD 8/9 kHz playing", played, [](User& u) { u.child<QSlider>("tb_level")->setValue(LEVEL); }},
        {"level moved", played, click("btn_noiseOnOff")},
        {"stopped", [](const User&, Since) { return !streaming(); }, click("sbtn_info")},
        {"Info answered", [](const User& u, Since) { return u.answered() >= ACTIVATION_BOXES + 1; },
         click("sbtn_exit")},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    bool finished = false;
    sonivex::app::runProgram([&finished](sonivex::ui::TForm1& form) { new ScriptedUser(form, wholeRun(), finished); });
    std::printf("full run: %s\n", finished ? "quit after every step" : "ended before the last step");
    return finished ? 0 : 1;
}
