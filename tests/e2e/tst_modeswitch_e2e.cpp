// The mode-switch shortcut with the real build/orvel on the rig: Super+Shift+G
// opens the mode picker, which takes the keyboard from the program the user
// was typing in; its keys move and confirm, Escape, the shortcut again or a
// click into another program close it; whenever it closes the focus goes
// back to that program, so the next dictation types there. That holds too
// when the picker is used while a Rodaz approval card has brought Orvel's
// window forward, with or without a window manager.
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "RodazCloudReplies.h"
#include "WitnessProcess.h"
#include "../app/X11Probe.h"
#include "Platform/OverlayWindowSupport.h"

#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTimeout = 20000;
const QString kSwitched = QStringLiteral("[Mode] Switched to ");
const QString kAsked = QStringLiteral("[Rodaz] Calling onPermissionRequest callback");
const QString kArmed = QStringLiteral("[Rodaz] Approval card armed");
const QString kRefused = QStringLiteral("[Rodaz] User responded: shouldExecute=0");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool hasWindowManager()
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// The middle of a window on the screen, wherever a window manager put it.
QPoint centreOf(quint64 window)
{
    QHash<QString, int> values;
    const QStringList lines = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                              QStringLiteral("--shell"), QString::number(window)})
                                  .split(u'\n');
    for (const QString &line : lines)
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return QPoint(values.value(QStringLiteral("X")) + values.value(QStringLiteral("WIDTH")) / 2,
                  values.value(QStringLiteral("Y")) + values.value(QStringLiteral("HEIGHT")) / 2);
}

// The highlighted row's icon and dot are drawn in its mode's colour; the
// other rows' icons are grey.
QRgb colourOf(const QString &mode)
{
    if (mode == QLatin1String("rodaz"))
        return qRgb(0xDF, 0xF0, 0x00);
    if (mode == QLatin1String("command"))
        return qRgb(0x60, 0xA5, 0xFA);
    return qRgb(0xFA, 0xCC, 0x15);
}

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
    void clickIntoAnotherProgramCloses_data();
    void clickIntoAnotherProgramCloses();
    void pickingWhileTheApprovalCardIsUpGivesTheKeyboardBack_data();
    void pickingWhileTheApprovalCardIsUpGivesTheKeyboardBack();

private:
    // Starts openbox for the test when the row asks for a window manager,
    // and puts the keyboard on the witness again.
    void useWindowManager(bool wanted);
    void focusWitness();
    // Presses the shortcut until the picker is on screen and has the keyboard.
    bool openPicker();
    // The picker's window while it is on screen, else 0.
    quint64 pickerWindow() const;
    // The picker is drawn with the row of `mode` highlighted.
    bool showsHighlighted(const QString &mode) const;
    QString storedMode() const;
    static quint64 focus() { return OverlayWindowSupport::focusedWindow(); }

    WitnessProcess m_witness;
    DictatingUser m_user;
    OrvelProcess m_orvel;
    FakeCloudServer m_cloud;
    QTemporaryDir m_speechDir;
    RezFixtures::Utterance m_speech;
    QProcess m_windowManager;
};

void TestModeSwitchE2E::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/rig/with-rig --display");
    QString error;
    QVERIFY2(OrvelProcess::prepareFullRig(m_cloud, QStringLiteral("gsk-e2e-rig-key"), &error), qPrintable(error));
    m_speech = RezFixtures::speak(m_speechDir.path(), 3, 0.4, &error);
    QVERIFY2(!m_speech.samples.isEmpty(), qPrintable(error));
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
    // The rig has no window manager to hand the keyboard back after a test
    // that left the picker open; the user puts it on the witness.
    m_witness.send(QStringLiteral("focus"));
    QVERIFY(m_user.focus(m_witness.window()));
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QVERIFY(m_witness.clearEditor());
    QTRY_VERIFY(m_witness.text().isEmpty());
}

void TestModeSwitchE2E::cleanup()
{
    m_user.letGoOfEverything();
    m_orvel.stopAfterTest();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
        // openbox leaves its mark on the root window behind; without it the
        // next test sees a display with no window manager, as it is.
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                      QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        QTRY_VERIFY(!hasWindowManager());
    }
}

void TestModeSwitchE2E::useWindowManager(bool wanted)
{
    if (!wanted)
        return;
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(m_windowManager.waitForStarted(), "openbox is needed (Debian package openbox)");
    QTRY_VERIFY_WITH_TIMEOUT(hasWindowManager(), kTimeout);
    focusWitness();
}

void TestModeSwitchE2E::focusWitness()
{
    if (hasWindowManager())
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(m_witness.window())});
    else
        QVERIFY(m_user.focus(m_witness.window()));
    QTRY_COMPARE_WITH_TIMEOUT(focus(), quint64(m_witness.window()), kTimeout);
}

