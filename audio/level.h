// Output level: track-bar position (dB of attenuation) to device-0 volume,
// and the volume device 0 had when the preset replaced it.
//
// The one rule of the level: device 0's volume, which every stream plays at
// from its first frame, is only ever written here, and always as the level
// of the bar's position. The window gives it the bar's position when it is
// made (before anything can play, whether or not a server is there yet), at
// every move, and at the preset.
// Thread contract: UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace sonivex::audio {

inline constexpr std::uint32_t LEVEL_MAX = 0xAFFF;         // one channel at position 0
// What the preset gives device 0 with the bar at its start (position 0).
inline constexpr std::uint32_t PRESET_VOLUME = 0xAFFFAFFF; // LEVEL_MAX on both channels
inline constexpr int LEVEL_POSITION_MIN = 0;
inline constexpr int LEVEL_POSITION_MAX = 80;
inline constexpr double DB_PER_POSITION = 0.05; // 1 dB as a power of ten over 20

// One-channel volume for a position: LEVEL_MAX * 10^(-p/20), truncated.
std::uint32_t levelVolumeFor(int position);
// The same 16-bit value in both halves.
std::uint32_t bothChannels(std::uint32_t oneChannel);
// Label1's text for a position: bare decimal digits.
std::string levelLabel(int position);

struct OutputLevel {
    // Nothing writes it back: device 0's volume is this program's own, and
    // goes with it (see TForm1::stopForQuit).
    std::uint32_t SavedVolume = 0;
    std::uint32_t LevelVolume = 0;
    std::uint32_t Volume = 0;

    // Change handler body: computes and sends the volume for the position.
    // The caller sets Label1 from levelLabel(position) first.
    void applyPosition(int position);
    // Saves device 0's volume, then gives it the level of `position`: a bar
    // moved before the first activation keeps its level.
    void SaveAndPresetVolume(int position);
};

} // namespace sonivex::audio
