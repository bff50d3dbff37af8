#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class FakeCloudServer;
class QSqlQuery;

// The real build/orvel as a user runs it, on the rig: a profile of its own
// made before launch (onboarding done, dictation, English, the default
// push-to-talk Super+Page Up), the cloud services pointed wherever the caller
// says, and everything it writes kept line by line with the time it arrived.
class OrvelProcess
{
public:
    struct LogLine {
        qint64 atMs = 0; // on clock()
        QString text;
    };

    struct StoredTranscript {
        QString text;
        QString language;
        QString provider;
        double durationSeconds = 0;
    };

    struct StoredRodazLog {
        QString userIntent;
        QString scriptType;
        QString script;
        bool succeeded = false;
        QString errorMessage;  // empty when none
        QString failureReason; // empty when none
        QString model;
    };

    OrvelProcess();
    ~OrvelProcess();

    // The rig's display, virtual microphone and keyring are all there.
    static bool hasFullRig();

    // Puts the Groq key into the keychain (service "Orvel", item "groqKey"),
    // where Orvel reads it at start. Needs the rig's keyring.
    static bool storeGroqKey(const QString &key, QString *error);
    // The same for any of Orvel's keys ("openRouterKey", "elevenLabsKey", ...).
    static bool storeKey(const QString &name, const QString &key, QString *error);

    enum class Profile {
        onboarded, // onboarding done, as above; start() waits for the shortcuts
        fresh,     // nothing stored: a first run; start() waits for the window
    };

    // Writes the profile, starts Orvel with `environment` ("NAME=value"
    // lines) added to this process's, and waits until its shortcuts listen.
    // `settings` go into the profile over the defaults (e.g. appMode); a
    // fresh profile stores nothing.
    bool start(const QStringList &environment, QString *error, const QVariantMap &settings = {},
               Profile profile = Profile::onboarded);
    // Another build of Orvel to start than this tree's (a benchmark comparing
    // builds); empty for this tree's.
    void setProgram(const QString &path) { m_program = path; }
    // Orvel's settings file in its profile (it may not exist yet).
    QString settingsPath() const;
    // Orvel's data folder in its profile (the store, kept recordings).
    QString dataFolder() const;
    qint64 processId() const { return m_process.processId(); }
    // Ends Orvel (its shortcuts go with it).
    void stop();
    // A test's clean-up: ends Orvel and, when the test failed, writes all
    // Orvel printed to the test's output.
    void stopAfterTest();
    // Once before the first start of a test on the full rig: the display,
    // the virtual microphone and the keyring there, `cloud` listening and
    // the Groq key stored. False and why otherwise.
    static bool prepareFullRig(FakeCloudServer &cloud, const QString &groqKey, QString *error);
    bool isRunning() const;

    // What Orvel has written so far, every line.
    QList<LogLine> lines();
    QString output();
    // The lines that contain `text`.
    QList<LogLine> matching(const QString &text);
    // Serves the event loop until `count` lines contain `text`.
    bool waitForLine(const QString &text, int timeoutMs, int count = 1);

    // The transcripts table of Orvel's store, opened read-only.
    std::optional<QList<StoredTranscript>> storedTranscripts(QString *error) const;
    // The Rodaz runs of Orvel's store, oldest first.
    std::optional<QList<StoredRodazLog>> storedRodazLogs(QString *error) const;

    // One clock for the log lines and the callers' own measurements.
    static qint64 nowMs();
    // Serves the event loop, asking done() every millisecond, until it holds
    // or the time is up.
    static bool serveUntil(const std::function<bool()> &done, int timeoutMs);

private:
    void readOutput();
    // Runs `sql` on Orvel's store, opened read-only, handing each row to `row`.
    bool queryStore(const QString &sql, const std::function<void(const QSqlQuery &)> &row, QString *error) const;

    QString m_program;
    std::unique_ptr<QTemporaryDir> m_profile;
    QProcess m_process;
    QByteArray m_pending;
    QList<LogLine> m_lines;
};
