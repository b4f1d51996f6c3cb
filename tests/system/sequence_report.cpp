/*
 * Prints a finished run's counts to stdout, and keeps a bounded queue of recent events from which
 * a failure's text is built, with the seed that repeats the run.
 */
#include "sequence_report.h"

#include <cstdio>
#include <sstream>

namespace sonivex::evidence {

void printReport(const char* title, const SequenceReport& r, double seconds)
{
    std::printf("%s: seed=%llu (SONIVEX_SEED repeats it) events=%zu seconds=%.2f\n", title,
                static_cast<unsigned long long>(r.seed), r.events, seconds);
    std::printf("  buffers_played=%zu streaming_starts=%zu deepest_box=%zu\n", r.buffersPlayed, r.streamingStarts,
                r.deepestBox);
    // A run that counted no fills gets no line, rather than a zero.
    if (r.fills > 0)
        std::printf("  fills=%zu\n", r.fills);
    for (const auto& [kind, n] : r.eventsByKind)
        std::printf("  event %-32s %zu\n", kind.c_str(), n);
    // The precision cuts a box text to 32 bytes, so long texts with the same beginning print
    // alike.
    for (const auto& [text, n] : r.boxesByText)
        std::printf("  box   %-32.32s %zu\n", text.c_str(), n);
    std::fflush(stdout);
}

void RecentEvents::note(const std::string& event, const std::string& state)
{
    events_.push_back(event + "  [" + state + "]");
    // The 41st entry pushes out the first, leaving 40.
    if (events_.size() > KEPT)
        events_.pop_front();
}

std::string RecentEvents::story(const SequenceReport& r, const std::string& rule, const std::string& state) const
{
    std::ostringstream out;
    out << "event " << r.events << " of the run with seed " << r.seed << ": " << rule << "\nstate: " << state
        << "\nlast events, oldest first, each with the state before it:\n";
    for (const std::string& e : events_)
        out << "  " << e << '\n';
    return out.str();
}

} // namespace sonivex::evidence
