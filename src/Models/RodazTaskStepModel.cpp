/*
 * Each incoming list is compared with the stored one by id, which decides between a full reset and
 * row-by-row updates. Views then fetch the new values through roleNames() and data(), which read
 * the same stored list.
 */
#include "Models/RodazTaskStepModel.h"

#include "Core/VisibleText.h"

RodazTaskStepModel::RodazTaskStepModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void RodazTaskStepModel::setSteps(const QList<RodazTaskStep> &steps)
{
    // Order counts as well as membership: ids a, b against b, a differ at row 0 and cause a reset.
    const auto sameIds = [&] {
        if (steps.size() != m_steps.size())
            return false;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps.at(i).id != m_steps.at(i).id)
                return false;
        }
        return true;
    };
    if (!sameIds()) {
        beginResetModel();
        m_steps = steps;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i) == m_steps.at(i))
            continue;
        // Stored before the signal goes out, since views call data() in response. StepIdRole is
        // not announced because the ids are already known to be equal.
        m_steps[i] = steps.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed, {TitleRole, SubtitleRole, StatusRole});
    }
}

int RodazTaskStepModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_steps.size());
}

QVariant RodazTaskStepModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RodazTaskStep &step = m_steps.at(index.row());
    switch (role) {
    case StepIdRole: return step.id;
    // Shown with characters that reorder or hide text written out.
    case TitleRole: return VisibleText::of(step.title);
    case SubtitleRole: return VisibleText::of(step.subtitle);
    // Skipped wins over the stored status, so the role gives 4 whatever step.status holds.
    case StatusRole: return step.skipped ? skippedStatus : static_cast<int>(step.status);
    default: return {};
    }
}

QHash<int, QByteArray> RodazTaskStepModel::roleNames() const
{
    return {{StepIdRole, "stepId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {StatusRole, "status"}};
}
