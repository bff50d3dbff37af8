#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// Rodaz's eyes on the desktop: screenshots for the vision models and a short
// text describing the desktop for every prompt. Only static operations, all
// synchronous on the caller's thread; call them off the main thread.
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

    // A folder only this user can enter (0700), under $XDG_RUNTIME_DIR when
    // there is one, made on first use and removed with everything in it
    // when Orvel quits; empty when none could be made.
    static QString privateTemporaryFolder();
};
