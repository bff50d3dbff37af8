/*
 * Builds a frameless QML window from a set of options and drives its frame, opacity, visibility
 * and mouse input. Opacity belongs to the view's root item, not to the window, so a window whose
 * view failed to load has nothing to fade. On X11 without a compositor the outline is cut with a
 * mask, worked out again whenever the frame, the size or the shape reported by the view changes.
 * The host at the end creates these windows on one shared engine and answers questions about the
 * screen and the focus.
 */
#include "Views/Overlays/OverlayWindow.h"

#include "Core/Logging.h"
#include "Design/OfflineNetwork.h"
#include "Platform/OverlayWindowSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QScreen>

namespace {

Qt::WindowFlags flagsFor(const OverlaySurfaceOptions &options)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!options.takesFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    // This is only the starting state; setIgnoresMouseEvents switches the same flag later.
    if (options.ignoresMouseEvents)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

} // namespace

OverlayWindow::OverlayWindow(QQmlEngine *engine, const OverlaySurfaceOptions &options)
    : QQuickView(engine, nullptr)
    , m_options(options)
{
    setFlags(flagsFor(options));
    setTitle(options.title);
    // Mapping the window must not ask the window manager for the focus.
    setProperty("_q_showWithoutActivating", !options.takesFocus);
    // Decided once, so a compositor that starts later does not change a window already made.
    m_usesMask = !OverlayWindowSupport::hasCompositor() && QGuiApplication::platformName() == QLatin1String("xcb");
    // The alpha channel has to be requested before create() below makes the native window; a
    // format set afterwards has no effect on it.
    if (!m_usesMask && options.background.alpha() < 255) {
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
    }
    // A masked window cannot let the desktop through, so a fully transparent background (alpha 0)
    // becomes black; other colours are passed on unchanged.
    setColor(m_usesMask && options.background.alpha() == 0 ? QColor(Qt::black) : options.background);
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(options.size);
    if (options.resizable) {
        setMinimumSize(options.minimumSize);
        setMaximumSize(options.maximumSize);
    } else {
        // Equal limits pin the size, so setFrame has to move them before it can resize such a
        // window.
        setMinimumSize(options.size);
        setMaximumSize(options.size);
    }
    if (!options.view.isEmpty()) {
        // Initial properties apply while the root item is being created, so they must be set
        // before setSource for the view's first bindings to find the controller.
        if (options.controller)
            setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(options.controller)}});
        setSource(options.view);
        if (status() == QQuickView::Error) {
            for (const auto &error : errors())
                qCWarning(lcViews).noquote() << QStringLiteral("[Overlay] %1").arg(error.toString());
        }
    }
    if (QQuickItem *root = rootObject(); root && m_usesMask) {
        // The view tells where its shape is; the mask follows it.
        for (const char *name : {"maskRect", "maskRadius"})
            QQmlProperty(root, QString::fromLatin1(name)).connectNotifySignal(this, SLOT(updateMask()));
    }
    // Makes the native window while it is still hidden, once flags, format and size are settled.
    create();
    updateMask();
    // The handler is looked up at each change, so it can be replaced or emptied at any time
    // without connecting again.
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (m_visibilityHandler)
            m_visibilityHandler(visible);
    });
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::setFrame(const QRect &frame)
{
    // The limits go first, or a window of fixed size would be held to its old size. A resizable
    // one gets its original limits back.
    if (frame.size() != size()) {
        setMinimumSize(m_options.resizable ? m_options.minimumSize : frame.size());
        setMaximumSize(m_options.resizable ? m_options.maximumSize : frame.size());
    }
    setGeometry(frame);
    updateMask();
}

void OverlayWindow::setAlpha(double alpha)
{
    // A fade still running would overwrite this value at its next step.
    if (m_fade)
        m_fade->stop();
    if (QQuickItem *root = rootObject())
        root->setOpacity(alpha);
}

double OverlayWindow::alpha() const
{
    const QQuickItem *root = rootObject();
    return root ? root->opacity() : 1.0;
}

