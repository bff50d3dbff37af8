#pragma once

#include "Models/Enums.h"
#include "Services/Dictation/ModePicker.h"
#include "Views/Overlays/OverlayClock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppState;
class FloatingPillController;
class OverlayHost;
class OverlaySurface;

// The full-screen mode picker that the mode-switch shortcut opens: a veil
// over the main screen (where the desktop draws translucency) and a card
// with one row per mode, the current one highlighted. It takes the keyboard
// while open and gives the focus back to the window that had it when it
// closes. Confirming a different mode switches it with the cue, the pill's
// notice, a log line and the spoken phrase. Created once at start-up; the
// wiring hands it the shared state (held weakly), the pill and the speech.
// Main thread only.
class ModePickerController : public ModePicker
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    // One map per row: name, icon, subtitle, color, beta.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    static constexpr int kBackdropFadeInMs = 200;
    static constexpr int kBackdropFadeOutMs = 150;
    static constexpr int kFadeInMs = 150;
    static constexpr int kFadeOutMs = 120;
    static constexpr int kWidth = 420;

    // host and clock: tests hand in fakes; by default real windows and time.
    explicit ModePickerController(QObject *parent = nullptr, OverlayHost *host = nullptr,
                                  OverlayClock *clock = nullptr);
    ~ModePickerController() override;

    AppState *appState() const;
    void setAppState(AppState *state);
    FloatingPillController *pillController() const;
    void setPillController(FloatingPillController *pill);
    // Speaks the new mode's phrase; nothing is spoken while unset.
    std::function<void(const QString &phrase)> speak;

    bool isVisible() const override { return m_isVisible; }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    const QList<AppMode> &modes() const { return m_modes; }
    QVariantList rows() const;
    OverlaySurface *window() const { return m_window.get(); }
    OverlaySurface *backdrop() const { return m_backdrop.get(); }

    // Needs the shared state: selects the current mode and shows the picker.
    void show() override;
    void hide() override;
    // Applies the highlighted mode (when it changed) and closes the picker.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void moveUp();
    Q_INVOKABLE void moveDown();
    // A row clicked: that mode, at once.
    Q_INVOKABLE void choose(int index);
    // A key pressed in the picker (a Qt::Key); true when the picker used it.
    Q_INVOKABLE bool handleKey(int key);

    // The phrase spoken after switching to a mode.
    static QString phrase(AppMode mode);

Q_SIGNALS:
    void appStateChanged();
    void pillControllerChanged();
    void isVisibleChanged();
    void selectedIndexChanged();

private:
    void setVisible(bool visible);
    void positionAtCenter();
    void installClickOutsideMonitor();
    void removeClickMonitor();

    OverlayHost *m_host;
    OverlayClock *m_clock;
    QPointer<AppState> m_appState;
    QPointer<FloatingPillController> m_pillController;
    std::unique_ptr<OverlaySurface> m_window;
    std::unique_ptr<OverlaySurface> m_backdrop;
    bool m_isVisible = false;
    int m_selectedIndex = 0;
    // Each show and hide; a fade's end from an earlier one does nothing.
    qint64 m_generation = 0;
    // Who had the keyboard before the picker took it.
    quint64 m_previousFocus = 0;
    // Presses in other applications while the picker shows.
    QPointer<QObject> m_clickMonitor;
    const QList<AppMode> m_modes{AppMode::dictation, AppMode::rodaz, AppMode::command};
};
