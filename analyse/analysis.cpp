#include "analyse/analysis.h"

#include "analyse/locate.h"
#include "audio/level.h"
#include "audio/pulse/mapping.h"
#include "measure/signal_model.h"
#include "pathcheck/spectrum.h"
#include "synth/written_stream.h"
#include "units/decibels.h"
#include "units/figures.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace sonivex::analyse {

namespace {

std::size_t firstSoundOf(const WavRecording& r)
{
    const auto it = std::find_if(r.samples.begin(), r.samples.end(), [](float x) { return x != 0.0f; });
    return static_cast<std::size_t>(it - r.samples.begin()) / r.channels;
}

// Nothing in it as loud as the measurement's threshold of sound.
bool silent(const WavRecording& r)
{
    const auto threshold = static_cast<float>(units::amplitudeRatio(measure::SILENCE_DBFS));
    return std::none_of(r.samples.begin(), r.samples.end(), [&](float x) { return std::abs(x) >= threshold; });
}

// Recorded frames at `rateHz` as written frames, rounded up.
std::size_t writtenFramesFor(std::size_t recordedFrames, std::uint32_t rateHz)
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(recordedFrames) * synth::SAMPLE_RATE_HZ + rateHz - 1) /
                                    rateHz);
}

// The written frames from `writtenStart` on, more than the recorded ones
// however the rate compares, with room on both sides.
std::vector<synth::Frame> writtenAround(const WavRecording& r, synth::Signal signal, std::ptrdiff_t writtenStart)
{
    const std::size_t cover = std::max(r.frames(), writtenFramesFor(r.frames(), r.rateHz));
    const auto room = static_cast<std::ptrdiff_t>(ROOM_FRAMES);
    const auto begin = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, writtenStart - room));
    const auto end = static_cast<std::size_t>(writtenStart + room + static_cast<std::ptrdiff_t>(cover));
    return synth::writtenFrames(signal, begin, end - begin);
}

pathcheck::PathCheck checked(std::span<const synth::Frame> written, std::span<const float> stereo,
                             const WavRecording& r, synth::ChannelGains streamVolume)
{
    return pathcheck::checkPath({.written = written,
                                 .recording = stereo,
                                 .recordingRateHz = r.rateHz,
                                 .streamVolume = streamVolume,
                                 .sinkPrecision = precisionOf(r.format),
                                 .deviceVolume = std::nullopt});
}

// Interleaved stereo with `mono` in both channels.
std::vector<float> inBothChannels(std::span<const float> mono)
{
    std::vector<float> both;
    both.reserve(synth::CHANNELS * mono.size());
    for (const float x : mono)
        both.insert(both.end(), synth::CHANNELS, x);
    return both;
}

// The check of a mono recording: its channel in both, against the written
// left in both, at the left's stream volume.
pathcheck::PathCheck checkedMono(std::span<const synth::Frame> written, const WavRecording& r,
                                 synth::ChannelGains streamVolume)
{
    std::vector<synth::Frame> left(written.begin(), written.end());
    for (synth::Frame& f : left)
        f.right = f.left;
    return checked(left, inBothChannels(r.samples), r, {streamVolume.left, streamVolume.left});
}

Analysis analysedAt(const WavRecording& r, synth::Signal signal, synth::ChannelGains streamVolume,
                    std::ptrdiff_t writtenStart)
{
    const std::vector<synth::Frame> written = writtenAround(r, signal, writtenStart);
    Analysis a;
    a.check = r.channels == synth::CHANNELS ? checked(written, r.samples, r, streamVolume)
                                            : checkedMono(written, r, streamVolume);
    a.measurement = measure::measure({signal, written, r.samples, r.channels, r.rateHz});
    return a;
}

// Whether the recording's spectrum is the noise's, whichever of its frames
// it holds: its first frames' spectrum stands for all of it.
bool resemblesNoise(const WavRecording& r)
{
    const std::vector<synth::Frame> written = writtenAround(r, synth::Signal::Noise, 0);
    const bool stereo = r.channels == synth::CHANNELS;
    const std::vector<float> both = stereo ? std::vector<float>() : inBothChannels(r.samples);
    const std::span<const float> recording = stereo ? std::span<const float>(r.samples) : both;
    return pathcheck::spectrumSimilarity(pathcheck::spectraOf(written, recording, r.rateHz)) >=
           pathcheck::SPECTRUM_MIN_SIMILARITY;
}

