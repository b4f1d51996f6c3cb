/*
 * Turns counts and signed decimals into display text, taking the sign from the rounded digits.
 */
#include "pathcheck/figures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sonivex::pathcheck {

namespace {
constexpr std::size_t THOUSAND = 1000;
}

std::string withThousands(std::size_t n)
{
    if (n < THOUSAND)
        return std::to_string(n);
    const std::string rest = std::to_string(n % THOUSAND);
    // For 1005 the rest "5" is padded to "005", giving "1,005".
    return withThousands(n / THOUSAND) + "," + std::string(3 - rest.size(), '0') + rest;
}

std::string signedFigure(double v, int decimals, bool plus)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::abs(v));
    // With one decimal, -0.04 prints as "0.0", reads back as zero and gets no minus.
    const bool nonZero = std::atof(buffer) != 0.0;
    const std::string_view sign = nonZero && v < 0.0 ? MINUS : nonZero && plus ? std::string_view("+") : std::string_view();
    std::string shown(sign);
    shown.append(buffer);
    return shown;
}

} // namespace sonivex::pathcheck
