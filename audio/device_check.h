// Device check at the window's activation, and the format chooser call.
// Thread contract: UI thread only.
#pragma once

#include "audio/level.h"
#include "audio/wave.h"

#include <string_view>

namespace sonivex::audio {

// What the check has to tell the user.
enum class CheckNotice {
    NoDevice,         // no wave-output device: nothing more is done
    FormatNotice,     // the format needed, before the chooser at activation
    WaveFormatNotice, // the same, worded for WaveFormat
    FormatError,      // the chooser was not confirmed
};

// What the check needs of the window.
class DeviceCheckHost {
public:
    virtual ~DeviceCheckHost() = default;
    virtual int levelPosition() = 0;
    virtual void setLevelLabel(std::string_view text) = 0;
    // Tells the user and returns once they have seen it (a modal box with OK).
    virtual void showNotice(CheckNotice notice) = 0;
    virtual void* ownerWindow() = 0; // owner of the chooser
    // The chooser's title: zero-terminated, valid as long as the host.
    virtual const char* chooserTitle() = 0;
};

struct DeviceCheck {
    FormatChoose formatChoose{};

    void TestSound(DeviceCheckHost& host, OutputLevel& level, WaveFormatEx& pcmFormat);
    void ChooseWaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat);
    void WaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat);
};

} // namespace sonivex::audio
