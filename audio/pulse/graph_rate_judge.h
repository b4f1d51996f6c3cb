// Whether PipeWire's graph converts a stream's rate, from what the server
// reads. Fed by the stream's write callback.
//
// Thread contract: one owner at a time (the stream, under the main-loop lock).
#pragma once

#include "audio/output_path.h"

#include <cstddef>
#include <cstdint>

namespace sonivex::audio {

// Whether PipeWire's graph converts the stream's rate, judged from how much
// the server reads at each data request. A graph at the stream's rate reads
// whole graph cycles (a multiple of GRAPH_STEP_FRAMES frames); one that
// resamples reads what its resampler needs, which is not. PipeWire's sinks
// may declare the stream's rate while the graph runs at another, so the
// reads are the one sign a client sees. One odd read proves nothing (the
// first after a start or an underrun may be cut short), so it judges only
// after several reads, and only where the reads agree: nearly all even, or
// at least half of them uneven. Until then, and between, it has not seen.
class GraphRateJudge {
public:
    static constexpr std::uint32_t GRAPH_STEP_FRAMES = 32;
    static constexpr std::size_t READS_TO_JUDGE = 8;
    // At most this many uneven reads still count as a graph at the stream's rate.
    static constexpr std::size_t ODD_READS_FORGIVEN = 1;

    explicit GraphRateJudge(std::uint32_t frameBytes) : frameBytes_(frameBytes) {}
    // One read of the server, in bytes.
    void observeRead(std::uint64_t bytes);
    OutputPath::GraphRate verdict() const;

private:
    std::uint32_t frameBytes_;
    std::size_t reads_ = 0;
    std::size_t unevenReads_ = 0;
};

} // namespace sonivex::audio
