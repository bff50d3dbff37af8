#include "CallbackRecorder.h"
#include "LogCapture.h"
#include "Models/Enums.h"
#include "Models/NotificationCenter.h"
#include "Platform/SyntheticInput.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/TextInjectionService.h"
#include "Platform/x11/X11Support.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"

#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace {

// The platform listener, refused in full: what runs when the display lacks
// what the full listener needs.
class HotKeysOnly : public GlobalKeyListener
{
public:
    bool open(Mode mode, Handler *handler, int *status) override
    {
        if (mode == Mode::full) {
            *status = -2;
            return false;
        }
        return m_real->open(mode, handler, status);
    }
    int grab(int id, const KeyboardShortcutCombo &combo) override { return m_real->grab(id, combo); }
    void start() override { m_real->start(); }
    void setCapturing(bool capturing) override { m_real->setCapturing(capturing); }
    void close() override { m_real->close(); }

private:
    std::unique_ptr<GlobalKeyListener> m_real = GlobalKeyListener::create();
};

const KeyboardShortcutCombo kRightAlt{61, 0, {}};

// Held keys repeat every `interval` ms (none: the display's rate) while it
// lives; the display's rate comes back afterwards.
class RepeatRate
{
public:
    explicit RepeatRate(int interval)
    {
        if (interval <= 0 || !(m_display = XOpenDisplay(nullptr)))
            return;
        XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, &m_delay, &m_interval);
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, m_delay, unsigned(interval));
        XSync(m_display, False);
    }
    ~RepeatRate()
    {
        if (!m_display)
            return;
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, m_delay, m_interval);
        XCloseDisplay(m_display);
    }

private:
    Display *m_display = nullptr;
    unsigned m_delay = 0;
    unsigned m_interval = 0;
};

} // namespace

