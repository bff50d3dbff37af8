/*
 * Checks how AppState loads, stores and announces the user's settings, the live state and the
 * provider keys. Loading happens in its constructor, so a test first fills the settings file or
 * the fake keychain and then builds the state; a second AppState over the same file plays the next
 * start of the app. Settings are written to the file on assignment, while keys go to the secret
 * store, and an older key found in the file is moved there. Those key writes finish later, through
 * the event loop, so the tests wait for them with the QTRY macros before they look at the result.
 */
#include "FakeSecretStore.h"
#include "Models/AppState.h"

#include <QTemporaryDir>
#include <QtTest>

// Each test gets its own settings file in a temporary folder and an
// in-memory keychain.
class TestAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyStoreGivesDefaults();
    void loadRules_data();
    void loadRules();
    void loadingWritesNothing();
    void assignmentWritesEvenWhenUnchanged_data();
    void assignmentWritesEvenWhenUnchanged();
    void silenceTimeoutIsStoredUnclamped();
    void liveStateNotifiesOnlyOnChange();
    void rodazStateNotification();
    void busyFlag();
    void activeKeysFollowTheProvider();
    void resetToDefaults();
    void keysNeverTouchTheSettingsFile();
    void legacyKeyMovesIntoTheKeychain();
    void storedKeysAreCleanedAsTypedKeysAre_data();
    void storedKeysAreCleanedAsTypedKeysAre();
    void legacyKeyStaysWhenTheKeychainWriteFails_data();
    void legacyKeyStaysWhenTheKeychainWriteFails();
    void clearedOrReplacedKeyLeavesNoLegacyCopy_data();
    void clearedOrReplacedKeyLeavesNoLegacyCopy();
    void unavailableKeychainKeepsKeysInMemory();

private:
    std::unique_ptr<QSettings> settings();
    QString settingsText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeSecretStore m_secrets;
};

void TestAppState::init()
{
    // Runs before each test and also before each data row, so nothing a row stored can reach the
    // next one. The fresh fake store also resets the write count and any failure a test had set.
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets = FakeSecretStore();
}

// By now the test's local QSettings are gone and have written what they held, so nothing writes
// into the folder after its removal.
void TestAppState::cleanup() { m_dir.reset(); }

std::unique_ptr<QSettings> TestAppState::settings()
{
    // Each call gives a new object over the same path. Destroying one writes its changes out,
    // which is why many tests put the setup in a block of its own before opening the file again.
    return std::make_unique<QSettings>(m_dir->filePath("Orvel.conf"), QSettings::IniFormat);
}

