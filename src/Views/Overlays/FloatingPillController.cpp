/*
 * Drives one overlay window that shows the current state, either as a small pill or as a larger
 * text bubble for a finished or failed result. A display method sets the state, places the window
 * and brings it forward; displays of fixed length also schedule their own hide. Each non-idle
 * display raises m_showGeneration, and delayed hides compare it with the value they captured, so
 * one meant for an older display does nothing. The getters at the end derive texts, colours and
 * symbol names from m_state for the view.
 */
#include "Views/Overlays/FloatingPillController.h"

#include "Design/Theme.h"
#include "Platform/Clipboard.h"
#include "Views/Overlays/OverlayPalette.h"
#include "Views/Overlays/OverlaySurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

using PillState = FloatingPillController::PillState;
using Kind = PillState::Kind;

// A null host or clock selects the system one; a caller can pass its own to control windows and
// time.
FloatingPillController::FloatingPillController(QObject *parent, OverlayHost *host, OverlayClock *clock)
    : StatusPill(parent)
    , m_host(host ? host : &OverlayHost::system())
    , m_clock(clock ? clock : &OverlayClock::system())
{
}

FloatingPillController::~FloatingPillController()
{
    stopTimer();
    m_watchdog.reset(); // before the window it watches
}

void FloatingPillController::setState(const PillState &state)
{
    // Compared before m_state is overwritten. An equal state emits nothing, and idle leaves the
    // generation alone, because going idle is the end of a display and not a new one.
    const bool changed = !(m_state == state);
    m_state = state;
    // Every display, also of the same state again, makes earlier delayed
    // hides stale.
    if (state.kind != Kind::idle)
        ++m_showGeneration;
    if (changed) {
        Q_EMIT stateChanged();
        Q_EMIT accessoryTextChanged();
    }
}

void FloatingPillController::setElapsed(double elapsed)
{
    if (m_elapsed == elapsed)
        return;
    m_elapsed = elapsed;
    Q_EMIT elapsedChanged();
    // The accessory text depends on the elapsed time only while it shows the time, so other states
    // are spared the signal.
    if (accessory() == QLatin1String("time"))
        Q_EMIT accessoryTextChanged();
}

void FloatingPillController::setIsHoveringDone(bool hovering)
{
    if (m_isHoveringDone != hovering) {
        m_isHoveringDone = hovering;
        Q_EMIT isHoveringDoneChanged();
    }
    // The bubble's hide came due while the pointer was over it and was put off; the pointer
    // leaving carries it out.
    if (!hovering && m_doneHidePending) {
        m_doneHidePending = false;
        hide();
    }
}

// The kinds with work under way after listening has ended. show() lets the window take mouse input
// only in these.
bool FloatingPillController::stoppableStates() const
{
    return m_state.kind == Kind::processing || m_state.kind == Kind::rodazThinking ||
           m_state.kind == Kind::rodazAwaitingApproval || m_state.kind == Kind::rodazExecuting;
}

void FloatingPillController::show(const PillState &state)
{
    setState(state);
    // An idle request becomes a fade-out. Here the state is already idle while the window fades,
    // unlike after a direct hide().
    if (state.kind == Kind::idle) {
        hide();
        return;
    }
    ensureWindow();
    if (m_window)
        m_window->setIgnoresMouseEvents(!stoppableStates());
    // Showing a listening state again restarts its time from 0, as startTimer() takes a new start
    // stamp.
    if (state.kind == Kind::recording || state.kind == Kind::rodazListening)
        startTimer();
    else
        stopTimer();
    // Also brings back the pill's size, since the same window may still have that of a bubble.
    positionAtBottom();
    // The host may have given no window; the state and the timer are up to date all the same.
    if (!m_window)
        return;
    // Every show fades in from nothing, also over a pill already up.
    m_window->setAlpha(0);
    m_window->orderFront();
    m_window->animateAlpha(1, kFadeInMs, QEasingCurve::OutCubic);
}

