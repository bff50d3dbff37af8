/*
 * Feeds made-up key events straight into the shared hotkey service and checks the immediate answer
 * (is the event taken?) apart from the callbacks, which arrive once the event loop turns. A script
 * object shared with the fake listener carries failures in and the service's requests out. The
 * service outlives each test, so init() and cleanup() stop it and give it a fresh script and
 * callbacks. Beyond single events, the tests cover shortcut capture, the plain hot key fallback,
 * restarting, a display without input control, and polling until a taken shortcut is free.
 */
#include "CallbackRecorder.h"
#include "FakeKeyListener.h"
#include "LogCapture.h"
#include "Models/Enums.h"
#include "Models/NotificationCenter.h"
#include "Platform/DisplaySession.h"
#include "Services/Dictation/HotkeyService.h"

#include <QtTest>

using Type = GlobalKeyEvent::Type;
using Events = QList<GlobalKeyEvent>;

namespace {

// These are the bits carried by events and stored shortcuts. They differ from the Carbon bits in
// the log lines: carbonModifiers() turns cmd into 0x100, which is the 256 seen there.
constexpr quint64 cmd = ModifierFlag::command;
constexpr quint64 shift = ModifierFlag::shift;
constexpr quint64 ctrl = ModifierFlag::control;
constexpr quint64 opt = ModifierFlag::option;

GlobalKeyEvent down(quint16 key, quint64 flags = 0, bool repeat = false)
{
    GlobalKeyEvent event;
    event.type = Type::keyDown;
    event.keyCode = key;
    event.modifierFlags = flags;
    event.isRepeat = repeat;
    return event;
}

GlobalKeyEvent up(quint16 key, quint64 flags = 0)
{
    // Starts from a key press, so isRepeat stays false.
    GlobalKeyEvent event = down(key, flags);
    event.type = Type::keyUp;
    return event;
}

// keyDown: whether the modifier key itself went down, when the listener says.
GlobalKeyEvent flagsChanged(quint16 key, quint64 flags, std::optional<bool> keyDown = std::nullopt)
{
    GlobalKeyEvent event = down(key, flags);
    event.type = Type::flagsChanged;
    // Left empty, the flags alone have to tell press from release: key 61 with opt reads as down,
    // key 61 with 0 as up.
    event.modifierKeyDown = keyDown;
    return event;
}

KeyboardShortcutCombo combo(quint16 key, quint64 modifiers) { return {key, modifiers, {}}; }

} // namespace

