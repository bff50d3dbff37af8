#include "Platform/WindowInfo.h"
#include "Platform/x11/XcbConnection.h"

#include <QFile>

#include <cstring>

namespace WindowInfo {
namespace {

// The window the window manager calls active (EWMH); none when no window
// manager keeps _NET_ACTIVE_WINDOW or no window is active. The id is read as
// type WINDOW or, as command-line tools write it, CARDINAL.
xcb_window_t activeWindow(const XcbConnection &x)
{
    const auto value = x.property(x.root(), x.atom("_NET_ACTIVE_WINDOW"));
    if (!value || (value->type != XCB_ATOM_WINDOW && value->type != XCB_ATOM_CARDINAL)
        || value->value.size() < qsizetype(sizeof(xcb_window_t)))
        return XCB_WINDOW_NONE;
    xcb_window_t window;
    std::memcpy(&window, value->value.constData(), sizeof window);
    return window;
}

// Without a window manager: the application window that holds the keyboard
// focus, that is the focus window or its nearest ancestor that names its
// class, else its top-level window.
xcb_window_t focusedWindow(const XcbConnection &x)
{
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    xcb_window_t window = focus->focus;
    while (window != XCB_WINDOW_NONE && window != x.root()) {
        if (x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        const auto parent = x.parent(window);
        if (!parent)
            return XCB_WINDOW_NONE;
        if (*parent == x.root())
            return window;
        window = *parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<QString> title(const XcbConnection &x, xcb_window_t window)
{
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    if (const auto name = x.property(window, x.atom("_NET_WM_NAME"), utf8))
        return QString::fromUtf8(name->value);
    const auto name = x.property(window, XCB_ATOM_WM_NAME);
    if (!name)
        return std::nullopt;
    if (name->type == utf8)
        return QString::fromUtf8(name->value);
    // STRING is Latin-1; compound text is read the same way, which is right
    // for the Latin-1 titles that old clients set.
    if (name->type == XCB_ATOM_STRING || name->type == x.atom("COMPOUND_TEXT"))
        return QString::fromLatin1(name->value);
    return std::nullopt;
}

std::optional<QString> applicationName(const XcbConnection &x, xcb_window_t window)
{
    // WM_CLASS holds "instance\0class\0"; the class is the application's name.
    if (const auto wmClass = x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const QList<QByteArray> parts = wmClass->value.split('\0');
        for (int i : {1, 0}) {
            if (i < parts.size() && !parts.at(i).isEmpty())
                return QString::fromLatin1(parts.at(i));
        }
    }
    if (const auto pid = x.property(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) {
        if (pid->value.size() >= qsizetype(sizeof(quint32))) {
            quint32 id;
            std::memcpy(&id, pid->value.constData(), sizeof id);
            QFile comm(QStringLiteral("/proc/%1/comm").arg(id));
            if (comm.open(QIODevice::ReadOnly)) {
                const QString name = QString::fromUtf8(comm.readAll()).trimmed();
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FrontWindow> frontWindow()
{
    const XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    xcb_window_t window = activeWindow(x);
    if (window == XCB_WINDOW_NONE)
        window = focusedWindow(x);
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return FrontWindow{title(x, window), applicationName(x, window)};
}

std::optional<QPoint> pointerPosition()
{
    const XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr));
    if (!pointer)
        return std::nullopt;
    return QPoint(pointer->root_x, pointer->root_y);
}

std::optional<QSize> desktopSize()
{
    const XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    return QSize(x.screen()->width_in_pixels, x.screen()->height_in_pixels);
}

} // namespace WindowInfo
