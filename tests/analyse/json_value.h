// A strict reader of one JSON document, for the tests that read what
// sonivex-analyse prints: it throws std::runtime_error on anything that is
// not JSON (so the output is checked well-formed), and gives the tree.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::analyse::test {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool has(const std::string& key) const { return members.count(key) != 0; }
    // Throws std::out_of_range for a key that is not there.
    const JsonValue& operator[](const std::string& key) const { return members.at(key); }
    const JsonValue& operator[](std::size_t i) const { return items.at(i); }
    bool isNull() const { return kind == Kind::Null; }
};

JsonValue parseJson(std::string_view text);

} // namespace sonivex::analyse::test
