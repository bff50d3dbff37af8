// The main window on Qt Quick's software renderer, which Orvel chooses where
// OpenGL draws on the CPU: it repaints only what changed, so whatever a frame
// leaves on screen must be what a whole new frame would draw. After a change
// of mode (the record screen's Rodaz input sliding in from below the
// screens' clipped edge, or out again) the window as painted frame by frame
// matches the same window drawn afresh, the tab bar below that edge included.

#include "FakePermissionChecks.h"
#include "StateFixture.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Window/PermissionWatch.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

constexpr QSize kWindowSize{1100, 720};

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Pixels of `area` that differ between two pictures by more than rounding.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestWindowRepaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aModeChangeLeavesNoGhosts_data();
    void aModeChangeLeavesNoGhosts();

private:
    // The window as its frames have painted it so far.
    QImage painted();
    // The same window drawn whole: a change of size has the renderer draw
    // every pixel again.
    QImage drawnAfresh();
    // Everything below the screens' clipped edge: the tab bar and its shadow.
    QRect belowTheScreens() const;

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    std::unique_ptr<FakePermissionChecks> m_checks;
    std::unique_ptr<PermissionWatch> m_permissions;
    std::unique_ptr<RodazCoordinator> m_rodaz;
    std::unique_ptr<QQuickView> m_view;
};

void TestWindowRepaint::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_state->setHasCompletedOnboarding(true);
    m_checks = std::make_unique<FakePermissionChecks>();
    m_permissions = std::make_unique<PermissionWatch>();
    m_permissions->setChecks(m_checks.get());
    m_rodaz = std::make_unique<RodazCoordinator>();

    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setColor(Qt::black);
    QQmlComponent component(m_view->engine());
    component.setData("import QtQuick\nimport Orvel\nContentView {}\n",
                      QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("orvel-repaint.qml"))));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QObject *root = component.createWithInitialProperties(
        {{QStringLiteral("appState"), QVariant::fromValue(m_state)},
         {QStringLiteral("rodazCoordinator"), QVariant::fromValue(m_rodaz.get())},
         {QStringLiteral("permissionWatch"), QVariant::fromValue(m_permissions.get())}});
    QVERIFY2(root, qPrintable(component.errorString()));
    m_view->setContent(component.url(), &component, root);
    m_view->resize(kWindowSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QTRY_VERIFY(findItem(m_view->rootObject(), QStringLiteral("recorder.rodazInput")));
}

void TestWindowRepaint::cleanup()
{
    m_view.reset();
    m_rodaz.reset();
    m_permissions.reset();
    m_checks.reset();
    m_fixture.reset();
}

QImage TestWindowRepaint::painted()
{
    return m_view->grabWindow();
}

QImage TestWindowRepaint::drawnAfresh()
{
    m_view->resize(kWindowSize + QSize(1, 1));
    m_view->grabWindow();
    m_view->resize(kWindowSize);
    return m_view->grabWindow();
}

QRect TestWindowRepaint::belowTheScreens() const
{
    // The screens end 86 points above the bottom edge.
    return QRect(0, kWindowSize.height() - 86, kWindowSize.width(), 86);
}

void TestWindowRepaint::aModeChangeLeavesNoGhosts_data()
{
    QTest::addColumn<QList<AppMode>>("modes");
    QTest::newRow("into Rodaz") << QList<AppMode>{AppMode::rodaz};
    QTest::newRow("into Rodaz and out again") << QList<AppMode>{AppMode::rodaz, AppMode::dictation};
    QTest::newRow("from Rodaz to LLM") << QList<AppMode>{AppMode::rodaz, AppMode::command};
}

void TestWindowRepaint::aModeChangeLeavesNoGhosts()
{
    QFETCH(QList<AppMode>, modes);
    QQuickItem *input = findItem(m_view->rootObject(), QStringLiteral("recorder.rodazInput"));
    QVERIFY(input);
    // The whole area around the input: it fades and slides as one.
    QQuickItem *area = input->parentItem();
    QVERIFY(area);
    for (AppMode mode : modes) {
        m_state->setAppMode(mode);
        const double shown = mode == AppMode::rodaz ? 1.0 : 0.0;
        // Frame by frame until the slide is over, as a user watches it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                painted();
                return qFuzzyCompare(area->property("reveal").toDouble() + 1, shown + 1);
            }(),
            10000);
    }
    const QImage before = painted();
    const QImage after = drawnAfresh();
    QCOMPARE(before.size(), after.size());
    const QRect below = belowTheScreens();
    const int differing = differingPixels(before, after, QRect(QPoint(0, 0), before.size()).intersected(below));
    if (differing != 0) {
        const QString folder = QStringLiteral(ORVEL_BINARY_DIR "/test-output");
        QDir().mkpath(folder);
        before.save(folder + QStringLiteral("/repaint-painted.png"));
        after.save(folder + QStringLiteral("/repaint-afresh.png"));
    }
    QCOMPARE(differing, 0);
}

int main(int argc, char *argv[])
{
    // The renderer under test, whatever the machine's OpenGL.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    TestWindowRepaint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowrepaint.moc"
