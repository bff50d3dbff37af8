#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// One representation of one clipboard item: its type (a MIME type) and bytes.
struct PasteboardEntry {
    QString type;
    QByteArray data;

    friend bool operator==(const PasteboardEntry &, const PasteboardEntry &) = default;
};

// The desktop's clipboard and the selection, as text injection needs them.
// Calls from any thread are carried out on the main thread (blocking the
// caller until done), except selectedText, which never involves it.
class Clipboard
{
public:
    // One element per item, each the list of its representations.
    using Snapshot = QList<QList<PasteboardEntry>>;

    virtual ~Clipboard() = default;

    // The application's clipboard (Qt's, so the X11 CLIPBOARD selection).
    static Clipboard &shared();

    // Every representation that yields bytes; empty when the clipboard is.
    // None when the clipboard's owner does not hand everything over within
    // the given time (what it holds cannot be put back then).
    virtual std::optional<Snapshot> snapshot(std::chrono::milliseconds within) = 0;
    // Clears the clipboard, then puts the snapshot's representations back.
    virtual void restore(const Snapshot &snapshot) = 0;
    // Clears the clipboard and holds the text as plain text.
    virtual void setText(const QString &text) = 0;
    // Whether the clipboard still holds exactly what setText put there: no
    // one has copied anything since.
    virtual bool holdsOwnText(const QString &text) = 0;
    // How many times a program has read the text that setText put there (a
    // paste reads it when its program gets to the paste key, which on a busy
    // machine can be long after the key went out).
    virtual quint64 textReads() = 0;
    // The text the user has selected in the focused window (X11's PRIMARY
    // selection), untrimmed; none when nothing is selected, when the
    // selection belongs to a window without the focus, or when its owner does
    // not answer within the time. Any thread; never waits on the main thread.
    virtual std::optional<QString> selectedText(std::chrono::milliseconds timeout) = 0;
};

// The PRIMARY selection of the window that has the keyboard focus, read on a
// display connection of the calling thread's own (Platform/x11).
namespace PrimarySelection {
std::optional<QString> focusedText(std::chrono::milliseconds timeout);
}

// The CLIPBOARD selection as its owner hands it over now, read on a display
// connection of the calling thread's own (Platform/x11): every representation
// that yields bytes, under the MIME types Qt gives them.
namespace ClipboardSelection {
struct Contents {
    bool ownedHere = false; // this program's own clipboard: nothing read
    Clipboard::Snapshot snapshot;
};
// None when the owner does not hand everything over in time, or refuses
// every representation it lists.
std::optional<Contents> read(std::chrono::milliseconds within);
// False for the names of the selection protocol's own requests, and for
// those under which Qt offers again what other types hold.
bool isContentFormat(const QString &format);
}
