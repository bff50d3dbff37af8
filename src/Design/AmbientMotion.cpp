/*
 * Boils a window's visible, minimised, exposed and active states down to two answers and signals
 * when either changes. Window signals, expose events and the setters feed the input flags;
 * update() alone derives the stored answers from them and emits. Losing the focus on screen starts
 * a grace period that ends when its timer fires, the focus returns or the window leaves the
 * screen. Attached objects share their window's one AmbientMotion and relink when their item
 * changes windows.
 */
#include "Design/AmbientMotion.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

AmbientMotion::AmbientMotion(std::unique_ptr<OneShotTimer> timer, QObject *parent)
    : QObject(parent)
    , m_timer(std::move(timer))
{
}

AmbientMotion::~AmbientMotion()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

AmbientMotion *AmbientMotion::forWindow(QWindow *window)
{
    if (!window)
        return nullptr;
    // The window's own child list is the registry, so a second call for the same window finds the
    // first object.
    if (auto *existing = window->findChild<AmbientMotion *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *motion = new AmbientMotion(std::make_unique<QtOneShotTimer>(), window);
    motion->watch(window);
    return motion;
}

AmbientMotionAttached *AmbientMotion::qmlAttachedProperties(QObject *object)
{
    return new AmbientMotionAttached(object);
}

void AmbientMotion::watch(QWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    auto read = [this] {
        if (!m_window)
            return;
        m_shown = m_window->isVisible();
        m_minimized = m_window->windowStates().testFlag(Qt::WindowMinimized);
        m_exposed = m_window->isExposed();
        const bool active = m_window->isActive();
        // setActive() ends in update() itself, so a focus change is worked out once, with the
        // other flags already fresh.
        if (active != m_active) {
            setActive(active);
            return;
        }
        update();
    };
    connect(window, &QWindow::visibleChanged, this, read);
    connect(window, &QWindow::visibilityChanged, this, read);
    connect(window, &QWindow::windowStateChanged, this, read);
    connect(window, &QWindow::activeChanged, this, read);
    // Exposure has no signal of its own: the window hears of it in its events.
    window->installEventFilter(this);
    // The signals only tell of later changes, so the present state is read here.
    read();
}

bool AmbientMotion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose)
        setExposed(m_window->isExposed());
    return QObject::eventFilter(watched, event);
}

void AmbientMotion::setShown(bool shown)
{
    m_shown = shown;
    update();
}

void AmbientMotion::setMinimized(bool minimized)
{
    m_minimized = minimized;
    update();
}

void AmbientMotion::setExposed(bool exposed)
{
    m_exposed = exposed;
    update();
}

void AmbientMotion::setActive(bool active)
{
    if (active == m_active) {
        update();
        return;
    }
    m_active = active;
    // Ends an earlier grace: with focus lost at 0 ms and regained at 1000 ms, the callback due at
    // 4000 ms must not cut short a grace begun in between.
    m_timer->stop();
    // A window off screen has no grace to wait for: nothing would move.
    m_inGrace = !active && isOnScreen();
    if (m_inGrace) {
        m_timer->start(inactiveGraceMs, [this] {
            m_inGrace = false;
            update();
        });
    }
    update();
}

void AmbientMotion::update()
{
    const bool onScreen = isOnScreen();
    if (!onScreen && m_inGrace) {
        // Off screen, the grace ends at once and its timer wakes nobody.
        m_inGrace = false;
        m_timer->stop();
    }
    // A visible window that loses the focus stays allowed for 4000 ms; then allowed turns false
    // while onScreen stays true.
    const bool allowed = onScreen && (m_active || m_inGrace);
    const bool allowedChanging = allowed != m_allowed;
    const bool onScreenChanging = onScreen != m_onScreen;
    // Both answers are stored before either signal goes out, so a slot reading them sees the new
    // pair.
    m_allowed = allowed;
    m_onScreen = onScreen;
    if (allowedChanging)
        emit allowedChanged();
    if (onScreenChanging)
        emit onScreenChanged();
}

AmbientMotionAttached::AmbientMotionAttached(QObject *object)
    : QObject(object)
{
    // An animation asks for its item's window.
    QQuickItem *item = nullptr;
    // Climbs from the object itself through its parents to the nearest item. If there is none,
    // nothing is linked and both values stay false.
    for (QObject *up = object; up && !item; up = up->parent())
        item = qobject_cast<QQuickItem *>(up);
    if (!item)
        return;
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { follow(window); });
    follow(item->window());
}

void AmbientMotionAttached::follow(QWindow *window)
{
    // The old answers are taken before the switch, so moving between two windows with equal
    // answers emits nothing. A null window leaves m_motion null, and both answers then read false.
    const bool wasAllowed = isAllowed();
    const bool wasOnScreen = isOnScreen();
    // Without this, changes in the former window would still be signalled to this item.
    disconnect(m_allowedLink);
    disconnect(m_onScreenLink);
    m_motion = AmbientMotion::forWindow(window);
    if (m_motion) {
        m_allowedLink = connect(m_motion, &AmbientMotion::allowedChanged, this, &AmbientMotionAttached::allowedChanged);
        m_onScreenLink =
            connect(m_motion, &AmbientMotion::onScreenChanged, this, &AmbientMotionAttached::onScreenChanged);
    }
    if (isAllowed() != wasAllowed)
        emit allowedChanged();
    if (isOnScreen() != wasOnScreen)
        emit onScreenChanged();
}
