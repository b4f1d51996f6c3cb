#include "audio/device_check.h"

namespace sonivex::audio {

void DeviceCheck::TestSound(DeviceCheckHost& host, OutputLevel& level, WaveFormatEx& pcmFormat)
{
    host.setLevelLabel(levelLabel(host.levelPosition()));
    if (waveOutGetNumDevs() == 0) {
        host.showMessage(MSG_NO_DEVICE);
        return;
    }
    level.SaveAndPresetVolume();
    host.showMessage(MSG_FORMAT_NOTICE);
    ChooseWaveFormat(host, pcmFormat);
}

void DeviceCheck::ChooseWaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat)
{
    // Undo whatever an earlier run of the chooser left in the record.
    pcmFormat = fixedPcmFormat();
    formatChoose.cbStruct = sizeof(FormatChoose);
    formatChoose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    formatChoose.hwndOwner = host.ownerWindow();
    formatChoose.pwfx = &pcmFormat;
    formatChoose.cbwfx = sizeof(WaveFormatEx);
    // The title is a literal, so its view ends in a terminating zero.
    formatChoose.pszTitle = FORMAT_CHOOSER_TITLE.data();
    if (acmFormatChoose(&formatChoose) != MMSYSERR_NOERROR)
        host.showMessage(MSG_FORMAT_ERROR);
}

void DeviceCheck::WaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat)
{
    host.showMessage(MSG_WAVEAUDIO_NOTICE);
    ChooseWaveFormat(host, pcmFormat);
}

} // namespace sonivex::audio
