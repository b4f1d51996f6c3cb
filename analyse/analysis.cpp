#include "analyse/analysis.h"

#include "analyse/locate.h"
#include "analyse/written_stream.h"
#include "audio/level.h"
#include "audio/pulse/mapping.h"
#include "pathcheck/figures.h"

#include <algorithm>
#include <span>

namespace sonivex::analyse {

namespace {

std::size_t firstSoundOf(std::span<const float> samples)
{
    std::size_t frame = 0;
    while (frame * synth::CHANNELS < samples.size() && samples[frame * synth::CHANNELS] == 0.0f &&
           samples[frame * synth::CHANNELS + 1] == 0.0f)
        ++frame;
    return frame;
}

// Recorded frames at `rateHz` as written frames, rounded up.
std::size_t writtenFramesFor(std::size_t recordedFrames, std::uint32_t rateHz)
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(recordedFrames) * synth::SAMPLE_RATE_HZ + rateHz - 1) /
                                    rateHz);
}

pathcheck::PathCheck checkAt(const WavRecording& r, synth::Signal signal, synth::ChannelGains streamVolume,
                             std::ptrdiff_t writtenStart)
{
    // The written frames must be more than the recorded ones however the
    // rate compares, with room on both sides.
    const std::size_t cover = std::max(r.frames(), writtenFramesFor(r.frames(), r.rateHz));
    const auto room = static_cast<std::ptrdiff_t>(ROOM_FRAMES);
    const auto begin = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, writtenStart - room));
    const auto end = static_cast<std::size_t>(writtenStart + room + static_cast<std::ptrdiff_t>(cover));
    const std::vector<synth::Frame> written = writtenFrames(signal, begin, end - begin);
    return pathcheck::checkPath({.written = written,
                                 .recording = r.samples,
                                 .recordingRateHz = r.rateHz,
                                 .streamVolume = streamVolume,
                                 .sinkPrecision = precisionOf(r.format),
                                 .deviceVolume = std::nullopt});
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

std::variant<Analysis, NotFound, std::string> analyse(const WavRecording& recording, synth::Signal signal,
                                                      synth::ChannelGains streamVolume)
{
    Analysis a;
    const std::size_t firstSound = firstSoundOf(recording.samples);
    if (firstSound == recording.frames()) {
        a.check = checkAt(recording, signal, streamVolume, 0);
        return a;
    }
    const std::optional<Probe> probe = probeOf(recording.samples, recording.rateHz, firstSound);
    if (!probe) {
        const std::size_t needed = probeSpan(recording.rateHz);
        return "too short: " + pathcheck::withThousands(recording.frames() - firstSound) +
               " frames of sound; at least " + pathcheck::withThousands(needed) + " (" +
               pathcheck::secondsText(static_cast<double>(needed) / recording.rateHz, 2) +
               ") are needed to find where in the signal the recording starts";
    }
    // The written frames before the first sound, as the recording's silence
    // before it lasted.
    const auto leadIn = static_cast<std::ptrdiff_t>(writtenFramesFor(firstSound, recording.rateHz));
    const bool noise = synth::infoOf(signal).rule == synth::Rule::Noise;
    // A tone is looked for after room for the check: the same frames come
    // back every period.
    const std::size_t from = noise ? 0 : ROOM_FRAMES + static_cast<std::size_t>(leadIn);
    const Located located =
        locate(*probe, signal, from, noise ? NOISE_SEARCH_SECONDS * synth::SAMPLE_RATE_HZ : TONE_SEARCH_FRAMES);
    if (!located.writtenFrame && noise)
        return NotFound{located.share};
    a.foundAt = located.writtenFrame;
    a.check = checkAt(recording, signal, streamVolume,
                      static_cast<std::ptrdiff_t>(located.writtenFrame.value_or(from)) - leadIn);
    return a;
}

} // namespace sonivex::analyse
