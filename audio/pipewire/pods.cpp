/*
 * Translates the binary pods that PipeWire sends into plain values for the graph observer: a
 * node's format, its volume and converter settings, and the drivers' clock rates. The functions
 * keep no state and copy what they take, so nothing returned points into a pod. Input of an
 * unexpected type is passed over instead of reported: formatFrom gives nothing, clocksFrom leaves
 * the entry out, and the merge functions change only what they recognise.
 */
#include "audio/pipewire/pods.h"

#include <spa/debug/types.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>
#include <spa/param/format-utils.h>
#include <spa/param/profiler.h>
#include <spa/param/props.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <cstring>
#include <string>

namespace sonivex::audio::pipewire {

namespace {

// Gives an empty list for a pod that is not an array, or whose elements are not floats; the
// element type is checked before the values are read as such.
std::vector<float> floats(const spa_pod* pod)
{
    std::uint32_t n = 0;
    const auto* values = static_cast<const float*>(spa_pod_get_array(pod, &n));
    if (values == nullptr || SPA_POD_ARRAY_VALUE_TYPE(pod) != SPA_TYPE_Float)
        return {};
    return {values, values + n};
}

// The struct of key and value pairs inside Props: the converter's settings.
void mergeParams(const spa_pod* params, route::NodeProps& props)
{
    if (!spa_pod_is_struct(params))
        return;
    spa_pod_parser parser;
    spa_pod_frame frame;
    spa_pod_parser_pod(&parser, params);
    if (spa_pod_parser_push_struct(&parser, &frame) < 0)
        return;
    while (true) {
        const char* key = nullptr;
        if (spa_pod_parser_get_string(&parser, &key) < 0 || key == nullptr)
            break;
        // Steps over the value whatever its type, which keeps keys and values paired when a key is
        // unknown. For "dither.noise", 2, "other", true, the noise becomes 2, the second pair is
        // skipped and the next read finds a key again.
        spa_pod* value = spa_pod_parser_next(&parser);
        if (value == nullptr)
            break;
        bool b = false;
        int32_t i = 0;
        const char* s = nullptr;
        // A known key whose value has the wrong type matches no branch, so the setting keeps what
        // it had.
        if (std::strcmp(key, "monitor.channel-volumes") == 0 && spa_pod_get_bool(value, &b) == 0)
            props.monitorChannelVolumes = b;
        else if (std::strcmp(key, "resample.disable") == 0 && spa_pod_get_bool(value, &b) == 0)
            props.resampleDisabled = b;
        else if (std::strcmp(key, "dither.noise") == 0 && spa_pod_get_int(value, &i) == 0)
            props.ditherNoise = i;
        else if (std::strcmp(key, "dither.method") == 0 && spa_pod_get_string(value, &s) == 0 && s != nullptr)
            props.ditherMethod = s;
    }
}

} // namespace

std::optional<route::AudioFormat> formatFrom(const spa_pod* format)
{
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    // Only raw audio has the rate, channels and sample format wanted here; an encoded stream, or
    // one that is not audio, counts as having no format.
    if (format == nullptr || spa_format_parse(format, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_audio || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return std::nullopt;
    spa_audio_info_raw raw{};
    if (spa_format_audio_raw_parse(format, &raw) < 0)
        return std::nullopt;
    // The short name is the last part of the type's full name, so 16-bit little-endian stereo at
    // 44100 Hz gives {"S16LE", 44100, 2}. A format missing from the table gets an empty name but
    // keeps its rate and channels.
    const char* name = spa_debug_type_find_short_name(spa_type_audio_format, raw.format);
    return route::AudioFormat{name != nullptr ? name : "", raw.rate, raw.channels};
}

// Sets only the fields whose keys are in this object and leaves the rest, so the objects of one
// read add up. The caller starts a new read with an empty NodeProps.
void mergeProps(const spa_pod* param, route::NodeProps& props)
{
    if (param == nullptr || !spa_pod_is_object_type(param, SPA_TYPE_OBJECT_Props))
        return;
    const auto* object = reinterpret_cast<const spa_pod_object*>(param);
    const spa_pod_prop* prop = nullptr;
    SPA_POD_OBJECT_FOREACH(object, prop)
    {
        bool b = false;
        float f = 0.0F;
        switch (prop->key) {
        case SPA_PROP_volume:
            if (spa_pod_get_float(&prop->value, &f) == 0)
                props.volume = f;
            break;
        case SPA_PROP_mute:
            if (spa_pod_get_bool(&prop->value, &b) == 0)
                props.mute = b;
            break;
        case SPA_PROP_channelVolumes:
            // Unlike the single values, a list is assigned even if it cannot be read, and is then
            // empty.
            props.channelVolumes = floats(&prop->value);
            break;
        case SPA_PROP_softVolumes:
            props.softVolumes = floats(&prop->value);
            break;
        case SPA_PROP_softMute:
            if (spa_pod_get_bool(&prop->value, &b) == 0)
                props.softMute = b;
            break;
        case SPA_PROP_monitorVolumes:
            props.monitorVolumes = floats(&prop->value);
            break;
        case SPA_PROP_monitorMute:
            if (spa_pod_get_bool(&prop->value, &b) == 0)
                props.monitorMute = b;
            break;
        case SPA_PROP_params:
            mergeParams(&prop->value, props);
            break;
        default:
            break;
        }
    }
}

std::vector<DriverClock> clocksFrom(const spa_pod* profile)
{
    std::vector<DriverClock> clocks;
    if (profile == nullptr || !spa_pod_is_struct(profile))
        return clocks;
    const void* body = SPA_POD_BODY_CONST(profile);
    const std::uint32_t size = SPA_POD_BODY_SIZE(profile);
    // The bounds check comes before an item is looked at, so a list cut short ends the walk
    // instead of running past the body.
    for (auto* item = static_cast<const spa_pod*>(body); spa_pod_is_inside(body, size, item);
         item = static_cast<const spa_pod*>(spa_pod_next(item))) {
        if (!spa_pod_is_object_type(item, SPA_TYPE_OBJECT_Profiler))
            continue;
        // Made anew for each object, so one driver's followers never carry over to the next.
        DriverClock clock;
        bool haveClock = false;
        bool haveDriver = false;
        const auto* object = reinterpret_cast<const spa_pod_object*>(item);
        const spa_pod_prop* prop = nullptr;
        SPA_POD_OBJECT_FOREACH(object, prop)
        {
            // Only each struct's first fields: later versions add more.
            spa_pod_parser parser;
            spa_pod_frame frame;
            spa_pod_parser_pod(&parser, &prop->value);
            // A property that is not a struct has no fields to read and is skipped.
            if (spa_pod_parser_push_struct(&parser, &frame) < 0)
                continue;
            int32_t flags = 0;
            int32_t id = 0;
            const char* name = nullptr;
            int64_t nsec = 0;
            spa_fraction rate{};
            switch (prop->key) {
            case SPA_PROFILER_clock:
                // The fields must be read in this order to reach the rate. It is the length of one
                // tick in seconds, so 1/48000 means 48000 Hz and the denominator is what is kept;
                // zero there is no rate. The id in this struct is not used, as the driver's comes
                // from its own block.
                if (spa_pod_parser_get(&parser, SPA_POD_Int(&flags), SPA_POD_Int(&id), SPA_POD_String(&name),
                                       SPA_POD_Long(&nsec), SPA_POD_Fraction(&rate), nullptr) >= 0 &&
                    rate.denom != 0) {
                    clock.rateHz = rate.denom;
                    haveClock = true;
                }
                break;
            case SPA_PROFILER_driverBlock:
                if (spa_pod_parser_get(&parser, SPA_POD_Int(&id), nullptr) >= 0) {
                    clock.driver = static_cast<std::uint32_t>(id);
                    haveDriver = true;
                }
                break;
            // Comes once for each follower, so the ids are collected rather than overwritten.
            case SPA_PROFILER_followerBlock:
                if (spa_pod_parser_get(&parser, SPA_POD_Int(&id), nullptr) >= 0)
                    clock.followers.push_back(static_cast<std::uint32_t>(id));
                break;
            default:
                break;
            }
        }
        // Checked after all properties, so their order does not matter. A rate without a driver,
        // or a driver without a rate, is dropped, along with its followers.
        if (haveClock && haveDriver)
            clocks.push_back(clock);
    }
    return clocks;
}

} // namespace sonivex::audio::pipewire
