#include "pathcheck/follower.h"

#include <initializer_list>

namespace sonivex::pathcheck::detail {

namespace {

class Walk {
public:
    Walk(std::span<const float> recorded, const ChannelExpectation& expected, std::size_t last)
        : recorded_(recorded), expected_(expected), last_(last)
    {
    }

    bool matchesAt(std::size_t frame, std::ptrdiff_t offset) const
    {
        const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(frame) + offset;
        return w >= 0 && static_cast<std::size_t>(w) < expected_.size() &&
               expected_.matches(recorded_[frame], static_cast<std::size_t>(w));
    }

    bool runMatchesAt(std::size_t frame, std::ptrdiff_t offset) const
    {
        if (frame + RUN_FRAMES > last_ + 1)
            return false;
        for (std::size_t k = frame; k < frame + RUN_FRAMES; ++k)
            if (!matchesAt(k, offset))
                return false;
        return true;
    }

    // The offset nearest any of `anchors` (the first among equally near)
    // at which the run from `frame` matches, up to `reach` away.
    std::optional<std::ptrdiff_t> nearestRun(std::size_t frame, std::initializer_list<std::ptrdiff_t> anchors,
                                             std::size_t reach) const
    {
        for (std::size_t d = 0; d <= reach; ++d)
            for (const std::ptrdiff_t a : anchors)
                for (const std::ptrdiff_t o : {a + static_cast<std::ptrdiff_t>(d), a - static_cast<std::ptrdiff_t>(d)}) {
                    if (runMatchesAt(frame, o))
                        return o;
                    if (d == 0)
                        break;
                }
        return std::nullopt;
    }

private:
    std::span<const float> recorded_;
    const ChannelExpectation& expected_;
    std::size_t last_;
};

// Lock attempts, a give-up's length apart: a recording that starts with a
// few frames the path changed still locks on after them.
constexpr std::size_t LOCK_ATTEMPTS = 4;

} // namespace

std::optional<FollowedChannel> followChannel(std::span<const float> recorded, const ChannelExpectation& expected,
                                             std::size_t first, std::size_t last, std::ptrdiff_t preferredOffset)
{
    const Walk walk(recorded, expected, last);
    std::size_t j = first;
    std::optional<std::ptrdiff_t> locked;
    for (std::size_t attempt = 0; attempt < LOCK_ATTEMPTS && j <= last && !locked; ++attempt) {
        locked = walk.nearestRun(j, {preferredOffset}, expected.size());
        if (!locked)
            j += GIVE_UP_FRAMES;
    }
    if (!locked)
        return std::nullopt;

    FollowedChannel out;
    out.writtenAt.assign(recorded.size(), NOT_PLACED);
    std::ptrdiff_t o = *locked;
    // Frames in a row since the last that matched, and the first frame at
    // which a failed resync may be tried again.
    std::size_t unmatched = 0;
    std::size_t nextResync = j;
    while (j <= last) {
        if (walk.matchesAt(j, o)) {
            out.writtenAt[j] = static_cast<std::ptrdiff_t>(j) + o;
            ++j;
            unmatched = 0;
            continue;
        }
        if (recorded[j] == 0.0f) {
            std::size_t silent = 0;
            while (j + silent <= last && recorded[j + silent] == 0.0f)
                ++silent;
            if (silent >= MIN_DROPOUT_FRAMES) {
                const std::size_t from = j;
                j += silent;
                // Silence in place of the frames due (they went on meanwhile)
                // or before them (they come late): neither is a jump.
                const std::ptrdiff_t lost = o;
                const std::ptrdiff_t delayed = o - static_cast<std::ptrdiff_t>(silent);
                if (const auto r = walk.nearestRun(j, {lost, delayed}, CATCH_UP_FRAMES)) {
                    // Silent samples the signal itself holds where it resumes
                    // were heard.
                    while (j > from + 1 && walk.matchesAt(j - 1, *r)) {
                        --j;
                        out.writtenAt[j] = static_cast<std::ptrdiff_t>(j) + *r;
                    }
                    if (*r != lost && *r != delayed)
                        out.skips.push_back({j, *r - lost});
                    o = *r;
                }
                out.dropouts.push_back({from, j - from});
                unmatched = 0;
                nextResync = j;
                continue;
            }
        }
        if (j >= nextResync) {
            if (const auto r = walk.nearestRun(j, {o}, CATCH_UP_FRAMES)) {
                // The frames since the last match that the new place holds
                // too were heard after the jump.
                std::size_t from = j;
                while (from > j - unmatched && walk.matchesAt(from - 1, *r))
                    --from;
                for (std::size_t k = from; k < j; ++k)
                    out.writtenAt[k] = static_cast<std::ptrdiff_t>(k) + *r;
                out.skips.push_back({from, *r - o});
                o = *r;
                unmatched = 0;
                continue;
            }
            nextResync = j + RUN_FRAMES;
        }
        // Not the frame due, and no jump explains it: compared where it was due.
        const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(j) + o;
        out.writtenAt[j] = w >= 0 && static_cast<std::size_t>(w) < expected.size() ? w : NOT_PLACED;
        if (++unmatched > GIVE_UP_FRAMES)
            return std::nullopt;
        ++j;
    }
    return out;
}

} // namespace sonivex::pathcheck::detail
