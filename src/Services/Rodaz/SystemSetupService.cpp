#include "Services/Rodaz/SystemSetupService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString cachedAppsKey = QStringLiteral("cachedInstalledApps");
const QString completedKey = QStringLiteral("hasCompletedSystemSetup");
const QString installFailed = QStringLiteral("Install failed");

void logLine(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

} // namespace

SystemSetupService::SystemSetupService(QObject *parent)
    : SystemSetupService(Options(), parent)
{
}

SystemSetupService::SystemSetupService(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_tools(new SetupToolListModel(this))
{
    if (!m_options.scanApplications)
        m_options.scanApplications = &ScriptExecutionService::discoverInstalledApps;
}

QStringList SystemSetupService::defaultBrewFolders()
{
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QDir::homePath() + QStringLiteral("/.linuxbrew/bin")};
}

QList<SetupTool> SystemSetupService::toolTable()
{
    const auto tool = [](const char *id, const char *name, const char *description, const char *icon) {
        return SetupTool{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                         QString::fromUtf8(icon), SetupTool::Status::pending, QString()};
    };
    return {
        tool("brightness", "Brightness CLI", "Control display brightness from scripts", "sun.max.fill"),
        tool("dockutil", "Dockutil", "Add/remove Dock items programmatically", "dock.rectangle"),
        tool("blueutil", "Blueutil", "Toggle Bluetooth on/off from command line", "antenna.radiowaves.left.and.right"),
        tool("switchaudio-osx", "SwitchAudioSource", "Switch audio input/output devices", "speaker.wave.2.fill"),
    };
}

QStringList SystemSetupService::cachedApps()
{
    const QVariant value = AppState::openUserSettings()->value(cachedAppsKey);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // The settings file keeps a list of one name as a plain value.
        return {value.toString()};
    default:
        return {};
    }
}

QString SystemSetupService::phaseName() const
{
    switch (m_phase) {
    case Phase::idle: return QStringLiteral("idle");
    case Phase::checkingBrew: return QStringLiteral("checkingBrew");
    case Phase::installingTools: return QStringLiteral("installingTools");
    case Phase::discoveringApps: return QStringLiteral("discoveringApps");
    case Phase::done: return QStringLiteral("done");
    }
    return {};
}

// --- one run -------------------------------------------------------------------

void SystemSetupService::runSetup()
{
    if (m_running)
        return; // joins the run under way; setupFinished() tells when it ends
    setRunning(true);
    setPhase(Phase::checkingBrew);
    setProgress(0.0);
    setErrorMessage(QString());

    checkHomebrew([this](bool available) {
        setBrewAvailable(available);
        if (!available) {
            setProgress(0.5);
            discoverApps();
            return;
        }
        m_tools->setTools(toolTable());
        testInstalled(0);
    });
}

void SystemSetupService::testInstalled(int row)
{
    const QList<SetupTool> &tools = m_tools->tools();
    if (row >= tools.size()) {
        setPhase(Phase::installingTools);
        QStringList pendingIds;
        for (const SetupTool &tool : tools) {
            if (tool.status == SetupTool::Status::pending)
                pendingIds.append(tool.id);
        }
        installNext(pendingIds, 0);
        return;
    }
    const QString formula = tools.at(row).id;
    const QString command = QStringLiteral("brew list --formula 2>/dev/null | grep -q '^") + formula + QStringLiteral("$'");
    shell(command, [this, row](const SetupCommand::Result &result) {
        if (result.exitCode == 0)
            m_tools->setStatus(row, SetupTool::Status::skipped);
        testInstalled(row + 1);
    });
}

