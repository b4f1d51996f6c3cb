// The program's modal message box: (text, type, buttons, help context) in,
// the number of the button that closed it out.
//
// Thread contract: UI thread only. The box runs a nested event loop, so
// posted events (the device's notifications among them) keep being handled
// while it is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sonivex::ui {

// Custom: no icon. Error: the error box for an escaped exception.
enum class BoxType : int { Error = 1, Custom = 4 };

// A set of buttons: Yes is bit 0, No bit 1, OK bit 2.
using BoxButtons = std::uint16_t;
inline constexpr BoxButtons BOX_YES = 1u << 0;
inline constexpr BoxButtons BOX_NO = 1u << 1;
inline constexpr BoxButtons BOX_OK = 1u << 2;
inline constexpr BoxButtons BOX_YES_NO = BOX_YES | BOX_NO;

// What a box returns.
inline constexpr int RESULT_OK = 1;
inline constexpr int RESULT_CLOSED = 2; // closed by its close box
inline constexpr int RESULT_YES = 6;
inline constexpr int RESULT_NO = 7;

inline constexpr int NO_HELP_CONTEXT = 0;

struct BoxRequest {
    std::string text;
    BoxType type;
    BoxButtons buttons;
    int helpContext;
};

// Shows the box, centred on the screen, captioned with the application title,
// and returns when it is closed. In a Yes/No box Yes is the default button and
// Escape answers No; in an OK box Enter and Escape both answer OK.
int messageBox(std::string_view text, BoxType type, BoxButtons buttons, int helpContext);

// Tests answer boxes without showing them: while an answerer is set, every
// box is handed to it instead and its return value is the box's result.
using BoxAnswerer = std::function<int(const BoxRequest&)>;
void setBoxAnswerer(BoxAnswerer answerer);

class ScopedBoxAnswerer {
public:
    explicit ScopedBoxAnswerer(BoxAnswerer answerer) { setBoxAnswerer(std::move(answerer)); }
    ~ScopedBoxAnswerer() { setBoxAnswerer(nullptr); }
    ScopedBoxAnswerer(const ScopedBoxAnswerer&) = delete;
    ScopedBoxAnswerer& operator=(const ScopedBoxAnswerer&) = delete;
};

} // namespace sonivex::ui
