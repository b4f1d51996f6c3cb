/*
 * Sets up extra sinks on a test server and reads back the samples that the file-writing ones
 * received. Modules are loaded through pactl and ALSA nodes through pw-cli, and what was made is
 * remembered so that the destructor can take it down. A sink is reported as made only once the
 * server lists it. The sinks that write files need the directory named by SONIVEX_TEST_SERVER_DIR
 * and give nothing without it.
 */
#include "stand_ins.h"

#include "test_server.h"

#include "synth/synth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sonivex::audio::testing {

namespace {

constexpr char S16[] = "S16LE";

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0)
        s.pop_back();
    return s;
}

// `s` as one word of a shell's command line, whatever it holds.
std::string shellWord(const std::string& s)
{
    // Within single quotes only a single quote is special: it closes the word, adds an escaped
    // quote and opens the word again, so a'b becomes 'a'\''b'.
    std::string word = "'";
    for (const char c : s)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

template <class Sample>
std::vector<std::int32_t> samplesOf(const std::vector<char>& bytes)
{
    std::vector<std::int32_t> out(bytes.size() / sizeof(Sample));
    // Bytes short of a whole sample at the end are dropped: 7 bytes of 16-bit samples give 3.
    // Copying bytewise avoids reading through a misaligned pointer.
    for (std::size_t i = 0; i < out.size(); ++i) {
        Sample v = 0;
        std::copy_n(bytes.data() + i * sizeof(Sample), sizeof(Sample), reinterpret_cast<char*>(&v));
        out[i] = v;
    }
    return out;
}

} // namespace

StandIns::StandIns(std::string server) : server_(std::move(server))
{
    if (const char* dir = std::getenv("SONIVEX_TEST_SERVER_DIR"))
        dir_ = dir;
}

StandIns::~StandIns()
{
    // The default moves back first, so that none of the sinks about to go still holds it. Modules
    // are then unloaded last to first, so one that builds on an earlier module goes before it.
    pactl(server_, "set-default-sink " + std::string(TEST_SINK));
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        pactl(server_, "unload-module " + *it);
    for (const std::string& name : nodes_)
        commandOutput("pw-cli destroy " + name + " >/dev/null 2>&1");
    // A reader ends at the end of its pipe, once its sink is gone.
    for (const std::string& pid : readers_)
        commandOutput("kill " + pid + " 2>/dev/null");
}

std::optional<StandInDevice> StandIns::alsaSink(const std::string& name, const std::string& format, std::uint32_t rateHz)
{
    if (dir_.empty())
        return std::nullopt;
    StandInDevice s{name, format, rateHz, dir_ + "/" + name + ".raw"};
    const std::string pcm = "sonivex_" + name;
    std::ofstream(dir_ + "/home/.asoundrc", std::ios::app)
        << "pcm." << pcm << " { type file slave.pcm \"null\" file \"" << s.file << "\" format \"raw\" }\n";
    // object.linger keeps the node alive after pw-cli disconnects, which is why the destructor has
    // to destroy it by name.
    commandOutput("pw-cli create-node adapter '{ factory.name=api.alsa.pcm.sink node.name=" + name +
                  " node.description=\"Stand-in\" media.class=Audio/Sink api.alsa.path=" + pcm +
                  " audio.format=" + format + " audio.rate=" + std::to_string(rateHz) +
                  " audio.channels=2 object.linger=true }' >/dev/null 2>&1");
    // Noted before the check, so a node that shows up too late is still destroyed.
    nodes_.push_back(name);
    if (!hasSink(name))
        return std::nullopt;
    return s;
}

std::optional<StandInDevice> StandIns::pipeSink(const std::string& name)
{
    if (dir_.empty())
        return std::nullopt;
    StandInDevice s{name, S16, synth::SAMPLE_RATE_HZ, dir_ + "/" + name + ".raw"};
    const std::string pipe = dir_ + "/" + name + ".fifo";
    if (!module("module-pipe-sink sink_name=" + name + " file=" + pipe + " format=s16le rate=" +
                std::to_string(s.rateHz) + " channels=2 use_system_clock_for_timing=yes"
                " sink_properties='device.description=\"Stand-in\"'") ||
        !hasSink(name))
        return std::nullopt;
    // Started after the module, which creates the FIFO that cat opens. The output of cat goes to
    // the file, so the shell prints only the process id from $!, kept for the destructor's kill.
    readers_.push_back(trimmed(commandOutput("cat '" + pipe + "' > '" + s.file + "' 2>/dev/null & echo $!")));
    return s;
}

bool StandIns::nullSink(const std::string& name, const std::string& properties)
{
    // The quotes must reach the server: PulseAudio parses a value of several
    // properties only quoted (pipewire-pulse takes it either way).
    return module("module-null-sink sink_name=" + name + " " + shellWord("sink_properties='" + properties + "'")) &&
           hasSink(name);
}

bool StandIns::module(const std::string& args, std::string* said)
{
    const std::string out = trimmed(pactl(server_, "load-module " + args));
    // On success pactl prints just the new module's index, so anything else is an error text,
    // handed to `said` if wanted. The empty case needs its own test because all_of holds for an
    // empty string.
    if (out.empty() || !std::all_of(out.begin(), out.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        if (said != nullptr)
            *said = out;
        return false;
    }
    modules_.push_back(out);
    return true;
}

void StandIns::setDefaultSink(const std::string& name)
{
    pactl(server_, "set-default-sink " + name);
}

bool StandIns::hasSink(const std::string& name) const
{
    // The short listing separates its columns with tabs; matching them too keeps a sink called "a"
    // from being found in "ab".
    return eventually([&] { return contains(pactl(server_, "list short sinks"), "\t" + name + "\t"); },
                      STAND_IN_SETTLES_WITHIN);
}

std::optional<std::string> StandIns::sinkInputWith(const std::string& needle) const
{
    std::optional<std::string> found;
    // Each header sets the number that the lines below it belong to: after "Sink Input #42", a
    // line holding the needle gives "42". If several inputs match, the last one listed wins.
    eventually(
        [&] {
            std::istringstream listing(pactl(server_, "list sink-inputs"));
            std::string current;
            for (std::string line; std::getline(listing, line);) {
                if (line.rfind("Sink Input #", 0) == 0)
                    current = line.substr(std::string("Sink Input #").size());
                else if (contains(line, needle))
                    found = current;
            }
            return found.has_value();
        },
        STAND_IN_SETTLES_WITHIN);
    return found;
}

std::vector<std::int32_t> receivedSamples(const StandInDevice& device)
{
    std::ifstream in(device.file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every format other than S16LE is read as 32-bit samples, so an alsaSink() whose file is read
    // here must use one of those widths.
    return device.format == S16 ? samplesOf<std::int16_t>(bytes) : samplesOf<std::int32_t>(bytes);
}

} // namespace sonivex::audio::testing
