/*
 * Runs the window on a virtual device and takes the user's place: boxes and chooser calls are
 * recorded and answered at once, so no test waits for a person. The device and the chooser are
 * installed before the window is created, and the window is destroyed, with its posted events
 * handled, before they are removed. After showAndActivate() the records already hold what the
 * device check asked.
 */
#include "form_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace sonivex::ui::testing {

QStyleOptionSlider sliderOption(const QSlider* bar, int value)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = value;
    // A vertical bar counts as upside down unless its appearance is inverted. With the wrong value
    // the style would report the thumb at the mirrored end.
    opt.upsideDown = bar->orientation() == Qt::Vertical ? !bar->invertedAppearance() : bar->invertedAppearance();
    opt.tickPosition = bar->tickPosition();
    opt.tickInterval = bar->tickInterval();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return opt;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

FormTest::FormTest()
    : answerer([this](const BoxRequest& r) {
          // Recorded before the hook runs, so the hook already finds this box in the list.
          boxes.push_back(r);
          if (onBox)
              onBox(r);
          if (!answers.empty()) {
              const int a = answers.front();
              answers.pop_front();
              return a;
          }
          return (r.buttons & BOX_OK) ? RESULT_OK : RESULT_NO;
      })
{
    audio::setWaveBackend(&device);
    audio::setFormatChooser([this](audio::FormatChoose* fc) {
        chooserCalls.push_back({fc->cbStruct, fc->fdwStyle, fc->hwndOwner, *fc->pwfx, fc->cbwfx,
                                fc->pszTitle ? fc->pszTitle : ""});
        return audio::MMSYSERR_NOERROR;
    });
    form = std::make_unique<TForm1>();
}

FormTest::~FormTest()
{
    form.reset();
    deliverPosted();
    audio::setFormatChooser(nullptr);
    audio::setWaveBackend(nullptr);
}

void FormTest::showAndActivate()
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    deliverPosted();
}

void FormTest::deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::vector<std::string> FormTest::boxTexts() const
{
    std::vector<std::string> texts;
    for (const BoxRequest& r : boxes)
        texts.push_back(r.text);
    return texts;
}

} // namespace sonivex::ui::testing
