/*
 * Exercises ModelStore against real SQLite files: records are written, changed, deleted and read
 * back, sometimes through a second store or a plain SQL connection, to show what reached the disk.
 * Signal spies check that a successful change is announced once and a failed one not at all.
 * Before each test or table row, init supplies an empty temporary folder, so a store file is never
 * inherited from an earlier run. The last tests need no store: they check how Transcript and
 * RodazLog turn their fields into a language, a day label and a time.
 */
#include "Models/ModelStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// One instance serves the whole run, so m_dir is the only thing that lives on between tests.
// Stores are locals of the test that opens them and are gone before the next init deletes their
// folder.
class TestModelStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void transcriptRoundTrip();
    void rodazLogRoundTripKeepsAbsentFieldsAbsent();
    void updateAndDelete();
    void removeAllClearsBothInOneChange();
    void idsAreFoundWhateverTheirCase();
    void changesThatFindNoRecordFail();
    void newestFirstAndDistinctIdentities();
    void survivesReopening();
    void hostileTextIsStoredVerbatim();
    void storeIsTheOwnersAlone();
    void schemaVersionIsRecorded();
    void unopenableStoreFails_data();
    void unopenableStoreFails();
    void resolvedLanguage_data();
    void resolvedLanguage();
    void dayLabels_data();
    void dayLabels();
    void timeStrings_data();
    void timeStrings();

private:
    // Owns the current test's folder. Replacing or destroying it deletes the folder with the files
    // inside.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this by name before each test function and again before each data row.
void TestModelStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Fixes the default locale, so that text formatted through it, such as the expected "Mar 5,
    // 2026", does not depend on the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestModelStore::transcriptRoundTrip()
{
    ModelStore store;
    QString error;
    QVERIFY2(store.open(m_dir->filePath("store.sqlite"), &error), qPrintable(error));
    // Attached after open, so the count below covers the insert alone.
    QSignalSpy changed(&store, &ModelStore::transcriptsChanged);
    Transcript t = Transcript::make(QString::fromUtf8("नमस्ते, hello ✓"), TranscriptionLanguage::hindi, STTProvider::rez, 4.25);
    QVERIFY(!t.id.isNull());
    QVERIFY(store.insert(t));
    QCOMPARE(changed.count(), 1);
    const QList<Transcript> all = store.transcripts();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].id, t.id);
    QCOMPARE(all[0].text, t.text);
    QCOMPARE(all[0].language, QStringLiteral("hindi"));
    QCOMPARE(all[0].provider, QStringLiteral("rez"));
    // Compared as milliseconds since the epoch: the instant has to survive storage exactly,
    // whatever time zone the loaded value is expressed in.
    QCOMPARE(all[0].createdAt.toMSecsSinceEpoch(), t.createdAt.toMSecsSinceEpoch());
    QCOMPARE(all[0].durationSeconds, 4.25);
}

void TestModelStore::rodazLogRoundTripKeepsAbsentFieldsAbsent()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    // The three optional arguments are, in order, errorMessage, fixApplied and failureReason. Here
    // they are a text, absent, and present but empty, so one record covers all three situations.
    // QString() is a null string, which Qt SQL would bind as NULL if passed on as it is, and it
    // would then come back as absent.
    const RodazLog failed = RodazLog::make("open notes", "shellScript", "xdg-open notes", false,
                                           QStringLiteral("exit 1"), std::nullopt, QString(), "gpt-4o", false);
    const RodazLog ok = RodazLog::make("mute", "appleScript", "set volume", true, std::nullopt, std::nullopt,
                                       std::nullopt, "llama", true);
    QVERIFY(store.insert(failed));
    QVERIFY(store.insert(ok));
    QList<RodazLog> logs = store.rodazLogs();
    QCOMPARE(logs.size(), 2);
    // Both logs may carry the same millisecond, so their order is not relied on; each is picked
    // out by its id.
    const RodazLog &a = logs[0].id == failed.id ? logs[0] : logs[1];
    const RodazLog &b = logs[0].id == failed.id ? logs[1] : logs[0];
    QCOMPARE(a.errorMessage, std::optional<QString>("exit 1"));
    QVERIFY(!a.fixApplied.has_value());
    QVERIFY(a.failureReason.has_value()); // an empty text is not absent
    // A null and an empty QString compare equal, so this accepts either as the stored text.
    QCOMPARE(*a.failureReason, QString());
    QCOMPARE(a.scriptType, QStringLiteral("shellScript"));
    QCOMPARE(a.succeeded, false);
    QVERIFY(!b.errorMessage.has_value());
    QVERIFY(!b.failureReason.has_value());
    QCOMPARE(b.succeeded, true);
    QCOMPARE(b.wasUserReported, true);
    QCOMPARE(b.model, QStringLiteral("llama"));
}

