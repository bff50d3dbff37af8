/*
 * Turns the accessible tree of another process into a flat list of plain nodes, each parent listed
 * before its children. The constructor sets up AT-SPI, findApplication then picks the application
 * by process id and keeps a reference to it, and read walks down from that reference. Until an
 * application has been found, read gives an empty list and focused a default node. Objects and
 * strings that AT-SPI hands over belong to the caller, so they are released here once their values
 * have been copied.
 */
#include "AccessibilityBus.h"

#include <atspi/atspi.h>

#include <QSet>

namespace {

// Takes ownership of the string: the text is copied, then freed. Null, which a failed call gives,
// becomes an empty QString, and g_free accepts null.
QString takeString(gchar *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Appends the object and then, depth first, what lies under it. The application is called with
// depth 0 and parent -1 and lands at index 0; its first window then gets depth 1 and parentIndex
// 0.
void readTree(AtspiAccessible *object, int depth, int parentIndex, QList<AccessibilityBus::Node> &out)
{
    // One error variable serves all the calls below. GLib wants it null before each use, hence the
    // g_clear_error after every call that may set it.
    GError *error = nullptr;
    AccessibilityBus::Node node;
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    node.showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    node.focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    node.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    node.checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    node.selected = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
    node.sensitive = states && atspi_state_set_contains(states, ATSPI_STATE_ENABLED)
        && atspi_state_set_contains(states, ATSPI_STATE_SENSITIVE);
    // Released before the early return below, so a skipped object leaks nothing. That return
    // spares depths 0 and 1: the application and its windows are listed even when they are not
    // showing.
    if (states)
        g_object_unref(states);
    // Hidden objects and everything under them are not what a user meets.
    if (depth > 1 && !node.showing)
        return;
    node.role = takeString(atspi_accessible_get_role_name(object, &error));
    g_clear_error(&error);
    node.name = takeString(atspi_accessible_get_name(object, &error));
    g_clear_error(&error);
    node.description = takeString(atspi_accessible_get_description(object, &error));
    g_clear_error(&error);
    // An object without this interface keeps an empty rectangle.
    if (AtspiComponent *component = atspi_accessible_get_component_iface(object)) {
        if (AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
            node.extents = QRect(rect->x, rect->y, rect->width, rect->height);
            g_free(rect);
        }
        g_clear_error(&error);
        g_object_unref(component);
    }
    if (AtspiAction *action = atspi_accessible_get_action_iface(object)) {
        const int count = atspi_action_get_n_actions(action, &error);
        g_clear_error(&error);
        for (int i = 0; i < count; ++i) {
            const QString actionName = takeString(atspi_action_get_action_name(action, i, &error));
            g_clear_error(&error);
            if (actionName == QLatin1String("press") || actionName == QLatin1String("click")
                || actionName == QLatin1String("Press"))
                node.pressable = true;
        }
        g_object_unref(action);
    }
    // Entries only: reading every label's text would slow each look.
    const bool entry = node.role == QLatin1String("password text") || node.role == QLatin1String("entry")
        || (node.role == QLatin1String("text") && node.focusable);
    // Depends on the role and the focusable flag read above. The range 0 to -1 asks for the whole
    // text.
    if (AtspiText *text = entry ? atspi_accessible_get_text_iface(object) : nullptr) {
        node.text = takeString(atspi_text_get_text(text, 0, -1, &error));
        g_clear_error(&error);
        g_object_unref(text);
    }
    node.depth = depth;
    node.parentIndex = parentIndex;
    // Taken before the append, so it is this node's own position. The children get a number and
    // not a pointer because the list may move in memory as it grows.
    const int index = int(out.size());
    out.append(node);

    // The tree can change between the count and the fetch, so a child that comes back null is
    // skipped.
    const int children = atspi_accessible_get_child_count(object, &error);
    g_clear_error(&error);
    for (int i = 0; i < children; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        readTree(child, depth + 1, index, out);
        g_object_unref(child);
    }
}

} // namespace

AccessibilityBus::AccessibilityBus()
{
    atspi_init();
}

AccessibilityBus::~AccessibilityBus()
{
    if (m_app)
        g_object_unref(m_app);
}

// Can be called again until the application turns up on the bus. The first match ends the search
// and stays for the life of this object: once m_app is set, the loop does not run again.
bool AccessibilityBus::findApplication(qint64 pid)
{
    GError *error = nullptr;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return false;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < count && !m_app; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        // The reference from the lookup either moves into m_app, to be dropped by the destructor,
        // or is given back at once.
        if (atspi_accessible_get_process_id(app, &error) == guint(pid))
            m_app = app;
        else
            g_object_unref(app);
        g_clear_error(&error);
    }
    g_object_unref(desktop);
    if (m_app) {
        // Everything is asked afresh: the application changes under us.
        atspi_accessible_set_cache_mask(m_app, ATSPI_CACHE_NONE);
    }
    return m_app != nullptr;
}

QList<AccessibilityBus::Node> AccessibilityBus::read() const
{
    QList<Node> nodes;
    if (!m_app)
        return nodes;
    atspi_accessible_clear_cache(m_app);
    readTree(m_app, 0, -1, nodes);
    return nodes;
}

AccessibilityBus::Node AccessibilityBus::focused() const
{
    // Qt marks the containers around the focused control (focus scopes:
    // the page stack, a card's layer) focused too: the control is the
    // deepest of them.
    Node found;
    // Only a strictly greater depth replaces the candidate: of focused nodes at depths 2, 4 and 4,
    // the first at 4 is returned. Depths 0 and 1, the application and its windows, never count as
    // the control.
    for (const Node &node : read()) {
        if (node.focused && node.depth > 1 && node.depth > found.depth)
            found = node;
    }
    return found;
}

// The text role is decided by focusable alone, whatever actions it offers. Any other role counts
// if it is in the set, or if the object offers a press or click action.
bool AccessibilityBus::isActionable(const Node &node)
{
    static const QSet<QString> roles = {
        QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("radio button"),
        QStringLiteral("check box"),   QStringLiteral("page tab"),      QStringLiteral("list item"),
        QStringLiteral("link"),        QStringLiteral("combo box"),     QStringLiteral("slider"),
        QStringLiteral("entry"),       QStringLiteral("password text"), QStringLiteral("text"),
    };
    if (node.role == QLatin1String("text"))
        return node.focusable; // editable text; plain labels are not focusable
    return roles.contains(node.role) || node.pressable;
}

// Both values go into one arg call, so a "%2" inside a name is left as it is. A button named Save
// reads "Save" (push button).
QString AccessibilityBus::describe(const Node &node)
{
    return QStringLiteral("\"%1\" (%2)").arg(node.name, node.role);
}