// Real keys on a real X server: what the user presses, which callbacks run
// and what reaches the focused window.
//
// A key event the listener sees late freezes the keyboard until the next X
// event; it shows only now and then, on a busy machine. Before changing the
// listener, run this test 200 times in a row while the machine is loaded
// (a parallel build running, or `yes > /dev/null` on every core):
//   ctest --test-dir build -R '^tst_hotkeys_x11$' --repeat until-fail:200 --output-on-failure
class HotkeysX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Held keys repeat, as on every desktop.
        QVERIFY(UserKeyboard::turnAutoRepeatOn());
        QVERIFY2(m_witness.start(), qPrintable(m_witness.log()));
    }

    void init()
    {
        auto *service = HotkeyService::shared();
        service->stop();
        service->setListenerFactory(&GlobalKeyListener::create);
        recordHotkeyCallbacks(service, &m_calls);
        service->onEscapeShouldCancel = [this] { return m_busy.load(); };
        m_busy = false;
        QVERIFY(m_witness.clearEditor());
        m_witness.clearRecords();
        m_logStart = m_witness.log().size();
    }

    void cleanup()
    {
        // QtTest cuts long messages short: the whole of what the window saw.
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "The witness during this test:\n%s\n", qPrintable(m_witness.log().mid(m_logStart)));
        HotkeyService::shared()->stop();
        m_user.reset(); // lets go of any key a test left held
    }

    void keySequences_data()
    {
        QTest::addColumn<KeyboardShortcutCombo>("ptt");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("reaching");
        QTest::addColumn<QStringList>("notReaching");

        const auto ptt = KeyboardShortcutCombo::defaultCombo();
        QTest::newRow("push-to-talk press, hold, release")
            << ptt << false
            << QStringList{"press Super_L", "press Prior", "wait 900", "release Prior", "release Super_L"}
            << QStringList{"down", "up"} << QStringList{"Super_L"} << QStringList{"Prior"};
        QTest::newRow("escape passes when idle")
            << ptt << false << QStringList{"press Escape", "release Escape"} << QStringList{} << QStringList{"Escape"}
            << QStringList{};
        QTest::newRow("escape taken once when busy")
            << ptt << true << QStringList{"press Escape", "wait 900", "release Escape"} << QStringList{"escape"}
            << QStringList{} << QStringList{"Escape"};
        QTest::newRow("held mode switch fires once")
            << ptt << false
            << QStringList{"press Super_L", "press Shift_L", "press g", "wait 900", "release g", "release Shift_L",
                           "release Super_L"}
            << QStringList{"modeSwitch"} << QStringList{} << QStringList{"g", "G"};
        QTest::newRow("re-paste is taken")
            << ptt << false
            << QStringList{"press Super_L", "press Shift_L", "press v", "release v", "release Shift_L",
                           "release Super_L"}
            << QStringList{"rePaste"} << QStringList{"Super_L"} << QStringList{"v", "V"};
        QTest::newRow("the terminals' paste key reaches the window")
            << ptt << false
            << QStringList{"press Control_L", "press Shift_L", "press v", "release v", "release Shift_L",
                           "release Control_L"}
            << QStringList{} << QStringList{"Control_L", "V"} << QStringList{};
        QTest::newRow("lone right alt as push-to-talk")
            << kRightAlt << false << QStringList{"press Alt_R", "wait 300", "release Alt_R"}
            << QStringList{"down", "up"} << QStringList{"Alt_R"} << QStringList{};
        QTest::newRow("modifier let go before the key ends push-to-talk")
            << ptt << false
            << QStringList{"press Super_L", "press Prior", "wait 300", "release Super_L", "wait 300", "release Prior"}
            << QStringList{"down", "up"} << QStringList{"Super_L"} << QStringList{"Prior"};
        QTest::newRow("lone right alt let go while left alt is held ends push-to-talk")
            << kRightAlt << false
            << QStringList{"press Alt_L", "press Alt_R", "wait 300", "release Alt_R", "wait 300", "release Alt_L"}
            << QStringList{"down", "up"} << QStringList{"Alt_R"} << QStringList{};
        QTest::newRow("left alt is not right alt")
            << kRightAlt << false << QStringList{"press Alt_L", "release Alt_L"} << QStringList{}
            << QStringList{"Alt_L"} << QStringList{};
    }

    void keySequences()
    {
        QFETCH(KeyboardShortcutCombo, ptt);
        QFETCH(bool, busy);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, reaching);
        QFETCH(QStringList, notReaching);

        m_busy = busy;
        auto *service = HotkeyService::shared();
        service->start(ptt, KeyboardShortcutCombo::modeSwitchDefault(), KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(service->isListening());
        play(actions);
        QTRY_COMPARE(m_calls, callbacks);
        QTest::qWait(300); // nothing more follows
        QCOMPARE(m_calls, callbacks);
        for (const QString &name : reaching)
            QTRY_VERIFY2(reached(name), qPrintable(name + QLatin1Char('\n') + m_witness.log()));
        for (const QString &name : notReaching)
            QVERIFY2(!reached(name), qPrintable(name));
    }

    void plainHotKeysWhenTheFullListenerIsUnavailable()
    {
        LogCapture logs;
        auto *service = HotkeyService::shared();
        service->setListenerFactory([] { return std::make_unique<HotKeysOnly>(); });
        m_busy = true;
        service->start(KeyboardShortcutCombo::defaultCombo(), KeyboardShortcutCombo::modeSwitchDefault(),
                       KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(service->isListening());
        play({"press Super_L", "press Prior", "wait 900", "release Prior", "release Super_L", "press Escape",
              "release Escape"});
        QTRY_COMPARE(m_calls, (QStringList{"down", "up"}));
        QTRY_VERIFY(reached(QStringLiteral("Escape"))); // no Escape in this mode
        QTest::qWait(300);
        QCOMPARE(m_calls, (QStringList{"down", "up"}));
        QCOMPARE(logs.lines().filter(QStringLiteral("[Hotkey] PTT PRESSED")).size(), 1);
        QCOMPARE(logs.lines().filter(QStringLiteral("[Hotkey] PTT RELEASED")).size(), 1);
    }

    void typingWhileTheUserHoldsPushToTalk_data()
    {
        QTest::addColumn<KeyboardShortcutCombo>("ptt");
        QTest::addColumn<QStringList>("hold");
        QTest::addColumn<int>("repeatEvery"); // ms; 0 for the display's usual rate
        QTest::newRow("key with modifier") << KeyboardShortcutCombo::defaultCombo() << QStringList{"Super_L", "Prior"}
                                           << 0;
        // A repeat of the held key that freezes the keyboard in the last
        // moments of the typing must not take the last keys with it.
        QTest::newRow("key with modifier, repeating fast")
            << KeyboardShortcutCombo::defaultCombo() << QStringList{"Super_L", "Prior"} << 3;
        QTest::newRow("lone right alt") << kRightAlt << QStringList{"Alt_R"} << 0;
    }

    // Dictation types while the key is still held: the text reaches the
    // focused window unchanged, and Orvel's releasing of the held modifier
    // is not taken for the user letting go.
    void typingWhileTheUserHoldsPushToTalk()
    {
        QFETCH(KeyboardShortcutCombo, ptt);
        QFETCH(QStringList, hold);
        QFETCH(int, repeatEvery);
        RepeatRate rate(repeatEvery);
        auto *service = HotkeyService::shared();
        service->start(ptt, std::nullopt, std::nullopt);
        UserKeyboard user;
        for (const QString &key : hold)
            user.press(key);
        QTRY_COMPARE(m_calls, QStringList{"down"});
        QTest::qWait(900); // the held key repeats meanwhile

        QVERIFY(SyntheticInput::shared().typeText(QStringLiteral("hello w\u00f6rld")));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("hello w\u00f6rld"));
        QTest::qWait(900);
        QCOMPARE(m_calls, QStringList{"down"});

        for (auto it = hold.crbegin(); it != hold.crend(); ++it)
            user.release(*it);
        QTRY_COMPARE(m_calls, (QStringList{"down", "up"}));
        QCOMPARE(m_witness.text(), QStringLiteral("hello w\u00f6rld"));
        QVERIFY2(!reached(QStringLiteral("Prior")), qPrintable(m_witness.log()));
    }

    void heldKeyRepeatsWhileOrvelHasLetGoOfTheModifier_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("hold");
        QTest::addColumn<QStringList>("keys"); // what the held key types
        QTest::newRow("push-to-talk") << true << QStringList{"Super_L", "Prior"} << QStringList{"Prior"};
        QTest::newRow("push-to-talk, plain hot keys") << false << QStringList{"Super_L", "Prior"}
                                                      << QStringList{"Prior"};
        QTest::newRow("re-paste") << true << QStringList{"Super_L", "Shift_L", "v"} << QStringList{"v", "V"};
    }

    // Before typing, Orvel lets go of the modifiers the user holds. The
    // shortcut's key, still held, repeats meanwhile without them: its repeats
    // stay Orvel's and never reach the window (Page Up would move the user's
    // cursor mid-dictation).
    void heldKeyRepeatsWhileOrvelHasLetGoOfTheModifier()
    {
        QFETCH(bool, full);
        QFETCH(QStringList, hold);
        QFETCH(QStringList, keys);
        auto *service = HotkeyService::shared();
        if (!full)
            service->setListenerFactory([] { return std::make_unique<HotKeysOnly>(); });
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, KeyboardShortcutCombo::rePasteDefault());
        UserKeyboard user;
        for (const QString &name : hold)
            user.press(name);
        QTRY_COMPARE(m_calls.size(), 1);
        {
            // As while typing: the keyboard free, the modifiers let go.
            X11::KeyboardHoldPause pause;
            QVERIFY(SyntheticInput::shared().releaseHeldModifiers());
            // Past the display's repeat delay. Orvel taking a repeat is not
            // another program holding the keyboard.
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 1200)
                QVERIFY(!SyntheticInput::shared().isKeyboardHeldElsewhere());
            // Another program's hold meanwhile is told from Orvel's own.
            UserKeyboard other;
            QTRY_VERIFY(other.grabKeyboard()); // between two repeats Orvel takes
            QVERIFY(SyntheticInput::shared().isKeyboardHeldElsewhere());
            other.ungrabKeyboard();
            QVERIFY(!SyntheticInput::shared().isKeyboardHeldElsewhere());
        }
        // The key still repeats, and without the modifiers no grab of a key
        // would take its repeats: until it goes up, the keyboard is Orvel's.
        UserKeyboard other;
        QVERIFY(!other.grabKeyboard());
        for (auto it = hold.crbegin(); it != hold.crend(); ++it)
            user.release(*it);
        QTRY_VERIFY(other.grabKeyboard());
        other.ungrabKeyboard();
        QTest::qWait(300);
        for (const QString &key : keys)
            QVERIFY2(!reached(key), qPrintable(key + QLatin1Char('\n') + m_witness.log()));
        // Afterwards the key alone reaches the window again.
        const QString key = keys.constFirst();
        play({QStringLiteral("press ") + key, QStringLiteral("release ") + key});
        QTRY_VERIFY2(reached(key), qPrintable(m_witness.log()));
    }

    void letGoJustAsTheTypingEnds_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full listener") << true;
        QTest::newRow("plain hot keys") << false;
    }

    // The user lets go of push-to-talk the moment the text stands in the
    // window, while Orvel takes the keyboard back: the hold ends every time
    // (the microphone never stays open).
    void letGoJustAsTheTypingEnds()
    {
        QFETCH(bool, full);
        auto *service = HotkeyService::shared();
        if (!full)
            service->setListenerFactory([] { return std::make_unique<HotKeysOnly>(); });
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        UserKeyboard user;
        QStringList expected;
        for (int hold = 1; hold <= 8; ++hold) {
            user.press(QStringLiteral("Super_L"));
            user.press(QStringLiteral("Prior"));
            expected.append(QStringLiteral("down"));
            QTRY_COMPARE(m_calls, expected);
            const QString text = QStringLiteral("hold %1 ").arg(hold);
            QVERIFY(SyntheticInput::shared().typeText(text, std::chrono::milliseconds(15)));
            QTRY_VERIFY(m_witness.text().endsWith(text));
            user.release(QStringLiteral("Prior"));
            user.release(QStringLiteral("Super_L"));
            expected.append(QStringLiteral("up"));
            QTRY_COMPARE(m_calls, expected);
        }
    }

    // Re-paste pastes while the user still holds its keys: the paste reaches
    // the focused window, and Orvel's own hold of the keyboard is not taken
    // for another program's.
    void rePasteWhileItsKeysAreHeld()
    {
        LogCapture logs;
        auto *service = HotkeyService::shared();
        service->onRePaste = [] { TextInjectionService::typeAtCursor(QStringLiteral("pasted again")); };
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, KeyboardShortcutCombo::rePasteDefault());
        play({"press Super_L", "press Shift_L", "press v", "wait 800"});
        QTRY_VERIFY2(m_witness.text() == QStringLiteral("pasted again"),
                     qPrintable(m_witness.log() + QLatin1Char('\n') + logs.lines().join(QLatin1Char('\n'))));
        play({"release v", "release Shift_L", "release Super_L"});
        QVERIFY(logs.lines().filter(QStringLiteral("Secure input")).isEmpty());
    }

    // A stored shortcut whose key is a modifier (Super+Shift) is refused by
    // the full listener with a log line instead of being grabbed in a way
    // that would freeze the keyboard: typing still reaches the focused window.
    void modifierKeyShortcutNeverFreezesTheKeyboard()
    {
        LogCapture logs;
        HotkeyService::shared()->start(KeyboardShortcutCombo{56, ModifierFlag::command, {}}, std::nullopt,
                                       std::nullopt);
        QVERIFY(logs.contains(QStringLiteral(
            "[HotkeyService] Not grabbing keyCode=56: a modifier key cannot be a grabbed shortcut key")));
        play({"press Super_L", "press Shift_L", "release Shift_L", "release Super_L", "press a", "release a"});
        QTRY_VERIFY2(reached(QStringLiteral("a")), qPrintable(m_witness.log()));
    }

    void orvelsOwnEscapeIsNotACancel()
    {
        m_busy = true;
        HotkeyService::shared()->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        QVERIFY(SyntheticInput::shared().pressKey(53, 0));
        QTRY_VERIFY(reached(QStringLiteral("Escape")));
        QTest::qWait(200);
        QVERIFY(m_calls.isEmpty());
        play({"press Escape", "release Escape"}); // the user's own is
        QTRY_COMPARE(m_calls, QStringList{"escape"});
    }

    // Last: the poll it starts keeps running.
    void grabConflictIsRecoveredByThePoll()
    {
        LogCapture logs;
        UserKeyboard other;
        QVERIFY(other.grabKey(QStringLiteral("Prior"), UserKeyboard::superMask()));
        auto *service = HotkeyService::shared();
        service->start(KeyboardShortcutCombo::defaultCombo(), std::nullopt, std::nullopt);
        QVERIFY(!service->isListening());
        const QString failure = QStringLiteral("[HotkeyService] Failed to register hotkey: 10 (keyCode=116, mods=256)");
        QVERIFY(logs.contains(failure));
        // The window is told which shortcut another program holds.
        QCOMPARE(service->takenShortcut(), QStringLiteral("Super+PageUp"));

        service->setPollInterval(std::chrono::milliseconds(200));
        service->startPolling();
        QVERIFY(!service->isListening()); // still taken
        other.ungrabKey(QStringLiteral("Prior"), UserKeyboard::superMask());
        QTRY_VERIFY_WITH_TIMEOUT(service->isListening(), 5000);
        QCOMPARE(service->takenShortcut(), QString());
        // The retries while it was taken were quiet; the one that worked says so.
        const QString pollLine = QStringLiteral("[HotkeyService] Poll: not listening \u2014 re-registering");
        QCOMPARE(logs.count(pollLine), 1);
        QCOMPARE(logs.count(failure), 1);

        QStringList posted;
        auto connection = QObject::connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                                           [&](const QString &name) { posted.append(name); });
        play({"press Super_L", "press Prior", "release Prior", "release Super_L"});
        QTRY_COMPARE(posted, (QStringList{Notifications::hotkeyRecordStart, Notifications::hotkeyRecordStop}));
        QObject::disconnect(connection);
        service->stop();
        QTRY_VERIFY_WITH_TIMEOUT(service->isListening(), 5000); // the poll starts it again
    }


private:
    // Keys stay held from one call to the next until released or the test ends.
    void play(const QStringList &actions)
    {
        if (!m_user)
            m_user = std::make_unique<UserKeyboard>();
        UserKeyboard &user = *m_user;
        QVERIFY(user.isOpen());
        for (const QString &action : actions) {
            const QString what = action.section(QLatin1Char(' '), 0, 0);
            const QString arg = action.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("press"))
                user.press(arg);
            else if (what == QLatin1String("release"))
                user.release(arg);
            else if (what == QLatin1String("wait"))
                QTest::qWait(arg.toInt());
            QTest::qWait(20);
        }
    }

    bool reached(const QString &keysymName) const
    {
        const quint32 sym = UserKeyboard::keysym(keysymName);
        for (const auto &key : m_witness.presses()) {
            if (key.keysym == sym)
                return true;
        }
        return false;
    }

    WitnessProcess m_witness;
    QStringList m_calls;
    std::atomic<bool> m_busy{false};
    std::unique_ptr<UserKeyboard> m_user;
    qsizetype m_logStart = 0;
};

QTEST_MAIN(HotkeysX11Test)
#include "tst_hotkeys_x11.moc"
