// Device check at the window's activation, and the format chooser call.
// Thread contract: UI thread only.
#pragma once

#include "audio/level.h"
#include "audio/wave.h"

#include <string_view>

namespace sonivex::audio {

inline constexpr std::string_view FORMAT_CHOOSER_TITLE = "Set WaveAudio Format to PCM 44,100 16 Bit Stereo";
inline constexpr std::string_view MSG_NO_DEVICE = "No Wave Audio Device!";
inline constexpr std::string_view MSG_FORMAT_ERROR = "Error Setting Audio Format!";
inline constexpr std::string_view MSG_FORMAT_NOTICE =
    "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next "
    "for Setting the Wave Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, Stereo.\n\nThen "
    "CLICK 'OK'... QVZ  6/16/99\n";
inline constexpr std::string_view MSG_WAVEAUDIO_NOTICE =
    "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next "
    "for Setting the WaveAudio Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, "
    "Stereo.\n\nThen CLICK 'OK'...  QVZ  6/16/99\n";

// What the check needs of the window.
class DeviceCheckHost {
public:
    virtual ~DeviceCheckHost() = default;
    virtual int levelPosition() = 0;
    virtual void setLevelLabel(std::string_view text) = 0;
    virtual void showMessage(std::string_view text) = 0; // modal box with OK
    virtual void* ownerWindow() = 0;                     // owner of the chooser
};

struct DeviceCheck {
    FormatChoose formatChoose{};

    void TestSound(DeviceCheckHost& host, OutputLevel& level, WaveFormatEx& pcmFormat);
    void ChooseWaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat);
    void WaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat);
};

} // namespace sonivex::audio
