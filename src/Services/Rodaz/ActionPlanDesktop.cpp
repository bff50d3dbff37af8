/*
 * Binds the abstract desktop to the real machine. Scripts go to ScriptExecutionService and hand
 * back its future, input and screenshots go to OSControlService, and questions about windows go to
 * UserWindow. The class holds no state and checks nothing itself, so callers must look at focus
 * and click targets before they send input.
 */
#include "Services/Rodaz/ActionPlanDesktop.h"

#include "Platform/UserWindow.h"
#include "Services/AI/OSControlService.h"

namespace {

class SystemDesktop final : public ActionPlanDesktop
{
public:
    QFuture<ScriptExecutionResult> runScript(const QString &script, ScriptType type) override
    {
        return ScriptExecutionService::execute(script, type);
    }
    void pressShortcut(quint16 macKeyCode, bool command, bool shift, bool option, bool control) override
    {
        OSControlService::pressShortcut(macKeyCode, command, shift, option, control);
    }
    void typeText(const QString &text) override { OSControlService::typeString(text); }
    void moveMouse(const QPointF &to) override { OSControlService::moveMouse(to); }
    void click(const QPointF &at, MouseButton button, int clickCount) override
    {
        OSControlService::click(at, button, clickCount);
    }
    void drag(const QPointF &from, const QPointF &to, double seconds) override
    {
        OSControlService::drag(from, to, seconds);
    }
    std::optional<QString> captureScreenToFile() override { return OSControlService::captureScreenToFile(); }
    quint64 focusedWindow() override { return UserWindow::focused(); }
    bool isOwnWindow(quint64 window) override { return UserWindow::isOwn(window); }
    void activate(quint64 window) override { UserWindow::activate(window); }
    // The window lookup works in whole pixels, so the point is rounded to the nearest one: (10.6,
    // 20.4) is looked up as (11, 20).
    bool isOwnWindowAt(const QPointF &point) override { return UserWindow::isOwnAt(point.toPoint()); }
};

} // namespace

std::shared_ptr<ActionPlanDesktop> ActionPlanDesktop::system()
{
    // Built on the first call and shared by later ones.
    static const std::shared_ptr<ActionPlanDesktop> desktop = std::make_shared<SystemDesktop>();
    return desktop;
}