// A tone is found a period-multiple after its fresh start, where its
// frames repeat. But a fresh start's first frames need not be the steady
// state's (the square's first sample), so each place a whole number of
// periods earlier whose written frames under the probe differ from those
// where it was found is tried too: a recording made from a fresh start
// holds those frames, and fits them better.
Located earliestFit(const Probe& probe, synth::Signal signal, const Located& found)
{
    const std::size_t at = *found.writtenFrame;
    const std::size_t period = measure::periodFrames(signal);
    const std::size_t length = probe.left.size();
    const std::vector<synth::Frame> written = synth::writtenFrames(signal, at + length);
    const auto same = [&](std::size_t place) {
        return std::equal(written.begin() + static_cast<std::ptrdiff_t>(place),
                          written.begin() + static_cast<std::ptrdiff_t>(place + length),
                          written.begin() + static_cast<std::ptrdiff_t>(at));
    };
    Located best = found;
    for (std::size_t place = at % period; place < at; place += period) {
        if (same(place))
            continue;
        const Located there = locate(probe, signal, place, 1);
        if (there.writtenFrame && there.share > best.share)
            best = there;
    }
    return best;
}

} // namespace

synth::ChannelGains streamVolumeFor(std::optional<int> attenuationDb)
{
    if (!attenuationDb)
        return {};
    return audio::streamGains(audio::bothChannels(audio::levelVolumeFor(*attenuationDb)));
}

pathcheck::SinkPrecision precisionOf(SampleFormat format)
{
    // The file's format is the last one every sample was rounded to, by
    // the recorder or by whatever scaled it: an integer file floors or
    // rounds a scaled sample to its step as an integer sink does, and a
    // float file keeps it to float32's significand.
    if (format.encoding == SampleFormat::Encoding::Integer)
        return pathcheck::SinkPrecision::integer(format.bits);
    return pathcheck::SinkPrecision::float32();
}

bool heldNoSignal(const Analysis& a)
{
    return a.measurement.outcome == measure::Outcome::Silent || a.measurement.outcome == measure::Outcome::NotTheSignal;
}

std::variant<Analysis, NotFound, std::string> analyse(const WavRecording& recording, synth::Signal signal,
                                                      synth::ChannelGains streamVolume)
{
    if (silent(recording))
        return analysedAt(recording, signal, streamVolume, 0);
    const std::size_t firstSound = firstSoundOf(recording);
    const std::optional<Probe> probe = probeOf(recording.samples, recording.channels, recording.rateHz, firstSound);
    if (!probe) {
        const std::size_t needed = probeSpan(recording.rateHz);
        return "too short: " + units::withThousands(recording.frames() - firstSound) +
               " frames of sound; at least " + units::withThousands(needed) + " (" +
               units::secondsText(static_cast<double>(needed) / recording.rateHz, 2) +
               ") are needed to find where in the signal the recording starts";
    }
    // The written frames before the first sound, as the recording's silence
    // before it lasted.
    const auto leadIn = static_cast<std::ptrdiff_t>(writtenFramesFor(firstSound, recording.rateHz));
    const bool noise = synth::infoOf(signal).rule == synth::Rule::Noise;
    // A tone is looked for after room for the check: the same frames come
    // back every period.
    const std::size_t from = noise ? 0 : ROOM_FRAMES + static_cast<std::size_t>(leadIn);
    Located located =
        locate(*probe, signal, from, noise ? NOISE_SEARCH_SECONDS * synth::SAMPLE_RATE_HZ : TONE_SEARCH_FRAMES);
    if (!located.writtenFrame && noise && resemblesNoise(recording))
        return NotFound{located.share};
    if (located.writtenFrame && !noise)
        located = earliestFit(*probe, signal, located);
    Analysis a = analysedAt(recording, signal, streamVolume,
                            static_cast<std::ptrdiff_t>(located.writtenFrame.value_or(from)) - leadIn);
    a.foundAt = located.writtenFrame;
    return a;
}

} // namespace sonivex::analyse
