/*
 * Runs the desktop service against a real X display and compares what it reports or sends with
 * windows of known colour, place and title. The tests set the scene with xdotool for the pointer
 * and xprop for the active-window property, call the service, and then look at the picture, the
 * context text or the events a window recorded. Pointer, keyboard focus and that root property are
 * shared by the whole display, so each test sets the ones it relies on. The numbers assume a
 * screen of 1440 by 900 without a window manager. Painting and input arrive with a delay, which is
 * why many checks are retried for up to ten seconds.
 */
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/ScreenCapture.h"
#include "Services/AI/OSControlService.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A plain window of one colour at a fixed place (there is no window manager
// to move it).
class ColourWindow : public QRasterWindow
{
public:
    ColourWindow(const QString &title, const QColor &colour, const QRect &geometry) : m_colour(colour)
    {
        setTitle(title);
        setGeometry(geometry);
    }

protected:
    // The whole window gets one flat colour, so any other colour found inside it on a screenshot
    // comes from something drawn on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

// A window that keeps what reaches it.
class RecordingWindow : public ColourWindow
{
public:
    // With its corner at (100, 100), a screen position minus 100 on both axes is the position the
    // window sees.
    RecordingWindow() : ColourWindow(QStringLiteral("Input"), Qt::darkGray, QRect(100, 100, 400, 300)) {}

    QList<QPair<int, Qt::KeyboardModifiers>> keys; // modifier keys left out
    QString typed;
    QList<Qt::MouseButton> presses;
    int doubleClicks = 0;
    int dragMoves = 0;
    QPointF pressedAt;
    QPointF releasedAt;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Holding Shift for a capital A sends a key press of its own. Filtering these keys leaves
        // one entry for each real key, with the modifier visible in its flags.
        static const QList<int> modifierKeys{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_Super_L};
        if (!modifierKeys.contains(event->key()))
            keys.append({event->key(), event->modifiers()});
        typed += event->text();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        presses.append(event->button());
        pressedAt = event->position();
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves without the left button held are ordinary pointer travel and do not count as
        // dragging.
        if (event->buttons() & Qt::LeftButton)
            ++dragMoves;
    }
    void mouseReleaseEvent(QMouseEvent *event) override { releasedAt = event->position(); }
};

// True only if the tool started, ended within ten seconds, did not crash and returned 0.
bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A failure in this helper marks the running test as failed, but QVERIFY returns only from the
// helper itself.
void movePointer(int x, int y)
{
    QVERIFY(runTool("xdotool", {"mousemove", QString::number(x), QString::number(y)}));
}

QString hexId(const QWindow &window) { return "0x" + QString::number(window.winId(), 16); }

void setActiveWindowProperty(const QWindow &window)
{
    // The 32x format makes xprop store the window id as a 32-bit value, the form in which a window
    // manager publishes it on the root window.
    QVERIFY(runTool("xprop", {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", hexId(window)}));
}

// The property outlives the window it names, so a test that sets it must also remove it. Otherwise
// later lookups would still be led to that window.
void removeActiveWindowProperty() { QVERIFY(runTool("xprop", {"-root", "-remove", "_NET_ACTIVE_WINDOW"})); }

// The window has to be on screen before it asks for activation, because X gives the keyboard focus
// only to a window that is viewable.
void showAndFocus(QWindow &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), 10000);
}

QStringList contextLines()
{
    const QString text = OSControlService::currentOSContext();
    // The text has to end with a line break. If it does not, the empty list makes the caller's
    // size check fail; if it does, that last break is cut off, so that split does not add an empty
    // seventh line.
    if (!text.endsWith(u'\n'))
        return {};
    return text.chopped(1).split(u'\n');
}

// The limits leave some room around pure red (255, 0, 0) for small changes from scaling.
bool isRed(QRgb pixel) { return qRed(pixel) > 230 && qGreen(pixel) < 25 && qBlue(pixel) < 25; }

} // namespace

class OSControlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while no window exists yet.
    void contextWithoutAnyWindow();

    // --- screenshots ---
    void screenshotOfTheDesktop();
    void screenshotShowsThePointer();
    void screenshotFileIsPrivate();

    // --- the desktop in words ---
    void contextNamesTheFocusedWindow();
    void activeWindowOfTheWindowManagerWins();

    // --- synthetic input (the window sits at 100, 100) ---
    void keyPressesReachTheWindow();
    void typedTextReachesTheWindow();
    void clicksReachTheWindow();
    void dragReachesTheWindow();
    void pointerMoves();
};

