#pragma once

#include "Models/Enums.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;
class FloatingPillController;

// The mode-picker overlay opened by the mode-switch shortcut. Created once at
// start-up; the wiring hands it the shared state (held weakly) and the status
// pill. The overlay windows arrive with the overlays; until then this keeps
// the picker's state. Main thread only.
class ModePickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    explicit ModePickerController(QObject *parent = nullptr);

    AppState *appState() const;
    void setAppState(AppState *state);
    FloatingPillController *pillController() const;
    void setPillController(FloatingPillController *pill);

    bool isVisible() const { return m_isVisible; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<AppMode> &modes() const { return m_modes; }

    // Needs the shared state: selects the current mode and shows the picker.
    void show();
    void hide();

Q_SIGNALS:
    void appStateChanged();
    void pillControllerChanged();
    void isVisibleChanged();
    void selectedIndexChanged();

private:
    void setVisible(bool visible);

    QPointer<AppState> m_appState;
    QPointer<FloatingPillController> m_pillController;
    bool m_isVisible = false;
    int m_selectedIndex = 0;
    const QList<AppMode> m_modes{AppMode::dictation, AppMode::rodaz, AppMode::command};
};
