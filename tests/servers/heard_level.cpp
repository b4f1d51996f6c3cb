/*
 * Measures loudness as the RMS over the samples of both channels: one function takes it from a
 * freshly generated buffer, the other gives a recording's first stretch of sound in dB of such a
 * reference. Long silent runs take up part of that stretch but stay out of its RMS.
 */
#include "heard_level.h"

#include <algorithm>
#include <cmath>

namespace sonivex::audio::testing {

double writtenRms(synth::Signal signal)
{
    synth::Generator g;
    synth::select(g, signal);
    std::vector<std::uint8_t> buffer(synth::BUFFER_BYTES);
    synth::FillBuffer(g, synth::checksFor(signal), buffer.data());
    const std::vector<synth::Frame> frames = framesOf(buffer);
    double sum = 0;
    for (const synth::Frame f : frames)
        sum += double(f.left) * f.left + double(f.right) * f.right;
    return std::sqrt(sum / (2.0 * frames.size()));
}

std::optional<double> firstHeardLevelDb(const std::vector<synth::Frame>& recorded, std::size_t frames, double referenceRms)
{
    const auto first = std::find_if(recorded.begin(), recorded.end(), [](synth::Frame f) { return !silent(f); });
    // A recording with no sound leaves `first` at the end, a distance of 0, and so gives nothing
    // as well.
    if (recorded.end() - first < static_cast<std::ptrdiff_t>(frames))
        return std::nullopt;
    const auto end = first + static_cast<std::ptrdiff_t>(frames);
    double sum = 0;
    std::size_t counted = 0;
    for (auto f = first; f != end;) {
        const auto runEnd = std::find_if(f, end, [](synth::Frame x) { return !silent(x); });
        // A run of 3 silent frames is measured as 3, then 2, then 1, and each frame is counted as
        // part of the tone.
        if (runEnd - f >= static_cast<std::ptrdiff_t>(DROPOUT_MIN_FRAMES)) {
            f = runEnd;
            continue;
        }
        sum += double(f->left) * f->left + double(f->right) * f->right;
        counted += 2;
        ++f;
    }
    return 20.0 * std::log10(std::sqrt(sum / counted) / referenceRms);
}

} // namespace sonivex::audio::testing
