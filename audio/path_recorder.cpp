/*
 * Holds the one recorder pointer that the whole program shares, null until set.
 */
#include "audio/path_recorder.h"

namespace sonivex::audio {

namespace {
PathRecorder* g_recorder = nullptr;
}

void setPathRecorder(PathRecorder* recorder)
{
    g_recorder = recorder;
}

PathRecorder* pathRecorder()
{
    return g_recorder;
}

} // namespace sonivex::audio
