// An exception escaping an event handler is shown in the error box and the
// event loop goes on.
#include "app/application.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace sonivex::app {
namespace {

// Needs a running application object with its exception handling already in place; the test
// creates neither.
TEST(Application, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn)
{
    std::vector<ui::BoxRequest> shown;
    // Answers each box at once, so the error box cannot hold up the loop waiting for a user, and
    // keeps a copy of the request.
    ui::ScopedBoxAnswerer answerer([&shown](const ui::BoxRequest& r) {
        shown.push_back(r);
        return ui::RESULT_OK;
    });
    bool ranAfter = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("the handler failed"); });
    // The later timer proves the loop outlived the throw and also ends it with 0.
    QTimer::singleShot(10, [&ranAfter] {
        ranAfter = true;
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_TRUE(ranAfter);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "the handler failed");
    EXPECT_EQ(shown[0].type, ui::BoxType::Error);
    EXPECT_EQ(shown[0].buttons, ui::BOX_OK);
}

// Both values must be set before this runs, as the test sets neither.
TEST(Application, CarriesTheProgramsNameAndVersion)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "sonivex");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.0.0.0");
}

} // namespace
} // namespace sonivex::app
