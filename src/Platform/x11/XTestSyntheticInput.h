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
// and reused for the same keysym; a keycode is rebound only when it was last
// typed long enough ago that applications have read it with its old keysym.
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
    void moveTo(const QPointF &point);
    void button(int number, bool press);

    mutable std::mutex m_mutex;
    mutable X11::Display *m_display = nullptr;
    X11::KeyboardMap m_map;
    QHash<int, quint32> m_bound; // spare keycode -> keysym bound by Orvel
    QHash<int, std::chrono::steady_clock::time_point> m_lastTyped;
};
