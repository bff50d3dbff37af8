/*
 * Opens, runs and closes a keyboard-driven list of modes. show() highlights the current mode,
 * notes the focused window, raises a veil and then the card, and starts watching for outside
 * clicks; keys, rows and those clicks end in confirm() or hide(). confirm() closes the picker
 * through hide() before it changes the shared state. Both show() and hide() advance m_generation,
 * and delayed callbacks compare their captured value with it, so work left from an earlier opening
 * or closing has no effect.
 */
#include "Views/Overlays/ModePickerController.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/Dictation/SoundService.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/OverlayPalette.h"
#include "Views/Overlays/OverlaySurface.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

ModePickerController::ModePickerController(QObject *parent, OverlayHost *host, OverlayClock *clock)
    : ModePicker(parent)
    , m_host(host ? host : &OverlayHost::system())
    , m_clock(clock ? clock : &OverlayClock::system())
{
}

ModePickerController::~ModePickerController() = default;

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

void ModePickerController::setSelectedIndex(int index)
{
    // Out-of-range values are dropped, not clamped, so m_selectedIndex stays a valid position in
    // m_modes; an unchanged index emits no signal.
    if (index < 0 || index >= m_modes.size() || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

QVariantList ModePickerController::rows() const
{
    QVariantList rows;
    for (AppMode mode : m_modes) {
        const QColor color = mode == AppMode::dictation ? OverlayPalette::yellow()
            : mode == AppMode::rodaz                    ? OverlayPalette::rodaz()
                                                        : OverlayPalette::blue();
        rows.append(QVariantMap{{QStringLiteral("name"), description(mode)},
                                {QStringLiteral("icon"), icon(mode)},
                                {QStringLiteral("subtitle"), subtitle(mode)},
                                {QStringLiteral("color"), color},
                                {QStringLiteral("beta"), mode == AppMode::rodaz}});
    }
    return rows;
}

void ModePickerController::show()
{
    // Without the shared state there is no current mode to highlight, so nothing opens.
    AppState *state = m_appState;
    if (!state)
        return;
    // indexOf gives -1 for a mode that is not in the list; max turns that into row 0.
    setSelectedIndex(std::max(0, int(m_modes.indexOf(state->appMode()))));
    setVisible(true);
    // Advanced before the click monitor is installed below, which captures this value, and it also
    // disarms the pending orderOut calls of a hide() whose fade is still running.
    ++m_generation;

    // The window the next dictation should type into.
    const quint64 focus = m_host->focusedWindow();
    // Must be read before the card is ordered front, since takesFocus makes the card the focus
    // window. A 0 keeps whatever was remembered before.
    if (focus != 0)
        m_previousFocus = focus;

    // Created on the first show and reused afterwards; hide() only orders it out.
    if (!m_window) {
        OverlaySurfaceOptions options;
        options.view = QUrl(QStringLiteral("qrc:/Orvel/ModePickerView.qml"));
        options.title = QStringLiteral("Orvel mode picker");
        options.controller = this;
        options.size = QSize(kWidth, 56 * int(m_modes.size()) + 48 + 80);
        options.takesFocus = true;
        m_window = m_host->createSurface(options);
    }
    // The veil needs translucency; without it the screen stays as it is.
    const std::optional<QRect> screen = m_host->screenFrame();
    if (screen && m_host->supportsTranslucency()) {
        if (!m_backdrop) {
            OverlaySurfaceOptions options;
            options.title = QStringLiteral("Orvel backdrop");
            options.size = screen->size();
            options.background = OverlayPalette::hex(0x000000, 0.85);
            m_backdrop = m_host->createSurface(options);
        }
        // Ordered front before the card, so the card ends up above the veil. Its opacity is zeroed
        // first, otherwise it would appear at full strength for a moment before fading in.
        if (m_backdrop) {
            m_backdrop->setFrame(*screen);
            m_backdrop->setAlpha(0);
            m_backdrop->orderFront();
            m_backdrop->animateAlpha(1, kBackdropFadeInMs, QEasingCurve::OutCubic);
        }
    }
    positionAtCenter();
    if (m_window) {
        m_window->setAlpha(0);
        m_window->orderFront();
        m_window->animateAlpha(1, kFadeInMs, QEasingCurve::OutCubic);
    }
    installClickOutsideMonitor();
}

void ModePickerController::installClickOutsideMonitor()
{
    // A repeated show() would otherwise leave two watches reporting the same click.
    removeClickMonitor();
    QPointer<ModePickerController> self = this;
    const qint64 generation = m_generation;
    // A click in another application. Clicks on Orvel's own windows never
    // get here, the veil included: with the veil up, the click landed beyond
    // it (on another display) and confirms the highlighted mode. Without a
    // veil (no compositor draws one) the click lands on the windows the
    // picker floats over, and nobody means a choice by that: it closes the
    // picker as Escape does.
    std::unique_ptr<QObject> monitor = m_host->watchClicksOutside([self, generation] {
        // A queued report can arrive after the picker closed or was reopened. The visibility check
        // also covers a hide() that returned early for lack of a window and so left m_generation
        // unchanged.
        if (!self || self->m_generation != generation || !self->m_isVisible)
            return;
        if (self->m_backdrop && self->m_backdrop->isVisible())
            self->confirm();
        else
            self->hide();
    });
    // The host hands over ownership; it passes to this object as QObject parent, while the
    // QPointer member only observes. The result may be null when the desktop cannot report clicks.
    m_clickMonitor = monitor.release();
    if (m_clickMonitor)
        m_clickMonitor->setParent(this);
}

void ModePickerController::removeClickMonitor()
{
    // Also from inside its own report: deleted once that has returned.
    if (m_clickMonitor)
        m_clickMonitor->deleteLater();
    m_clickMonitor = nullptr;
}

void ModePickerController::positionAtCenter()
{
    const std::optional<QRect> screen = m_host->screenFrame();
    if (!screen || !m_window)
        return;
    // Same sum as the size given in show(): three modes make 56 * 3 + 48 + 80 = 296.
    // QRect::center() rounds down for even sizes, hence the + 1: a 1920x1080 screen at 0,0 has its
    // center at 959,539, so the card starts at x = 960 - 210 = 750 and y = 540 - 148 = 392, with
    // equal margins on both sides.
    const int height = 56 * int(m_modes.size()) + 48 + 80;
    m_window->setFrame(QRect(screen->center().x() + 1 - kWidth / 2, screen->center().y() + 1 - height / 2, kWidth,
                             height));
}

void ModePickerController::hide()
{
    // Read before setVisible() clears it; the focus is given back only when the picker was really
    // open.
    const bool wasVisible = m_isVisible;
    setVisible(false);
    removeClickMonitor();
    if (!m_window)
        return;
    // Example: show() makes this 1, hide() 2, and a show() 50 ms later 3. When the card's timer
    // fires at 120 ms it holds 2, sees 3 and leaves the reopened window up.
    const qint64 generation = ++m_generation;
    QPointer<ModePickerController> self = this;
    if (m_backdrop && m_backdrop->isVisible()) {
        m_backdrop->animateAlpha(0, kBackdropFadeOutMs, QEasingCurve::InCubic);
        // Veil and card fade for different times, so each has its own timer to order it out.
        m_clock->after(kBackdropFadeOutMs, this, [self, generation] {
            if (self && self->m_generation == generation && self->m_backdrop)
                self->m_backdrop->orderOut();
        });
    }
    m_window->animateAlpha(0, kFadeOutMs, QEasingCurve::InCubic);
    m_clock->after(kFadeOutMs, this, [self, generation] {
        if (self && self->m_generation == generation && self->m_window)
            self->m_window->orderOut();
    });
    // The keyboard goes back to where the user was.
    if (wasVisible && m_previousFocus != 0)
        m_host->restoreFocus(std::exchange(m_previousFocus, 0));
}

void ModePickerController::confirm()
{
    AppState *state = m_appState;
    if (!state)
        return;
    // A copy taken before hide(), whose signals and focus change run other code.
    const AppMode mode = m_modes.value(m_selectedIndex, AppMode::dictation);
    // Closed first, so the keyboard is back where it was before the switch
    // acts: leaving Rodaz withdraws an approval card that had brought Orvel's
    // window forward, and the card then hands the keyboard on to the user's
    // own window, the last word on where it goes.
    hide();
    if (mode == state->appMode())
        return;
    // Leaving Rodaz resets its execution state while that mode is still the current one; the mode
    // changes only afterwards.
    if (state->appMode() == AppMode::rodaz)
        state->setRodazState(RodazExecutionState::idle());
    state->setAppMode(mode);
    SoundService::shared()->play(SoundService::Cue::mode);
    if (m_pillController)
        m_pillController->showModeSwitched(mode);
    qCInfo(lcViews).noquote() << QStringLiteral("[Mode] Switched to %1").arg(description(mode));
    if (speak)
        speak(phrase(mode));
}

void ModePickerController::moveUp()
{
    const int n = int(m_modes.size());
    // Adding n before the modulo keeps the value from going negative: from row 0 of 3, (0 + 3 - 1)
    // % 3 = 2, the last row.
    setSelectedIndex((m_selectedIndex + n - 1) % n);
}

void ModePickerController::moveDown()
{
    setSelectedIndex((m_selectedIndex + 1) % int(m_modes.size()));
}

void ModePickerController::choose(int index)
{
    setSelectedIndex(index);
    confirm();
}

bool ModePickerController::handleKey(int key)
{
    // During the fade-out the window is still on screen but m_isVisible is already false, so a
    // second Return cannot confirm again.
    if (!m_isVisible)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: confirm(); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Down: moveDown(); return true;
    case Qt::Key_Up: moveUp(); return true;
    case Qt::Key_Escape: hide(); return true;
    default: return false;
    }
}

QString ModePickerController::phrase(AppMode mode)
{
    switch (mode) {
    case AppMode::dictation: return QStringLiteral("Dictation mode");
    case AppMode::rodaz: return QStringLiteral("Rodaz mode activated");
    case AppMode::command: return QStringLiteral("LLM mode");
    }
    return {};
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
