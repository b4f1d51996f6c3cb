/*
 * Runs the output check: label, device count, volume preset, notice, then the format chooser.
 * WaveFormat enters at the notice, so it neither counts devices nor touches the volume.
 */
#include "audio/device_check.h"

namespace sonivex::audio {

void DeviceCheck::TestSound(DeviceCheckHost& host, OutputLevel& level, WaveFormatEx& pcmFormat)
{
    const int position = host.levelPosition();
    host.setLevelLabel(levelLabel(position));
    if (waveOutGetNumDevs() == 0) {
        host.showNotice(CheckNotice::NoDevice);
        return;
    }
    // Reached only with a device present; without one, the saved and current volumes stay as they
    // were.
    level.SaveAndPresetVolume(position);
    host.showNotice(CheckNotice::FormatNotice);
    ChooseWaveFormat(host, pcmFormat);
}

void DeviceCheck::ChooseWaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat)
{
    // Undo whatever an earlier run of the chooser left in the record.
    pcmFormat = fixedPcmFormat();
    formatChoose.cbStruct = sizeof(FormatChoose);
    formatChoose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    formatChoose.hwndOwner = host.ownerWindow();
    // The chooser works directly on the caller's record, and the style flag above makes it start
    // from the values just reset.
    formatChoose.pwfx = &pcmFormat;
    formatChoose.cbwfx = sizeof(WaveFormatEx);
    formatChoose.pszTitle = host.chooserTitle();
    if (acmFormatChoose(&formatChoose) != MMSYSERR_NOERROR)
        host.showNotice(CheckNotice::FormatError);
}

void DeviceCheck::WaveFormat(DeviceCheckHost& host, WaveFormatEx& pcmFormat)
{
    host.showNotice(CheckNotice::WaveFormatNotice);
    ChooseWaveFormat(host, pcmFormat);
}

} // namespace sonivex::audio
