#pragma once

#include "Platform/SyntheticInput.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// Rodaz's eyes and hands on the desktop: screenshots for the vision models, a
// short text describing the desktop for every prompt, and keyboard and mouse
// input for the action plans. Only static operations, all synchronous on the
// caller's thread (input blocks for its delays); call them off the main
// thread.
class OSControlService
{
public:
    OSControlService() = delete;

    // The longest side a screenshot may have.
    static constexpr int maxScreenshotSide = 1280;

    // The whole desktop as PNG, scaled to fit maxScreenshotSide; nothing when
    // no picture can be taken.
    static std::optional<QByteArray> captureScreen();
    // Captures as above into Orvel's private temporary folder (see
    // privateTemporaryFolder()) as rodaz_screenshot_<Unix seconds>.png and
    // returns the path; nothing when no picture could be taken or written.
    static std::optional<QString> captureScreenToFile();
    // The PNG of a picture, scaled down to fit maxScreenshotSide when larger.
    static std::optional<QByteArray> screenshotPng(const QImage &picture);

    // Six lines, each ending in a line feed: heading, front application,
    // window title, pointer, desktop size, local time.
    static QString currentOSContext();
    static std::optional<QString> frontmostWindowTitle();
    static std::optional<QString> frontmostAppName();
    // (0, 0) when it cannot be read.
    static QPointF mousePosition();
    static QSizeF screenSize();

    // --- synthetic input, to whatever has the focus -----------------------
    using MouseButton = SyntheticInput::MouseButton;

    // Each character in turn, 20 ms apart.
    static void typeString(const QString &text);
    // A mac key code with modifier flag bits (ModifierFlag), held 50 ms;
    // command acts as Control.
    static void pressKey(quint16 keyCode, quint64 modifiers);
    static void pressShortcut(quint16 keyCode, bool command, bool shift, bool option, bool control);
    static void moveMouse(const QPointF &to);
    // `clickCount` clicks at the point, or where the pointer is; 2 makes a
    // double click, below 1 nothing. Any button but the left one clicks right.
    static void click(const std::optional<QPointF> &at, MouseButton button, int clickCount);
    // Left button down at `from`, moved to `to` over `duration` seconds.
    static void drag(const QPointF &from, const QPointF &to, double duration);

    // A folder only this user can enter (0700), under $XDG_RUNTIME_DIR when
    // there is one, made on first use and removed with everything in it
    // when Orvel quits; empty when none could be made.
    static QString privateTemporaryFolder();
};
