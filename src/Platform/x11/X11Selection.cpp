/*
 * Fetches a selection's contents from the client that owns it. The caller makes a window with
 * createRequestor and passes it to convert, which sends the request and waits on the event queue
 * for the answer. Small contents come in one property, large ones in pieces through the same
 * property, and takeProperty deletes each as it reads it. One deadline covers the whole exchange.
 * Events that do not match are thrown away, so the connection must not be one on which other code
 * waits for events.
 */
#include "Platform/x11/X11Selection.h"

#include <algorithm>
#include <cstring>

#include <poll.h>

namespace X11Selection {

namespace {

// The next event the predicate takes; the others are dropped. None at the
// deadline or when the connection breaks.
template <typename Wanted>
XcbReply<xcb_generic_event_t> waitForEvent(const XcbConnection &x, const QDeadlineTimer &deadline, Wanted wanted)
{
    xcb_connection_t *c = x.get();
    for (;;) {
        // Events xcb has already read must be used up before sleeping, because poll watches only
        // the socket and would not wake for them.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            XcbReply<xcb_generic_event_t> owned(event);
            if (wanted(event))
                return owned;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return nullptr;
        // A deadline that never expires reports -1 remaining. Sleeps are capped at 100 ms, so the
        // connection and the deadline are looked at again regularly.
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(remaining < 0 ? 100 : std::min<qint64>(remaining, 100)));
    }
}

// The whole property, deleted once read.
XcbReply<xcb_get_property_reply_t> takeProperty(const XcbConnection &x, xcb_window_t window, xcb_atom_t property)
{
    // The length counts 4-byte units, so 0x4000000 allows 256 MiB. The server deletes the property
    // only if the reply reaches its end.
    xcb_connection_t *c = x.get();
    return XcbReply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_ATOM_ANY, 0, 0x4000000), nullptr));
}

QByteArray valueOf(const xcb_get_property_reply_t *reply)
{
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

Converted outcome(Converted::Result result)
{
    Converted converted;
    converted.result = result;
    return converted;
}

} // namespace

xcb_window_t createRequestor(const XcbConnection &x)
{
    xcb_connection_t *c = x.get();
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return window;
}

xcb_atom_t internAtom(const XcbConnection &x, const char *name)
{
    xcb_connection_t *c = x.get();
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Converted convert(const XcbConnection &x, xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target,
                  xcb_atom_t property, const QDeadlineTimer &deadline, Increments increments)
{
    using Result = Converted::Result;
    xcb_connection_t *c = x.get();
    // A value left by an earlier exchange is removed first, so it cannot pass for this answer.
    xcb_delete_property(c, requestor, property);
    xcb_convert_selection(c, requestor, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    const auto notified = waitForEvent(x, deadline, [&](xcb_generic_event_t *event) {
        // The top bit marks events sent by another client, as an owner's SelectionNotify is, so it
        // is masked off before comparing.
        if ((event->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        return notify->requestor == requestor && notify->selection == selection && notify->target == target;
    });
    if (!notified)
        return outcome(Result::timedOut);
    // No property in the notice means that the owner cannot supply the target or that the
    // selection has no owner.
    if (reinterpret_cast<const xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return outcome(Result::refused);

    const auto reply = takeProperty(x, requestor, property);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return outcome(Result::refused);
    if (reply->type != internAtom(x, "INCR"))
        return {Result::received, reply->type, reply->format, valueOf(reply.get())};
    if (increments == Increments::refuse)
        return outcome(Result::refused);

    // Reading the INCR property deleted it, which tells the owner to send the
    // first piece; each piece read asks for the next, and an empty one ends.
    Converted gathered = outcome(Result::received);
    for (;;) {
        // The notice for the INCR property itself came before the SelectionNotify and was dropped
        // by the first wait. Deletions raise this event too, so only a new value counts as a
        // piece.
        const auto event = waitForEvent(x, deadline, [&](xcb_generic_event_t *e) {
            if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            return notify->window == requestor && notify->atom == property &&
                   notify->state == XCB_PROPERTY_NEW_VALUE;
        });
        // What was gathered so far is discarded, so the caller gets the contents whole or not at
        // all.
        if (!event)
            return outcome(Result::timedOut);
        const auto piece = takeProperty(x, requestor, property);
        if (!piece)
            return outcome(Result::refused);
        if (xcb_get_property_value_length(piece.get()) == 0)
            return gathered;
        // The first property had the type INCR, so the real type and format are learned from the
        // pieces. Contents that end without a piece keep type None and format 0.
        gathered.type = piece->type;
        gathered.format = piece->format;
        gathered.bytes.append(valueOf(piece.get()));
    }
}

} // namespace X11Selection
