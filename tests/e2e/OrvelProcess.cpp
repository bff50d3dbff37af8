/*
 * Runs Orvel in a temporary profile, keeps its output as timed lines and reads its SQLite store.
 * On the full rig prepareFullRig comes first, since the key has to be in the keychain before start
 * launches Orvel. start ends a previous run, replaces its profile and lines, and then waits for
 * lines in the log that tell how the launch went. Waits go through serveUntil, which keeps the
 * event loop running so that output is stamped as it comes in. After stop the lines and the
 * profile remain, so both can still be examined until the next start.
 */
#include "OrvelProcess.h"

#include "Models/AppState.h"
#include "Platform/KeychainSecretStore.h"
#include "FakeCloudServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace {

const QString kOrvel = QStringLiteral(ORVEL_BINARY_DIR "/orvel");
// Written by the start-up wiring once it has tried to take the shortcuts.
const QString kListening = QStringLiteral("[Setup] isListening=");
// Matched as part of a line. For a fresh profile it means success; for an onboarded one it only
// ends the wait early.
const QString kNoOnboarding = QStringLiteral("[Setup] setupHotkeys called: onboarding=0");

} // namespace

// Asks done() at once, then on each tick of a 1 ms timer, and a last time after the loop, so a
// condition that comes true right at the deadline still counts. done() is therefore called many
// times and must bear repeating.
bool OrvelProcess::serveUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    const qint64 deadline = nowMs() + timeoutMs;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || nowMs() >= deadline)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}

// Standard output and error arrive as one stream. Reading on the signal stamps lines when they
// arrive, not when a test asks for them.
OrvelProcess::OrvelProcess()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { readOutput(); });
}

// Orvel has to end before the members go, since m_profile deletes the folder it works in.
OrvelProcess::~OrvelProcess() { stop(); }

qint64 OrvelProcess::nowMs()
{
    // Started by the first call and shared by all instances, so times taken anywhere in this
    // process can be compared.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// Looks only at whether the variables are set; it contacts neither the display nor the bus.
bool OrvelProcess::hasFullRig()
{
    return qEnvironmentVariableIsSet("ORVEL_RIG_SINK") && qEnvironmentVariableIsSet("DISPLAY")
        && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

bool OrvelProcess::storeGroqKey(const QString &key, QString *error)
{
    return storeKey(QStringLiteral("groqKey"), key, error);
}

bool OrvelProcess::storeKey(const QString &name, const QString &key, QString *error)
{
    KeychainSecretStore keychain;
    // Stays empty until the keychain calls back, which tells "no answer" apart from "refused".
    std::optional<SecretStore::Result> written;
    keychain.write(name, key, [&](const SecretStore::Result &result) { written = result; });
    if (!serveUntil([&] { return written.has_value(); }, 20000)) {
        *error = QStringLiteral("the keychain did not answer");
        return false;
    }
    if (written->status != SecretStore::Status::ok) {
        *error = QStringLiteral("the keychain refused the key: ") + written->errorText;
        return false;
    }
    return true;
}

// Takes the settings file's path relative to this process's config folder and puts it under the
// profile's. With /home/u/.config/A/B.conf here, the result is <profile>/config/A/B.conf. Empty
// before the first start.
QString OrvelProcess::settingsPath() const
{
    if (!m_profile)
        return {};
    // Where Orvel's own settings land under the profile's config folder.
    const QString ownConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return m_profile->filePath(QStringLiteral("config")) + QLatin1Char('/')
        + QDir(ownConfig).relativeFilePath(AppState::openUserSettings()->fileName());
}

bool OrvelProcess::start(const QStringList &environment, QString *error, const QVariantMap &extraSettings,
                         Profile profile)
{
    // Comes first: stop still collects the old run's last output, which the next lines discard,
    // and the old profile folder is deleted when m_profile is replaced.
    stop();
    m_lines.clear();
    m_pending.clear();
    m_profile = std::make_unique<QTemporaryDir>();
    if (!m_profile->isValid()) {
        *error = QStringLiteral("no folder for the profile");
        return false;
    }
    const QString config = m_profile->filePath(QStringLiteral("config"));
    const QString data = m_profile->filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QDir().mkpath(config);
    if (profile == Profile::onboarded) {
        // The user-defaults store after a finished onboarding; every other
        // setting, the push-to-talk shortcut included, keeps its default.
        const QString path = settingsPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        settings.setValue(QStringLiteral("appMode"), QStringLiteral("dictation"));
        settings.setValue(QStringLiteral("language"), QStringLiteral("english"));
        // Written after the defaults, so an extra setting with the same key, such as appMode,
        // wins.
        for (auto it = extraSettings.begin(); it != extraSettings.end(); ++it)
            settings.setValue(it.key(), it.value());
        // Writes the file now, so a failure shows in status() and Orvel finds the settings when it
        // starts.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *error = QStringLiteral("cannot write ") + path;
            return false;
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    // Applied last, so a caller's line can replace even the profile folders set above. Only the
    // first equals sign splits: "A=b=c" sets A to "b=c".
    for (const QString &line : environment)
        env.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    m_process.setProcessEnvironment(env);
    const QString program = m_program.isEmpty() ? kOrvel : m_program;
    m_process.start(program, {});
    if (!m_process.waitForStarted(20000)) {
        *error = QStringLiteral("cannot start ") + program + QStringLiteral(": ") + m_process.errorString();
        return false;
    }
    // Without a finished onboarding Orvel takes no shortcut at all.
    if (profile == Profile::fresh) {
        if (!waitForLine(kNoOnboarding, 30000)) {
            *error = QStringLiteral("Orvel did not open its first-run window");
            return false;
        }
        return true;
    }
    // The result is dropped on purpose: a line with either outcome, the first-run line or Orvel's
    // exit ends the wait, and the check below decides. "isListening=0" thus fails at once instead
    // of after 30 seconds.
    serveUntil([this] { return !matching(kListening).isEmpty() || !matching(kNoOnboarding).isEmpty() || !isRunning(); },
               30000);
    if (matching(kListening + QLatin1Char('1')).isEmpty()) {
        *error = QStringLiteral("Orvel's push-to-talk shortcut does not listen");
        return false;
    }
    return true;
}

// Asks politely, kills after five seconds, and then waits again; that second wait returns at once
// if Orvel has already ended. Does nothing when no process runs.
void OrvelProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
    readOutput();
}

void OrvelProcess::stopAfterTest()
{
    // Before the output is printed, so that it includes what Orvel wrote while shutting down.
    stop();
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Orvel's output:\n" << output();
}

// The key is stored last, after the checks that can fail without touching the keychain.
bool OrvelProcess::prepareFullRig(FakeCloudServer &cloud, const QString &groqKey, QString *error)
{
    if (!hasFullRig()) {
        *error = QStringLiteral("run through tests/rig/with-rig --display --audio --keyring");
        return false;
    }
    if (!cloud.start()) {
        *error = QStringLiteral("the fake cloud could not listen");
        return false;
    }
    return storeGroqKey(groqKey, error);
}

bool OrvelProcess::isRunning() const { return m_process.state() == QProcess::Running; }

// Moves complete lines into m_lines and keeps the rest for the next read. "ab\ncd" followed by
// "ef\n" gives "ab" and then "cdef", the latter with the time of the second read. The rest stays
// as bytes, so a UTF-8 character split between two reads is decoded whole.
void OrvelProcess::readOutput()
{
    const qint64 now = nowMs();
    m_pending += m_process.readAll();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append({now, QString::fromUtf8(m_pending.left(end))});
        m_pending.remove(0, end + 1);
    }
}

// Reads first, so output that has arrived but not yet been signalled is included.
QList<OrvelProcess::LogLine> OrvelProcess::lines()
{
    readOutput();
    return m_lines;
}

QString OrvelProcess::output()
{
    QStringList texts;
    for (const LogLine &line : lines())
        texts.append(line.text);
    // An unfinished last line shows up here, but not in lines() or matching().
    if (!m_pending.isEmpty())
        texts.append(QString::fromUtf8(m_pending));
    return texts.join(QLatin1Char('\n'));
}

QList<OrvelProcess::LogLine> OrvelProcess::matching(const QString &text)
{
    QList<LogLine> found;
    for (const LogLine &line : lines()) {
        if (line.text.contains(text))
            found.append(line);
    }
    return found;
}

// Counts every line since start, including those written before the call; to wait for one more,
// pass the present number plus one. Orvel's exit ends the wait early, and the second count then
// decides, so lines written just before the exit still count.
bool OrvelProcess::waitForLine(const QString &text, int timeoutMs, int count)
{
    return serveUntil([&] { return matching(text).size() >= count || !isRunning(); }, timeoutMs)
        && matching(text).size() >= count;
}

// No value means the store could not be read, with the reason in error; an empty list means it
// holds no transcripts. The value indexes follow the order of the columns in the SELECT.
std::optional<QList<OrvelProcess::StoredTranscript>> OrvelProcess::storedTranscripts(QString *error) const
{
    QList<StoredTranscript> found;
    const bool ok = queryStore(
        QStringLiteral("SELECT text, language, provider, durationSeconds FROM transcripts ORDER BY createdAt"),
        [&found](const QSqlQuery &query) {
            found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toDouble()});
        },
        error);
    return ok ? std::optional(found) : std::nullopt;
}