void TestModelStore::updateAndDelete()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    RodazLog log = RodazLog::make("x", "shellScript", "true", true, std::nullopt, std::nullopt, std::nullopt, "m", false);
    QVERIFY(store.insert(log));
    // The edited copy keeps its id, which is how update finds the record to change.
    log.wasUserReported = true;
    log.errorMessage = QStringLiteral("did not open");
    QVERIFY(store.update(log));
    // value(0) gives a default record when the list is empty, so a lost record shows up as a
    // failed comparison and not as an out-of-range access.
    QCOMPARE(store.rodazLogs().value(0).errorMessage, std::optional<QString>("did not open"));
    QCOMPARE(store.rodazLogs().value(0).wasUserReported, true);
    QVERIFY(store.removeRodazLog(log.id));
    QVERIFY(store.rodazLogs().isEmpty());

    const Transcript t = Transcript::make("a", TranscriptionLanguage::english, STTProvider::rez, 1);
    QVERIFY(store.insert(t));
    QVERIFY(store.removeTranscript(t.id));
    QVERIFY(store.transcripts().isEmpty());
}

void TestModelStore::removeAllClearsBothInOneChange()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    for (int i = 0; i < 50; ++i) {
        QVERIFY(store.insert(Transcript::make(QString::number(i), TranscriptionLanguage::english, STTProvider::rez, 1)));
        QVERIFY(store.insert(RodazLog::make(QString::number(i), "shellScript", "true", true, std::nullopt, std::nullopt,
                                            std::nullopt, "m", false)));
    }
    // The spies start after the 100 inserts, so they count only what removeAll announces.
    QSignalSpy transcripts(&store, &ModelStore::transcriptsChanged);
    QSignalSpy logs(&store, &ModelStore::rodazLogsChanged);
    QVERIFY(store.removeAll());
    QVERIFY(store.transcripts().isEmpty());
    QVERIFY(store.rodazLogs().isEmpty());
    // One announcement per list, not one per record.
    QCOMPARE(transcripts.count(), 1);
    QCOMPARE(logs.count(), 1);
    // Emptied for good: a new connection sees the same.
    ModelStore reopened;
    QVERIFY(reopened.open(m_dir->filePath("store.sqlite"), nullptr));
    QVERIFY(reopened.transcripts().isEmpty());
    QVERIFY(reopened.rodazLogs().isEmpty());
}

