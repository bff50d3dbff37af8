#pragma once

#include "Platform/PermissionChecks.h"
#include "Views/Window/MissingPermissionsModel.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Watches what Orvel needs from the system: the microphone, accessibility (an
// X11 display with XTEST and XInput 2.1) and screen pictures. start() reads
// the three flags and then polls them every second; a flag is written, and
// its change announced, only when it changed. The missing ones form
// missingPermissions, in a fixed order.
//
// Linux has nobody to ask for these, so a request shows Orvel's own guidance
// for the permission (guidance, guidanceTitle, guidanceText) and checks it
// again at once. Guidance for a permission closes when it is granted; the
// permissions popover closes when nothing is missing any more.
//
// Used by the main window and by the onboarding's permission step. Main
// thread only.
class PermissionWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasMicrophone READ hasMicrophone NOTIFY hasMicrophoneChanged)
    Q_PROPERTY(bool hasAccessibility READ hasAccessibility NOTIFY hasAccessibilityChanged)
    Q_PROPERTY(bool hasScreenRecording READ hasScreenRecording NOTIFY hasScreenRecordingChanged)
    Q_PROPERTY(MissingPermissionsModel *missingPermissions READ missingPermissions CONSTANT)
    Q_PROPERTY(int missingCount READ missingCount NOTIFY missingCountChanged)
    Q_PROPERTY(bool popoverOpen READ popoverOpen WRITE setPopoverOpen NOTIFY popoverOpenChanged)
    // The permission whose guidance is showing ("microphone", "accessibility",
    // "screenRecording"), empty for none.
    Q_PROPERTY(QString guidance READ guidanceKey NOTIFY guidanceChanged)
    Q_PROPERTY(QString guidanceTitle READ guidanceTitle NOTIFY guidanceChanged)
    Q_PROPERTY(QString guidanceText READ guidanceText NOTIFY guidanceChanged)
    // Why the check failed the last time, as the system says it; may be empty.
    Q_PROPERTY(QString guidanceProblem READ guidanceProblem NOTIFY guidanceChanged)
    // Whether anyone can see what the watch shows (its window is on screen).
    // While not, it does not poll; once seen again it checks at once and
    // polls on.
    Q_PROPERTY(bool seen READ isSeen WRITE setSeen NOTIFY seenChanged)

public:
    static constexpr int kPollIntervalMs = 1000;

    // Uses the checks of this machine unless setChecks() names others.
    explicit PermissionWatch(QObject *parent = nullptr);

    // Before start(); the checks must outlive the watch.
    void setChecks(PermissionChecks *checks) { m_checks = checks; }

    // Reads the three flags, then polls every second.
    Q_INVOKABLE void start();
    bool isPolling() const { return m_timer.isActive(); }
    bool isSeen() const { return m_seen; }
    void setSeen(bool seen);

    // One poll: accessibility, then the microphone, then screen pictures.
    Q_INVOKABLE void poll();

    // A click on a missing permission: its guidance, and a fresh check.
    void request(Permission permission);
    Q_INVOKABLE void request(const QString &permission);
    Q_INVOKABLE void closeGuidance();
    Q_INVOKABLE void togglePopover() { setPopoverOpen(!m_popoverOpen); }

    bool hasMicrophone() const { return m_microphone; }
    bool hasAccessibility() const { return m_accessibility; }
    bool hasScreenRecording() const { return m_screenRecording; }
    bool isGranted(Permission permission) const;
    MissingPermissionsModel *missingPermissions() { return &m_missing; }
    int missingCount() const { return m_missing.rowCount(); }
    bool popoverOpen() const { return m_popoverOpen; }
    void setPopoverOpen(bool open);
    std::optional<Permission> guidance() const { return m_guidance; }
    QString guidanceKey() const;
    QString guidanceTitle() const;
    QString guidanceText() const;
    QString guidanceProblem() const { return m_guidanceProblem; }

    static QString guidanceText(Permission permission);

Q_SIGNALS:
    void hasMicrophoneChanged();
    void hasAccessibilityChanged();
    void hasScreenRecordingChanged();
    // Accessibility went from missing to granted.
    void accessibilityGranted();
    void missingCountChanged();
    void popoverOpenChanged();
    void guidanceChanged();
    void seenChanged();

private:
    PermissionChecks *checks();
    void check(Permission permission, PermissionChecks::Depth depth);
    void store(Permission permission, bool granted);
    void updateMissing();

    PermissionChecks *m_checks = nullptr;
    QTimer m_timer;
    bool m_started = false;
    bool m_seen = true;
    // Nothing counts as missing before the first read.
    bool m_microphone = true;
    bool m_accessibility = true;
    bool m_screenRecording = true;
    MissingPermissionsModel m_missing;
    bool m_popoverOpen = false;
    std::optional<Permission> m_guidance;
    QString m_guidanceProblem;
};
