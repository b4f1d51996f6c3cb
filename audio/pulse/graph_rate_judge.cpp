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

} // namespace sonivex::audio
