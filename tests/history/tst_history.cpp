/*
 * Drives the history page's controller against a real SQLite store in a temporary directory and
 * checks the rows, messages and signals that come out. A test usually inserts records through the
 * store, or lets the page act on them, then reads the page's list models by role, the way a view
 * would. Directory, store and page are built anew before a test and torn down in reverse order
 * after it, while the fake clipboard lives as long as the test object. The date, screen capture
 * and system context are injected, so labels and reports have known values. Tests that reach the
 * Rodaz coordinator or the cloud client add a noting set of services or a fake server, and wait
 * with the QTRY macros because those answers come through the event loop.
 */
#include "Models/ModelStore.h"
#include "Platform/Clipboard.h"
#include "FakeCloudServer.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rez/RezSTTService.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Services/Rodaz/RodazMemory.h"
#include "Services/Rodaz/RodazTaskHistory.h"
#include "NotingRodazServices.h"
#include "StateFixture.h"
#include "Views/History/HistoryController.h"
#include "Views/History/HistoryRules.h"
#include "Views/History/ListEdit.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

// Keeps the clipboard as one string in memory. Taking a snapshot yields an empty one and restoring
// it does nothing, so setText is the one method here that changes the text, and a test can read
// the result straight from the field.
class FakeClipboard : public Clipboard
{
public:
    std::optional<Snapshot> snapshot(std::chrono::milliseconds) override { return Snapshot(); }
    void restore(const Snapshot &) override {}
    void setText(const QString &value) override { text = value; }
    bool holdsOwnText(const QString &value) override { return value == text; }
    // Counts up on every call, so two calls never give the same number: the first returns 1, the
    // second 2.
    quint64 textReads() override { return ++reads; }
    quint64 reads = 0;
    std::optional<QString> selectedText(std::chrono::milliseconds) override { return std::nullopt; }
    QString text;
};

// Builds a run of type shellScript with its three optional texts absent. Tests that need an error,
// a reason, a fix, another type or another time set that field on the returned value before
// inserting it.
RodazLog makeLog(const QString &intent, bool succeeded, bool reported, const QString &script = QStringLiteral("ls"))
{
    return RodazLog::make(intent, QStringLiteral("shellScript"), script, succeeded, std::nullopt, std::nullopt,
                          std::nullopt, QStringLiteral("model"), reported);
}

// The creation time is overwritten after make, because day groups, row order and the time text are
// all checked against fixed moments.
Transcript makeTranscript(const QString &text, const QDateTime &when,
                          TranscriptionLanguage language = TranscriptionLanguage::english)
{
    Transcript transcript = Transcript::make(text, language, STTProvider::rez, 1.0);
    transcript.createdAt = when;
    return transcript;
}

// The moment is in local time, the default of this QDateTime constructor. The default hour of noon
// keeps a record well away from midnight, where it could slip into a neighbouring day.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// A Rodaz coordinator whose runs wait at their first model request.
struct CoordinatorRig {
    // Declaration order matters here: members are destroyed from last to first, so the coordinator
    // goes before the services and the state it was given.
    StateFixture fixture;
    NotingRodazServices noted;
    RodazCoordinator coordinator;

    // Puts an API key and a cached list of installed apps in place before the coordinator is given
    // the state. The sync writes the list out to the settings storage, so another settings object
    // opened later can read it.
    explicit CoordinatorRig(ModelStore *store)
    {
        AppState *state = fixture.make();
        state->setOpenRouterKey(QStringLiteral("sk-or"));
        auto settings = AppState::openUserSettings();
        settings->setValue(QStringLiteral("cachedInstalledApps"), QStringList{QStringLiteral("Files")});
        settings->sync();
        coordinator.setServices(noted.services());
        coordinator.setAppState(state);
        coordinator.setModelContainer(store);
    }
    // A run may still be waiting at its model request when a test ends. Cancelling in the
    // destructor body happens before any member is destroyed, while the services and the state
    // still exist.
    ~CoordinatorRig() { coordinator.cancelPipeline(); }
};

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT

private:
    // The directory is declared first and the page last, so even without cleanup the page would be
    // destroyed first, then the store, then the directory holding the database file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ModelStore> m_store;
    std::unique_ptr<HistoryController> m_page;
    FakeClipboard m_clipboard;

    // Gives one label per day group in the order the model holds the groups, so comparing the list
    // checks the grouping, the order and the wording together.
    QStringList dayLabels() const
    {
        QStringList labels;
        for (const HistoryRules::DayGroup &group : m_page->transcripts()->groups())
            labels.append(group.label);
        return labels;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so no record
    // survives from one case to the next. If the store cannot be opened, the check fails here and
    // the test function is not run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<ModelStore>();
        QString error;
        QVERIFY2(m_store->open(m_dir->filePath(QStringLiteral("store.sqlite")), &error), qPrintable(error));
        m_page = std::make_unique<HistoryController>();
        // Pins today to 2 January 2026. Yesterday is then still in 2026, while 31 December 2025 is
        // two days back, so the tests can step over a year's end by moving this date.
        m_page->setToday(QDate(2026, 1, 2));
        m_page->setClipboard(&m_clipboard);
        // Stands in for the real screen grab and system query. Reports then carry the bytes "png"
        // and a fixed context line, which the tests compare; a test that needs another capture
        // assigns its own function.
        m_page->captureScreen = [] { return std::optional<QByteArray>(QByteArrayLiteral("png")); };
        m_page->currentOSContext = [] { return QStringLiteral("--- OS Context ---"); };
        m_page->setStore(m_store.get());
    }

    void cleanup()
    {
        // The page goes first because it was given a plain pointer to the store, and the store
        // goes before the directory because its database file lies inside it.
        m_page.reset();
        m_store.reset();
        m_dir.reset();
    }

    // --- Rodaz row rules ---------------------------------------------------------

    void status_data()
    {
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("canReport");
        QTest::newRow("succeeded") << true << false << "Success" << "checkmark.circle.fill" << "oGreen" << true;
        QTest::newRow("failed") << false << false << "Failed" << "xmark.circle.fill" << "oRed" << false;
        QTest::newRow("reported") << false << true << "Reported" << "exclamationmark.triangle.fill" << "oOrange"
                                  << false;
        // The two flags act on different parts of the row: the label follows success, while the
        // icon and the colour follow the report. Reporting is offered for a run that succeeded and
        // has not been reported, so this row gets false.
        QTest::newRow("reported and succeeded")
            << true << true << "Success" << "exclamationmark.triangle.fill" << "oOrange" << false;
    }

    void status()
    {
        QFETCH(bool, succeeded);
        QFETCH(bool, reported);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QFETCH(bool, canReport);
        const RodazLog log = makeLog(QStringLiteral("open mail"), succeeded, reported);
        QCOMPARE(HistoryRules::statusLabel(log), label);
        QCOMPARE(HistoryRules::statusIcon(log), icon);
        QCOMPARE(HistoryRules::statusColorToken(log), color);
        QCOMPARE(HistoryRules::canReport(log), canReport);
    }

    // The script is cut off at 50 characters as a reader counts them, not at 50 code units. Fifty
    // accented letters are 100 code units and fifty flags are 200, yet both still fit; one more
    // accented letter makes 51 and brings the expander.
    void expander_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<bool>("withReason");
        QTest::addColumn<bool>("expected");
        const QString accented = QStringLiteral("e\u0301"); // one character, two code units
        const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four code units
        QTest::newRow("50 characters") << QString(50, u'x') << false << false << false;
        QTest::newRow("51 characters") << QString(51, u'x') << false << false << true;
        QTest::newRow("50 accented characters") << accented.repeated(50) << false << false << false;
        QTest::newRow("51 accented characters") << accented.repeated(51) << false << false << true;
        QTest::newRow("50 flags") << flag.repeated(50) << false << false << false;
        QTest::newRow("short script with an error") << QStringLiteral("ls") << true << false << true;
        QTest::newRow("short script with a reason") << QStringLiteral("ls") << false << true << true;
    }

    void expander()
    {
        QFETCH(QString, script);
        QFETCH(bool, withError);
        QFETCH(bool, withReason);
        QFETCH(bool, expected);
        // The run is marked as succeeded and not reported in every row, so the outcome depends on
        // the script's length and the two optional texts alone.
        RodazLog log = makeLog(QStringLiteral("list"), true, false, script);
        if (withError)
            log.errorMessage = QStringLiteral("boom");
        if (withReason)
            log.failureReason = QStringLiteral("wrong app");
        QCOMPARE(HistoryRules::showsExpander(log), expected);
    }

    void detailLinesKeepTheirOrderAndSkipMissingFields()
    {
        RodazLog log = makeLog(QStringLiteral("x"), false, false);
        // The fix is set before the error on purpose: the lines must come out in the model's
        // order, not in the order the fields were filled. The failure reason stays absent and must
        // leave no blank line, hence two entries rather than three.
        log.fixApplied = QStringLiteral("quoted the path");
        log.errorMessage = QStringLiteral("not found");
        m_store->insert(log);
        const QVariantList details = m_page->rodazLogs()->index(0).data(RodazLogListModel::DetailsRole).toList();
        QCOMPARE(details.size(), 2);
        QCOMPARE(details.at(0).toMap().value("icon").toString(), QStringLiteral("xmark.circle"));
        QCOMPARE(details.at(0).toMap().value("text").toString(), QStringLiteral("not found"));
        // The second line is recognised as the fix by its green colour; the error stands above it.
        QCOMPARE(details.at(1).toMap().value("color").toString(), QStringLiteral("oGreen"));
    }

    // --- Transcript row rules -----------------------------------------------------

    void languageBadge_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        QTest::newRow("hindi") << "hindi" << displayName(TranscriptionLanguage::hindi).toUpper() << "oOrange"
                               << "oOrangeDim";
        QTest::newRow("english") << "english" << QStringLiteral("ENGLISH") << "oAccent" << "oAccentDim";
        QTest::newRow("auto") << "auto" << displayName(TranscriptionLanguage::auto_).toUpper() << "oAccent"
                              << "oAccentDim";
        // A stored language that matches no known value is shown like "auto" instead of leaving
        // the badge blank.
        QTest::newRow("unknown value") << "klingon" << displayName(TranscriptionLanguage::auto_).toUpper()
                                       << "oAccent" << "oAccentDim";
    }

    void languageBadge()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(QString, background);
        Transcript transcript = makeTranscript(QStringLiteral("hello"), at(2026, 1, 2));
        // The stored text is set directly, since the enum taken by makeTranscript has no way to
        // express a value such as "klingon".
        transcript.language = stored;
        m_store->insert(transcript);
        const QModelIndex row = m_page->transcripts()->index(0);
        QCOMPARE(row.data(TranscriptListModel::BadgeTextRole).toString(), text);
        QCOMPARE(row.data(TranscriptListModel::BadgeColorRole).toString(), color);
        QCOMPARE(row.data(TranscriptListModel::BadgeBackgroundRole).toString(), background);
    }

    // --- Document drawing ---------------------------------------------------------

    void documentShapeFor40By50()
    {
        // The outline has eight points, two for each corner, running clockwise from the left edge.
        // Three corners take 6 units off each side; the top right one takes 11.2, from 28.8 to 40
        // along the top and from 0 to 11.2 down the side.
        const QRectF rect(0, 0, 40, 50);
        const QList<QPointF> points = HistoryRules::documentShapePoints(rect);
        const QList<QPointF> expected = {{0, 6},  {6, 0},  {28.8, 0}, {40, 11.2},
                                         {40, 44}, {34, 50}, {6, 50},   {0, 44}};
        QCOMPARE(points.size(), expected.size());
        // qFuzzyCompare works relative to the size of its arguments, so it is of no use when one
        // of them is 0, as several coordinates are. Adding 1 to both sides moves the comparison
        // away from zero.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(qFuzzyCompare(points.at(i).x() + 1, expected.at(i).x() + 1)
                         && qFuzzyCompare(points.at(i).y() + 1, expected.at(i).y() + 1),
                     qPrintable(QStringLiteral("point %1").arg(i)));

        const QPainterPath path = HistoryRules::documentShape(rect);
        QVERIFY(path.contains(QPointF(20, 25)));
        // The cut runs from (28.8, 0) to (40, 11.2), where x minus y is 28.8. For this point the
        // difference is 36, so it lies outside the line.
        QVERIFY(!path.contains(QPointF(38, 2))); // the cut corner
        // At y = 42 the point is still above 44, where the bottom left corner starts, so the
        // straight left edge encloses it.
        QVERIFY(path.contains(QPointF(2, 48 - 6)));
        // The shape must touch all four sides of its rectangle, and no curve may bulge beyond
        // them.
        QCOMPARE(path.boundingRect(), rect);
    }

    // --- Day groups -----------------------------------------------------------------

    void daysAreOrderedByDateNewestFirst()
    {
        // The days go in unsorted, and they are chosen so that sorting by label text gives another
        // result: "Dec 31, 2024" would follow "Aug 1, 2025", although by date it belongs at the
        // very end.
        const QList<QDateTime> days = {at(2025, 7, 3), at(2026, 1, 1), at(2025, 8, 1), at(2024, 12, 31),
                                       at(2025, 1, 9), at(2026, 1, 2), at(2025, 1, 19)};
        for (const QDateTime &when : days)
            m_store->insert(makeTranscript(when.toString(Qt::ISODate), when));
        QCOMPARE(dayLabels(), (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                           QStringLiteral("Aug 1, 2025"), QStringLiteral("Jul 3, 2025"),
                                           QStringLiteral("Jan 19, 2025"), QStringLiteral("Jan 9, 2025"),
                                           QStringLiteral("Dec 31, 2024")}));
    }

    void dayLabelsFollowTheInjectedDate()
    {
        m_store->insert(makeTranscript(QStringLiteral("a"), at(2026, 1, 2)));
        m_store->insert(makeTranscript(QStringLiteral("b"), at(2026, 1, 1)));
        QCOMPARE(dayLabels(), (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday")}));
        // Nothing in the store changes here. Moving the date alone must rename the groups: 2
        // January turns from Today into Yesterday, and 1 January gets its written date.
        m_page->setToday(QDate(2026, 1, 3));
        QCOMPARE(dayLabels(), (QStringList{QStringLiteral("Yesterday"), QStringLiteral("Jan 1, 2026")}));
        // Across a year's end.
        m_page->setToday(QDate(2026, 1, 1));
        m_store->insert(makeTranscript(QStringLiteral("c"), at(2025, 12, 31)));
        // With today set back to 1 January, the transcript of 2 January lies in the future and
        // still heads the list. Its label is skipped, and the two after it are compared.
        QCOMPARE(dayLabels().mid(1), (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday")}));
    }

    void aDayKeepsItsNewestTranscriptFirstAndRowsFollowTheGroups()
    {
        // The tester listens to the model's signals and fails the test if an insertion is
        // announced wrongly or leaves the model inconsistent. It has to be attached before the
        // first insert to see them.
        QAbstractItemModelTester tester(m_page->transcripts());
        m_store->insert(makeTranscript(QStringLiteral("morning"), at(2026, 1, 2, 8)));
        m_store->insert(makeTranscript(QStringLiteral("evening"), at(2026, 1, 2, 20)));
        m_store->insert(makeTranscript(QStringLiteral("old"), at(2025, 3, 5, 9)));
        TranscriptListModel *rows = m_page->transcripts();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->index(0).data(TranscriptListModel::TextRole).toString(), QStringLiteral("evening"));
        QCOMPARE(rows->index(1).data(TranscriptListModel::TextRole).toString(), QStringLiteral("morning"));
        // Row numbers run on across the day groups: the two transcripts of 2 January take rows 0
        // and 1, so the first one of the next group is row 2.
        QCOMPARE(rows->index(2).data(TranscriptListModel::DayLabelRole).toString(), QStringLiteral("Mar 5, 2025"));
        QCOMPARE(rows->index(0).data(TranscriptListModel::TimeRole).toString(), QStringLiteral("20:00"));
    }

    // --- Page state -----------------------------------------------------------------

    void listsFollowTheStore()
    {
        QSignalSpy content(m_page.get(), &HistoryController::contentChanged);
        QVERIFY(m_page->isEmpty());
        m_store->insert(makeTranscript(QStringLiteral("hi"), at(2026, 1, 2)));
        QVERIFY(!m_page->isEmpty());
        QVERIFY(m_page->hasTranscripts());
        QVERIFY(!m_page->hasRodazLogs());
        QVERIFY(!m_page->showsRodazSection());
        // One insertion must lead to exactly one signal, and the getters called in between must
        // not raise any.
        QCOMPARE(content.count(), 1);
        const RodazLog log = makeLog(QStringLiteral("open files"), true, false);
        m_store->insert(log);
        QVERIFY(m_page->showsRodazSection());
        m_page->deleteRodazLog(log.id.toString());
        QVERIFY(!m_page->hasRodazLogs());
        const QModelIndex first = m_page->transcripts()->index(0);
        // The id is read back from the row, as a view would pass it, which also shows that the
        // role's text is accepted as an argument for deleting.
        m_page->deleteTranscript(first.data(TranscriptListModel::TranscriptIdRole).toString());
        QVERIFY(m_page->isEmpty());
    }

    // How one version of a list became the next, as steps a view can follow.
    void listEditTellsTheStepsBetweenVersions_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ranges"); // "first-last" runs, in the order to apply them

        const int same = int(ListEdit::Kind::Same), removed = int(ListEdit::Kind::Removed),
                  inserted = int(ListEdit::Kind::Inserted), replaced = int(ListEdit::Kind::Replaced);
        QTest::newRow("unchanged") << "abcd" << "abcd" << same << "";
        QTest::newRow("both empty") << "" << "" << same << "";
        QTest::newRow("one out of the middle") << "abcd" << "abd" << removed << "2-2";
        QTest::newRow("the first out") << "abcd" << "bcd" << removed << "0-0";
        QTest::newRow("the last out") << "abcd" << "abc" << removed << "3-3";
        // Ranges of a removal are positions in the old list, given from the end backwards so that
        // one step does not shift the next. Taking 4-5 out of "abcdefg" leaves "abcdg", and taking
        // out 1-2 then leaves "adg".
        QTest::newRow("runs out, last run first") << "abcdefg" << "adg" << removed << "4-5 1-2";
        QTest::newRow("all out") << "abc" << "" << removed << "0-2";
        QTest::newRow("a new one on top") << "bcd" << "abcd" << inserted << "0-0";
        // Ranges of an insertion are positions in the new list, given from the front. Putting "a"
        // at 0 makes "abcf" out of "bcf", and "de" then goes to 3-4, which gives "abcdef".
        QTest::newRow("runs in, first run first") << "bcf" << "abcdef" << inserted << "0-0 3-4";
        QTest::newRow("into an empty list") << "" << "ab" << inserted << "0-1";
        QTest::newRow("new ones at the end") << "ab" << "abcd" << inserted << "2-3";
        // A list with the same items in another order can't be reached by removing alone or by
        // inserting alone, so it counts as replaced and carries no ranges.
        QTest::newRow("reordered") << "abcd" << "abdc" << replaced << "";
        QTest::newRow("one out, one in") << "abcd" << "xabc" << replaced << "";
        // Comparing lengths is not enough to tell a removal: "abx" is shorter than "abcd" but
        // holds an item the old list did not have.
        QTest::newRow("fewer, but one new") << "abcd" << "abx" << replaced << "";
        QTest::newRow("more, but one gone") << "abc" << "axcde" << replaced << "";
    }

    void listEditTellsTheStepsBetweenVersions()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, kind);
        QFETCH(QString, ranges);
        // Each letter stands for one item of the list, so the cases can be written as short
        // strings.
        const ListEdit edit = ListEdit::between(QList<QChar>(before.cbegin(), before.cend()),
                                                QList<QChar>(after.cbegin(), after.cend()));
        QCOMPARE(int(edit.kind), kind);
        QStringList runs;
        for (const auto &[first, last] : edit.ranges)
            runs.append(QStringLiteral("%1-%2").arg(first).arg(last));
        QCOMPARE(runs.join(QLatin1Char(' ')), ranges);

        // Applying the steps to the old list gives the new one.
        if (edit.kind == ListEdit::Kind::Removed || edit.kind == ListEdit::Kind::Inserted) {
            QString rows = before;
            // Replays the ranges in the order given. A removal cuts by position in the shrinking
            // list; an insertion copies from the same position of the new list, which works
            // because earlier runs have already filled everything before it.
            for (const auto &[first, last] : edit.ranges) {
                if (edit.kind == ListEdit::Kind::Removed)
                    rows.remove(first, last - first + 1);
                else
                    rows.insert(first, after.mid(first, last - first + 1));
            }
            QCOMPARE(rows, after);
        }
    }

    // A record deleted or added changes only its own row: the other rows stay
    // (a view keeps its place and its focused row), whichever list the record
    // is in and whether the Rodaz runs are shown or not.
    void storeChangesLeaveTheOtherRowsInPlace()
    {
        HistoryListModel *rows = m_page->rows();
        QAbstractItemModelTester tester(rows);
        const QHash<int, QByteArray> names = rows->roleNames();
        // The combined list's roles are looked up by name, as a delegate would use them.
        // QHash::key returns 0 for a name that is not there, which would be the display role, so a
        // renamed role shows up as a wrong value rather than an error.
        const int textRole = names.key("text"), intentRole = names.key("userIntent");
        QList<Transcript> transcripts;
        for (int i = 0; i < 6; ++i) {
            // Each transcript is one hour older than the one before, from 10:00 down to 5:00. The
            // list is sorted newest first, so the number in the text is also the position among
            // the transcripts.
            transcripts.append(makeTranscript(QStringLiteral("t%1").arg(i), at(2026, 1, 2, 10 - i)));
            QVERIFY(m_store->insert(transcripts.last()));
        }
        QList<RodazLog> logs;
        for (int i = 0; i < 3; ++i) {
            logs.append(makeLog(QStringLiteral("r%1").arg(i), true, false));
            logs.last().createdAt = at(2026, 1, 2, 10 - i);
            QVERIFY(m_store->insert(logs.last()));
        }
        QCOMPARE(rows->rowCount(), 9);
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        // Persistent indexes are used because the model moves them along when rows are inserted or
        // removed, whereas a reset makes them invalid. Their later row numbers therefore show
        // whether the model announced small steps.
        QPersistentModelIndex run(rows->index(1));       // r1
        QPersistentModelIndex kept(rows->index(3 + 4)); // t4
        QCOMPARE(run.data(intentRole).toString(), QStringLiteral("r1"));
        QCOMPARE(kept.data(textRole).toString(), QStringLiteral("t4"));

        m_page->deleteTranscript(transcripts.at(2).id.toString());
        m_page->deleteRodazLog(logs.at(0).id.toString());
        // Being an hour newer than t0, this transcript belongs at the top of its day, which lies
        // in the middle of the combined list, just below the runs.
        QVERIFY(m_store->insert(makeTranscript(QStringLiteral("newest"), at(2026, 1, 2, 11))));
        QCOMPARE(rows->rowCount(), 8);
        // With r0 gone, r1 moves up from row 1 to row 0.
        QCOMPARE(run.row(), 0);
        QCOMPARE(run.data(intentRole).toString(), QStringLiteral("r1"));
        // Two runs now stand above the transcripts, and newest, t0, t1 and t3 stand before t4: t2
        // left and newest came in, so t4 is still fifth among the transcripts, at row 6.
        QCOMPARE(kept.row(), 2 + 4);
        QCOMPARE(kept.data(textRole).toString(), QStringLiteral("t4"));
        QCOMPARE(rows->index(2).data(textRole).toString(), QStringLiteral("newest"));

        // With the Rodaz runs hidden, their changes leave the list alone.
        m_page->toggleRodazLogs();
        // Without the runs the rows are newest, t0, t1, t3, t4 and t5, which puts t4 at row 4.
        QPersistentModelIndex hiddenKept(rows->index(4));
        // Counting starts over here, so that whatever the toggle itself does to the model is not
        // held against the deletions below.
        resets.clear();
        m_page->deleteRodazLog(logs.at(2).id.toString());
        QCOMPARE(rows->rowCount(), 6);
        QCOMPARE(hiddenKept.row(), 4);
        m_page->deleteTranscript(transcripts.at(0).id.toString());
        // Removing t0 takes away one row above t4, so it moves from 4 to 3 without the model being
        // reset.
        QCOMPARE(hiddenKept.row(), 3);
        QCOMPARE(hiddenKept.data(textRole).toString(), QStringLiteral("t4"));
        QCOMPARE(resets.count(), 0);
    }

    // The page's one list: the Rodaz runs under their title while shown,
    // then the transcripts under their days, each row with its own roles.
    void theListHoldsRodazRunsThenDays()
    {
        QAbstractItemModelTester tester(m_page->rows());
        HistoryListModel *rows = m_page->rows();
        m_store->insert(makeTranscript(QStringLiteral("today's"), at(2026, 1, 2)));
        m_store->insert(makeTranscript(QStringLiteral("older"), at(2025, 3, 5)));
        RodazLog log = makeLog(QStringLiteral("open files"), true, false);
        m_store->insert(log);
        const QHash<int, QByteArray> names = rows->roleNames();
        // Reads a row by role name, so the checks below use the same words a delegate does.
        auto value = [&](int row, const QByteArray &name) { return rows->index(row).data(names.key(name)); };

        // Titles are not rows of their own. Two transcripts and one run make three rows, and the
        // heading above a row comes from its "section" role.
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(value(0, "kind").toString(), QStringLiteral("rodaz"));
        QCOMPARE(value(0, "section").toString(), QStringLiteral("RODAZ EXECUTIONS"));
        QCOMPARE(value(0, "userIntent").toString(), QStringLiteral("open files"));
        QCOMPARE(value(0, "statusLabel").toString(), QStringLiteral("Success"));
        QCOMPARE(value(1, "kind").toString(), QStringLiteral("transcript"));
        QCOMPARE(value(1, "section").toString(), QStringLiteral("Today"));
        QCOMPARE(value(1, "text").toString(), QStringLiteral("today's"));
        QCOMPARE(value(2, "section").toString(), QStringLiteral("Mar 5, 2025"));
        QCOMPARE(value(2, "time").toString(), QStringLiteral("12:00"));

        // A report changes the run's row in place.
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        m_page->reportNotWorking(log.id.toString());
        // At least one change signal is needed for a view to redraw the row. The exact number is
        // left open, since a report may alter the row in more than one step.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(value(0, "statusLabel").toString(), QStringLiteral("Reported"));

        m_page->toggleRodazLogs();
        QCOMPARE(rows->rowCount(), 2);
        // Row numbers start at the first visible row, so the newest transcript takes row 0 once
        // the runs are hidden.
        QCOMPARE(value(0, "text").toString(), QStringLiteral("today's"));
        m_page->toggleRodazLogs();
        QCOMPARE(rows->rowCount(), 3);
    }

    void hiddenRodazRunsLeaveAnEmptyListNotTheEmptyState()
    {
        m_store->insert(makeLog(QStringLiteral("open files"), true, false));
        QCOMPARE(m_page->rodazToggleText(), QStringLiteral("Hide Rodaz"));
        m_page->toggleRodazLogs();
        QCOMPARE(m_page->rodazToggleText(), QStringLiteral("Show Rodaz"));
        QVERIFY(!m_page->showsRodazSection());
        QVERIFY(!m_page->hasTranscripts());
        // Whether the page is empty depends on what is stored, not on what is shown. Otherwise
        // hiding the runs would bring up the empty state while a record still exists.
        QVERIFY(!m_page->isEmpty());
    }

    void clearAllWaitsForConfirmation()
    {
        m_store->insert(makeTranscript(QStringLiteral("one"), at(2026, 1, 2)));
        m_store->insert(makeTranscript(QStringLiteral("two"), at(2025, 6, 1)));
        m_store->insert(makeLog(QStringLiteral("open files"), true, false));

        m_page->requestClearAll();
        QVERIFY(m_page->clearAllPending());
        // Asking must not touch the records; they go when the question is confirmed.
        QCOMPARE(m_store->transcripts().size(), 2);
        m_page->cancelClearAll();
        QVERIFY(!m_page->clearAllPending());
        m_page->confirmClearAll(); // no request pending: nothing happens
        QCOMPARE(m_store->transcripts().size(), 2);

        QSignalSpy reset(m_page->rows(), &QAbstractItemModel::modelReset);
        m_page->requestClearAll();
        m_page->confirmClearAll();
        QVERIFY(!m_page->clearAllPending());
        QVERIFY(reset.count() <= 2); // once per list at most, never once per record
        QVERIFY(m_store->transcripts().isEmpty());
        QVERIFY(m_store->rodazLogs().isEmpty());
        QVERIFY(m_page->isEmpty());
    }

    void clearAllQuestionGoesWhenNothingIsLeft()
    {
        m_store->insert(makeTranscript(QStringLiteral("one"), at(2026, 1, 2)));
        m_page->requestClearAll();
        QVERIFY(m_page->clearAllPending());

        // The last record is deleted from its row while the question is up.
        m_store->removeTranscript(m_store->transcripts().constFirst().id);
        // Waits in the event loop for the page to notice, since the deletion went through the
        // store and not through the page. By the time the page is empty the question must have
        // been withdrawn too.
        QTRY_VERIFY(m_page->isEmpty());
        QVERIFY(!m_page->clearAllPending());

        m_page->requestClearAll(); // nothing to clear: no question
        QVERIFY(!m_page->clearAllPending());
    }

    // "Clear all" also forgets what Rodaz remembers of the deleted runs: the
    // settings file keeps neither list, and the next command's request to
    // the model carries no conversation about them.
    void clearAllForgetsTheRodazMemoryAndTaskHistory()
    {
        // The server is started and its environment exported before the state and the coordinator
        // exist, so that nothing is built with another address.
        FakeCloudServer cloud;
        QVERIFY(cloud.start());
        cloud.exportEnvironment();
        StateFixture fixture;
        AppState *state = fixture.make();
        state->setGroqKey(QStringLiteral("gsk-history"));
        NotingRodazServices noted;
        RodazCoordinator::Services services = noted.services();
        services.scriptClient = nullptr; // the real Groq client, against the fake
        RodazCoordinator coordinator;
        coordinator.setServices(services);
        coordinator.setAppState(state);
        coordinator.setModelContainer(m_store.get());
        m_page->setCoordinator(&coordinator);
        const QString chat = QStringLiteral("POST /groq/openai/v1/chat/completions");

        // The same phrase goes into the memory, the task history and the stored run, so that one
        // search for "diary" later finds a remnant of any of them.
        const QString secret = QStringLiteral("open the secret diary");
        RodazMemory::remember(secret, QStringLiteral("xdg-open ~/diary.txt"), QStringLiteral("shellScript"),
                              QStringLiteral("Dear diary"), true);
        RodazTaskHistory::record(RodazTaskAttempt{QDateTime::currentDateTimeUtc(), secret, QStringLiteral("shellScript"),
                                                  QStringLiteral("xdg-open ~/diary.txt"), std::nullopt, true,
                                                  QStringLiteral("model"), QStringLiteral("window: Diary")});
        m_store->insert(makeLog(secret, true, false, QStringLiteral("xdg-open ~/diary.txt")));
        QCOMPARE(RodazTaskHistory::attempts().size(), 1);
        // A kept recording is added as well, because clearing has to empty that list along with
        // the others. Its 3200 bytes match the 0.1 seconds given, at the 32000 bytes per second
        // used for the longer recording further down.
        KeptRecordings kept(nullptr, m_dir->filePath(QStringLiteral("kept")));
        QVERIFY(kept.keep(RezSTTService::wav(QByteArray(3200, '\x10')), QStringLiteral("No connection"), false,
                          TranscriptionLanguage::english, 0.1));
        m_page->setKeptRecordings(&kept);

        // Before: a command's request tells the model of the earlier run.
        coordinator.handleTranscript(QStringLiteral("list my files"));
        QTRY_COMPARE(cloud.requests(chat).size(), 1);
        // Proves that the earlier run does reach the model before the clear. Without this, the
        // absence of the same words afterwards would show nothing.
        QVERIFY(cloud.requests(chat).at(0).body.contains("RECENT CONVERSATION"));
        QVERIFY(cloud.requests(chat).at(0).body.contains(secret.toUtf8()));
        // The run is stopped once its request has been read, so it is not still under way while
        // everything is being cleared.
        coordinator.cancelPipeline();

        m_page->requestClearAll();
        m_page->confirmClearAll();
        QVERIFY(m_page->isEmpty());
        QVERIFY(m_page->failure().isEmpty());
        QVERIFY(kept.list().isEmpty());
        QVERIFY(RodazMemory::entries().isEmpty());
        QVERIFY(RodazTaskHistory::attempts().isEmpty());
        // Reads the file from disk instead of asking the settings object, so the check covers what
        // was really written. The two key names are searched for as well as the phrase, so that
        // even an emptied entry left behind fails the test.
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/Orvel/Orvel.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray settings = file.readAll();
        QVERIFY2(!settings.contains("rodazRecentMemory"), settings.constData());
        QVERIFY2(!settings.contains("rodazTaskHistory"), settings.constData());
        QVERIFY2(!settings.contains("diary"), settings.constData());
        QVERIFY(coordinator.lastUserIntent().isEmpty());

        // After: the next command's request is about itself alone.
        coordinator.handleTranscript(QStringLiteral("show the time"));
        // The server keeps the earlier request in its list, so the new one makes the count 2 and
        // is found at index 1.
        QTRY_COMPARE(cloud.requests(chat).size(), 2);
        const QByteArray next = cloud.requests(chat).at(1).body;
        QVERIFY(next.contains("show the time"));
        QVERIFY2(!next.contains("RECENT CONVERSATION"), next.constData());
        QVERIFY2(!next.contains("diary"), next.constData());
        coordinator.cancelPipeline();
    }

    // Rows whose ids another tool wrote in upper case are deleted and
    // reported from the page like any other; a delete that removes nothing
    // says so instead of looking done.
    void upperCaseIdsAreDeletedAndReported()
    {
        const Transcript transcript = makeTranscript(QStringLiteral("upper"), at(2026, 1, 2));
        const RodazLog log = makeLog(QStringLiteral("open mail"), true, false);
        const RodazLog other = makeLog(QStringLiteral("mute"), true, false);
        {
            // The inner scope makes the query and the connection object go away before
            // removeDatabase is called. Qt warns about a connection that is still in use and its
            // queries stop working.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-tool"));
            db.setDatabaseName(m_dir->filePath(QStringLiteral("store.sqlite")));
            QVERIFY(db.open());
            QSqlQuery insert(db);
            // The values are given without column names, so they rely on the order of the table's
            // columns. A column added or moved in the store's schema has to be carried over here
            // and in the statement for runs below.
            QVERIFY(insert.prepare("INSERT INTO transcripts VALUES (?, 'upper', 'english', 'rez', ?, 1.0)"));
            insert.addBindValue(transcript.id.toString(QUuid::WithoutBraces).toUpper());
            insert.addBindValue(transcript.createdAt.toMSecsSinceEpoch());
            QVERIFY(insert.exec());
            for (const RodazLog &row : {log, other}) {
                QVERIFY(insert.prepare("INSERT INTO rodaz_logs VALUES (?, ?, 1000, 'shellScript', 'ls', 1, NULL, NULL,"
                                       " NULL, 'model', 0)"));
                insert.addBindValue(row.id.toString(QUuid::WithoutBraces).toUpper());
                insert.addBindValue(row.userIntent);
                QVERIFY(insert.exec());
            }
            // Releases the statement so that the connection can be closed with nothing open on it.
            insert.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-tool"));
        // The rows came in through another connection, so the store had no insertion of its own to
        // announce and the page has to be told to read again.
        m_page->reload();
        QCOMPARE(m_page->transcripts()->rowCount(), 1);
        QCOMPARE(m_page->rodazLogs()->rowCount(), 2);
        // Finds a run by its id instead of assuming a row number. The ids are compared as QUuid
        // values, so letter case and braces make no difference. If there is no match the index is
        // invalid, and reading from it gives an empty string.
        auto logRow = [&](const QUuid &id) {
            for (int row = 0; row < m_page->rodazLogs()->rowCount(); ++row) {
                const QModelIndex index = m_page->rodazLogs()->index(row);
                if (QUuid::fromString(index.data(RodazLogListModel::LogIdRole).toString()) == id)
                    return index;
            }
            return QModelIndex();
        };

        QSignalSpy reported(m_page.get(), &HistoryController::falseSuccessReported);
        // The id is handed back just as the model gives it, so the whole way from row to page to
        // store is covered for ids stored in upper case.
        m_page->reportNotWorking(logRow(log.id).data(RodazLogListModel::LogIdRole).toString());
        QCOMPARE(reported.count(), 1);
        QCOMPARE(logRow(log.id).data(RodazLogListModel::StatusLabelRole).toString(), QStringLiteral("Reported"));
        QVERIFY(m_page->failure().isEmpty());

        m_page->deleteRodazLog(logRow(other.id).data(RodazLogListModel::LogIdRole).toString());
        QCOMPARE(m_page->rodazLogs()->rowCount(), 1);
        m_page->deleteTranscript(m_page->transcripts()->index(0).data(TranscriptListModel::TranscriptIdRole).toString());
        QCOMPARE(m_page->transcripts()->rowCount(), 0);
        QCOMPARE(m_store->transcripts().size(), 0);
        QVERIFY(m_page->failure().isEmpty());

        // Gone already (deleted elsewhere): the page says it could not.
        QSignalSpy failure(m_page.get(), &HistoryController::failureChanged);
        m_page->deleteTranscript(transcript.id.toString());
        QCOMPARE(m_page->failure(), QStringLiteral("The transcript could not be deleted."));
        m_page->deleteRodazLog(other.id.toString());
        QCOMPARE(m_page->failure(), QStringLiteral("The Rodaz run could not be deleted."));
        m_page->reportNotWorking(other.id.toString());
        QCOMPARE(m_page->failure(), QStringLiteral("The report could not be saved in the history."));
        // Three failed actions in a row, each with a different message, must each announce the
        // change, or a view would go on showing the earlier text.
        QVERIFY(failure.count() >= 3);
        // The next action that does what it says clears the line.
        m_page->deleteRodazLog(log.id.toString());
        QVERIFY(m_page->failure().isEmpty());
    }

    void copyPutsTheWholeTextOnTheClipboard()
    {
        // Ten lines with a final line break make sure the text is copied whole, not shortened to a
        // first line or trimmed at the end.
        const QString text = QStringLiteral("line\n").repeated(10);
        m_store->insert(makeTranscript(text, at(2026, 1, 2)));
        m_page->copyTranscript(m_page->transcripts()->index(0).data(TranscriptListModel::TranscriptIdRole).toString());
        QCOMPARE(m_clipboard.text, text);
    }

    void rerunHandsOverTheRequestUnchanged()
    {
        // The spaces at both ends are deliberate: the signal must carry the request exactly as
        // stored. Trimming shows up later, where the coordinator takes the request over.
        const RodazLog log = makeLog(QStringLiteral("  open the Downloads folder "), false, false);
        m_store->insert(log);
        QSignalSpy rerun(m_page.get(), &HistoryController::rerunRequested);
        m_page->rerun(log.id.toString());
        QCOMPARE(rerun.count(), 1);
        QCOMPARE(rerun.at(0).at(0).toString(), log.userIntent);
    }

    void reportHandsOverTheClickedRecord()
    {
        RodazLog older = makeLog(QStringLiteral("open mail"), true, false, QStringLiteral("xdg-open mailto:"));
        older.scriptType = QStringLiteral("combined");
        // Sixty seconds are taken off so that the two runs have a clear order. The clicked run is
        // then the second row, and a report that simply took the newest one would be noticed.
        older.createdAt = older.createdAt.addSecs(-60);
        const RodazLog newer = makeLog(QStringLiteral("mute"), true, false, QStringLiteral("amixer set Master mute"));
        m_store->insert(older);
        m_store->insert(newer);

        QWindow window;
        window.show();
        m_page->setWindow(&window);
        const QPoint place = window.position();
        bool shownWhileCapturing = false;
        // Replaces the capture set up in init with one that also notes whether the window was
        // visible at that very moment. Checking after the report would miss a window that was
        // hidden and shown again.
        m_page->captureScreen = [&] {
            shownWhileCapturing = window.isVisible();
            return std::optional<QByteArray>(QByteArrayLiteral("png"));
        };
        QSignalSpy reported(m_page.get(), &HistoryController::falseSuccessReported);
        m_page->reportNotWorking(older.id.toString());

        // Marked and saved at once.
        const QList<RodazLog> stored = m_store->rodazLogs();
        QCOMPARE(stored.size(), 2);
        // Runs come newest first, so index 1 is the older one that was clicked.
        const RodazLog &saved = stored.at(1);
        QCOMPARE(saved.id, older.id);
        QVERIFY(saved.wasUserReported);
        QVERIFY(!saved.succeeded);
        QCOMPARE(saved.errorMessage.value_or(QString()), QStringLiteral("User reported: task didn't actually work"));
        const QModelIndex row = m_page->rodazLogs()->index(1);
        QCOMPARE(row.data(RodazLogListModel::StatusLabelRole).toString(), QStringLiteral("Reported"));
        QVERIFY(!row.data(RodazLogListModel::CanReportRole).toBool());
        // The script has just 16 characters and would not need the expander by itself; the error
        // message added by the report brings it.
        QVERIFY(row.data(RodazLogListModel::ShowsExpanderRole).toBool());

        QTRY_COMPARE(reported.count(), 1);
        const QList<QVariant> args = reported.at(0);
        // The signal's arguments are, in order, the request, the script, its type, the picture and
        // the system context.
        QCOMPARE(args.at(0).toString(), older.userIntent);
        QCOMPARE(args.at(1).toString(), older.script);
        QCOMPARE(args.at(2).toString(), QStringLiteral("combined"));
        QCOMPARE(args.at(3).toByteArray(), QByteArrayLiteral("png"));
        QCOMPARE(args.at(4).toString(), QStringLiteral("--- OS Context ---"));
        // The window stays where it is: no hiding, no moving.
        QVERIFY(shownWhileCapturing);
        QVERIFY(window.isVisible());
        QCOMPARE(window.position(), place);
    }

    // Re-run and "Not working" reach the coordinator with the clicked
    // record's command; the report is about that record, not about the
    // command the coordinator ran last (here: none since launch).
    void rerunStartsACommandRunOfTheRecordsRequest()
    {
        CoordinatorRig rig(m_store.get());
        m_page->setCoordinator(&rig.coordinator);
        const RodazLog log = makeLog(QStringLiteral("  open the Downloads folder "), false, false);
        m_store->insert(log);

        m_page->rerun(log.id.toString());

        QTRY_COMPARE(rig.noted.asked.size(), 1);
        // The noted text begins with the kind of request, "script" for a fresh one, followed by
        // the command. The coordinator has trimmed the spaces that the record still holds.
        QCOMPARE(rig.noted.asked.at(0), QStringLiteral("script open the Downloads folder"));
        QCOMPARE(rig.coordinator.lastUserIntent(), QStringLiteral("open the Downloads folder"));
    }

    void reportRetriesTheClickedRecordThroughTheCoordinator()
    {
        CoordinatorRig rig(m_store.get());
        m_page->setCoordinator(&rig.coordinator);
        RodazLog older = makeLog(QStringLiteral("open mail"), true, false, QStringLiteral("xdg-open mailto:"));
        // Makes the clicked run the older of the two, so that "mute" would turn up below if the
        // newest run were taken instead.
        older.createdAt = older.createdAt.addSecs(-60);
        m_store->insert(older);
        m_store->insert(makeLog(QStringLiteral("mute"), true, false, QStringLiteral("pactl set-sink-mute 0 1")));

        m_page->reportNotWorking(older.id.toString());

        QTRY_COMPARE(rig.noted.asked.size(), 1);
        // A report asks for a repair rather than a fresh script, so the note begins with "fix".
        // The script that did not work goes along as a failed attempt, taken from the clicked
        // record.
        QCOMPARE(rig.noted.asked.at(0), QStringLiteral("fix open mail"));
        QCOMPARE(rig.noted.failedScripts.at(0), QStringList{QStringLiteral("xdg-open mailto:")});
        QCOMPARE(rig.coordinator.failedAttempts().constFirst().scriptType, QStringLiteral("shellScript"));
        QCOMPARE(rig.coordinator.lastUserIntent(), QStringLiteral("open mail"));
        // The coordinator's own record of the report joins the list, first.
        QTRY_COMPARE(m_store->rodazLogs().size(), 3);
        const RodazLog report = m_store->rodazLogs().constFirst();
        QCOMPARE(report.userIntent, QStringLiteral("open mail"));
        QCOMPARE(report.script, QStringLiteral("xdg-open mailto:"));
        QVERIFY(report.wasUserReported);
        QVERIFY(!report.succeeded);
    }

    // A recording whose transcription failed heads the page with its reason;
    // transcribing it again once the service answers turns it into a
    // transcript, and discarding it leaves nothing.
    void keptRecordingsAreTranscribedAgainOrDiscarded()
    {
        FakeCloudServer cloud;
        QVERIFY(cloud.start());
        cloud.exportEnvironment();
        // From here on the server answers with HTTP 500, until the value is set back to 0.
        cloud.setRefusal(500);
        StateFixture fixture;
        fixture.make()->setGroqKey(QStringLiteral("gsk-history"));
        KeptRecordings kept(nullptr, m_dir->filePath(QStringLiteral("kept")));
        kept.setAppState(fixture.state.get());
        kept.setModelStore(m_store.get());
        QAbstractItemModelTester tester(m_page->keptList());
        QSignalSpy content(m_page.get(), &HistoryController::contentChanged);

        // The fake server measures these 32000 bytes of audio as 1.0 seconds, which agrees with
        // the duration of 1 passed to keep and with the "1 s" shown in the row.
        const QByteArray wav = RezSTTService::wav(QByteArray(32000, '\x10'));
        // Keeping returns an optional id, which is taken out directly here and later names the
        // recording for transcribing or discarding. The third argument marks it as partial.
        const QString first = *kept.keep(wav, QStringLiteral("No connection"), true, TranscriptionLanguage::english, 1);
        m_page->setKeptRecordings(&kept);
        QVERIFY(m_page->hasKeptRecordings());
        QVERIFY(!m_page->isEmpty());
        // The recording was kept before the list was handed to the page, so handing it over is the
        // one change the page has to announce.
        QCOMPARE(content.size(), 1);
        const QModelIndex row = m_page->keptList()->index(0);
        QCOMPARE(row.data(KeptRecordingListModel::ReasonRole).toString(), QStringLiteral("No connection"));
        QCOMPARE(row.data(KeptRecordingListModel::PartialRole).toBool(), true);
        QCOMPARE(row.data(KeptRecordingListModel::DurationRole).toString(), QStringLiteral("1 s"));

        // Still failing: the row stays, busy while the request runs, then with the new reason.
        m_page->transcribeKept(first);
        // The busy flag has to be set before the call returns. No event loop runs between the two
        // lines, so the server's answer can't have arrived yet.
        QCOMPARE(m_page->keptList()->index(0).data(KeptRecordingListModel::BusyRole).toBool(), true);
        QTRY_COMPARE(m_page->keptList()->index(0).data(KeptRecordingListModel::BusyRole).toBool(), false);
        QCOMPARE(m_page->keptList()->index(0).data(KeptRecordingListModel::ReasonRole).toString(),
                 QString::fromUtf8("Groq is having trouble (HTTP 500) — try again in a moment"));

        cloud.setRefusal(0);
        m_page->transcribeKept(first);
        QTRY_VERIFY(!m_page->hasKeptRecordings());
        QCOMPARE(m_page->transcripts()->rowCount(), 1);
        QCOMPARE(m_store->transcripts().value(0).text, QStringLiteral("Fake transcript of 1.0 seconds of audio."));

        // The page already follows the list, so a recording kept now appears without being handed
        // over again.
        const QString second = *kept.keep(wav, QStringLiteral("No connection"), false, TranscriptionLanguage::english, 1);
        QCOMPARE(m_page->keptList()->rowCount(), 1);
        m_page->discardKept(second);
        QVERIFY(!m_page->hasKeptRecordings());
        // The count stays at 1, the transcript made from the first recording: discarding the
        // second must not create another.
        QCOMPARE(m_store->transcripts().size(), 1);
    }

    void aFailedCaptureStillReports()
    {
        const RodazLog log = makeLog(QStringLiteral("open mail"), true, false);
        m_store->insert(log);
        // An empty optional means that no picture could be taken. The report must still go out,
        // with an empty byte array in the picture's place.
        m_page->captureScreen = [] { return std::optional<QByteArray>(); };
        QSignalSpy reported(m_page.get(), &HistoryController::falseSuccessReported);
        m_page->reportNotWorking(log.id.toString());
        QCOMPARE(reported.count(), 1);
        QVERIFY(reported.at(0).at(3).toByteArray().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The platform is chosen while QGuiApplication is being constructed, so this has to be set
    // before it. Offscreen lets the window test run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    HistoryTest test;
    // Returns the number of failed tests as the exit code, so 0 means that everything passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