QString TestAppState::settingsText() const
{
    // Reads the bytes on disk, not through QSettings, so it sees what another program would see.
    // Values still held in memory by a live QSettings may not be there yet, and a file never
    // written reads as empty.
    QFile file(m_dir->filePath("Orvel.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Gives the value of a property by name for the data-driven test. The three shortcuts are turned
// into JSON so that a row can state them in the form they are stored in.
static QVariant loaded(const AppState &state, const QString &name)
{
    if (name == "shortcut")
        return state.shortcut().toJson();
    if (name == "modeSwitchShortcut")
        return state.modeSwitchShortcut().toJson();
    if (name == "rePasteShortcut")
        return state.rePasteShortcut().toJson();
    return state.property(name.toLatin1());
}

void TestAppState::emptyStoreGivesDefaults()
{
    // The state is given a bare pointer to the settings, so they are declared first and, being
    // destroyed in reverse order, outlive it. The other tests keep the same order.
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QCOMPARE(state.hasCompletedOnboarding(), false);
    QCOMPARE(state.onboardingStep(), OnboardingStep::welcome);
    QCOMPARE(state.selectedProvider(), STTProvider::rez);
    QCOMPARE(state.appMode(), AppMode::dictation);
    QCOMPARE(state.ttsEnabled(), true);
    QCOMPARE(state.selectedTTSVoice(), QStringLiteral("EXAVITQu4vr4xnSDxMaL"));
    QVERIFY(state.groqKey().isEmpty() && state.elevenLabsKey().isEmpty() && state.openAIKey().isEmpty()
            && state.anthropicKey().isEmpty() && state.openRouterKey().isEmpty());
    QCOMPARE(state.selectedLLMProvider(), LLMProvider::groq);
    QCOMPARE(rawValue(state.selectedOpenRouterModel()), QStringLiteral("anthropic/claude-opus-4.7"));
    QCOMPARE(state.scriptExecutionTrust(), ScriptExecutionTrust::alwaysConfirm);
    QCOMPARE(state.shortcut(), KeyboardShortcutCombo::defaultCombo());
    QCOMPARE(state.modeSwitchShortcut(), KeyboardShortcutCombo::modeSwitchDefault());
    QCOMPARE(state.rePasteShortcut(), KeyboardShortcutCombo::rePasteDefault());
    QCOMPARE(state.language(), TranscriptionLanguage::hindi);
    QCOMPARE(state.silenceTimeout(), 30.0);
    QCOMPARE(state.selectedAudioDevice(), QStringLiteral("default"));
    // Live state
    QVERIFY(state.rodazState().isIdle());
    QCOMPARE(state.recordingState(), RecordingState::idle);
    QCOMPARE(state.audioLevels(), QList<double>(10, 0.0));
    QCOMPARE(state.currentView(), AppView::recorder);
    QCOMPARE(state.settingsTab(), SettingsTab::model);
    // The message is an optional, so this checks that there is no toast, not that its text is
    // empty.
    QVERIFY(!state.toastMessage());
    QCOMPARE(state.toastIcon(), QStringLiteral("checkmark.circle.fill"));
    QVERIFY(!state.isBusy());
}

void TestAppState::loadRules_data()
{
    // The storage key and the property are separate columns because they can differ: "audioDevice"
    // is read as selectedAudioDevice and "pttShortcut" as shortcut.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // 1114112 is 1048576 (command) + 65536 (caps lock). With the caps lock bit dropped, 1048576 is
    // left, and the row below expects that to equal the default combination.
    const QByteArray capsLockPtt = R"({"keyCode":116,"modifiers":1114112,"displayKeys":["⌘","PageUp"]})"; // command + caps lock
    // 9568256 is 1179648 (command and shift) + 8388608 (function). Only the first part may remain
    // after loading.
    const QByteArray fnMode = R"({"keyCode":5,"modifiers":9568256,"displayKeys":["⌘","⇧","G"]})"; // + function bit

    QTest::newRow("onboarding done") << "hasCompletedOnboarding" << QVariant(true) << "hasCompletedOnboarding" << QVariant(true);
    QTest::newRow("step 3") << "onboardingStep" << QVariant(3) << "onboardingStep" << QVariant(3);
    // A step out of range starts the onboarding over at 0; it is not moved to the nearest valid
    // step. Text that is no number ends the same way.
    QTest::newRow("step 9") << "onboardingStep" << QVariant(9) << "onboardingStep" << QVariant(0);
    QTest::newRow("step -1") << "onboardingStep" << QVariant(-1) << "onboardingStep" << QVariant(0);
    QTest::newRow("step text") << "onboardingStep" << QVariant("two") << "onboardingStep" << QVariant(0);
    // Whatever provider name is stored, this one included, loads as "rez".
    QTest::newRow("provider anything") << "selectedProvider" << QVariant("whisperkit") << "selectedProvider" << QVariant("rez");
    QTest::newRow("mode rodaz") << "appMode" << QVariant("rodaz") << "appMode" << QVariant("rodaz");
    // Names are matched with their case: "Rodaz" is not "rodaz" and falls back to the default
    // mode.
    QTest::newRow("mode bad text") << "appMode" << QVariant("Rodaz") << "appMode" << QVariant("dictation");
    QTest::newRow("tts false") << "ttsEnabled" << QVariant(false) << "ttsEnabled" << QVariant(false);
    QTest::newRow("tts text") << "ttsEnabled" << QVariant("maybe") << "ttsEnabled" << QVariant(true);
    // The number 0 is not taken for false. Like the text "maybe" it counts as unreadable and gives
    // the default, true.
    QTest::newRow("tts number") << "ttsEnabled" << QVariant(0) << "ttsEnabled" << QVariant(true);
    // The voice is kept as stored, whatever it is, unlike the providers and models below, where an
    // unknown name gives the default.
    QTest::newRow("voice unchecked") << "selectedTTSVoice" << QVariant("not-a-voice") << "selectedTTSVoice" << QVariant("not-a-voice");
    QTest::newRow("llm anthropic") << "selectedLLMProvider" << QVariant("anthropic") << "selectedLLMProvider" << QVariant("anthropic");
    QTest::newRow("llm unknown") << "selectedLLMProvider" << QVariant("mistral") << "selectedLLMProvider" << QVariant("groq");
    QTest::newRow("router model") << "selectedOpenRouterModel" << QVariant("x-ai/grok-4.3") << "selectedOpenRouterModel" << QVariant("x-ai/grok-4.3");
    QTest::newRow("router model unknown") << "selectedOpenRouterModel" << QVariant("x-ai/grok-9") << "selectedOpenRouterModel" << QVariant("anthropic/claude-opus-4.7");
    QTest::newRow("trust auto") << "scriptExecutionTrust" << QVariant("autoExecute") << "scriptExecutionTrust" << QVariant("autoExecute");
    QTest::newRow("trust bad") << "scriptExecutionTrust" << QVariant("never") << "scriptExecutionTrust" << QVariant("alwaysConfirm");
    QTest::newRow("language english") << "language" << QVariant("english") << "language" << QVariant("english");
    QTest::newRow("language bad") << "language" << QVariant("klingon") << "language" << QVariant("hindi");
    // Loading clamps the timeout to 5 to 60 seconds: 2 becomes 5 and 100 becomes 60. A stored 0 is
    // the exception; it counts as not set and gives the default 30, not 5.
    QTest::newRow("silence 2") << "silenceTimeout" << QVariant(2.0) << "silenceTimeout" << QVariant(5.0);
    QTest::newRow("silence 100") << "silenceTimeout" << QVariant(100.0) << "silenceTimeout" << QVariant(60.0);
    QTest::newRow("silence 0") << "silenceTimeout" << QVariant(0.0) << "silenceTimeout" << QVariant(30.0);
    QTest::newRow("silence 12.5") << "silenceTimeout" << QVariant(12.5) << "silenceTimeout" << QVariant(12.5);
    QTest::newRow("audio device") << "audioDevice" << QVariant("alsa_input.usb") << "selectedAudioDevice" << QVariant("alsa_input.usb");
    QTest::newRow("ptt caps lock bit dropped")
        << "pttShortcut" << QVariant(capsLockPtt) << "shortcut" << QVariant(KeyboardShortcutCombo::defaultCombo().toJson());
    QTest::newRow("mode switch fn bit dropped")
        << "modeSwitchShortcut" << QVariant(fnMode) << "modeSwitchShortcut"
        << QVariant(KeyboardShortcutCombo::modeSwitchDefault().toJson());
    // A modifier key on its own is a valid shortcut although its modifiers are 0. The members are
    // in another order in the two JSON texts, so a comparison of bytes would fail here.
    QTest::newRow("ptt lone right option")
        << "pttShortcut" << QVariant(QByteArray(R"({"keyCode":61,"modifiers":0,"displayKeys":["Right ⌥"]})"))
        << "shortcut" << QVariant(QByteArray(R"({"displayKeys":["Right ⌥"],"keyCode":61,"modifiers":0})"));
    QTest::newRow("ptt garbage json") << "pttShortcut" << QVariant(QByteArray("{{{")) << "shortcut"
                                      << QVariant(KeyboardShortcutCombo::defaultCombo().toJson());
    // JSON that parses but lacks members is dropped as a whole in favour of the default; no
    // half-filled combination is made from it.
    QTest::newRow("re-paste not a combination") << "rePasteShortcut" << QVariant(QByteArray(R"({"keyCode":9})"))
                                                << "rePasteShortcut" << QVariant(KeyboardShortcutCombo::rePasteDefault().toJson());
}

void TestAppState::loadRules()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    {
        // The block ends the life of this settings object, so the value is written before the
        // state loads from a new one.
        auto s = settings();
        s->setValue(key, stored);
    }
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    const QVariant actual = loaded(state, property);
    if (expected.typeId() == QMetaType::QByteArray) {
        // Compare combinations, not the member order of their JSON.
        QCOMPARE(KeyboardShortcutCombo::fromJson(actual.toByteArray()),
                 KeyboardShortcutCombo::fromJson(expected.toByteArray()));
    } else {
        QCOMPARE(actual, expected);
    }
}

void TestAppState::loadingWritesNothing()
{
    {
        auto s = settings();
        // Both values are ones that loading corrects, 100 to 60 and "bogus" to "dictation", so a
        // correction written back would show in the file.
        s->setValue("silenceTimeout", 100.0);
        s->setValue("appMode", "bogus");
    }
    {
        auto s = settings();
        AppState state(s.get(), &m_secrets);
    }
    auto s = settings();
    QCOMPARE(s->value("silenceTimeout").toDouble(), 100.0);
    QCOMPARE(s->value("appMode").toString(), QStringLiteral("bogus"));
    // Exactly the two keys put there: the defaults used for all the other settings were not
    // written either.
    QCOMPARE(s->allKeys().size(), 2);
    QCOMPARE(m_secrets.writes, 0);
}

void TestAppState::assignmentWritesEvenWhenUnchanged_data()
{
    // Each value is the default, so assigning it changes nothing in memory and only the write to
    // the file can be seen.
    QTest::addColumn<QString>("storageKey");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("storedForm");
    QTest::newRow("appMode") << "appMode" << "appMode" << QVariant("dictation") << QVariant("dictation");
    QTest::newRow("onboardingStep") << "onboardingStep" << "onboardingStep" << QVariant(0) << QVariant(0);
    QTest::newRow("ttsEnabled") << "ttsEnabled" << "ttsEnabled" << QVariant(true) << QVariant(true);
    QTest::newRow("language") << "language" << "language" << QVariant("hindi") << QVariant("hindi");
    QTest::newRow("audio device") << "audioDevice" << "selectedAudioDevice" << QVariant("default") << QVariant("default");
    QTest::newRow("router model") << "selectedOpenRouterModel" << "selectedOpenRouterModel"
                                  << QVariant("anthropic/claude-opus-4.7") << QVariant("anthropic/claude-opus-4.7");
}

void TestAppState::assignmentWritesEvenWhenUnchanged()
{
    QFETCH(QString, storageKey);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QVariant, storedForm);
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    // The key must be absent at first, or finding it after the assignment would not prove that the
    // assignment wrote it.
    QVERIFY(!s->contains(storageKey));

    // The property is known only by name here, so its notify signal is looked up through the
    // meta-object.
    const QMetaProperty meta = state.metaObject()->property(state.metaObject()->indexOfProperty(property.toLatin1()));
    QSignalSpy spy(&state, meta.notifySignal());
    QVERIFY(state.setProperty(property.toLatin1(), value)); // the current value again
    QCOMPARE(spy.count(), 0);
    QVERIFY(s->contains(storageKey));
    // Compared as text because an INI file holds text: a stored 0 may come back as "0".
    QCOMPARE(s->value(storageKey).toString(), storedForm.toString());
}

void TestAppState::silenceTimeoutIsStoredUnclamped()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QSignalSpy spy(&state, &AppState::silenceTimeoutChanged);
    // 100 is above the 60 that loading allows. The setter keeps it as given, both in memory and in
    // the file; the limit applies at the next load, as the row "silence 100" in loadRules shows.
    state.setSilenceTimeout(100);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(state.silenceTimeout(), 100.0);
    QCOMPARE(s->value("silenceTimeout").toDouble(), 100.0);
}

