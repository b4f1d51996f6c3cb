// Which PipeWire socket the observer watches, from the pulse address the
// program plays to, as a table.
#include "audio/pipewire/remote.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex::audio::pipewire::test {
namespace {

// Each row pairs the two arguments of remoteFor with the exact string it must return, so the path
// rules are checked without a server or any environment variable being set.
struct RemoteCase {
    std::string name;
    std::string pulseServer;
    // The row that sets this repeats the pulse address of the plain unix row yet expects another
    // result, which pins its precedence over the path.
    std::string pipewireRemote;
    std::string remote;
};

class Remote : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(Remote, IsThePipeWireSocketBesideThePulseSocket)
{
    EXPECT_EQ(remoteFor(GetParam().pulseServer, GetParam().pipewireRemote), GetParam().remote);
}

// With unix:/tmp/run/pulse/native, the scheme and the trailing pulse/native go and pipewire-0 is
// joined to /tmp/run. Row names must stay distinct after caseName, as GoogleTest rejects duplicate
// names and those with spaces.
INSTANTIATE_TEST_SUITE_P(
    PipeWire, Remote,
    ::testing::Values(
        RemoteCase{"no pulse server named", "", "", ""},
        RemoteCase{"a unix address", "unix:/tmp/run/pulse/native", "", "/tmp/run/pipewire-0"},
        RemoteCase{"a bare path", "/run/user/1000/pulse/native", "", "/run/user/1000/pipewire-0"},
        RemoteCase{"PIPEWIRE_REMOTE set wins", "unix:/tmp/run/pulse/native", "pipewire-1", ""},
        RemoteCase{"a TCP address names no folder", "tcp:localhost:4713", "", ""},
        RemoteCase{"a list of servers names no one folder", "unix:/a/pulse/native /b/pulse/native", "", ""},
        RemoteCase{"another socket's name", "unix:/tmp/run/other", "", ""}),
    [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

} // namespace
} // namespace sonivex::audio::pipewire::test
