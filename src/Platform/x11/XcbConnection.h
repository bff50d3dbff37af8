#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

// An xcb reply, freed when it goes.
struct XcbFree {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// A connection of its own to the X display named by $DISPLAY, for one
// question or picture. Errors come back with each reply, never through a
// process-wide handler, so a window that vanishes half-way is just absent.
class XcbConnection
{
public:
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    bool isValid() const { return m_screen != nullptr; }
    xcb_connection_t *get() const { return m_connection; }
    const xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen ? m_screen->root : xcb_window_t(XCB_WINDOW_NONE); }

    // The atom of that name, or XCB_ATOM_NONE when the server has none.
    xcb_atom_t atom(const char *name) const;

    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray value;
    };
    // The property's value (at most 64 KiB), or nothing when the window lacks
    // it, the type differs from the one asked for, or the window is gone.
    std::optional<Property> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type = XCB_ATOM_ANY) const;

    // The window's parent; nothing when the window is gone.
    std::optional<xcb_window_t> parent(xcb_window_t window) const;

    // Returns once the server has carried out every request sent so far.
    // Requests without a reply must end with it: the server drops what a
    // connection sent when the connection is already closed by the time it
    // reads it, so a flush before closing is not enough.
    void sync() const;

private:
    xcb_connection_t *m_connection = nullptr;
    const xcb_screen_t *m_screen = nullptr;
};
