// The mode-switch shortcut with the real build/orvel on the rig: Super+Shift+G
// opens the mode picker, which takes the keyboard from the program the user
// was typing in; its keys move and confirm, Escape or the shortcut again
// close it; whenever it closes the focus goes back to that program, so the
// next dictation types there.
#include "DictatingUser.h"
#include "OrvelProcess.h"
#include "WitnessProcess.h"
#include "../app/X11Probe.h"
#include "Platform/OverlayWindowSupport.h"

#include <QSettings>
#include <QtTest>

namespace {

constexpr int kTimeout = 20000;
const QString kSwitched = QStringLiteral("[Mode] Switched to ");

} // namespace

class TestModeSwitchE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keysChooseAndTheFocusGoesBack_data();
    void keysChooseAndTheFocusGoesBack();

private:
    // Presses the shortcut until the picker is on screen and has the keyboard.
    bool openPicker();
    // The picker's window while it is on screen, else 0.
    quint64 pickerWindow() const;
    QString storedMode() const;
    static quint64 focus() { return OverlayWindowSupport::focusedWindow(); }

    WitnessProcess m_witness;
    DictatingUser m_user;
    OrvelProcess m_orvel;
};

void TestModeSwitchE2E::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/rig/with-rig --display");
    QVERIFY2(m_witness.start(), qPrintable(m_witness.log()));
    QVERIFY(m_user.isReady());
}

void TestModeSwitchE2E::init()
{
    QString error;
    QVERIFY2(m_orvel.start({}, &error), qPrintable(error + QLatin1Char('\n') + m_orvel.output()));
    // The user works in another program; Orvel's window is closed.
    std::optional<X11Probe::WindowInfo> main;
    QTRY_VERIFY_WITH_TIMEOUT((main = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel")))
                                 && main->viewable,
                             kTimeout);
    QVERIFY(X11Probe::requestClose(main->id));
    QTRY_VERIFY_WITH_TIMEOUT(!X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel"))->viewable,
                             kTimeout);
    m_witness.send(QStringLiteral("focus"));
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    m_witness.send(QStringLiteral("clear"));
    QTRY_VERIFY(m_witness.text().isEmpty());
}

void TestModeSwitchE2E::cleanup()
{
    m_user.letGoOfEverything();
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Orvel's output:\n" << m_orvel.output();
    m_orvel.stop();
}

bool TestModeSwitchE2E::openPicker()
{
    return OrvelProcess::pressUntilSeen([this] { m_user.pressModeSwitch(); },
                                        [this] { return pickerWindow() != 0 && focus() == pickerWindow(); }, {},
                                        5000);
}

quint64 TestModeSwitchE2E::pickerWindow() const
{
    const auto info = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel mode picker"));
    return info && info->viewable ? info->id : 0;
}

QString TestModeSwitchE2E::storedMode() const
{
    return QSettings(m_orvel.settingsPath(), QSettings::IniFormat).value(QStringLiteral("appMode")).toString();
}

void TestModeSwitchE2E::keysChooseAndTheFocusGoesBack_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("switchedTo"); // empty: no switch
    QTest::newRow("Down, Return") << QStringList{"Down", "Return"} << "rodaz" << "Rodaz";
    QTest::newRow("Tab twice, Return") << QStringList{"Tab", "Tab", "Return"} << "command" << "LLM";
    QTest::newRow("Up wraps to the last row") << QStringList{"Up", "Return"} << "command" << "LLM";
    QTest::newRow("Down past the last row wraps") << QStringList{"Up", "Down", "Down", "Return"} << "rodaz"
                                                  << "Rodaz";
    QTest::newRow("Return on the current mode") << QStringList{"Return"} << "dictation" << "";
    QTest::newRow("Escape changes nothing") << QStringList{"Down", "Escape"} << "dictation" << "";
    QTest::newRow("the shortcut again closes it") << QStringList{"Down", "shortcut"} << "dictation" << "";
}

void TestModeSwitchE2E::keysChooseAndTheFocusGoesBack()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, mode);
    QFETCH(QString, switchedTo);
    QCOMPARE(storedMode(), QStringLiteral("dictation"));

    QVERIFY2(openPicker(), "the mode-switch shortcut did not open the picker with the keyboard");
    const quint64 picker = pickerWindow();
    for (const QString &key : keys) {
        if (key == QLatin1String("shortcut"))
            m_user.pressModeSwitch();
        else
            m_user.tap(key);
    }
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);

    // The keyboard is back where the user was, and the picker's keys never
    // reached that program.
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QCOMPARE(m_witness.text(), QString());
    m_user.tap(QStringLiteral("z"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("z"));

    // The mode changed only on a confirmed change: stored, and said once.
    QTRY_COMPARE(storedMode(), mode);
    const QList<OrvelProcess::LogLine> switches = m_orvel.matching(kSwitched);
    if (switchedTo.isEmpty()) {
        QCOMPARE(switches.size(), 0);
    } else {
        QCOMPARE(switches.size(), 1);
        QVERIFY(switches.constFirst().text.endsWith(kSwitched + switchedTo));
    }

    // The shortcut opens it again; Escape closes it and changes nothing.
    QVERIFY2(openPicker(), "the picker did not open a second time");
    QCOMPARE(pickerWindow(), picker);
    m_user.pressEscape();
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QCOMPARE(storedMode(), mode);
}

QTEST_MAIN(TestModeSwitchE2E)
#include "tst_modeswitch_e2e.moc"
