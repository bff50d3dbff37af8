// The real build/orvel on the rig, as a user who cannot use the pointer
// meets it: through the keyboard and a screen reader's view of the
// accessibility bus (AT-SPI). On every page of the main window and on the
// first-run screens each control the user can act on has a role and a name,
// and Tab visits them one after another in reading order.

#include "AccessibilityBus.h"
#include "OrvelProcess.h"
#include "UserKeyboard.h"
#include "../app/X11Probe.h"

#include <QTest>

namespace {

// A tab stop as the user meets it: its name and role.
using Stop = std::pair<QString, QString>;

QString show(const QList<Stop> &stops)
{
    QStringList parts;
    for (const auto &[name, role] : stops)
        parts << QStringLiteral("\"%1\" (%2)").arg(name, role);
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestKeyboardAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void mainWindowPages_data();
    void mainWindowPages();
    void firstRunScreens();

private:
    bool launch(OrvelProcess::Profile profile);
    // Presses Tab until the focus comes back to where the walk began (or
    // `limit` presses), waiting after each press for the focus to move.
    QList<Stop> walk(int limit = 60);
    void tab();
    // Tabs on until `name` has the focus, then presses `key` on it.
    bool tabToAndPress(const QString &name, const QString &key = QStringLiteral("Return"));
    // Every control that can be acted on has a role and a name; every one is
    // a tab stop or a member of a group one of whose members is.
    void checkEveryControlIsReachable(const QList<Stop> &visited);
    // Waits until a control named `name` shows.
    bool shows(const QString &name);

    OrvelProcess m_orvel;
    std::unique_ptr<AccessibilityBus> m_bus;
    UserKeyboard m_keys;
};

void TestKeyboardAccess::init()
{
    QVERIFY(m_keys.isOpen());
}

void TestKeyboardAccess::cleanup()
{
    m_bus.reset();
    m_orvel.stop();
}

bool TestKeyboardAccess::launch(OrvelProcess::Profile profile)
{
    QString error;
    // Qt speaks on the accessibility bus when a screen reader runs; the rig
    // has none, so Orvel is told to all the same.
    if (!m_orvel.start({QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")}, &error, {}, profile)) {
        qWarning().noquote() << error << m_orvel.output();
        return false;
    }
    std::optional<X11Probe::WindowInfo> window;
    if (!OrvelProcess::serveUntil([&] {
            window = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel"));
            return window && window->viewable;
        }, 30000)) {
        qWarning() << "no main window";
        return false;
    }
    if (!m_keys.focusWindow(window->id))
        return false;
    m_bus = std::make_unique<AccessibilityBus>();
    return OrvelProcess::serveUntil([&] { return m_bus->findApplication(m_orvel.processId()); }, 30000);
}

void TestKeyboardAccess::tab()
{
    m_keys.tap(QStringLiteral("Tab"));
}

QList<Stop> TestKeyboardAccess::walk(int limit)
{
    QList<Stop> stops;
    AccessibilityBus::Node first;
    AccessibilityBus::Node last = m_bus->focused();
    for (int i = 0; i < limit; ++i) {
        tab();
        AccessibilityBus::Node now;
        // The focus moves once Orvel has handled the key; a loaded machine
        // may take a while, and the same control may stay focused only when
        // it is the one stop there is.
        OrvelProcess::serveUntil([&] {
            now = m_bus->focused();
            return !now.role.isEmpty()
                && (now.name != last.name || now.role != last.role || now.extents != last.extents);
        }, 15000);
        if (now.role.isEmpty())
            break;
        // Round again at the first stop. Its place on the screen is no
        // witness: the page scrolls to show the focused control, and may
        // still be moving when the focus lands.
        if (i > 0 && now.name == first.name && now.role == first.role && now.extents.size() == first.extents.size())
            break;
        if (i == 0)
            first = now;
        stops.append({now.name, now.role});
        last = now;
    }
    return stops;
}

bool TestKeyboardAccess::tabToAndPress(const QString &name, const QString &key)
{
    for (int i = 0; i < 60 && m_bus->focused().name != name; ++i) {
        const AccessibilityBus::Node before = m_bus->focused();
        tab();
        OrvelProcess::serveUntil([&] {
            const AccessibilityBus::Node now = m_bus->focused();
            return now.name != before.name || now.extents != before.extents;
        }, 15000);
    }
    if (m_bus->focused().name != name)
        return false;
    m_keys.tap(key);
    return true;
}

bool TestKeyboardAccess::shows(const QString &name)
{
    return OrvelProcess::serveUntil([&] {
        for (const AccessibilityBus::Node &node : m_bus->read()) {
            if (node.name == name && node.showing)
                return true;
        }
        return false;
    }, 15000);
}

void TestKeyboardAccess::checkEveryControlIsReachable(const QList<Stop> &visited)
{
    const QList<AccessibilityBus::Node> nodes = m_bus->read();
    QSet<int> groupsVisited;
    auto wasVisited = [&](const AccessibilityBus::Node &node) {
        return visited.contains(Stop{node.name, node.role});
    };
    for (const AccessibilityBus::Node &node : nodes) {
        if (node.showing && wasVisited(node))
            groupsVisited.insert(node.parentIndex);
    }
    for (const AccessibilityBus::Node &node : nodes) {
        if (!node.showing || node.depth < 2 || !AccessibilityBus::isActionable(node))
            continue;
        // Controls scrolled out of the window are met on the way, not now.
        if (node.extents.width() <= 0 || node.extents.height() <= 0)
            continue;
        QVERIFY2(!node.role.isEmpty() && node.role != QLatin1String("unknown"),
                 qPrintable(AccessibilityBus::describe(node)));
        QVERIFY2(!node.name.trimmed().isEmpty(),
                 qPrintable(QStringLiteral("a control without a name: ") + AccessibilityBus::describe(node)));
        // A greyed-out control says so, and Tab passes it by.
        if (!node.sensitive)
            continue;
        const bool grouped = node.role == QLatin1String("radio button") || node.role == QLatin1String("list item")
            || node.role == QLatin1String("page tab");
        QVERIFY2(wasVisited(node) || (grouped && groupsVisited.contains(node.parentIndex)),
                 qPrintable(QStringLiteral("Tab never reaches ") + AccessibilityBus::describe(node)
                            + QStringLiteral("; it visits ") + show(visited)));
    }
}

void TestKeyboardAccess::mainWindowPages_data()
{
    QTest::addColumn<QStringList>("keys");      // how the user gets there
    QTest::addColumn<QString>("arrival");       // a control that shows once there
    QTest::addColumn<QList<Stop>>("expected");  // the tab stops in order

    const QString button = QStringLiteral("push button");
    const QString radio = QStringLiteral("radio button");
    const QString tab = QStringLiteral("page tab");
    // The rig has no tray, so the top bar carries the tray's menu.
    const QList<Stop> topBar = {{"Orvel · Home", button}, {"Dictation", radio}, {"English", button},
                                {"Model settings", button}, {"Orvel menu", button}};
    const QList<Stop> topBarOff = {{"Orvel · Home", button}, {"English", button}, {"Model settings", button},
                                   {"Orvel menu", button}};
    const QList<Stop> tabs = {{"Home", tab}, {"History", tab}, {"Settings", tab}, {"Help", tab}};

    // The arrows walk the bottom tabs; "press:<name>" tabs to a control and
    // presses Return on it.
    QTest::newRow("Home") << QStringList{} << "Start recording"
                          << (topBar + QList<Stop>{{"Start recording", button}} + tabs);
    QTest::newRow("History") << QStringList{"Down"} << "History" << (topBarOff + tabs);
    const QList<Stop> rail = {{"Model", tab}, {"Rodaz", tab}, {"Language", tab}, {"Shortcuts", tab}, {"About", tab}};
    QTest::newRow("Settings: Model")
        << QStringList{"Down", "Down"} << "Done"
        << (topBarOff + rail
            + QList<Stop>{{"Rez", radio}, {"Groq API Key", QStringLiteral("password text")},
                          // A stored key is never revealed, so its eye is not offered.
                          {"Test key", button}, {"Audio Input: Default", QStringLiteral("combo box")},
                          {"Silence auto-stop", QStringLiteral("slider")}, {"Reset", button}, {"Done", button}}
            + tabs);
    // From the rail button pressed: the panel, the tabs, the top bar, the rail.
    QTest::newRow("Settings: Rodaz")
        << QStringList{"Down", "Down", "press:Rodaz"} << "Provider"
        << (rail.mid(2)
            + QList<Stop>{{"Provider", tab}, {"Groq", radio},
                          {"Reuses your Groq API key from Model settings", QStringLiteral("link")}, {"Done", button}}
            + tabs + topBarOff + rail.mid(0, 2));
    QTest::newRow("Settings: Language")
        << QStringList{"Down", "Down", "press:Language"} << "Search languages"
        << (rail.mid(3)
            + QList<Stop>{{"Search languages", QStringLiteral("text")}, {"Auto", radio}, {"English", radio},
                          {"Show all 51 languages", button}}
            + tabs + topBarOff + rail.mid(0, 3));
    QTest::newRow("Settings: Shortcuts")
        << QStringList{"Down", "Down", "press:Shortcuts"} << "Tap to change shortcut"
        << (rail.mid(4) + QList<Stop>{{"Tap to change shortcut", button}, {"Tap to change shortcut", button}} + tabs
            + topBarOff + rail.mid(0, 4));
    QTest::newRow("Settings: About")
        << QStringList{"Down", "Down", "press:About"} << "Quit Orvel"
        << (QList<Stop>{{"Reset to Defaults", button}, {"Quit Orvel", button}} + tabs + topBarOff + rail);
    QTest::newRow("Help") << QStringList{"Down", "Down", "Down"} << "Why isn't my microphone working?"
                          << QList<Stop>{};
}

void TestKeyboardAccess::mainWindowPages()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, arrival);
    QFETCH(QList<Stop>, expected);
    QVERIFY(launch(OrvelProcess::Profile::onboarded));
    QVERIFY(shows(QStringLiteral("Start recording")));
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("press:")))
            QVERIFY2(tabToAndPress(key.mid(6)), qPrintable(key));
        else
            m_keys.tap(key);
    }
    QVERIFY2(shows(arrival), qPrintable(arrival));

    const QList<Stop> visited = walk();
    if (!expected.isEmpty())
        QVERIFY2(visited == expected, qPrintable(QStringLiteral("Tab visits ") + show(visited)
                                                 + QStringLiteral("\nexpected ") + show(expected)));
    checkEveryControlIsReachable(visited);
}

