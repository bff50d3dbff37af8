#pragma once

#include "Models/Enums.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class RodazTaskStepModel;
Q_MOC_INCLUDE("Models/RodazTaskStepModel.h")

// One step of the Rodaz task plan.
struct RodazTaskStep {
    int id = 0;
    QString title;
    QString subtitle;
    RodazTaskStepStatus status = RodazTaskStepStatus::pending;
    // The step did not really run (a verification without a key); the
    // subtitle says why. The run went past it all the same.
    bool skipped = false;

    friend bool operator==(const RodazTaskStep &, const RodazTaskStep &) = default;
};

// The model behind the task-plan panel: the command being carried out, the
// pipeline's steps with their states, the model at work and one status line.
class RodazTaskPlan : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the task-plan controller")
    Q_PROPERTY(QVariantList steps READ stepsForView NOTIFY stepsChanged)
    // The same steps as a list the panel's cards follow in place.
    Q_PROPERTY(RodazTaskStepModel *stepModel READ stepModel CONSTANT)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString userIntent READ userIntent WRITE setUserIntent NOTIFY userIntentChanged)
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(int statusType READ statusTypeForView NOTIFY statusTypeChanged)

public:
    explicit RodazTaskPlan(QObject *parent = nullptr);

    static QList<RodazTaskStep> standardSteps();

    const QList<RodazTaskStep> &steps() const { return m_steps; }
    void setSteps(const QList<RodazTaskStep> &steps);
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool visible);
    QString userIntent() const { return m_userIntent; }
    void setUserIntent(const QString &intent);
    QString modelName() const { return m_modelName; }
    void setModelName(const QString &name);
    QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString &message);
    RodazTaskStepStatus statusType() const { return m_statusType; }
    void setStatusType(RodazTaskStepStatus type);

    void beginPipeline(const QString &userIntent);
    void advanceTo(int step);
    void markCurrentFailed();
    // Every step completed; one that was skipped stays marked so.
    void markAllCompleted();
    // The step did not run, the run goes on past it; its subtitle says why.
    void markSkipped(int step, const QString &reason);
    // While the run waits for the user, the step in progress says so.
    void setAwaitingUser(bool awaiting);
    void reset();

    RodazTaskStepModel *stepModel() const { return m_stepModel; }

Q_SIGNALS:
    void stepsChanged();
    void isVisibleChanged();
    void userIntentChanged();
    void modelNameChanged();
    void statusMessageChanged();
    void statusTypeChanged();

private:
    QVariantList stepsForView() const;
    int statusTypeForView() const { return static_cast<int>(m_statusType); }
    void setStepStatus(int index, RodazTaskStepStatus status);

    void stepsUpdated();

    QList<RodazTaskStep> m_steps;
    RodazTaskStepModel *m_stepModel = nullptr;
    bool m_isVisible = false;
    QString m_userIntent;
    QString m_modelName;
    QString m_statusMessage;
    RodazTaskStepStatus m_statusType = RodazTaskStepStatus::pending;
};
