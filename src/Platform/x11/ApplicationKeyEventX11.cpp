#include "Platform/GlobalKeyListener.h"

#include "Core/MacKeymap.h"
#include "Platform/x11/X11Support.h"

#include <QKeyEvent>

// On X11, Qt's native virtual key is the keysym of the key.
std::optional<GlobalKeyEvent> GlobalKeyEvent::fromApplicationEvent(const QKeyEvent &event)
{
    const bool press = event.type() == QEvent::KeyPress;
    if (!press && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    const quint32 keysym = event.nativeVirtualKey();
    const auto key = MacKeymap::fromKeysym(keysym);

    GlobalKeyEvent result;
    result.keyCode = key ? key->macCode : kUnknownKey;
    result.isRepeat = event.isAutoRepeat();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        result.modifierFlags |= ModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        result.modifierFlags |= ModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        result.modifierFlags |= ModifierFlag::option;
    if (modifiers & Qt::MetaModifier)
        result.modifierFlags |= ModifierFlag::command;

    if (const auto bit = KeyboardShortcutCombo::modifierFlag(result.keyCode)) {
        // The modifiers Qt gives are those after the event for a press; make
        // the key's own bit follow the key either way.
        result.type = Type::flagsChanged;
        result.modifierKeyDown = press;
        if (press)
            result.modifierFlags |= *bit;
        else
            result.modifierFlags &= ~*bit;
        return result;
    }
    if (!press) {
        result.type = Type::keyUp;
        return result;
    }
    result.type = Type::keyDown;
    result.charactersIgnoringModifiers = X11::keyCharacters(keysym);
    return result;
}