void TestAppState::liveStateNotifiesOnlyOnChange()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QSignalSpy live(&state, &AppState::liveTranscriptChanged);
    state.setLiveTranscript(QString::fromUtf8("caf\u00e9"));
    // The first text has one code point for the accented letter, the second a plain e and a
    // combining accent. A plain QString comparison would call them different and notify twice.
    state.setLiveTranscript(QString::fromUtf8("cafe\u0301")); // canonically the same text
    QCOMPARE(live.count(), 1);

    QSignalSpy levels(&state, &AppState::audioLevelsChanged);
    // Equal to the levels the state starts with, so there is no signal.
    state.setAudioLevels(QList<double>(10, 0.0));
    QCOMPARE(levels.count(), 0);
    QList<double> withNaN(10, 0.0);
    withNaN[3] = std::numeric_limits<double>::quiet_NaN();
    state.setAudioLevels(withNaN);
    // NaN is not equal to itself, so a list holding one differs even from its own copy, and both
    // assignments notify.
    state.setAudioLevels(withNaN); // a bar that is not a number never compares equal
    QCOMPARE(levels.count(), 2);

    QSignalSpy view(&state, &AppState::currentViewChanged);
    state.setCurrentView(AppView::recorder);
    state.setCurrentView(AppView::settings);
    QCOMPARE(view.count(), 1);

    QSignalSpy toast(&state, &AppState::toastMessageChanged);
    state.showToast("Copied", "doc.on.doc");
    // The same toast shown twice notifies once; clearing it gives the second signal.
    state.showToast("Copied", "doc.on.doc");
    QCOMPARE(toast.count(), 1);
    state.clearToast();
    QCOMPARE(toast.count(), 2);
    QVERIFY(!state.toastMessage());
}

