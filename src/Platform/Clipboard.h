#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One representation of one clipboard item: its type (a MIME type) and bytes.
struct PasteboardEntry {
    QString type;
    QByteArray data;

    friend bool operator==(const PasteboardEntry &, const PasteboardEntry &) = default;
};

// The desktop's clipboard and the selection, as text injection needs them.
// Calls from any thread are carried out on the main thread (blocking the
// caller until done).
class Clipboard
{
public:
    // One element per item, each the list of its representations.
    using Snapshot = QList<QList<PasteboardEntry>>;

    virtual ~Clipboard() = default;

    // The application's clipboard (Qt's, so the X11 CLIPBOARD selection).
    static Clipboard &shared();

    // Every representation that yields bytes; empty when the clipboard is.
    virtual Snapshot snapshot() = 0;
    // Clears the clipboard, then puts the snapshot's representations back.
    virtual void restore(const Snapshot &snapshot) = 0;
    // Clears the clipboard and holds the text as plain text.
    virtual void setText(const QString &text) = 0;
    // The text the user has selected in the focused application (X11's
    // PRIMARY selection), untrimmed; none when nothing is selected.
    virtual std::optional<QString> selectedText() = 0;
};
