#include "Services/Dictation/KeyCapture.h"

#include "Platform/GlobalKeyListener.h"
#include "Services/Dictation/HotkeyService.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {
constexpr quint64 kAnyModifier = ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option |
                                 ModifierFlag::command | ModifierFlag::function;
} // namespace

class KeyCapture::Token : public QObject
{
public:
    explicit Token(Handler handler)
        : m_handler(std::move(handler))
    {
    }

    void filter(const GlobalKeyEvent &event)
    {
        if (m_done)
            return;
        if (event.type == GlobalKeyEvent::Type::keyDown) {
            m_pendingModifier.reset();
            m_handler(event.toShortcutKeyEvent());
            return;
        }
        // A modifier key that repeats while held has not been let go.
        if (event.type != GlobalKeyEvent::Type::flagsChanged || event.isRepeat)
            return;
        const auto bit = KeyboardShortcutCombo::modifierFlag(event.keyCode);
        if (!bit)
            return;
        // The key's own state when the listener knows it: the flags alone
        // take left Alt going up while right Alt is down for a press, and
        // right Alt, tapped with its twin rolling off, would never count.
        if (event.modifierKeyDown.value_or((event.modifierFlags & *bit) == *bit)) {
            m_pendingModifier = event.keyCode;
            return;
        }
        if (m_pendingModifier != event.keyCode || (event.modifierFlags & kAnyModifier) != 0)
            return;
        m_pendingModifier.reset();
        m_handler(ShortcutKeyEvent{event.keyCode, 0, QString()});
    }

    void finish()
    {
        m_done = true;
        if (m_monitoring) {
            QCoreApplication::instance()->removeEventFilter(this);
            m_monitoring = false;
        }
    }

    void monitorApplication()
    {
        QCoreApplication::instance()->installEventFilter(this);
        m_monitoring = true;
    }

protected:
    // Orvel's own windows: key downs are consumed, modifier changes passed on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const auto global = GlobalKeyEvent::fromApplicationEvent(*keyEvent);
        if (!global)
            return false;
        // One key event is offered to the window and then to its items.
        const bool seen = keyEvent == m_lastEvent && keyEvent->timestamp() == m_lastTimestamp;
        m_lastEvent = keyEvent;
        m_lastTimestamp = keyEvent->timestamp();
        if (!seen)
            filter(*global);
        return global->type == GlobalKeyEvent::Type::keyDown;
    }

private:
    Handler m_handler;
    bool m_done = false;
    bool m_monitoring = false;
    std::optional<quint16> m_pendingModifier;
    const QKeyEvent *m_lastEvent = nullptr;
    quint64 m_lastTimestamp = 0;
};

std::shared_ptr<KeyCapture::Token> KeyCapture::start(Handler handler)
{
    auto token = std::make_shared<Token>(std::move(handler));
    token->monitorApplication();
    std::weak_ptr<Token> weak = token;
    HotkeyService::setCaptureHandler([weak](const GlobalKeyEvent &event) {
        if (const auto alive = weak.lock())
            alive->filter(event);
    });
    return token;
}

void KeyCapture::stop(const std::shared_ptr<Token> &token)
{
    if (!token)
        return;
    token->finish();
    HotkeyService::setCaptureHandler(nullptr);
}
