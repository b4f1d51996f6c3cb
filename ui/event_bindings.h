// Binding of events to handlers by name, as data: each row names the object
// that raises the event, the event, and the handler method of the form.
// Handlers are looked up in the form's meta-object, so a row naming a handler
// the form does not have fails at start-up instead of silently doing nothing.
//
// Thread contract: UI thread only.
#pragma once

#include <span>

class QWidget;

namespace sonivex::ui {

enum class EventKind {
    Click,      // a push or speed button was clicked (mouse or access key)
    RadioClick, // a radio button became checked; a click on the checked one raises nothing
    Change,     // a track bar's position was stored
    Activate,   // the form's OnActivate signal
    CloseQuery, // the form's OnCloseQuery(bool& CanClose) signal
};

struct EventBinding {
    const char* source; // object name; the form's own name for its events
    EventKind event;
    const char* handler; // slot of the form
};

// Connects every row. Throws std::logic_error naming the row when its source,
// event or handler cannot be found.
void bindEvents(QWidget& form, std::span<const EventBinding> bindings);

} // namespace sonivex::ui
