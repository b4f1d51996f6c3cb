// The wave-output contract on the virtual device.
#include "backend_contract.h"
#include "virtual_device.h"

namespace sonivex::audio {
namespace {

// The virtual device: notifications come inside the call that causes them,
// and a buffer plays when the test asks for the next notification.
class OnVirtualDevice final : public ContractHarness {
public:
    WaveBackend& backend() override { return device; }
    std::unique_ptr<WaveBackend> withoutDevice() override { return std::make_unique<VirtualWaveDevice>(0); }
    // The oldest notification waiting, else the one the oldest queued buffer
    // posts once it has played.
    std::optional<Message> next() override
    {
        if (auto m = window.tryPop())
            return m;
        device.playNextBuffer();
        return window.tryPop();
    }
    // Nothing was posted, and nothing more comes by itself.
    bool quiet() override { return window.size() == 0; }
    std::size_t queued(HWAVEOUT h) override { return device.queuedCount(h); }

    VirtualWaveDevice device;
};

INSTANTIATE_TEST_SUITE_P(Contract, BackendContract,
                         ::testing::Values(ContractBackend{"OnTheVirtualDevice", [] { return true; },
                                                           []() -> std::unique_ptr<ContractHarness> {
                                                               return std::make_unique<OnVirtualDevice>();
                                                           }}),
                         contractBackendName);

} // namespace
} // namespace sonivex::audio
