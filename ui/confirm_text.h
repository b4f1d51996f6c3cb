// What OK in the format chooser will do to the device, for the line above
// its buttons: the confirmed rate is the rate the device runs at while the
// signal plays, where the server takes such a request (PipeWire), at the
// cost of resampling other programs meanwhile. Pure: no Qt, no audio API.
#pragma once

#include "audio/output_path.h"
#include "audio/wave.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonivex::ui {

// `path`: what the server was last seen to be (nothing: not known);
// `chosenRateHz`: the rate selected in the chooser; `stream`: the format
// the program plays.
std::string confirmText(const std::optional<audio::OutputPath>& path, std::uint32_t chosenRateHz,
                        const audio::WaveFormatEx& stream);

} // namespace sonivex::ui
