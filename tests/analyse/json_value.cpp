/*
 * Turns JSON text into a JsonValue tree by recursive descent, in one forward pass. All steps share
 * one cursor, at_, which moves past whatever has been matched. parseJson makes a Reader for one
 * text, document() has value() read the outermost value, and value() calls itself for what arrays
 * and objects hold. Errors leave as an exception that names the cursor's byte, so no partial tree
 * comes back.
 */
#include "json_value.h"

#include <charconv>
#include <stdexcept>

namespace sonivex::analyse::test {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    JsonValue document()
    {
        JsonValue v = value();
        // Whitespace may follow the value, but nothing else: "1 2" stops at byte 2 of 3 and
        // throws.
        space();
        if (at_ != s_.size())
            fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("not JSON at byte " + std::to_string(at_) + ": " + what);
    }

    void space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
            ++at_;
    }

    // Skips whitespace even when c is not there, so callers can try one token and then another.
    bool take(char c)
    {
        space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }

    // Does not skip whitespace itself; value() has done so. Near the end substr gives fewer
    // characters than w, and the comparison just fails.
    bool word(std::string_view w)
    {
        if (s_.substr(at_, w.size()) != w)
            return false;
        at_ += w.size();
        return true;
    }

    std::string string()
    {
        expect('"');
        std::string out;
        while (at_ < s_.size() && s_[at_] != '"') {
            const char c = s_[at_++];
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size())
                fail("an escape cut short");
            const char e = s_[at_++];
            if (e == 'u') {
                unsigned code = 0;
                const auto [end, error] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, code, 16);
                if (error != std::errc() || end != s_.data() + at_ + 4)
                    fail("a bad \\u escape");
                at_ += 4;
                out += code < 0x80 ? static_cast<char>(code) : '?';
            } else if (e == 'n') {
                out += '\n';
            } else if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else {
                fail("an unknown escape");
            }
        }
        expect('"');
        return out;
    }

    JsonValue value()
    {
        space();
        JsonValue v;
        if (at_ >= s_.size())
            fail("a value missing");
        const char c = s_[at_];
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++at_;
            if (take('}'))
                return v;
            do {
                space();
                const std::string key = string();
                // Assigning through the map would silently keep the last of two equal keys, so a
                // repeat is refused first.
                if (v.members.count(key))
                    fail("the key '" + key + "' twice");
                expect(':');
                v.members[key] = value();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++at_;
            if (take(']'))
                return v;
            // A comma demands another item: in [1,] value() meets the bracket and throws.
            do
                v.items.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else if (word("null")) {
        } else if (word("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else {
            // from_chars would take "nan" and "inf" too, which JSON has not.
            if (c != '-' && (c < '0' || c > '9'))
                fail("not a value");
            v.kind = JsonValue::Kind::Number;
            // A number too large for a double, such as 1e999, is an error here, not infinity.
            const auto [end, error] = std::from_chars(s_.data() + at_, s_.data() + s_.size(), v.number);
            if (error != std::errc() || end == s_.data() + at_)
                fail("not a value");
            at_ = static_cast<std::size_t>(end - s_.data());
        }
        return v;
    }

    // The text must outlive the Reader, but not the tree, whose strings are copies.
    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace

JsonValue parseJson(std::string_view text)
{
    return Reader(text).document();
}

} // namespace sonivex::analyse::test