// The decisions of the hotkey service for each key event, with the platform
// listener replaced by a fake: which events are taken from the focused
// application and which callbacks run.
class HotkeyRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_script = std::make_shared<FakeKeyListener::Script>();
        // One service is shared by all tests, and a poll may have started it again. The new script
        // is already in place, so the "close" of an older listener goes to that listener's own
        // script and the new list of calls starts empty.
        auto *service = HotkeyService::shared();
        service->stop();
        // The script is captured by value: a listener keeps the one it was made with, even after
        // m_script points to the next.
        service->setListenerFactory([script = m_script] { return std::make_unique<FakeKeyListener>(script); });
        recordHotkeyCallbacks(service, &m_calls);
        // Reads m_busy when asked, so a test can change it after start().
        service->onEscapeShouldCancel = [this] { return m_busy; };
        m_busy = false;
    }

    void cleanup()
    {
        // A failed check leaves a test early, so this also drops a capture handler that refers to
        // the test's local list.
        HotkeyService::setCaptureHandler(nullptr);
        HotkeyService::shared()->stop();
    }

    void keyEventsDecideCallbacks_data()
    {
        QTest::addColumn<KeyboardShortcutCombo>("ptt");
        QTest::addColumn<KeyboardShortcutCombo>("modeSwitch");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<Events>("events");
        // One entry per event, in order: what handleKeyEvent() returned, true meaning that the
        // event is kept from the focused application.
        QTest::addColumn<QList<bool>>("taken");
        QTest::addColumn<QStringList>("callbacks");

        // The rows rely on these defaults: key 116 with cmd for push-to-talk, key 5 with cmd and
        // shift for the mode switch, and key 9 with cmd and shift for re-paste.
        const auto ptt = KeyboardShortcutCombo::defaultCombo();
        const auto ms = KeyboardShortcutCombo::modeSwitchDefault();
        // A shortcut whose key is itself a modifier has no modifier bits of its own and is matched
        // on flagsChanged events.
        const auto rightAlt = combo(61, 0);

        QTest::newRow("push-to-talk press, autorepeat, release")
            << ptt << ms << false << Events{down(116, cmd), down(116, cmd, true), down(116, cmd, true), up(116, cmd)}
            << QList<bool>{true, true, true, true} << QStringList{"down", "up"};
        // Neither press is marked as a repeat, so it is the hold itself that prevents a second
        // "down". The second release is taken as well but runs nothing, as the first one ended the
        // hold.
        QTest::newRow("second press while held is swallowed silently")
            << ptt << ms << false << Events{down(116, cmd), down(116, cmd), up(116, cmd), up(116, cmd)}
            << QList<bool>{true, true, true, true} << QStringList{"down", "up"};
        QTest::newRow("escape passes while idle")
            << ptt << ms << false << Events{down(53), up(53)} << QList<bool>{false, false} << QStringList{};
        QTest::newRow("escape taken once while busy")
            << ptt << ms << true << Events{down(53), down(53, 0, true), up(53)} << QList<bool>{true, true, true}
            << QStringList{"escape"};
        QTest::newRow("escape with a modifier is never taken")
            << ptt << ms << true << Events{down(53, shift), down(53, ctrl), down(53, opt), down(53, cmd)}
            << QList<bool>{false, false, false, false} << QStringList{};
        // Escape has ended the hold, so the later release of 116 runs no "up". It is still taken,
        // or the application would see a release without its press.
        QTest::newRow("escape while push-to-talk is held ends the hold")
            << ptt << ms << true << Events{down(116, cmd), down(53), up(53), up(116, cmd)}
            << QList<bool>{true, true, true, true} << QStringList{"down", "escape"};
        // The release of 116 carries no cmd any more, yet it is taken and runs "up": a release is
        // matched by its key, not by the full shortcut. The second press shows that a new hold can
        // begin.
        QTest::newRow("modifier released before the key: the key's release ends the hold")
            << ptt << ms << false
            << Events{down(116, cmd), flagsChanged(55, 0), up(116, 0), down(116, cmd), up(116, cmd)}
            << QList<bool>{true, false, true, true, true} << QStringList{"down", "up", "down", "up"};
        QTest::newRow("key released with another modifier still down ends the hold")
            << ptt << ms << false << Events{down(116, cmd), up(116, cmd | shift), up(116, cmd)}
            << QList<bool>{true, true, true} << QStringList{"down", "up"};
        // Without cmd the press is no push-to-talk, so the release must pass too; otherwise the
        // application would think the key still held.
        QTest::newRow("release of a key never pressed as push-to-talk passes")
            << ptt << ms << false << Events{down(116, 0), up(116, 0)} << QList<bool>{false, false}
            << QStringList{};
        QTest::newRow("held mode switch fires once, its repeats taken")
            << ptt << ms << false
            << Events{down(5, cmd | shift), down(5, cmd | shift, true), down(5, cmd | shift, true), up(5, cmd | shift)}
            << QList<bool>{true, true, true, true} << QStringList{"modeSwitch"};
        QTest::newRow("re-paste") << ptt << ms << false << Events{down(9, cmd | shift), up(9, cmd | shift)}
                                  << QList<bool>{true, true} << QStringList{"rePaste"};
        QTest::newRow("the terminals' paste key is left to them")
            << ptt << ms << false << Events{down(9, ctrl | shift), up(9, ctrl | shift)} << QList<bool>{false, false}
            << QStringList{};
        QTest::newRow("extra modifier does not match")
            << ptt << ms << false << Events{down(116, cmd | shift), up(116, cmd | shift)}
            << QList<bool>{false, false} << QStringList{};
        QTest::newRow("other keys pass") << ptt << ms << false << Events{down(0), up(0), down(0xFFFF)}
                                         << QList<bool>{false, false, false} << QStringList{};
        // The stored shortcut has two bits more than the event, which carries only cmd, and they
        // must still match.
        QTest::newRow("caps lock and function bits of a stored shortcut are ignored")
            << combo(116, cmd | 0x10000 | ModifierFlag::function) << ms << false << Events{down(116, cmd), up(116, cmd)}
            << QList<bool>{true, true} << QStringList{"down", "up"};
        // Modifier changes run callbacks but are not taken, so the application's idea of which
        // modifiers are down stays right.
        QTest::newRow("lone right alt push-to-talk")
            << rightAlt << ms << false << Events{flagsChanged(61, opt), flagsChanged(61, 0)}
            << QList<bool>{false, false} << QStringList{"down", "up"};
        // Keys 58 and 61 both set the opt flag, so the key code has to tell them apart.
        QTest::newRow("left alt is not right alt")
            << rightAlt << ms << false << Events{flagsChanged(58, opt), flagsChanged(58, 0)}
            << QList<bool>{false, false} << QStringList{};
        // When 61 goes up, the flags still show opt because 58 is down. Only the explicit false in
        // the third event tells the release, so "up" must come there and not wait for the last
        // event.
        QTest::newRow("right alt released while left alt is down ends the hold")
            << rightAlt << ms << false
            << Events{flagsChanged(58, opt, true), flagsChanged(61, opt, true), flagsChanged(61, opt, false),
                      flagsChanged(58, 0, false)}
            << QList<bool>{false, false, false, false} << QStringList{"down", "up"};
        // Key 55 goes down twice, first with shift held and then alone, giving two callbacks. Its
        // two releases, with flags shift and then 0, lack cmd and run nothing.
        QTest::newRow("lone mode switch fires on press only, other modifiers held or not")
            << ptt << combo(55, 0) << false
            << Events{flagsChanged(56, shift), flagsChanged(55, shift | cmd), flagsChanged(55, shift),
                      flagsChanged(55, cmd), flagsChanged(55, 0)}
            << QList<bool>{false, false, false, false, false} << QStringList{"modeSwitch", "modeSwitch"};
    }

    void keyEventsDecideCallbacks()
    {
        QFETCH(KeyboardShortcutCombo, ptt);
        QFETCH(KeyboardShortcutCombo, modeSwitch);
        QFETCH(bool, busy);
        QFETCH(Events, events);
        QFETCH(QList<bool>, taken);
        QFETCH(QStringList, callbacks);

        m_busy = busy;
        HotkeyService::shared()->start(ptt, modeSwitch, KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(HotkeyService::shared()->isListening());
        QCOMPARE(m_script->mode, GlobalKeyListener::Mode::full);
        QList<bool> decisions;
        // The test plays the listener thread here: the answer has to come back at once, without
        // waiting for the main loop.
        for (const auto &event : events)
            decisions.append(m_script->handler->handleKeyEvent(event));
        QCOMPARE(decisions, taken);
        QVERIFY(m_calls.isEmpty()); // callbacks run on a later turn of the main loop
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, callbacks);
    }

    void captureTakesEveryKeyDownAndModifierChange()
    {
        // Re-paste is set to the lone key 61 so that the modifier change below would run a
        // callback if capture let it through.
        HotkeyService::shared()->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, combo(61, 0));
        QList<GlobalKeyEvent> captured;
        HotkeyService::setCaptureHandler([&](const GlobalKeyEvent &event) { captured.append(event); });
        QVERIFY(m_script->calls.contains(QStringLiteral("capture on")));

        // Makes Escape a cancel key, so the capture has to win over that as well.
        m_busy = true;
        auto *handler = m_script->handler;
        QVERIFY(handler->handleKeyEvent(down(116, cmd)));
        QVERIFY(handler->handleKeyEvent(down(53)));
        // A modifier change is passed on to the application but still reported to the capture
        // handler, which is why four events are counted below.
        QVERIFY(!handler->handleKeyEvent(flagsChanged(61, opt)));
        QVERIFY(handler->handleKeyEvent(down(0, 0, true)));
        QCoreApplication::processEvents();
        QCOMPARE(captured.size(), 4);
        QCOMPARE(captured[0].keyCode, quint16(116));
        QCOMPARE(captured[2].type, Type::flagsChanged);
        QVERIFY2(m_calls.isEmpty(), qPrintable(m_calls.join(',')));

        HotkeyService::setCaptureHandler(nullptr);
        QVERIFY(m_script->calls.contains(QStringLiteral("capture off")));
        // The same listener goes on without a new start(). Key 116 was pressed during capture and
        // not released, yet this press runs "down": a captured press begins no hold.
        QVERIFY(handler->handleKeyEvent(down(116, cmd)));
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, QStringList{"down"});
    }

    void fallbackHotKeysReportPressesAndReleases()
    {
        LogCapture logs;
        m_script->fullUnavailable = true;
        m_busy = true;
        HotkeyService::shared()->start(KeyboardShortcutCombo::defaultCombo(), KeyboardShortcutCombo::modeSwitchDefault(),
                                       KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(HotkeyService::shared()->isListening());
        QCOMPARE(m_script->mode, GlobalKeyListener::Mode::hotKeys);
        // Ids 1, 2 and 3 are push-to-talk, mode switch and re-paste. Id 4, which the full listener
        // is asked for in startAgainUndoesTheFirstRegistration(), is absent although m_busy is
        // set.
        QCOMPARE(m_script->calls, (QStringList{"open full", "open hotKeys", "grab 1", "grab 2", "grab 3", "start"}));
        auto *handler = m_script->handler;
        handler->handleHotKey(1, true);
        handler->handleHotKey(1, false);
        handler->handleHotKey(2, true);
        // Only push-to-talk has a callback for its release; this one must leave no trace in
        // m_calls.
        handler->handleHotKey(2, false);
        handler->handleHotKey(3, true);
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, (QStringList{"down", "up", "modeSwitch", "rePaste"}));
        const QStringList lines = logs.lines();
        QVERIFY(lines.contains(
            QStringLiteral("[HotkeyService] Event tap unavailable (Accessibility?) \u2014 falling back to Carbon hotkeys")));
        QVERIFY(lines.contains(QStringLiteral("[HotkeyService] Registered PTT hotkey: keyCode=116, carbonMods=256, display=\u2318 PageUp")));
        QVERIFY(lines.contains(QStringLiteral("[Hotkey] PTT PRESSED")));
        QVERIFY(lines.contains(QStringLiteral("[Hotkey] PTT RELEASED")));
        QVERIFY(lines.contains(QStringLiteral("[Hotkey] MODE SWITCH pressed")));
        QVERIFY(lines.contains(QStringLiteral("[Hotkey] RE-PASTE pressed")));
    }

    void fallbackKeepsListeningWhenModeSwitchIsTaken()
    {
        LogCapture logs;
        m_script->fullUnavailable = true;
        // Grabbing id 2 fails with status 10. Unlike a failure of id 1, this must not stop the
        // service, and id 3 is still registered after it.
        m_script->grabErrors.insert(2, 10);
        HotkeyService::shared()->start(KeyboardShortcutCombo::defaultCombo(), KeyboardShortcutCombo::modeSwitchDefault(),
                                       KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(HotkeyService::shared()->isListening());
        QVERIFY(logs.contains(QStringLiteral("[HotkeyService] Failed to register mode-switch hotkey: 10")));
        QVERIFY(logs.contains(
            QStringLiteral("[HotkeyService] Registered re-paste hotkey: keyCode=9, display=\u2318 \u21e7 V")));
    }

    void startAgainUndoesTheFirstRegistration()
    {
        auto *service = HotkeyService::shared();
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        // The "close" has to come before the second "open full", so that the old grabs are gone
        // when the same keys are asked for again.
        QCOMPARE(m_script->calls, (QStringList{"open full", "grab 1", "grab 4", "start", "close", "open full", "grab 1",
                                               "grab 4", "start"}));
        service->stop();
        QVERIFY(!service->isListening());
        QCOMPARE(m_script->calls.last(), QStringLiteral("close"));
    }

    void carbonModifierBits()
    {
        QCOMPARE(HotkeyService::carbonModifiers(cmd), 0x100u);
        QCOMPARE(HotkeyService::carbonModifiers(shift), 0x200u);
        QCOMPARE(HotkeyService::carbonModifiers(opt), 0x800u);
        QCOMPARE(HotkeyService::carbonModifiers(ctrl), 0x1000u);
        // The function bit and 0x10000 add nothing: 0x100 for cmd and 0x200 for shift give 0x300.
        QCOMPARE(HotkeyService::carbonModifiers(cmd | shift | ModifierFlag::function | 0x10000), 0x300u);
    }

    void noDisplayMeansNotListening_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display") << QByteArray() << QByteArray()
                                    << QStringLiteral("No X11 display: global shortcuts and typing need an X11 session");
        // DISPLAY is set here too, so the Wayland variable alone has to be enough to refuse input
        // control.
        QTest::newRow("wayland") << QByteArray(":0") << QByteArray("wayland-0")
                                 << QStringLiteral("This is a Wayland session: global shortcuts and typing need an X11 session");
    }

    void noDisplayMeansNotListening()
    {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QString, reason);
        LogCapture logs;
        qputenv("DISPLAY", display);
        qputenv("WAYLAND_DISPLAY", wayland);
        auto *service = HotkeyService::shared();
        // Uses the platform's own listener instead of the fake, since its refusal to open is what
        // is tested.
        service->setListenerFactory(&GlobalKeyListener::create);
        QVERIFY(!DisplaySession::hasInputControl());
        QCOMPARE(DisplaySession::inputControlProblem(), reason);
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        QVERIFY(!service->isListening());
        QVERIFY(logs.contains(QStringLiteral("[HotkeyService] Failed to install event handler: -1")));
        // The environment belongs to the whole process, so the values must not reach the tests
        // that follow.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }

    // Last: the poll it starts keeps running.
    void takenPushToTalkLeavesServiceStoppedUntilThePollSucceeds()
    {
        LogCapture logs;
        // A push-to-talk grab that fails makes the service give up: it closes the listener, which
        // clears open in the script.
        m_script->grabErrors.insert(1, 10);
        QSignalSpy taken(HotkeyService::shared(), &HotkeyService::takenShortcutChanged);
        HotkeyService::shared()->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        QVERIFY(!HotkeyService::shared()->isListening());
        QVERIFY(!m_script->open);
        const QString failure = QStringLiteral("[HotkeyService] Failed to register hotkey: 10 (keyCode=116, mods=256)");
        QVERIFY(logs.contains(failure));
        // Which shortcut another program holds, for the window to say.
        QCOMPARE(HotkeyService::shared()->takenShortcut(), QStringLiteral("Super+PageUp"));
        QCOMPARE(taken.size(), 1);

        // The polls try again without a line each: the failure is told once.
        HotkeyService::shared()->startPolling();
        // The first start() already opened the listener once, so waiting for four opens lets
        // several retries fail before the log lines are counted.
        QTRY_VERIFY_WITH_TIMEOUT(m_script->calls.count(QStringLiteral("open full")) >= 4, 15000);
        QCOMPARE(logs.lines().count(failure), 1);
        QCOMPARE(logs.lines().count(QStringLiteral("[HotkeyService] Poll: not listening \u2014 re-registering")), 0);
        QCOMPARE(taken.size(), 1);

        // The other program lets go; the poll registers the stored shortcuts
        // and their notification callbacks.
        m_script->grabErrors.clear();
        QStringList posted;
        // The connection has no receiver object to end it, and its lambda refers to the local
        // list, so it is cut by hand below.
        auto connection = QObject::connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                                           [&](const QString &name) { posted.append(name); });
        HotkeyService::shared()->startPolling();
        QTRY_VERIFY_WITH_TIMEOUT(HotkeyService::shared()->isListening(), 5000);
        QVERIFY(logs.contains(QStringLiteral("[HotkeyService] Poll: not listening \u2014 re-registering")));
        QCOMPARE(HotkeyService::shared()->takenShortcut(), QString());
        // One signal when the shortcut was found taken and one when it was cleared; the failed
        // retries between them sent none.
        QCOMPARE(taken.size(), 2);
        // start() was given no mode switch or re-paste, but the poll registers both: it takes the
        // stored shortcuts, not the arguments of the last start().
        QVERIFY(logs.contains(QStringLiteral(
            "[HotkeyService] registerFromDefaults: PTT keyCode=116, modeSwitch keyCode=5, rePaste keyCode=9")));
        m_script->handler->handleKeyEvent(down(116, cmd));
        m_script->handler->handleKeyEvent(up(116, cmd));
        m_script->handler->handleKeyEvent(down(5, cmd | shift));
        // The poll has put its own callbacks in place of the recording ones, so the keys now show
        // up as notifications. They come on a later turn of the main loop, hence the wait.
        QTRY_COMPARE(posted, (QStringList{Notifications::hotkeyRecordStart, Notifications::hotkeyRecordStop,
                                          Notifications::modeSwitchTriggered}));
        QObject::disconnect(connection);
        HotkeyService::shared()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(HotkeyService::shared()->isListening(), 5000); // the poll starts it again
    }


private:
    // Shared with the listeners made by the factory, so the calls can still be read after the
    // service has let its listener go.
    std::shared_ptr<FakeKeyListener::Script> m_script;
    QStringList m_calls;
    // The tests call the handler on their own thread, so a plain bool will do.
    bool m_busy = false;
};

// Needs no display: the application object is a QCoreApplication, which still gives the event loop
// that callbacks and polls run on.
QTEST_GUILESS_MAIN(HotkeyRulesTest)
#include "tst_hotkey_rules.moc"
