/*
 * Hands out one signal's frames in order from whole synthesised buffers. Skipping and reading
 * share one loop, which refills the spent buffer and passes each unread stretch to a callable, so
 * calls of either kind can follow each other.
 */
#include "synth/written_stream.h"

#include "synth/frame_bytes.h"

#include <algorithm>
#include <span>

namespace sonivex::synth {

WrittenStream::WrittenStream(Signal signal, std::uint64_t noiseSeed) : checks_(checksFor(signal))
{
    generator_.RandomState = noiseSeed;
    select(generator_, signal);
}

template <typename Use>
void WrittenStream::advance(std::size_t frames, Use use)
{
    while (frames > 0) {
        // Holds on the first pass too, since `used_` starts at a full buffer: nothing is
        // synthesised until a frame is asked for.
        if (used_ == FRAMES_PER_BUFFER) {
            FillBuffer(generator_, checks_, buffer_.data());
            used_ = 0;
        }
        const std::size_t n = std::min(frames, FRAMES_PER_BUFFER - used_);
        use(std::span<const std::uint8_t>(buffer_).subspan(used_ * BYTES_PER_FRAME, n * BYTES_PER_FRAME));
        used_ += n;
        position_ += n;
        frames -= n;
    }
}

void WrittenStream::skip(std::size_t frames)
{
    // Passed-over buffers are still filled, because the generator moves on only by filling.
    advance(frames, [](std::span<const std::uint8_t>) {});
}

std::vector<Frame> WrittenStream::next(std::size_t frames)
{
    std::vector<Frame> out;
    out.reserve(frames);
    advance(frames, [&out](std::span<const std::uint8_t> bytes) { appendFrames(bytes, out); });
    return out;
}

std::vector<Frame> writtenFrames(Signal signal, std::size_t first, std::size_t count)
{
    WrittenStream stream(signal);
    stream.skip(first);
    return stream.next(count);
}

} // namespace sonivex::synth
