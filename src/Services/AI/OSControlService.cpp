/*
 * Takes pictures of the desktop, describes it in words and sends it synthetic keys and mouse
 * actions. A picture goes from ScreenCapture through screenshotPng, which shrinks and encodes it;
 * captureScreenToFile writes those same bytes into a private folder. The description is put
 * together from WindowInfo queries and the clock, with fixed fallbacks for what cannot be read.
 * Input calls go to the shared SyntheticInput once delays, modifier bits and button are settled.
 * The temporary folder is the one thing kept between calls.
 */
#include "Services/AI/OSControlService.h"

#include "Core/Logging.h"
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/ScreenCapture.h"
#include "Platform/WindowInfo.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString unknown = QStringLiteral("Unknown");

// A coordinate in its shortest form, always with a fraction: 512.0, 384.5.
QString decimal(double value)
{
    // 'f' rules out exponents, so a finite result without a point is a whole number: 1280 gives
    // "1280" and then "1280.0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString pair(double first, double second)
{
    return u'(' + decimal(first) + QStringLiteral(", ") + decimal(second) + u')';
}

// Now in the user's locale: the short date and the time with seconds but
// without a time zone.
QString localTime()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Cuts the zone marker out of the format: "h:mm:ss AP t" becomes "h:mm:ss AP " and is trimmed
    // below. The lookarounds spare a t that touches a letter or a quote, as in literal words of a
    // locale's format.
    timeFormat.replace(QRegularExpression(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])\\s*")), QStringLiteral(" "));
    return locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(", ")
           + locale.toString(now.time(), timeFormat.trimmed());
}

} // namespace

// --- screenshots -----------------------------------------------------------------

std::optional<QByteArray> OSControlService::screenshotPng(const QImage &picture)
{
    if (picture.isNull())
        return std::nullopt;
    QImage image = picture;
    const int longest = std::max(picture.width(), picture.height());
    if (longest > maxScreenshotSide) {
        // One factor for both sides keeps the proportions: 3840 x 2160 gives 1/3 and so 1280 x
        // 720. The lower bound of 1 matters for very thin pictures, where a side of 5000 x 1 would
        // round to 0 and leave an image without pixels.
        const double factor = double(maxScreenshotSide) / longest;
        const QSize size(std::max(1, qRound(picture.width() * factor)), std::max(1, qRound(picture.height() * factor)));
        // Drawn smoothly into a new picture of the new size.
        image = QImage(size, QImage::Format_RGB32);
        // Lives only in this block, so painting has ended before the image is handed to the
        // writer.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

std::optional<QByteArray> OSControlService::captureScreen()
{
    // Captured straight into memory: no file ever holds the picture.
    return screenshotPng(ScreenCapture::grabDesktop());
}

std::optional<QString> OSControlService::captureScreenToFile()
{
    const std::optional<QByteArray> png = captureScreen();
    if (!png)
        return std::nullopt;

    const auto fail = [](const QString &reason) -> std::optional<QString> {
        qCInfo(lcOSControl).noquote() << QStringLiteral("[OSControl] Failed to write screenshot: %1").arg(reason);
        return std::nullopt;
    };
    const QString folder = privateTemporaryFolder();
    if (folder.isEmpty())
        return fail(QStringLiteral("no private temporary folder could be made"));

    // The name changes once a second. Captures within the same second share a path, and the later
    // one replaces the earlier.
    const QString path = QStringLiteral("%1/rodaz_screenshot_%2.png").arg(folder).arg(QDateTime::currentSecsSinceEpoch());
    QFile file(path);
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The permissions given to open() apply when the file is created, so a new file is never
    // readable by others, not even briefly; setPermissions() covers a file that was already there.
    // The flush belongs to the test because write() may only fill a buffer, and a full disk can
    // show up as late as that.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) || !file.setPermissions(ownerOnly)
        || file.write(*png) != png->size() || !file.flush()) {
        // Read before remove(), which can replace the file's error with its own outcome. Removing
        // the file leaves no partial picture behind.
        const QString reason = file.errorString();
        file.remove();
        return fail(reason);
    }
    return path;
}

QString OSControlService::privateTemporaryFolder()
{
    // Runs on the first call only, and C++ makes other threads wait for it to finish. Its outcome
    // is kept for the whole process, a failure included. The static owner deletes the folder when
    // it is destroyed at normal exit, so paths handed out earlier end with it.
    static const std::unique_ptr<QTemporaryDir> folder = []() -> std::unique_ptr<QTemporaryDir> {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
            auto dir = std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/orvel-XXXXXX"));
            if (dir->isValid())
                return dir;
        }
        // Reached when the runtime folder is unset, is not a directory or refuses a new folder;
        // this one goes to the system's temporary location.
        auto dir = std::make_unique<QTemporaryDir>();
        return dir->isValid() ? std::move(dir) : nullptr;
    }();
    return folder ? folder->path() : QString();
}

