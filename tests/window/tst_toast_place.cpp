// Where the main window shows a toast: on every screen of the working layout,
// at the smallest and at the default window size, the toast covers no
// control (the record button under a transcript, the tab bar, the settings'
// buttons) and stays inside the window.

#include "../design/QmlScene.h"
#include "FakePermissionChecks.h"
#include "StateFixture.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Window/PermissionWatch.h"

#include <QQuickItem>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// The QML module is linked in statically, and this macro pulls its plugin into the program;
// without it the scene could not find the module's types.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

// What the window hands its content.
class WindowFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppState *appState MEMBER appState CONSTANT)
    Q_PROPERTY(RodazCoordinator *rodazCoordinator READ rodazCoordinator CONSTANT)
    Q_PROPERTY(PermissionWatch *permissionWatch READ permissionWatch CONSTANT)

public:
    // Onboarding is marked complete before the scene exists, so the content comes up in its
    // working layout.
    WindowFixture()
    {
        appState = states.make();
        appState->setHasCompletedOnboarding(true);
        watch.setChecks(&checks);
    }
    RodazCoordinator *rodazCoordinator() { return &rodaz; }
    PermissionWatch *permissionWatch() { return &watch; }

    StateFixture states;
    AppState *appState = nullptr;
    RodazCoordinator rodaz;
    // Declared before the watch that is given its address, so it is destroyed after it.
    FakePermissionChecks checks;
    PermissionWatch watch;
};

namespace {

// The window size is written into the root item as numbers and the content fills it, so each size
// gets its own scene text. The content takes what it needs through the root's fixture property.
QByteArray scene(int width, int height)
{
    return "Item { width: " + QByteArray::number(width) + "; height: " + QByteArray::number(height) + "\n"
           "  property QtObject fixture\n"
           "  ContentView { objectName: 'content'; anchors.fill: parent\n"
           "    appState: fixture.appState; rodazCoordinator: fixture.rodazCoordinator\n"
           "    permissionWatch: fixture.permissionWatch } }";
}

// Walks up the class chain and compares beginnings only, because Qt gives types defined in QML a
// generated suffix after their name; QObject::inherits() wants the whole name and would miss them.
bool inherits(const QObject *object, const char *qmlType)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (QByteArray(meta->className()).startsWith(qmlType))
            return true;
    }
    return false;
}

// Something the user clicks, types into or tabs to.
bool isControl(const QQuickItem *item)
{
    // Qt's own controls are matched by C++ class name, which also finds types derived from them
    // and needs no private headers.
    return item->activeFocusOnTab() || inherits(item, "OrvelControl") || item->inherits("QQuickTextInput")
           || item->inherits("QQuickTextEdit") || item->inherits("QQuickAbstractButton")
           || (item->inherits("QQuickMouseArea") && item->isEnabled());
}

// What of the item the user sees, in scene coordinates: clipped by its
// clipping ancestors, empty when it or an ancestor is hidden or transparent.
QRectF seenRect(const QQuickItem *item)
{
    // isVisible() already takes hidden ancestors into account; opacity does not, which is why the
    // loop below looks at each ancestor's.
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return {};
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return {};
        // An item's own clipping cuts its children, not itself. For example, an item spanning x 80
        // to 180 inside a clipping parent that spans 0 to 120 is seen from 80 to 120, so 40 wide.
        if (at != item && at->clip())
            rect &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    return rect;
}

// Goes through the item tree depth first and appends to controls. Children of a control are
// visited too, so a text input inside a larger control is listed as well.
void collect(QQuickItem *item, const QQuickItem *skip, QList<QQuickItem *> *controls)
{
    // Leaves out the toast with everything in it, since its own parts would overlap it.
    if (item == skip)
        return;
    if (isControl(item))
        controls->append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, skip, controls);
}

QString describe(const QQuickItem *item)
{
    QString name = item->objectName();
    if (name.isEmpty())
        name = item->property("Accessible.name").toString();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(item->metaObject()->className()), name)
        .arg(seenRect(item).x())
        .arg(seenRect(item).y())
        .arg(seenRect(item).width())
        .arg(seenRect(item).height());
}

} // namespace

class ToastPlaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toastCoversNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("screen");
        const QSize sizes[] = {{860, 600}, {1100, 720}};
        const char *screens[] = {"record", "record transcript", "record rodaz", "settings model", "settings rodaz",
                                 "settings shortcuts", "settings about", "history", "help"};
        // Two sizes times nine screens give 18 rows, named like "860x600 history".
        for (const QSize &size : sizes) {
            for (const char *screen : screens)
                QTest::addRow("%dx%d %s", size.width(), size.height(), screen) << size << QString::fromLatin1(screen);
        }
    }

    void toastCoversNoControl()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        // Declared before the scene, so it outlives the QML items that are bound to it.
        WindowFixture fixture;
        AppState *state = fixture.appState;
        if (screen == QLatin1String("record transcript"))
            state->setLiveTranscript(QStringLiteral("Here is the answer you asked for."));
        if (screen == QLatin1String("record rodaz"))
            state->setAppMode(AppMode::rodaz);
        // Only screens in this table switch to the settings view; the three "record" ones are not
        // in it and keep the view the state starts with.
        const QHash<QString, SettingsTab> tabs{{"settings model", SettingsTab::model},
                                               {"settings rodaz", SettingsTab::rodaz},
                                               {"settings shortcuts", SettingsTab::shortcuts},
                                               {"settings about", SettingsTab::account},
                                               {"history", SettingsTab::transcripts},
                                               {"help", SettingsTab::help}};
        if (tabs.contains(screen)) {
            state->setSettingsTab(tabs.value(screen));
            state->setCurrentView(AppView::settings);
        }

        // Built after the state is set, so the wanted screen is there from the start and needs no
        // navigation.
        QmlScene view(scene(size.width(), size.height()), &fixture);
        QVERIFY(view.ok());
        QQuickItem *content = view.find("content");
        QVERIFY(content);
        // The screen is in place once the stack has no transition running.
        QQuickItem *stack = nullptr;
        for (QQuickItem *item : content->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickStackView"))
                stack = item;
        }
        QVERIFY(stack);
        QTRY_VERIFY(stack->property("currentItem").value<QQuickItem *>() && !stack->property("busy").toBool());

        state->showToast(QStringLiteral("Answer copied to the clipboard"), QStringLiteral("doc.on.doc"));
        QQuickItem *toast = view.find("window.toast");
        QVERIFY(toast);
        auto *layer = toast->parentItem();
        // Waits for the text to arrive before the toast's size is measured below.
        QTRY_COMPARE(toast->property("message").toString(), QStringLiteral("Answer copied to the clipboard"));
        // Where the toast comes to rest (it may still be moving in).
        const qreal restingY = layer->property("_restingY").toReal();
        // The toast's position is relative to its parent, so the parent does the mapping. Only y
        // is replaced by its resting value; x and the size are taken as they are now.
        const QRectF resting = layer->mapRectToScene(QRectF(toast->x(), restingY, toast->width(), toast->height()));

        QVERIFY2(QRectF(0, 0, size.width(), size.height()).contains(resting),
                 qPrintable(QStringLiteral("toast at %1,%2 %3x%4")
                                .arg(resting.x())
                                .arg(resting.y())
                                .arg(resting.width())
                                .arg(resting.height())));
        QList<QQuickItem *> controls;
        collect(view.root(), toast, &controls);
        // Guards against an empty pass: had the walk found no controls, nothing could be covered
        // and the test would succeed without checking anything.
        QVERIFY(controls.size() > 5);
        // All covered controls are gathered first, so one failure names every one of them.
        QStringList covered;
        for (const QQuickItem *control : std::as_const(controls)) {
            // A hidden or fully clipped control has an empty rectangle, which intersects nothing,
            // so it does not count as covered.
            if (seenRect(control).intersects(resting))
                covered.append(describe(control));
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char('\n'))));
    }
};

// Qt Quick items need a GUI application, so the guiless main would not do here.
QTEST_MAIN(ToastPlaceTest)
#include "tst_toast_place.moc"
