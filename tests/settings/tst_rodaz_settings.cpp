#include "FakeCloudServer.h"
#include "FakeSpeechOutput.h"
#include "StateFixture.h"
#include "Services/AI/ElevenLabsAccount.h"
#include "Services/AI/VocraTTSService.h"
#include "Services/AI/VoiceCatalogService.h"
#include "Views/Settings/ApiKeyTestState.h"
#include "Views/Settings/KeyMasking.h"
#include "Views/Settings/RodazSettingsModel.h"
#include "Views/Settings/ShortcutRecorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

const QString kBullets = QString(8, QChar(0x2022));
const QByteArray kVoices = R"({"voices":[
    {"voice_id":"p1","name":"Sarah","category":"premade","description":"Soft"},
    {"voice_id":"c1","name":"Mine","category":"cloned","description":null}]})";
const QString kVoicesRoute = QStringLiteral("GET /elevenlabs/v1/voices");
const QString kSpeechRoute = QStringLiteral("POST /elevenlabs/v1/text-to-speech/p1/stream");

} // namespace

// The Rodaz tab's state: masking and saving keys, write-through choices, the
// key test, voices and their samples.
class RodazSettingsTest : public QObject
{
    Q_OBJECT

private:
    FakeCloudServer m_server;
    QByteArray m_speech;
    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    FakeSpeechOutput m_output;
    std::unique_ptr<VoiceCatalogService> m_catalog;
    std::unique_ptr<VocraTTSService> m_tts;

    std::unique_ptr<RodazSettingsModel> makePage()
    {
        auto page = std::make_unique<RodazSettingsModel>();
        page->setServices(m_catalog.get(), m_tts.get());
        page->setState(m_state);
        page->keyTest()->setTimeout(std::chrono::milliseconds(3000));
        return page;
    }

    void waitForCatalog()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_catalog->isLoading(), 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.exportEnvironment();
        QFile file(QStringLiteral(ORVEL_SOURCE_DIR "/tests/fakes/speech.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_speech = file.readAll();
    }

    void init()
    {
        m_server.reset();
        m_server.setReply(kVoicesRoute, FakeReply::json(kVoices));
        m_fixture = std::make_unique<StateFixture>();
        m_state = m_fixture->make();
        m_catalog = std::make_unique<VoiceCatalogService>(m_state, &m_fixture->secrets);
        m_tts = std::make_unique<VocraTTSService>(m_state, &m_fixture->secrets, &m_output);
    }

    void cleanup()
    {
        m_tts.reset();
        m_catalog.reset();
        m_fixture.reset();
    }

    // --- keys -----------------------------------------------------------------

    void masking_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three characters, all dots") << "abc" << kBullets;
        QTest::newRow("four characters") << "abcd" << kBullets + "bcd";
        QTest::newRow("forty characters") << QString(37, QLatin1Char('k')) + "XYZ" << kBullets + "XYZ";
    }

