#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// The shortcut tutorial's three phases under one header: set the shortcut,
// practise it, see how a recording becomes text. The phase lives only as
// long as the tutorial is on screen; each visit starts at the first phase.
class ShortcutTutorialController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // 0: set the shortcut, 1: practice, 2: modes.
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int phaseCount READ phaseCount CONSTANT)

public:
    enum Phase { setShortcut = 0, practice = 1, modes = 2 };
    Q_ENUM(Phase)

    explicit ShortcutTutorialController(QObject *parent = nullptr);

    AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    int phase() const { return m_phase; }
    static constexpr int phaseCount() { return 3; }

    // "Next" of the first two phases: on to the next phase (the last stays).
    Q_INVOKABLE void advance();
    // The header's back control: the previous phase, or, from the first, the
    // welcome.
    Q_INVOKABLE void back();
    // "Skip", and "Next" of the last phase: on to the permissions.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void appStateChanged();
    void phaseChanged();

private:
    void setPhase(int phase);

    QPointer<AppState> m_state;
    int m_phase = setShortcut;
};