bool TestModeSwitchE2E::openPicker()
{
    m_user.pressModeSwitch();
    return OrvelProcess::serveUntil([this] { return pickerWindow() != 0 && focus() == pickerWindow(); }, 30000);
}

quint64 TestModeSwitchE2E::pickerWindow() const
{
    const auto info = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel mode picker"));
    return info && info->viewable ? info->id : 0;
}

bool TestModeSwitchE2E::showsHighlighted(const QString &mode) const
{
    const auto info = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel mode picker"));
    if (!info || !info->viewable)
        return false;
    const QRect g = info->geometry;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
    int drawn[3] = {};
    const QStringList modes{QStringLiteral("dictation"), QStringLiteral("rodaz"), QStringLiteral("command")};
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            for (int i = 0; i < 3; ++i) {
                const QRgb c = colourOf(modes[i]);
                if (qAbs(qRed(pixel) - qRed(c)) + qAbs(qGreen(pixel) - qGreen(c)) + qAbs(qBlue(pixel) - qBlue(c)) <= 12)
                    ++drawn[i];
            }
        }
    }
    // At least the 8-point dot, and no other row in colour.
    const int wanted = int(modes.indexOf(mode));
    for (int i = 0; i < 3; ++i) {
        if ((i == wanted) != (drawn[i] >= 40))
            return false;
    }
    return true;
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
    QTRY_VERIFY(showsHighlighted(QStringLiteral("dictation")));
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

    // The shortcut opens it again on the mode now current; Escape closes it
    // and changes nothing.
    QVERIFY2(openPicker(), "the picker did not open a second time");
    QCOMPARE(pickerWindow(), picker);
    QTRY_VERIFY(showsHighlighted(mode));
    m_user.pressEscape();
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QCOMPARE(storedMode(), mode);
}

void TestModeSwitchE2E::clickIntoAnotherProgramCloses_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// No compositor, so no veil under the picker: a click on the program beside
// it closes the picker as Escape does, and the mode stays.
void TestModeSwitchE2E::clickIntoAnotherProgramCloses()
{
    QFETCH(bool, windowManager);
    useWindowManager(windowManager);
    QVERIFY2(openPicker(), "the mode-switch shortcut did not open the picker with the keyboard");
    m_user.tap(QStringLiteral("Down"));
    m_user.tap(QStringLiteral("Down"));
    QTRY_VERIFY(showsHighlighted(QStringLiteral("command")));

    m_user.click(centreOf(m_witness.window()));
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QCOMPARE(storedMode(), QStringLiteral("dictation"));
    QCOMPARE(m_orvel.matching(kSwitched).size(), 0);
    m_user.tap(QStringLiteral("z"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("z"));
}

void TestModeSwitchE2E::pickingWhileTheApprovalCardIsUpGivesTheKeyboardBack_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// Orvel's window is open behind the program the user types in; a spoken
// Rodaz command brings it forward with the approval card. The user opens
// the picker there and switches to Dictation, which withdraws the card: the
// keyboard goes back to the user's program, not to Orvel's window.
void TestModeSwitchE2E::pickingWhileTheApprovalCardIsUpGivesTheKeyboardBack()
{
    QFETCH(bool, windowManager);
    QString error;
    const QVariantMap settings{{"appMode", "rodaz"}, {"scriptExecutionTrust", "alwaysConfirm"}};
    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error, settings), qPrintable(error + '\n' + m_orvel.output()));
    std::optional<X11Probe::WindowInfo> main;
    QTRY_VERIFY_WITH_TIMEOUT((main = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel")))
                                 && main->viewable,
                             kTimeout);
    useWindowManager(windowManager);
    focusWitness();

    QVERIFY2(speakRodazCommand(m_orvel, m_user, m_speech.wavPath, &error), qPrintable(error));
    QVERIFY(m_orvel.waitForLine(kAsked, kTimeout));
    QVERIFY(m_orvel.waitForLine(kArmed, kTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(focus(), main->id, kTimeout);

    QVERIFY2(openPicker(), "the mode-switch shortcut did not open the picker with the keyboard");
    QTRY_VERIFY(showsHighlighted(QStringLiteral("rodaz")));
    m_user.tap(QStringLiteral("Up"));
    m_user.tap(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);
    QVERIFY(m_orvel.waitForLine(kRefused, kTimeout));
    QTRY_COMPARE(storedMode(), QStringLiteral("dictation"));

    QTRY_COMPARE_WITH_TIMEOUT(focus(), quint64(m_witness.window()), kTimeout);
    // And it stays there: nothing of Orvel's takes it back a moment later.
    const QString settle = QStringLiteral("y");
    m_user.tap(settle);
    QTRY_COMPARE(m_witness.text(), settle);
    QCOMPARE(focus(), quint64(m_witness.window()));
}

QTEST_MAIN(TestModeSwitchE2E)
#include "tst_modeswitch_e2e.moc"