void TestAppState::rodazStateNotification()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QSignalSpy spy(&state, &AppState::rodazStateChanged);
    state.setRodazState(RodazExecutionState::awaitingPermission("open -a Notes", "first", ScriptType::shellScript));
    QCOMPARE(spy.count(), 1);
    // Same script, but another explanation and type: the new state is stored without a signal. A
    // view that needs the new explanation cannot rely on rodazStateChanged here.
    state.setRodazState(RodazExecutionState::awaitingPermission("open -a Notes", "second", ScriptType::combined));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(state.rodazState().explanation, QStringLiteral("second")); // stored all the same
    state.setRodazState(RodazExecutionState::executing(1));
    // Going from executing(1) to executing(2) does notify, so together with the first signal this
    // makes three.
    state.setRodazState(RodazExecutionState::executing(2));
    QCOMPARE(spy.count(), 3);
}

void TestAppState::busyFlag()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QSignalSpy spy(&state, &AppState::isBusyChanged);
    QVERIFY(!state.isBusy());
    state.setRecordingState(RecordingState::recording);
    QVERIFY(state.isBusy());
    // Rodaz becomes active before the recording ends, so the flag stays true across the handover.
    // That is why the whole sequence gives two signals, one up and one down, and not four.
    state.setRodazState(RodazExecutionState::generatingScript());
    state.setRecordingState(RecordingState::idle);
    QVERIFY(state.isBusy()); // Rodaz still runs
    state.setRodazState(RodazExecutionState::idle());
    QVERIFY(!state.isBusy());
    QCOMPARE(spy.count(), 2);

    // Read from another thread while the main thread flips it.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!stop.load()) {
            (void)state.isBusy();
            reads.fetch_add(1);
        }
    }));
    reader->start();
    // At least 1000 changes, and more until the reader has made 1000 reads, so the two threads
    // really overlap. The cap of 10000000 keeps a reader that never gets going from hanging the
    // test.
    for (int i = 0; i < 1000 || (reads.load() < 1000 && i < 10000000); ++i)
        state.setRecordingState(i % 2 ? RecordingState::idle : RecordingState::recording);
    // The loop can stop after either value, so idle is set once more to make the last check
    // certain.
    state.setRecordingState(RecordingState::idle);
    stop = true;
    // The reader uses this function's locals by reference, and a QThread must not be destroyed
    // while it runs, so it has to finish first.
    reader->wait();
    QVERIFY(reads.load() > 0);
    QVERIFY(!state.isBusy());
}

