// The overlays' rounded shapes on a real X display: without a compositor
// (Xvfb has none) the window keeps its shape through a mask; when a
// compositor owns _NET_WM_CM_S0 the window is made translucent instead.

#include "Platform/OverlayWindowSupport.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/OverlayWindow.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/QQmlExtensionPlugin>

#include <xcb/xcb.h>

#include <cstdlib>

// Puts a real pill window on the X display and reads back how its outline is made. The mask test
// needs a display with no compositor, which initTestCase() checks first; the translucency test
// then claims the compositor selection for its own length through a scoped object. Both reach the
// display over Qt's own xcb connection, and show the pill before they look at its window.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

using PillState = FloatingPillController::PillState;

namespace {

xcb_connection_t *connection()
{
    // Null when Qt runs on a platform plugin other than xcb; initTestCase() stops the run in that
    // case, so the helpers below use the connection unchecked.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t compositorSelection(xcb_connection_t *c)
{
    // The 0 creates the atom if no client has named it yet. The length leaves out the closing NUL:
    // sizeof is 14, the name has 13 characters.
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates replies with malloc and leaves them to the caller; freeing a null one does
    // nothing.
    std::free(reply);
    return atom;
}

// Stands in for a compositing manager while it lives: it owns the selection
// compositors announce themselves with.
class CompositorStandIn
{
public:
    CompositorStandIn()
    {
        // A selection is owned by a window, so a native one has to exist, though it is never
        // shown.
        m_window.create();
        setOwner(xcb_window_t(m_window.winId()));
    }
    // Runs before m_window is destroyed, so the selection is given up explicitly while its owner
    // still exists.
    ~CompositorStandIn() { setOwner(XCB_WINDOW_NONE); }

private:
    static void setOwner(xcb_window_t owner)
    {
        xcb_connection_t *c = connection();
        xcb_set_selection_owner(c, owner, compositorSelection(c), XCB_CURRENT_TIME);
        // Setting the owner has no reply and may sit in the output buffer. The server answers a
        // connection's requests in order, so once this reply is here the new owner is in effect.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    }

    QWindow m_window;
};

OverlayWindow *windowOf(const FloatingPillController &pill)
{
    return dynamic_cast<OverlayWindow *>(pill.window());
}

} // namespace

class TestOverlayShape : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void withoutACompositorTheShapeIsAMask_data();
    void withoutACompositorTheShapeIsAMask();
    void withACompositorTheWindowIsTranslucent();
};

void TestOverlayShape::initTestCase()
{
    QVERIFY(connection());
    QVERIFY(!OverlayWindowSupport::hasCompositor());
}

void TestOverlayShape::withoutACompositorTheShapeIsAMask_data()
{
    QTest::addColumn<bool>("done");
    QTest::newRow("pill") << false;
    QTest::newRow("result bubble") << true;
}

void TestOverlayShape::withoutACompositorTheShapeIsAMask()
{
    QFETCH(bool, done);
    FloatingPillController pill;
    if (done)
        pill.showDone(QStringLiteral("A few words, dictated."));
    else
        pill.show(PillState::recording());
    OverlayWindow *window = windowOf(pill);
    QVERIFY(window);
    QTRY_VERIFY(window->isExposed());
    QVERIFY(window->usesMask());

    // The view's rounded rectangle, neither its margins nor its corners.
    const QRectF shape = window->rootObject()->property("maskRect").toRectF();
    // The radius must be big enough for the corner probes below. With radius 10, a point 2 pixels
    // in from both edges is 8 * 1.41 = 11.3 from the arc's centre, so outside the shape.
    const double radius = window->rootObject()->property("maskRadius").toDouble();
    QVERIFY(!shape.isEmpty() && radius > 4);
    QVERIFY(shape.width() < window->width());
    // The mask may come after the window is exposed, so wait for it before copying the region.
    QTRY_VERIFY(window->mask().contains(shape.center().toPoint()));
    const QRegion mask = window->mask();
    // One pixel of slack on each side allows for fractional edges rounded to whole pixels.
    QVERIFY(shape.adjusted(-1, -1, 1, 1).contains(QRectF(mask.boundingRect())));
    // Where the top edge turns straight, and halfway down the left edge: a mask that is too small
    // would miss these.
    QVERIFY(mask.contains(QPoint(int(shape.left() + radius), int(shape.top()) + 1)));
    QVERIFY(mask.contains(QPoint(int(shape.left()) + 1, int(shape.center().y()))));
    const QPoint corner(int(shape.left()) + 1, int(shape.top()) + 1);
    QVERIFY(!mask.contains(corner));
    QVERIFY(!mask.contains(QPoint(int(shape.right()) - 2, int(shape.bottom()) - 2)));
}

void TestOverlayShape::withACompositorTheWindowIsTranslucent()
{
    // Declared before the pill, so it is destroyed after it and holds the selection for the pill's
    // whole life.
    CompositorStandIn compositor;
    QVERIFY(OverlayWindowSupport::hasCompositor());
    FloatingPillController pill;
    pill.show(PillState::recording());
    OverlayWindow *window = windowOf(pill);
    QVERIFY(window);
    QTRY_VERIFY(window->isExposed());
    QVERIFY(!window->usesMask());
    QVERIFY(window->mask().isEmpty());
    // Both are needed: a clear colour with alpha 0 shows the desktop through only if the surface
    // has an alpha channel.
    QCOMPARE(window->format().alphaBufferSize(), 8);
    QCOMPARE(window->color().alpha(), 0);
}

QTEST_MAIN(TestOverlayShape)
#include "tst_overlay_shape.moc"
