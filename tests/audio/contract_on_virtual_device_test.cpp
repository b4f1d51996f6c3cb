// The wave-output contract on the virtual device.
#include "backend_contract.h"
#include "virtual_device.h"

namespace sonivex::audio {
namespace {

// The virtual device: notifications come inside the call that causes them,
// and a buffer plays when the test asks for the next notification.
struct OnVirtualDevice {
    static bool available() { return true; }

    WaveBackend& backend() { return device; }
    static std::unique_ptr<WaveBackend> withoutDevice() { return std::make_unique<VirtualWaveDevice>(0); }
    // The oldest notification waiting, else the one the oldest queued buffer
    // posts once it has played.
    std::optional<Message> next()
    {
        if (auto m = window.tryPop())
            return m;
        device.playNextBuffer();
        return window.tryPop();
    }
    // Nothing was posted, and nothing more comes by itself.
    bool quiet() { return window.size() == 0; }
    std::size_t queued(HWAVEOUT h) const { return device.queuedCount(h); }

    VirtualWaveDevice device;
    QueueWindow window;
};

// Named in full here: ctest shows a typed suite as Prefix.Test<0>.
INSTANTIATE_TYPED_TEST_SUITE_P(ContractOnTheVirtualDevice, BackendContract, OnVirtualDevice);

} // namespace
} // namespace sonivex::audio
