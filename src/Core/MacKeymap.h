#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Shortcuts and action plans keep macOS virtual key codes. This is the one
// table between those codes, X keysyms (plain numbers, no X headers here) and
// the names shown to the user.
namespace MacKeymap {

struct Key {
    quint16 macCode;
    quint32 keysym; // 0 when X has no keysym for the key (Fn)
    const char *name; // shown name on Linux
};

std::optional<Key> fromMacCode(quint16 macCode);
// The first mac code whose keysym matches (letters match either case).
std::optional<Key> fromKeysym(quint32 keysym);

} // namespace MacKeymap
