/*
 * Puts routes, effects and tap plans into English. routeLine gives a route as names joined by
 * arrows, hopSentences gives a sentence for each hop, and both add what the route's end calls for.
 * effectWords words a single effect, and effectsText fits such pieces into a sentence, so the two
 * must agree on which kinds are participles and which are clauses. What the graph leaves open is
 * said as such rather than passed over.
 */
#include "route/words.h"

#include "units/decibels.h"
#include "units/figures.h"

#include <cstddef>

namespace sonivex::route {

using units::dbText;
using units::hertzText;
using units::withThousands;

namespace {

constexpr std::string_view ARROW = " \u2192 ";
constexpr int DB_DECIMALS = 1;

std::string joined(const std::vector<std::string>& parts, std::string_view with)
{
    std::string out;
    for (const std::string& p : parts) {
        // Tests the text so far, not the position, so empty parts at the front bring no separator
        // with them.
        if (!out.empty())
            out += with;
        out += p;
    }
    return out;
}

std::string gainText(float gain)
{
    // A gain of 0 has no finite value in decibels, so it gets a word instead.
    return gain == 0.0F ? std::string("silence") : dbText(units::amplitudeDb(gain), DB_DECIMALS);
}

// "−18.1 dB", or channel by channel where they differ.
std::string gainsText(const Gains& gains)
{
    // Must come first, as front() below needs at least one gain.
    if (gains.perChannel.empty())
        return "an unknown gain";
    bool same = true;
    for (const float g : gains.perChannel)
        same = same && g == gains.perChannel.front();
    if (same)
        return gainText(gains.perChannel.front());
    std::vector<std::string> parts;
    // Channels are counted from 1 for the reader: a gain of 0 in the first place reads "silence on
    // channel 1".
    for (std::size_t i = 0; i < gains.perChannel.size(); ++i)
        parts.push_back(gainText(gains.perChannel[i]) + " on channel " + std::to_string(i + 1));
    return joined(parts, ", ");
}

std::string nodesText(std::size_t n)
{
    return withThousands(n) + (n == 1 ? " other node" : " other nodes");
}

std::string kindWords(NodeKind kind)
{
    switch (kind) {
    case NodeKind::PlaybackStream:
        return "a stream";
    case NodeKind::CaptureStream:
        return "a recording stream";
    case NodeKind::VirtualSink:
        return "a virtual sink";
    case NodeKind::FilterChain:
        return "a filter chain";
    case NodeKind::Loopback:
        return "a loopback";
    case NodeKind::LinkedGroup:
        return "a pair of linked nodes";
    case NodeKind::Filter:
        return "a filter";
    case NodeKind::AlsaDevice:
        return "an ALSA device";
    case NodeKind::BluetoothDevice:
        return "a Bluetooth device";
    case NodeKind::NetworkSink:
        return "a network sink";
    case NodeKind::Unknown:
        break;
    }
    // Unknown comes here, as would a kind added to the enum but not to the switch.
    return "a node";
}

// The pointer leads into the hop's own list, so it holds only while the hop lives and its effects
// are not changed.
const Effect* findEffect(const Hop& hop, EffectKind kind)
{
    for (const Effect& e : hop.effects)
        if (e.kind == kind)
            return &e;
    return nullptr;
}

std::string formatWords(const AudioFormat& f)
{
    // Leaves out the channel count, which hopSentences adds itself.
    return hertzText(f.rateHz) + ", " + f.sampleFormat;
}

std::string endWords(const Route& route)
{
    // Needs at least one hop; routeLine returns early without one.
    const Hop& last = route.hops.back();
    switch (route.end) {
    case RouteEnd::AlsaDevice:
        return last.name + ", ALSA" + (last.format ? ", " + formatWords(*last.format) : std::string());
    case RouteEnd::BluetoothDevice: {
        std::string words = last.name + ", Bluetooth";
        // The codec comes from the effect that the end steps left on the hop. Without one the line
        // stops at "Bluetooth".
        if (const Effect* coded = findEffect(last, EffectKind::Coded)) {
            words += coded->name.empty() ? std::string(", an unnamed codec") : ", " + coded->name;
            if (!coded->profile.empty())
                words += " (" + coded->profile + ")";
        }
        return words;
    }
    case RouteEnd::NetworkSink:
        return last.name + ", network sink";
    case RouteEnd::LeadsNowhere:
        return last.name + " (leads nowhere)";
    case RouteEnd::Loop:
        return last.name + " (loops back)";
    case RouteEnd::Lost:
        // The last hop here is the one before the missing node, so the arrow stands for the link
        // that could not be followed.
        return last.name + std::string(ARROW) + "a node the graph does not show";
    }
    return last.name;
}

// Effects that read as a clause of their own rather than as what the
// samples are.
bool isClause(EffectKind kind)
{
    // Must match the wording in effectWords. The kinds listed have a subject of their own or need
    // none; the rest must read on from "the samples are", as "muted" or "resampled from …" do. A
    // new kind worded as a clause has to be added here.
    return kind == EffectKind::RateUnseen || kind == EffectKind::VolumeUnclear || kind == EffectKind::HardwareVolume ||
           kind == EffectKind::FormatUnseen || kind == EffectKind::CannotJudge;
}

// "the samples are resampled …; scaled by …; a clause …", or empty.
std::string effectsText(const std::vector<Effect>& effects)
{
    std::vector<std::string> participles;
    std::vector<std::string> clauses;
    // Sorts by grammar, so participles come before clauses whatever the order of the effects.
    // Scaled, VolumeUnclear, Mixed reads "the samples are scaled by …; mixed with …; its volume
    // …". Within each group the order is kept.
    for (const Effect& e : effects)
        (isClause(e.kind) ? clauses : participles).push_back(effectWords(e));
    std::vector<std::string> parts;
    if (!participles.empty())
        parts.push_back("the samples are " + joined(participles, "; "));
    for (const std::string& c : clauses)
        parts.push_back(c);
    return joined(parts, "; ");
}

} // namespace

std::string routeLine(const Route& route)
{
    if (route.hops.empty())
        return {};
    std::vector<std::string> steps;
    std::size_t filters = 0;
    std::string filterName;
    // Writes out the run of filters met so far: one by its name, several as a count, none as
    // nothing. filterName holds the latest of the run, so it is used only where the run is one
    // long.
    const auto flushFilters = [&] {
        if (filters == 1)
            steps.push_back(filterName);
        else if (filters > 1)
            steps.push_back(withThousands(filters) + " filters");
        filters = 0;
    };
    // Stops before the last hop, which endWords words together with the end, even where it is a
    // filter. A stream, two filters in a row and a device give "stream → 2 filters → device".
    for (std::size_t i = 0; i + 1 < route.hops.size(); ++i) {
        const Hop& hop = route.hops[i];
        if (hop.kind == NodeKind::Filter) {
            filterName = hop.name;
            ++filters;
            continue;
        }
        flushFilters();
        steps.push_back(hop.name);
    }
    // A run that reaches right up to the last hop has not been written yet.
    flushFilters();
    // The only hop is the stream itself, so the line is just "no other node", without its name.
    if (route.hops.size() == 1 && route.end == RouteEnd::LeadsNowhere)
        steps.push_back("no other node");
    else
        steps.push_back(endWords(route));
    return joined(steps, ARROW);
}

std::string routesLine(const std::vector<Route>& routes)
{
    // routesFrom gives a route for any node it finds, even one linked to nothing, so an empty list
    // means that the stream was not in the graph.
    if (routes.empty())
        return "The sound graph does not show this program's stream.";
    std::vector<std::string> lines;
    for (const Route& r : routes)
        lines.push_back(routeLine(r));
    return joined(lines, "; ");
}

// Gives a fragment without a capital or a full stop, to be set into a sentence by effectsText. The
// fields read depend on the kind, and the others are ignored.
std::string effectWords(const Effect& e)
{
    switch (e.kind) {
    case EffectKind::Resampled:
        return "resampled from " + hertzText(e.fromHz) + " to " + hertzText(e.toHz);
    case EffectKind::RateUnseen:
        return "the graph's rate is not shown here, so a resampling on the way cannot be ruled out";
    case EffectKind::Scaled:
        // A mute hides the gains: their values make no difference to what is heard.
        return e.gains.muted ? std::string("muted") : "scaled by " + gainsText(e.gains);
    case EffectKind::VolumeUnclear:
        // Empty gains mean that no volume was shown at all, as on a virtual sink without Props.
        // Gains that are present mean that the volume is known, but not where it acts.
        return e.gains.perChannel.empty()
                   ? std::string("its volume is not shown")
                   : "its volume of " + gainsText(e.gains) +
                         " acts on the samples or in the device's hardware: the graph does not show which";
    case EffectKind::HardwareVolume:
        return "its hardware volume of " + gainsText(e.gains) + " acts in the device, after the samples";
    case EffectKind::Widened:
        return "widened from " + e.fromFormat + " to " + e.toFormat + ", which keeps every sample";
    case EffectKind::Narrowed:
        return "narrowed from " + e.fromFormat + " to " + e.toFormat + ", which cannot keep every sample";
    case EffectKind::FormatUnseen:
        // An empty name means that the graph shows no format; a name that is present belongs to a
        // format that could not be judged.
        return e.toFormat.empty() ? std::string("its sample format is not shown")
                                  : "it converts them to " + e.toFormat + ", a format this program cannot judge";
    case EffectKind::Remixed:
        return "remixed from " + withThousands(e.fromChannels) + " to " + withThousands(e.toChannels) +
               " channels";
    case EffectKind::Dithered:
        return "dithered (" + e.name + ")";
    case EffectKind::Processed:
        return "processed by " + e.name + ", in a way the graph does not show";
    case EffectKind::Mixed:
        return "mixed with whatever the " + nodesText(e.count) + " linked into it play";
    case EffectKind::Coded: {
        const std::string codec = e.name.empty() ? std::string("a codec the graph does not name") : e.name;
        const std::string over = e.profile.empty() ? std::string() : " over " + e.profile;
        // An unset `lossy` reads as false here, so a codec without that mark gets the more general
        // wording.
        if (e.lossy.value_or(false))
            return "coded by " + codec + over + ", a lossy codec: no sample reaches the device unchanged";
        return "coded by " + codec + over + ", a codec this program does not know: Bluetooth's codecs are lossy";
    }
    case EffectKind::LeavesMachine:
        return "sent over the network: what leaves the machine is not checked";
    case EffectKind::CannotJudge:
        break;
    }
    return "this program cannot judge what this node does to the samples";
}

std::vector<std::string> hopSentences(const Route& route)
{
    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < route.hops.size(); ++i) {
        const Hop& hop = route.hops[i];
        std::string s = hop.name + " is " + kindWords(hop.kind);
        // The format is told only where the samples set out and where they end. The hops between
        // leave it out even when they have one.
        if (hop.format && (i == 0 || i + 1 == route.hops.size()))
            s += " at " + formatWords(*hop.format) + ", " + withThousands(hop.format->channels) +
                 (hop.format->channels == 1 ? " channel" : " channels");
        const std::string effects = effectsText(hop.effects);
        // The first hop is where the sound comes from, so without effects it needs no remark. On a
        // later hop the absence of changes is worth saying, and is put as what the graph shows.
        if (effects.empty())
            s += i == 0 ? "." : "; the graph shows no change to the samples here.";
        else
            s += "; " + effects + ".";
        sentences.push_back(s);
    }
    // back() below needs a hop.
    if (route.hops.empty())
        return sentences;
    switch (route.end) {
    case RouteEnd::LeadsNowhere:
        sentences.push_back(route.hops.back().name + " carries the samples to no other node: the sound ends there.");
        break;
    case RouteEnd::Loop:
        sentences.push_back("The links lead back to a node already on the route.");
        break;
    case RouteEnd::Lost:
        sentences.push_back(route.hops.back().name + " is linked to a node the graph does not show.");
        break;
    // A device or network sink is already named as such in its own hop's sentence, so nothing is
    // added.
    default:
        break;
    }
    return sentences;
}

std::string changeSentence(const Change& change)
{
    // Passing a list of one lets effectsText choose the form: "At X, the samples are muted." or
    // "At X, its volume is not shown."
    return "At " + change.hop + ", " + effectsText({change.effect}) + ".";
}

std::string afterTapSentence(const TapPlan& plan)
{
    std::vector<Effect> changes;
    for (const Step& step : plan.afterTap)
        if (step.effect && step.verdict != StepVerdict::Identity)
            changes.push_back(*step.effect);
    const std::string where = "After the monitor of " + plan.name + ", ";
    if (changes.empty())
        return where + "every step the graph shows keeps the samples as they are.";
    return where + effectsText(changes) + ".";
}

} // namespace sonivex::route