void SystemSetupService::installNext(const QStringList &pendingIds, int position)
{
    const qsizetype pendingCount = pendingIds.size();
    if (position >= pendingCount) {
        setProgress(pendingCount == 0 ? 0.0 : double(pendingCount) / double(pendingCount + 1));
        discoverApps();
        return;
    }
    const QList<SetupTool> &tools = m_tools->tools();
    int row = -1;
    for (int i = 0; i < tools.size(); ++i) {
        if (tools.at(i).id == pendingIds.at(position))
            row = i;
    }
    if (row < 0) {
        installNext(pendingIds, position + 1);
        return;
    }
    m_tools->setStatus(row, SetupTool::Status::installing);
    setCurrentToolName(tools.at(row).name);
    setProgress(double(position) / double(pendingCount + 1));
    installBrewFormula(tools.at(row).id, [this, row, pendingIds, position](bool installed) {
        if (installed)
            m_tools->setStatus(row, SetupTool::Status::installed);
        else
            m_tools->setStatus(row, SetupTool::Status::failed, installFailed);
        installNext(pendingIds, position + 1);
    });
}

void SystemSetupService::installBrewFormula(const QString &formula, std::function<void(bool)> done)
{
    logLine(QStringLiteral("[Setup] Installing %1...").arg(formula));
    shell(QStringLiteral("brew install ") + formula + QStringLiteral(" 2>&1"),
          [formula, done](const SetupCommand::Result &result) {
              logLine(QStringLiteral("[Setup] %1 install result: exit=%2").arg(formula).arg(result.exitCode));
              if (result.exitCode != 0)
                  logLine(QStringLiteral("[Setup] %1 error: %2").arg(formula, result.output));
              done(result.exitCode == 0);
          });
}

void SystemSetupService::discoverApps()
{
    setPhase(Phase::discoveringApps);
    setCurrentToolName(QStringLiteral("Scanning applications..."));
    QPointer<SystemSetupService> self(this);
    QtConcurrent::run(m_options.scanApplications).then(this, [self](const QStringList &apps) {
        if (self)
            self->finishRun(apps);
    });
}

void SystemSetupService::finishRun(const QStringList &apps)
{
    setDiscoveredApps(apps);
    setProgress(1.0);
    {
        const auto settings = AppState::openUserSettings();
        settings->setValue(cachedAppsKey, apps);
        settings->setValue(completedKey, true);
        settings->sync();
    }
    setPhase(Phase::done);
    setCurrentToolName(QString());
    setRunning(false);
    Q_EMIT setupFinished();
}

// --- commands ------------------------------------------------------------------

void SystemSetupService::preflightBrewCheck()
{
    checkHomebrew([this](bool available) {
        setBrewAvailable(available);
        Q_EMIT preflightFinished();
    });
}

void SystemSetupService::checkHomebrew(std::function<void(bool)> done)
{
    shell(QStringLiteral("which brew"), [done](const SetupCommand::Result &result) { done(result.exitCode == 0); });
}

void SystemSetupService::shell(const QString &command, std::function<void(const SetupCommand::Result &)> done)
{
    SetupCommand::Options options;
    options.pathFolders = m_options.brewFolders;
    options.timeout = m_options.commandTimeout;
    QPointer<SystemSetupService> self(this);
    SetupCommand::run(command, options, [self, done](const SetupCommand::Result &result) {
        if (self)
            done(result);
    });
}

// --- observable fields ---------------------------------------------------------

void SystemSetupService::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SystemSetupService::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void SystemSetupService::setCurrentToolName(const QString &name)
{
    if (m_currentToolName == name)
        return;
    m_currentToolName = name;
    Q_EMIT currentToolNameChanged();
}

void SystemSetupService::setDiscoveredApps(const QStringList &apps)
{
    if (m_discoveredApps == apps)
        return;
    m_discoveredApps = apps;
    Q_EMIT discoveredAppsChanged();
}

void SystemSetupService::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void SystemSetupService::setBrewAvailable(bool available)
{
    if (m_brewAvailable == available)
        return;
    m_brewAvailable = available;
    Q_EMIT brewAvailableChanged();
}

void SystemSetupService::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}
