// A WAV file read into the samples the path check compares: float32, full
// scale 1.0, one channel or two interleaved, left first.
//
// Read: PCM of 16, 24 or 32 bits (WAVE_FORMAT_PCM), 32-bit float
// (WAVE_FORMAT_IEEE_FLOAT), and WAVE_FORMAT_EXTENSIBLE holding either, at
// any rate, one channel or two. An integer sample s of b bits becomes
// s / 2^(b-1) rounded to float once (exact up to 24 bits); a float sample is
// taken as it is. Chunks other than fmt and data are skipped, each with the
// pad byte that follows an odd size.
//
// Pure computation; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sonivex::analyse {

// How the file stores a sample.
struct SampleFormat {
    enum class Encoding { Integer, Float };
    Encoding encoding = Encoding::Integer;
    // An integer's valid bits (16, 24, 32; fewer than its container's where
    // WAVE_FORMAT_EXTENSIBLE says so), or 32 for float.
    int bits = 16;

    bool operator==(const SampleFormat&) const = default;
};

struct WavRecording {
    std::uint32_t rateHz = 0;
    SampleFormat format;
    std::size_t channels = 2; // 1 or 2
    std::vector<float> samples;

    std::size_t frames() const { return samples.size() / channels; }
};

// The file's bytes as a recording, or one line saying why they are not one
// this program reads: not a WAV file, a format it does not read, more than
// two channels, or cut short (a data chunk that runs past the end of the file).
std::variant<WavRecording, std::string> readWav(std::span<const std::uint8_t> bytes);

// A whole file's bytes, or one line saying why it could not be read.
std::variant<std::vector<std::uint8_t>, std::string> readFileBytes(const std::string& path);
// The file at `path` as a recording (its bytes let go once read), or one
// line, which names the file, saying why it is not one.
std::variant<WavRecording, std::string> readWavFile(const std::string& path);

} // namespace sonivex::analyse
