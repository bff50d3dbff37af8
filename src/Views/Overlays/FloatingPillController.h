#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The one status pill at the bottom of the screen, shared by the recording
// coordinator (which creates and owns it), the Rodaz coordinator and the mode
// picker. This controller decides what the pill shows; the pill window itself
// arrives with the overlays, and until then the controller keeps the state
// only. Main thread only.
class FloatingPillController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the recording coordinator")
    Q_PROPERTY(QString stateKind READ stateKindName NOTIFY stateChanged)

public:
    // What the pill shows: a tagged value, only the current kind's payload
    // counts.
    struct PillState {
        enum class Kind {
            idle,
            recording,
            processing,
            rodazListening,
            rodazThinking,
            rodazExecuting, // attempt
            rodazSuccess,   // output
            rodazFailed,    // error
            modeSwitched,   // mode, icon
            done,           // text
        };

        Kind kind = Kind::idle;
        int attempt = 0;
        QString output;
        QString error;
        QString mode;
        QString icon;
        QString text;

        static PillState idle() { return {}; }
        static PillState recording() { return withKind(Kind::recording); }
        static PillState processing() { return withKind(Kind::processing); }
        static PillState rodazListening() { return withKind(Kind::rodazListening); }
        static PillState rodazThinking() { return withKind(Kind::rodazThinking); }
        static PillState rodazExecuting(int attempt);
        static PillState rodazSuccess(const QString &output);
        static PillState rodazFailed(const QString &error);
        static PillState modeSwitched(const QString &mode, const QString &icon);
        static PillState done(const QString &text);

        friend bool operator==(const PillState &a, const PillState &b);

    private:
        static PillState withKind(Kind kind)
        {
            PillState s;
            s.kind = kind;
            return s;
        }
    };

    explicit FloatingPillController(QObject *parent = nullptr);

    PillState state() const { return m_state; }

    // Run by the pill's stop button; nothing happens while unset.
    std::function<void()> onStop;

    void show(const PillState &state);
    void hide();
    void showDone(const QString &text);
    void showModeSwitched(AppMode mode);
    void showRodazSuccess(const QString &output);
    void showRodazFailed(const QString &error);
    // Creates and places the window ahead of the first recording.
    void prewarm();
    void ensureWindow();
    void positionAtBottom();

    // What the stop button does.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const PillState &state);
    QString stateKindName() const;

    PillState m_state;
};
