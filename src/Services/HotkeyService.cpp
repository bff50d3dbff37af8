/*
 * Gives the class one lazily built instance and empty bodies for its shortcut calls, so nothing
 * here changes m_isListening.
 */
#include "Services/HotkeyService.h"

#include <QCoreApplication>

// Placeholder until the X11 key layer lands: registers nothing.

HotkeyService::HotkeyService(QObject *parent)
    : QObject(parent)
{
}

HotkeyService *HotkeyService::shared()
{
    // Built on the first call, so the application object must already exist to become its parent.
    static HotkeyService *service = new HotkeyService(QCoreApplication::instance());
    return service;
}

void HotkeyService::start(const KeyboardShortcutCombo &, const std::optional<KeyboardShortcutCombo> &,
                          const std::optional<KeyboardShortcutCombo> &)
{
}

void HotkeyService::stop() {}

void HotkeyService::registerFromDefaults() {}

void HotkeyService::startPolling() {}
