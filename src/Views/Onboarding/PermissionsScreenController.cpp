/*
 * Fills the permission rows from a PermissionWatch. Timer ticks, the watch's change signals and
 * the row requests all end in readFlags(), which copies the watch's answers into cached flags;
 * setFlags() then signals only a real difference. Nothing is copied until a first poll or request
 * has set m_checked. The automation pre-warm is separate: it goes from needed through running to
 * done, and its callbacks may outlive the controller.
 */
#include "Views/Onboarding/PermissionsScreenController.h"

#include "Services/Dictation/AutomationPrewarmService.h"
#include "Views/Window/PermissionWatch.h"

#include <QLocale>

#include <optional>

PermissionsScreenController::PermissionsScreenController(QObject *parent)
    : QObject(parent)
    , m_prewarm(&AutomationPrewarmService::prewarmAll)
    , m_prewarmNeeded(AutomationPrewarmService::isNeeded())
{
    m_poll.setInterval(kPollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &PermissionsScreenController::checkPermissions);
}

PermissionsScreenController::~PermissionsScreenController() = default;

void PermissionsScreenController::setPrewarm(Prewarm prewarm)
{
    m_prewarm = std::move(prewarm);
    if (!m_prewarmNeeded) {
        m_prewarmNeeded = true;
        Q_EMIT automationChanged();
    }
}

PermissionWatch *PermissionsScreenController::permissionWatch() const
{
    return m_watch;
}

void PermissionsScreenController::setPermissionWatch(PermissionWatch *watch)
{
    if (m_watch == watch)
        return;
    // Without this the old watch would still trigger reads, which would then take the new watch's
    // flags.
    if (m_watch)
        disconnect(m_watch, nullptr, this, nullptr);
    m_watch = watch;
    if (m_watch) {
        // A check made elsewhere (the guidance's "Check Again", the window's
        // own poll) shows here at once.
        for (auto changed : {&PermissionWatch::hasMicrophoneChanged, &PermissionWatch::hasAccessibilityChanged,
                             &PermissionWatch::hasScreenRecordingChanged})
            connect(m_watch, changed, this, &PermissionsScreenController::readFlags);
    }
    Q_EMIT permissionWatchChanged();
    // A watch set while the screen is shown is polled at once. When checkPermissions() itself
    // creates the fallback watch, it is entered a second time from here; m_watch is already set by
    // then, so the nesting stops after that one extra poll.
    if (m_active)
        checkPermissions();
}

// Falls back to a watch parented to this controller. It is made once and kept, so it serves again
// if the window's watch is unset or destroyed, which turns the QPointer null.
PermissionWatch *PermissionsScreenController::watch()
{
    if (!m_watch) {
        if (!m_ownWatch)
            m_ownWatch = new PermissionWatch(this);
        setPermissionWatch(m_ownWatch);
    }
    return m_watch;
}

void PermissionsScreenController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active) {
        // The timer's first tick comes only after a full interval, so the first read is made here.
        checkPermissions();
        m_poll.start();
    } else {
        m_poll.stop();
    }
    Q_EMIT activeChanged();
}

void PermissionsScreenController::checkPermissions()
{
    // On the first check, a change signal raised inside poll() still finds m_checked false and is
    // ignored. The read below then delivers all the flags in a single grantsChanged.
    watch()->poll();
    m_checked = true;
    readFlags();
}

void PermissionsScreenController::readFlags()
{
    // The watch counts nothing as missing before its first read; the rows
    // start missing until this screen has checked.
    if (!m_checked || !m_watch)
        return;
    setFlags(m_watch->hasMicrophone(), m_watch->hasAccessibility(), m_watch->hasScreenRecording());
}

void PermissionsScreenController::setFlags(bool mic, bool accessibility, bool screenRecording)
{
    if (m_mic == mic && m_accessibility == accessibility && m_screenRecording == screenRecording)
        return;
    // All three are stored before the signal, so a handler that reads allGranted sees one
    // consistent set.
    m_mic = mic;
    m_accessibility = accessibility;
    m_screenRecording = screenRecording;
    Q_EMIT grantsChanged();
}

void PermissionsScreenController::request(Permission permission)
{
    watch()->request(permission);
    m_checked = true;
    readFlags();
}

void PermissionsScreenController::requestMicrophone() { request(Permission::microphone); }

void PermissionsScreenController::requestAccessibility() { request(Permission::accessibility); }

void PermissionsScreenController::requestScreenRecording() { request(Permission::screenRecording); }

void PermissionsScreenController::requestAll()
{
    const auto granted = [this](Permission permission) {
        switch (permission) {
        case Permission::microphone: return m_mic;
        case Permission::accessibility: return m_accessibility;
        case Permission::screenRecording: return m_screenRecording;
        }
        return false;
    };
    // Say the microphone passes and the other two stay missing. Both are requested in turn,
    // firstMissing keeps screenRecording, and if the accessibility guidance has taken its place by
    // then, screenRecording is requested once more. granted() reads the cached flags, which
    // request() has just refreshed.
    std::optional<Permission> firstMissing;
    for (Permission permission : {Permission::microphone, Permission::screenRecording, Permission::accessibility}) {
        if (granted(permission))
            continue;
        request(permission);
        if (!granted(permission) && !firstMissing)
            firstMissing = permission;
    }
    // The window has room for one guidance: the first of those still missing.
    if (firstMissing && m_watch->guidance() != firstMissing)
        request(*firstMissing);
    if (m_prewarmNeeded && !m_prewarmDone)
        runAutomationPrewarm();
}

void PermissionsScreenController::runAutomationPrewarm()
{
    if (!m_prewarmNeeded || m_prewarmRunning || m_prewarmDone)
        return;
    // Set before the signal and the start, so a second call, even from a handler of the signal,
    // stops at the guard above.
    m_prewarmRunning = true;
    Q_EMIT automationChanged();
    // The run goes on to its end when the screen goes away; its reports then
    // reach nobody.
    QPointer<PermissionsScreenController> self(this);
    m_prewarm(
        [self](int current, int total, const QString &bundleId) {
            if (!self)
                return;
            self->m_progressCurrent = current;
            self->m_progressTotal = total;
            self->m_progressTarget = targetName(bundleId);
            Q_EMIT self->automationChanged();
        },
        [self] {
            if (!self)
                return;
            self->m_prewarmRunning = false;
            self->m_progressTotal = 0;
            self->m_progressTarget.clear();
            // Nothing clears this again, which limits a controller to one completed run.
            self->m_prewarmDone = true;
            Q_EMIT self->automationChanged();
        });
}

QString PermissionsScreenController::automationRowDescription() const
{
    if (!m_prewarmNeeded)
        return tr("Linux apps ask no consent to be controlled");
    if (m_prewarmDone)
        return tr("Pre-warmed common app automation");
    // Before the first report the total is 0, and the row keeps its general text instead of
    // counting towards zero.
    if (m_prewarmRunning && m_progressTotal > 0) {
        const QLocale locale;
        return tr("Requesting %1 of %2 — %3")
            .arg(locale.toString(m_progressCurrent), locale.toString(m_progressTotal), m_progressTarget);
    }
    return tr("Batch-grants so you're not prompted mid-command");
}

QString PermissionsScreenController::targetName(const QString &bundleId)
{
    // Empty parts are skipped, so "org.app." gives "App"; an identifier with no parts at all comes
    // back unchanged. Spaces start new words: "org.text EDITOR" gives "Text Editor".
    const QStringList parts = bundleId.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return bundleId;
    QString name = parts.last();
    bool wordStart = true;
    for (QChar &c : name) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return name;
}
