/*
 * Prepares the history page for its pictures: a store in a temporary folder gets fixed transcripts
 * and runs, and the page receives it as a property. The times in the rows are fixed too, so a
 * picture does not depend on the day it is rendered. The shot name picks the differences: "empty"
 * leaves the store without rows, "kept" adds two recordings, and "failure" asks for a deletion
 * that matches no row. Setup runs before the QML object exists, while the afterShow callback runs
 * once the window is up, because the controller can only be found in the finished item tree.
 */
#include "SceneSetup.h"

#include "Models/ModelStore.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rez/RezSTTService.h"
#include "Views/History/HistoryController.h"

#include <QQuickItem>
#include <QTemporaryDir>

namespace {

// The rows are counted from this day and the controller is told that it is today, so both must use
// this constant. Moving it shifts the rows given as offsets, but not the two that have dates of
// their own.
const QDate kToday(2026, 3, 12);

// No time zone is given, so this is local time: 11:42 stays 11:42 wherever the scene is rendered.
QDateTime at(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

void addTranscript(ModelStore *store, const QString &text, TranscriptionLanguage language, const QDateTime &when)
{
    Transcript transcript = Transcript::make(text, language, STTProvider::rez, 4.0);
    // Must come before the insert, since the local transcript is gone when the function returns.
    transcript.createdAt = when;
    store->insert(transcript);
}

void addRun(ModelStore *store, const QString &intent, const QString &type, const QString &script, bool succeeded,
            const std::optional<QString> &error, const std::optional<QString> &reason,
            const std::optional<QString> &fix, bool reported, const QDateTime &when)
{
    // make takes the fix before the reason, the reverse of this function's own parameters. Both
    // are optional strings, so a swap would still compile.
    RodazLog log = RodazLog::make(intent, type, script, succeeded, error, fix, reason, QStringLiteral("model"),
                                  reported);
    log.createdAt = when;
    store->insert(log);
}

// The transcripts reach from the day itself to the day before, 13 days back and the previous year;
// the runs include a success, a failure with cause and fix, and one reported by the user.
void fill(ModelStore *store)
{
    addTranscript(store, QStringLiteral("Remind me to send the quarterly numbers to Priya before the review on "
                                        "Thursday, and attach the chart from last week."),
                  TranscriptionLanguage::english, at(kToday, 11, 42));
    addTranscript(store, QStringLiteral("Kal subah das baje meeting hai, sabko yaad dila dena."),
                  TranscriptionLanguage::hindi, at(kToday, 9, 5));
    addTranscript(store, QStringLiteral("The build is green again; the flaky test was waiting on a fixed sleep."),
                  TranscriptionLanguage::english, at(kToday.addDays(-1), 17, 20));
    addTranscript(store, QStringLiteral("Ideas for the talk: start with the demo, keep the slides short, end with "
                                        "questions. Ask Tom whether the projector takes HDMI or only USB-C, and "
                                        "bring both adapters just in case. Book the room for an extra half hour."),
                  TranscriptionLanguage::auto_, at(QDate(2026, 2, 27), 14, 3));
    addTranscript(store, QStringLiteral("Buy milk, coffee and batteries."), TranscriptionLanguage::english,
                  at(QDate(2025, 12, 30), 8, 15));

    const QString longScript = QStringLiteral(
        "xdg-open \"$HOME/Downloads\" && wmctrl -a Files && xdotool key ctrl+l && xdotool type 'Downloads'");
    addRun(store, QStringLiteral("Open my Downloads folder"), QStringLiteral("shellScript"), longScript, true,
           std::nullopt, std::nullopt, std::nullopt, false, at(kToday, 12, 1));
    addRun(store, QStringLiteral("Mute the volume"), QStringLiteral("shellScript"),
           QStringLiteral("amixer set Master mute"), false, QStringLiteral("amixer: Unable to find simple control"),
           QStringLiteral("The sound card has no Master control"), QStringLiteral("Used pactl on the default sink"),
           false, at(kToday, 10, 30));
    addRun(store, QStringLiteral("Close every browser window"), QStringLiteral("combined"),
           QStringLiteral("wmctrl -c Firefox"), false, QStringLiteral("User reported: task didn't actually work"),
           std::nullopt, std::nullopt, true, at(kToday.addDays(-1), 18, 2));
}

} // namespace

ORVEL_SCENE_SETUP("history/HistoryPage", [](SceneContext &ctx) {
    auto *dir = ctx.make<QTemporaryDir>();
    auto *store = ctx.make<ModelStore>();
    store->open(dir->filePath(QStringLiteral("store.sqlite")), nullptr);
    if (ctx.shot() != QLatin1String("empty"))
        fill(store);
    ctx.properties.insert(QStringLiteral("store"), QVariant::fromValue(static_cast<QObject *>(store)));
    // Two dictations whose transcription failed, one of them in part.
    auto *kept = ctx.make<KeptRecordings>(nullptr, dir->filePath(QStringLiteral("kept")));
    if (ctx.shot() == QLatin1String("kept")) {
        // Both recordings share these bytes. The 12.4 and 74 below are passed by hand, not
        // measured from the audio.
        const QByteArray wav = RezSTTService::wav(QByteArray(64000, '\x10'));
        kept->now = [] { return at(kToday, 11, 50); };
        kept->keep(wav, QString::fromUtf8("Invalid Groq API key — check Settings › Model"), false,
                   TranscriptionLanguage::english, 12.4);
        kept->now = [] { return at(kToday, 11, 55); };
        kept->keep(wav, QString::fromUtf8("Groq is having trouble (HTTP 500) — try again in a moment"), true,
                   TranscriptionLanguage::english, 74);
    }
    ctx.properties.insert(QStringLiteral("kept"), QVariant::fromValue(kept));
    // Captured by value, because the callback runs after this function has returned.
    const bool failure = ctx.shot() == QLatin1String("failure");
    ctx.afterShow = [failure](QQuickItem *root) {
        auto *page = root->findChild<QQuickItem *>(QStringLiteral("historyPage"));
        // A missing page and a property of another type both end as null here, and the page then
        // stays as it was first shown.
        auto *controller = page ? page->property("controller").value<HistoryController *>() : nullptr;
        if (!controller)
            return;
        controller->setToday(kToday);
        // A row removed meanwhile by another program.
        if (failure)
            controller->deleteTranscript(QUuid::createUuid().toString());
    };
});
