// The top bar as a user drives it: the language chip opens the picker, a
// search narrows it, a click chooses, confirms with a toast and closes; the
// permissions badge counts what is missing, opens its popover, a row asks
// for its permission without closing it, and a grant of the last one takes
// badge and popover away.

#include "../design/QmlScene.h"
#include "FakePermissionChecks.h"
#include "StateFixture.h"
#include "Views/Window/PermissionWatch.h"
#include "Views/Window/WindowNavigation.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

// What the bar is given by the window.
class BarFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppState *appState MEMBER appState CONSTANT)
    Q_PROPERTY(WindowNavigation *navigation READ navigation CONSTANT)
    Q_PROPERTY(PermissionWatch *permissionWatch READ permissionWatch CONSTANT)

public:
    BarFixture()
    {
        appState = states.make();
        appState->setHasCompletedOnboarding(true);
        nav.setAppState(appState);
        watch.setChecks(&checks);
    }
    WindowNavigation *navigation() { return &nav; }
    PermissionWatch *permissionWatch() { return &watch; }

    StateFixture states;
    AppState *appState = nullptr;
    WindowNavigation nav;
    FakePermissionChecks checks;
    PermissionWatch watch;
};

namespace {

const QByteArray kScene = "Item { width: 1100; height: 500\n"
                          "  property QtObject fixture\n"
                          "  TopBar { objectName: 'bar'; width: parent.width\n"
                          "    appState: fixture.appState; navigation: fixture.navigation\n"
                          "    permissionWatch: fixture.permissionWatch } }";

// The first visual descendant of `item` named `name`.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *contentOf(QObject *popup)
{
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

} // namespace

class TestTopBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void languagePickerSearchesChoosesAndCloses();
    void permissionsBadgeAndPopover();
};

void TestTopBar::languagePickerSearchesChoosesAndCloses()
{
    BarFixture fixture;
    QmlScene scene(kScene, &fixture);
    QVERIFY(scene.ok());
    auto *bar = scene.find("bar");
    QVERIFY(bar);
    auto *picker = bar->property("languagePicker").value<QObject *>();
    QVERIFY(picker);

    scene.click(scene.find("window.languageChip"));
    QTRY_VERIFY(picker->property("opened").toBool());
    QQuickItem *list = findItem(contentOf(picker), QStringLiteral("window.languageList"));
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 51);

    QQuickItem *search = findItem(contentOf(picker), QStringLiteral("window.languageSearch"));
    QVERIFY(search);
    search->forceActiveFocus();
    for (char c : QByteArrayLiteral("FREN"))
        QTest::keyClick(scene.view(), c);
    QTRY_COMPARE(list->property("count").toInt(), 1);

    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(list, QStringLiteral("window.language.french"))));
    scene.click(row);
    QTRY_VERIFY(!picker->property("opened").toBool());
    QCOMPARE(fixture.appState->language(), TranscriptionLanguage::french);
    QCOMPARE(fixture.appState->toastMessage(), std::optional(QStringLiteral("🇫🇷 French")));
    QCOMPARE(fixture.appState->toastIcon(), QStringLiteral("globe"));
    QVERIFY(!bar->property("showLanguagePicker").toBool());

    // Every opening starts with an empty search.
    scene.click(scene.find("window.languageChip"));
    QTRY_VERIFY(picker->property("opened").toBool());
    QCOMPARE(search->property("text").toString(), QString());
    QTRY_COMPARE(list->property("count").toInt(), 51);

    // The chip closes what it opened.
    scene.click(scene.find("window.languageChip"));
    QTRY_VERIFY(!picker->property("opened").toBool());
}

void TestTopBar::permissionsBadgeAndPopover()
{
    BarFixture fixture;
    fixture.checks.granted[Permission::microphone] = false;
    fixture.checks.granted[Permission::screenRecording] = false;
    fixture.watch.start();
    QmlScene scene(kScene, &fixture);
    QVERIFY(scene.ok());
    auto *bar = scene.find("bar");
    auto *badge = scene.find("window.permissionsBadge");
    QVERIFY(bar && badge);
    auto *popover = bar->property("permissionsPopover").value<QObject *>();
    QVERIFY(popover);

    QTRY_COMPARE(badge->opacity(), 1.0);
    scene.click(badge);
    QTRY_VERIFY(popover->property("opened").toBool());
    QVERIFY(fixture.watch.popoverOpen());

    // The rows, in the watch's order; a click asks without closing.
    QQuickItem *microphone = nullptr;
    QTRY_VERIFY((microphone = findItem(contentOf(popover), QStringLiteral("window.permission.Microphone"))));
    QVERIFY(findItem(contentOf(popover), QStringLiteral("window.permission.Screen Recording")));
    QVERIFY(!findItem(contentOf(popover), QStringLiteral("window.permission.Accessibility")));
    scene.click(microphone);
    QTRY_COMPARE(fixture.watch.guidanceKey(), QStringLiteral("microphone"));
    QVERIFY(popover->property("opened").toBool());

    // One left: the popover follows; then none: badge and popover go.
    fixture.checks.granted[Permission::microphone] = true;
    fixture.watch.poll();
    QTRY_VERIFY(!findItem(contentOf(popover), QStringLiteral("window.permission.Microphone")));
    QVERIFY(popover->property("opened").toBool());
    fixture.checks.granted[Permission::screenRecording] = true;
    fixture.watch.poll();
    QTRY_VERIFY(!popover->property("opened").toBool());
    QVERIFY(!fixture.watch.popoverOpen());
    QTRY_VERIFY(!badge->isVisible());
}

QTEST_MAIN(TestTopBar)
#include "tst_topbar.moc"
