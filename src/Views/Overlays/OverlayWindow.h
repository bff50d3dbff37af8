#pragma once

#include "Views/Overlays/OverlaySurface.h"

#include <QPointer>
#include <QQuickView>

class QPropertyAnimation;

// The one window base of Orvel's floating overlays: frameless, above the
// other windows on every desktop, out of the task bar, shown without taking
// the keyboard focus (unless made to take it). With a compositor its
// transparent parts are truly transparent; without one the window keeps the
// shape its view reports (the root item's `maskRect` and `maskRadius`)
// through a window mask. Main thread only.
class OverlayWindow : public QQuickView, public OverlaySurface
{
    Q_OBJECT

public:
    OverlayWindow(QQmlEngine *engine, const OverlaySurfaceOptions &options);
    ~OverlayWindow() override;

    void setFrame(const QRect &frame) override;
    QRect frame() const override { return geometry(); }
    void setAlpha(double alpha) override;
    double alpha() const override;
    void animateAlpha(double alpha, int durationMs, QEasingCurve::Type easing) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return QQuickView::isVisible(); }
    void setVisibilityHandler(std::function<void(bool visible)> handler) override;
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override;

    bool usesMask() const { return m_usesMask; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void updateMask();

private:

    OverlaySurfaceOptions m_options;
    bool m_usesMask = false;
    QPointer<QPropertyAnimation> m_fade;
    std::function<void(bool visible)> m_visibilityHandler;
};
