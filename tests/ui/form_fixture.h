// The window on the virtual device, with every box and the format chooser
// answered by the test and recorded.
#pragma once

#include "qt_printers.h"
#include "virtual_device.h"

#include "audio/wave.h"
#include "ui/message_box.h"
#include "ui/noiseut1.h"

#include <QSlider>
#include <QStyleOptionSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonivex::ui::testing {

// What the format chooser was asked, at the moment it was called.
struct ChooserCall {
    std::uint32_t cbStruct;
    std::uint32_t fdwStyle;
    void* owner;
    audio::WaveFormatEx format;
    std::uint32_t cbwfx;
    std::string title;
};

// The style's view of a track bar with its thumb at `value`, for finding
// where the thumb and the groove are drawn.
QStyleOptionSlider sliderOption(const QSlider* bar, int value);

// Handles events until `done` holds; false if it does not within `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 2000);

class FormTest : public ::testing::Test {
protected:
    FormTest();
    ~FormTest() override;

    // The control named `name`, a direct child of the window, of kind T.
    template <class T>
    T* control(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Shows the window and waits until it is active and its first
    // activation (the device check) has been handled.
    void showAndActivate();
    // Handles every posted event, the device's notifications among them.
    static void deliverPosted();
    // The texts of the boxes shown so far, in order.
    std::vector<std::string> boxTexts() const;

    audio::VirtualWaveDevice device;
    // Boxes are answered from here in order; when it runs out, an OK box
    // answers OK and a Yes/No box answers No.
    std::deque<int> answers;
    std::vector<BoxRequest> boxes;
    // Runs when a box is asked, before it is answered.
    std::function<void(const BoxRequest&)> onBox;
    ScopedBoxAnswerer answerer;

    std::vector<ChooserCall> chooserCalls;

    std::unique_ptr<TForm1> form;
};

} // namespace sonivex::ui::testing
