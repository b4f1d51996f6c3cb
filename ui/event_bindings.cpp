/*
 * Turns rows of names into live connections: bindEvents finds the source object, maps the event
 * kind to a signal signature, and looks up signal and handler by text in the meta-objects. A
 * source, signal or handler that does not resolve throws an error naming the row, while binding
 * rather than when the event fires.
 */
#include "ui/event_bindings.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QMetaMethod>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace sonivex::ui {

namespace {

struct EventSignature {
    const char* signal;      // raised by the source
    const char* handlerArgs; // what the handler takes
};

EventSignature signatureOf(EventKind kind)
{
    // These strings must be in Qt's normalized form, without spaces or parameter names, since the
    // meta-object lookups compare text.
    switch (kind) {
    case EventKind::Click:
        return {"clicked()", "()"};
    case EventKind::RadioClick:
        return {"toggled(bool)", "()"};
    case EventKind::Change:
        return {"valueChanged(int)", "()"};
    case EventKind::Activate:
        return {"OnActivate()", "()"};
    case EventKind::CloseQuery:
        return {"OnCloseQuery(bool&)", "(bool&)"};
    }
    throw std::logic_error("unknown event kind");
}

[[noreturn]] void fail(const EventBinding& b, const char* what)
{
    throw std::logic_error(std::string("event binding ") + b.source + " -> " + b.handler + ": " + what);
}

QObject* findSource(QWidget& form, const char* name)
{
    if (form.objectName() == QLatin1String(name))
        return &form;
    // Direct children only: a control nested inside another widget is not found.
    return form.findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

} // namespace

// Rows are connected in order, and those before a failing row stay connected when it throws.
void bindEvents(QWidget& form, std::span<const EventBinding> bindings)
{
    for (const EventBinding& b : bindings) {
        QObject* source = findSource(form, b.source);
        if (source == nullptr)
            fail(b, "no such control");
        const EventSignature sig = signatureOf(b.event);
        const int signalIndex = source->metaObject()->indexOfSignal(sig.signal);
        if (signalIndex < 0)
            fail(b, "the control has no such event");
        // For a handler named "H", a CloseQuery row looks up "H(bool&)" and the other kinds look
        // up "H()".
        const QByteArray handlerSignature = QByteArray(b.handler) + sig.handlerArgs;
        const int handlerIndex = form.metaObject()->indexOfMethod(handlerSignature.constData());
        if (handlerIndex < 0)
            fail(b, "the form has no such handler");
        const QMetaMethod handler = form.metaObject()->method(handlerIndex);

        QMetaObject::Connection connection;
        if (b.event == EventKind::RadioClick) {
            auto* button = qobject_cast<QAbstractButton*>(source);
            if (button == nullptr)
                fail(b, "not a button");
            // toggled(false) comes from the button that lost the check.
            connection = QObject::connect(button, &QAbstractButton::toggled, &form, [&form, handler](bool checked) {
                if (checked)
                    handler.invoke(&form, Qt::DirectConnection);
            });
        } else {
            // Direct, so the handler has finished when the emit returns: a CloseQuery handler
            // writes its answer through the emitter's own bool. The int of valueChanged is
            // dropped, as the handler takes no argument.
            connection = QObject::connect(source, source->metaObject()->method(signalIndex), &form, handler,
                                          Qt::DirectConnection);
        }
        if (!connection)
            fail(b, "event and handler do not fit");
    }
}

} // namespace sonivex::ui
