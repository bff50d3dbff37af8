#include "Platform/UserWindow.h"

#include "Platform/DisplaySession.h"
#include "Platform/x11/XcbConnection.h"

#include <QList>

#include <cstring>
#include <unistd.h>

namespace UserWindow {
namespace {

std::optional<quint32> cardinal(const XcbConnection &x, xcb_window_t window, const char *name)
{
    const auto value = x.property(window, x.atom(name), XCB_ATOM_CARDINAL);
    if (!value || value->value.size() < qsizetype(sizeof(quint32)))
        return std::nullopt;
    quint32 number;
    std::memcpy(&number, value->value.constData(), sizeof number);
    return number;
}

QList<xcb_atom_t> atoms(const XcbConnection &x, xcb_window_t window, const char *name)
{
    QList<xcb_atom_t> list;
    if (const auto value = x.property(window, x.atom(name), XCB_ATOM_ATOM)) {
        list.resize(value->value.size() / qsizetype(sizeof(xcb_atom_t)));
        std::memcpy(list.data(), value->value.constData(), size_t(list.size()) * sizeof(xcb_atom_t));
    }
    return list;
}

// The window or one of its ancestors carries this process's id (Qt names it
// on every top-level window).
bool isOwn(const XcbConnection &x, xcb_window_t window)
{
    const quint32 self = quint32(::getpid());
    while (window != XCB_WINDOW_NONE && window != x.root()) {
        if (const auto pid = cardinal(x, window, "_NET_WM_PID"))
            return *pid == self;
        const auto parent = x.parent(window);
        if (!parent)
            return false;
        window = *parent;
    }
    return false;
}

// The window, or one of the windows in it a few levels down (a window
// manager's frame holds the program's window), carries this process's id.
bool treeIsOwn(const XcbConnection &x, xcb_window_t window, int depth)
{
    if (const auto pid = cardinal(x, window, "_NET_WM_PID"))
        return *pid == quint32(::getpid());
    if (depth == 0)
        return false;
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (treeIsOwn(x, children[i], depth - 1))
            return true;
    }
    return false;
}

// The window with the keyboard focus. The root window is nobody's: it has
// the focus when no window does (no window manager, the focused window
// gone), and giving the focus "back" to it would only undo Orvel's own.
xcb_window_t focusWindow(const XcbConnection &x)
{
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT
        || focus->focus == x.root())
        return XCB_WINDOW_NONE;
    return focus->focus;
}

bool hasWindowManager(const XcbConnection &x)
{
    const auto check = x.property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return check && check->value.size() >= qsizetype(sizeof(xcb_window_t));
}

// A window a user works in: another program's, shown, and neither the
// desktop nor a panel.
bool isCandidate(const XcbConnection &x, xcb_window_t window)
{
    if (isOwn(x, window))
        return false;
    const QList<xcb_atom_t> types = atoms(x, window, "_NET_WM_WINDOW_TYPE");
    if (types.contains(x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) || types.contains(x.atom("_NET_WM_WINDOW_TYPE_DOCK")))
        return false;
    if (atoms(x, window, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_HIDDEN")))
        return false;
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect
        && x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).has_value();
}

// The windows bottom to top: the window manager's list of its clients, or
// without one the display's top-level windows.
QList<xcb_window_t> stackingOrder(const XcbConnection &x)
{
    QList<xcb_window_t> windows;
    if (const auto list = x.property(x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW)) {
        windows.resize(list->value.size() / qsizetype(sizeof(xcb_window_t)));
        std::memcpy(windows.data(), list->value.constData(), size_t(windows.size()) * sizeof(xcb_window_t));
        return windows;
    }
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        windows = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return windows;
}

} // namespace

quint64 current()
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return 0;
    const XcbConnection x;
    if (!x.isValid())
        return 0;
    const xcb_window_t focus = focusWindow(x);
    if (focus != XCB_WINDOW_NONE && !isOwn(x, focus))
        return focus;
    const QList<xcb_window_t> windows = stackingOrder(x);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (isCandidate(x, *it))
            return *it;
    }
    return 0;
}

quint64 focused()
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return 0;
    const XcbConnection x;
    return x.isValid() ? focusWindow(x) : 0;
}

bool focusIsOwn()
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return false;
    const XcbConnection x;
    if (!x.isValid())
        return false;
    const xcb_window_t focus = focusWindow(x);
    return focus != XCB_WINDOW_NONE && isOwn(x, focus);
}

bool isOwn(quint64 window)
{
    if (window == 0 || DisplaySession::kind() != DisplaySession::Kind::x11)
        return false;
    const XcbConnection x;
    return x.isValid() && isOwn(x, xcb_window_t(window));
}

bool isOwnAt(const QPoint &point)
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11)
        return false;
    const XcbConnection x;
    if (!x.isValid())
        return false;
    // Down the windows that hold the point, topmost first, as the server
    // would pass a click on: the top-level window (a frame, or an overlay
    // of its own) and what lies in it.
    xcb_window_t window = x.root();
    for (int level = 0; level < 8; ++level) {
        const XcbReply<xcb_translate_coordinates_reply_t> below(xcb_translate_coordinates_reply(
            x.get(), xcb_translate_coordinates(x.get(), x.root(), window, qint16(point.x()), qint16(point.y())),
            nullptr));
        if (!below || below->child == XCB_WINDOW_NONE)
            break;
        window = below->child;
        // The frame's own parts (its title bar, its buttons) act on the
        // window it holds.
        if (level == 0 && treeIsOwn(x, window, 3))
            return true;
    }
    return window != x.root() && isOwn(x, window);
}

void activate(quint64 window)
{
    if (window == 0 || DisplaySession::kind() != DisplaySession::Kind::x11)
        return;
    const XcbConnection x;
    if (!x.isValid())
        return;
    const auto id = xcb_window_t(window);
    if (hasWindowManager(x)) {
        // Source 2: a request on the user's behalf, which window managers
        // honour over their focus-stealing rules.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = x.atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x.get(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x.get(), id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    x.sync();
}

} // namespace UserWindow