// Reports failure and an empty table in the same way as storedTranscripts. Here too, a changed
// SELECT needs its indexes changed with it.
std::optional<QList<OrvelProcess::StoredRodazLog>> OrvelProcess::storedRodazLogs(QString *error) const
{
    QList<StoredRodazLog> found;
    const bool ok = queryStore(
        QStringLiteral("SELECT userIntent, scriptType, script, succeeded, errorMessage, failureReason, model "
                       "FROM rodaz_logs ORDER BY createdAt"),
        [&found](const QSqlQuery &query) {
            found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toBool(), query.value(4).toString(), query.value(5).toString(),
                          query.value(6).toString()});
        },
        error);
    return ok ? std::optional(found) : std::nullopt;
}

// The "data" part is the folder that start hands to Orvel as XDG_DATA_HOME. Empty before the first
// start.
QString OrvelProcess::dataFolder() const
{
    return m_profile ? m_profile->filePath(QStringLiteral("data/Orvel/Orvel")) : QString();
}

// The query passed to row moves on after each call, so row must copy the values it wants. False
// comes with a reason in error.
bool OrvelProcess::queryStore(const QString &sql, const std::function<void(const QSqlQuery &)> &row,
                              QString *error) const
{
    if (!m_profile) {
        *error = QStringLiteral("Orvel was never started");
        return false;
    }
    const QString path = m_profile->filePath(QStringLiteral("data/Orvel/Orvel/store.sqlite"));
    if (!QFile::exists(path)) {
        *error = QStringLiteral("no store at ") + path;
        return false;
    }
    // Connection names are shared across the process, and adding one that exists replaces it, so
    // each query gets a fresh name.
    const QString connection = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // The inner block ends the lives of db and query before removeDatabase, which warns about
        // a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // Keeps a test from changing the store, which Orvel may have open at the same time.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                *error = query.lastError().text();
            } else {
                ok = true;
                while (query.next())
                    row(query);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
