#pragma once

#include "Models/RodazTaskPlan.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The task plan's steps as the panel's list: a step whose status or text
// changes is changed in place, so its card stays and animates to its new
// look, and a running spinner keeps turning. Only a new set of steps (a new
// run, or the plan emptied) resets the list.
class RodazTaskStepModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the task plan")

public:
    // The status role is the step's status as a number; a skipped step
    // reads as skippedStatus.
    enum Role { StepIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, StatusRole };
    static constexpr int skippedStatus = 4;

    explicit RodazTaskStepModel(QObject *parent = nullptr);

    void setSteps(const QList<RodazTaskStep> &steps);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<RodazTaskStep> m_steps;
};
