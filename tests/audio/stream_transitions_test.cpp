// The stream's states and the transitions between them, one row per
// transition: the state is reached by real presses and notifications, the
// event applied, and the new state read back from the flag, the handle, the
// device, the heap and the notifications still owed.
#include "stream_fixture.h"

#include <algorithm>
#include <ostream>

namespace sonivex::audio::testing {
namespace {

// Checks one transition per table row, by the device calls it makes, the failures it reports and
// the state it ends in. reach() brings the stream to the starting state and confirms it with
// observe(), then arms the row's fault; apply() causes the one event; observe() reads the outcome.
// observe() names a state only when all its evidence agrees and otherwise answers Unknown, so a
// half-finished transition can't pass for a neighbouring state.
enum class State { Stopped, Opening, Streaming, Stopping, Closing, FailedStart, Unknown };

std::ostream& operator<<(std::ostream& os, State s)
{
    // Indexed by the enumerator's value, so the names must keep the order of State.
    static constexpr const char* names[] = {"Stopped", "Opening", "Streaming", "Stopping",
                                            "Closing", "FailedStart", "Unknown"};
    return os << names[static_cast<int>(s)];
}

enum class Event { Press, WomOpen, WomDone, WomClose };
enum class Fault { None, NoMemory, OpenFails };

struct Transition {
    const char* name;
    State from;
    Fault fault;
    Event event;
    // A "!" marks a call that failed: "Open!" is the open that was made to fail.
    std::vector<std::string> calls; // device calls the event makes
    std::vector<StreamFailure> failures;
    State to;
};

void PrintTo(const Transition& t, std::ostream* os)
{
    *os << t.name;
}

class StreamTransitions : public StreamTest, public ::testing::WithParamInterface<Transition> {
protected:
    State observe()
    {
        const auto pending = waiting();
        auto count = [&](std::uint32_t msg) { return std::count(pending.begin(), pending.end(), msg); };
        // Two headers and two buffers.
        const bool held = heapLog.held() == 4;
        const bool open = stream->hWaveOut != NULL_HWAVEOUT && device.isOpen(stream->hWaveOut);
        if (host.shownTestOn() != stream->TestOn)
            return State::Unknown;
        if (stream->hWaveOut == NULL_HWAVEOUT) {
            if (heapLog.held() != 0 || device.openHandleCount() != 0 || !pending.empty())
                return State::Unknown;
            // A failed start leaves the test request set with nothing behind it; only that flag
            // tells it from Stopped.
            return stream->TestOn ? State::FailedStart : State::Stopped;
        }
        if (!held)
            return State::Unknown;
        // A buffer is either queued at the device or on its way back as MM_WOM_DONE. One queued
        // and one such notification still make 2, so streaming is recognised in the middle of a
        // handover.
        const std::size_t circulating = device.queuedCount() + count(MM_WOM_DONE);
        if (open && stream->TestOn && pending == std::vector{MM_WOM_OPEN} && device.queuedCount() == 0)
            return State::Opening;
        if (open && count(MM_WOM_OPEN) == 0 && count(MM_WOM_CLOSE) == 0 && circulating == 2)
            return stream->TestOn ? State::Streaming : State::Stopping;
        // The device is closed, but the stream keeps its handle until it handles MM_WOM_CLOSE. A
        // done from the reset may wait in front, so only the last notification is compared.
        if (!open && !stream->TestOn && !pending.empty() && pending.back() == MM_WOM_CLOSE &&
            device.queuedCount() == 0)
            return State::Closing;
        return State::Unknown;
    }

    void reach(State s, Fault fault)
    {
        switch (s) {
        case State::Stopped:
            break;
        case State::Opening:
            stream->noise_OnOff();
            break;
        case State::Streaming:
            startStreaming();
            break;
        case State::Stopping:
            startStreaming();
            stream->noise_OnOff();
            break;
        case State::Closing:
            startStreaming();
            stream->noise_OnOff();
            // One of the two buffers is played. Handling its notification makes the stream reset
            // and close, which leaves the other buffer's done and then the close waiting.
            ASSERT_TRUE(device.playNextBuffer());
            ASSERT_TRUE(deliverOne());
            break;
        case State::FailedStart:
            device.failNextOpen();
            stream->noise_OnOff();
            // This failure belongs to the preparation; kept, it would count against the row.
            host.failures.clear();
            break;
        case State::Unknown:
            FAIL();
        }
        ASSERT_EQ(observe(), s) << "could not reach the starting state";
        if (fault == Fault::NoMemory)
            heapLog.refuseRequest(2);
        if (fault == Fault::OpenFails)
            device.failNextOpen();
    }

