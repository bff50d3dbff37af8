#pragma once

#include "Models/Enums.h"
#include "Platform/SyntheticInput.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QFuture>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

// The desktop an action plan works on: the script runner, synthetic keyboard
// and mouse input and screenshots. system() is the real one (the script
// runner and the OS control service); tests put a recording one in its place.
// Every operation but runScript() is synchronous and may block for the pauses
// it names; all are called from the executor's own thread. Points are desktop
// coordinates with the origin at the top left, as the OS context describes
// the pointer and the screen to the planner.
class ActionPlanDesktop
{
public:
    using MouseButton = SyntheticInput::MouseButton;

    virtual ~ActionPlanDesktop() = default;

    static std::shared_ptr<ActionPlanDesktop> system();

    virtual QFuture<ScriptExecutionResult> runScript(const QString &script, ScriptType type) = 0;
    // A mac key code with the modifier keys held around it, the key held
    // 50 ms. The modifiers go down before the key and up after it as keys of
    // their own; command acts as Control.
    virtual void pressShortcut(quint16 macKeyCode, bool command, bool shift, bool option, bool control) = 0;
    // Types the text exactly, 20 ms after each character.
    virtual void typeText(const QString &text) = 0;
    virtual void moveMouse(const QPointF &to) = 0;
    virtual void click(const QPointF &at, MouseButton button, int clickCount) = 0;
    virtual void drag(const QPointF &from, const QPointF &to, double seconds) = 0;
    // A screenshot in Orvel's private temporary folder; its path, or nothing
    // when none could be taken or written.
    virtual std::optional<QString> captureScreenToFile() = 0;

    // Where input goes. Windows are named by the display's ids.
    // The window holding the keyboard focus; 0 for none.
    virtual quint64 focusedWindow() = 0;
    // The window is one of Orvel's own.
    virtual bool isOwnWindow(quint64 window) = 0;
    // Asks for the keyboard focus on the window, which returns at once.
    virtual void activate(quint64 window) = 0;
    // A click at the point would reach one of Orvel's own windows.
    virtual bool isOwnWindowAt(const QPointF &point) = 0;
};
