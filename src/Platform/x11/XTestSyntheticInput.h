#pragma once

#include "Platform/SyntheticInput.h"
#include "Platform/x11/X11Support.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <mutex>
#include <optional>

// Synthetic input through the XTEST extension on a connection of its own.
//
// Characters are typed by keysym, not by key: a character that a key of the
// active layout types on its own or with Shift is typed with that key; any
// other (accents, emoji, Devanagari, CJK, combining marks) goes through a
// keycode that carries no keysym of the layout, bound for the moment to the
// character alone (one level, so neither Shift nor the layout group changes
// it). Bound keycodes are kept and reused for the same keysym.
//
// Programs look a key's keysym up when they read or handle the key, not
// when it was sent: a key still unread when its keycode is bound anew gets
// the new keysym. Xlib fetches the changed part of the map once it has read
// a change notice, and forgets a notice that arrives while it is fetching an
// earlier one; Tk then looks the keys up with the stale map, since it does
// so as it reads them, before it handles the notices read with them.
// So a text is planned whole before any key goes out: everything a stretch
// of it needs is bound at once, with one change notice, before its first key,
// and no keycode changes while the stretch is typed. A text that needs more
// keycodes than there are is typed in several stretches, and the keyboard map
// changes between two only once the focused program has read the keys before:
// it answers a ping only after the events sent before it; a program that
// takes no pings is given a time to settle instead.
//
// The keycodes bound are listed on the root window, so that Orvel started
// again in the same session takes them up instead of finding them taken.
class XTestSyntheticInput final : public SyntheticInput
{
public:
    XTestSyntheticInput() = default;
    ~XTestSyntheticInput() override;

    bool isAvailable() const override;
    bool pressKey(quint16 macKeyCode, quint64 modifiers, std::chrono::milliseconds hold) override;
    bool typeText(const QString &text, std::chrono::milliseconds perCharacter) override;
    bool releaseHeldModifiers() override;
    bool isKeyboardHeldElsewhere() override;
    std::optional<QPointF> pointerPosition() override;
    bool moveMouse(const QPointF &to) override;
    bool click(const std::optional<QPointF> &at, MouseButton button, int count) override;
    bool drag(const QPointF &from, const QPointF &to, double seconds) override;

private:
    struct Stroke {
        int keycode = 0;
        bool shift = false;
    };
    // The keys of one stretch of text, with the keycodes bound for it first.
    struct Stretch {
        QHash<int, quint32> bindings; // keycode -> keysym
        QList<Stroke> strokes;
    };

    // All below run with m_mutex held.
    bool ensureOpen() const;
    void reloadMap();
    void sendKey(int keycode, bool press);
    void sendStroke(const Stroke &stroke);
    void releaseHeld(const QList<int> &alsoKeycodes);
    // What the layout's keys type as they are (Shift or not), for typing.
    QHash<quint32, Stroke> layoutStrokes(bool shiftAllowed);
    std::optional<QList<Stretch>> plan(const QList<quint32> &keysyms, const QHash<quint32, Stroke> &layout) const;
    bool bind(const QHash<int, quint32> &bindings);
    void takeUpEarlierBindings();
    void listBindings();
    void waitUntilTypedKeysAreRead();
    bool focusedProgramCaughtUp(unsigned long focus);
    unsigned long inputFocus();
    void noteSent();
    void moveTo(const QPointF &point);
    void button(int number, bool press);

    mutable std::mutex m_mutex;
    mutable X11::Display *m_display = nullptr;
    X11::KeyboardMap m_map;
    QHash<int, quint32> m_bound; // spare keycode -> keysym bound by Orvel
    bool m_tookUpEarlier = false;
    QHash<int, quint64> m_lastUse; // spare keycode -> when it was last typed (a count)
    quint64 m_uses = 0;
    // The last key sent, and where the focus was then.
    std::chrono::steady_clock::time_point m_lastSent = std::chrono::steady_clock::time_point::min();
    unsigned long m_lastFocus = 0;
    // When the last answered ping went out: keys sent before it are read.
    std::chrono::steady_clock::time_point m_caughtUpTo = std::chrono::steady_clock::time_point::min();
    unsigned long m_silentWindow = 0; // took pings once but did not answer in time
    long m_pingSerial = 0;
};
