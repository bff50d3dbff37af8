#include "Services/Dictation/HotkeyService.h"

#include "Core/Logging.h"
#include "Platform/DisplaySession.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

// Accessibility trust and the installed-copy helpers, on Linux.
//
// Trust is what the global key listener and synthetic typing need: an X11
// display with the extensions they use (DisplaySession). There is nobody to
// ask for it, so a request only checks again. Linux has no "Applications copy" that holds
// the trust, so the running binary is always the one to use and the offer to
// switch never appears.

bool HotkeyService::hasAccessibilityPermission()
{
    return DisplaySession::hasInputControl();
}

void HotkeyService::requestAccessibilityPermission()
{
    hasAccessibilityPermission();
}

QString HotkeyService::accessibilityPermissionMessage()
{
    if (shouldOfferInstalledCopy())
        return QStringLiteral("Accessibility is granted per app copy. Open the Applications copy to use the "
                              "permission you already enabled.");
    return QStringLiteral("Needed to paste text at your cursor.");
}

QString HotkeyService::currentAppPath()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// The running binary is the only copy there is.
bool HotkeyService::isRunningFromInstalledLocation() { return true; }

QString HotkeyService::installedAppPath() { return {}; }

bool HotkeyService::shouldOfferInstalledCopy()
{
    return !isRunningFromInstalledLocation() && !installedAppPath().isEmpty();
}

bool HotkeyService::openInstalledCopy()
{
    const QString path = installedAppPath();
    if (path.isEmpty())
        return false;
    // True only when the copy is actually starting: the caller quits on true.
    if (!QProcess::startDetached(path, {})) {
        qCInfo(lcHotkeys).noquote() << QStringLiteral("[HotkeyService] Failed to open installed copy: %1")
                                           .arg(QStringLiteral("cannot start %1").arg(path));
        return false;
    }
    return true;
}

void HotkeyService::revealAppInFinder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
}
