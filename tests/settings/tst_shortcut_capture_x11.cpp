// Recording a new push-to-talk shortcut with real key presses, in the running
// application: the capture hears the keys, "Save Shortcut" stores them, and
// the new shortcut starts a recording at once.

#include "App/OrvelApp.h"
#include "QuickItems.h"
#include "App/AppDelegate.h"
#include "FakeSoundService.h"
#include "StartedApp.h"
#include "Models/AppState.h"
#include "Models/NotificationCenter.h"
#include "Services/Dictation/HotkeyService.h"
#include "UserKeyboard.h"
#include "Services/AI/VoiceCatalogService.h"
#include "Views/Settings/RodazSettingsModel.h"
#include "Views/Settings/ShortcutRecorder.h"

#include <QFile>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// A statically linked QML plugin is dropped by the linker unless something refers to it, and its
// QML module could then not be loaded.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

} // namespace

// Runs the whole application for every data row and sends it key presses through UserKeyboard.
// What the application did is read from two places: the shortcut held in AppState, and the
// notification names gathered in m_posted.
class ShortcutCaptureX11Test : public QObject
{
    Q_OBJECT

private:
    // Handed out as the shared sound service by plain pointer. It is declared before m_app and
    // therefore destroyed after it, and cleanup() withdraws it once the application is gone.
    FakeSoundService m_sounds;
    std::unique_ptr<OrvelApp> m_app;
    // Names posted since the end of init(), in order. Nothing empties it during a test, so a check
    // that a name is absent covers everything from the start of that test.
    QStringList m_posted;