// --- the desktop in words ---------------------------------------------------------

QString OSControlService::currentOSContext()
{
    // Asked once for both lines, so the application and the title belong to the same window even
    // if the focus moves meanwhile.
    const std::optional<WindowInfo::FrontWindow> front = WindowInfo::frontWindow();
    const std::optional<QString> appName = front ? front->applicationName : std::nullopt;
    const std::optional<QString> title = front ? front->title : std::nullopt;
    const QPointF mouse = mousePosition();
    const QSizeF screen = screenSize();

    QString text = QStringLiteral("--- OS Context ---\n");
    text += QStringLiteral("Frontmost App: ") + appName.value_or(unknown) + u'\n';
    text += QStringLiteral("Window Title: ") + title.value_or(unknown) + u'\n';
    text += QStringLiteral("Mouse Position: ") + pair(mouse.x(), mouse.y()) + u'\n';
    text += QStringLiteral("Screen Size: ") + pair(screen.width(), screen.height()) + u'\n';
    text += QStringLiteral("Time: ") + localTime() + u'\n';
    return text;
}

std::optional<QString> OSControlService::frontmostWindowTitle()
{
    const auto front = WindowInfo::frontWindow();
    return front ? front->title : std::nullopt;
}

std::optional<QString> OSControlService::frontmostAppName()
{
    const auto front = WindowInfo::frontWindow();
    return front ? front->applicationName : std::nullopt;
}

// A failed reading looks the same as a pointer in the top left corner; callers cannot tell them
// apart.
QPointF OSControlService::mousePosition() { return WindowInfo::pointerPosition().value_or(QPoint(0, 0)); }

QSizeF OSControlService::screenSize() { return WindowInfo::desktopSize().value_or(QSize(0, 0)); }

// --- synthetic input --------------------------------------------------------------

void OSControlService::typeString(const QString &text)
{
    // The delay adds up on the calling thread: 100 characters take about two seconds.
    SyntheticInput::shared().typeText(text, std::chrono::milliseconds(20));
}

void OSControlService::pressKey(quint16 keyCode, quint64 modifiers)
{
    SyntheticInput::shared().pressKey(keyCode, modifiers, std::chrono::milliseconds(50));
}

void OSControlService::pressShortcut(quint16 keyCode, bool command, bool shift, bool option, bool control)
{
    // Each flag adds its own bit, so command with shift sends both; with no flag set the key goes
    // out plain.
    quint64 modifiers = 0;
    if (command)
        modifiers |= ModifierFlag::command;
    if (shift)
        modifiers |= ModifierFlag::shift;
    if (option)
        modifiers |= ModifierFlag::option;
    if (control)
        modifiers |= ModifierFlag::control;
    pressKey(keyCode, modifiers);
}

void OSControlService::moveMouse(const QPointF &to) { SyntheticInput::shared().moveMouse(to); }

void OSControlService::click(const std::optional<QPointF> &at, MouseButton button, int clickCount)
{
    const MouseButton sent = button == MouseButton::left ? MouseButton::left : MouseButton::right;
    SyntheticInput::shared().click(at, sent, clickCount);
}

void OSControlService::drag(const QPointF &from, const QPointF &to, double duration)
{
    SyntheticInput::shared().drag(from, to, duration);
}
