/*
 * Builds JSON text by nesting: each flat-view entry passes through rows, row and number. One pass
 * over the view fills three strings in step, so figures, spreads and conventions share their keys
 * and order.
 */
#include "analyse/figures_json.h"

#include "analyse/json_report.h"
#include "measure/flat_view.h"
#include "measure/measurement_words.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace sonivex::analyse {

namespace {

// Enough for a drift in hundredths of a ppm and a latency in hundredths of
// a frame ten minutes in.
constexpr int SIGNIFICANT_DIGITS = 9;

std::string number(double v)
{
    if (!std::isfinite(v))
        return "null";
    // Nine significant digits with sign, point and exponent, as in -1.23456789e-308, take 16
    // characters, so 32 suffice.
    char text[32];
    // No "-0" for what rounded to nothing.
    std::snprintf(text, sizeof text, "%.*g", SIGNIFICANT_DIGITS, v == 0.0 ? 0.0 : v);
    return text;
}

std::string row(const std::vector<double>& values)
{
    if (values.size() == 1)
        return number(values.front());
    std::string s = "[";
    // A size above 1 means a value already follows the bracket; an empty list gives [].
    for (const double v : values)
        s += (s.size() > 1 ? ", " : "") + number(v);
    return s + "]";
}

std::string rows(const std::vector<std::vector<double>>& values)
{
    // Both levels unwrap: {{0}} becomes 0, {{1, 2}} becomes [1, 2], and {{1}, {2}} also becomes
    // [1, 2].
    if (values.size() == 1)
        return row(values.front());
    std::string s = "[";
    for (const auto& r : values)
        s += (s.size() > 1 ? ", " : "") + row(r);
    return s + "]";
}

} // namespace

std::string_view outcomeToken(measure::Outcome o)
{
    switch (o) {
    case measure::Outcome::Measured:
        return "measured";
    case measure::Outcome::Silent:
        return "silent";
    case measure::Outcome::NotTheSignal:
        return "not-the-signal";
    case measure::Outcome::TooShort:
        return "too-short";
    }
    return {};
}

std::string figuresMembers(const measure::Measurement& m)
{
    std::string figures;
    std::string spreads;
    std::string conventions;
    for (const measure::FlatEntry& e : measure::flatView(m)) {
        const std::string key = jsonString(e.key) + ": ";
        // Every figure leads with a comma because figures_words always precedes it; spreads and
        // conventions open their own objects, so their first entry has none.
        figures += ", " + key + rows(e.values);
        spreads += (spreads.empty() ? "" : ", ") + key + rows(e.spreads);
        conventions += (conventions.empty() ? "" : ", ") + key + jsonString(e.convention);
    }
    return "\"outcome\": " + jsonString(outcomeToken(m.outcome)) +
           ", \"figures_words\": " + jsonString(measure::measurementWords(m)) + figures + ", \"spreads\": {" +
           spreads + "}, \"conventions\": {" + conventions + "}";
}

} // namespace sonivex::analyse
