// The wave-output contract on the PulseAudio backend, against the run's test
// server; skipped without one.
#include "backend_contract.h"
#include "test_server.h"

#include "backend_inspector.h"
#include "audio/pulse/backend.h"

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;

// The PulseAudio backend on the run's test server: the server plays in real
// time and libpulse's thread posts.
struct OnPulseAudio {
    static constexpr auto ANSWER = 2s; // the longest any notification may take here
    static constexpr auto SILENCE = 200ms;
    static bool available() { return testing::testServerAvailable(); }

    WaveBackend& backend() { return pulse; }
    static std::unique_ptr<WaveBackend> withoutDevice()
    {
        return std::make_unique<PulseWaveBackend>(PulseWaveBackend::Options{.server = "unix:/nonexistent/sonivex/native"});
    }
    std::optional<Message> next() { return window.waitPop(ANSWER); }
    bool quiet() { return !window.waitPop(SILENCE).has_value(); }
    std::size_t queued(HWAVEOUT h) { return testing::queuedCount(pulse, h); }

    PulseWaveBackend pulse{{.server = testing::testServerAddress()}};
    QueueWindow window;
};

// Named in full here: ctest shows a typed suite as Prefix.Test<0>.
INSTANTIATE_TYPED_TEST_SUITE_P(ContractOnTheTestServer, BackendContract, OnPulseAudio);

} // namespace
} // namespace sonivex::audio
