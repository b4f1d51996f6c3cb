#include "pathcheck/residual.h"

#include <cmath>
#include <vector>

namespace sonivex::pathcheck::detail {

namespace {

// A column whose part outside the span of the earlier ones is below this
// share of its norm adds nothing but the earlier ones' rounding: it is left
// out (lagged copies of a pure tone span only two dimensions).
constexpr double INDEPENDENT_MIN_NORM_SHARE = 1e-6;

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

} // namespace

Following followingWritten(std::span<const double> residual, std::span<const double> written,
                           std::span<const std::size_t> writtenAt, double gain)
{
    Following f;
    const std::size_t n = residual.size();
    for (const double r : residual)
        f.residualEnergy += r * r;
    if (n == 0 || f.residualEnergy <= 0.0)
        return f;

    const auto writtenNear = [&](std::size_t i, std::ptrdiff_t lag) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(writtenAt[i]) + lag;
        return at >= 0 && at < static_cast<std::ptrdiff_t>(written.size())
                   ? gain * written[static_cast<std::size_t>(at)]
                   : 0.0;
    };
    const auto lags = static_cast<std::ptrdiff_t>(FOLLOWING_LAGS_EACH_SIDE);
    std::vector<std::vector<double>> columns;
    columns.reserve(2 * FOLLOWING_LAGS_EACH_SIDE + FOLLOWING_HIGHEST_POWER);
    for (std::ptrdiff_t lag = -lags; lag <= lags; ++lag) {
        std::vector<double>& c = columns.emplace_back(n);
        for (std::size_t i = 0; i < n; ++i)
            c[i] = writtenNear(i, lag);
    }
    // Each power from the one before, times the written sample itself.
    const std::vector<double> own = columns[FOLLOWING_LAGS_EACH_SIDE];
    std::vector<double> power = own;
    for (int p = 2; p <= FOLLOWING_HIGHEST_POWER; ++p) {
        for (std::size_t i = 0; i < n; ++i)
            power[i] *= own[i];
        columns.push_back(power);
    }

    // Modified Gram-Schmidt: each column made orthonormal to the kept ones,
    // the residual's projection on it taken as it comes.
    std::vector<std::vector<double>*> kept;
    for (std::vector<double>& c : columns) {
        const double norm = std::sqrt(dot(c, c));
        if (norm <= 0.0)
            continue;
        for (const std::vector<double>* q : kept) {
            const double p = dot(c, *q);
            for (std::size_t i = 0; i < n; ++i)
                c[i] -= p * (*q)[i];
        }
        const double rest = std::sqrt(dot(c, c));
        if (rest <= INDEPENDENT_MIN_NORM_SHARE * norm)
            continue;
        for (double& v : c)
            v /= rest;
        kept.push_back(&c);
    }
    for (const std::vector<double>* q : kept) {
        double p = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            p += residual[i] * (*q)[i];
        f.explainedEnergy += p * p;
    }
    return f;
}

} // namespace sonivex::pathcheck::detail
