// What the window needs of the desktop's session manager while it answers
// whether the session may end: Qt's QSessionManager, or a test's stand-in.
//
// Thread contract: UI thread only, within the manager's request.
#pragma once

namespace sonivex::ui {

class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    // Whether the user may be asked now; the manager may first make the
    // program wait its turn.
    virtual bool allowsInteraction() = 0;
    // Done asking: other programs may ask theirs.
    virtual void release() = 0;
    // The session must not end.
    virtual void cancel() = 0;
};

} // namespace sonivex::ui
