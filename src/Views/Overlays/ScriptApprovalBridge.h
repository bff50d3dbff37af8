#pragma once

#include "Models/Enums.h"
#include "Views/Overlays/ScriptLineModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class AppState;
class RodazCoordinator;

// The one-shot wait behind the script approval card. Installed as the Rodaz
// coordinator's permission request, it keeps the answer of the one request
// waiting and resumes it exactly once: true from "Execute"; false from
// "Cancel", from a newer request, or when the Rodaz state leaves "awaiting
// permission" (the run was cancelled). The card reads what to show from it.
// Main thread only.
class ScriptApprovalBridge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY requestChanged)
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY requestChanged)
    Q_PROPERTY(QString userCommand READ userCommand NOTIFY requestChanged)
    // The script as the card shows it: every line, row by row.
    Q_PROPERTY(ScriptLineModel *scriptLines READ scriptLines CONSTANT)
    Q_PROPERTY(QString explanation READ explanation NOTIFY requestChanged)
    Q_PROPERTY(QString scriptTypeIcon READ scriptTypeIcon NOTIFY requestChanged)
    Q_PROPERTY(QString scriptTypeLabel READ scriptTypeLabel NOTIFY requestChanged)
    Q_PROPERTY(QString safetyWarning READ safetyWarning NOTIFY requestChanged)
    Q_PROPERTY(bool isArmed READ isArmed NOTIFY armedChanged)

public:
    using Answer = std::function<void(bool approved)>;

    explicit ScriptApprovalBridge(QObject *parent = nullptr);
    ~ScriptApprovalBridge() override;

    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    // Installs the permission request on the coordinator (replacing any).
    void install(RodazCoordinator *coordinator);

    // One request of the run whose command is `command`, with the safety
    // check's warning the run found for the script (empty when none);
    // `answer` is called exactly once.
    void request(const QString &command, const QString &script, const QString &explanation, ScriptType type,
                 const QString &warning, Answer answer);

    // The card is up: the Rodaz state awaits permission.
    bool isPresented() const;
    // An answer is stored; a click resumes it.
    bool isWaiting() const { return bool(m_answer); }
    // The command and the explanation with hidden characters written out.
    QString userCommand() const;
    // The script waiting for approval, whole.
    QString script() const;
    ScriptLineModel *scriptLines() const { return m_lines; }
    QString explanation() const;
    QString scriptTypeIcon() const;
    QString scriptTypeLabel() const;
    // The safety check's warning for the script, empty when it passes: the
    // one the run found (the script is checked once, by the run).
    QString safetyWarning() const;

    static QString typeIcon(ScriptType type);
    static QString typeLabel(ScriptType type);

    // "Execute" only counts once the card has been fully shown for
    // armDelay with all of its script, so a click or key meant for something
    // else cannot approve a script the user never saw. The view reports when
    // the card is fully shown; a new request starts over.
    static constexpr std::chrono::milliseconds armDelay{500};
    bool isArmed() const { return m_armed; }
    Q_INVOKABLE void cardShown();

    // The card's buttons; a second call finds nothing stored and does
    // nothing, and neither does "Execute" before the card is armed.
    Q_INVOKABLE void approve()
    {
        if (m_armed)
            answer(true);
    }
    Q_INVOKABLE void deny() { answer(false); }

Q_SIGNALS:
    void requestChanged();
    void armedChanged();
    // A request is waiting: bring the main window forward with the card.
    void presentRequested();

private:
    void answer(bool approved);
    void rodazStateChanged();
    void disarm();
    void startArming();
    void showScript();

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    QString m_command;
    Answer m_answer;
    QString m_warning;
    ScriptLineModel *m_lines;
    QTimer m_armTimer;
    bool m_cardShown = false;
    bool m_armed = false;
};
