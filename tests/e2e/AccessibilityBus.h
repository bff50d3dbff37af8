#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;

// What a screen reader sees of another process, read over the accessibility
// bus (AT-SPI) the way screen readers read it.
class AccessibilityBus
{
public:
    // One object of the application's tree as it was when read.
    struct Node {
        QString role;  // AT-SPI's role name: "push button", "radio button", ...
        QString name;
        QString description;
        QRect extents; // on the screen
        bool showing = false;
        bool focused = false;
        bool focusable = false;
        bool checked = false;
        bool selected = false;
        bool pressable = false; // offers a press/click action
        bool sensitive = false; // enabled and sensitive: not greyed out
        QString text; // what its text interface hands out, if it has one
        int depth = 0;
        int parentIndex = -1; // in the list read with it
    };

    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // The application of process `pid` on the bus, once it is there.
    bool findApplication(qint64 pid);
    bool hasApplication() const { return m_app != nullptr; }

    // Every showing object of the application's windows, read afresh.
    QList<Node> read() const;
    // The object that has the keyboard focus, if any ("" role when none).
    Node focused() const;

    // Whether a role is one of a control a user acts on.
    static bool isActionable(const Node &node);
    // "name (role)", for messages.
    static QString describe(const Node &node);

private:
    AtspiAccessible *m_app = nullptr;
};
