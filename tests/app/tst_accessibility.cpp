// Accessibility trust on Linux: an X11 session whose display has XTEST and
// RECORD; Wayland or no display means no trust. There is no installed copy
// to offer, and "reveal" opens the folder of the running binary.

#include "Platform/DisplaySession.h"
#include "Services/HotkeyService.h"
#include "UrlRecorder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QWindow>

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionKind_data();
    void sessionKind();
    void x11DisplayWithInputExtensionsIsTrusted();
    void noInstalledCopyIsOffered();
    void revealOpensTheBinarysFolder();
    void windowAsksForDarkDecorations();
};

void TestAccessibility::sessionKind_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<DisplaySessionKind>("kind");
    QTest::newRow("X11") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << DisplaySessionKind::x11;
    QTest::newRow("X11, no session type") << QStringList{"DISPLAY=:1"} << DisplaySessionKind::x11;
    QTest::newRow("Wayland with XWayland")
        << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << DisplaySessionKind::wayland;
    QTest::newRow("Wayland session type")
        << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=wayland"} << DisplaySessionKind::wayland;
    QTest::newRow("no display") << QStringList{"XDG_SESSION_TYPE=tty"} << DisplaySessionKind::none;
    QTest::newRow("empty DISPLAY") << QStringList{"DISPLAY="} << DisplaySessionKind::none;
}

void TestAccessibility::sessionKind()
{
    QFETCH(QStringList, environment);
    QFETCH(DisplaySessionKind, kind);
    QProcessEnvironment env;
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QCOMPARE(DisplaySession::detect(env), kind);
}

void TestAccessibility::x11DisplayWithInputExtensionsIsTrusted()
{
    // The rig's Xvfb offers XTEST and RECORD.
    QCOMPARE(DisplaySession::current(), DisplaySessionKind::x11);
    QVERIFY(HotkeyService::hasAccessibilityPermission());
    HotkeyService::requestAccessibilityPermission();
    QVERIFY(HotkeyService::hasAccessibilityPermission());
    QCOMPARE(HotkeyService::accessibilityPermissionMessage(), QStringLiteral("Needed to paste text at your cursor."));
}

void TestAccessibility::noInstalledCopyIsOffered()
{
    QVERIFY(HotkeyService::isRunningFromInstalledLocation());
    QVERIFY(HotkeyService::installedAppPath().isEmpty());
    QVERIFY(!HotkeyService::shouldOfferInstalledCopy());
    QVERIFY(!HotkeyService::openInstalledCopy());
    QCOMPARE(HotkeyService::currentAppPath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

void TestAccessibility::revealOpensTheBinarysFolder()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    HotkeyService::revealAppInFinder();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath())});
}

void TestAccessibility::windowAsksForDarkDecorations()
{
    QWindow window;
    window.resize(200, 100);
    window.show();
    DisplaySession::requestDarkDecorations(&window);

    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_GTK_THEME_VARIANT")});
    QVERIFY(xprop.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
             QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\""));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
