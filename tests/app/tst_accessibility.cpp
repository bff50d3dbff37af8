// Accessibility trust on Linux: an X11 session whose display has what the
// key listener and synthetic input need. There is no installed copy to
// offer, "reveal" opens the folder of the running binary, and the main
// window asks the window manager for a dark frame.

#include "Platform/DisplaySession.h"
#include "Platform/WindowDecorations.h"
#include "Services/Dictation/HotkeyService.h"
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
    void x11DisplayWithInputExtensionsIsTrusted();
    void noInstalledCopyIsOffered();
    void revealOpensTheBinarysFolder();
    void windowAsksForDarkDecorations();
};

void TestAccessibility::x11DisplayWithInputExtensionsIsTrusted()
{
    // The rig's Xvfb offers what the key listener and synthetic input need.
    QCOMPARE(DisplaySession::kind(), DisplaySession::Kind::x11);
    QVERIFY(DisplaySession::hasInputControl());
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
    WindowDecorations::requestDark(&window);

    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_GTK_THEME_VARIANT")});
    QVERIFY(xprop.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
             QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\""));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
