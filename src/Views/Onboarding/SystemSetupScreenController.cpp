/*
 * Turns the state of a setup service into the texts, flags and numbers the setup screen binds to.
 * Activation leads to appear(), which either joins a run in progress or asks for a preflight
 * check; the check's result or the button then leads to start(). The getters compute their values
 * afresh from the service and two flags, so the service signals connected in setService() are
 * folded into the one changed() signal. Until m_hasStarted is set, the phase reads idle and the
 * progress 0, whatever the service is doing.
 */
#include "Views/Onboarding/SystemSetupScreenController.h"

#include "Views/Onboarding/OnboardingServices.h"

#include <QLocale>

#include <cmath>

SystemSetupScreenController::SystemSetupScreenController(QObject *parent)
    : QObject(parent)
{
}

SystemSetupService *SystemSetupScreenController::service()
{
    // Resolved on first use, and again if the service was destroyed, since the QPointer then reads
    // null. Going through setService() connects the signals, so merely reading this property can
    // emit changed().
    if (!m_service) {
        SystemSetupService *installed = OnboardingServices::systemSetup();
        if (!installed) {
            // The screen's own service is kept and used again, and as a child of the screen it is
            // deleted with it.
            if (!m_ownService)
                m_ownService = new SystemSetupService(this);
            installed = m_ownService;
        }
        setService(installed);
    }
    return m_service;
}

void SystemSetupScreenController::setService(SystemSetupService *service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service) {
        // The braced list compiles only while these signals share one signature; one with other
        // parameters needs its own connect().
        for (auto signal : {&SystemSetupService::phaseChanged, &SystemSetupService::progressChanged,
                            &SystemSetupService::currentToolNameChanged, &SystemSetupService::discoveredAppsChanged,
                            &SystemSetupService::brewAvailableChanged, &SystemSetupService::runningChanged,
                            &SystemSetupService::plannedPackagesChanged})
            connect(m_service, signal, this, &SystemSetupScreenController::changed);
    }
    Q_EMIT changed();
}

void SystemSetupScreenController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
    if (active)
        appear();
}

// A run started by the button before the first activation also makes this return early, so no
// preflight follows.
void SystemSetupScreenController::appear()
{
    // Runs on the first appearance only.
    if (m_appeared || m_didPreflightCheck || m_hasStarted)
        return;
    m_appeared = true;
    SystemSetupService *setup = service();
    if (setup->isRunning()) {
        // Back and here again while the run goes on: show that run.
        m_hasStarted = true;
        // Lets subtitle() pick the wording for a run without a package manager, although this
        // screen made no check itself.
        m_didPreflightCheck = true;
        Q_EMIT changed();
        return;
    }
    // Connected before preflightBrewCheck() is called, so that a result emitted during the call is
    // not missed. The connection ends after one result, so later checks on the same service do not
    // start a run here.
    connect(
        setup, &SystemSetupService::preflightFinished, this,
        [this] {
            m_didPreflightCheck = true;
            Q_EMIT changed();
            // With a package manager the user decides; without one there is
            // nothing to ask and the run (a check of the tools and a scan of
            // the applications) starts at once, unless the button started
            // one meanwhile.
            if (!brewAvailable() && !m_hasStarted)
                start();
        },
        Qt::SingleShotConnection);
    setup->preflightBrewCheck();
}

void SystemSetupScreenController::installAndContinue()
{
    // A second press, or one after a joined or automatic start, does nothing.
    if (m_hasStarted)
        return;
    start();
}

void SystemSetupScreenController::start()
{
    // Set before runSetup(), so that signals the service emits during that call already show the
    // run's phase and progress instead of idle and 0.
    m_hasStarted = true;
    Q_EMIT changed();
    service()->runSetup(); // joins a run under way
}

bool SystemSetupScreenController::brewAvailable() const
{
    // Reads m_service and not service(), which is not const and may create one; until a service is
    // set the answer is false.
    return m_service && m_service->brewAvailable();
}

SystemSetupService::Phase SystemSetupScreenController::phase() const
{
    // Hides the phase of a run this screen neither started nor joined, such as a finished one
    // still held by the service.
    if (!m_hasStarted || !m_service)
        return SystemSetupService::Phase::idle;
    return m_service->phase();
}

QString SystemSetupScreenController::phaseName() const
{
    switch (phase()) {
    case SystemSetupService::Phase::idle: return QStringLiteral("idle");
    case SystemSetupService::Phase::checkingBrew: return QStringLiteral("checkingBrew");
    case SystemSetupService::Phase::installingTools: return QStringLiteral("installingTools");
    case SystemSetupService::Phase::discoveringApps: return QStringLiteral("discoveringApps");
    case SystemSetupService::Phase::done: return QStringLiteral("done");
    }
    return {};
}

