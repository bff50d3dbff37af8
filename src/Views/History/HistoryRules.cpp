/*
 * Holds the history page's decisions as functions without state: how a run's outcome is shown, how
 * transcripts fall into days and what outline the empty page's drawing has. The controller and the
 * drawing item call in with their data and get plain values back. Colours and icons are returned
 * as names, which leaves the drawing to the caller.
 */
#include "Views/History/HistoryRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace HistoryRules {

QString statusLabel(const RodazLog &log)
{
    // Success is tested first, so a reported run gets its own label only because reportNotWorking
    // also clears the success flag.
    if (log.succeeded)
        return QStringLiteral("Success");
    if (log.wasUserReported)
        return QStringLiteral("Reported");
    return QStringLiteral("Failed");
}

QString statusIcon(const RodazLog &log)
{
    if (log.wasUserReported)
        return QStringLiteral("exclamationmark.triangle.fill");
    if (log.succeeded)
        return QStringLiteral("checkmark.circle.fill");
    return QStringLiteral("xmark.circle.fill");
}

QString statusColorToken(const RodazLog &log)
{
    if (log.wasUserReported)
        return QStringLiteral("oOrange");
    if (log.succeeded)
        return QStringLiteral("oGreen");
    return QStringLiteral("oRed");
}

bool canReport(const RodazLog &log) { return log.succeeded && !log.wasUserReported; }

// Counts characters as a reader sees them: an "e" followed by a combining accent is 1, though the
// string holds 2 units. Empty text gives 0.
int perceivedLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool showsExpander(const RodazLog &log)
{
    // A script of exactly the preview length already shows in full and needs no expander by
    // itself.
    return log.errorMessage.has_value() || log.failureReason.has_value()
        || perceivedLength(log.script) > kScriptPreviewLength;
}

BadgeColors badgeColors(TranscriptionLanguage language)
{
    if (language == TranscriptionLanguage::hindi)
        return {QStringLiteral("oOrange"), QStringLiteral("oOrangeDim")};
    return {QStringLiteral("oAccent"), QStringLiteral("oAccentDim")};
}

QString badgeText(TranscriptionLanguage language) { return displayName(language).toUpper(); }

QList<DayGroup> groupByDay(const QList<Transcript> &transcripts, const QDate &today)
{
    QList<DayGroup> groups;
    for (const Transcript &transcript : transcripts) {
        // The local day decides: 23:30 UTC belongs to the next day for a user two hours ahead.
        const QDate day = transcript.createdAt.toLocalTime().date();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const DayGroup &g) { return g.day == day; });
        if (group == groups.end()) {
            groups.append({day, transcript.dayLabel(today), {}});
            // Appending may move the list's storage, so the iterator from the search is no longer
            // valid and is taken again.
            group = groups.end() - 1;
        }
        group->transcripts.append(transcript);
    }
    // Newest day first. Inside a day the transcripts keep the order they came in.
    std::stable_sort(groups.begin(), groups.end(), [](const DayGroup &a, const DayGroup &b) { return a.day > b.day; });
    return groups;
}

namespace {
constexpr qreal kCorner = 6;
constexpr qreal kFoldShare = 0.28;
} // namespace

QPainterPath documentShape(const QRectF &rect)
{
    // For a width of 100 the fold is 28: the top edge stops at 72 and the cut corner meets the
    // right side 28 down. The three other corners are curves that use the rectangle's corner as
    // control point.
    const qreal fold = kFoldShare * rect.width();
    QPainterPath path;
    path.moveTo(rect.left(), rect.top() + kCorner);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + kCorner, rect.top()));
    path.lineTo(rect.right() - fold, rect.top());
    path.lineTo(rect.right(), rect.top() + fold);
    path.lineTo(rect.right(), rect.bottom() - kCorner);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - kCorner, rect.bottom()));
    path.lineTo(rect.left() + kCorner, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - kCorner));
    path.closeSubpath();
    return path;
}

// The end points of the lines and curves in documentShape, in drawing order and without the
// control points. The geometry is written out twice, so a change to one function has to be made in
// the other.
QList<QPointF> documentShapePoints(const QRectF &rect)
{
    const qreal fold = kFoldShare * rect.width();
    return {
        {rect.left(), rect.top() + kCorner},
        {rect.left() + kCorner, rect.top()},
        {rect.right() - fold, rect.top()},
        {rect.right(), rect.top() + fold},
        {rect.right(), rect.bottom() - kCorner},
        {rect.right() - kCorner, rect.bottom()},
        {rect.left() + kCorner, rect.bottom()},
        {rect.left(), rect.bottom() - kCorner},
    };
}

} // namespace HistoryRules