void FloatingPillController::hide()
{
    stopTimer();
    m_startMs.reset();
    // With nothing to fade, the state turns idle at once.
    if (!m_window) {
        setState(PillState::idle());
        return;
    }
    // Captured before the fade so that a display during it wins: hidden at generation 4, shown
    // again as 5, the callback finds 5 and leaves the window up.
    const qint64 generation = m_showGeneration;
    m_window->animateAlpha(0, kFadeOutMs, QEasingCurve::InCubic);
    QPointer<FloatingPillController> self = this;
    m_clock->after(kFadeOutMs, this, [self, generation] {
        // A newer display owns the window.
        if (!self || self->m_showGeneration != generation)
            return;
        // The state turns idle only after the fade, so the pill keeps its content while it can
        // still be seen.
        self->setState(PillState::idle());
        if (self->m_window) {
            self->m_window->orderOut();
            // Back to letting input through, as the window was created.
            self->m_window->setIgnoresMouseEvents(true);
        }
    });
}

void FloatingPillController::showDone(const QString &text) { showBubble(PillState::done(text), kDoneHideMs); }

void FloatingPillController::showFailure(const QString &heading, const QString &text)
{
    showBubble(PillState::failed(heading, text), kFailureHideMs);
}

void FloatingPillController::showBubble(const PillState &state, int hideMs)
{
    stopTimer();
    setState(state);
    // Must be cleared before setIsHoveringDone(false), which would otherwise carry out a hide left
    // over from the previous bubble and fade out the new one.
    m_doneHidePending = false;
    setIsHoveringDone(false);
    ensureWindow();
    positionDoneBubble(state.text);
    if (m_window) {
        // The bubble has to receive the pointer, or hovering could not hold it open.
        m_window->setIgnoresMouseEvents(false);
        orderFrontAtFullAlpha();
    }
    const qint64 generation = m_showGeneration;
    const Kind kind = state.kind;
    QPointer<FloatingPillController> self = this;
    m_clock->after(hideMs, this, [self, generation, kind] {
        // The kind is checked besides the generation because show() with idle changes the state
        // without raising the generation.
        if (!self || self->m_showGeneration != generation || self->m_state.kind != kind)
            return;
        if (self->m_isHoveringDone)
            self->m_doneHidePending = true; // the pointer leaving hides it
        else
            self->hide();
    });
}

void FloatingPillController::showModeSwitched(AppMode mode)
{
    stopTimer();
    setState(PillState::modeSwitched(description(mode), icon(mode)));
    ensureWindow();
    positionAtBottom();
    orderFrontAtFullAlpha();
    hideLater(kModeHideMs, Kind::modeSwitched);
}

void FloatingPillController::showRodazSuccess(const QString &output)
{
    stopTimer();
    setState(PillState::rodazSuccess(output));
    positionAtBottom();
    orderFrontAtFullAlpha();
    hideLater(kSuccessHideMs, Kind::rodazSuccess);
}

void FloatingPillController::showRodazFailed(const QString &error, const QString &cause)
{
    stopTimer();
    setState(PillState::rodazFailed(error, cause));
    positionAtBottom();
    orderFrontAtFullAlpha();
    hideLater(kFailedHideMs, Kind::rodazFailed);
}

void FloatingPillController::orderFrontAtFullAlpha()
{
    if (!m_window)
        return;
    m_window->orderFront();
    // An earlier hide() fades the window to 0, so ordering it front alone could leave it
    // invisible.
    m_window->setAlpha(1);
}

void FloatingPillController::hideLater(int delayMs, std::optional<Kind> kind)
{
    // Any later non-idle display raises the generation, so this hide cannot cut it short.
    const qint64 generation = m_showGeneration;
    QPointer<FloatingPillController> self = this;
    m_clock->after(delayMs, this, [self, generation, kind] {
        if (!self || self->m_showGeneration != generation)
            return;
        // With no kind given, the generation alone decides.
        if (kind && self->m_state.kind != *kind)
            return;
        self->hide();
    });
}

// Creates and places the window ahead of the first display, without ordering it front or touching
// the state.
void FloatingPillController::prewarm()
{
    ensureWindow();
    positionAtBottom();
}

void FloatingPillController::ensureWindow()
{
    // The window is created once and reused. If the host gives none, m_window stays null and the
    // next call tries again.
    if (m_window)
        return;
    OverlaySurfaceOptions options;
    options.view = QUrl(QStringLiteral("qrc:/Orvel/FloatingPillView.qml"));
    options.title = QStringLiteral("Orvel status");
    options.controller = this;
    options.size = kPillSize;
    options.ignoresMouseEvents = true;
    m_window = m_host->createSurface(options);
    if (m_window)
        startIdleWatchdog();
}

