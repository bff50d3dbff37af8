#pragma once

#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the key witness (KeyWitness.cpp, a Qt window) or its Tk counterpart
// (TkWitness.tcl, which reports the text only) and keeps what it reports.
class WitnessProcess
{
public:
    enum class Toolkit { qt, tk };

    struct Key {
        bool press = false;
        quint32 keysym = 0;
        quint32 modifiers = 0; // Qt::KeyboardModifiers
        bool autoRepeat = false;
        QString text;
    };

    explicit WitnessProcess(Toolkit toolkit = Toolkit::qt);
    ~WitnessProcess();

    // Starts the witness and waits until its editor has the focus.
    bool start();
    void send(const QString &command);
    // Empties the editor and waits until the witness has: key events sent
    // afterwards are never wiped out by a clear still on its way. False when
    // the witness does not answer.
    bool clearEditor();

    QString text() const { return m_text; }
    QList<Key> keys() const { return m_keys; }
    QList<Key> presses() const;
    QStringList mouse() const { return m_mouse; }
    // Format -> "size sha1" of the last dump-clipboard, complete once
    // clipboardDumped() is true.
    QHash<QString, QString> clipboard() const { return m_clipboard; }
    bool clipboardDumped() const { return m_clipboardDone; }
    bool owned() const { return m_owned; }
    int clearedCount() const { return m_cleared; }

    void clearRecords(); // the records only; "clear" empties the editor
    void requestClipboard();
    QString log() const { return m_lines.join(QLatin1Char('\n')); }
    // The witness's top-level X window, known once it is ready.
    unsigned long window() const { return m_window; }

private:
    void readLines();

    Toolkit m_toolkit;
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_ready = false;
    unsigned long m_window = 0; // the witness's X window
    bool m_owned = false;
    int m_cleared = 0;
    int m_editorCleared = 0;
    QString m_text;
    QList<Key> m_keys;
    QStringList m_mouse;
    QHash<QString, QString> m_clipboard;
    QHash<QString, QString> m_clipboardNext;
    bool m_clipboardDone = false;
};
