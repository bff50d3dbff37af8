/*
 * Finds out which command-line tools are missing, installs them through the system's package
 * manager, then scans and saves the installed applications. runSetup() starts a chain in which
 * each step calls or schedules the next: checkTools(), install(), installFinished(),
 * discoverApps() and finishRun(); when nothing can or need be installed, checkTools() goes
 * straight to the scan. The install script's marker lines reach installOutput(), which moves rows
 * and progress. The rows of m_tools and the entries of toolPackages() are matched by index, so
 * both must keep one order. preflightBrewCheck() may come first and then limits what a run
 * installs.
 */
#include "Services/Rodaz/SystemSetupService.h"

#include "Core/Logging.h"
#include "Models/AppState.h"
#include "Services/AI/ScriptExecutionService.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString cachedAppsKey = QStringLiteral("cachedInstalledApps");
const QString completedKey = QStringLiteral("hasCompletedSystemSetup");
const QString installFailed = QStringLiteral("Install failed");
const QString notAuthorised = QStringLiteral("Not authorised: the password prompt was refused or closed");
// The script in install() prints this same text at the start of its own lines; the two must be
// changed together.
const QString markerPrefix = QStringLiteral("orvel-setup: ");

// pkexec's own exit statuses: the user dismissed the prompt, or was not
// authorised (which includes a session without an authentication agent).
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorised = 127;

void logLine(const QString &line) { qCInfo(lcRodaz).noquote() << line; }

// One word for the shell, quoted so that it stays one word.
QString shellWord(const QString &word)
{
    QString quoted = word;
    // Inside single quotes the shell reads everything literally except the quote itself, so each
    // one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The line of the install script that installs package "$p" with manager "$m",
// answering every question with yes, never waiting for input, and leaving
// out what the package only recommends (pacman installs no such extras).
QString installLine(SystemSetupService::Manager manager)
{
    using M = SystemSetupService::Manager;
    // $m and $p stay unexpanded here, since the loop in install() sets them. One package per
    // command means that one failing does not stop the others. --needed lets pacman pass over a
    // package that is already up to date.
    switch (manager) {
    case M::apt: return QStringLiteral(R"(DEBIAN_FRONTEND=noninteractive "$m" install -y --no-install-recommends "$p")");
    case M::dnf: return QStringLiteral(R"("$m" install -y --setopt=install_weak_deps=False "$p")");
    case M::zypper: return QStringLiteral(R"("$m" --non-interactive install --no-recommends "$p")");
    case M::pacman: return QStringLiteral(R"("$m" -S --noconfirm --needed "$p")");
    case M::brew: return QStringLiteral(R"("$m" install "$p")");
    }
    return {};
}

bool needsAdministrator(SystemSetupService::Manager manager)
{
    return manager != SystemSetupService::Manager::brew;
}

} // namespace

QString SystemSetupService::ToolPackage::package(Manager manager) const
{
    switch (manager) {
    case Manager::apt: return apt;
    case Manager::dnf: return dnf;
    case Manager::zypper: return zypper;
    case Manager::pacman: return pacman;
    case Manager::brew: return brew;
    }
    return {};
}

SystemSetupService::SystemSetupService(QObject *parent)
    : SystemSetupService(Options(), parent)
{
}

