// Acts on the next modal dialog once it is really up. A fixed delay raced the
// dialog on a loaded machine and left it open for ever; this polls instead.
// Past the deadline (no dialog, or one still open after the action) it
// records a failure and closes what it can, so the run goes on.
#pragma once

#include <QWidget>

#include <functional>

namespace sonivex::ui {

void whenModalShown(std::function<void(QWidget*)> act, int deadlineMs = 10'000);

} // namespace sonivex::ui
