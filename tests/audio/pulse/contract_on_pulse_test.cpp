// The wave-output contract on the PulseAudio backend, against the run's test
// server; skipped without one.
#include "backend_contract.h"
#include "server_waits.h"
#include "test_server.h"

#include "backend_inspector.h"
#include "audio/pulse/backend.h"

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;

// The PulseAudio backend on the run's test server: the server plays in real
// time and libpulse's thread posts.
class OnPulseAudio final : public ContractHarness {
public:
    static constexpr auto ANSWER = testing::ANSWER;
    static constexpr auto SILENCE = 200ms;

    WaveBackend& backend() override { return pulse; }
    std::unique_ptr<WaveBackend> withoutDevice() override
    {
        return std::make_unique<PulseWaveBackend>(PulseWaveBackend::Options{.server = "unix:/nonexistent/sonivex/native"});
    }
    std::optional<Message> next() override { return window.waitPop(ANSWER); }
    bool quiet() override { return !window.waitPop(SILENCE).has_value(); }
    std::size_t queued(HWAVEOUT h) override { return testing::queuedCount(pulse, h); }

    PulseWaveBackend pulse{{.server = testing::testServerAddress()}};
};

INSTANTIATE_TEST_SUITE_P(Contract, BackendContract,
                         ::testing::Values(ContractBackend{"OnTheTestServer", testing::testServerAvailable,
                                                           []() -> std::unique_ptr<ContractHarness> {
                                                               return std::make_unique<OnPulseAudio>();
                                                           }}),
                         contractBackendName);

} // namespace
} // namespace sonivex::audio