void FloatingPillController::startIdleWatchdog()
{
    // Takes down a window that is still visible although the state is idle. The callback uses
    // m_window unchecked, which is why the watchdog must not outlive it.
    m_watchdog = std::make_unique<OverlayWatchdog>(*m_clock, *m_window, kWatchdogMs, this, [this] {
        if (m_state.kind == Kind::idle && m_window->isVisible())
            m_window->orderOut();
    });
}

void FloatingPillController::positionAtBottom()
{
    // QRect's right and bottom edges are inclusive: on a screen 1920 wide from x 0, center().x()
    // is 959, and the + 1 below gives the true middle, 960. Without a screen or a window the frame
    // stays as it was.
    const std::optional<QRect> screen = m_host->screenFrame();
    if (!screen || !m_window)
        return;
    // 40 points above the bottom edge, centred.
    m_window->setFrame(QRect(screen->center().x() + 1 - kPillSize.width() / 2,
                             screen->bottom() + 1 - 40 - kPillSize.height(), kPillSize.width(), kPillSize.height()));
}

QSize FloatingPillController::contentSize() const
{
    // Uses the same height calculation as positionDoneBubble(), so that the content and the window
    // agree in size.
    if (!showsBubble())
        return kPillSize;
    return QSize(kBubbleWidth, doneBubbleHeight(measuredTextHeight(m_state.text), textLineHeight()));
}

void FloatingPillController::positionDoneBubble(const QString &text)
{
    const std::optional<QRect> screen = m_host->screenFrame();
    if (!screen || !m_window)
        return;
    const int height = doneBubbleHeight(measuredTextHeight(text), textLineHeight());
    // On a screen 1080 high from y 0, bottom() is 1079, so a bubble 200 high starts at 1079 + 1 -
    // 50 - 200 = 830 and ends 50 above the edge.
    m_window->setFrame(QRect(screen->center().x() + 1 - kBubbleWidth / 2, screen->bottom() + 1 - 50 - height,
                             kBubbleWidth, height));
}

void FloatingPillController::startTimer()
{
    // Cancels a timer already running, so that two never tick at once.
    stopTimer();
    m_startMs = m_clock->nowMs();
    setElapsed(0);
    QPointer<FloatingPillController> self = this;
    m_timer = m_clock->every(kTickMs, this, [self] {
        // Computed from the start stamp and not by adding up ticks, so late ticks cause no drift:
        // 2300 ms after the start gives 2.3.
        if (self && self->m_startMs)
            self->setElapsed(double(self->m_clock->nowMs() - *self->m_startMs) / 1000.0);
    });
}

void FloatingPillController::stopTimer()
{
    // Leaves the start stamp and the last elapsed value in place; hide() clears the stamp.
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

void FloatingPillController::stop()
{
    // Only passes the request on: the pill's state does not change here, and without a callback
    // nothing happens.
    if (onStop)
        onStop();
}

void FloatingPillController::copyText(const QString &text)
{
    Clipboard::shared().setText(text);
}

QString FloatingPillController::formattedTime(double elapsed)
{
    // Both parts are truncated: 59.96 gives 59.9, where rounding the tenths would give 59.10.
    // There are no minutes, so 75 seconds read 75.0.
    const auto seconds = static_cast<long long>(std::trunc(elapsed));
    const auto tenths = static_cast<long long>(std::trunc((elapsed - double(seconds)) * 10));
    return QStringLiteral("%1.%2").arg(seconds).arg(tenths);
}

QString FloatingPillController::snippet(const QString &text, int limit)
{
    // Counts grapheme clusters, so that an emoji or accented letter made of several code units is
    // not split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        // The cut is noted at the limit but made only when another cluster follows: with limit 3,
        // "abc" comes back whole and "abcd" becomes "abc...". The dots come on top of the limit.
        if (count == limit)
            cut = finder.position();
        if (count > limit)
            return text.left(cut) + QStringLiteral("...");
    }
    return text;
}