// Other tools write UUIDs in upper case: such a store, written here with
// plain SQL as such a tool would (no index), still has its records deleted
// and edited, and they keep their ids as stored.
void TestModelStore::idsAreFoundWhateverTheirCase()
{
    const QString path = m_dir->filePath("store.sqlite");
    const QUuid transcriptId = QUuid::createUuid();
    const QUuid logId = QUuid::createUuid();
    const QUuid otherId = QUuid::createUuid();
    // QUuid::toString gives lower case, so toUpper is what creates the mismatch this test is
    // about.
    const QString upper = transcriptId.toString(QUuid::WithoutBraces).toUpper();
    {
        // The inner block makes the handle and its queries go out of scope before removeDatabase,
        // which warns and leaves queries unusable if the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // SQLite leaves user_version at 0 in a file made this way, so open has to accept tables
        // that already exist without a recorded version.
        QVERIFY(query.exec("CREATE TABLE transcripts (id TEXT NOT NULL, text TEXT NOT NULL, language TEXT NOT NULL,"
                           " provider TEXT NOT NULL, createdAt INTEGER NOT NULL, durationSeconds REAL NOT NULL)"));
        QVERIFY(query.exec("CREATE TABLE rodaz_logs (id TEXT NOT NULL, userIntent TEXT NOT NULL, createdAt INTEGER NOT NULL,"
                           " scriptType TEXT NOT NULL, script TEXT NOT NULL, succeeded INTEGER NOT NULL,"
                           " errorMessage TEXT, fixApplied TEXT, failureReason TEXT, model TEXT NOT NULL,"
                           " wasUserReported INTEGER NOT NULL)"));
        // Returns the result of exec so that the QVERIFY around the call can stop the test; a
        // QVERIFY inside would only leave the lambda.
        const auto insertTranscript = [&](const QString &id, const QString &text) {
            QSqlQuery insert(db);
            insert.prepare("INSERT INTO transcripts VALUES (?, ?, 'english', 'rez', 1000, 1.5)");
            insert.addBindValue(id);
            insert.addBindValue(text);
            return insert.exec();
        };
        QVERIFY(insertTranscript(upper, QStringLiteral("upper")));
        // A second transcript that must survive, showing that the delete below matches one id and
        // not the whole table.
        QVERIFY(insertTranscript(otherId.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("other")));
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO rodaz_logs VALUES (?, 'open mail', 2000, 'shellScript', 'xdg-open mailto:', 1,"
                       " NULL, NULL, NULL, 'model', 0)");
        insert.addBindValue(logId.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(insert.exec());
        // Finishing the statements releases their hold on the file before the connection closes
        // and the store opens it.
        query.finish();
        insert.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    ModelStore store;
    QString error;
    QVERIFY2(store.open(path, &error), qPrintable(error));
    QCOMPARE(store.transcripts().size(), 2);

    RodazLog log = store.rodazLogs().value(0);
    // QUuid holds the value and not its spelling, so an id read from upper case equals the
    // original. The update and deletes below therefore have to find the row although the text they
    // would naturally produce is in lower case.
    QCOMPARE(log.id, logId);
    log.wasUserReported = true;
    log.succeeded = false;
    log.errorMessage = QStringLiteral("User reported: task didn't actually work");
    QSignalSpy logsChanged(&store, &ModelStore::rodazLogsChanged);
    QVERIFY(store.update(log));
    QCOMPARE(logsChanged.count(), 1);
    QVERIFY(store.rodazLogs().value(0).wasUserReported);
    QVERIFY(!store.rodazLogs().value(0).succeeded);

    QVERIFY(store.removeTranscript(transcriptId));
    QCOMPARE(store.transcripts().size(), 1);
    QCOMPARE(store.transcripts().value(0).text, QStringLiteral("other"));
    QVERIFY(store.removeRodazLog(logId));
    QVERIFY(store.rodazLogs().isEmpty());

    // The id left is kept as it was written.
    {
        // Reads the column with plain SQL, because an id loaded through the store is a QUuid and
        // no longer shows which case was written.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT id FROM transcripts") && query.next());
        QCOMPARE(query.value(0).toString(), otherId.toString(QUuid::WithoutBraces).toUpper());
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

// A change that found no record says so, and announces nothing.
void TestModelStore::changesThatFindNoRecordFail()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    const Transcript kept = Transcript::make("kept", TranscriptionLanguage::english, STTProvider::rez, 1);
    // Made but never inserted, so its id is valid yet unknown to the store.
    const RodazLog log = RodazLog::make("x", "shellScript", "true", true, std::nullopt, std::nullopt, std::nullopt, "m", false);
    QVERIFY(store.insert(kept));
    // Created after the one successful insert, so the counts have to stay at zero.
    QSignalSpy transcriptsChanged(&store, &ModelStore::transcriptsChanged);
    QSignalSpy logsChanged(&store, &ModelStore::rodazLogsChanged);

    QVERIFY(!store.removeTranscript(QUuid::createUuid()));
    QVERIFY(!store.removeRodazLog(log.id));
    QVERIFY(!store.update(log));
    QCOMPARE(transcriptsChanged.count(), 0);
    QCOMPARE(logsChanged.count(), 0);
    QCOMPARE(store.transcripts().size(), 1);
    QVERIFY(store.rodazLogs().isEmpty());

    // The first removal succeeds and the same call then fails, so the result tells whether a
    // record was really removed.
    QVERIFY(store.removeTranscript(kept.id));
    QVERIFY(!store.removeTranscript(kept.id)); // already gone
}

void TestModelStore::newestFirstAndDistinctIdentities()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    Transcript older = Transcript::make("same", TranscriptionLanguage::english, STTProvider::rez, 1);
    // Moved back 60 seconds and inserted first, yet expected last: a list in insertion order would
    // fail.
    older.createdAt = older.createdAt.addSecs(-60);
    Transcript twin = Transcript::make("same", TranscriptionLanguage::english, STTProvider::rez, 1);
    // The copy shares every field, including createdAt, until it gets a new id. The order of the
    // twins is therefore undefined here, and only their ids are compared.
    Transcript twin2 = twin;
    twin2.id = QUuid::createUuid();
    QVERIFY(store.insert(older));
    QVERIFY(store.insert(twin));
    QVERIFY(store.insert(twin2));
    const QList<Transcript> all = store.transcripts();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.last().id, older.id);
    QVERIFY(all[0].id != all[1].id); // equal fields, two records
}

void TestModelStore::survivesReopening()
{
    // Neither folder exists yet, so open has to create the whole path.
    const QString path = m_dir->filePath("nested/folder/store.sqlite");
    const Transcript t = Transcript::make("kept", TranscriptionLanguage::auto_, STTProvider::rez, 2);
    {
        // The first store is destroyed at the end of this block, so the second can only find the
        // record in the file.
        ModelStore store;
        QVERIFY(store.open(path, nullptr));
        QVERIFY(store.insert(t));
    }
    ModelStore store;
    QVERIFY(store.open(path, nullptr));
    QCOMPARE(store.transcripts().value(0).text, QStringLiteral("kept"));
}

void TestModelStore::hostileTextIsStoredVerbatim()
{
    ModelStore store;
    QVERIFY(store.open(m_dir->filePath("store.sqlite"), nullptr));
    // Spliced into an INSERT, the quote and bracket would end the value and the rest would drop
    // the table. Both records being there afterwards shows that the text was treated as data and
    // the table still works.
    const QString text = QStringLiteral("'); DROP TABLE transcripts; --");
    QVERIFY(store.insert(Transcript::make(text, TranscriptionLanguage::english, STTProvider::rez, 1)));
    QVERIFY(store.insert(Transcript::make("next", TranscriptionLanguage::english, STTProvider::rez, 1)));
    QCOMPARE(store.transcripts().size(), 2);
    QCOMPARE(store.transcripts().last().text, text);
}

// Transcripts are private: the store, its journal and the folders created
// for it are readable by their owner only, whatever the umask; an existing
// store that others could read is closed to them at the next start.
void TestModelStore::storeIsTheOwnersAlone()
{
    const QString folder = m_dir->filePath("data/Orvel");
    const QString path = folder + "/store.sqlite";
    const QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
    // QFileInfo also reports what the current user may do, in separate User flags. Masking them
    // out leaves the owner, group and other bits, which can be compared exactly with the expected
    // 0700 and 0600.
    auto modeOf = [](const QString &p) {
        return QFileInfo(p).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::WriteOther | QFile::ExeOther | QFile::ReadOwner
                                            | QFile::WriteOwner | QFile::ExeOwner);
    };
    {
        ModelStore store;
        QVERIFY(store.open(path, nullptr));
        QVERIFY(store.insert(Transcript::make("private words", TranscriptionLanguage::english, STTProvider::rez, 1)));
        // Both levels were created by open, so the outer folder has to be closed to others as well
        // as the one holding the file.
        QCOMPARE(modeOf(m_dir->filePath("data")), ownerOnlyFolder);
        QCOMPARE(modeOf(folder), ownerOnlyFolder);
        QCOMPARE(modeOf(path), ownerOnlyFile);
        // Checked while the store is open, because SQLite normally removes the write-ahead log
        // when the last connection closes. Recent transcripts may sit in that log, so it needs the
        // same mode as the store.
        QVERIFY(QFileInfo::exists(path + "-wal"));
        QCOMPARE(modeOf(path + "-wal"), ownerOnlyFile);
    }
    // Loosens the file to 0644 and the folder to 0705 once the store is closed. Opening it again
    // has to bring back 0600 and 0700.
    QVERIFY(QFile::setPermissions(path, ownerOnlyFile | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(folder, ownerOnlyFolder | QFile::ReadOther | QFile::ExeOther));
    ModelStore reopened;
    QVERIFY(reopened.open(path, nullptr));
    QCOMPARE(modeOf(path), ownerOnlyFile);
    QCOMPARE(modeOf(folder), ownerOnlyFolder);
}

void TestModelStore::schemaVersionIsRecorded()
{
    const QString path = m_dir->filePath("store.sqlite");
    {
        ModelStore store;
        QVERIFY(store.open(path, nullptr));
        QCOMPARE(store.schemaVersion(), ModelStore::kSchemaVersion);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    QSqlQuery query(db);
    // user_version is a number in the SQLite file header. Reading it over a separate connection
    // proves the version was written to the file and not just remembered by the store.
    QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    QCOMPARE(query.value(0).toInt(), ModelStore::kSchemaVersion);
    query.finish();
    db.close();
    // The handle lives until the function ends, so it is emptied by hand before the connection is
    // removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

void TestModelStore::unopenableStoreFails_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("a folder in the way") << "folder";
    QTest::newRow("unwritable parent") << "parent-is-file";
}

void TestModelStore::unopenableStoreFails()
{
    QFETCH(QString, setup);
    QString path = m_dir->filePath("store.sqlite");
    if (setup == "garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of x lack the SQLite header. SQLite opens files lazily and notices this only
        // on first access, so open has to touch the content to report failure. The QFile closes at
        // the end of the branch, which flushes the bytes before the store looks.
        file.write(QByteArray(4096, 'x'));
    } else if (setup == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        // The parent of the path is a regular file, so no folder can be made there. This fails
        // even for a user whom permission bits do not stop.
        QFile file(m_dir->filePath("blocker"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = m_dir->filePath("blocker/store.sqlite");
    }
    ModelStore store;
    QString error;
    QVERIFY(!store.open(path, &error));
    // The caller has to get a reason along with the failure, whichever step failed.
    QVERIFY(!error.isEmpty());
}

void TestModelStore::resolvedLanguage_data()
{
    QTest::addColumn<QString>("stored");
    // The enum travels as an int, a type QtTest can already store and print.
    QTest::addColumn<int>("language");
    QTest::newRow("hindi") << "hindi" << int(TranscriptionLanguage::hindi);
    QTest::newRow("auto") << "auto" << int(TranscriptionLanguage::auto_);
    // Text that is not an exact raw value falls back to the automatic choice; that includes the
    // display name "English", whose raw value is "english".
    QTest::newRow("misspelt") << "hindy" << int(TranscriptionLanguage::auto_);
    QTest::newRow("display name") << "English" << int(TranscriptionLanguage::auto_);
}

void TestModelStore::resolvedLanguage()
{
    QFETCH(QString, stored);
    QFETCH(int, language);
    Transcript t;
    t.language = stored;
    QCOMPARE(int(t.resolvedLanguage()), language);
}

// Labels go by calendar date and not by hours passed. From 23:59 on March 5, March 6 is already
// "Yesterday" though a minute may have gone by, and 00:01 on December 31 is still "Yesterday"
// throughout January 1. From two days on, the date itself is shown.
void TestModelStore::dayLabels_data()
{
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("label");
    const QDateTime lateEvening(QDate(2026, 3, 5), QTime(23, 59));
    QTest::newRow("same day") << lateEvening << QDate(2026, 3, 5) << "Today";
    QTest::newRow("next day") << lateEvening << QDate(2026, 3, 6) << "Yesterday";
    QTest::newRow("day after") << lateEvening << QDate(2026, 3, 7) << "Mar 5, 2026";
    QTest::newRow("across a year") << QDateTime(QDate(2025, 12, 31), QTime(0, 1)) << QDate(2026, 1, 1) << "Yesterday";
    QTest::newRow("long ago") << QDateTime(QDate(2024, 11, 28), QTime(9, 0)) << QDate(2026, 1, 1) << "Nov 28, 2024";
}

void TestModelStore::dayLabels()
{
    QFETCH(QDateTime, created);
    QFETCH(QDate, today);
    QFETCH(QString, label);
    Transcript t;
    t.createdAt = created;
    // Today is passed in, so the result does not depend on the clock.
    QCOMPARE(t.dayLabel(today), label);
}

void TestModelStore::timeStrings_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << QTime(9, 5) << "09:05";
    // The default locale set in init is US English, which normally writes 9:30 PM, so the 24-hour
    // form with a leading zero must not come from the locale's own time format.
    QTest::newRow("evening, no AM/PM") << QTime(21, 30) << "21:30";
}

void TestModelStore::timeStrings()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    Transcript t;
    t.createdAt = QDateTime(QDate(2026, 1, 2), time);
    QCOMPARE(t.timeString(), text);
    // Transcripts and logs have to show the same moment in the same way.
    RodazLog l;
    l.createdAt = t.createdAt;
    QCOMPARE(l.timeString(), text);
}

QTEST_GUILESS_MAIN(TestModelStore)
#include "tst_modelstore.moc"
