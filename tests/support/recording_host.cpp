/*
 * Gives a stream a heap and a host that log what it asks of them. The heap's two callbacks share
 * one list of requests, which release checks search by address. The host runs its optional hooks
 * around each event and fills buffers from a single generator, whose state carries over from fill
 * to fill.
 */
#include "recording_host.h"

#include <algorithm>
#include <cstring>

namespace sonivex::audio {

std::string failureName(StreamFailure failure)
{
    switch (failure) {
    case StreamFailure::HandleNotNull:
        return "HandleNotNull";
    case StreamFailure::NoMemory:
        return "NoMemory";
    case StreamFailure::DeviceError:
        return "DeviceError";
    }
    return "StreamFailure(" + std::to_string(static_cast<int>(failure)) + ")";
}

void PrintTo(StreamFailure failure, std::ostream* os)
{
    *os << failureName(failure);
}

} // namespace sonivex::audio

namespace sonivex::audio::testing {

Heap RecordingHeap::heap()
{
    // Both callbacks hold this object's address, so it must outlive the returned Heap and stay
    // where it is.
    return {
        [this](std::size_t size) -> void* {
            const bool refuse = refused_ && *refused_ == requests_.size();
            void* address = nullptr;
            if (!refuse) {
                storage_.push_back(std::make_unique<std::uint8_t[]>(size));
                std::memset(storage_.back().get(), FRESH_BLOCK_PATTERN, size);
                address = storage_.back().get();
            }
            // Refused requests are logged too, which moves the count past the refused index, so
            // one call to refuseRequest refuses one request.
            requests_.push_back({size, address});
            return address;
        },
        [this](void* address) {
            releaseOrder_.push_back(address);
            auto it = std::find_if(requests_.begin(), requests_.end(),
                                   [address](const Block& b) { return b.address == address; });
            // Blocks stay in storage_ after release, so no address is handed out twice and a
            // second release is recognised.
            if (it == requests_.end() || it->releases++ > 0)
                ++badReleases_;
        },
    };
}

std::size_t RecordingHeap::held() const
{
    return std::count_if(requests_.begin(), requests_.end(),
                         [](const Block& b) { return b.address != nullptr && b.releases == 0; });
}

void RecordingHost::streamFailed(StreamFailure failure)
{
    // Logged before the hook runs, so the hook already sees this failure.
    failures.push_back(failure);
    if (whileBoxOpen)
        whileBoxOpen();
}

void RecordingHost::fillBuffer(std::uint8_t* buffer)
{
    if (beforeFill)
        beforeFill(buffer);
    synth::FillBuffer(generator, checked, buffer);
    ++fillCount;
    if (keepFills)
        fills.emplace_back(buffer, buffer + BUFFER_BYTES);
}

void RecordingHost::inheritedDispatch(Message& m)
{
    if (onPassOn)
        onPassOn(m);
    passedOn.push_back(m);
}

void RecordingHost::selectSignal(synth::Signal s)
{
    synth::select(generator, s);
    // Must change together with the generator's signal, since fillBuffer passes both.
    checked = synth::checksFor(s);
}

} // namespace sonivex::audio::testing
