#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QString>

// The status pill at the bottom of the screen, as the recording and Rodaz
// coordinators drive it: what it shows, and the result bubble in the same
// window. The overlay in Views implements it; the start-up wiring hands the
// one pill to both coordinators, which hold it weakly. Main thread only.
class StatusPill : public QObject
{
    Q_OBJECT

public:
    // The run's attempts: three ordinary ones and two auto-fix ones.
    static constexpr int kAttemptTotal = 5;

    // What the pill shows: a tagged value, only the current kind's payload
    // counts.
    struct PillState {
        enum class Kind {
            idle,
            recording,
            processing,
            rodazListening,
            rodazThinking,
            rodazAwaitingApproval,
            rodazExecuting, // attempt of total
            rodazSuccess,   // output
            rodazFailed,    // error, cause
            modeSwitched,   // mode, icon
            done,           // text
            failed,         // heading, text: the bubble in its error look
        };

        // Every member has an initialiser, so a state is built naming only
        // its kind and payload: {.kind = Kind::done, .text = text}.
        Kind kind = Kind::idle;
        int attempt = 0;
        int total = 0;
        QString output{};
        QString error{};
        QString cause{};
        QString mode{};
        QString icon{};
        QString text{};
        QString heading{};

        static PillState idle() { return {}; }
        static PillState recording() { return withKind(Kind::recording); }
        static PillState processing() { return withKind(Kind::processing); }
        // With a note in place of the usual subtitle.
        static PillState processing(const QString &note) { return {.kind = Kind::processing, .text = note}; }
        static PillState rodazListening() { return withKind(Kind::rodazListening); }
        static PillState rodazThinking() { return withKind(Kind::rodazThinking); }
        // The script or plan waits for the user on the approval card.
        static PillState rodazAwaitingApproval() { return withKind(Kind::rodazAwaitingApproval); }
        // Attempt `attempt` of the `total` the run makes at most.
        static PillState rodazExecuting(int attempt, int total = kAttemptTotal);
        static PillState rodazSuccess(const QString &output);
        // `cause` says why the run ended without success; without one, all
        // its attempts failed.
        static PillState rodazFailed(const QString &error, const QString &cause = QString());
        static PillState modeSwitched(const QString &mode, const QString &icon);
        static PillState done(const QString &text);
        static PillState failed(const QString &heading, const QString &text);

        friend bool operator==(const PillState &a, const PillState &b);

        // No access specifier in here: moc would take it for the outer
        // class's.
        static PillState withKind(Kind kind)
        {
            PillState s;
            s.kind = kind;
            return s;
        }
    };

    using QObject::QObject;

    virtual PillState state() const = 0;
    // An idle state hides the pill.
    virtual void show(const PillState &state) = 0;
    virtual void hide() = 0;
    // The bubble with the text that reached the cursor.
    virtual void showDone(const QString &text) = 0;
    // The bubble in its error look: a short heading ("Not transcribed") and
    // the reason with the next step. Never the success card.
    virtual void showFailure(const QString &heading, const QString &text) = 0;
    virtual void showModeSwitched(AppMode mode) = 0;
    virtual void showRodazSuccess(const QString &output) = 0;
    virtual void showRodazFailed(const QString &error, const QString &cause = QString()) = 0;
};
