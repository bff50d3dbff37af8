// Puts the record screen's controller into the state of each picture: a
// fake engine instead of the microphone, fixed installed applications and a
// seeded choice of suggestions.
#include "FakeTranscription.h"
#include "SceneSetup.h"

#include "Design/LevelSmoother.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Views/Recorder/RecordScreenController.h"

#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const QString kDictated = QStringLiteral(
    "Remind me to send the quarterly report to Dana before Friday, and book a table for four at the "
    "Italian place on Saturday evening.");
const QString kCommand = QStringLiteral("Open my Downloads folder");

void settleLevels(QQuickItem *root)
{
    // The renderer draws no frames of its own: a second of them by hand.
    for (int frame = 0; frame < 60; ++frame) {
        for (LevelSmoother *smoother : root->findChildren<LevelSmoother *>())
            smoother->step();
    }
}

} // namespace

ORVEL_SCENE_SETUP("recorder/RecordScreen", [](SceneContext &ctx) {
    AppState *state = ctx.appState();
    const QString shot = ctx.shot();
    state->setGroqKey(QStringLiteral("gsk_scene"));
    if (shot.startsWith(QLatin1String("rodaz")))
        state->setAppMode(AppMode::rodaz);
    if (shot == QLatin1String("command-processing"))
        state->setAppMode(AppMode::command);
    // Rodaz's chips are chosen when the idle layout first shows: keep it
    // back until the scene's own applications and random source are in.
    if (shot.startsWith(QLatin1String("rodaz")))
        state->setLiveTranscript(QStringLiteral("…"));

    auto *engine = ctx.make<FakeTranscription>();
    auto *random = ctx.make<QRandomGenerator>(20u);
    // A throw-away store for what a recording saves when the picture is done.
    auto *folder = ctx.make<QTemporaryDir>();
    auto *store = ctx.make<ModelStore>();
    QString error;
    store->open(folder->filePath(QStringLiteral("store.sqlite")), &error);
    ctx.afterShow = [state, engine, random, store, shot](QQuickItem *root) {
        auto *screen = root->findChild<RecordScreenController *>();
        if (!screen)
            return;
        screen->setTranscription(engine);
        screen->setModelContainer(store);
        screen->setRandom(random);
        screen->setServices({
            [] { return std::optional<QString>(); },
            [](const CommandModeService::Request &, QObject *, CommandModeService::Completion) {},
            [](const QString &) {},
            [](bool) {},
            [] { return QStringList{QStringLiteral("Spotify"), QStringLiteral("Google Chrome"),
                                    QStringLiteral("Files")}; },
        });
        screen->setRodazHandler([](const QString &) {});
        state->setLiveTranscript(QString());

        const QList<double> levels{0.2, 0.5, 0.35, 0.7, 0.45, 0.6, 0.3, 0.55, 0.25, 0.4};
        if (shot == QLatin1String("listening") || shot == QLatin1String("rodaz-listening")) {
            screen->startRecording();
            state->setAudioLevels(levels);
        } else if (shot == QLatin1String("recording")) {
            screen->startRecording();
            engine->update(kDictated);
            state->setAudioLevels(levels);
        } else if (shot == QLatin1String("result") || shot == QLatin1String("copied")) {
            state->setLiveTranscript(kDictated);
            if (shot == QLatin1String("copied"))
                screen->copyTranscript();
        } else if (shot == QLatin1String("command-processing")) {
            state->setLiveTranscript(QStringLiteral("Translate the selected paragraph into French"));
            state->setRecordingState(RecordingState::processing);
        } else if (shot == QLatin1String("rodaz-typed")) {
            screen->setRodazTextInput(kCommand);
            if (auto *field = root->findChild<QQuickItem *>(QStringLiteral("recorder.rodazInput.field")))
                field->forceActiveFocus();
        } else if (shot == QLatin1String("rodaz-result")) {
            state->setLiveTranscript(kCommand);
        } else if (shot == QLatin1String("error")) {
            state->setGroqKey(QString());
            screen->startRecording();
        }
        settleLevels(root);
    };
});