    // Each action is a verb, a space and a key name: "press Super_L" presses Super_L. Whatever
    // does not begin with "press" is taken as a release, so the lists must balance their own
    // presses and releases.
    void play(const QStringList &actions)
    {
        UserKeyboard user;
        QVERIFY(user.isOpen());
        for (const QString &action : actions) {
            const QString key = action.section(QLatin1Char(' '), 1);
            if (action.startsWith(QLatin1String("press")))
                user.press(key);
            else
                user.release(key);
            // Keeps the event loop running between keys, so the application, which lives in this
            // same process, can handle each one before the next arrives.
            QTest::qWait(30);
        }
    }

private Q_SLOTS:
    // The rendering backend can only be chosen before the first Qt Quick window is set up, so this
    // is done once ahead of every init().
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        // The stored settings must be gone before the application starts, so each row begins with
        // the default shortcuts. The onboarding flag is then written back so that the start does
        // not count as a first run.
        QFile::remove(AppState::openUserSettings()->fileName());
        AppState::openUserSettings()->setValue(QStringLiteral("hasCompletedOnboarding"), true);
        SoundService::setShared(&m_sounds);
        QString failure;
        m_app = startedApp(&failure);
        QVERIFY2(m_app, qPrintable(failure));
        // Keys sent before the hotkey service listens would be lost, so no test begins until it
        // does.
        QTRY_VERIFY(HotkeyService::shared()->isListening());
        m_posted.clear();
        // Connected only after the start has finished, so notifications posted while starting up
        // are not recorded.
        connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
                [this](const QString &name) { m_posted.append(name); });
    }

    void cleanup()
    {
        // Taken off before the application shuts down, so its last notifications are not recorded.
        // A connection left in place would also make the next init() record every name twice.
        disconnect(NotificationCenter::defaultCenter(), nullptr, this, nullptr);
        m_app.reset();
        SoundService::setShared(nullptr);
    }

    // "recorded" is played into the capture, "hold" and "release" afterwards as the user would use
    // the new shortcut. Super+K is stored as key code 40 with the command flag, whereas a modifier
    // pressed alone is itself the key: right Alt gives code 61 and no modifier flags.
    void newShortcutWorksAtOnce_data()
    {
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<QStringList>("hold");
        QTest::addColumn<QStringList>("release");
        // (Without a key the coordinator answers the press at once; the
        // release is not waited for here.)

        QTest::newRow("Super+K")
            << QStringList{"press Super_L", "press k", "release k", "release Super_L"} << QStringList{"Super", "K"}
            << 40 << qulonglong(ModifierFlag::command) << QStringList{"press Super_L", "press k"}
            << QStringList{"release k", "release Super_L"};
        QTest::newRow("right Alt alone")
            << QStringList{"press Alt_R", "release Alt_R"} << QStringList{"Right Alt"} << 61 << qulonglong(0)
            << QStringList{"press Alt_R"} << QStringList{"release Alt_R"};
    }

    void newShortcutWorksAtOnce()
    {
        QFETCH(QStringList, recorded);
        QFETCH(QStringList, shown);
        QFETCH(int, keyCode);
        QFETCH(qulonglong, modifiers);
        QFETCH(QStringList, hold);
        QFETCH(QStringList, release);

        AppState *state = m_app->appState();
        ShortcutRecorder recorder;
        recorder.setState(state);
        recorder.start();
        QTest::qWait(100); // the listener takes the keyboard
        play(recorded);
        // The capture ends by itself once the combination is complete, leaving it pending; the
        // state is not changed until save().
        QTRY_VERIFY(recorder.hasPending());
        QVERIFY(!recorder.isCapturing());
        QCOMPARE(recorder.shownKeys(), shown);
        QCOMPARE(recorder.errorText(), QString());
        // Keys pressed during a capture must reach only the recorder and not start a recording.
        QVERIFY2(!m_posted.contains(QStringLiteral("hotkeyRecordStart")), qPrintable(m_posted.join(',')));

        recorder.save();
        QCOMPARE(state->shortcut().keyCode, quint16(keyCode));
        QCOMPARE(state->shortcut().modifiers, quint64(modifiers));

        // The old shortcut no longer records; the new one does.
        QTest::qWait(200);
        play({"press Super_L", "press Prior", "release Prior", "release Super_L"});
        // An absence cannot be polled for, so a fixed time is allowed for a notification to arrive
        // before checking that none did.
        QTest::qWait(300);
        QVERIFY2(!m_posted.contains(QStringLiteral("hotkeyRecordStart")), qPrintable(m_posted.join(',')));
        play(hold);
        // The name was absent a moment ago, so it can only come from the keys in "hold". They are
        // still down here, which shows that the press itself starts the recording.
        QTRY_VERIFY2(m_posted.contains(QStringLiteral("hotkeyRecordStart")), qPrintable(m_posted.join(',')));
        play(release);
    }

    // The Shortcuts page as the user drives it: a click on the box starts
    // the capture, and a modifier key pressed and let go on its own becomes
    // the shortcut shown in the box, also when its twin on the other side
    // was down with it and went up first.
    void pageRecordsALoneModifier_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("keyCode");
        const char *pushToTalk = "settings.shortcuts.pushToTalk";
        const char *modeSwitch = "settings.shortcuts.modeSwitch";
        // Alone, and as xdotool sends it: with its left twin, which goes up
        // first.
        const std::tuple<const char *, const char *, const char *, int> keys[] = {
            {"Alt_R", "Alt_L", "Right Alt", 61},
            {"Control_R", "Control_L", "Right Ctrl", 62},
            {"Shift_R", "Shift_L", "Right Shift", 60},
            {"Super_R", "Super_L", "Right Super", 54},
        };
        // Makes two rows for each key. For Alt_R the second plays left down, right down, left up,
        // right up, and the result must still be "Right Alt" with code 61, the key released last.
        for (const auto &[key, twin, shown, code] : keys) {
            const QString right = QString::fromLatin1(key);
            const QString left = QString::fromLatin1(twin);
            QTest::addRow("%s", shown) << pushToTalk << QStringList{"press " + right, "release " + right}
                                       << QStringList{QString::fromLatin1(shown)} << code;
            QTest::addRow("%s, twin rolled off", shown)
                << pushToTalk
                << QStringList{"press " + left, "press " + right, "release " + left, "release " + right}
                << QStringList{QString::fromLatin1(shown)} << code;
        }
        // The same lone key recorded in the other section's box, to show that both boxes accept
        // one.
        QTest::newRow("Right Alt, mode switch") << modeSwitch << QStringList{"press Alt_R", "release Alt_R"}
                                                << QStringList{"Right Alt"} << 61;
    }

    void pageRecordsALoneModifier()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, shown);
        QFETCH(int, keyCode);

        AppState *state = m_app->appState();
        state->setSettingsTab(SettingsTab::shortcuts);
        state->setCurrentView(AppView::settings);
        QQuickWindow *window = m_app->mainWindow();
        QQuickItem *sectionItem = nullptr;
        // The page is built some time after the view changes, so the lookup is repeated until the
        // item exists, and the assignment keeps the one found.
        QTRY_VERIFY((sectionItem = findItem(window->contentItem(), section)) != nullptr);
        auto *recorder = sectionItem->property("recorder").value<ShortcutRecorder *>();
        QVERIFY(recorder);
        QQuickItem *box = recorder->box();
        QVERIFY(box);
        // Where the box stands once the page has slid in.
        QPointF centre;
        QPointF previous(-1, -1);
        // Each poll moves the last centre to "previous", measures again and passes only when both
        // agree. A box seen at x 420 and then 410 is still sliding; one seen twice at 400 has come
        // to rest and can be clicked.
        QTRY_VERIFY(recorder->isBoxOnScreen()
                    && ((previous = centre), (centre = box->mapToGlobal(QPointF(box->width() / 2, box->height() / 2))))
                           == previous);

        UserKeyboard user;
        QVERIFY(user.isOpen());
        user.clickAt(qRound(centre.x()), qRound(centre.y()));
        QTRY_VERIFY(recorder->isCapturing());
        // The recorder's own flag is not enough: keys reach it only once the hotkey service has
        // its handler, so playing them earlier could miss the first press.
        QTRY_VERIFY(HotkeyService::captureHandler());
        play(keys);

        QTRY_VERIFY2_WITH_TIMEOUT(recorder->hasPending(), qPrintable(recorder->errorText()), 3000);
        QVERIFY(!recorder->isCapturing());
        QCOMPARE(recorder->errorText(), QString());
        QCOMPARE(recorder->shownKeys(), shown);
        QCOMPARE(recorder->pending()->keyCode, quint16(keyCode));
        // The lone modifier is carried by the key code, so its own flag must not appear here too.
        QCOMPARE(recorder->pending()->modifiers, quint64(0));
        // The box shows it.
        QQuickItem *caps = nullptr;
        // A std::function because the lambda has to call itself. It visits the box and all items
        // below it and keeps the last one that has a "keys" property.
        std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            if (item->property("keys").isValid())
                caps = item;
            const auto children = item->childItems();
            for (QQuickItem *child : children)
                look(child);
        };
        look(box);
        QVERIFY(caps);
        // A QML property may hand over a JavaScript array wrapped in a QJSValue, which has to be
        // unwrapped before it can become a string list.
        auto capsShown = [caps] {
            QVariant keys = caps->property("keys");
            if (keys.canConvert<QJSValue>())
                keys = keys.value<QJSValue>().toVariant();
            return keys.toStringList();
        };
        QTRY_COMPARE(capsShown(), shown);
    }

    // The Rodaz tab's capture, left listening by a switch to another section,
    // records nothing: Ctrl+V pressed afterwards stays the applications'
    // paste and never becomes the mode-switch shortcut.
    void captureLeftBySwitchingSectionsRecordsNothing()
    {
        AppState *state = m_app->appState();
        state->setCurrentView(AppView::settings);
        state->setSettingsTab(SettingsTab::rodaz);
        RodazSettingsModel *rodaz = nullptr;
        QTRY_VERIFY((rodaz = m_app->mainWindow()->findChild<RodazSettingsModel *>()) != nullptr);
        rodaz->setActiveSection(QStringLiteral("shortcut"));
        ShortcutRecorder *recorder = rodaz->modeShortcut();
        // The capture is tied to its box being shown, so the section must be visible before
        // start() is called directly, without a click.
        QTRY_VERIFY(recorder->box() && recorder->isBoxOnScreen());
        recorder->start();
        QTRY_VERIFY(HotkeyService::captureHandler());

        rodaz->setActiveSection(QStringLiteral("provider"));
        QTRY_VERIFY(!recorder->isCapturing());
        // Checked without waiting: once the recorder says it has stopped, the handler must already
        // be gone, or the keys below would still go to the capture.
        QVERIFY(!HotkeyService::captureHandler());
        play({"press Control_L", "press v", "release v", "release Control_L"});
        // The mode-switch shortcut still works, so every key before it has
        // been handled.
        play({"press Super_L", "press Shift_L", "press g", "release g", "release Shift_L", "release Super_L"});
        QTRY_VERIFY2(m_posted.contains(QStringLiteral("modeSwitchTriggered")), qPrintable(m_posted.join(',')));
        // The settings were removed in init(), so the default is what should still be stored. The
        // check after it rules out a Ctrl+V that was captured but not yet saved.
        QCOMPARE(state->modeSwitchShortcut(), KeyboardShortcutCombo::modeSwitchDefault());
        QVERIFY(!recorder->hasPending());
    }
};

// Unlike a guiless test this one needs a GUI application object, since it shows real windows and
// receives keys from the X server.
QTEST_MAIN(ShortcutCaptureX11Test)
#include "tst_shortcut_capture_x11.moc"
