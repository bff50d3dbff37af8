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
#include "Platform/x11/XcbConnection.h"

#include <QDeadlineTimer>

#include <algorithm>

#include <poll.h>

namespace {

// The client a resource id was made by.
quint32 clientOf(xcb_window_t window, quint32 resourceMask) { return window & ~resourceMask; }

// Waits for the owner's answer to a conversion request; none at the deadline.
XcbReply<xcb_generic_event_t> waitForSelectionNotify(const XcbConnection &x, const QDeadlineTimer &deadline)
{
    xcb_connection_t *c = x.get();
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            XcbReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & ~0x80) == XCB_SELECTION_NOTIFY)
                return owned;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(remaining, 100)));
    }
}

// The whole property, deleted once read; none when it is missing or comes in
// increments (a selection of several hundred kilobytes: not a prompt's context).
std::optional<QByteArray> takeProperty(const XcbConnection &x, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t incr)
{
    xcb_connection_t *c = x.get();
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_ATOM_ANY, 0, 0x4000000), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || reply->type == incr || reply->format != 8)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

} // namespace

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
    if (clientOf(owner->owner, mask) != clientOf(focused, mask))
        return std::nullopt; // an old selection of another program

    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_atom_t property = x.atom("ORVEL_SELECTION");
    const xcb_atom_t incr = x.atom("INCR");
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(c, window, XCB_ATOM_PRIMARY, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    std::optional<QString> text;
    if (const auto event = waitForSelectionNotify(x, deadline)) {
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if (notify->property != XCB_ATOM_NONE) {
            if (const auto bytes = takeProperty(x, window, notify->property, incr); bytes && !bytes->isEmpty())
                text = QString::fromUtf8(*bytes);
        }
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return text;
}

} // namespace PrimarySelection
