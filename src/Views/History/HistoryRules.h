#pragma once

#include "Models/RodazLog.h"
#include "Models/Transcript.h"

#include <QDate>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

// The rules the history page shows: how a Rodaz run's status reads, when its
// details can be opened, the colours of a transcript's language badge, the
// day groups and the outline of the empty-history page drawing.
namespace HistoryRules {

// A Rodaz run's status. The label looks at `succeeded` first; the icon and
// the colour look at `wasUserReported` first, so a reported run that still
// says it succeeded reads "Success" in the reported orange.
QString statusLabel(const RodazLog &log);
QString statusIcon(const RodazLog &log);
QString statusColorToken(const RodazLog &log);
// "Not working" is offered for a run that succeeded and was not reported yet.
bool canReport(const RodazLog &log);

// How many characters a script may have before the row offers "Show more".
inline constexpr int kScriptPreviewLength = 50;
// The number of user-perceived characters (grapheme clusters) of the text.
int perceivedLength(const QString &text);
// The expander: an error, a failure reason or a script longer than the preview.
bool showsExpander(const RodazLog &log);

// The badge of a transcript's language: orange for Hindi, the accent otherwise.
struct BadgeColors {
    QString text;
    QString background;
};
BadgeColors badgeColors(TranscriptionLanguage language);
QString badgeText(TranscriptionLanguage language);

// One day of transcripts, newest first inside the day.
struct DayGroup {
    QDate day;
    QString label; // "Today", "Yesterday" or "MMM d, yyyy"
    QList<Transcript> transcripts;
};
// The transcripts grouped by their local day, newest day first (ordered by
// date, not by the label's text); each day keeps the given order.
QList<DayGroup> groupByDay(const QList<Transcript> &transcripts, const QDate &today);

// The page of the empty-history drawing: rounded corners of 6 and the top
// right corner cut off by 0.28 of the width.
QPainterPath documentShape(const QRectF &rect);
// The outline's corner points in drawing order (the ends of each segment),
// as a test or a plain polygon needs them.
QList<QPointF> documentShapePoints(const QRectF &rect);

} // namespace HistoryRules