void TestAppState::activeKeysFollowTheProvider()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    state.setGroqKey("gsk-1");
    state.setAnthropicKey("ant-1");
    QCOMPARE(state.activeLLMKey(), QStringLiteral("gsk-1"));
    QSignalSpy spy(&state, &AppState::activeLLMKeyChanged);
    state.setSelectedLLMProvider(LLMProvider::anthropic);
    QCOMPARE(state.activeLLMKey(), QStringLiteral("ant-1"));
    QCOMPARE(spy.count(), 1);
    // With anthropic selected, a new groq key leaves activeLLMKey as it was and gives no signal.
    // activeAPIKey still follows the groq key, whichever LLM provider is selected.
    state.setGroqKey("gsk-2"); // not the chosen provider's key
    QCOMPARE(spy.count(), 1);
    state.setAnthropicKey("ant-2");
    QCOMPARE(spy.count(), 2);
    QCOMPARE(state.activeAPIKey(), QStringLiteral("gsk-2"));
    state.setGroqKey("");
    QVERIFY(state.activeAPIKey().isEmpty());
}

void TestAppState::resetToDefaults()
{
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    state.setLanguage(TranscriptionLanguage::french);
    state.setSilenceTimeout(12);
    state.setSelectedAudioDevice("usb-mic");
    state.setAppMode(AppMode::rodaz);
    state.setGroqKey("gsk");
    // Brings back the language, the silence timeout and the audio device. The app mode and the
    // keys are left alone, so a user does not have to enter a key again.
    state.resetToDefaults();
    QCOMPARE(state.language(), TranscriptionLanguage::hindi);
    QCOMPARE(state.silenceTimeout(), 30.0);
    QCOMPARE(state.selectedAudioDevice(), QStringLiteral("default"));
    QCOMPARE(state.appMode(), AppMode::rodaz);
    QCOMPARE(state.groqKey(), QStringLiteral("gsk"));
    QCOMPARE(state.toastMessage(), std::optional<QString>("Settings reset"));
    QCOMPARE(state.toastIcon(), QStringLiteral("arrow.counterclockwise"));
    // The default is written to the file as well, otherwise the next start would load French
    // again.
    QCOMPARE(s->value("language").toString(), QStringLiteral("hindi"));
}

