/*
 * Turns numbers into display text, built in layers. Plain digits come from one printf-style
 * formatter; a file-local helper adds a sign to them, and the decibel texts append their unit to
 * its result. Whole counts and frequencies go through the comma grouping instead. Nothing is
 * shared between calls.
 */
#include "units/figures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sonivex::units {

namespace {
constexpr std::size_t THOUSAND = 1000;
constexpr double PERCENT = 100.0;
constexpr double MILLISECONDS_PER_SECOND = 1000.0;
} // namespace

std::string withThousands(std::size_t n)
{
    if (n < THOUSAND)
        return std::to_string(n);
    // The remainder loses its leading zeros as a number, so it is padded back to three digits:
    // 1005 gives "1" and "5", joined as "1,005".
    const std::string rest = std::to_string(n % THOUSAND);
    return withThousands(n / THOUSAND) + "," + std::string(3 - rest.size(), '0') + rest;
}

std::string figure(double v, int decimals)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

namespace {

// `v` with `decimals` places, the typographic minus below zero and
// `plusSign` above it; none where it rounds to zero.
std::string withSign(double v, int decimals, std::string_view plusSign)
{
    // Formatting the magnitude keeps printf's own hyphen out of the text.
    const std::string digits = figure(std::abs(v), decimals);
    // The rounded text decides, not `v`: at two places -0.004 becomes "0.00" and gets no sign,
    // while -0.006 becomes "0.01" and keeps its minus.
    const bool nonZero = std::atof(digits.c_str()) != 0.0;
    const std::string_view sign = !nonZero ? std::string_view() : v < 0.0 ? MINUS : plusSign;
    return std::string(sign) + digits;
}

} // namespace

std::string signedFigure(double v, int decimals)
{
    return withSign(v, decimals, {});
}

std::string dbText(double db, int decimals)
{
    return signedFigure(db, decimals) + " dB";
}

std::string dbChangeText(double db, int decimals)
{
    return withSign(db, decimals, "+") + " dB";
}

std::string dbfsText(double dbfs, int decimals)
{
    return signedFigure(dbfs, decimals) + " dBFS";
}

std::string rmsDbfsText(double dbfs, int decimals)
{
    // Tested first, since minus infinity would otherwise be written as "inf" with a minus and a
    // unit.
    if (std::isinf(dbfs) && dbfs < 0.0)
        return "digital silence";
    return dbfsText(dbfs, decimals) + " RMS";
}

std::string percentText(double share, int decimals)
{
    return figure(PERCENT * share, decimals) + " %";
}

std::string secondsText(double seconds, int decimals)
{
    return figure(seconds, decimals) + " s";
}

std::string millisecondsText(double seconds, int decimals)
{
    return figure(MILLISECONDS_PER_SECOND * seconds, decimals) + " ms";
}

std::string hertzText(double hz)
{
    // The sign is dropped before the cast to an unsigned type; halves round up, so 44099.5 gives
    // "44,100 Hz".
    return withThousands(static_cast<std::size_t>(std::llround(std::abs(hz)))) + " Hz";
}

std::string framesText(std::size_t frames)
{
    return withThousands(frames) + (frames == 1 ? " frame" : " frames");
}

std::string namesText(const std::vector<std::string>& names)
{
    std::string text;
    // The first name is tested before the last, so a single name gets no " and "; an empty list
    // gives empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace sonivex::units
