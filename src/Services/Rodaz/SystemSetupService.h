#pragma once

#include "Services/Rodaz/SetupCommand.h"
#include "Services/Rodaz/SetupToolListModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

// The last step of the first run: finds which of the command-line tools that
// Rodaz's Linux scripts call are present (zsh, which runs the scripts, among
// them), installs the missing ones through the system's package manager
// behind the desktop's authorisation prompt (pkexec; one prompt for all of
// them), then lists the installed applications and keeps their names in the
// settings ("cachedInstalledApps") for Rodaz. Without a package manager Orvel
// can run, nothing is installed: the rows say which tools are there and which
// packages to install by hand, and the applications are listed.
//
// What runs as the administrator is never taken from the user's PATH:
// pkexec and the package managers come only from the system's own folders,
// as files owned by root that nobody else may change, and run by their
// absolute paths. The tools themselves are looked for as `command -v` would
// (they only decide what is offered). Tools that need a system service
// (Bluetooth, NetworkManager, logind) are never installed from here: their
// rows name the package for users who want it. Installs leave out the
// managers' recommended extras.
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
    // "discoveringApps", "done"), for QML. "checkingBrew" is the look for the
    // package manager and the tools.
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(SetupToolListModel *tools READ tools CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString currentToolName READ currentToolName NOTIFY currentToolNameChanged)
    Q_PROPERTY(QStringList discoveredApps READ discoveredApps NOTIFY discoveredAppsChanged)
    Q_PROPERTY(int discoveredAppCount READ discoveredAppCount NOTIFY discoveredAppsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // True when missing tools can be installed from here: a package manager
    // was found, and with it pkexec where the manager needs the
    // administrator (Homebrew does not).
    Q_PROPERTY(bool brewAvailable READ brewAvailable NOTIFY brewAvailableChanged)
    // The package manager's command ("apt-get", "dnf", "zypper", "pacman",
    // "brew"); empty when none was found.
    Q_PROPERTY(QString packageManager READ packageManager NOTIFY brewAvailableChanged)
    // The packages of the tools still missing after the run, in the found
    // manager's names (Debian's when none was found).
    Q_PROPERTY(QStringList missingPackages READ missingPackages NOTIFY phaseChanged)
    // What "Install & Continue" would install, in the found manager's names,
    // known once the preflight (or a run) has looked; empty when nothing can
    // be installed from here or nothing is missing.
    Q_PROPERTY(QStringList plannedPackages READ plannedPackages NOTIFY plannedPackagesChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    enum class Phase { idle, checkingBrew, installingTools, discoveringApps, done };
    Q_ENUM(Phase)

    // The package managers Orvel can drive, in the order they are looked for.
    enum class Manager { apt, dnf, zypper, pacman, brew };

    // One tool of the Linux prompt and the package that brings it with each
    // manager (empty where that manager has none).
    struct ToolPackage {
        QString command;
        QString description;
        QString icon;
        QString apt, dnf, zypper, pacman, brew;
        // The tool only works with a system service running; setup leaves
        // installing it to the user.
        bool needsService = false;

        QString package(Manager manager) const;
    };

    struct Options {
        // Where the tools are looked for, in order; also put first on the
        // commands' PATH.
        QStringList searchFolders = defaultSearchFolders();
        // The only folders pkexec and the system package managers are taken
        // from, in order.
        QStringList systemFolders = defaultSystemFolders();
        // Who must own them (and their folders): root.
        uint systemOwner = 0;
        // Where Homebrew is taken from, when the system has no manager.
        QStringList brewFolders = defaultBrewFolders();
        // How long the install may run before it is stopped and its
        // remaining tools count as failed (an install that hangs, a question
        // nobody answers, an authorisation prompt left open).
        std::chrono::milliseconds commandTimeout = std::chrono::minutes(15);
        // Lists the installed applications; runs on a pool thread.
        std::function<QStringList()> scanApplications;
    };

    explicit SystemSetupService(QObject *parent = nullptr);
    explicit SystemSetupService(const Options &options, QObject *parent = nullptr);

    // The folders of the process's PATH, the administrator's folders (where
    // some distributions keep tools such as pkexec's helpers), then
    // Homebrew's usual places on Linux.
    static QStringList defaultSearchFolders();
    // /usr/bin, /bin, /usr/sbin, /sbin.
    static QStringList defaultSystemFolders();
    // Homebrew's usual places on Linux.
    static QStringList defaultBrewFolders();
    // The tools the Linux prompt tells the model to use, in install order.
    static const QList<ToolPackage> &toolPackages();
    // The tool rows, all pending.
    static QList<SetupTool> toolTable();
    // The manager's command name ("apt-get" for apt).
    static QString managerCommand(Manager manager);
    // The application names the last run stored; empty when none were.
    static QStringList cachedApps();

    // Starts a run, or joins the one under way. setupFinished() follows once
    // the run has stored its results.
    Q_INVOKABLE void runSetup();
    // Looks for the package manager and sets brewAvailable and
    // packageManager, nothing else; preflightFinished() follows.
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
    QString packageManager() const;
    QStringList missingPackages() const;
    QStringList plannedPackages() const { return m_plannedPackages; }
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
    void plannedPackagesChanged();

private:
    struct Installer {
        bool found = false;
        Manager manager = Manager::apt;
        QString managerPath;
        QString pkexecPath; // empty when the manager needs none
        bool usable = false;
    };

    // The tool rows as found now, and the packages to install for them.
    struct Plan {
        QList<SetupTool> tools;
        QStringList packages;
    };

    Installer findInstaller() const;
    QString findProgram(const QString &name) const;
    // `name` from the system's own folders only, when root owns it and
    // nobody else can change it or its folder; empty otherwise.
    QString findSystemProgram(const QString &name) const;
    QString findBrew() const;
    bool isTrustedSystemFile(const QString &path) const;
    Plan plan() const;
    void setPlannedPackages(const QStringList &packages);
    void checkTools();
    void install(const QStringList &packages);
    void installOutput(const QString &line, const QStringList &packages);
    void installFinished(const SetupCommand::Result &result, const QStringList &packages);
    void setPackageStatus(const QString &package, SetupTool::Status status, const QString &message = QString());
    void discoverApps();
    void finishRun(const QStringList &apps);

    void setPhase(Phase phase);
    void setProgress(double progress);
    void setCurrentToolName(const QString &name);
    void setDiscoveredApps(const QStringList &apps);
    void setErrorMessage(const QString &message);
    void setInstaller(const Installer &installer);
    void setRunning(bool running);

    Options m_options;
    SetupToolListModel *m_tools;
    Phase m_phase = Phase::idle;
    double m_progress = 0.0;
    QString m_currentToolName;
    QStringList m_discoveredApps;
    QString m_errorMessage;
    Installer m_installer;
    bool m_brewAvailable = false;
    bool m_running = false;
    int m_packagesDone = 0;
    QStringList m_plannedPackages;
    // The packages shown before the user agreed; a run installs no others.
    std::optional<QStringList> m_announcedPackages;
};