void TestKeyboardAccess::firstRunScreens()
{
    QVERIFY(launch(OrvelProcess::Profile::fresh));
    QVERIFY(shows(QStringLiteral("Rez")));
    // The welcome: the engine card is the one control, and choosing it leads on.
    const QList<Stop> welcome = walk();
    QCOMPARE(welcome, (QList<Stop>{{"Rez", QStringLiteral("radio button")}}));
    checkEveryControlIsReachable(welcome);
    m_keys.tap(QStringLiteral("Return"));
    QVERIFY(shows(QStringLiteral("Open Groq Console")));
    auto nodeNamed = [&](const QString &name) {
        for (const AccessibilityBus::Node &node : m_bus->read()) {
            if (node.name == name && node.showing)
                return node;
        }
        return AccessibilityBus::Node();
    };
    // Without a key there is nothing to validate: the button says so.
    const QString validate = QStringLiteral("Validate & Continue");
    QCOMPARE(nodeNamed(validate).role, QStringLiteral("push button"));
    QVERIFY(!nodeNamed(validate).sensitive);
    QVERIFY(nodeNamed(QStringLiteral("Back")).sensitive);
    // The key field has the keys: a typed key lets the user go on.
    for (const char *key : {"g", "s", "k", "underscore", "x"})
        m_keys.tap(QString::fromLatin1(key));
    QVERIFY(OrvelProcess::serveUntil([&] { return nodeNamed(validate).sensitive; }, 15000));
    // The key is never read out, only a mask of it.
    const AccessibilityBus::Node keyField = nodeNamed(QStringLiteral("API Key"));
    QCOMPARE(keyField.role, QStringLiteral("password text"));
    QCOMPARE(keyField.text, QString(5, QChar(0x2022)));
    const QList<Stop> keyScreen = walk();
    // From the field: on round to the back control at the top and down again.
    const QList<Stop> expected = {{"Show key", QStringLiteral("push button")},
                                  {"Validate & Continue", QStringLiteral("push button")},
                                  {"Skip for now", QStringLiteral("push button")},
                                  {"Back", QStringLiteral("push button")},
                                  {"Open Groq Console", QStringLiteral("link")}, {"API Key", QStringLiteral("password text")}};
    QVERIFY2(keyScreen == expected, qPrintable(QStringLiteral("Tab visits ") + show(keyScreen)));

    checkEveryControlIsReachable(keyScreen);
}

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboard_access_e2e.moc"
