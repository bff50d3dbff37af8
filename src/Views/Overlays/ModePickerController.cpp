#include "Views/Overlays/ModePickerController.h"

#include "Models/AppState.h"
#include "Views/Overlays/FloatingPillController.h"

#include <algorithm>

ModePickerController::ModePickerController(QObject *parent)
    : QObject(parent)
{
}

void ModePickerController::setAppState(AppState *state)
{
    if (m_appState == state)
        return;
    m_appState = state;
    Q_EMIT appStateChanged();
}

void ModePickerController::setPillController(FloatingPillController *pill)
{
    if (m_pillController == pill)
        return;
    m_pillController = pill;
    Q_EMIT pillControllerChanged();
}

void ModePickerController::show()
{
    if (!m_appState)
        return;
    const int index = std::max(0, static_cast<int>(m_modes.indexOf(m_appState->appMode())));
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        Q_EMIT selectedIndexChanged();
    }
    setVisible(true);
}

void ModePickerController::hide()
{
    setVisible(false);
}

void ModePickerController::setVisible(bool visible)
{
    if (m_isVisible == visible)
        return;
    m_isVisible = visible;
    Q_EMIT isVisibleChanged();
}

AppState *ModePickerController::appState() const
{
    return m_appState;
}

FloatingPillController *ModePickerController::pillController() const
{
    return m_pillController;
}
