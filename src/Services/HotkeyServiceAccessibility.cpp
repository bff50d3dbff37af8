/*
 * Answers the permission and installed-copy questions with fixed values; only the program path
 * comes from Qt, which needs a live application object.
 */
#include "Services/HotkeyService.h"

#include <QCoreApplication>

// Placeholder until the accessibility layer lands.

bool HotkeyService::hasAccessibilityPermission() { return false; }

void HotkeyService::requestAccessibilityPermission() {}

QString HotkeyService::accessibilityPermissionMessage()
{
    return QStringLiteral("Needed to paste text at your cursor.");
}

QString HotkeyService::currentAppPath() { return QCoreApplication::applicationFilePath(); }

bool HotkeyService::isRunningFromInstalledLocation() { return true; }

// The empty path means no installed copy, in step with the two false answers below.
QString HotkeyService::installedAppPath() { return {}; }

bool HotkeyService::shouldOfferInstalledCopy() { return false; }

bool HotkeyService::openInstalledCopy() { return false; }

void HotkeyService::revealAppInFinder() {}
