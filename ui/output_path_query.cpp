/*
 * Asks the wave layer for an output path and passes on a failed query as nothing, which the
 * tooltip words as an unknown path.
 */
#include "ui/output_path_query.h"

#include "ui/noiseut1.h"
#include "ui/output_path_text.h"

namespace sonivex::ui {

std::optional<audio::OutputPath> queryOutputPath(audio::HWAVEOUT handle)
{
    audio::OutputPath path;
    if (audio::waveOutGetOutputPath(handle, &path) != audio::MMSYSERR_NOERROR)
        return std::nullopt;
    return path;
}

std::optional<audio::OutputPath> streamOrNextOutputPath()
{
    // state() dereferences module state that is made with the window, so Form1 is tested first.
    if (Form1 == nullptr)
        return std::nullopt;
    return queryOutputPath(noiseut1::state().stream.hWaveOut);
}

std::optional<std::string> playingToolTipText(bool testOn, audio::HWAVEOUT handle)
{
    // A null handle would query the next device, not one that is playing.
    if (!testOn || handle == audio::NULL_HWAVEOUT)
        return std::nullopt;
    const auto path = queryOutputPath(handle);
    return (path ? playingOutputPathText(*path, audio::fixedPcmFormat()) : std::string(OUTPUT_PATH_UNKNOWN_TEXT)) +
           "\n" + PATH_CHECK_HINT;
}

} // namespace sonivex::ui
