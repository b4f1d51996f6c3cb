#include "dropouts.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace sonivex::audio::testing {

namespace {

struct Silence {
    std::size_t at = 0;
    std::size_t length = 0;
};

// The runs of silence in heard[from, to).
std::vector<Silence> silencesIn(const std::vector<synth::Frame>& heard, std::size_t from, std::size_t to)
{
    std::vector<Silence> runs;
    for (std::size_t i = from; i < to; ++i) {
        if (!silent(heard[i]))
            continue;
        const std::size_t start = i;
        while (i < to && silent(heard[i]))
            ++i;
        runs.push_back({start, i - start});
    }
    return runs;
}

std::ptrdiff_t signedOf(std::size_t n)
{
    return static_cast<std::ptrdiff_t>(n);
}

} // namespace

DropoutReport reportDropouts(const std::vector<synth::Frame>& heard, const std::vector<synth::Frame>& played)
{
    DropoutReport report;
    report.played = played.size();
    if (std::any_of(played.begin(), played.end(), [](synth::Frame f) { return silent(f); })) {
        report.faults.push_back("the played frames hold silence, which a dropout could not be told from");
        return report;
    }
    const FrameCheck c = checkFrames(heard, played);
    report.heardExactly = c.compared;
    report.notes = c.notes;
    if (!c.aligned) {
        report.faults.push_back("the signal was not found in the recording");
        return report;
    }
    if (c.lostTrack)
        report.faults.push_back("the recording is not of the played frames");
    else if (c.differing != 0)
        report.faults.push_back(std::to_string(c.differing) + " heard frames differ from the played ones");
    if (c.repeatedFrames != 0)
        report.faults.push_back(std::to_string(c.repeatedFrames) + " played frames heard twice");
    const bool onlyShifts = report.faults.empty();

    // Played frame 0 is where the recording's sound starts (the check lines
    // them up so). Every heard frame the check went through was equal, silent
    // in a gap, or differing: it ended at heardEnd.
    const std::size_t firstSound = c.offset;
    const std::size_t heardEnd = c.offset + c.compared + c.silentFrames + c.differing;
    // No played frame is silent: each silence within the checked frames is
    // one of the check's gaps, in order.
    const std::vector<Silence> silences = silencesIn(heard, firstSound, heardEnd);

    // The played frame the recording starts at, looked for up to
    // CATCH_UP_FRAMES on.
    std::optional<std::size_t> startsAt;
    for (std::size_t p = 0; p <= CATCH_UP_FRAMES && !startsAt; ++p) {
        if (locateFrame(heard, played, p, firstSound, 0) == firstSound)
            startsAt = p;
    }

    // The shift, heard position minus played position, stays the same
    // between departures. A stretch of sound ends where the next gap
    // departs, or where the check ended.
    const auto endShift = [&](std::size_t stretch) {
        return stretch < silences.size() ? signedOf(silences[stretch].at) - signedOf(c.gapsAt.at(stretch))
                                         : signedOf(heardEnd) - signedOf(c.writtenReached);
    };
    for (std::size_t stretch = 0; stretch <= silences.size(); ++stretch) {
        const bool first = stretch == 0;
        const std::size_t begin = first ? firstSound : silences[stretch - 1].at + silences[stretch - 1].length;
        const std::size_t end = stretch < silences.size() ? silences[stretch].at : heardEnd;
        const std::ptrdiff_t shiftAtBegin =
            first ? signedOf(firstSound) : endShift(stretch - 1) + signedOf(silences[stretch - 1].length);
        const std::ptrdiff_t shiftAtEnd = endShift(stretch);
        const std::size_t lost = static_cast<std::size_t>(std::max<std::ptrdiff_t>(shiftAtBegin - shiftAtEnd, 0));

        if (first && !startsAt) {
            report.faults.push_back("the recording starts later than played frame " +
                                    std::to_string(CATCH_UP_FRAMES));
            continue;
        }
        const bool afterDropout = !first || *startsAt > 0;
        if (afterDropout)
            report.dropouts.push_back(
                first ? Dropout{firstSound, 0, lost}
                      : Dropout{silences[stretch - 1].at, silences[stretch - 1].length, lost});
        if (!onlyShifts)
            continue;

        // Past the catch-up, the stretch must follow the played frames at
        // its end's shift: a skip there is not the graph's.
        const std::size_t steadyFrom =
            afterDropout ? std::max(begin, report.dropouts.back().heardAt + CATCH_UP_FRAMES) : begin;
        if (steadyFrom >= end)
            continue;
        const auto heardFrom = std::make_reverse_iterator(heard.begin() + signedOf(steadyFrom));
        const auto mismatch = std::mismatch(std::make_reverse_iterator(heard.begin() + signedOf(end)), heardFrom,
                                            std::make_reverse_iterator(played.begin() + (signedOf(end) - shiftAtEnd)));
        if (mismatch.first != heardFrom)
            report.faults.push_back("played frames skipped at heard frame " +
                                    std::to_string(mismatch.first.base() - heard.begin()) +
                                    ", not soon after a dropout");
    }
    if (c.writtenReached < played.size())
        report.faults.push_back("the recording ends at played frame " + std::to_string(c.writtenReached) + " of " +
                                std::to_string(played.size()));
    return report;
}

} // namespace sonivex::audio::testing