void TestAppState::keysNeverTouchTheSettingsFile()
{
    {
        auto s = settings();
        AppState state(s.get(), &m_secrets);
        state.setGroqKey("gsk-secret-value");
        state.setOpenRouterKey("or-secret-value");
        // Key writes finish later. Waiting for the key set last gives the writes time to complete
        // before the state goes away.
        QTRY_COMPARE(m_secrets.items.value("openRouterKey"), QStringLiteral("or-secret-value"));
        // An ordinary setting is written too, so the file checked below has content and the keys
        // are missing from a file that was really saved.
        state.setAppMode(AppMode::command);
    }
    QVERIFY(!settingsText().contains("secret-value"));
    QCOMPARE(m_secrets.items.value("groqKey"), QStringLiteral("gsk-secret-value"));

    // The next start reads them back; an emptied key removes the item.
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QCOMPARE(state.groqKey(), QStringLiteral("gsk-secret-value"));
    // An empty key takes the item out of the keychain; no empty text is stored in its place.
    state.setGroqKey("");
    QTRY_VERIFY(!m_secrets.items.contains("groqKey"));
}

void TestAppState::legacyKeyMovesIntoTheKeychain()
{
    {
        auto s = settings();
        s->setValue("groqKey", "gsk-legacy");
    }
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    // The old key can be used at once, before its move into the keychain has finished.
    QCOMPARE(state.groqKey(), QStringLiteral("gsk-legacy"));
    // The copy in the file goes only after the keychain has taken the key, so once it is gone the
    // keychain must already hold it.
    QTRY_VERIFY(!s->contains("groqKey"));
    QCOMPARE(m_secrets.items.value("groqKey"), QStringLiteral("gsk-legacy"));
    QVERIFY(!settingsText().contains("gsk-legacy"));
}

// A key stored with a line break (pasted so, or by hand) would break every
// request: a stored key is read as a typed key is cleaned.
void TestAppState::storedKeysAreCleanedAsTypedKeysAre_data()
{
    QTest::addColumn<bool>("inKeychain"); // else in the settings file, from an older version
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("trailing line break") << true << "gsk-abc\n" << "gsk-abc";
    QTest::newRow("blanks and CR LF around") << true << "  gsk-abc \r\n" << "gsk-abc";
    // A control character in the middle makes the whole key unusable, so it reads as empty and is
    // not patched up. The literal is split because b and c are hex digits and would otherwise
    // become part of the \x escape.
    QTest::newRow("control character inside") << true << "gsk-a\x01" "bc" << "";
    QTest::newRow("settings file, trailing line break") << false << "gsk-legacy\n" << "gsk-legacy";
}

