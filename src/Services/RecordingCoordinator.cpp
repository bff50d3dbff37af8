/*
 * Holds the pill it creates and weak links to four objects that others own. Each setter stores its
 * pointer and then emits its change signal, so a slot that calls the getter already sees the new
 * object. The links may be set in any order, and a getter returns null until its setter has run.
 */
#include "Services/RecordingCoordinator.h"

#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Services/RodazCoordinator.h"
#include "Views/FloatingPillController.h"
#include "Views/ModePickerController.h"

RecordingCoordinator::RecordingCoordinator(QObject *parent)
    : QObject(parent)
    , m_pill(new FloatingPillController(this))
{
}

RecordingCoordinator::~RecordingCoordinator() = default;

void RecordingCoordinator::setAppState(AppState *state)
{
    // An unchanged pointer emits nothing. A destroyed object already reads as null here, so
    // passing null after its end is silent too.
    if (m_appState == state)
        return;
    m_appState = state;
    Q_EMIT appStateChanged();
}

void RecordingCoordinator::setModelContainer(ModelStore *store)
{
    if (m_modelContainer == store)
        return;
    m_modelContainer = store;
    Q_EMIT modelContainerChanged();
}

void RecordingCoordinator::setRodazCoordinator(RodazCoordinator *coordinator)
{
    if (m_rodazCoordinator == coordinator)
        return;
    m_rodazCoordinator = coordinator;
    Q_EMIT rodazCoordinatorChanged();
}

void RecordingCoordinator::setModePickerController(ModePickerController *controller)
{
    if (m_modePickerController == controller)
        return;
    m_modePickerController = controller;
    Q_EMIT modePickerControllerChanged();
}

AppState *RecordingCoordinator::appState() const
{
    // Null again once the state has been destroyed, so callers check it on each use.
    return m_appState;
}

ModelStore *RecordingCoordinator::modelContainer() const
{
    return m_modelContainer;
}

RodazCoordinator *RecordingCoordinator::rodazCoordinator() const
{
    return m_rodazCoordinator;
}

ModePickerController *RecordingCoordinator::modePickerController() const
{
    return m_modePickerController;
}
