/*
 * Plays the user's part through key presses and clicks sent by UserKeyboard and speech played by
 * paplay. Holding and releasing push-to-talk are separate calls, so a test can speak in between
 * while the keys stay down.
 */
#include "DictatingUser.h"

#include <QProcess>
#include <QTest>

// The modifier goes down first, so Super is already held when Page Up arrives.
void DictatingUser::holdPushToTalk()
{
    m_keyboard.press(QStringLiteral("Super_L"));
    m_keyboard.press(QStringLiteral("Prior"));
}

// Reverse order: Page Up comes up while Super is still down. letGoOfSuper gives the other order.
void DictatingUser::releasePushToTalk()
{
    m_keyboard.release(QStringLiteral("Prior"));
    m_keyboard.release(QStringLiteral("Super_L"));
}

void DictatingUser::letGoOfSuper()
{
    m_keyboard.release(QStringLiteral("Super_L"));
}

void DictatingUser::pressModeSwitch()
{
    m_keyboard.press(QStringLiteral("Super_L"));
    m_keyboard.press(QStringLiteral("Shift_L"));
    m_keyboard.tap(QStringLiteral("g"));
    m_keyboard.release(QStringLiteral("Shift_L"));
    m_keyboard.release(QStringLiteral("Super_L"));
}

void DictatingUser::pressEscape()
{
    tap(QStringLiteral("Escape"));
}

void DictatingUser::tap(const QString &keysymName)
{
    m_keyboard.tap(keysymName);
}

void DictatingUser::pressReturn()
{
    tap(QStringLiteral("Return"));
}

void DictatingUser::click(const QPoint &point)
{
    m_keyboard.clickAt(point.x(), point.y());
}

bool DictatingUser::focus(quint64 window)
{
    return m_keyboard.focusWindow(window);
}

// Does not track what is down: it releases the keys that the methods here hold, and Escape as
// well.
void DictatingUser::letGoOfEverything()
{
    for (const char *key : {"Prior", "Super_L", "Shift_L", "Escape"})
        m_keyboard.release(QString::fromLatin1(key));
}

bool DictatingUser::speak(const QString &wavPath, QString *error)
{
    const QString sink = qEnvironmentVariable("ORVEL_RIG_SINK");
    if (sink.isEmpty()) {
        *error = QStringLiteral("no virtual microphone: run through tests/rig/with-rig --audio");
        return false;
    }
    QProcess player;
    // Puts paplay's error output into what readAll returns for the message below.
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, wavPath});
    // Orvel records in another process; this one only has to stay responsive.
    if (!QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 180000)) {
        // Reached after three minutes. Waiting after the kill lets the process end before player
        // is destroyed.
        player.kill();
        player.waitForFinished();
        *error = QStringLiteral("paplay did not finish");
        return false;
    }
    if (player.exitStatus() != QProcess::NormalExit || player.exitCode() != 0) {
        *error = QStringLiteral("paplay failed: ") + QString::fromUtf8(player.readAll());
        return false;
    }
    return true;
}