void TestAppState::storedKeysAreCleanedAsTypedKeysAre()
{
    QFETCH(bool, inKeychain);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    if (inKeychain) {
        // Put straight into the fake's items, past the code that cleans a typed key, so the
        // cleaning can only happen on reading.
        m_secrets.items.insert("groqKey", stored);
    } else {
        auto s = settings();
        s->setValue("groqKey", stored);
    }
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    QCOMPARE(state.groqKey(), read);
    if (!inKeychain) // moved into the keychain cleaned
        QTRY_COMPARE(m_secrets.items.value("groqKey"), read);
}

void TestAppState::legacyKeyStaysWhenTheKeychainWriteFails_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("service error") << int(SecretStore::Status::failed);
    QTest::newRow("no service") << int(SecretStore::Status::unavailable);
}

// A failed keychain write must never lose the key.
void TestAppState::legacyKeyStaysWhenTheKeychainWriteFails()
{
    QFETCH(int, failure);
    {
        auto s = settings();
        s->setValue("anthropicKey", "ant-legacy");
    }
    // Reading answers "no item", the write then fails.
    FakeSecretStore secrets;
    // Only writing fails here. Reading still works, so the state finds no item in the keychain and
    // goes on to try the move.
    secrets.writeStatus = SecretStore::Status(failure);
    auto s = settings();
    AppState state(s.get(), &secrets);
    QCOMPARE(state.anthropicKey(), QStringLiteral("ant-legacy"));
    QTRY_COMPARE(secrets.writes, 1);
    // The write has been attempted, but its failure may still be on its way back. Without this
    // wait the check below could pass before the state had a chance to remove the old copy.
    QTest::qWait(50);
    QCOMPARE(s->value("anthropicKey").toString(), QStringLiteral("ant-legacy"));
}

void TestAppState::clearedOrReplacedKeyLeavesNoLegacyCopy_data()
{
    QTest::addColumn<QString>("newKey");
    QTest::newRow("cleared") << QString();
    QTest::newRow("replaced") << QStringLiteral("ant-new");
}

// Without a keychain the legacy copy stays in the file; what the user does to
// the key afterwards must not be undone by it at the next start.
void TestAppState::clearedOrReplacedKeyLeavesNoLegacyCopy()
{
    QFETCH(QString, newKey);
    {
        auto s = settings();
        s->setValue("anthropicKey", "ant-legacy");
    }
    m_secrets.failAll(SecretStore::Status::unavailable);
    {
        auto s = settings();
        AppState state(s.get(), &m_secrets);
        QCOMPARE(state.anthropicKey(), QStringLiteral("ant-legacy"));
        // Clearing or replacing the key removes the old copy from the file even though the
        // keychain takes nothing. Were it left there, the next start would bring back a key the
        // user had given up.
        state.setAnthropicKey(newKey);
    }
    QVERIFY(!settingsText().contains("ant-legacy"));
    // The new key must not be put in the file as a substitute for the missing keychain.
    QVERIFY(!settingsText().contains("ant-new"));
    auto s = settings();
    AppState restarted(s.get(), &m_secrets);
    // Empty in both rows: the old key does not return, and "ant-new" was held only in memory and
    // ended with the first state.
    QCOMPARE(restarted.anthropicKey(), QString());
}

void TestAppState::unavailableKeychainKeepsKeysInMemory()
{
    m_secrets.failAll(SecretStore::Status::unavailable);
    auto s = settings();
    AppState state(s.get(), &m_secrets);
    // The error is there as soon as the constructor returns, with no wait for the event loop.
    QVERIFY(!state.keychainError().isEmpty());
    state.setGroqKey("gsk-memory");
    QCOMPARE(state.groqKey(), QStringLiteral("gsk-memory"));
    QCOMPARE(state.activeAPIKey(), QStringLiteral("gsk-memory"));
    // Lets the event loop run, so that a delayed write of the key or the settings would have
    // reached the file before it is read.
    QTest::qWait(20);
    QVERIFY(!settingsText().contains("gsk-memory"));
}

// No window is needed, so the test runs without a display; the application object still gives the
// event loop that the waits depend on.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
