// The last 1,050 Hz tone measured through each source in this run of the
// program, in phase and in antiphase: a pair of them through one source
// gives the crosstalk of that path both ways. Kept by the dialog's owner,
// so that a run survives the dialog that measured it.
//
// Thread contract: one thread (the UI thread in the program).
#pragma once

#include "measure/crosstalk.h"
#include "synth/signals.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sonivex::measure {

class ToneRuns {
public:
    // Keeps `figures` as the last run of `signal` through `source`, in
    // place of the one before, and gives the crosstalk it makes with the
    // last run of the other phase through that source, where there is one.
    // A signal but the two 1,050 Hz ones is not kept.
    std::optional<Crosstalk> keep(synth::Signal signal, const std::string& source,
                                           const ToneFigures& figures);

private:
    std::map<std::pair<std::string, synth::Signal>, ToneFigures> last_;
};

} // namespace sonivex::measure