void OverlayWindow::animateAlpha(double alpha, int durationMs, QEasingCurve::Type easing)
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    if (m_fade)
        m_fade->stop();
    auto *fade = new QPropertyAnimation(root, "opacity", this);
    fade->setDuration(durationMs);
    // Starting from the current opacity avoids a jump when one fade interrupts another: a fade-in
    // stopped at 0.6 turns into a fade-out from 0.6 to 0.
    fade->setStartValue(root->opacity());
    fade->setEndValue(alpha);
    fade->setEasingCurve(easing);
    m_fade = fade;
    // The animation deletes itself when it ends or is stopped; m_fade is a QPointer, so it then
    // becomes null instead of dangling.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverlayWindow::orderFront()
{
    // The platform preparation belongs to the step from hidden to shown; a window already visible
    // is only raised.
    if (!QQuickView::isVisible()) {
        OverlayWindowSupport::prepareToShow(this);
        show();
    }
    raise();
    if (m_options.takesFocus)
        requestActivate();
}

void OverlayWindow::orderOut()
{
    hide();
}

void OverlayWindow::setVisibilityHandler(std::function<void(bool visible)> handler)
{
    m_visibilityHandler = std::move(handler);
}

void OverlayWindow::setIgnoresMouseEvents(bool ignores)
{
    if (ignoresMouseEvents() == ignores)
        return;
    setFlag(Qt::WindowTransparentForInput, ignores);
    // The pill starts taking clicks at its own size (a stop button) and may
    // grow into the result bubble afterwards: its clickable area must grow
    // with it.
    if (!ignores)
        OverlayWindowSupport::takeInputOverWholeShape(this);
}

bool OverlayWindow::ignoresMouseEvents() const
{
    // The window flag is the only record of this state, so there is no second copy to keep in
    // step.
    return flags().testFlag(Qt::WindowTransparentForInput);
}

void OverlayWindow::resizeEvent(QResizeEvent *event)
{
    // The base class fits the root item to the window first, so a maskRect bound to the item's
    // size is read with its new value.
    QQuickView::resizeEvent(event);
    updateMask();
}

void OverlayWindow::mousePressEvent(QMouseEvent *event)
{
    // The view's items get the press first; only one left unaccepted can start a window move.
    QQuickView::mousePressEvent(event);
    // The task-plan panel moves when dragged by its background.
    if (m_options.resizable && !event->isAccepted() && event->button() == Qt::LeftButton) {
        event->accept();
        startSystemMove();
    }
}

void OverlayWindow::updateMask()
{
    if (!m_usesMask)
        return;
    QQuickItem *root = rootObject();
    QRectF shape = root ? root->property("maskRect").toRectF() : QRectF();
    const double radius = root ? root->property("maskRadius").toDouble() : 0;
    // No view, or a view without maskRect, gives an empty rectangle, and the whole window becomes
    // the shape.
    if (shape.isEmpty())
        shape = QRectF(QPointF(0, 0), size());
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    // The outline is rounded to whole pixels: a mask either keeps a pixel or drops it.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

namespace {

// Real overlay windows, all on one QML engine. Without a GUI application
// (a command-line tool or a test without one) there are no windows.
class SystemOverlayHost final : public OverlayHost
{
public:
    std::unique_ptr<OverlaySurface> createSurface(const OverlaySurfaceOptions &options) override
    {
        // Callers have to be ready for null and work without a window.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return nullptr;
        // The application owns the engine while this host is static and can outlive it. The
        // QPointer clears itself when the application goes, so a later application gets a new
        // engine.
        if (!m_engine) {
            m_engine = new QQmlEngine(QCoreApplication::instance());
            OfflineNetwork::install(m_engine);
        }
        return std::make_unique<OverlayWindow>(m_engine, options);
    }

    std::optional<QRect> screenFrame() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? std::optional<QRect>(screen->geometry()) : std::nullopt;
    }

    std::optional<QRect> visibleScreenFrame() const override
    {
        // The available geometry leaves out space reserved by task bars and docks, unlike the full
        // geometry in screenFrame.
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    }

    bool supportsTranslucency() const override
    {
        // The exact opposite of the window's m_usesMask test; the two have to change together.
        return QGuiApplication::platformName() != QLatin1String("xcb") || OverlayWindowSupport::hasCompositor();
    }

    quint64 focusedWindow() const override { return OverlayWindowSupport::focusedWindow(); }
    void restoreFocus(quint64 window) override { OverlayWindowSupport::restoreFocus(window); }
    std::unique_ptr<QObject> watchClicksOutside(std::function<void()> handler) override
    {
        return OverlayWindowSupport::watchClicksOutside(std::move(handler));
    }

private:
    QPointer<QQmlEngine> m_engine;
};

} // namespace

OverlayHost &OverlayHost::system()
{
    static SystemOverlayHost host;
    return host;
}
