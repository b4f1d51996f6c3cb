// The seven test signals, once: what each is made of and what it is called.
// The generator's selection, the fill's rules, the render tool's names and
// the window's buttons all read this table, so a signal changes here alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sonivex::synth {

enum class Signal {
    Noise,
    Sine1050,
    Sine1050Antiphase,
    Square441,
    Imd60_7000,
    Imd5000_6000,
    Imd8000_9000,
};
inline constexpr int SIGNAL_COUNT = 7;

// The five ways a buffer is written; two-tone signals that share a rule
// share it. In the order the fill asks for them.
enum class Rule { Noise, TwoSine, Square, Mix4to1, Mix1to1 };
inline constexpr std::array<Rule, 5> RULES_IN_FILL_ORDER{Rule::Noise, Rule::TwoSine, Rule::Square, Rule::Mix4to1,
                                                         Rule::Mix1to1};

// A "turn" is 6.28318, not 2*pi: the phase wraps by this amount. The right
// channel of the antiphase tone starts half a turn on.
inline constexpr double PHASE_TURN = 6.28318;
inline constexpr double HALF_TURN = 3.14159;
static_assert(HALF_TURN * 2 == PHASE_TURN);

struct SignalInfo {
    Signal signal;
    // The tone of each channel (or the two tones a mix is made of), and the
    // right channel's phase at selection; noise has none.
    std::int32_t toneLeftHz;
    std::int32_t toneRightHz;
    double rightStartPhase;
    Rule rule;
    // The render tool's name for it.
    std::string_view renderName;
    // The window's radio button, its caption, and the selection operation
    // its click runs (none for noise, which has no tone to load).
    std::string_view button;
    std::string_view caption;
    std::string_view selection;
};

// In the order of the window's buttons from the top.
inline constexpr std::array<SignalInfo, SIGNAL_COUNT> SIGNALS{{
    {Signal::Noise, 0, 0, 0.0, Rule::Noise, "noise", "rb_noise", "Random Noise (white)", ""},
    {Signal::Sine1050, 1050, 1050, 0.0, Rule::TwoSine, "sine-1050", "rb_1k_0", "1,050 Hz L/R  at 0 deg.", "x_1khz_0"},
    {Signal::Sine1050Antiphase, 1050, 1050, HALF_TURN, Rule::TwoSine, "sine-1050-antiphase", "rb_1k_180",
     "1,050 Hz L/R at 180 deg.", "x_1khz_180"},
    {Signal::Square441, 441, 441, 0.0, Rule::Square, "square-441", "rb_441_sq", "441 Hz SquareWave", "x_441_sq"},
    {Signal::Imd60_7000, 60, 7000, 0.0, Rule::Mix4to1, "imd-60-7000", "rb_imd", "IMD  60Hz/7kHz   at 4:1", "x_imd"},
    {Signal::Imd5000_6000, 5000, 6000, 0.0, Rule::Mix1to1, "imd-5000-6000", "rb_imd_2nd", "IMD 2 Order 5/6kHz at 1:1",
     "x_imd_2nd"},
    {Signal::Imd8000_9000, 8000, 9000, 0.0, Rule::Mix1to1, "imd-8000-9000", "rb_imd_3", "IMD 2 Order 8/9kHz at 1:1",
     "x_imd_3"},
}};

constexpr const SignalInfo& infoOf(Signal s)
{
    return SIGNALS[static_cast<std::size_t>(s)];
}

// The table is indexed by the signal.
static_assert([] {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        if (SIGNALS[i].signal != static_cast<Signal>(i))
            return false;
    return true;
}());

// Which of the seven buttons is checked; all false means none is.
class SignalChecks {
public:
    constexpr bool operator[](Signal s) const { return checked_[static_cast<std::size_t>(s)]; }
    constexpr void set(Signal s, bool checked) { checked_[static_cast<std::size_t>(s)] = checked; }

private:
    std::array<bool, SIGNAL_COUNT> checked_{};
};

SignalChecks checksFor(Signal s);

} // namespace sonivex::synth
