/*
 * Counts the server's reads and those that are not whole graph steps, and judges from the two
 * counts.
 */
#include "audio/pulse/graph_rate_judge.h"

namespace sonivex::audio {

void GraphRateJudge::observeRead(std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    ++reads_;
    if (bytes % (static_cast<std::uint64_t>(GRAPH_STEP_FRAMES) * frameBytes_) != 0)
        ++unevenReads_;
}

OutputPath::GraphRate GraphRateJudge::verdict() const
{
    if (reads_ < READS_TO_JUDGE)
        return OutputPath::GraphRate::NotSeen;
    // With 8 reads, 0 or 1 uneven gives StreamRate, 4 or more OtherRate, and 2 or 3 NotSeen.
    if (unevenReads_ <= ODD_READS_FORGIVEN)
        return OutputPath::GraphRate::StreamRate;
    if (2 * unevenReads_ >= reads_)
        return OutputPath::GraphRate::OtherRate;
    return OutputPath::GraphRate::NotSeen;
}

} // namespace sonivex::audio
