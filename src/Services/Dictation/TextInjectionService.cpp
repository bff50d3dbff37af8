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

using PasteOutcome = TextInjectionService::PasteOutcome;

constexpr quint16 kKeyV = 9;
constexpr quint16 kKeyDelete = 51;

Clipboard *g_clipboard = nullptr;
SyntheticInput *g_input = nullptr;
std::chrono::milliseconds g_pasteDelay{50};
std::chrono::milliseconds g_restoreDelay{300};

Clipboard &clipboard() { return g_clipboard ? *g_clipboard : Clipboard::shared(); }
SyntheticInput &input() { return g_input ? *g_input : SyntheticInput::shared(); }

void log(const QString &line) { qCInfo(lcInput).noquote() << line; }

// Keystrokes typed into a program that grabbed the whole keyboard (a password
// prompt, a screen locker) would hand it the user's words: nothing is sent.
bool keyboardIsFree()
{
    if (!input().isKeyboardHeldElsewhere())
        return true;
    log(QStringLiteral("[TextInjection] Another program holds the keyboard \u2014 no keystrokes sent"));
    return false;
}

PasteOutcome simulatePaste()
{
    SyntheticInput &keys = input();
    if (keys.isKeyboardHeldElsewhere()) {
        log(QStringLiteral(
            "[TextInjection] Secure input is active \u2014 synthetic keystrokes may be blocked. Text is on clipboard; "
            "paste manually with Ctrl+V."));
        return PasteOutcome::heldElsewhere;
    }
    if (!keys.pressKey(kKeyV, ModifierFlag::command)) {
        log(QStringLiteral("[TextInjection] The paste keystroke could not be sent. Text is on clipboard."));
        return PasteOutcome::keysFailed;
    }
    return PasteOutcome::pasted;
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

    void add(const QString &text, TextInjectionService::PasteDone done)
    {
        m_waiting.enqueue({text, std::move(done)});
        if (!m_busy)
            next();
    }

private:
    using QObject::QObject;

    struct Job {
        QString text;
        TextInjectionService::PasteDone done;
    };

    static void report(const Job &job, PasteOutcome outcome)
    {
        if (job.done)
            job.done(outcome);
    }

    void next()
    {
        if (m_waiting.isEmpty()) {
            m_busy = false;
            return;
        }
        m_busy = true;
        const Job job = m_waiting.dequeue();
        const std::optional<Clipboard::Snapshot> saved = clipboard().snapshot(TextInjectionService::kSnapshotWithin);
        if (!saved) {
            // Pasting would lose what the clipboard holds: it stays as it is.
            log(QStringLiteral("[TextInjection] The clipboard could not be saved in time \u2014 typing the text instead"));
            const bool typed = TextInjectionService::typeText(job.text);
            report(job, typed ? PasteOutcome::typed : PasteOutcome::notDelivered);
            next();
            return;
        }
        clipboard().setText(job.text);
        QTimer::singleShot(g_pasteDelay, this, [this, job, saved = *saved] {
            const PasteOutcome outcome = simulatePaste();
            report(job, outcome);
            if (outcome != PasteOutcome::pasted) {
                next(); // the text waits on the clipboard for the user
                return;
            }
            QTimer::singleShot(g_restoreDelay, this, [this, job, saved] {
                // A copy the user made meanwhile is theirs to keep.
                if (clipboard().holdsOwnText(job.text))
                    clipboard().restore(saved);
                else
                    log(QStringLiteral("[TextInjection] The clipboard changed after the paste \u2014 left as it is"));
                next();
            });
        });
    }

    QQueue<Job> m_waiting;
    bool m_busy = false;
};

} // namespace

void TextInjectionService::setPlatform(Clipboard *clipboard, SyntheticInput *input)
{
    g_clipboard = clipboard;
    g_input = input;
}

void TextInjectionService::setPasteDelays(std::chrono::milliseconds beforePaste,
                                          std::chrono::milliseconds beforeRestore)
{
    g_pasteDelay = beforePaste;
    g_restoreDelay = beforeRestore;
}

void TextInjectionService::typeAtCursor(const QString &text, PasteDone done)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    PasteQueue::instance().add(trimmed, std::move(done));
}

QString TextInjectionService::outcomeMessage(PasteOutcome outcome)
{
    switch (outcome) {
    case PasteOutcome::pasted:
    case PasteOutcome::typed:
        return {};
    case PasteOutcome::heldElsewhere:
        return QStringLiteral("Another program holds the keyboard, so nothing was pasted. The text is on the clipboard.");
    case PasteOutcome::keysFailed:
        return QStringLiteral("Could not paste at the cursor. The text is on the clipboard.");
    case PasteOutcome::notDelivered:
        return QStringLiteral("Could not type at the cursor.");
    }
    return {};
}

std::optional<QString> TextInjectionService::getSelectedText(std::chrono::milliseconds timeout)
{
    return clipboard().selectedText(timeout);
}

bool TextInjectionService::deleteCharacters(int count)
{
    if (count <= 0)
        return true;
    if (!keyboardIsFree())
        return false;
    log(QStringLiteral("[TextInjection] deleteCharacters: %1").arg(count));
    for (int i = 0; i < count; ++i) {
        if (!input().pressKey(kKeyDelete, 0))
            return false;
    }
    return true;
}

bool TextInjectionService::typeText(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (!keyboardIsFree())
        return false;
    return input().typeText(text);
}

void TextInjectionService::leaveOnClipboard(const QString &text)
{
    clipboard().setText(text);
}
