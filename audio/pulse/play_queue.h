// The headers a device holds, in write order, each with the position in the
// stream's byte count where its data ends. A header is played once the
// server's read position has reached that end.
//
// Thread contract: no locking of its own; the owner guards it (the PulseAudio
// backend with its main-loop lock).
#pragma once

#include "audio/wave.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sonivex::audio {

class PlayQueue {
public:
    // Appends a header whose `bytes` follow everything written so far.
    void push(WaveHdr* hdr, std::uint32_t bytes);
    // Takes out the headers whose data ends at or before `readPosition`, oldest first.
    std::vector<WaveHdr*> playedUpTo(std::uint64_t readPosition);
    // Where the oldest header's data ends; nothing when the queue is empty.
    std::optional<std::uint64_t> headEnd() const;
    // Bytes written since the stream began.
    std::uint64_t written() const { return written_; }
    std::size_t size() const { return queue_.size(); }
    bool empty() const { return queue_.empty(); }

private:
    struct Entry {
        WaveHdr* hdr;
        std::uint64_t end;
    };
    std::deque<Entry> queue_;
    std::uint64_t written_ = 0;
};

} // namespace sonivex::audio
