// What a random sequence run reports: its seed and counts, and the first
// broken rule with the events that led to it.
//
// Thread contract: one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace sonivex::evidence {

struct SequenceReport {
    std::uint64_t seed = 0;
    std::size_t events = 0;
    std::map<std::string, std::size_t> eventsByKind;
    std::map<std::string, std::size_t> boxesByText;
    std::size_t fills = 0; // counted where the test fills the buffers
    std::size_t buffersPlayed = 0;
    std::size_t streamingStarts = 0; // starts that got both buffers queued
    std::size_t deepestBox = 0;      // boxes open inside boxes
    std::optional<std::string> failure;
};

void printReport(const char* title, const SequenceReport& r, double seconds);

// The last events of a run with the state before each, for a failure's story.
class RecentEvents {
public:
    void note(const std::string& event, const std::string& state);
    std::string story(const SequenceReport& r, const std::string& rule, const std::string& state) const;

private:
    static constexpr std::size_t KEPT = 40;
    std::deque<std::string> events_;
};

} // namespace sonivex::evidence
