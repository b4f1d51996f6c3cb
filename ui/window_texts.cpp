/*
 * Turns the test state, stream failures and device check notices into the texts shown for them,
 * one fixed text for each value.
 */
#include "ui/window_texts.h"

#include <stdexcept>

namespace sonivex::ui {

std::string_view testCaption(bool testOn)
{
    return testOn ? TEST_ON_CAPTION : TEST_OFF_CAPTION;
}

std::string_view failureText(audio::StreamFailure failure)
{
    switch (failure) {
    case audio::StreamFailure::HandleNotNull:
        return MSG_HANDLE_NOT_NULL;
    case audio::StreamFailure::NoMemory:
        return MSG_NO_MEMORY;
    case audio::StreamFailure::DeviceError:
        return MSG_DEVICE_ERROR;
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new enumerator has no text.
    throw std::logic_error("unknown stream failure");
}

std::string_view noticeText(audio::CheckNotice notice)
{
    switch (notice) {
    case audio::CheckNotice::NoDevice:
        return MSG_NO_DEVICE;
    case audio::CheckNotice::FormatNotice:
        return MSG_FORMAT_NOTICE;
    case audio::CheckNotice::WaveFormatNotice:
        return MSG_WAVEAUDIO_NOTICE;
    case audio::CheckNotice::FormatError:
        return MSG_FORMAT_ERROR;
    }
    // As in failureText, an unhandled notice throws rather than yielding an empty text.
    throw std::logic_error("unknown device check notice");
}

} // namespace sonivex::ui
