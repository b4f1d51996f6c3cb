// frame-check: a recording of the sink against the frames played, both raw
// 16-bit little-endian stereo, as server-check.sh shows it for the
// reference client: the played frames heard exactly, each dropout, and
// every other departure as a FAIL line followed by the first departures.
//   frame-check PLAYED.raw HEARD.raw
// Exit status: 0 when only dropouts depart, 1 on any other departure, 2
// when the files cannot be read.
#include "dropouts.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

namespace {

using namespace sonivex::audio::testing;

constexpr int EXIT_DEPARTS = 1;
constexpr int EXIT_UNREADABLE = 2;

std::optional<std::vector<sonivex::synth::Frame>> readFrames(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return framesOf(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: frame-check PLAYED.raw HEARD.raw\n";
        return EXIT_UNREADABLE;
    }
    const auto played = readFrames(argv[1]);
    const auto heard = readFrames(argv[2]);
    if (!played || !heard) {
        std::cerr << "frame-check: cannot read " << (played ? argv[2] : argv[1]) << "\n";
        return EXIT_UNREADABLE;
    }
    const DropoutReport report = reportDropouts(*heard, *played);
    std::cout << report.heardExactly << " of " << report.played << " played frames heard exactly\n";
    for (const Dropout& d : report.dropouts) {
        std::cout << "dropout at heard frame " << d.heardAt << ": " << d.silentFrames << " silent frames, ";
        if (d.lostFrames != 0)
            std::cout << d.lostFrames << " played frames lost\n";
        else
            std::cout << "nothing lost (delayed)\n";
    }
    std::cout << "dropouts " << report.dropouts.size() << "\n";
    if (report.faults.empty())
        return EXIT_SUCCESS;
    for (const auto& f : report.faults)
        std::cout << "FAIL: " << f << "\n";
    for (const auto& n : report.notes)
        std::cout << "  " << n << "\n";
    return EXIT_DEPARTS;
}
