#pragma once

#include "Services/Rodaz/SetupToolListModel.h"
#include "Services/Rodaz/SystemSetupService.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The onboarding's last step over the process's one SystemSetupService. On
// its first appearance the screen looks for a package manager it can install
// with; without one the run (which then only checks the tools and lists the
// installed applications) starts at once, with one the screen waits for
// "Install & Continue" (or "Skip for now", which runs nothing), and the
// packages that button installs are listed before anyone is asked for a
// password. Once done, tools still missing are named with the command that
// installs them. A screen starts at most one run. A screen shown while a run is
// under way (the user went back and came again) joins that run and shows its
// progress; otherwise it shows nothing of an earlier run and starts over.
// Main thread only.
class SystemSetupScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The service; without one the installed application service, else one
    // of the screen's own.
    Q_PROPERTY(SystemSetupService *service READ service WRITE setService NOTIFY changed)
    // On screen: the first time, the appearance task runs.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY changed)
    Q_PROPERTY(bool hasStarted READ hasStarted NOTIFY changed)
    Q_PROPERTY(bool didPreflightCheck READ didPreflightCheck NOTIFY changed)
    // The phase this screen shows: "idle" until it started or joined a run,
    // then the run's.
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(QString phaseLabel READ phaseLabel NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString currentToolName READ currentToolName NOTIFY changed)
    // The run's tool rows; none before this screen's run.
    Q_PROPERTY(SetupToolListModel *tools READ tools NOTIFY changed)
    // After the run, when tools are still missing: a title and a text that
    // says what to run to install them.
    Q_PROPERTY(bool showsInstallerNotice READ showsInstallerNotice NOTIFY changed)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    // Before "Install & Continue": what it installs, and with which manager.
    Q_PROPERTY(bool showsPlannedPackages READ showsPlannedPackages NOTIFY changed)
    Q_PROPERTY(QString plannedTitle READ plannedTitle NOTIFY changed)
    // The packages, comma-separated; empty when nothing is missing.
    Q_PROPERTY(QString plannedList READ plannedList NOTIFY changed)
    Q_PROPERTY(QString plannedNote READ plannedNote NOTIFY changed)
    Q_PROPERTY(bool showsAppRow READ showsAppRow NOTIFY changed)
    Q_PROPERTY(QString appRowDetail READ appRowDetail NOTIFY changed)

public:
    explicit SystemSetupScreenController(QObject *parent = nullptr);

    SystemSetupService *service();
    void setService(SystemSetupService *service);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool hasStarted() const { return m_hasStarted; }
    bool didPreflightCheck() const { return m_didPreflightCheck; }

    SystemSetupService::Phase phase() const;
    QString phaseName() const;
    QString phaseLabel() const { return phaseLabel(phase()); }
    QString subtitle() const;
    double progress() const;
    QString percentText() const { return percentText(progress()); }
    QString currentToolName() const;
    SetupToolListModel *tools() const;
    bool showsInstallerNotice() const;
    QString noticeTitle() const;
    QString noticeText() const;
    bool showsPlannedPackages() const;
    QString plannedTitle() const;
    QString plannedList() const;
    QString plannedNote() const;
    bool showsAppRow() const;
    QString appRowDetail() const;

    // "Install & Continue": starts this screen's run, once.
    Q_INVOKABLE void installAndContinue();

    static QString phaseLabel(SystemSetupService::Phase phase);
    // The whole percent below progress × 100 ("66%" for two thirds).
    static QString percentText(double progress);

Q_SIGNALS:
    void changed();

private:
    void appear();
    void start();
    bool brewAvailable() const;
    // The command that installs the missing packages ("sudo apt-get install
    // ..."); empty when no package manager was found.
    QString installCommand() const;

    QPointer<SystemSetupService> m_service;
    SystemSetupService *m_ownService = nullptr;
    bool m_active = false;
    bool m_appeared = false;
    bool m_hasStarted = false;
    bool m_didPreflightCheck = false;
};
