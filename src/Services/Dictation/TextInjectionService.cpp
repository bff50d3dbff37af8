#include "Services/Dictation/TextInjectionService.h"

#include "Core/Logging.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/Clipboard.h"
#include "Platform/SyntheticInput.h"
#include "Platform/WindowInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQueue>
#include <QTimer>

#include <utility>

namespace {

using PasteOutcome = TextInjectionService::PasteOutcome;

constexpr quint16 kKeyV = 9;
constexpr quint16 kKeyDelete = 51;

Clipboard *g_clipboard = nullptr;
SyntheticInput *g_input = nullptr;
std::chrono::milliseconds g_pasteDelay{50};
std::chrono::milliseconds g_restoreDelay{300};
// A program busy when the paste key arrives reads the clipboard only when it
// gets to the key: the user's clipboard comes back after that read, or after
// this long when no program reads it (one that ignores the paste key).
constexpr std::chrono::milliseconds kLongestPasteRead{2000};
constexpr std::chrono::milliseconds kPasteReadCheck{50};
std::function<std::optional<QString>()> g_frontApplication;

Clipboard &clipboard() { return g_clipboard ? *g_clipboard : Clipboard::shared(); }
SyntheticInput &input() { return g_input ? *g_input : SyntheticInput::shared(); }

std::optional<QString> frontApplication()
{
    if (g_frontApplication)
        return g_frontApplication();
    const auto front = WindowInfo::frontWindow();
    return front ? front->applicationName : std::nullopt;
}

// Window classes of terminals, in lower case. These paste the clipboard with
// Control+Shift+V ...
const QStringList kControlShiftTerminals = {
    QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("org.gnome.console"),
    QStringLiteral("kgx"), QStringLiteral("konsole"), QStringLiteral("alacritty"), QStringLiteral("kitty"),
    QStringLiteral("xfce4-terminal"), QStringLiteral("tilix"), QStringLiteral("terminator"),
    QStringLiteral("mate-terminal"), QStringLiteral("lxterminal"), QStringLiteral("qterminal"),
    QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("terminology"), QStringLiteral("sakura"),
    QStringLiteral("guake"), QStringLiteral("yakuake"), QStringLiteral("foot"), QStringLiteral("deepin-terminal"),
    QStringLiteral("cool-retro-term"), QStringLiteral("tabby"), QStringLiteral("hyper"),
};
// ... and these have no key for it by default (Shift+Insert pastes the
// primary selection, not the clipboard).
const QStringList kTypingTerminals = {
    QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
    QStringLiteral("st"), QStringLiteral("st-256color"), QStringLiteral("eterm"), QStringLiteral("aterm"),
};

bool isTerminal(const std::optional<QString> &applicationName)
{
    return TextInjectionService::pasteKeyFor(applicationName) != TextInjectionService::PasteKey::control;
}

// A terminal runs each line it is given and completes at a tab: typed text
// keeps to one line of plain spaces.
QString asOneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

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

// Text already without control characters; into a terminal, on one line.
bool typeClean(const QString &text, bool intoTerminal)
{
    if (text.isEmpty())
        return true;
    if (!keyboardIsFree())
        return false;
    return input().typeText(intoTerminal ? asOneLine(text) : text);
}

PasteOutcome simulatePaste(TextInjectionService::PasteKey key)
{
    SyntheticInput &keys = input();
    if (keys.isKeyboardHeldElsewhere()) {
        log(QStringLiteral(
            "[TextInjection] Secure input is active \u2014 synthetic keystrokes may be blocked. Text is on clipboard; "
            "paste manually with Ctrl+V."));
        return PasteOutcome::heldElsewhere;
    }
    const quint64 modifiers = key == TextInjectionService::PasteKey::controlShift
                                  ? ModifierFlag::command | ModifierFlag::shift
                                  : ModifierFlag::command;
    if (!keys.pressKey(kKeyV, modifiers)) {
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

    bool isBusy() const { return m_busy; }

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
        const auto key = TextInjectionService::pasteKeyFor(frontApplication());
        if (key == TextInjectionService::PasteKey::typing) {
            giveBackCarried();
            const bool typed = typeClean(job.text, true);
            report(job, typed ? PasteOutcome::typed : PasteOutcome::notDelivered);
            next();
            return;
        }
        // A paste right behind another finds the earlier paste's text on the
        // clipboard: what the user had is the snapshot carried over.
        std::optional<Clipboard::Snapshot> saved = takeCarried();
        if (!saved)
            saved = clipboard().snapshot(TextInjectionService::kSnapshotWithin);
        if (!saved) {
            // Pasting would lose what the clipboard holds: it stays as it is.
            typeInstead(job, key, QStringLiteral("The clipboard could not be saved in time"));
            return;
        }
        clipboard().setText(job.text);
        if (!clipboard().holdsOwnText(job.text)) {
            // The display kept the clipboard's owner (it refuses a claim
            // stamped before the last change): the paste key would paste
            // what the user had.
            typeInstead(job, key, QStringLiteral("The clipboard could not be taken"));
            return;
        }
        QTimer::singleShot(g_pasteDelay, this, [this, job, key, saved = *saved] {
            const PasteOutcome outcome = simulatePaste(key);
            report(job, outcome);
            if (outcome != PasteOutcome::pasted) {
                next(); // the text waits on the clipboard for the user
                return;
            }
            PasteRead read{clipboard().textReads(), {}};
            read.since.start();
            QTimer::singleShot(g_restoreDelay, this, [this, job, saved, read] { restoreOnceRead(job, saved, read); });
        });
    }

    struct PasteRead {
        quint64 readsBefore = 0; // reads of the text when the paste key went out
        QElapsedTimer since;
    };

    void restoreOnceRead(const Job &job, const Clipboard::Snapshot &saved, const PasteRead &read)
    {
        if (clipboard().textReads() == read.readsBefore && !read.since.hasExpired(kLongestPasteRead.count())) {
            QTimer::singleShot(kPasteReadCheck, this, [this, job, saved, read] { restoreOnceRead(job, saved, read); });
            return;
        }
        // A copy the user made meanwhile is theirs to keep.
        if (!clipboard().holdsOwnText(job.text))
            log(QStringLiteral("[TextInjection] The clipboard changed after the paste \u2014 left as it is"));
        else if (!m_waiting.isEmpty())
            m_carried = Carried{saved, job.text}; // the next paste gives it back
        else
            clipboard().restore(saved);
        next();
    }

    void typeInstead(const Job &job, TextInjectionService::PasteKey key, const QString &reason)
    {
        log(QStringLiteral("[TextInjection] %1 \u2014 typing the text instead").arg(reason));
        const bool typed = typeClean(job.text, key != TextInjectionService::PasteKey::control);
        report(job, typed ? PasteOutcome::typed : PasteOutcome::notDelivered);
        next();
    }

    struct Carried {
        Clipboard::Snapshot snapshot;
        QString pastedText; // what the clipboard holds meanwhile
    };

    // The carried snapshot, unless the user copied something since.
    std::optional<Clipboard::Snapshot> takeCarried()
    {
        std::optional<Carried> carried = std::exchange(m_carried, std::nullopt);
        if (!carried || !clipboard().holdsOwnText(carried->pastedText))
            return std::nullopt;
        return carried->snapshot;
    }

    void giveBackCarried()
    {
        if (const auto snapshot = takeCarried())
            clipboard().restore(*snapshot);
    }

    std::optional<Carried> m_carried;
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

void TextInjectionService::setFrontApplication(std::function<std::optional<QString>()> frontApplication)
{
    g_frontApplication = std::move(frontApplication);
}

bool TextInjectionService::isPasting()
{
    return PasteQueue::instance().isBusy();
}

TextInjectionService::PasteKey TextInjectionService::pasteKeyFor(const std::optional<QString> &applicationName)
{
    if (!applicationName)
        return PasteKey::control;
    const QString name = applicationName->trimmed().toLower();
    if (kControlShiftTerminals.contains(name))
        return PasteKey::controlShift;
    if (kTypingTerminals.contains(name))
        return PasteKey::typing;
    return PasteKey::control;
}

QString TextInjectionService::withoutControlCharacters(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue; // the line feed follows
            clean.append(QLatin1Char('\n'));
        } else if (c == u'\t' || c == u'\n' || (c >= 0x20 && c < 0x7f) || c > 0x9f) {
            clean.append(QChar(c));
        }
    }
    return clean;
}

void TextInjectionService::typeAtCursor(const QString &text, PasteDone done)
{
    const QString trimmed = withoutControlCharacters(text).trimmed();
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
    const QString clean = withoutControlCharacters(text);
    // The focused window matters only for text that a terminal would run.
    const bool intoTerminal = asOneLine(clean) != clean && isTerminal(frontApplication());
    return typeClean(clean, intoTerminal);
}

void TextInjectionService::leaveOnClipboard(const QString &text)
{
    clipboard().setText(withoutControlCharacters(text));
}
