// The mode-switch shortcut with the real build/orvel on the rig: Super+Shift+G
// opens the mode picker, which takes the keyboard from the program the user
// was typing in; its keys move and confirm, Escape or the shortcut again
// close it, a click into another program confirms; whenever it closes the
// focus goes back to that program, so the next dictation types there.
#include "DictatingUser.h"
#include "OrvelProcess.h"
#include "WitnessProcess.h"
#include "../app/X11Probe.h"
#include "Platform/OverlayWindowSupport.h"

#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QtTest>

namespace {

constexpr int kTimeout = 20000;
const QString kSwitched = QStringLiteral("[Mode] Switched to ");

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
    void clickIntoAnotherProgramConfirms();

private:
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

void TestModeSwitchE2E::clickIntoAnotherProgramConfirms()
{
    QVERIFY2(openPicker(), "the mode-switch shortcut did not open the picker with the keyboard");
    m_user.tap(QStringLiteral("Down"));
    m_user.tap(QStringLiteral("Down"));
    QTRY_VERIFY(showsHighlighted(QStringLiteral("command")));

    // The witness lies at (100, 100), away from the centred picker.
    m_user.click(QPoint(150, 150));
    QTRY_VERIFY_WITH_TIMEOUT(pickerWindow() == 0, kTimeout);
    QTRY_COMPARE(storedMode(), QStringLiteral("command"));
    QCOMPARE(m_orvel.matching(kSwitched).size(), 1);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    m_user.tap(QStringLiteral("z"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("z"));
}

QTEST_MAIN(TestModeSwitchE2E)
#include "tst_modeswitch_e2e.moc"
