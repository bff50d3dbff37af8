#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;
class FloatingPillController;
class ModePickerController;
class ModelStore;
class RodazCoordinator;

// Turns the global shortcuts into recordings and routes their text by mode.
// One instance per process, created at start-up; it creates and owns the one
// status pill. The start-up wiring hands it the shared state (held weakly),
// the store, the Rodaz coordinator and the mode picker. Main thread only.
class RecordingCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")

public:
    explicit RecordingCoordinator(QObject *parent = nullptr);
    ~RecordingCoordinator() override;

    FloatingPillController *pill() const { return m_pill; }

    AppState *appState() const;
    void setAppState(AppState *state);
    ModelStore *modelContainer() const;
    void setModelContainer(ModelStore *store);
    RodazCoordinator *rodazCoordinator() const;
    void setRodazCoordinator(RodazCoordinator *coordinator);
    ModePickerController *modePickerController() const;
    void setModePickerController(ModePickerController *controller);

Q_SIGNALS:
    void appStateChanged();
    void modelContainerChanged();
    void rodazCoordinatorChanged();
    void modePickerControllerChanged();

private:
    FloatingPillController *const m_pill;
    QPointer<AppState> m_appState;
    QPointer<ModelStore> m_modelContainer;
    QPointer<RodazCoordinator> m_rodazCoordinator;
    QPointer<ModePickerController> m_modePickerController;
};
