// The program's start-up, shared by main and the whole-program test run.
//
// Thread contract: the UI thread, inside an Application that exists.
#pragma once

#include "ui/noiseut1.h"

#include <functional>

namespace sonivex::app {

// Installs the PulseAudio backend and the format chooser for as long as the
// window lives, creates Form1, shows it and gives it the focus, then runs the
// event loop until the program quits. An error escaping any step is shown in
// the error box, as the class library's guard does. `prepare`, if given, runs
// once Form1 exists, before it is shown.
void runProgram(const std::function<void(ui::TForm1&)>& prepare = {});

} // namespace sonivex::app