int FloatingPillController::doneBubbleHeight(double textHeight, double lineHeight)
{
    // The text part is capped at twelve line allowances. With a line height of 16 the cap is 20 *
    // 12 = 240: a text 32 high gives 36 + 104 = 140, and one 500 high gives 240 + 104 = 344.
    const double maxTextHeight = std::ceil(lineHeight + 4) * 12;
    return int(std::min(maxTextHeight, std::ceil(textHeight) + 4)) + 104;
}

namespace {

// The bubble's text as the bubble draws it: the design's system font at 13
// points, medium, 484 wide (the card less its margins).
QFont bubbleFont()
{
    QFont font(Theme::fontSystem());
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

constexpr double kBubbleTextWidth = 484;

} // namespace

double FloatingPillController::measuredTextHeight(const QString &text)
{
    // Wrapped as the bubble's text wraps: at word boundaries where it can,
    // anywhere inside a word longer than a line.
    QTextLayout layout(text, bubbleFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Leading is counted here and in textLineHeight(), so that both values given to
        // doneBubbleHeight() are measured alike. The width must be set before height() is read,
        // because setting it lays out the line.
        line.setLeadingIncluded(true);
        line.setLineWidth(kBubbleTextWidth);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

double FloatingPillController::textLineHeight()
{
    const QFontMetricsF metrics(bubbleFont());
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

// What each state shows.

QString FloatingPillController::bubbleHeading() const
{
    switch (m_state.kind) {
    case Kind::done: return tr("Done");
    case Kind::failed: return m_state.heading;
    default: return {};
    }
}

QString FloatingPillController::title() const
{
    switch (m_state.kind) {
    case Kind::recording: return tr("Listening");
    case Kind::processing: return tr("Transcribing");
    case Kind::rodazListening: return tr("Rodaz Listening");
    case Kind::rodazThinking: return tr("Thinking...");
    case Kind::rodazAwaitingApproval: return tr("Waiting for you");
    case Kind::rodazExecuting:
        return tr("Executing (attempt %1/%2)").arg(QLocale().toString(m_state.attempt)).arg(m_state.total);
    case Kind::rodazSuccess: return tr("Rodaz Done");
    case Kind::rodazFailed: return tr("Rodaz Failed");
    case Kind::modeSwitched: return tr("%1 Mode").arg(m_state.mode);
    // These have no pill title; the two bubble kinds use bubbleHeading(). Listing them instead of
    // using a default lets a compiler point out a new kind without a case.
    case Kind::idle:
    case Kind::done:
    case Kind::failed: break;
    }
    return {};
}

QString FloatingPillController::subtitle() const
{
    switch (m_state.kind) {
    case Kind::recording: return tr("Release to stop");
    // A text carried by the state replaces the stock line; the cause of a failed run below works
    // the same way.
    case Kind::processing: return m_state.text.isEmpty() ? tr("Hang tight...") : m_state.text;
    case Kind::rodazListening: return tr("Release to execute");
    case Kind::rodazThinking: return tr("Generating script...");
    case Kind::rodazAwaitingApproval: return tr("Approve or cancel the script in Orvel");
    case Kind::rodazExecuting: return tr("Running script...");
    case Kind::rodazSuccess: return tr("Command executed");
    case Kind::rodazFailed: return m_state.cause.isEmpty() ? tr("Max retries reached") : m_state.cause;
    case Kind::modeSwitched: return tr("Mode switched");
    case Kind::idle:
    case Kind::done:
    case Kind::failed: break;
    }
    return {};
}

QColor FloatingPillController::glowColor() const
{
    switch (m_state.kind) {
    case Kind::recording:
    case Kind::rodazFailed: return OverlayPalette::red();
    case Kind::processing:
    case Kind::modeSwitched: return OverlayPalette::yellow();
    case Kind::rodazListening:
    case Kind::rodazThinking:
    case Kind::rodazAwaitingApproval:
    case Kind::rodazExecuting: return OverlayPalette::rodaz();
    case Kind::rodazSuccess: return OverlayPalette::green();
    case Kind::idle:
    case Kind::done:
    case Kind::failed: break;
    }
    // Kinds without a glow end here. titleColor() and accessoryColor() build on this value, so a
    // colour changed above changes there too.
    return Qt::transparent;
}

QColor FloatingPillController::titleColor() const
{
    return m_state.kind == Kind::recording ? QColor(Qt::white) : glowColor();
}

QString FloatingPillController::indicator() const
{
    switch (m_state.kind) {
    case Kind::recording:
    case Kind::rodazListening: return QStringLiteral("dot");
    case Kind::processing:
    case Kind::rodazThinking:
    case Kind::rodazExecuting: return QStringLiteral("spinner");
    case Kind::rodazSuccess:
    case Kind::rodazFailed:
    case Kind::rodazAwaitingApproval:
    case Kind::modeSwitched: return QStringLiteral("symbol");
    case Kind::idle:
    case Kind::done:
    case Kind::failed: break;
    }
    return {};
}

QString FloatingPillController::indicatorSymbol() const
{
    // Covers the same four kinds for which indicator() answers "symbol"; a kind added there needs
    // a symbol here.
    switch (m_state.kind) {
    case Kind::rodazSuccess: return QStringLiteral("wand.and.stars");
    case Kind::rodazFailed: return QStringLiteral("xmark.circle.fill");
    case Kind::rodazAwaitingApproval: return QStringLiteral("exclamationmark.bubble.fill");
    case Kind::modeSwitched: return m_state.icon;
    default: return {};
    }
}

int FloatingPillController::indicatorSymbolSize() const
{
    return m_state.kind == Kind::rodazFailed ? 18 : 16;
}

QString FloatingPillController::accessory() const
{
    switch (m_state.kind) {
    case Kind::recording:
    // setElapsed() compares against this very string to decide whether the text has changed, so
    // the two must stay in step.
    case Kind::rodazListening: return QStringLiteral("time");
    case Kind::processing:
    case Kind::rodazThinking:
    case Kind::rodazAwaitingApproval: return QStringLiteral("dots");
    case Kind::rodazExecuting: return QStringLiteral("attempt");
    case Kind::rodazSuccess:
    case Kind::rodazFailed: return QStringLiteral("snippet");
    case Kind::modeSwitched:
    case Kind::idle:
    case Kind::done:
    case Kind::failed: break;
    }
    return QStringLiteral("none");
}

QString FloatingPillController::accessoryText() const
{
    // Has text for the kinds whose accessory() is "time", "attempt" or "snippet"; "dots" and
    // "none" get an empty string.
    switch (m_state.kind) {
    case Kind::recording:
    case Kind::rodazListening: return formattedTime(m_elapsed);
    case Kind::rodazExecuting: return QStringLiteral("%1/%2").arg(m_state.attempt).arg(m_state.total);
    case Kind::rodazSuccess: return snippet(m_state.output, 20);
    case Kind::rodazFailed: return snippet(m_state.error, 25);
    default: return {};
    }
}

QColor FloatingPillController::accessoryColor() const
{
    switch (m_state.kind) {
    case Kind::rodazSuccess: return QColor::fromRgbF(1, 1, 1, 0.5f);
    case Kind::rodazFailed: return OverlayPalette::withAlpha(OverlayPalette::red(), 0.7);
    default: return OverlayPalette::withAlpha(glowColor(), 0.9);
    }
}

QString FloatingPillController::stateKindName() const
{
    switch (m_state.kind) {
    case Kind::idle: return QStringLiteral("idle");
    case Kind::recording: return QStringLiteral("recording");
    case Kind::processing: return QStringLiteral("processing");
    case Kind::rodazListening: return QStringLiteral("rodazListening");
    case Kind::rodazThinking: return QStringLiteral("rodazThinking");
    case Kind::rodazAwaitingApproval: return QStringLiteral("rodazAwaitingApproval");
    case Kind::rodazExecuting: return QStringLiteral("rodazExecuting");
    case Kind::rodazSuccess: return QStringLiteral("rodazSuccess");
    case Kind::rodazFailed: return QStringLiteral("rodazFailed");
    case Kind::modeSwitched: return QStringLiteral("modeSwitched");
    case Kind::done: return QStringLiteral("done");
    case Kind::failed: return QStringLiteral("failed");
    }
    // A kind without a case above would reach the view as an empty name.
    return {};
}
