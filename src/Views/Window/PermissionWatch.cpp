/*
 * Keeps three permission flags in step with a checker and derives the missing list, the popover
 * and the guidance from them. The timer's poll() and a click's request() both read through check()
 * into store(), which acts only on a flag that changed and then rebuilds the list. Polling needs
 * two conditions, started and seen, so start() and setSeen() each look at the other's flag before
 * running the timer.
 */
#include "Views/Window/PermissionWatch.h"

PermissionWatch::PermissionWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kPollIntervalMs);
    // Qt's default coarse timer may drift by 5 percent, 50 ms at this interval; the precise type
    // keeps to milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PermissionWatch::poll);
}

PermissionChecks *PermissionWatch::checks()
{
    // Looked up on first use, so checks given through setChecks() beforehand take the place of the
    // platform's.
    if (!m_checks)
        m_checks = PermissionChecks::platform();
    return m_checks;
}

void PermissionWatch::start()
{
    if (m_started)
        return;
    // Set before the first read, so a slot that calls start() again during poll() returns at once.
    m_started = true;
    poll();
    // While unseen, only the single read above happens; setSeen(true) starts the timer later.
    if (m_seen)
        m_timer.start();
}

void PermissionWatch::setSeen(bool seen)
{
    if (seen == m_seen)
        return;
    m_seen = seen;
    if (m_started && seen) {
        poll();
        m_timer.start();
    } else {
        // Also reached when seen turns true before start(); stopping an idle timer does nothing,
        // and start() then finds m_seen set.
        m_timer.stop();
    }
    Q_EMIT seenChanged();
}

void PermissionWatch::poll()
{
    // Accessibility first: the accessibility card hears of a grant before
    // anything else changes.
    for (Permission permission : {Permission::accessibility, Permission::microphone, Permission::screenRecording})
        check(permission, PermissionChecks::Depth::quick);
}

void PermissionWatch::check(Permission permission, PermissionChecks::Depth depth)
{
    store(permission, checks()->isGranted(permission, depth));
}

bool PermissionWatch::isGranted(Permission permission) const
{
    switch (permission) {
    case Permission::microphone: return m_microphone;
    case Permission::accessibility: return m_accessibility;
    case Permission::screenRecording: return m_screenRecording;
    }
    return false;
}

void PermissionWatch::store(Permission permission, bool granted)
{
    // The flags begin as true, so the first poll announces only what is missing. Accessibility
    // that was granted from the outset therefore emits no accessibilityGranted.
    if (isGranted(permission) == granted)
        return;
    switch (permission) {
    case Permission::microphone:
        m_microphone = granted;
        Q_EMIT hasMicrophoneChanged();
        break;
    case Permission::accessibility:
        m_accessibility = granted;
        Q_EMIT hasAccessibilityChanged();
        if (granted)
            Q_EMIT accessibilityGranted();
        break;
    case Permission::screenRecording:
        m_screenRecording = granted;
        Q_EMIT hasScreenRecordingChanged();
        break;
    }
    // Runs after the flag's own signals, so their direct handlers see the new flag but still the
    // old missingCount.
    updateMissing();
    if (granted && m_guidance == permission)
        closeGuidance();
}

void PermissionWatch::updateMissing()
{
    QList<Permission> missing;
    for (Permission permission : MissingPermissionsModel::order()) {
        if (!isGranted(permission))
            missing.append(permission);
    }
    // Taken before the model is refilled, because missingCount() reads the model's rows. With two
    // missing and one just granted, before is 2, the new count is 1, and the change is announced.
    const int before = missingCount();
    m_missing.setMissing(missing);
    if (missingCount() != before)
        Q_EMIT missingCountChanged();
    if (missing.isEmpty())
        setPopoverOpen(false);
}

void PermissionWatch::setPopoverOpen(bool open)
{
    // Opening with nothing missing is treated as closing, so togglePopover() cannot bring up an
    // empty list.
    if (open && missingCount() == 0)
        open = false;
    if (m_popoverOpen == open)
        return;
    m_popoverOpen = open;
    Q_EMIT popoverOpenChanged();
}

void PermissionWatch::request(Permission permission)
{
    // When this finds the permission granted, store() may already have closed its guidance; the
    // closeGuidance() below then also closes guidance showing for another permission.
    check(permission, PermissionChecks::Depth::thorough);
    const QString problem = isGranted(permission) ? QString() : checks()->problem(permission);
    if (isGranted(permission)) {
        closeGuidance();
        return;
    }
    // A repeated click with the same problem text stays silent; a different text updates the
    // guidance.
    if (m_guidance == permission && m_guidanceProblem == problem)
        return;
    m_guidance = permission;
    m_guidanceProblem = problem;
    Q_EMIT guidanceChanged();
}

void PermissionWatch::request(const QString &permission)
{
    if (const auto known = MissingPermissionsModel::fromKey(permission))
        request(*known);
}

void PermissionWatch::closeGuidance()
{
    if (!m_guidance)
        return;
    // Both fields are cleared before the one signal that all four guidance properties share, so
    // none is re-read half reset.
    m_guidance.reset();
    m_guidanceProblem.clear();
    Q_EMIT guidanceChanged();
}

QString PermissionWatch::guidanceKey() const
{
    return m_guidance ? MissingPermissionsModel::key(*m_guidance) : QString();
}

QString PermissionWatch::guidanceTitle() const
{
    return m_guidance ? MissingPermissionsModel::name(*m_guidance) : QString();
}

QString PermissionWatch::guidanceText() const
{
    return m_guidance ? guidanceText(*m_guidance) : QString();
}

QString PermissionWatch::guidanceText(Permission permission)
{
    switch (permission) {
    case Permission::microphone:
        return QStringLiteral("Orvel records from an audio input of your sound server (PulseAudio or PipeWire). "
                              "Connect a microphone or turn an input on in your sound settings, then check again.");
    case Permission::accessibility:
        return QStringLiteral("The push-to-talk shortcut and typing at your cursor need an X11 session whose display "
                              "offers the XTEST and XInput 2.1 extensions. Under Wayland, log out, choose an X11 "
                              "(Xorg) session at the login screen and start Orvel again.");
    case Permission::screenRecording:
        return QStringLiteral("Rodaz looks at the screen to check its work. That needs an X11 session whose display "
                              "allows pictures of the screen; under Wayland it is not possible.");
    }
    return {};
}