QString SystemSetupScreenController::phaseLabel(SystemSetupService::Phase phase)
{
    switch (phase) {
    case SystemSetupService::Phase::idle: return tr("Ready to install");
    case SystemSetupService::Phase::checkingBrew: return tr("Checking tools...");
    case SystemSetupService::Phase::installingTools: return tr("Installing tools...");
    case SystemSetupService::Phase::discoveringApps: return tr("Discovering apps...");
    case SystemSetupService::Phase::done: return tr("Setup complete");
    }
    return {};
}

QString SystemSetupScreenController::subtitle() const
{
    // Before the preflight has answered, a false brewAvailable() may only mean "not known yet", so
    // the install wording stays until then.
    if (!brewAvailable() && m_didPreflightCheck)
        return tr("Checking the command-line tools Rodaz's scripts use and discovering apps on this computer.");
    return tr("Installing the command-line tools Rodaz's scripts use — windows, sound, brightness, Bluetooth, "
              "and more. Your system asks for your password once.");
}

double SystemSetupScreenController::progress() const
{
    return m_hasStarted && m_service ? m_service->progress() : 0.0;
}

QString SystemSetupScreenController::percentText(double progress)
{
    // Truncated, not rounded: 0.999 gives 99%, so 100% does not show before the progress reaches
    // 1.
    return QString::number(static_cast<long long>(std::trunc(progress * 100.0))) + QLatin1Char('%');
}

QString SystemSetupScreenController::currentToolName() const
{
    return m_hasStarted && m_service ? m_service->currentToolName() : QString();
}

SetupToolListModel *SystemSetupScreenController::tools() const
{
    return m_hasStarted && m_service ? m_service->tools() : nullptr;
}

bool SystemSetupScreenController::showsInstallerNotice() const
{
    // m_service needs no null check here: phase() is idle without a service, so done implies there
    // is one.
    return phase() == SystemSetupService::Phase::done && !m_service->missingPackages().isEmpty();
}

QString SystemSetupScreenController::installCommand() const
{
    const QString manager = m_service ? m_service->packageManager() : QString();
    if (manager.isEmpty())
        return {};
    const QString packages = m_service->missingPackages().join(u' ');
    // Homebrew refuses to run as root, so its command has no sudo.
    if (manager == QLatin1String("brew"))
        return QStringLiteral("brew install ") + packages;
    if (manager == QLatin1String("pacman"))
        return QStringLiteral("sudo pacman -S ") + packages;
    // Both places are filled in one pass: "dnf" with packages a and b gives "sudo dnf install a
    // b".
    return QStringLiteral("sudo %1 install %2").arg(manager, packages);
}

QString SystemSetupScreenController::noticeTitle() const
{
    return brewAvailable() ? tr("Some tools were not installed") : tr("Some tools are missing");
}

QString SystemSetupScreenController::noticeText() const
{
    if (!showsInstallerNotice())
        return {};
    const QString command = installCommand();
    // Without a known manager no command can be given, so the package names are listed for
    // reading, with commas instead of spaces.
    const QString install = command.isEmpty()
                                ? tr("To add the others, install these packages with your package manager: %1.")
                                      .arg(m_service->missingPackages().join(QStringLiteral(", ")))
                                : tr("To install the missing ones later, run: %1").arg(command);
    return tr("Rodaz still works with the tools already here.") + u' ' + install;
}

bool SystemSetupScreenController::showsPlannedPackages() const
{
    // True only between the preflight's answer and the start of a run. It also implies that
    // m_service is set, which the planned texts below rely on when they use it unchecked.
    return phase() == SystemSetupService::Phase::idle && m_didPreflightCheck && brewAvailable();
}

QString SystemSetupScreenController::plannedTitle() const
{
    if (!showsPlannedPackages())
        return {};
    if (m_service->plannedPackages().isEmpty())
        return tr("Nothing to install");
    return tr("Install & Continue installs these packages with %1").arg(m_service->packageManager());
}

QString SystemSetupScreenController::plannedList() const
{
    return showsPlannedPackages() ? m_service->plannedPackages().join(QStringLiteral(", ")) : QString();
}

QString SystemSetupScreenController::plannedNote() const
{
    if (!showsPlannedPackages())
        return {};
    if (m_service->plannedPackages().isEmpty())
        return tr("Every tool Rodaz's scripts use is already installed.");
    if (m_service->packageManager() == QLatin1String("brew"))
        return {};
    return tr("Recommended extras are left out. Your system asks for your password before anything is installed.");
}

bool SystemSetupScreenController::showsAppRow() const
{
    const SystemSetupService::Phase now = phase();
    return now == SystemSetupService::Phase::discoveringApps || now == SystemSetupService::Phase::done;
}

QString SystemSetupScreenController::appRowDetail() const
{
    // The count follows the user's locale: 1234 reads 1,234 in English. As in
    // showsInstallerNotice(), done implies a service.
    if (phase() == SystemSetupService::Phase::done)
        return tr("Found %1 apps on this computer").arg(QLocale().toString(m_service->discoveredAppCount()));
    return tr("Scanning installed applications...");
}
