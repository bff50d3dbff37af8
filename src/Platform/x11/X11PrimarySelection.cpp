// The PRIMARY selection of the focused window, read on a connection of the
// calling thread's own.
//
// PRIMARY is whatever was last selected anywhere, possibly hours ago and in
// another program: it counts only when it belongs to the program whose window
// has the keyboard focus. Programs own their selections through windows of
// their own (often hidden ones), so "belongs to" compares the X client that
// created the owner window with the client of the focused window: the server
// gives every client its own range of resource ids.
#include "Platform/Clipboard.h"
#include "Platform/DisplaySession.h"
#include "Platform/x11/X11Selection.h"

#include <QDeadlineTimer>

namespace PrimarySelection {

std::optional<QString> focusedText(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return std::nullopt;
    XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    xcb_connection_t *c = x.get();
    const quint32 mask = xcb_get_setup(c)->resource_id_mask;

    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!owner || !focus || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t focused = focus->focus;
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == x.root())
        return std::nullopt;
    if (X11Selection::clientOf(owner->owner, mask) != X11Selection::clientOf(focused, mask))
        return std::nullopt; // an old selection of another program

    const xcb_window_t window = X11Selection::createRequestor(x);
    // A selection of several hundred kilobytes comes in increments: not a
    // prompt's context.
    const X11Selection::Converted converted =
        X11Selection::convert(x, window, XCB_ATOM_PRIMARY, X11Selection::internAtom(x, "UTF8_STRING"),
                              X11Selection::internAtom(x, "ORVEL_SELECTION"), deadline, X11Selection::Increments::refuse);
    std::optional<QString> text;
    if (converted.result == X11Selection::Converted::Result::received && converted.format == 8 &&
        !converted.bytes.isEmpty())
        text = QString::fromUtf8(converted.bytes);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return text;
}

} // namespace PrimarySelection
