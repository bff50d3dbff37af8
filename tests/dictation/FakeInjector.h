/*
 * Turns text output calls into prefixed entries such as "paste:hi" or "delete:3" in one ordered
 * list, so a test can compare the whole sequence across kinds of output. The settable fields
 * decide what the calls report back.
 */
#pragma once

#include "Services/Dictation/RecordingCoordinator.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <optional>

// Records what would reach the focused application.
class FakeInjector : public TextInjector
{
public:
    void typeAtCursor(const QString &text, PasteDone done) override
    {
        record(QStringLiteral("paste:") + text);
        // Runs before typeAtCursor returns and after record() has let go of the mutex, so done may
        // itself call the injector.
        if (done)
            done(outcome);
    }
    std::optional<QString> getSelectedText() override { return selection; }
    bool deleteCharacters(int count) override
    {
        // Recorded even when keysWork is false.
        record(QStringLiteral("delete:%1").arg(count));
        return keysWork;
    }
    bool typeText(const QString &text) override
    {
        record(QStringLiteral("type:") + text);
        return keysWork;
    }
    void leaveOnClipboard(const QString &text) override { record(QStringLiteral("clipboard:") + text); }

    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    QStringList pastes() const { return events().filter(QRegularExpression("^paste:")); }

    std::optional<QString> selection;
    // What the next pastes report, and whether streamed keystrokes go out.
    PasteOutcome outcome = PasteOutcome::pasted;
    std::atomic<bool> keysWork{true};

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear();
        selection.reset();
        outcome = PasteOutcome::pasted;
        keysWork = true;
    }

private:
    void record(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events.append(event);
    }
    // Mutable so that the const events() can lock it.
    mutable QMutex m_mutex;
    QStringList m_events;
};
