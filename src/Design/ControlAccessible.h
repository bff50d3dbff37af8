#pragma once

#include <QAccessibleObject>
#include <QPointer>

class QQuickItem;

// What screen readers learn about Orvel's own controls and key entries,
// where Qt Quick 6.4's own answer falls short:
// - A control built on OrvelControl that is greyed out (its isEnabled
//   false) is reported disabled and not focusable; Qt reports every item
//   enabled.
// - An entry that may hold a secret (a TextInput declaring `keepsSecret`)
//   keeps its name and hands out only mask characters while it holds a
//   secret; Qt drops a password entry's name and hands out its text.
//   Such an entry names itself through its `accessibleName` property, and
//   should give its Accessible.role something other than EditableText while
//   secret, so Qt sends no text-change notice carrying what was typed.
// Everything else (role, name, checked, selected, actions) comes from the
// item's Accessible properties, as with Qt's own.
class ControlAccessible : public QAccessibleObject,
                          public QAccessibleActionInterface,
                          public QAccessibleTextInterface
{
public:
    enum class Kind { Control, Entry };

    ControlAccessible(QQuickItem *item, Kind kind);

    // Puts these in front of Qt Quick's for the items they are for.
    static void install();

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QWindow *window() const override;
    QRect rect() const override;

    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // Actions: what the item's Accessible handlers offer.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Text, for entries only; a secret shows as mask characters.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QQuickItem *item() const;
    QVariant attached(const char *name) const;
    bool holdsSecret() const;
    QString shownText() const;
    QList<QQuickItem *> accessibleChildren() const;

    Kind m_kind;
};
