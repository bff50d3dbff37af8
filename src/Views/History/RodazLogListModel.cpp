/*
 * Holds the run logs as given and derives what a row shows at the moment a view asks for it.
 * Status wording, icon, colour and the two yes-or-no roles come from HistoryRules, so they follow
 * the stored log with nothing cached beside it. New logs enter through one setter, which lets the
 * base class match them to the old ones by id and announce the difference.
 */
#include "Views/History/RodazLogListModel.h"

#include "Core/VisibleText.h"
#include "Views/History/HistoryRules.h"

#include <QVariantMap>

namespace {

// Builds the expanded row's lines from a fixed table, whose order is the display order: error,
// failure reason, fix. A log with only an error and a fix gives two maps, the error first.
QVariantList detailLines(const RodazLog &log)
{
    struct Line {
        // Refers to the log's own optional instead of copying it, so a Line must not outlive the
        // log passed in.
        const std::optional<QString> &text;
        const char *icon;
        const char *color;
    };
    const Line lines[] = {
        {log.errorMessage, "xmark.circle", "oRed"},
        {log.failureReason, "lightbulb.fill", "oOrange"},
        {log.fixApplied, "wrench.and.screwdriver.fill", "oGreen"},
    };
    QVariantList result;
    for (const Line &line : lines) {
        // Skips only a text that is absent; one that is present but empty still gets its line and
        // icon.
        if (!line.text)
            continue;
        result.append(QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(line.icon)},
                                  {QStringLiteral("color"), QString::fromLatin1(line.color)},
                                  {QStringLiteral("text"), *line.text}});
    }
    return result;
}

} // namespace

int RodazLogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_logs.size());
}

QVariant RodazLogListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, a row out of range, another model's index and one with a
    // parent, so the at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RodazLog &log = m_logs.at(index.row());
    switch (role) {
    case LogIdRole:
        return log.id.toString(QUuid::WithoutBraces);
    case UserIntentRole:
        return log.userIntent;
    case TimeRole:
        return log.timeString();
    case ScriptTypeRole:
        return log.scriptType;
    case ScriptRole:
        // As the approval card showed it: hidden characters written out.
        return VisibleText::of(log.script);
    case StatusLabelRole:
        return HistoryRules::statusLabel(log);
    case StatusIconRole:
        return HistoryRules::statusIcon(log);
    case StatusColorRole:
        return HistoryRules::statusColorToken(log);
    case DetailsRole:
        return detailLines(log);
    case ShowsExpanderRole:
        return HistoryRules::showsExpander(log);
    case CanReportRole:
        return HistoryRules::canReport(log);
    default:
        return {};
    }
}

QHash<int, QByteArray> RodazLogListModel::roleNames() const
{
    return {
        {LogIdRole, "logId"},
        {UserIntentRole, "userIntent"},
        {TimeRole, "time"},
        {ScriptTypeRole, "scriptType"},
        {ScriptRole, "script"},
        {StatusLabelRole, "statusLabel"},
        {StatusIconRole, "statusIcon"},
        {StatusColorRole, "statusColor"},
        {DetailsRole, "details"},
        {ShowsExpanderRole, "showsExpander"},
        {CanReportRole, "canReport"},
    };
}

void RodazLogListModel::setLogs(const QList<RodazLog> &logs)
{
    // The id decides whether a row stays. Going from runs A, B, C to A, C removes row 1 alone and
    // sends countChanged; a run that was merely marked as reported keeps its row and is refreshed
    // in place.
    if (replaceRows(m_logs, logs, [](const RodazLog &log) { return log.id; }))
        Q_EMIT countChanged();
}
