/*
 * Streams a signal to the sink as whole generator buffers gathered into a chunk, cutting only the
 * last write to the exact byte count.
 */
#include "render/render.h"

#include <algorithm>
#include <vector>

namespace sonivex::render {

namespace {
// Buffers handed to the sink at once, so large renders make few writes.
constexpr std::size_t BUFFERS_PER_WRITE = 32;
} // namespace

bool renderFrames(synth::Signal signal, std::uint64_t frames, const ByteSink& sink)
{
    using namespace synth;
    Generator g;
    select(g, signal);
    const SignalChecks checks = checksFor(signal);
    std::vector<std::uint8_t> chunk(BUFFERS_PER_WRITE * BUFFER_BYTES);
    std::uint64_t bytesLeft = frames * BYTES_PER_FRAME;
    while (bytesLeft > 0) {
        std::size_t filled = 0;
        // Also stops once the remaining bytes are covered, so a short tail fills no more buffers
        // than it needs and does not advance the generator further.
        while (filled < chunk.size() && filled < bytesLeft) {
            FillBuffer(g, checks, chunk.data() + filled);
            filled += BUFFER_BYTES;
        }
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(filled, bytesLeft));
        if (!sink(chunk.data(), count))
            return false;
        bytesLeft -= count;
    }
    return true;
}

} // namespace sonivex::render