    void apply(Event e)
    {
        callsBefore_ = device.calls().size();
        switch (e) {
        case Event::Press:
            stream->noise_OnOff();
            break;
        case Event::WomOpen:
            ASSERT_EQ(waiting().front(), MM_WOM_OPEN);
            deliverOne();
            break;
        case Event::WomDone:
            // While closing, the done from the reset is already waiting; with an empty queue a
            // buffer must be played first.
            if (host.window.size() == 0) {
                ASSERT_TRUE(device.playNextBuffer());
            }
            ASSERT_EQ(waiting().front(), MM_WOM_DONE);
            deliverOne();
            break;
        case Event::WomClose:
            // The handed-back buffer's notification comes first; it is the row above.
            while (waiting().front() == MM_WOM_DONE)
                deliverOne();
            // Taken again, because the done handled above made its own Reset and Close calls.
            callsBefore_ = device.calls().size();
            ASSERT_EQ(waiting().front(), MM_WOM_CLOSE);
            deliverOne();
            break;
        }
    }

    std::size_t callsBefore_ = 0; // device calls made before the event itself
};

TEST_P(StreamTransitions, LeadsToItsState)
{
    const Transition& t = GetParam();
    reach(t.from, t.fault);
    apply(t.event);
    EXPECT_EQ(callsSince(callsBefore_), t.calls);
    EXPECT_EQ(host.failures, t.failures);
    EXPECT_EQ(observe(), t.to);
    // Comes after the state is read, since handling what still waits would change it.
    deliverAll();
}

constexpr StreamFailure NOT_NULL = StreamFailure::HandleNotNull;
constexpr StreamFailure NO_MEMORY = StreamFailure::NoMemory;
constexpr StreamFailure DEVICE_ERROR = StreamFailure::DeviceError;

// The test names come from the rows, so they must be unique and hold only letters and digits. In
// StartWhileStoppingGoesOn the start is refused because of the old handle, yet the request is set
// again, so the two circulating buffers turn Stopping back into Streaming.
INSTANTIATE_TEST_SUITE_P(
    AllTransitions, StreamTransitions,
    ::testing::Values(
        Transition{"StartOpens", State::Stopped, Fault::None, Event::Press, {"Open"}, {}, State::Opening},
        Transition{"StartWithoutMemory", State::Stopped, Fault::NoMemory, Event::Press, {}, {NO_MEMORY},
                   State::FailedStart},
        Transition{"StartOpenFails", State::Stopped, Fault::OpenFails, Event::Press, {"Open!"}, {DEVICE_ERROR},
                   State::FailedStart},
        Transition{"PressAfterFailedStart", State::FailedStart, Fault::None, Event::Press, {}, {}, State::Stopped},
        Transition{"OpenStartsBothBuffers", State::Opening, Fault::None, Event::WomOpen,
                   {"Prepare", "Prepare", "Write", "Write"}, {}, State::Streaming},
        Transition{"DoneRequeues", State::Streaming, Fault::None, Event::WomDone, {"Write"}, {}, State::Streaming},
        Transition{"StopMakesNoDeviceCall", State::Streaming, Fault::None, Event::Press, {}, {}, State::Stopping},
        Transition{"DoneWhileStoppingResetsAndCloses", State::Stopping, Fault::None, Event::WomDone,
                   {"Reset", "Close"}, {}, State::Closing},
        Transition{"StartWhileStoppingGoesOn", State::Stopping, Fault::None, Event::Press, {}, {NOT_NULL},
                   State::Streaming},
        Transition{"LastDoneChangesNothing", State::Closing, Fault::None, Event::WomDone, {"Reset!", "Close!"}, {},
                   State::Closing},
        Transition{"CloseGivesBack", State::Closing, Fault::None, Event::WomClose, {"Unprepare!", "Unprepare!"}, {},
                   State::Stopped}),
    [](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::audio::testing
