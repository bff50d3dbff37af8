#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

// The first-run flow: which screen the persisted step shows, where each
// screen's controls lead, and completion. Screens move the flow only through
// these operations (and the key screen's accepted key), so an interrupted
// onboarding resumes where it stopped. Main thread only.
class OnboardingFlowController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // The step shown, 0 (welcome) to 4 (system setup).
    Q_PROPERTY(int step READ stepValue NOTIFY stepChanged)
    // "welcome", "apiKey", "shortcut", "permissions" or "systemSetup".
    Q_PROPERTY(QString screen READ screen NOTIFY stepChanged)
    // Every screen but the welcome carries the header, whose current dot is the step.
    Q_PROPERTY(bool showsHeader READ showsHeader NOTIFY stepChanged)
    Q_PROPERTY(int totalSteps READ totalSteps CONSTANT)

public:
    explicit OnboardingFlowController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);

    OnboardingStep step() const;
    QString screen() const;
    bool showsHeader() const { return step() != OnboardingStep::welcome; }
    static constexpr int totalSteps() { return 5; }

    // The welcome's engine card: stores the engine, then, 0.1 s later, moves
    // on: to the key screen while no Groq key is stored (nothing could be
    // dictated without one), else to the shortcut tutorial.
    Q_INVOKABLE void chooseProvider(const QString &provider);
    // "Skip for now" on the key screen: on to the shortcut tutorial with no
    // key stored, so that a refused key or a missing network never holds
    // the first run up. A later dictation says the key is missing and where
    // it goes.
    Q_INVOKABLE void skipKey();
    // The header's back control (the shortcut tutorial has its own, which
    // steps back through its phases first).
    Q_INVOKABLE void back();
    // "Next" on the permissions screen.
    Q_INVOKABLE void finishPermissions();
    // "Continue" or "Skip for now" on the system setup screen: onboarding is
    // complete and the record screen is shown; the step stays where it is.
    Q_INVOKABLE void complete();

    // Where the welcome leads for this state.
    static OnboardingStep stepAfterWelcome(const AppState &state);
    // Where the back control leads from a step; the welcome has none (itself).
    static OnboardingStep stepBefore(OnboardingStep step);
    static QString screenName(OnboardingStep step);
    // The completion, for every caller.
    static void complete(AppState &state);

    static constexpr int kProviderChoiceDelayMs = 100;

Q_SIGNALS:
    void appStateChanged();
    void stepChanged();

private:
    int stepValue() const { return rawValue(step()); }

    QPointer<AppState> m_state;
};
