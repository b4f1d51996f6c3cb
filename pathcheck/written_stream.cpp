/*
 * Generates a signal's frames again from its start, one buffer at a time: skip() and next() both
 * move through advance(), so a stream only goes forward and each call continues where the last
 * ended.
 */
#include "pathcheck/written_stream.h"

#include <algorithm>
#include <span>

namespace sonivex::pathcheck {

WrittenStream::WrittenStream(synth::Signal signal, std::uint64_t noiseSeed) : checks_(synth::checksFor(signal))
{
    generator_.RandomState = noiseSeed;
    synth::select(generator_, signal);
}

template <typename Use>
void WrittenStream::advance(std::size_t frames, Use use)
{
    while (frames > 0) {
        // A used-up buffer is refilled only when more frames are wanted, so a remainder carries
        // over to the next call.
        if (used_ == synth::FRAMES_PER_BUFFER) {
            synth::FillBuffer(generator_, checks_, buffer_.data());
            used_ = 0;
        }
        const std::size_t n = std::min(frames, synth::FRAMES_PER_BUFFER - used_);
        use(std::span<const std::uint8_t>(buffer_).subspan(used_ * synth::BYTES_PER_FRAME, n * synth::BYTES_PER_FRAME));
        used_ += n;
        position_ += n;
        frames -= n;
    }
}

void WrittenStream::skip(std::size_t frames)
{
    // Skipped frames are still generated, since the generator's state has to pass through them.
    advance(frames, [](std::span<const std::uint8_t>) {});
}

std::vector<synth::Frame> WrittenStream::next(std::size_t frames)
{
    // The path check's own tap turns the buffers' bytes into frames.
    tap_.start(frames);
    advance(frames, [this](std::span<const std::uint8_t> bytes) { tap_.append(bytes); });
    return tap_.take();
}

std::vector<synth::Frame> writtenFrames(synth::Signal signal, std::size_t first, std::size_t count)
{
    WrittenStream stream(signal);
    stream.skip(first);
    return stream.next(count);
}

} // namespace sonivex::pathcheck
