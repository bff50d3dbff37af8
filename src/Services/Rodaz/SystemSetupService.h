#pragma once

#include "Services/Rodaz/SetupCommand.h"
#include "Services/Rodaz/SetupToolListModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// The last step of the first run: finds Homebrew, installs the optional
// command-line tools that Rodaz's scripts may call (skipping those already
// there), then lists the installed applications and keeps their names in the
// settings ("cachedInstalledApps") for Rodaz. Without Homebrew nothing is
// installed and only the applications are listed.
//
// Every field below changes on the thread the service lives on (the main
// thread); commands run as child processes and the application scan on a
// pool thread, so that thread never waits on them. One run at a time:
// runSetup() while a run is under way joins that run instead of starting a
// second one, and everyone is told through setupFinished() when it ends. A
// run always goes on to its end, whoever stops watching.
class SystemSetupService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once at start-up")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // The phase as text ("idle", "checkingBrew", "installingTools",
    // "discoveringApps", "done"), for QML.
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(SetupToolListModel *tools READ tools CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString currentToolName READ currentToolName NOTIFY currentToolNameChanged)
    Q_PROPERTY(QStringList discoveredApps READ discoveredApps NOTIFY discoveredAppsChanged)
    Q_PROPERTY(int discoveredAppCount READ discoveredAppCount NOTIFY discoveredAppsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool brewAvailable READ brewAvailable NOTIFY brewAvailableChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    enum class Phase { idle, checkingBrew, installingTools, discoveringApps, done };
    Q_ENUM(Phase)

    struct Options {
        // Homebrew's bin folders, searched first for "brew" and the tools.
        QStringList brewFolders = defaultBrewFolders();
        // How long one command may run before it is stopped and counts as
        // failed (an install that hangs, a question nobody answers).
        std::chrono::milliseconds commandTimeout = std::chrono::minutes(15);
        // Lists the installed applications; runs on a pool thread.
        std::function<QStringList()> scanApplications;
    };

    explicit SystemSetupService(QObject *parent = nullptr);
    explicit SystemSetupService(const Options &options, QObject *parent = nullptr);

    // The usual places of Homebrew on Linux: the shared prefix, then the
    // user's own.
    static QStringList defaultBrewFolders();
    // The four tools, in install order, all pending.
    static QList<SetupTool> toolTable();
    // The application names the last run stored; empty when none were.
    static QStringList cachedApps();

    // Starts a run, or joins the one under way. setupFinished() follows once
    // the run has stored its results.
    Q_INVOKABLE void runSetup();
    // Tests for Homebrew and sets brewAvailable, nothing else;
    // preflightFinished() follows.
    Q_INVOKABLE void preflightBrewCheck();

    Phase phase() const { return m_phase; }
    QString phaseName() const;
    SetupToolListModel *tools() const { return m_tools; }
    double progress() const { return m_progress; }
    QString currentToolName() const { return m_currentToolName; }
    QStringList discoveredApps() const { return m_discoveredApps; }
    int discoveredAppCount() const { return int(m_discoveredApps.size()); }
    QString errorMessage() const { return m_errorMessage; }
    bool brewAvailable() const { return m_brewAvailable; }
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void phaseChanged();
    void progressChanged();
    void currentToolNameChanged();
    void discoveredAppsChanged();
    void errorMessageChanged();
    void brewAvailableChanged();
    void runningChanged();
    void setupFinished();
    void preflightFinished();

private:
    void shell(const QString &command, std::function<void(const SetupCommand::Result &)> done);
    void checkHomebrew(std::function<void(bool)> done);
    void testInstalled(int row);
    void installNext(const QStringList &pendingIds, int position);
    void installBrewFormula(const QString &formula, std::function<void(bool)> done);
    void discoverApps();
    void finishRun(const QStringList &apps);

    void setPhase(Phase phase);
    void setProgress(double progress);
    void setCurrentToolName(const QString &name);
    void setDiscoveredApps(const QStringList &apps);
    void setErrorMessage(const QString &message);
    void setBrewAvailable(bool available);
    void setRunning(bool running);

    Options m_options;
    SetupToolListModel *m_tools;
    Phase m_phase = Phase::idle;
    double m_progress = 0.0;
    QString m_currentToolName;
    QStringList m_discoveredApps;
    QString m_errorMessage;
    bool m_brewAvailable = false;
    bool m_running = false;
};
