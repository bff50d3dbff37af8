#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// One floating window of Orvel as its controller sees it: placed, faded,
// ordered front and out, taking mouse clicks or not. The real one is an
// OverlayWindow; tests hand the controllers a fake. Main thread only.
class OverlaySurface
{
public:
    virtual ~OverlaySurface() = default;

    // Top-left origin, desktop coordinates.
    virtual void setFrame(const QRect &frame) = 0;
    virtual QRect frame() const = 0;
    // The content's opacity, at once; stops a running fade.
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;
    // Fades the content to `alpha`; the controller times what follows the fade.
    virtual void animateAlpha(double alpha, int durationMs, QEasingCurve::Type easing) = 0;
    // Shows the window above the others without taking the keyboard focus
    // (a surface made with takesFocus also becomes the focus window).
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Called with the new state each time the window is shown or hidden,
    // by its controller or anyone else; an empty handler stops the calls.
    virtual void setVisibilityHandler(std::function<void(bool visible)> handler) = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;
};

// How a surface is made.
struct OverlaySurfaceOptions {
    // The window's title, for window lists and tools (never "Orvel", the
    // main window's).
    QString title;
    // The root view, a QML file given the controller as its `controller`
    // property (none for a plain backdrop).
    QUrl view;
    QObject *controller = nullptr;
    QSize size;
    // The mode picker takes the keyboard while it shows; the others never do.
    bool takesFocus = false;
    bool ignoresMouseEvents = false;
    // The user may resize the task-plan panel between these and drag it by
    // its background.
    bool resizable = false;
    QSize minimumSize;
    QSize maximumSize;
    // Fill behind the view; transparent for the rounded overlays.
    QColor background = Qt::transparent;
};

// What the overlays need of the desktop: their windows and the main screen.
class OverlayHost
{
public:
    virtual ~OverlayHost() = default;

    // Real windows on the application's display.
    static OverlayHost &system();

    virtual std::unique_ptr<OverlaySurface> createSurface(const OverlaySurfaceOptions &options) = 0;
    // The main screen's whole frame and the area left free by panels and
    // docks; none without a screen.
    virtual std::optional<QRect> screenFrame() const = 0;
    virtual std::optional<QRect> visibleScreenFrame() const = 0;
    // Translucent windows are drawn as such (a compositor runs).
    virtual bool supportsTranslucency() const = 0;
    // The window with the keyboard focus (0 for none), and giving it back.
    virtual quint64 focusedWindow() const = 0;
    virtual void restoreFocus(quint64 window) = 0;
    // Calls `handler` for every left or right mouse press that lands in
    // another application (outside all of Orvel's windows) until the returned
    // watch is deleted; none when the desktop cannot tell. The handler may
    // run after the watch was given up (it was queued): delete the watch with
    // deleteLater() and check in the handler that it is still wanted.
    virtual std::unique_ptr<QObject> watchClicksOutside(std::function<void()> handler) = 0;
};
