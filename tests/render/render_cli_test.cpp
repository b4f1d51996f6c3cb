// sonivex-render as a user runs it: exit status, messages, files left.
#include "synth_test_support.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef SONIVEX_RENDER
#error "SONIVEX_RENDER must give the path of the sonivex-render binary"
#endif

namespace sonivex::synth::test {
namespace {

namespace fs = std::filesystem;
using sonivex::testing::Outcome;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string and
// no error, so the tests check the exit status or the size as well.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh directory that serves as the tool's working directory. Whatever is in it
// afterwards was put there by the tool or by the test itself.
class RenderCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X in place, so it needs a writable string of
        // its own. If it fails, the assertion ends SetUp and the test body does not run.
        std::string pattern = (fs::temp_directory_path() / "sonivex-render-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Lies beside the scratch directory and not in it, so that logs never show up in
        // filesLeft().
        logs_ = dir_.string() + "-logs";
        fs::create_directory(logs_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        fs::remove_all(logs_);
    }

    // Runs the tool in the scratch directory; fileSizeLimit caps what it
    // may write (RLIMIT_FSIZE).
    Outcome render(const std::vector<std::string>& args, std::optional<rlim_t> fileSizeLimit = std::nullopt)
    {
        // Relative output paths in the arguments resolve against dir_, which is why the tests can
        // pass plain names like x.wav.
        return sonivex::testing::runTool(SONIVEX_RENDER, args,
                                         {.workingDirectory = dir_, .fileSizeLimit = fileSizeLimit});
    }

    // Lists hidden files too, so a temporary file left behind by the tool is noticed under
    // whatever name. The order is unspecified; the tests compare with at most one name.
    std::vector<std::string> filesLeft() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    fs::path logs_;
};

// What the program plays from a fresh start: whole fills, cut to the count.
std::string expectedFrames(Signal s, std::size_t frames)
{
    // The generator carries its state from one fill to the next, so it is made once per call and
    // selected before the first fill. A new one for each buffer would restart the signal at every
    // boundary.
    Generator g;
    select(g, s);
    std::string bytes;
    Buffer b{};
    while (bytes.size() < frames * BYTES_PER_FRAME) {
        FillBuffer(g, checksFor(s), b.data());
        // The element count is passed as a byte count, which holds only while Buffer's elements
        // are one byte wide.
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // The loop ends at or beyond the wanted length; this cuts the surplus of the last buffer.
    bytes.resize(frames * BYTES_PER_FRAME);
    return bytes;
}

// Each char goes through uint8_t because a signed char of 0x80 or more would spread its sign over
// the higher bytes. The top byte is widened to 32 bits before the shift, which would otherwise
// overflow int. The bytes 44 AC 00 00 give 0xAC44 = 44,100. Indexing is unchecked, so the caller
// must know that four bytes are there.
std::uint32_t le32(const std::string& s, std::size_t at)
{
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8
        | static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

std::uint16_t le16(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

TEST_F(RenderCli, BadInputExitsWithStatus2AndOneLineAndLeavesNoFile)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The values sit close to the rules: 0 is refused apart from negative numbers, 86401 is one
    // above the limit, and nan and inf are refused although common number parsers accept them. The
    // last two rows have valid options and fail only when the output is opened.
    const Case cases[] = {
        {{"--signal", "pink", "--seconds", "1", "-o", "x.wav"}, "valid: noise, sine-1050"},
        {{"--seconds", "1", "-o", "x.wav"}, "missing --signal"},
        {{"--signal", "noise", "-o", "x.wav"}, "missing --seconds"},
        {{"--signal", "noise", "--seconds", "ten", "-o", "x.wav"}, "decimal number"},
        {{"--signal", "noise", "--seconds", "-3", "-o", "x.wav"}, "positive"},
        {{"--signal", "noise", "--seconds", "0", "-o", "x.wav"}, "more than zero"},
        {{"--signal", "noise", "--seconds", "nan", "-o", "x.wav"}, "decimal number"},
        {{"--signal", "noise", "--seconds", "inf", "-o", "x.wav"}, "decimal number"},
        {{"--signal", "noise", "--seconds", "86401", "-o", "x.wav"}, "at most 86400"},
        {{"--signal", "noise", "--seconds", "1", "--format", "mp3", "-o", "x.wav"}, "unknown format"},
        {{"--signal", "noise", "--seconds", "1", "--level", "3", "-o", "x.wav"}, "unknown option"},
        {{"--signal", "noise", "--seconds", "1"}, "missing -o"},
        {{"--signal", "noise", "--seconds", "1", "-o", "no-such-dir/x.wav"}, "cannot write 'no-such-dir/x.wav'"},
        {{"--signal", "noise", "--seconds", "1", "-o", "."}, "Is a directory"},
    };
    // All cases share one directory, so a file left by one would also fail those after it. A
    // single newline means that the message is one line without a usage text, and rfind at
    // position 0 tests for the prefix.
    for (const Case& c : cases) {
        const Outcome r = render(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("sonivex-render: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
        // The message after << is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(filesLeft().empty()) << filesLeft().front();
    }
}

TEST_F(RenderCli, PathBelowAFileIsUnwritable)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool starts.
    std::ofstream(dir_ / "plain") << "x";
    const Outcome r = render({"--signal", "noise", "--seconds", "1", "-o", "plain/x.wav"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"plain"});
}

TEST_F(RenderCli, FailedWriteLeavesNoPartialFileAndKeepsTheOldOne)
{
    // The old content is the witness: had the tool opened x.wav for writing directly, it would be
    // cut or overwritten by the time the limit strikes.
    std::ofstream(dir_ / "x.wav") << "old";
    // 10 s are 1.7 MB; the limit stops the write a quarter of the way.
    const Outcome r = render({"--signal", "imd-8000-9000", "--seconds", "10", "-o", "x.wav"}, 400'000);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends a process by default. An exit status of 2
    // with a message therefore requires the tool to outlive the signal and see the write fail.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot write 'x.wav'"), std::string::npos) << r.err;
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"x.wav"});
    EXPECT_EQ(slurp(dir_ / "x.wav"), "old");
}

TEST_F(RenderCli, WavOfEverySignalHoldsExactlyWhatTheProgramPlays)
{
    // 0.5 s: five whole buffers and part of a sixth.
    const std::size_t frames = 22'050;
    // The position of a name is the value of its Signal, as the loop casts the index. A new signal
    // needs its name at the matching place, or the frames are compared with another signal's.
    const char* const names[] = {"noise",       "sine-1050",     "sine-1050-antiphase", "square-441",
                                 "imd-60-7000", "imd-5000-6000", "imd-8000-9000"};
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        SCOPED_TRACE(names[i]);
        const Outcome r = render({"--signal", names[i], "--seconds", "0.5", "-o", "out.wav"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.empty());
        const std::string wav = slurp(dir_ / "out.wav");
        // An assertion and not an expectation, since the header checks below index into the
        // string. For 22,050 frames the size is 44 + 88,200 = 88,244 bytes.
        ASSERT_EQ(wav.size(), 44 + frames * 4);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size does not count its own tag and length field, so it is 88,236 here.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le16(wav, 20), 1);        // PCM
        EXPECT_EQ(le16(wav, 22), 2);        // channels
        EXPECT_EQ(le32(wav, 24), 44'100u);  // frames per second
        EXPECT_EQ(le32(wav, 28), 176'400u); // bytes per second
        EXPECT_EQ(le16(wav, 32), 4);        // block alignment
        EXPECT_EQ(le16(wav, 34), 16);       // bits per sample
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), frames * 4);
        // EXPECT_TRUE keeps a mismatch from printing two strings of 88,200 binary bytes.
        EXPECT_TRUE(wav.substr(44) == expectedFrames(static_cast<Signal>(i), frames));
        EXPECT_EQ(filesLeft(), std::vector<std::string>{"out.wav"});
        // Without this, the next signal could be checked against the file of the one before.
        fs::remove(dir_ / "out.wav");
    }
}

TEST_F(RenderCli, RawFileAndStandardOutputCarryTheSameFrames)
{
    const Outcome toFile = render({"--signal", "imd-60-7000", "--seconds", "1.25", "--format", "raw", "-o", "x.raw"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const Outcome toStdout = render({"--signal", "imd-60-7000", "--seconds", "1.25", "--format", "raw", "-o", "-"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    // 1.25 s × 44,100 = 55,125 frames. Raw output has no header, so the file must equal them from
    // the first byte.
    const std::string expected = expectedFrames(Signal::Imd60_7000, 55'125);
    EXPECT_TRUE(slurp(dir_ / "x.raw") == expected);
    // Also shows that no message is mixed into the frames on standard output; the list of files
    // below shows that "-" was not taken as a file name.
    EXPECT_TRUE(toStdout.out == expected);
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"x.raw"});
}

// Replacing the target by renaming a finished file over it, as suits an ordinary file, would turn
// a device node into a regular file. The check on the file type afterwards would notice that.
TEST_F(RenderCli, DeviceIsWrittenInPlaceNotReplaced)
{
    const Outcome r = render({"--signal", "noise", "--seconds", "1", "-o", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(filesLeft().empty());
}

TEST_F(RenderCli, HelpAndVersionPrintToStandardOutputAndSucceed)
{
    struct Case {
        std::vector<std::string> args;
        std::string outStart;
        bool wholeLine; // the output is exactly outStart
    };
    // In the last row --version follows a complete render request and must still win, without
    // v.wav being written. The help text is compared only at its start, so its details may change
    // freely.
    const Case cases[] = {
        {{"--help"}, "Usage: sonivex-render --signal NAME --seconds S", false},
        {{"--version"}, "sonivex-render " SONIVEX_VERSION "\n", true},
        {{"--signal", "noise", "--seconds", "1", "-o", "v.wav", "--version"}, "sonivex-render " SONIVEX_VERSION "\n",
         true},
    };
    for (const Case& c : cases) {
        const Outcome r = render(c.args);
        EXPECT_EQ(r.exitCode, 0);
        if (c.wholeLine)
            EXPECT_EQ(r.out, c.outStart);
        else
            EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty());
        EXPECT_TRUE(filesLeft().empty());
    }
}

std::optional<fs::path> onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The bound is <= so that an empty last entry is tried as well; an empty entry yields the bare
    // program name, meaning the current directory. For "/a:/b" the passes start at 0 and 3, and
    // the next start, 6, is past the size of 5. A missing colon gives npos, which min brings back
    // to the end.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

TEST_F(RenderCli, SoxiReadsTheWavAsWritten)
{
    // An independent reader of the header, so that the tool and the checks above cannot merely
    // agree on the same mistake. Machines without soxi skip the test.
    const std::optional<fs::path> soxi = onPath("soxi");
    if (!soxi)
        GTEST_SKIP() << "soxi not on PATH";
    ASSERT_EQ(render({"--signal", "square-441", "--seconds", "2.5", "-o", "s.wav"}).exitCode, 0);
    // Runs soxi with one flag and returns its answer without trailing spaces and newlines. Errors
    // go to the same log, so a failing command shows its own message.
    const auto ask = [&](const char* flag) {
        const std::string command = soxi->string() + " " + flag + " '" + (dir_ / "s.wav").string() + "' > '"
            + (logs_ / "soxi").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << slurp(logs_ / "soxi");
        std::string answer = slurp(logs_ / "soxi");
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
            answer.pop_back();
        return answer;
    };
    EXPECT_EQ(ask("-r"), "44100");
    EXPECT_EQ(ask("-c"), "2");
    EXPECT_EQ(ask("-b"), "16");
    // soxi counts samples per channel here: 2.5 s × 44,100 = 110,250, not twice that for the two
    // channels.
    EXPECT_EQ(ask("-s"), "110250");
    EXPECT_EQ(ask("-D"), "2.500000");
    EXPECT_EQ(ask("-e"), "Signed Integer PCM");
}

} // namespace
} // namespace sonivex::synth::test