SystemSetupService::SystemSetupService(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_tools(new SetupToolListModel(this))
{
    // discoverApps() uses this function without testing it, so an empty one is replaced here.
    if (!m_options.scanApplications)
        m_options.scanApplications = &ScriptExecutionService::discoverInstalledApps;
}

QStringList SystemSetupService::defaultSystemFolders()
{
    return {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

QStringList SystemSetupService::defaultBrewFolders()
{
    return {QStringLiteral("/home/linuxbrew/.linuxbrew/bin"), QDir::homePath() + QStringLiteral("/.linuxbrew/bin")};
}

QStringList SystemSetupService::defaultSearchFolders()
{
    // PATH keeps its order and comes first; each fixed folder is added only if it is not there
    // yet. A PATH of /usr/bin:/opt/x gives those two, then /usr/local/sbin, /usr/local/bin,
    // /usr/sbin and so on, with no second /usr/bin.
    QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                  QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                                  QStringLiteral("/bin"), QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
                                  QDir::homePath() + QStringLiteral("/.linuxbrew/bin")}) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

const QList<SystemSetupService::ToolPackage> &SystemSetupService::toolPackages()
{
    // command, what Rodaz's scripts use it for, symbol; then the package on
    // Debian and Ubuntu, Fedora, openSUSE, Arch and Homebrew.
    static const QList<ToolPackage> table = [] {
        // An empty package name means that there is nothing to install with that manager; plan()
        // turns it into a failed or optional row, unless the command is already there.
        const auto row = [](const char *command, const char *description, const char *icon, const char *apt,
                            const char *dnf, const char *zypper, const char *pacman, const char *brew) {
            return ToolPackage{QString::fromUtf8(command), QString::fromUtf8(description), QString::fromUtf8(icon),
                               QString::fromUtf8(apt),     QString::fromUtf8(dnf),         QString::fromUtf8(zypper),
                               QString::fromUtf8(pacman),  QString::fromUtf8(brew),        false};
        };
        // Useless without its daemon, which changes the system (Bluetooth,
        // the network, the init system): named for the user, never
        // installed from here.
        const auto service = [](ToolPackage tool) {
            // plan() gives such a tool the optional status when its command is missing and does
            // not add its package to the list.
            tool.needsService = true;
            return tool;
        };
        return QList<ToolPackage>{
            // Every Rodaz script runs under zsh, which many distributions
            // leave out.
            row("zsh", "Runs Rodaz's scripts", "terminal", "zsh", "zsh", "zsh", "zsh", "zsh"),
            row("xdotool", "Press keys, type and move windows", "command", "xdotool", "xdotool", "xdotool",
                "xdotool", "xdotool"),
            row("wmctrl", "List, focus and arrange windows", "rectangle.on.rectangle", "wmctrl", "wmctrl",
                "wmctrl", "wmctrl", "wmctrl"),
            row("pactl", "Volume, mute and audio devices", "speaker.wave.2.fill", "pulseaudio-utils",
                "pulseaudio-utils", "pulseaudio-utils", "libpulse", ""),
            row("paplay", "Play sounds, such as a timer's", "speaker.wave.2.fill", "pulseaudio-utils",
                "pulseaudio-utils", "pulseaudio-utils", "libpulse", ""),
            row("xdg-open", "Open files, folders and web pages", "arrow.up.right.square", "xdg-utils", "xdg-utils",
                "xdg-utils", "xdg-utils", "xdg-utils"),
            row("gtk-launch", "Start applications by their menu entry", "app.badge.fill", "libgtk-3-bin", "gtk3",
                "gtk3-tools", "gtk3", ""),
            row("gsettings", "Desktop settings such as dark mode", "gearshape.fill", "libglib2.0-bin", "glib2",
                "glib2-tools", "glib2", "glib"),
            row("gio", "Files and the trash", "trash", "libglib2.0-bin", "glib2", "glib2-tools", "glib2", "glib"),
            service(row("bluetoothctl", "Turn Bluetooth on and off", "antenna.radiowaves.left.and.right", "bluez",
                        "bluez", "bluez", "bluez-utils", "")),
            row("brightnessctl", "Display brightness", "sun.max.fill", "brightnessctl", "brightnessctl",
                "brightnessctl", "brightnessctl", ""),
            row("playerctl", "Play, pause and skip media", "play.fill", "playerctl", "playerctl", "playerctl",
                "playerctl", ""),
            row("xrandr", "Screens and resolution", "rectangle.on.rectangle", "x11-xserver-utils", "xrandr",
                "xrandr", "xorg-xrandr", "xrandr"),
            service(row("nmcli", "Wi-Fi and network connections", "globe", "network-manager", "NetworkManager",
                        "NetworkManager", "networkmanager", "")),
            row("notify-send", "Desktop notifications", "exclamationmark.bubble.fill", "libnotify-bin", "libnotify",
                "libnotify-tools", "libnotify", "libnotify"),
            row("xclip", "Read and set the clipboard", "doc.on.doc", "xclip", "xclip", "xclip", "xclip", "xclip"),
            row("import", "Screenshots", "eye", "imagemagick", "ImageMagick", "ImageMagick", "imagemagick",
                "imagemagick"),
            service(row("loginctl", "Lock the screen", "lock.shield.fill", "systemd", "systemd", "systemd", "systemd",
                        "")),
            row("curl", "Web requests, such as the public IP", "globe", "curl", "curl", "curl", "curl", "curl"),
        };
    }();
    // Built once, on the first call, and returned by reference; the row numbers used elsewhere
    // count on its order staying fixed.
    return table;
}

QList<SetupTool> SystemSetupService::toolTable()
{
    QList<SetupTool> tools;
    for (const ToolPackage &tool : toolPackages())
        tools.append(SetupTool{tool.command, tool.command, tool.description, tool.icon, SetupTool::Status::pending,
                               QString()});
    return tools;
}

QString SystemSetupService::managerCommand(Manager manager)
{
    switch (manager) {
    case Manager::apt: return QStringLiteral("apt-get");
    case Manager::dnf: return QStringLiteral("dnf");
    case Manager::zypper: return QStringLiteral("zypper");
    case Manager::pacman: return QStringLiteral("pacman");
    case Manager::brew: return QStringLiteral("brew");
    }
    return {};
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
    // checkingBrew stands for the search for any of the managers, not for Homebrew alone.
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

QString SystemSetupService::packageManager() const
{
    return m_installer.found ? managerCommand(m_installer.manager) : QString();
}

QStringList SystemSetupService::missingPackages() const
{
    // With no manager found, the Debian names stand in, so the list is still filled.
    const Manager manager = m_installer.found ? m_installer.manager : Manager::apt;
    QStringList packages;
    const QList<SetupTool> &tools = m_tools->tools();
    for (int row = 0; row < tools.size() && row < toolPackages().size(); ++row) {
        // Rows that are pending, installing or failed count as missing. Before the first run the
        // model has no rows, and the result is empty.
        const SetupTool::Status status = tools.at(row).status;
        if (status == SetupTool::Status::installed || status == SetupTool::Status::skipped
            || status == SetupTool::Status::optional)
            continue;
        // A tool the found manager does not have is not for its command.
        const QString package = toolPackages().at(row).package(manager);
        if (!package.isEmpty() && !packages.contains(package))
            packages.append(package);
    }
    return packages;
}

QString SystemSetupService::findProgram(const QString &name) const
{
    // Given a non-empty list of folders, Qt searches just those and not PATH; the result is empty
    // when none of them has an executable of that name.
    return QStandardPaths::findExecutable(name, m_options.searchFolders);
}

bool SystemSetupService::isTrustedSystemFile(const QString &path) const
{
    // Symbolic links are followed: what runs is the file they end at, and
    // whoever may change it or replace it in its folder decides what runs.
    const QFileInfo file(path);
    const QString target = file.canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo program(target);
    const QFileInfo folder(program.absolutePath());
    // Mode 0775 passes when the group is 0 and is refused for another group; 0757 is refused
    // whatever the group.
    const auto othersMayWrite = [](const QFileInfo &info) {
        // A group other than root's writing counts as others.
        return info.permissions().testFlag(QFileDevice::WriteOther)
               || (info.permissions().testFlag(QFileDevice::WriteGroup) && info.groupId() != 0);
    };
    return program.isFile() && program.isExecutable() && program.ownerId() == m_options.systemOwner
           && !othersMayWrite(program) && folder.ownerId() == m_options.systemOwner && !othersMayWrite(folder);
}

QString SystemSetupService::findSystemProgram(const QString &name) const
{
    for (const QString &folder : m_options.systemFolders) {
        const QString path = QDir(folder).absoluteFilePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // A refused file does not end the search, so a later folder can still supply the program.
        // The path is returned as found, not as the target of its links.
        if (isTrustedSystemFile(path))
            return path;
        logLine(QStringLiteral("[Setup] %1 is not used: it is not a root-owned program only root can change")
                    .arg(path));
    }
    return {};
}

QString SystemSetupService::findBrew() const
{
    // Homebrew runs as the user, never as the administrator; it is taken
    // from its own places all the same, never from PATH.
    for (const QString &folder : m_options.brewFolders) {
        const QFileInfo brew(QDir(folder).absoluteFilePath(QStringLiteral("brew")));
        if (brew.isFile() && brew.isExecutable())
            return brew.absoluteFilePath();
    }
    return {};
}

SystemSetupService::Installer SystemSetupService::findInstaller() const
{
    Installer installer;
    // The order is the preference: the first manager found ends the search, so brew is considered
    // only when none of the system managers was accepted.
    for (Manager manager : {Manager::apt, Manager::dnf, Manager::zypper, Manager::pacman, Manager::brew}) {
        const QString path = manager == Manager::brew ? findBrew() : findSystemProgram(managerCommand(manager));
        if (path.isEmpty())
            continue;
        installer.found = true;
        installer.manager = manager;
        installer.managerPath = path;
        break;
    }
    if (!installer.found)
        return installer;
    if (!needsAdministrator(installer.manager)) {
        installer.usable = true;
        return installer;
    }
    // Found but not usable is a state of its own: without pkexec the manager still decides which
    // package names are shown, but nothing is installed.
    installer.pkexecPath = findSystemProgram(QStringLiteral("pkexec"));
    installer.usable = !installer.pkexecPath.isEmpty();
    return installer;
}

void SystemSetupService::runSetup()
{
    if (m_running)
        return; // joins the run under way; setupFinished() tells when it ends
    setRunning(true);
    setPhase(Phase::checkingBrew);
    setProgress(0.0);
    setErrorMessage(QString());
    // Queued, so runSetup() returns before the search starts, and the resets above are announced
    // first.
    QMetaObject::invokeMethod(this, &SystemSetupService::checkTools, Qt::QueuedConnection);
}

SystemSetupService::Plan SystemSetupService::plan() const
{
    // Works from m_installer, so setInstaller() must have run before. It changes no member itself,
    // which lets preflightBrewCheck() call it without touching the rows on show.
    Plan plan;
    plan.tools = toolTable();
    for (int row = 0; row < plan.tools.size(); ++row) {
        SetupTool &tool = plan.tools[row];
        const ToolPackage &entry = toolPackages().at(row);
        // This test comes first: a tool that is there is skipped even when it needs a service or
        // no manager exists.
        if (!findProgram(tool.id).isEmpty()) {
            tool.status = SetupTool::Status::skipped;
            continue;
        }
        const QString package = m_installer.found ? entry.package(m_installer.manager) : QString();
        // The name for the messages is the manager's own, else the Debian one: nmcli has no
        // package under brew, so its text reads "Install network-manager to use it".
        const QString named = package.isEmpty() ? entry.apt : package;
        // Tested before the manager's state, so that a service tool reads as optional and not as
        // failed where nothing can be installed.
        if (entry.needsService) {
            tool.status = SetupTool::Status::optional;
            tool.message = QStringLiteral("Install %1 to use it").arg(named);
        } else if (!m_installer.usable) {
            tool.status = SetupTool::Status::failed;
            tool.message = QStringLiteral("Not installed (%1)").arg(named);
        } else if (package.isEmpty()) {
            // playerctl under brew ends here: the table has no package for it, and the message
            // reads "Not available from brew".
            tool.status = SetupTool::Status::failed;
            tool.message = QStringLiteral("Not available from %1").arg(managerCommand(m_installer.manager));
        } else if (!plan.packages.contains(package)) {
            // A second tool from a package already listed stays pending as well and follows the
            // same install: pactl and paplay under apt need one pulseaudio-utils.
            plan.packages.append(package);
        }
    }
    if (!m_installer.usable)
        plan.packages.clear();
    return plan;
}

void SystemSetupService::checkTools()
{
    // Searched again in every run, since a manager may have come or gone since the preflight;
    // plan() needs the fresh result.
    setInstaller(findInstaller());
    Plan found = plan();
    // The user agreed to the packages shown before the button: a tool gone
    // missing since then is named, not installed.
    if (m_announcedPackages) {
        // Say xclip was announced and curl disappeared afterwards: the curl row becomes failed and
        // its package leaves the list, so the script is not given it. Without a preflight there is
        // no announced list, and the whole plan goes ahead.
        for (int row = 0; row < found.tools.size(); ++row) {
            SetupTool &tool = found.tools[row];
            const QString package = toolPackages().at(row).package(m_installer.manager);
            if (tool.status != SetupTool::Status::pending || m_announcedPackages->contains(package))
                continue;
            tool.status = SetupTool::Status::failed;
            tool.message = QStringLiteral("Not installed (%1)").arg(package);
            found.packages.removeAll(package);
        }
    }
    // The rows must be in place before the log line below, which asks missingPackages(), and
    // before install(), whose output is matched against them.
    m_tools->setTools(found.tools);
    setPlannedPackages(found.packages);
    QString manager = QStringLiteral("none");
    if (m_installer.found) {
        manager = managerCommand(m_installer.manager);
        if (!m_installer.usable)
            manager += QStringLiteral(" (no pkexec: nothing can be installed from here)");
    }
    logLine(QStringLiteral("[Setup] Package manager: %1; missing packages: %2")
                .arg(manager, missingPackages().isEmpty() ? QStringLiteral("none") : missingPackages().join(u' ')));
    if (!m_installer.usable) {
        // Nothing can be installed, so the run counts as half done and only the scan is left.
        setProgress(0.5);
        discoverApps();
        return;
    }
    setPhase(Phase::installingTools);
    m_packagesDone = 0;
    setProgress(0.0);
    // The list can be empty while tools are missing, when each of those is optional, unavailable
    // or unannounced.
    if (found.packages.isEmpty()) {
        discoverApps();
        return;
    }
    install(found.packages);
}

void SystemSetupService::install(const QStringList &packages)
{
    setCurrentToolName(QStringLiteral("Waiting for authorisation..."));

    // One script for every package, so that one authorisation covers them
    // all; it says where it is on its own lines, so each row follows its
    // package.
    const QString script = QStringLiteral(R"(m="$1"; shift
for p in "$@"; do
  echo "orvel-setup: installing $p"
  if %1 </dev/null; then echo "orvel-setup: installed $p"; else echo "orvel-setup: failed $p"; fi
done
exit 0)").arg(installLine(m_installer.manager));
    // Every word is an absolute path or data: nothing here is looked up in
    // a PATH.
    QStringList words;
    // With pkexec, one administrator's shell runs the whole script; brew has no pkexec path, so
    // its script runs as the user.
    if (!m_installer.pkexecPath.isEmpty())
        words << m_installer.pkexecPath;
    // After -c and the script, the next word becomes $0, so the manager's path is $1 and, after
    // the shift, $@ holds the packages.
    words << QStringLiteral("/bin/sh") << QStringLiteral("-c") << script << QStringLiteral("orvel-setup")
          << m_installer.managerPath << packages;
    // SetupCommand hands its text to a shell as well. Without the quotes that outer shell would
    // expand $m, $p and $@ before the script's own shell saw them.
    QStringList quoted;
    for (const QString &word : std::as_const(words))
        quoted << shellWord(word);
    logLine(QStringLiteral("[Setup] Installing %1 with %2...")
                .arg(packages.join(u' '), managerCommand(m_installer.manager)));

    SetupCommand::Options options;
    options.pathFolders = m_options.searchFolders;
    options.timeout = m_options.commandTimeout;
    // The command object owns itself and can outlive this service, so both callbacks check before
    // they call. The package list is captured by value because install() has returned by then.
    QPointer<SystemSetupService> self(this);
    options.onLine = [self, packages](const QString &line) {
        if (self)
            self->installOutput(line, packages);
    };
    SetupCommand::run(quoted.join(u' ') + QStringLiteral(" 2>&1"), options,
                      [self, packages](const SetupCommand::Result &result) {
                          if (self)
                              self->installFinished(result, packages);
                      });
}

void SystemSetupService::installOutput(const QString &line, const QStringList &packages)
{
    if (!line.startsWith(markerPrefix))
        return;
    // From "orvel-setup: installed curl" come the words installed and curl. The package manager's
    // own output shares the stream, so a line counts only if it has exactly two words and names a
    // package that was asked for.
    const QStringList words = line.mid(markerPrefix.size()).split(u' ', Qt::SkipEmptyParts);
    if (words.size() != 2 || !packages.contains(words.at(1)))
        return;
    const QString &package = words.at(1);
    const qsizetype count = packages.size();
    if (words.at(0) == QLatin1String("installing")) {
        setPackageStatus(package, SetupTool::Status::installing);
        setCurrentToolName(package);
        // The scan at the end takes the last share: with 4 packages and 1 done this gives 1/5, and
        // after the fourth 4/5.
        setProgress(double(m_packagesDone) / double(count + 1));
        return;
    }
    if (words.at(0) == QLatin1String("installed")) {
        setPackageStatus(package, SetupTool::Status::installed);
    } else if (words.at(0) == QLatin1String("failed")) {
        logLine(QStringLiteral("[Setup] %1 install failed").arg(package));
        setPackageStatus(package, SetupTool::Status::failed, installFailed);
    } else {
        return;
    }
    // Failed packages count as done as well, or progress would fall behind.
    ++m_packagesDone;
    setProgress(double(m_packagesDone) / double(count + 1));
}

void SystemSetupService::installFinished(const SetupCommand::Result &result, const QStringList &packages)
{
    logLine(QStringLiteral("[Setup] Install result: exit=%1").arg(result.exitCode));
    bool started = false;
    // An installing or installed row shows that the script ran, so the authorisation was given.
    for (const SetupTool &tool : m_tools->tools())
        started |= tool.status == SetupTool::Status::installing || tool.status == SetupTool::Status::installed;
    // The two codes mean a refusal only where pkexec was used and no row had moved; in a run
    // without pkexec they would come from the shell. The script ends with exit 0 even when
    // packages failed, so such failures are not taken for a refusal.
    const bool refused = !m_installer.pkexecPath.isEmpty() && !started
                         && (result.exitCode == pkexecDismissed || result.exitCode == pkexecNotAuthorised);
    if (result.exitCode != 0)
        logLine(QStringLiteral("[Setup] Install output: %1").arg(result.output));
    if (refused)
        setErrorMessage(notAuthorised);
    // Whatever the script did not report on (a refusal, a time-out, a
    // script that could not start) failed.
    const QList<SetupTool> &tools = m_tools->tools();
    // Rows already settled keep their status; a package cut short by the time-out is still
    // installing and fails here.
    for (int row = 0; row < tools.size(); ++row) {
        const SetupTool::Status status = tools.at(row).status;
        if (status == SetupTool::Status::pending || status == SetupTool::Status::installing)
            m_tools->setStatus(row, SetupTool::Status::failed, refused ? notAuthorised : installFailed);
    }
    // Brings progress to where the last package would have left it, 4/5 for 4 packages, even if
    // the script stopped early. The scan follows in either case.
    setProgress(double(packages.size()) / double(packages.size() + 1));
    discoverApps();
}

void SystemSetupService::setPackageStatus(const QString &package, SetupTool::Status status, const QString &message)
{
    const QList<SetupTool> &tools = m_tools->tools();
    for (int row = 0; row < tools.size() && row < toolPackages().size(); ++row) {
        // The loop goes on after a match, because one package can bring several tools: under apt,
        // libglib2.0-bin moves both gsettings and gio.
        if (toolPackages().at(row).package(m_installer.manager) != package)
            continue;
        const SetupTool::Status now = tools.at(row).status;
        // These statuses are final here: a tool found at the start is not shown as installing
        // because another tool needs the same package.
        if (now == SetupTool::Status::skipped || now == SetupTool::Status::failed
            || now == SetupTool::Status::optional)
            continue;
        // If imagemagick installs but no import turns up in the search folders, the row fails with
        // both names in its message.
        if (status == SetupTool::Status::installed && findProgram(tools.at(row).id).isEmpty()) {
            // The package manager said yes, but the command is not there.
            m_tools->setStatus(row, SetupTool::Status::failed,
                               QStringLiteral("%1 installed, but %2 was not found").arg(package, tools.at(row).id));
            continue;
        }
        m_tools->setStatus(row, status, message);
    }
}

void SystemSetupService::discoverApps()
{
    setPhase(Phase::discoveringApps);
    setCurrentToolName(QStringLiteral("Scanning applications..."));
    QPointer<SystemSetupService> self(this);
    // The scan runs on a worker thread, while the continuation runs on this object's thread, so
    // finishRun() can change members and emit signals there.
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
        // Setup counts as completed even when tools failed. The settings are written and closed
        // before the signals below, so a listener that then calls cachedApps() gets the new list.
        const auto settings = AppState::openUserSettings();
        settings->setValue(cachedAppsKey, apps);
        settings->setValue(completedKey, true);
        settings->sync();
    }
    setPhase(Phase::done);
    setCurrentToolName(QString());
    // Cleared before setupFinished(), so a listener can start another run straight away.
    setRunning(false);
    Q_EMIT setupFinished();
}

void SystemSetupService::preflightBrewCheck()
{
    setInstaller(findInstaller());
    // What the button would install is shown before anyone is asked for a
    // password, and a run installs nothing else.
    const QStringList packages = plan().packages;
    // An empty list is remembered as well, and a later run then installs nothing.
    m_announcedPackages = packages;
    setPlannedPackages(packages);
    // Queued, so the signal comes after this call has returned to the event loop.
    QMetaObject::invokeMethod(this, &SystemSetupService::preflightFinished, Qt::QueuedConnection);
}

// --- observable fields ---------------------------------------------------------

void SystemSetupService::setPhase(Phase phase)
{
    // The setters from here on share one pattern: an equal value is ignored, and the member is
    // stored before the signal, so that a listener reads the new value.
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
    // An empty text means no error; runSetup() clears it at the start.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void SystemSetupService::setInstaller(const Installer &installer)
{
    // Worked out before m_installer is overwritten. A change of the paths alone is not announced,
    // and m_brewAvailable is true for any manager that can install.
    const bool changed = installer.usable != m_brewAvailable || installer.found != m_installer.found
                         || installer.manager != m_installer.manager;
    m_installer = installer;
    m_brewAvailable = installer.usable;
    if (changed)
        Q_EMIT brewAvailableChanged();
}

void SystemSetupService::setPlannedPackages(const QStringList &packages)
{
    if (m_plannedPackages == packages)
        return;
    m_plannedPackages = packages;
    Q_EMIT plannedPackagesChanged();
}

void SystemSetupService::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}
