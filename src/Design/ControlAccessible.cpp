/*
 * Answers accessibility queries for two kinds of Qt Quick item, recognised by the properties and
 * methods they declare. Once install() has run, Qt offers each object to factory(), which wraps a
 * match and passes on the rest. The wrapper keeps almost nothing itself: it reads the item's
 * properties and its attached Accessible object afresh on each call, so answers follow the live
 * item. Text queries about an entry go through shownText(), where a secret is masked, and the tree
 * queries share accessibleChildren(), so that indexes and counts agree.
 */
#include "ControlAccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

constexpr QChar kMask = QChar(0x2022);

// The object behind an item's Accessible properties, if it has any: an item
// with one is what Qt Quick counts as accessible.
QObject *accessibleAttached(const QObject *item)
{
    // Matched by class name because the attached type is private to Qt Quick. Looking through the
    // children also never creates the object, as asking for attached properties could.
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

// All three members must be declared; an item with just one of these names is left to the next
// factory.
bool isControl(const QMetaObject *meta)
{
    return meta->indexOfProperty("isEnabled") >= 0 && meta->indexOfProperty("focusRing") >= 0
        && meta->indexOfMethod("activate()") >= 0;
}

// Decided on the item's type alone (its declared properties), so the answer
// is the same however early in its construction the item is asked about.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return nullptr;
    const QMetaObject *meta = item->metaObject();
    if (isControl(meta))
        return new ControlAccessible(item, ControlAccessible::Kind::Control);
    if (meta->indexOfProperty("keepsSecret") >= 0 && meta->indexOfProperty("echoMode") >= 0)
        return new ControlAccessible(item, ControlAccessible::Kind::Entry);
    // Null hands the object to the factory installed before this one, so other items keep Qt
    // Quick's own interface.
    return nullptr;
}

} // namespace

ControlAccessible::ControlAccessible(QQuickItem *item, Kind kind)
    : QAccessibleObject(item)
    , m_kind(kind)
{
}

void ControlAccessible::install()
{
    // Factories installed last are asked first.
    QAccessible::installFactory(factory);
}

QQuickItem *ControlAccessible::item() const
{
    // The cast needs no check because factory() constructs this class with a QQuickItem.
    return static_cast<QQuickItem *>(object());
}

QVariant ControlAccessible::attached(const char *name) const
{
    const QObject *properties = accessibleAttached(item());
    return properties ? properties->property(name) : QVariant();
}

bool ControlAccessible::holdsSecret() const
{
    return m_kind == Kind::Entry && item()->property("keepsSecret").toBool();
}

// One mask character stands for each UTF-16 unit, so lengths and cursor offsets still fit the real
// text: "abc" becomes three bullets.
QString ControlAccessible::shownText() const
{
    if (m_kind != Kind::Entry)
        return {};
    const QString text = item()->property("text").toString();
    return holdsSecret() ? QString(text.size(), kMask) : text;
}

// Skips ancestors without Accessible properties, mirroring how accessibleChildren() looks through
// them on the way down. The window's content item stands for the window itself. Without a window,
// content is null and the walk can end with no parent.
QAccessibleInterface *ControlAccessible::parent() const
{
    QQuickWindow *window = item()->window();
    const QQuickItem *content = window ? window->contentItem() : nullptr;
    for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
        if (up == content)
            return QAccessible::queryAccessibleInterface(window);
        if (accessibleAttached(up))
            return QAccessible::queryAccessibleInterface(up);
    }
    return nullptr;
}

QList<QQuickItem *> ControlAccessible::accessibleChildren() const
{
    // Controls that are one thing to a screen reader show no parts.
    switch (role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::ProgressBar:
        return {};
    default:
        break;
    }
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending = item()->childItems();
    while (!pending.isEmpty()) {
        // Depth first, in child order. An accessible item is taken without looking inside it,
        // since what lies below belongs to its own interface; any other item is replaced by its
        // children.
        QQuickItem *child = pending.takeFirst();
        if (accessibleAttached(child)) {
            found.append(child);
        } else {
            const QList<QQuickItem *> inner = child->childItems();
            // Prepending backwards keeps the order: with B still pending and inner holding a1 and
            // a2, the list becomes a1, a2, B.
            for (qsizetype i = inner.size(); i > 0; --i)
                pending.prepend(inner.at(i - 1));
        }
    }
    return found;
}

QAccessibleInterface *ControlAccessible::child(int index) const
{
    const QList<QQuickItem *> children = accessibleChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                  : nullptr;
}

int ControlAccessible::childCount() const
{
    return int(accessibleChildren().size());
}

int ControlAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Gives -1 for null, and for an object that is no item or not among the children, as indexOf()
    // finds no match.
    return child ? int(accessibleChildren().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
}

QAccessibleInterface *ControlAccessible::childAt(int x, int y) const
{
    const QList<QQuickItem *> children = accessibleChildren();
    // Goes from last to first because later siblings are drawn over earlier ones when their z is
    // equal, so the upper one wins where two overlap.
    for (qsizetype i = children.size(); i > 0; --i) {
        QAccessibleInterface *child = QAccessible::queryAccessibleInterface(children.at(i - 1));
        if (child && child->rect().contains(x, y))
            return child;
    }
    return nullptr;
}

