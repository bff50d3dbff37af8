/*
 * Translates between macOS key codes and X keysyms through one constant table that also holds the
 * shown names. Both lookups scan it from the top and return a copy of the first matching row, or
 * nothing when no row matches. fromKeysym() first folds some keysyms onto the one the table holds,
 * so the row it returns can carry a different keysym from the one asked for.
 */
#include "Core/MacKeymap.h"

namespace MacKeymap {
namespace {

// macOS virtual key code, X keysym, shown name.
constexpr Key kKeys[] = {
    {0, 0x61, "A"},
    {1, 0x73, "S"},
    {2, 0x64, "D"},
    {3, 0x66, "F"},
    {4, 0x68, "H"},
    {5, 0x67, "G"},
    {6, 0x7a, "Z"},
    {7, 0x78, "X"},
    {8, 0x63, "C"},
    {9, 0x76, "V"},
    {10, 0xa7, "§"},
    {11, 0x62, "B"},
    {12, 0x71, "Q"},
    {13, 0x77, "W"},
    {14, 0x65, "E"},
    {15, 0x72, "R"},
    {16, 0x79, "Y"},
    {17, 0x74, "T"},
    {18, 0x31, "1"},
    {19, 0x32, "2"},
    {20, 0x33, "3"},
    {21, 0x34, "4"},
    {22, 0x36, "6"},
    {23, 0x35, "5"},
    {24, 0x3d, "="},
    {25, 0x39, "9"},
    {26, 0x37, "7"},
    {27, 0x2d, "-"},
    {28, 0x38, "8"},
    {29, 0x30, "0"},
    {30, 0x5d, "]"},
    {31, 0x6f, "O"},
    {32, 0x75, "U"},
    {33, 0x5b, "["},
    {34, 0x69, "I"},
    {35, 0x70, "P"},
    {36, 0xff0d, "Return"},
    {37, 0x6c, "L"},
    {38, 0x6a, "J"},
    {39, 0x27, "'"},
    {40, 0x6b, "K"},
    {41, 0x3b, ";"},
    {42, 0x5c, "\\"},
    {43, 0x2c, ","},
    {44, 0x2f, "/"},
    {45, 0x6e, "N"},
    {46, 0x6d, "M"},
    {47, 0x2e, "."},
    {48, 0xff09, "Tab"},
    {49, 0x20, "Space"},
    {50, 0x60, "`"},
    {51, 0xff08, "Backspace"},
    {53, 0xff1b, "Esc"},
    {54, 0xffec, "Right Super"},
    {55, 0xffeb, "Left Super"},
    {56, 0xffe1, "Left Shift"},
    {57, 0xffe5, "Caps Lock"},
    {58, 0xffe9, "Left Alt"},
    {59, 0xffe3, "Left Ctrl"},
    {60, 0xffe2, "Right Shift"},
    {61, 0xffea, "Right Alt"},
    {62, 0xffe4, "Right Ctrl"},
    {63, 0x0, "Fn"},
    {64, 0xffce, "F17"},
    {65, 0xffae, "Keypad ."},
    {67, 0xffaa, "Keypad *"},
    {69, 0xffab, "Keypad +"},
    {71, 0xff0b, "Clear"},
    {72, 0x1008ff13, "Volume Up"},
    {73, 0x1008ff11, "Volume Down"},
    {74, 0x1008ff12, "Mute"},
    {75, 0xffaf, "Keypad /"},
    {76, 0xff8d, "Keypad Enter"},
    {78, 0xffad, "Keypad -"},
    {79, 0xffcf, "F18"},
    {80, 0xffd0, "F19"},
    {81, 0xffbd, "Keypad ="},
    {82, 0xffb0, "Keypad 0"},
    {83, 0xffb1, "Keypad 1"},
    {84, 0xffb2, "Keypad 2"},
    {85, 0xffb3, "Keypad 3"},
    {86, 0xffb4, "Keypad 4"},
    {87, 0xffb5, "Keypad 5"},
    {88, 0xffb6, "Keypad 6"},
    {89, 0xffb7, "Keypad 7"},
    {90, 0xffd1, "F20"},
    {91, 0xffb8, "Keypad 8"},
    {92, 0xffb9, "Keypad 9"},
    {96, 0xffc2, "F5"},
    {97, 0xffc3, "F6"},
    {98, 0xffc4, "F7"},
    {99, 0xffc0, "F3"},
    {100, 0xffc5, "F8"},
    {101, 0xffc6, "F9"},
    {103, 0xffc8, "F11"},
    {105, 0xffca, "F13"},
    {106, 0xffcd, "F16"},
    {107, 0xffcb, "F14"},
    {109, 0xffc7, "F10"},
    {111, 0xffc9, "F12"},
    {113, 0xffcc, "F15"},
    {114, 0xff6a, "Help"},
    {115, 0xff50, "Home"},
    {116, 0xff55, "PageUp"},
    {117, 0xffff, "Forward Delete"},
    {118, 0xffc1, "F4"},
    {119, 0xff57, "End"},
    {120, 0xffbf, "F2"},
    {121, 0xff56, "PageDown"},
    {122, 0xffbe, "F1"},
    {123, 0xff51, "Left"},
    {124, 0xff53, "Right"},
    {125, 0xff54, "Down"},
    {126, 0xff52, "Up"},
};

} // namespace

// A code without a row, such as 52, gives nothing. A found row can still have keysym 0: code 63
// gives Fn, so a caller that needs a real keysym has to check for that.
std::optional<Key> fromMacCode(quint16 macCode)
{
    for (const Key &key : kKeys) {
        if (key.macCode == macCode)
            return key;
    }
    return std::nullopt;
}

std::optional<Key> fromKeysym(quint32 keysym)
{
    // Zero stands for "no keysym" in the Fn row. Without this return the search would match that
    // row and report a missing keysym as Fn.
    if (keysym == 0)
        return std::nullopt;
    // The table holds letters by their lower-case keysym, 0x20 above the upper-case one: 0x41
    // becomes 0x61 and finds A, code 0. Shifted signs are not folded, so 0x21 (!) has no row and
    // gives nothing.
    if (keysym >= 0x41 && keysym <= 0x5a) // upper-case Latin letters share the key
        keysym += 0x20;
    // This keysym has no row of its own; as 0xffea it finds Right Alt, code 61.
    if (keysym == 0xfe03) // ISO_Level3_Shift is the right Alt key on many layouts
        keysym = 0xffea;
    for (const Key &key : kKeys) {
        if (key.keysym == keysym)
            return key;
    }
    return std::nullopt;
}

} // namespace MacKeymap
