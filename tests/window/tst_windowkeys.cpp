// The main window's arrow keys as a user meets them, offscreen: in every
// text field (the language search, the key fields, the Rodaz command field,
// the transcript editor) Up and Down stay in the field, the page stays and
// no half-typed key is stored; once no field has the focus they walk the
// tabs again.

#include "../design/QmlScene.h"
#include "FakePermissionChecks.h"
#include "StateFixture.h"
#include "Views/Window/PermissionWatch.h"
#include "Views/Window/WindowNavigation.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

class WindowFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppState *appState MEMBER appState CONSTANT)
    Q_PROPERTY(PermissionWatch *permissionWatch READ permissionWatch CONSTANT)

public:
    WindowFixture()
    {
        appState = states.make();
        appState->setHasCompletedOnboarding(true);
        appState->setGroqKey(QStringLiteral("gsk_valid_key_0123456789"));
        appState->setOpenAIKey(QStringLiteral("sk-valid-openai-key-0123456789"));
        watch.setChecks(&checks);
    }
    PermissionWatch *permissionWatch() { return &watch; }

    StateFixture states;
    AppState *appState = nullptr;
    FakePermissionChecks checks;
    PermissionWatch watch;
};

namespace {

const QByteArray kScene = "Item { width: 1100; height: 720\n"
                          "  property QtObject fixture\n"
                          "  ContentView { objectName: 'window'; anchors.fill: parent\n"
                          "    appState: fixture.appState; rodazCoordinator: null\n"
                          "    permissionWatch: fixture.permissionWatch } }";

// Visible on screen: the item and all its ancestors.
bool onScreen(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isVisible() || up->opacity() < 0.99)
            return false;
    }
    return true;
}

// The first visual descendant of `item` named `name` that is on screen.
QQuickItem *findShown(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && onScreen(item))
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findShown(child, name))
            return found;
    }
    return nullptr;
}

// The text input at or below `item`.
QQuickItem *textInputIn(QQuickItem *item)
{
    if (!item || WindowNavigation::isTextInput(item))
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = textInputIn(child))
            return found;
    }
    return nullptr;
}

} // namespace

class TestWindowKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void arrowKeysStayInTheField_data();
    void arrowKeysStayInTheField();

private:
    QString where(const AppState &state) const
    {
        return QStringLiteral("%1/%2/%3")
            .arg(int(state.currentView()))
            .arg(rawValue(state.settingsTab()), rawValue(state.appMode()));
    }
};

void TestWindowKeys::arrowKeysStayInTheField_data()
{
    QTest::addColumn<QString>("tab");   // the bottom tab to start from
    QTest::addColumn<QString>("mode");  // the working mode on the record screen
    QTest::addColumn<QString>("field"); // the object name of the field (or of its box)

    QTest::newRow("language search") << "Home" << "dictation" << "window.languageSearch";
    QTest::newRow("Groq key field") << "Settings" << "dictation" << "settings.groqKeyField";
    QTest::newRow("Rodaz command field") << "Home" << "rodaz" << "recorder.rodazInput.field";
    QTest::newRow("transcript editor") << "Home" << "dictation" << "recorder.transcript.edit";
    QTest::newRow("language panel search") << "Settings:Language" << "dictation" << "settings.languageSearch";
    QTest::newRow("Rodaz key field") << "Settings:Rodaz" << "dictation" << "settings.rodaz.keyField";
}

void TestWindowKeys::arrowKeysStayInTheField()
{
    QFETCH(QString, tab);
    QFETCH(QString, mode);
    QFETCH(QString, field);

    WindowFixture fixture;
    AppState &state = *fixture.appState;
    state.setSelectedLLMProvider(LLMProvider::openai);
    if (field == QLatin1String("recorder.transcript.edit"))
        state.setLiveTranscript(QStringLiteral("said before"));
    QmlScene scene(kScene, &fixture);
    QVERIFY(scene.ok());
    QQuickItem *window = scene.find("window");
    QVERIFY(window);
    auto *nav = window->property("navigation").value<WindowNavigation *>();
    QVERIFY(nav);
    const QStringList parts = tab.split(QLatin1Char(':'));
    nav->navigateToTab(parts.first());
    if (parts.size() > 1)
        state.setSettingsTab(*fromRawValue<SettingsTab>(parts.at(1)));
    if (mode != QLatin1String("dictation"))
        nav->chooseMode(mode);
    QQuickWindow *view = scene.view();

    if (field == QLatin1String("window.languageSearch")) {
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = findShown(view->contentItem(), QStringLiteral("window.languageChip"))));
        scene.click(chip);
    }
    QQuickItem *input = nullptr;
    QTRY_VERIFY((input = textInputIn(findShown(view->contentItem(), field))));
    // The user is in the field (pages may still be sliding in: focus, not a click).
    QTRY_VERIFY(onScreen(input));
    input->forceActiveFocus();
    QTRY_VERIFY(input->hasActiveFocus());

    const QString before = where(state);
    const QString groqKey = state.groqKey();
    const QString openAIKey = state.openAIKey();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_F);
    QTest::keyClick(view, Qt::Key_R);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(view, key);
        QCoreApplication::processEvents();
        QCOMPARE(where(state), before);
        // The language search hands Down to its list of languages and takes
        // Up back; every other field keeps the arrows.
        if (field != QLatin1String("window.languageSearch"))
            QVERIFY(input->hasActiveFocus());
    }
    QVERIFY(input->hasActiveFocus() || field == QLatin1String("window.languageSearch"));
    QCOMPARE(state.groqKey(), groqKey);
    QCOMPARE(state.openAIKey(), openAIKey);

    // Without a field in focus the keys walk the tabs again.
    QMetaObject::invokeMethod(window, "forceActiveFocus");
    QTRY_VERIFY(!input->hasActiveFocus());
    const QString first = where(state);
    QTest::keyClick(view, parts.first() == QLatin1String("Home") ? Qt::Key_Down : Qt::Key_Up);
    QTRY_VERIFY(where(state) != first);
}

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