void OSControlTest::contextWithoutAnyWindow()
{
    movePointer(512, 384);
    const QStringList lines = contextLines();
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), "--- OS Context ---");
    QCOMPARE(lines.at(1), "Frontmost App: Unknown");
    QCOMPARE(lines.at(2), "Window Title: Unknown");
    QCOMPARE(lines.at(3), "Mouse Position: (512.0, 384.0)");
    QCOMPARE(lines.at(4), "Screen Size: (1440.0, 900.0)");
    QVERIFY(lines.at(5).startsWith("Time: "));
    // "Time: " takes six characters, so at least five more must follow, without fixing the format
    // of the time.
    QVERIFY(lines.at(5).size() > 10);
}

void OSControlTest::screenshotOfTheDesktop()
{
    ColourWindow red("Red", Qt::red, QRect(100, 100, 400, 300));
    red.show();
    QVERIFY(QTest::qWaitForWindowExposed(&red));
    // The pointer is parked outside the window, so it cannot cover the pixel that is sampled.
    movePointer(1200, 800);

    // The window's middle, (300, 250), lands at (266, 222) once 1440 is scaled to 1280.
    QImage shot;
    // The comma expression takes a fresh screenshot on each retry and then judges it, since the
    // first ones may be taken before the window is painted. A failed capture becomes an empty
    // array, then a null image, and simply leads to another try.
    QTRY_VERIFY_WITH_TIMEOUT((shot = QImage::fromData(OSControlService::captureScreen().value_or(QByteArray()), "PNG"),
                              !shot.isNull() && isRed(shot.pixel(266, 222))),
                             10000);
    // Both sides shrink by 8/9: 1440 becomes 1280 and 900 becomes 800.
    QCOMPARE(shot.size(), QSize(1280, 800));
    // (50, 50) in the picture is about (56, 56) on the desktop, outside the window that starts at
    // 100. Red there would mean a wrong scale or offset.
    QVERIFY(!isRed(shot.pixel(50, 50)));
    // Nothing was written anywhere on the way.
    QVERIFY(QDir(OSControlService::privateTemporaryFolder()).isEmpty());
}

void OSControlTest::screenshotShowsThePointer()
{
    ColourWindow red("Red", Qt::red, QRect(100, 100, 400, 300));
    red.show();
    QVERIFY(QTest::qWaitForWindowExposed(&red));
    movePointer(300, 250);

    QImage desktop;
    // The wait samples (360, 310), which is 60 pixels from the pointer on both axes. It therefore
    // tells that the window is painted without depending on the pointer being drawn.
    QTRY_VERIFY_WITH_TIMEOUT((desktop = ScreenCapture::grabDesktop(), !desktop.isNull() && isRed(desktop.pixel(360, 310))),
                             10000);
    // grabDesktop() delivers the full size, so screen coordinates can be used directly below.
    QCOMPARE(desktop.size(), QSize(1440, 900));
    // In the 21 by 21 pixels around the pointer position the window is purely red. Each pixel that
    // is not red must belong to the pointer, and a single one is enough whatever the cursor's
    // shape.
    int pointerPixels = 0;
    for (int y = 240; y <= 260; ++y) {
        for (int x = 290; x <= 310; ++x)
            pointerPixels += isRed(desktop.pixel(x, y)) ? 0 : 1;
    }
    QVERIFY2(pointerPixels > 0, "the pointer is not drawn");
}

void OSControlTest::screenshotFileIsPrivate()
{
    const std::optional<QString> path = OSControlService::captureScreenToFile();
    QVERIFY(path);
    const QFileInfo file(*path);
    QVERIFY(QRegularExpression("^rodaz_screenshot_\\d+\\.png$").match(file.fileName()).hasMatch());
    // Qt reports the current user's rights in addition to the owner's, so the user bits are masked
    // out. What remains must be exactly read and write for the owner, mode 0600, with nothing for
    // group or others.
    QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QImage(*path).size(), QSize(1280, 800));

    // The folder must lie directly in the user's runtime directory and be open to its owner alone,
    // mode 0700.
    const QFileInfo folder(file.absolutePath());
    QCOMPARE(folder.absolutePath(), QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).absoluteFilePath());
    QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The caller owns the file it asked for, so the test deletes it.
    QVERIFY(QFile::remove(*path));
}

void OSControlTest::contextNamesTheFocusedWindow()
{
    // No window manager here, so _NET_ACTIVE_WINDOW is unset and the window
    // holding the keyboard focus counts.
    const QString title = QStringLiteral("Orvel test window — Ünïcode");
    ColourWindow window(title, Qt::blue, QRect(200, 200, 300, 200));
    showAndFocus(window);
    movePointer(512, 384);

    const QStringList lines = contextLines();
    QCOMPARE(lines.size(), 6);
    // The focused window belongs to this test program, so its own application name is expected.
    QCOMPARE(lines.at(1), "Frontmost App: " + QGuiApplication::applicationName());
    QCOMPARE(lines.at(2), "Window Title: " + title);
    QCOMPARE(lines.at(3), "Mouse Position: (512.0, 384.0)");
    QCOMPARE(OSControlService::frontmostWindowTitle(), title);
}

