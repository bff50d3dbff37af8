/*
 * Wraps a private xcb connection for short questions to the X server: the constructor connects and
 * finds its screen, and the query methods each send a request and wait for its reply. A failed
 * connection leaves m_screen null, which is what isValid tests, so check it before asking
 * anything. Replies live in XcbReply and are freed on return, so results are copied out first.
 */
#include "Platform/x11/XcbConnection.h"

#include <cstring>

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The setup lists screens by position, so the one numbered by the display name is reached by
    // counting.
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber) {
            m_screen = it.data;
            break;
        }
    }
}

XcbConnection::~XcbConnection()
{
    // xcb_connect never returns null; a failed connection is freed the same way.
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XcbConnection::atom(const char *name) const
{
    // The 1 asks for an existing atom only; an unknown name is not created and comes back as
    // XCB_ATOM_NONE.
    const auto cookie = xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<XcbConnection::Property> XcbConnection::property(xcb_window_t window, xcb_atom_t name,
                                                               xcb_atom_t type) const
{
    if (window == XCB_WINDOW_NONE || name == XCB_ATOM_NONE)
        return std::nullopt;
    // The length counts 32-bit units: 16384 * 4 = 65536 bytes; a longer value is cut there.
    const auto cookie = xcb_get_property(m_connection, 0, window, name, type, 0, 16384);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    // On a type mismatch the server still replies, with the actual type and no bytes, so without
    // this test it would pass for an empty value.
    if (type != XCB_ATOM_ANY && reply->type != type)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return Property{reply->type, QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length)};
}

std::optional<xcb_window_t> XcbConnection::parent(xcb_window_t window) const
{
    const XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->parent;
}

void XcbConnection::sync() const
{
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
