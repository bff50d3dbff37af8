#pragma once

#include "Platform/PermissionChecks.h"
#include "Views/Window/PermissionWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>



// The onboarding's permissions step. While the screen is shown (active) it
// reads the microphone, accessibility and screen-picture checks at once and
// then every second, in both directions: a check that stops passing shows
// its row as missing again at the next tick. It reads them through the main
// window's PermissionWatch, so a request shows Orvel's own guidance for the
// permission there and checks it again; the answer of that check is the
// row's new state.
//
// The automation pre-warm runs once per screen where it is needed; on Linux
// no application asks consent to be driven, so its row says the step is not
// needed and nothing runs. Main thread only.
class PermissionsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The window's watch; without one the controller uses a watch of its own.
    Q_PROPERTY(PermissionWatch *permissionWatch READ permissionWatch WRITE setPermissionWatch NOTIFY permissionWatchChanged)
    // True while the screen is on screen: the checks run and the poll ticks.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY grantsChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY grantsChanged)
    Q_PROPERTY(bool screenRecordingGranted READ screenRecordingGranted NOTIFY grantsChanged)
    // The three checkable ones; automation does not count.
    Q_PROPERTY(bool allGranted READ allGranted NOTIFY grantsChanged)
    // False on Linux: the automation row shows that nothing is needed.
    Q_PROPERTY(bool automationNeeded READ automationNeeded NOTIFY automationChanged)
    Q_PROPERTY(bool automationPrewarmDone READ automationPrewarmDone NOTIFY automationChanged)
    Q_PROPERTY(bool automationPrewarmRunning READ automationPrewarmRunning NOTIFY automationChanged)
    Q_PROPERTY(QString automationRowDescription READ automationRowDescription NOTIFY automationChanged)

public:
    static constexpr int kPollIntervalMs = 1000;

    // Starts the pre-warm; reports arrive later on the main thread.
    using Prewarm = std::function<void(std::function<void(int current, int total, const QString &bundleId)> onProgress,
                                       std::function<void()> completion)>;

    explicit PermissionsScreenController(QObject *parent = nullptr);
    ~PermissionsScreenController() override;

    PermissionWatch *permissionWatch() const;
    void setPermissionWatch(PermissionWatch *watch);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isPolling() const { return m_poll.isActive(); }

    bool micGranted() const { return m_mic; }
    bool accessibilityGranted() const { return m_accessibility; }
    bool screenRecordingGranted() const { return m_screenRecording; }
    bool allGranted() const { return m_mic && m_accessibility && m_screenRecording; }
    bool automationNeeded() const { return m_prewarmNeeded; }
    bool automationPrewarmDone() const { return m_prewarmDone; }
    bool automationPrewarmRunning() const { return m_prewarmRunning; }
    QString automationRowDescription() const;

    // Reads the three checks into the rows.
    Q_INVOKABLE void checkPermissions();
    // The row actions: a missing permission shows its guidance and is
    // checked again.
    Q_INVOKABLE void requestMicrophone();
    Q_INVOKABLE void requestAccessibility();
    Q_INVOKABLE void requestScreenRecording();
    // Ignored while a pre-warm runs, once it has run on this screen, and
    // where it is not needed.
    Q_INVOKABLE void runAutomationPrewarm();
    // "Grant All": the microphone, screen pictures, accessibility, then the
    // pre-warm where needed, each only when missing. The guidance shown is that of the
    // first one still missing.
    Q_INVOKABLE void requestAll();

    // The name the progress shows for an application: the last part of its
    // identifier, each word capitalised ("com.apple.iCal" gives "Ical").
    static QString targetName(const QString &bundleId);

    // Tests: a poll interval and a pre-warm of their own, which makes the
    // step needed.
    void setPollInterval(int ms) { m_poll.setInterval(ms); }
    void setPrewarm(Prewarm prewarm);

Q_SIGNALS:
    void permissionWatchChanged();
    void activeChanged();
    void grantsChanged();
    void automationChanged();

private:
    PermissionWatch *watch();
    void request(Permission permission);
    void readFlags();
    void setFlags(bool mic, bool accessibility, bool screenRecording);

    QPointer<PermissionWatch> m_watch;
    PermissionWatch *m_ownWatch = nullptr;
    bool m_checked = false;
    QTimer m_poll;
    Prewarm m_prewarm;
    bool m_active = false;
    bool m_mic = false;
    bool m_accessibility = false;
    bool m_screenRecording = false;
    bool m_prewarmNeeded = false;
    bool m_prewarmDone = false;
    bool m_prewarmRunning = false;
    int m_progressCurrent = 0;
    int m_progressTotal = 0;
    QString m_progressTarget;
};
