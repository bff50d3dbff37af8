#include "Services/Dictation/TextInjectionService.h"

#include "Core/Logging.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/Clipboard.h"
#include "Platform/SyntheticInput.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQueue>
#include <QTimer>

namespace {

constexpr int kPasteDelayMs = 50;
constexpr int kRestoreDelayMs = 300;
constexpr quint16 kKeyV = 9;
constexpr quint16 kKeyDelete = 51;

Clipboard *g_clipboard = nullptr;
SyntheticInput *g_input = nullptr;

Clipboard &clipboard() { return g_clipboard ? *g_clipboard : Clipboard::shared(); }
SyntheticInput &input() { return g_input ? *g_input : SyntheticInput::shared(); }

void simulatePaste()
{
    SyntheticInput &keys = input();
    if (keys.isKeyboardHeldElsewhere()) {
        qCInfo(lcInput).noquote() << QStringLiteral(
            "[TextInjection] Secure input is active \u2014 synthetic keystrokes may be blocked. Text is on clipboard; "
            "paste manually with Cmd+V.");
    }
    keys.pressKey(kKeyV, ModifierFlag::command);
}

// The pastes waiting for the clipboard, one cycle at a time: save, set,
// paste, restore.
class PasteQueue : public QObject
{
public:
    static PasteQueue &instance()
    {
        static QPointer<PasteQueue> queue;
        if (!queue)
            queue = new PasteQueue(QCoreApplication::instance());
        return *queue;
    }

    void add(const QString &text)
    {
        m_waiting.enqueue(text);
        if (!m_busy)
            next();
    }

private:
    using QObject::QObject;

    void next()
    {
        if (m_waiting.isEmpty()) {
            m_busy = false;
            return;
        }
        m_busy = true;
        const QString text = m_waiting.dequeue();
        const Clipboard::Snapshot saved = clipboard().snapshot();
        clipboard().setText(text);
        QTimer::singleShot(kPasteDelayMs, this, [this, saved] {
            simulatePaste();
            QTimer::singleShot(kRestoreDelayMs, this, [this, saved] {
                clipboard().restore(saved);
                next();
            });
        });
    }

    QQueue<QString> m_waiting;
    bool m_busy = false;
};

} // namespace

void TextInjectionService::setPlatform(Clipboard *clipboard, SyntheticInput *input)
{
    g_clipboard = clipboard;
    g_input = input;
}

void TextInjectionService::typeAtCursor(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    PasteQueue::instance().add(trimmed);
}

std::optional<QString> TextInjectionService::getSelectedText()
{
    return clipboard().selectedText();
}

void TextInjectionService::deleteCharacters(int count)
{
    if (count <= 0)
        return;
    qCInfo(lcInput).noquote() << QStringLiteral("[TextInjection] deleteCharacters: %1").arg(count);
    for (int i = 0; i < count; ++i)
        input().pressKey(kKeyDelete, 0);
}

void TextInjectionService::typeText(const QString &text)
{
    if (text.isEmpty())
        return;
    input().typeText(text);
}
