#include "audio/pulse/sink_facts.h"

#include "audio/pulse/mapping.h"

namespace sonivex::audio {

namespace {

struct SinkView {
    std::string name;
    std::string description;
    pa_sample_spec format{};
    pa_cvolume volume{};
    bool muted = false;
};
using SinkAnswer = PulseConnection::Answer<SinkView>;

void takeSink(pa_context*, const pa_sink_info* info, int eol, void* a)
{
    auto& answer = *static_cast<SinkAnswer*>(a);
    if (eol != 0) {
        // A lookup by index or name that finds nothing ends with an error.
        answer.finish(eol > 0 && !answer.value.name.empty());
        return;
    }
    answer.value = {.name = info->name,
                    .description = info->description != nullptr ? info->description : info->name,
                    .format = info->sample_spec,
                    .volume = info->volume,
                    .muted = info->mute != 0};
}

std::optional<SinkView> querySink(PulseConnection& connection, const SinkRef& sink)
{
    return connection.query<SinkView>([&](pa_context* c, SinkAnswer& answer) {
        if (sink.index)
            return pa_context_get_sink_info_by_index(c, *sink.index, takeSink, &answer);
        return pa_context_get_sink_info_by_name(c, sink.name.empty() ? "@DEFAULT_SINK@" : sink.name.c_str(), takeSink,
                                                &answer);
    });
}

} // namespace

bool queryServerAndSink(PulseConnection& connection, const SinkRef& sink, OutputPath& path)
{
    const auto server = connection.serverInfo();
    if (!server)
        return false;
    const auto view = querySink(connection, sink);
    if (!view)
        return false;
    path.server = server->name;
    path.onPipeWire = isPipeWireServer(server->name);
    path.device = view->description;
    path.standIn = isStandInSink(view->name);
    path.deviceRateHz = view->format.rate;
    path.deviceFormat = pa_sample_format_to_string(view->format.format);
    path.deviceVolumePercent = volumePercent(view->volume);
    path.deviceVolumeFull = volumeIsFull(view->volume);
    path.deviceMuted = view->muted;
    return true;
}

std::optional<bool> querySinkInputResamples(PulseConnection& connection, std::uint32_t sinkInput)
{
    struct Found {
        bool resamples = false;
        bool found = false;
    };
    using Resamples = PulseConnection::Answer<Found>;
    const auto found = connection.query<Found>([&](pa_context* c, Resamples& answer) {
        return pa_context_get_sink_input_info(
            c, sinkInput,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* a) {
                auto& answer = *static_cast<Resamples*>(a);
                if (eol != 0) {
                    answer.finish(eol > 0 && answer.value.found);
                    return;
                }
                const char* method = info->resample_method;
                answer.value = {.resamples = method != nullptr && *method != '\0', .found = true};
            },
            &answer);
    });
    if (!found)
        return std::nullopt;
    return found->resamples;
}

} // namespace sonivex::audio
