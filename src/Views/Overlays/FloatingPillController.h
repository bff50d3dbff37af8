#pragma once

#include "Models/Enums.h"
#include "Services/Dictation/StatusPill.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "Views/Overlays/OverlayClock.h"
#include "Views/Overlays/OverlayWatchdog.h"

class OverlayHost;
class OverlaySurface;

// The one status pill at the bottom of the screen, and the wider result
// bubble shown in the same window. The start-up wiring creates it, hands it
// to the recording and Rodaz coordinators (as their StatusPill) and to the
// mode picker, and installs its stop callback. This controller alone decides what
// the pill shows, when its window shows, fades and hides, and whether it
// takes clicks. Main thread only.
class FloatingPillController : public StatusPill
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(QString stateKind READ stateKindName NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(QColor titleColor READ titleColor NOTIFY stateChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY stateChanged)
    // "dot", "spinner" or "symbol"; the symbol's name and point size.
    Q_PROPERTY(QString indicator READ indicator NOTIFY stateChanged)
    Q_PROPERTY(QString indicatorSymbol READ indicatorSymbol NOTIFY stateChanged)
    Q_PROPERTY(int indicatorSymbolSize READ indicatorSymbolSize NOTIFY stateChanged)
    // "time", "dots", "attempt", "snippet" or "none".
    Q_PROPERTY(QString accessory READ accessory NOTIFY stateChanged)
    Q_PROPERTY(QString accessoryText READ accessoryText NOTIFY accessoryTextChanged)
    Q_PROPERTY(QColor accessoryColor READ accessoryColor NOTIFY stateChanged)
    Q_PROPERTY(bool showsStopButton READ showsStopButton NOTIFY stateChanged)
    Q_PROPERTY(QString doneText READ doneText NOTIFY stateChanged)
    // The result bubble: shown, its heading, and whether it reports a failure.
    Q_PROPERTY(bool showsBubble READ showsBubble NOTIFY stateChanged)
    Q_PROPERTY(QString bubbleHeading READ bubbleHeading NOTIFY stateChanged)
    Q_PROPERTY(bool bubbleIsFailure READ bubbleIsFailure NOTIFY stateChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool isHoveringDone READ isHoveringDone WRITE setIsHoveringDone NOTIFY isHoveringDoneChanged)
    // The window's size for the current state: the pill's, or the bubble's.
    Q_PROPERTY(QSize contentSize READ contentSize NOTIFY stateChanged)

public:
    // Timings, in milliseconds.
    static constexpr int kFadeInMs = 100;
    static constexpr int kFadeOutMs = 200;
    static constexpr int kDoneHideMs = 2000;
    // A failure stays long enough to read its reason and what to do.
    static constexpr int kFailureHideMs = 6000;
    static constexpr int kModeHideMs = 1500;
    static constexpr int kSuccessHideMs = 3000;
    static constexpr int kFailedHideMs = 4000;
    static constexpr int kTickMs = 100;
    static constexpr int kWatchdogMs = 1000;
    static constexpr QSize kPillSize{420, 120};
    static constexpr int kBubbleWidth = 560;

    // host and clock: tests hand in fakes; by default real windows and time.
    explicit FloatingPillController(QObject *parent = nullptr, OverlayHost *host = nullptr,
                                    OverlayClock *clock = nullptr);
    ~FloatingPillController() override;

    PillState state() const override { return m_state; }
    double elapsed() const { return m_elapsed; }
    bool isHoveringDone() const { return m_isHoveringDone; }
    void setIsHoveringDone(bool hovering);
    qint64 showGeneration() const { return m_showGeneration; }
    OverlaySurface *window() const { return m_window.get(); }

    // Run by the pill's stop button; nothing happens while unset.
    std::function<void()> onStop;

    void show(const PillState &state) override;
    void hide() override;
    void showDone(const QString &text) override;
    void showFailure(const QString &heading, const QString &text) override;
    void showModeSwitched(AppMode mode) override;
    void showRodazSuccess(const QString &output) override;
    void showRodazFailed(const QString &error, const QString &cause = QString()) override;
    // Creates and places the window ahead of the first recording.
    void prewarm();
    void ensureWindow();
    void positionAtBottom();

    // What the stop button does.
    Q_INVOKABLE void stop();
    // The bubble's Copy button: the text on the clipboard as plain text.
    Q_INVOKABLE void copyText(const QString &text);

    // What the view shows, for the current state.
    QString title() const;
    QString subtitle() const;
    QColor titleColor() const;
    QColor glowColor() const;
    QString indicator() const;
    QString indicatorSymbol() const;
    int indicatorSymbolSize() const;
    QString accessory() const;
    QString accessoryText() const;
    QColor accessoryColor() const;
    bool showsStopButton() const { return stoppableStates(); }
    QSize contentSize() const;
    QString doneText() const { return showsBubble() ? m_state.text : QString(); }
    bool showsBubble() const { return m_state.kind == PillState::Kind::done || bubbleIsFailure(); }
    bool bubbleIsFailure() const { return m_state.kind == PillState::Kind::failed; }
    QString bubbleHeading() const;

    // Whole seconds, a point and the tenths, truncated: 3.47 -> "3.4".
    static QString formattedTime(double elapsed);
    // The first `limit` user-perceived characters and "..." when there are more.
    static QString snippet(const QString &text, int limit);
    // The window height for a bubble whose text measures `textHeight` in a
    // font whose lines are `lineHeight` high: at most twelve lines.
    static int doneBubbleHeight(double textHeight, double lineHeight);
    // The text's height, wrapped to the bubble's width in its font, and the
    // height of one line of that font.
    static double measuredTextHeight(const QString &text);
    static double textLineHeight();

Q_SIGNALS:
    void stateChanged();
    void elapsedChanged();
    void isHoveringDoneChanged();
    void accessoryTextChanged();

private:
    void setState(const PillState &state);
    void setElapsed(double elapsed);
    void setDoneHidePending(bool pending) { m_doneHidePending = pending; }
    QString stateKindName() const;
    bool stoppableStates() const;
    void startTimer();
    void stopTimer();
    void positionDoneBubble(const QString &text);
    void showBubble(const PillState &state, int hideMs);
    void startIdleWatchdog();
    void orderFrontAtFullAlpha();
    // Hides after `delayMs` unless the pill has been shown again meanwhile
    // and, when given, unless the state left that kind.
    void hideLater(int delayMs, std::optional<PillState::Kind> kind);

    OverlayHost *m_host;
    OverlayClock *m_clock;
    std::unique_ptr<OverlaySurface> m_window;
    PillState m_state;
    qint64 m_showGeneration = 0;
    bool m_isHoveringDone = false;
    bool m_doneHidePending = false;
    double m_elapsed = 0;
    std::shared_ptr<OverlayClock::Handle> m_timer;
    std::optional<qint64> m_startMs;
    std::unique_ptr<OverlayWatchdog> m_watchdog; // after m_window: goes first
};
