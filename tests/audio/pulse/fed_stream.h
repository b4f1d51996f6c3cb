// A stream of the PulseAudio backend kept fed, as the real-server tests
// play it: two buffers of a known signal, each rewritten as it comes back.
//
// Thread contract: the test's thread only.
#pragma once

#include "frame_check.h"
#include "message_queue.h"

#include "audio/pulse/backend.h"
#include "audio/wave_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace sonivex::audio::testing {

inline constexpr std::size_t FED_FRAMES = 4096;
inline constexpr std::size_t FED_BYTES = FED_FRAMES * PLAYABLE_FRAME_BYTES;
// How long a buffer may take to come back from the server.
inline constexpr std::chrono::seconds BUFFER_BACK_WITHIN{2};

// What the test writes: a running sequence of frames, each buffer refilled
// from where the last one ended.
struct Signal {
    virtual ~Signal() = default;
    virtual synth::Frame frame(std::uint64_t k) const = 0;
};

// No two frames alike, none silent; a frame's number can be read back, so
// a recording that starts mid-stream lines up with what was written.
struct Counting : Signal {
    static constexpr std::uint64_t SPAN = 30'000;
    static synth::Frame of(std::uint64_t k)
    {
        return {static_cast<std::int16_t>(k % SPAN + 1), static_cast<std::int16_t>(-static_cast<int>(k / SPAN) - 1)};
    }
    synth::Frame frame(std::uint64_t k) const override { return of(k); }
    static std::uint64_t number(synth::Frame f) { return (f.left - 1) + SPAN * (-f.right - 1); }
    static bool isCounting(synth::Frame f) { return f.left >= 1 && f.left <= static_cast<int>(SPAN) && f.right <= -1; }
    // Whether `next` is the frame written right after `f`.
    static bool follows(synth::Frame f, synth::Frame next) { return isCounting(f) && isCounting(next) && number(next) == number(f) + 1; }
};

class Player {
public:
    Player(PulseWaveBackend& be, const Signal& signal)
        : be_(be), signal_(signal), data_(2, std::vector<char>(FED_BYTES)), hdr_(2)
    {
        const WaveFormatEx f = fixedPcmFormat();
        EXPECT_EQ(be.open(&h_, WAVE_MAPPER, &f, &win_, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        const auto m = win_.waitPop(BUFFER_BACK_WITHIN);
        opened_ = m && m->msg == MM_WOM_OPEN;
        EXPECT_TRUE(opened_);
        for (std::size_t i = 0; opened_ && i < hdr_.size(); ++i) {
            hdr_[i].lpData = data_[i].data();
            hdr_[i].dwBufferLength = FED_BYTES;
            EXPECT_EQ(be.prepareHeader(h_, &hdr_[i], HEADER_SIZE), MMSYSERR_NOERROR);
            EXPECT_EQ(write(i), MMSYSERR_NOERROR);
        }
    }
    ~Player()
    {
        be_.reset(h_);
        be_.close(h_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool opened() const { return opened_; }
    HWAVEOUT handle() const { return h_; }
    QueueWindow& window() { return win_; }
    // Frames written so far.
    std::uint64_t written() const { return next_; }
    MMRESULT lastWrite() const { return lastWrite_; }

    // Keeps writing for `buffers` buffers; false if one did not come back
    // in time or a write was refused.
    bool play(std::size_t buffers)
    {
        for (std::size_t n = 0; n < buffers; ++n) {
            const auto m = win_.waitPop(BUFFER_BACK_WITHIN);
            if (!m || m->msg != MM_WOM_DONE)
                return false;
            lastWrite_ = write(static_cast<std::size_t>(reinterpret_cast<WaveHdr*>(m->lParam) - hdr_.data()));
            if (lastWrite_ != MMSYSERR_NOERROR)
                return false;
        }
        return true;
    }

private:
    static constexpr std::uint32_t HEADER_SIZE = sizeof(WaveHdr);

    MMRESULT write(std::size_t i)
    {
        auto* samples = reinterpret_cast<std::int16_t*>(data_[i].data());
        for (std::size_t f = 0; f < FED_FRAMES; ++f, ++next_) {
            const synth::Frame fr = signal_.frame(next_);
            samples[2 * f] = fr.left;
            samples[2 * f + 1] = fr.right;
        }
        return be_.write(h_, &hdr_[i], HEADER_SIZE);
    }

    PulseWaveBackend& be_;
    const Signal& signal_;
    QueueWindow win_;
    HWAVEOUT h_ = NULL_HWAVEOUT;
    bool opened_ = false;
    std::vector<std::vector<char>> data_;
    std::vector<WaveHdr> hdr_;
    std::uint64_t next_ = 0;
    MMRESULT lastWrite_ = MMSYSERR_NOERROR;
};

} // namespace sonivex::audio::testing
