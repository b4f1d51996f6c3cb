#include "measure/crosstalk.h"

#include "measure/arithmetic_floor.h"
#include "measure/signal_model.h"
#include "synth/synth.h"
#include "units/decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sonivex::measure {

std::optional<Crosstalk> crosstalkOf(const ToneFigures& inPhase, const ToneFigures& antiphase)
{
    if (inPhase.channels.size() != 2 || antiphase.channels.size() != 2 ||
        inPhase.fundamentalHz != antiphase.fundamentalHz || inPhase.fundamentalHz == 0)
        return std::nullopt;
    // Each run is lined up with its written frames to the nearest whole
    // frame, which may round the path's delay the other way in the other
    // run: the antiphase run's gains are turned by the whole frames that
    // bring its left gain nearest the in-phase one.
    const double framePhase = 2.0 * std::numbers::pi * inPhase.fundamentalHz / synth::SAMPLE_RATE_HZ;
    const double apart = std::arg(inPhase.channels[0].gain / antiphase.channels[0].gain);
    const std::complex<double> turn = std::polar(1.0, framePhase * std::round(apart / framePhase));
    Crosstalk c;
    double floorShare = 0.0;
    // Each gain is known to the arithmetic's resolution of it at best, even
    // where the blocks agree closer than that.
    const double resolved = arithmeticFloorShare(BLOCK_FRAMES);
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const ChannelTone& a = inPhase.channels[ch];
        const ChannelTone& b = antiphase.channels[ch];
        const std::complex<double> gb = b.gain * turn;
        const std::complex<double> qDifference = a.otherOverThis - b.otherOverThis;
        const std::complex<double> leak = (a.gain - gb) / qDifference;
        const std::complex<double> own = a.gain - leak * a.otherOverThis;
        (ch == 0 ? c.rightIntoLeftDb : c.leftIntoRightDb) = units::amplitudeDb(std::abs(leak / own));
        floorShare = std::max(floorShare, std::hypot(std::max(a.gainError, resolved), std::max(b.gainError, resolved)) /
                                              std::abs(qDifference));
    }
    c.floorDb = units::amplitudeDb(floorShare);
    for (double* db : {&c.rightIntoLeftDb, &c.leftIntoRightDb})
        if (*db < c.floorDb)
            *db = -std::numeric_limits<double>::infinity();
    return c;
}

} // namespace sonivex::measure