    void masking()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(KeyMasking::maskKey(key), shown);
        QCOMPARE(KeyMasking::isMasked(shown), !key.isEmpty());
        QVERIFY(KeyMasking::isMasked(QString(4, QChar(0x2022)) + "typed"));
        QVERIFY(!KeyMasking::isMasked(QString(3, QChar(0x2022)) + "typed"));
    }

    void saving_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");
        QTest::newRow("untouched masked field") << "sk-stored-key" << false << "" << "sk-stored-key" << false;
        QTest::newRow("typed after the bullets") << "sk-stored-key" << true << kBullets + "key123" << "sk-stored-key"
                                                 << false;
        QTest::newRow("cleared field") << "sk-stored-key" << true << "" << "" << false;
        QTest::newRow("new key") << "sk-stored-key" << true << "sk-new" << "sk-new" << false;
        QTest::newRow("new key with white space around it")
            << "" << true << "  sk-new \n" << "sk-new" << false;
        QTest::newRow("key with a control character") << "sk-stored-key" << true << "sk-a\u0001b" << "sk-stored-key"
                                                      << true;
        QTest::newRow("short stored key, all dots, kept") << "abc" << false << "" << "abc" << false;
        QTest::newRow("no key, empty field") << "" << false << "" << "" << false;
    }

    void saving()
    {
        QFETCH(QString, stored);
        QFETCH(bool, edit);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(bool, refused);
        m_state->setOpenAIKey(stored);
        m_state->setSelectedLLMProvider(LLMProvider::openai);
        auto page = makePage();
        page->loadCurrentValues();
        QCOMPARE(page->editOpenAIKey(), KeyMasking::maskKey(stored));
        if (edit)
            page->setEditOpenAIKey(typed);
        page->done();
        QCOMPARE(m_state->openAIKey(), result);
        QCOMPARE(m_state->currentView(), AppView::recorder);
        QCOMPARE(!page->keyError().isEmpty(), refused);
        if (refused)
            QCOMPARE(page->keyErrorProvider(), QStringLiteral("openai"));
    }

    void leavingSavesTypedKeysOnly()
    {
        m_state->setAnthropicKey(QStringLiteral("sk-ant-stored"));
        m_state->setOpenRouterKey(QStringLiteral("sk-or-stored"));
        auto page = makePage();
        page->loadCurrentValues();
        page->setEditOpenAIKey(QStringLiteral("sk-typed"));
        page->leave();
        QCOMPARE(m_state->openAIKey(), QStringLiteral("sk-typed"));
        QCOMPARE(m_state->anthropicKey(), QStringLiteral("sk-ant-stored"));
        QCOMPARE(m_state->openRouterKey(), QStringLiteral("sk-or-stored"));
    }

    void choicesAreStoredAtOnce()
    {
        auto page = makePage();
        page->loadCurrentValues();
        page->setEditLLMProvider(QStringLiteral("openrouter"));
        page->setEditOpenRouterModel(QStringLiteral("openai/gpt-4o"));
        page->setEditTrustMode(QStringLiteral("autoExecute"));
        page->setEditTTSVoice(QStringLiteral("c1"));
        page->setEditTTSEnabled(false);
        QCOMPARE(m_state->selectedLLMProvider(), LLMProvider::openrouter);
        QCOMPARE(rawValue(m_state->selectedOpenRouterModel()), QStringLiteral("openai/gpt-4o"));
        QCOMPARE(m_state->scriptExecutionTrust(), ScriptExecutionTrust::autoExecute);
        QCOMPARE(m_state->selectedTTSVoice(), QStringLiteral("c1"));
        QVERIFY(!m_state->ttsEnabled());

        auto again = makePage();
        QCOMPARE(again->activeSection(), QStringLiteral("provider"));
        again->loadCurrentValues();
        QCOMPARE(again->editLLMProvider(), QStringLiteral("openrouter"));
        QCOMPARE(again->editTrustMode(), QStringLiteral("autoExecute"));
        QVERIFY(!again->editTTSEnabled());
    }

    void groqNoteLeadsToTheModelTab()
    {
        m_state->setSettingsTab(SettingsTab::rodaz);
        auto page = makePage();
        page->showModelTab();
        QCOMPARE(m_state->settingsTab(), SettingsTab::model);
    }

    // --- key test ---------------------------------------------------------------

    void keyTestSendsTheStoredKeyWhileMasked()
    {
        const QString route = QStringLiteral("GET /openai/v1/models");
        m_server.setReply(route, FakeReply::json("{}"));
        m_state->setOpenAIKey(QStringLiteral("sk-stored"));
        auto page = makePage();
        page->loadCurrentValues();
        page->testKey(QStringLiteral("openai"));
        QCOMPARE(page->keyTest()->testingProvider(), QStringLiteral("openai"));
        QTRY_COMPARE(page->keyTest()->resultProvider(), QStringLiteral("openai"));
        QVERIFY(page->keyTest()->resultSuccess());
        QCOMPARE(page->keyTest()->testingProvider(), QString());
        QCOMPARE(m_server.requests(route).constLast().header("authorization"), QByteArray("Bearer sk-stored"));

        page->setEditOpenAIKey(QStringLiteral(" sk-typed\n"));
        m_server.setReply(route, FakeReply::json(R"({"error":{"message":"Incorrect API key"}})", 401));
        page->testKey(QStringLiteral("openai"));
        QTRY_VERIFY(page->keyTest()->testingProvider().isEmpty());
        QCOMPARE(m_server.requests(route).constLast().header("authorization"), QByteArray("Bearer sk-typed"));
        QVERIFY(!page->keyTest()->resultSuccess());
        QCOMPARE(page->keyTest()->resultMessage(), QStringLiteral("Incorrect API key"));
        QCOMPARE(m_state->openAIKey(), QStringLiteral("sk-stored")); // a test stores nothing
    }

    void keyTestRefusesWithoutARequest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("empty");
        QTest::newRow("spaces only") << "   \t " << true;
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("a control character") << "sk-a\rInjected: 1" << false;
    }

    void keyTestRefusesWithoutARequest()
    {
        QFETCH(QString, typed);
        QFETCH(bool, empty);
        auto page = makePage();
        page->loadCurrentValues();
        page->setEditAnthropicKey(typed);
        page->testKey(QStringLiteral("anthropic"));
        QCOMPARE(page->keyTest()->testingProvider(), QString());
        QCOMPARE(page->keyTest()->resultProvider(), QStringLiteral("anthropic"));
        QVERIFY(!page->keyTest()->resultSuccess());
        if (empty)
            QCOMPARE(page->keyTest()->resultMessage(), QStringLiteral("Key is empty"));
        else
            QVERIFY(!page->keyTest()->resultMessage().isEmpty());
        QTest::qWait(100);
        QCOMPARE(m_server.requests().size(), 0);
    }

    void aNewTestReplacesTheResult()
    {
        m_server.setReply(QStringLiteral("GET /openai/v1/models"), FakeReply::json("{}"));
        auto page = makePage();
        page->loadCurrentValues();
        page->setEditOpenAIKey(QStringLiteral("sk-1"));
        page->testKey(QStringLiteral("openai"));
        QTRY_COMPARE(page->keyTest()->resultProvider(), QStringLiteral("openai"));
        page->setEditOpenRouterKey(QStringLiteral("   "));
        page->testKey(QStringLiteral("openrouter"));
        QCOMPARE(page->keyTest()->resultProvider(), QStringLiteral("openrouter"));
    }

    // --- voices ---------------------------------------------------------------

    void previewFailureShowsItsMessageOverTheListError()
    {
        m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("el-key"));
        m_server.setReply(kVoicesRoute, FakeReply::json(R"({"detail":{"message":"busy"}})", 500));
        auto page = makePage();
        page->loadCurrentValues();
        waitForCatalog();
        const QString listError = m_catalog->loadError().value_or(QString());
        QVERIFY(!listError.isEmpty());
        QCOMPARE(page->voiceErrorText(), listError);

        m_server.setReply(kSpeechRoute, FakeReply::json(R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})", 401));
        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QCOMPARE(page->previewingVoice(), QStringLiteral("p1"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->previewError().isEmpty(), 15000);
        QVERIFY2(page->previewError().startsWith(QStringLiteral("Sarah: ")), qPrintable(page->previewError()));
        QCOMPARE(page->voiceErrorText(), page->previewError());
        QCOMPARE(page->previewingVoice(), QString());
        QCOMPARE(m_state->selectedTTSVoice(), QStringLiteral("EXAVITQu4vr4xnSDxMaL")); // a sample selects nothing

        FakeReply speech;
        speech.body = m_speech;
        speech.contentType = "audio/mpeg";
        m_server.setReply(kSpeechRoute, speech);
        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QCOMPARE(page->voiceErrorText(), listError); // the next sample clears its error first
        QTRY_COMPARE_WITH_TIMEOUT(page->previewPhase(), QStringLiteral("playing"), 20000);
        QCOMPARE(page->previewError(), QString());
        QCOMPARE(page->voiceErrorText(), listError);
    }

    void aSampleShowsLoadingThenPlaying()
    {
        m_fixture->secrets.items.insert(QStringLiteral("elevenLabsKey"), QStringLiteral("el-key"));
        FakeReply speech;
        speech.body = m_speech;
        speech.contentType = "audio/mpeg";
        speech.delayMs = 200;
        m_server.setReply(kSpeechRoute, speech);
        m_server.setReply(QStringLiteral("POST /elevenlabs/v1/text-to-speech/c1/stream"), speech);
        auto page = makePage();
        page->loadCurrentValues();
        waitForCatalog();

        const qsizetype before = m_output.started.size();
        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QCOMPARE(page->previewingVoice(), QStringLiteral("p1"));
        QCOMPARE(page->previewPhase(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(page->previewPhase(), QStringLiteral("playing"), 20000);
        QCOMPARE(page->previewingVoice(), QStringLiteral("p1"));
        QCOMPARE(m_output.started.size(), before + 1);
        m_output.started.constLast()->finish();
        QTRY_COMPARE(page->previewPhase(), QString());
        QCOMPARE(page->previewingVoice(), QString());

        // A second sample replaces the first one while it plays.
        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QTRY_COMPARE_WITH_TIMEOUT(page->previewPhase(), QStringLiteral("playing"), 20000);
        page->previewVoice(QStringLiteral("c1"), QStringLiteral("Mine"));
        QCOMPARE(page->previewingVoice(), QStringLiteral("c1"));
        QCOMPARE(page->previewPhase(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(page->previewPhase(), QStringLiteral("playing"), 20000);
        QCOMPARE(page->previewingVoice(), QStringLiteral("c1"));
        QVERIFY(m_output.started.at(before + 1).isNull() || m_output.started.at(before + 1)->stopped);
        QCOMPARE(m_state->selectedTTSVoice(), QStringLiteral("EXAVITQu4vr4xnSDxMaL")); // samples select nothing
    }

    void withoutAKeyTheSectionPointsAtTheField()
    {
        auto page = makePage();
        page->loadCurrentValues();
        waitForCatalog();
        const QString hint = RodazSettingsModel::errorForThisPage(ElevenLabsAccount::missingKeyText());
        QVERIFY(!hint.contains(QLatin1String("Settings")));
        QCOMPARE(page->voiceErrorText(), hint);
        QCOMPARE(m_catalog->voices(), VoiceCatalogService::fallbackVoices());

        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QTRY_COMPARE_WITH_TIMEOUT(page->previewError(), QStringLiteral("Sarah: ") + hint, 5000);
        QCOMPARE(page->previewPhase(), QString());
        // Other errors keep the service's own words.
        QCOMPARE(RodazSettingsModel::errorForThisPage(QStringLiteral("HTTP 500")), QStringLiteral("HTTP 500"));
    }

    void errorsGoWithTheirCauseAndBuiltInVoicesStay()
    {
        auto page = makePage();
        page->setVoiceReloadDelay(100);
        page->loadCurrentValues();
        waitForCatalog();
        page->previewVoice(QStringLiteral("p1"), QStringLiteral("Sarah"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->previewError().isEmpty(), 5000);

        // The key arrives: neither the missing key's sample error nor the list's
        // stays on screen while the list is fetched with it.
        QSignalSpy errorText(page.get(), &RodazSettingsModel::voiceErrorTextChanged);
        page->setEditElevenLabsKey(QStringLiteral("el-key"));
        QCOMPARE(page->previewError(), QString());
        QCOMPARE(page->voiceErrorText(), QString());
        QVERIFY(errorText.count() >= 1);
        QVERIFY(m_server.waitForRequests(kVoicesRoute, 1));
        waitForCatalog();
        QCOMPARE(page->voiceErrorText(), QString());

        // The account's voices come first; the built-in ones are still offered.
        const QList<Voice> premade = m_catalog->premadeVoices();
        QCOMPARE(premade.first().id, QStringLiteral("p1"));
        for (const Voice &builtIn : VoiceCatalogService::fallbackVoices()) {
            const QList<Voice> &all = m_catalog->voices();
            QVERIFY2(std::any_of(all.cbegin(), all.cend(), [&](const Voice &v) { return v.id == builtIn.id; }),
                     qPrintable(builtIn.name));
        }
    }

    void typingTheVoiceKeyReloadsOnceWhenTypingPauses()
    {
        auto page = makePage();
        page->setVoiceReloadDelay(150);
        page->loadCurrentValues();
        waitForCatalog();
        m_server.reset();
        m_server.setReply(kVoicesRoute, FakeReply::json(kVoices));
        for (const QString &text : {QStringLiteral("e"), QStringLiteral("el"), QStringLiteral(" el-final ")})
            page->setEditElevenLabsKey(text);
        QCOMPARE(m_state->elevenLabsKey(), QStringLiteral("el-final"));
        QVERIFY(m_server.waitForRequests(kVoicesRoute, 1));
        waitForCatalog();
        QTest::qWait(300);
        QCOMPARE(m_server.requestCount(kVoicesRoute), 1);
        QCOMPARE(m_server.requests(kVoicesRoute).constLast().header("xi-api-key"), QByteArray("el-final"));
    }

    void aReloadAskedDuringALoadRunsAfterIt()
    {
        FakeReply slow = FakeReply::json(kVoices);
        slow.delayMs = 600;
        m_server.setReply(kVoicesRoute, slow);
        auto page = makePage();
        page->setVoiceReloadDelay(50);
        page->setEditElevenLabsKey(QStringLiteral("el-first"));
        QVERIFY(m_server.waitForRequests(kVoicesRoute, 1));
        QVERIFY(m_catalog->isLoading());
        page->setEditElevenLabsKey(QStringLiteral("el-second"));
        QVERIFY(m_server.waitForRequests(kVoicesRoute, 2, 5000));
        waitForCatalog();
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(kVoicesRoute), 2);
        QCOMPARE(m_server.requests(kVoicesRoute).constLast().header("xi-api-key"), QByteArray("el-second"));
    }

    void switchingVoiceFeedbackOff()
    {
        auto page = makePage();
        page->loadCurrentValues();
        QVERIFY(page->editTTSEnabled());
        page->setEditTTSEnabled(false);
        QVERIFY(!m_state->ttsEnabled());
        page->setEditTTSEnabled(true);
        QVERIFY(m_state->ttsEnabled());
    }

    // --- mode-switch shortcut ------------------------------------------------

    void modeSwitchCaptureUsesItsOwnRulesAndStoresAtOnce()
    {
        auto page = makePage();
        page->loadCurrentValues();
        ShortcutRecorder *recorder = page->modeShortcut();
        KeyCapture::Handler handler;
        recorder->setBackend({[&handler](KeyCapture::Handler h) -> std::shared_ptr<void> {
                                  handler = std::move(h);
                                  return std::make_shared<int>(0);
                              },
                              [](const std::shared_ptr<void> &) {}});
        recorder->start();
        handler(ShortcutKeyEvent{116, ModifierFlag::command, QString()}); // push-to-talk's own
        QCOMPARE(recorder->errorText(), QStringLiteral("Already used by the Push-to-Talk shortcut"));
        recorder->start();
        handler(ShortcutKeyEvent{46, ModifierFlag::command | ModifierFlag::option, QStringLiteral("m")});
        QCOMPARE(m_state->modeSwitchShortcut().keyCode, quint16(46));
        QCOMPARE(m_state->modeSwitchShortcut().modifiers, ModifierFlag::command | ModifierFlag::option);
        recorder->start();
        page->leave();
        QVERIFY(!recorder->isCapturing());
    }
};

QTEST_GUILESS_MAIN(RodazSettingsTest)
#include "tst_rodaz_settings.moc"
