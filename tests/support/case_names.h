// Names for the cases of a parameterised test, from the words that describe
// them: "one frame changed" names OneFrameChanged. GoogleTest takes only
// letters, digits and underscores in a name; anything else parts words, but
// an apostrophe, which only drops out: "the stream's rate" names
// TheStreamsRate, not TheStreamSRate.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace sonivex::testing {

inline std::string caseName(std::string_view words)
{
    std::string name;
    bool wordStart = true;
    for (const char ch : words) {
        if (ch == '\'')
            continue;
        const bool letter = std::isalnum(static_cast<unsigned char>(ch)) != 0;
        if (letter)
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        wordStart = !letter;
    }
    return name;
}

} // namespace sonivex::testing