void OSControlTest::activeWindowOfTheWindowManagerWins()
{
    ColourWindow focused("Focused window", Qt::blue, QRect(200, 200, 300, 200));
    ColourWindow active("Active window", Qt::green, QRect(600, 200, 300, 200));
    // The order matters: "focused" is activated last and keeps the keyboard focus while the
    // property names "active". The two sources disagree, and only then does the test show which
    // one wins.
    showAndFocus(active);
    showAndFocus(focused);

    setActiveWindowProperty(active);
    QCOMPARE(OSControlService::frontmostWindowTitle(), "Active window");
    // With the property gone the service has to fall back to the window that holds the focus.
    removeActiveWindowProperty();
    QCOMPARE(OSControlService::frontmostWindowTitle(), "Focused window");
}

void OSControlTest::keyPressesReachTheWindow()
{
    RecordingWindow window;
    showAndFocus(window);

    OSControlService::pressKey(0, ModifierFlag::shift); // A
    OSControlService::pressShortcut(1, true, false, false, false); // S with command, which is Control here
    const QList<QPair<int, Qt::KeyboardModifiers>> expected{{Qt::Key_A, Qt::ShiftModifier}, {Qt::Key_S, Qt::ControlModifier}};
    QTRY_COMPARE_WITH_TIMEOUT(window.keys.size(), 2, 10000);
    QCOMPARE(window.keys, expected);
}

void OSControlTest::typedTextReachesTheWindow()
{
    RecordingWindow window;
    showAndFocus(window);

    // The text mixes plain letters with characters that many keyboard layouts lack and an emoji
    // that takes two UTF-16 units. Comparing the whole string also catches lost or swapped
    // characters.
    const QString text = QStringLiteral("Orvel tÿpes: é ß 🎉!");
    OSControlService::typeString(text);
    QTRY_COMPARE_WITH_TIMEOUT(window.typed, text, 10000);
}

void OSControlTest::clicksReachTheWindow()
{
    RecordingWindow window;
    showAndFocus(window);

    OSControlService::click(QPointF(200, 150), OSControlService::MouseButton::left, 2);
    OSControlService::click(QPointF(200, 150), OSControlService::MouseButton::left, 0); // nothing
    // No position is given, so this click relies on the pointer still being at (200, 150) from the
    // double click.
    OSControlService::click(std::nullopt, OSControlService::MouseButton::right, 1); // where the pointer is
    // A double click arrives as two presses plus one double-click event, which gives two left
    // entries here and a count of 1 below. The click with count 0 must add nothing.
    const QList<Qt::MouseButton> expected{Qt::LeftButton, Qt::LeftButton, Qt::RightButton};
    QTRY_COMPARE_WITH_TIMEOUT(window.presses.size(), 3, 10000);
    QCOMPARE(window.presses, expected);
    QCOMPARE(window.doubleClicks, 1);
    // (200, 150) on the screen less the window's corner is (100, 50). The value comes from the
    // last press, so it also confirms where the right click landed.
    QCOMPARE(window.pressedAt, QPointF(100, 50));
}

void OSControlTest::dragReachesTheWindow()
{
    RecordingWindow window;
    showAndFocus(window);

    OSControlService::drag(QPointF(150, 150), QPointF(300, 250), 0.3);
    // The release is the last event of a drag, so once it is seen the press and the moves are
    // already recorded. The target (300, 250) becomes (200, 150) in the window.
    QTRY_COMPARE_WITH_TIMEOUT(window.releasedAt, QPointF(200, 150), 10000);
    QCOMPARE(window.presses, QList<Qt::MouseButton>{Qt::LeftButton});
    QCOMPARE(window.pressedAt, QPointF(50, 50));
    // How many moves arrive can vary, so one with the button held is enough.
    QVERIFY(window.dragMoves >= 1);
}

void OSControlTest::pointerMoves()
{
    OSControlService::moveMouse(QPointF(640, 480));
    QTRY_COMPARE_WITH_TIMEOUT(OSControlService::mousePosition(), QPointF(640, 480), 10000);
}

// Windows and screenshots need a GUI application object, so the guiless main is no option here.
QTEST_MAIN(OSControlTest)
#include "tst_oscontrol.moc"
