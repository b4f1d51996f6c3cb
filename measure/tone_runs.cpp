/*
 * Stores the new figures before looking up both phases, so either phase may be measured first and
 * a repeated one pairs with the newest figures of the other.
 */
#include "measure/tone_runs.h"

namespace sonivex::measure {

std::optional<Crosstalk> ToneRuns::keep(synth::Signal signal, const std::string& source,
                                                 const ToneFigures& figures)
{
    using synth::Signal;
    if (signal != Signal::Sine1050 && signal != Signal::Sine1050Antiphase)
        return std::nullopt;
    last_.insert_or_assign({source, signal}, figures);
    const auto inPhase = last_.find({source, Signal::Sine1050});
    const auto antiphase = last_.find({source, Signal::Sine1050Antiphase});
    if (inPhase == last_.end() || antiphase == last_.end())
        return std::nullopt;
    // The in-phase run goes first, whichever was measured last.
    return crosstalkOf(inPhase->second, antiphase->second);
}

} // namespace sonivex::measure