QWindow *ControlAccessible::window() const
{
    return item()->window();
}

QRect ControlAccessible::rect() const
{
    const QQuickItem *it = item();
    if (!it->window() || !it->isVisible())
        return {};
    const QPointF topLeft = it->mapToScene(QPointF(0, 0));
    // The position goes from item to scene to screen. The size is the item's own, with fractions
    // cut off: a width of 20.7 gives 20.
    return QRect(it->window()->mapToGlobal(topLeft.toPoint()), QSize(int(it->width()), int(it->height())));
}

QString ControlAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_kind == Kind::Entry ? item()->property("accessibleName").toString() : attached("name").toString();
    case QAccessible::Description:
        return attached("description").toString();
    case QAccessible::Value:
        return shownText();
    default:
        return {};
    }
}

QAccessible::Role ControlAccessible::role() const
{
    if (m_kind == Kind::Entry)
        return QAccessible::EditableText;
    bool ok = false;
    // With no Accessible object the variant is invalid and ok stays false, so the control counts
    // as a button.
    const int role = attached("role").toInt(&ok);
    return ok ? QAccessible::Role(role) : QAccessible::Button;
}

QAccessible::State ControlAccessible::state() const
{
    const QQuickItem *it = item();
    QAccessible::State state;
    if (m_kind == Kind::Control) {
        state.checkable = attached("checkable").toBool();
        state.checked = attached("checked").toBool();
        state.checkStateMixed = attached("checkStateMixed").toBool();
        state.selectable = attached("selectable").toBool();
        state.selected = attached("selected").toBool();
        state.pressed = attached("pressed").toBool();
        state.defaultButton = attached("defaultButton").toBool();
        state.focusable = attached("focusable").toBool();
    } else {
        state.passwordEdit = holdsSecret();
        state.readOnly = it->property("readOnly").toBool();
        state.focusable = true;
    }
    const QQuickWindow *window = it->window();
    if (!window || !window->isVisible() || !it->isVisible() || qFuzzyIsNull(it->opacity()))
        state.invisible = true;
    if (it->activeFocusOnTab())
        state.focusable = true;
    if (it->hasActiveFocus())
        state.focused = true;
    const bool greyedOut = m_kind == Kind::Control && !it->property("isEnabled").toBool();
    // Must come after the lines that set focusable: a greyed-out control with activeFocusOnTab
    // would otherwise still be offered for focus.
    if (greyedOut || !it->isEnabled()) {
        state.disabled = true;
        state.focusable = false;
    }
    return state;
}

void *ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: each base class sits at its own address within the object, and the caller
    // turns the void pointer straight back into that base.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::TextInterface && m_kind == Kind::Entry)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

QStringList ControlAccessible::actionNames() const
{
    QStringList names;
    if (m_kind == Kind::Control) {
        if (role() == QAccessible::CheckBox || role() == QAccessible::RadioButton)
            names << toggleAction();
        names << pressAction();
    }
    // Follows state(), so a disabled item offers no focus action.
    if (state().focusable)
        names << setFocusAction();
    return names;
}

void ControlAccessible::doAction(const QString &actionName)
{
    if (actionName == setFocusAction()) {
        item()->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    // A control acts on a press as on a click; its own handler decides what
    // a greyed-out control does (nothing).
    QObject *properties = accessibleAttached(item());
    // Press and toggle both end in the same pressAction signal, invoked by name since the attached
    // type is private.
    if (m_kind == Kind::Control && properties && (actionName == pressAction() || actionName == toggleAction()))
        QMetaObject::invokeMethod(properties, "pressAction");
}

QStringList ControlAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}

void ControlAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    // Any other index, or an empty selection, leaves both offsets at 0.
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = item()->property("selectionStart").toInt();
        *endOffset = item()->property("selectionEnd").toInt();
    }
}

int ControlAccessible::selectionCount() const
{
    // An entry has one selection at most; equal ends, such as 4 and 4, mean nothing is selected.
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
}

void ControlAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection to hold, adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void ControlAccessible::removeSelection(int)
{
    QMetaObject::invokeMethod(item(), "deselect");
}

void ControlAccessible::setSelection(int, int startOffset, int endOffset)
{
    QMetaObject::invokeMethod(item(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int ControlAccessible::cursorPosition() const
{
    return item()->property("cursorPosition").toInt();
}

void ControlAccessible::setCursorPosition(int position)
{
    item()->setProperty("cursorPosition", position);
}

QString ControlAccessible::text(int startOffset, int endOffset) const
{
    // endOffset is exclusive: 1 to 3 gives two characters, masked if the entry holds a secret.
    return shownText().mid(startOffset, endOffset - startOffset);
}

int ControlAccessible::characterCount() const
{
    return int(shownText().size());
}

QRect ControlAccessible::characterRect(int) const
{
    return {};
}

int ControlAccessible::offsetAtPoint(const QPoint &) const
{
    // No character geometry is offered, so no point maps to an offset.
    return -1;
}

void ControlAccessible::scrollToSubstring(int, int)
{
}

QString ControlAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    // Reports no attributes, over an empty run at the offset asked about.
    return {};
}
