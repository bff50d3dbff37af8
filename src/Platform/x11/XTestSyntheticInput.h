#pragma once

#include "Platform/SyntheticInput.h"
#include "Platform/x11/X11Support.h"

#include <QHash>

#include <chrono>
#include <mutex>

// Synthetic input through the XTEST extension on a connection of its own.
//
// Characters are typed by keysym, not by key: a character whose keysym sits
// on the first level of a key of the active layout is typed with that key;
// any other (capitals, accents, emoji, CJK, combining marks) is bound for the
// moment to a keycode that carries no keysym (every column, so neither Shift
// nor the layout group changes it) and typed with it. Bound keycodes are kept
// and reused for the same keysym. A keycode is rebound only once the focused
// program has read its last press with the old keysym: it answers a ping
// only after the events sent before it. A program that takes no pings gets
// a fixed time instead.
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
    // All below run with m_mutex held.
    bool ensureOpen() const;
    void reloadMap();
    void sendKey(int keycode, bool press);
    void releaseHeld(const QList<int> &alsoKeycodes);
    int keycodeForTyping(quint32 keysym, bool firstLevelAllowed);
    int bindSpareKeycode(quint32 keysym);
    bool focusedProgramCaughtUp();
    void moveTo(const QPointF &point);
    void button(int number, bool press);

    mutable std::mutex m_mutex;
    mutable X11::Display *m_display = nullptr;
    X11::KeyboardMap m_map;
    QHash<int, quint32> m_bound; // spare keycode -> keysym bound by Orvel
    QHash<int, std::chrono::steady_clock::time_point> m_lastTyped;
    // When the last answered ping went out: keys typed before it are read.
    std::chrono::steady_clock::time_point m_caughtUpTo = std::chrono::steady_clock::time_point::min();
    unsigned long m_silentWindow = 0; // took pings once but did not answer in time
    long m_pingSerial = 0;
};
