// Stand-ins for what owns the stream: a heap that records every block and
// can refuse one, and a window that records what the stream shows, fills and
// passes on. Used on the virtual device and on the real server alike.
//
// Thread contract: like the stream, everything here runs on one thread.
#pragma once

#include "message_queue.h"

#include "audio/stream.h"
#include "synth/synth.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sonivex::audio {

// A failure by its name, for test messages and the sequence reports.
std::string failureName(StreamFailure failure);
void PrintTo(StreamFailure failure, std::ostream* os);

} // namespace sonivex::audio

namespace sonivex::audio::testing {

inline constexpr std::size_t BUFFER_BYTES = synth::BUFFER_BYTES;

// The heap step, recorded. New blocks are filled with a pattern so that a
// header field the stream forgets to set shows up.
class RecordingHeap {
public:
    static constexpr std::uint8_t FRESH_BLOCK_PATTERN = 0xA5;

    struct Block {
        std::size_t size;
        void* address; // nullptr when refused
        int releases = 0;
    };

    Heap heap();
    // The n-th request from now (0 = the next one) gets nothing.
    void refuseRequest(std::size_t n) { refused_ = requests_.size() + n; }

    const std::vector<Block>& requests() const { return requests_; }
    const std::vector<void*>& releases() const { return releaseOrder_; }
    std::size_t held() const;
    // Releases of blocks not obtained from this heap, or released twice.
    std::size_t badReleases() const { return badReleases_; }

private:
    std::vector<Block> requests_;
    std::vector<void*> releaseOrder_;
    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::optional<std::size_t> refused_;
    std::size_t badReleases_ = 0;
};

// The window that owns the stream: records what the stream reports, its
// fills and every message passed on; fills from a real generator with the
// signal it is told.
class RecordingHost : public StreamHost {
public:
    void testOnChanged(bool testOn) override { testOnReports.push_back(testOn); }
    void streamFailed(StreamFailure failure) override;
    void fillBuffer(std::uint8_t* buffer) override;
    CallbackWindow* callbackWindow() override { return &window; }
    void inheritedDispatch(Message& m) override;

    // Switches the signal the way the radio buttons do.
    void selectSignal(synth::Signal s);

    QueueWindow window;
    synth::Generator generator;
    synth::SignalChecks checked = synth::checksFor(synth::Signal::Noise);

    // TestOn as the window would show it: clear until the first report.
    bool shownTestOn() const { return !testOnReports.empty() && testOnReports.back(); }

    std::vector<bool> testOnReports;
    std::vector<StreamFailure> failures;
    std::vector<Message> passedOn;
    // Each fill's bytes, in order; off for long runs that only count.
    bool keepFills = true;
    std::size_t fillCount = 0;
    std::vector<std::vector<std::uint8_t>> fills;
    // Runs while each failure is shown, as the nested loop of a modal box would.
    std::function<void()> whileBoxOpen;
    // Runs at each pass-on, to see what the handler had done by then.
    std::function<void(const Message&)> onPassOn;
    // Runs at each fill, before the buffer is written.
    std::function<void(const std::uint8_t*)> beforeFill;
};

} // namespace sonivex::audio::testing
