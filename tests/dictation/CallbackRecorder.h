#pragma once

#include "Services/Dictation/HotkeyService.h"

#include <QStringList>

// Installs the five action callbacks of the hotkey service, each appending
// its name ("down", "up", "modeSwitch", "rePaste", "escape") to the list.
inline void recordHotkeyCallbacks(HotkeyService *service, QStringList *calls)
{
    calls->clear();
    service->onHotkeyDown = [calls] { calls->append(QStringLiteral("down")); };
    service->onHotkeyUp = [calls] { calls->append(QStringLiteral("up")); };
    service->onModeSwitch = [calls] { calls->append(QStringLiteral("modeSwitch")); };
    service->onRePaste = [calls] { calls->append(QStringLiteral("rePaste")); };
    service->onEscape = [calls] { calls->append(QStringLiteral("escape")); };
}
