/*
 * Builds a short list of suggested commands by matching installed application names against a
 * fixed table and adding general ones. choose() collects the commands of the matching entries,
 * then pick() draws from them and from general(). The two tables are function-local statics, built
 * on first use and handed out by reference. Randomness comes only from the generator the caller
 * passes in.
 */
#include "Views/Recorder/RodazSuggestions.h"

#include <QList>
#include <QPair>
#include <QRandomGenerator>

#include <algorithm>

namespace RodazSuggestions {
namespace {

const QList<QPair<QString, QString>> &appSuggestions()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("Spotify"), QStringLiteral("Play some music on Spotify")},
        {QStringLiteral("Google Chrome"), QStringLiteral("Open YouTube")},
        {QStringLiteral("Firefox"), QStringLiteral("Open YouTube")},
        {QStringLiteral("Mail"), QStringLiteral("Check my email")},
        {QStringLiteral("Notes"), QStringLiteral("Create a new note")},
        {QStringLiteral("Calendar"), QStringLiteral("Show today's calendar events")},
        {QStringLiteral("Messages"), QStringLiteral("Open Messages")},
        {QStringLiteral("Files"), QStringLiteral("Open Downloads folder")},
        {QStringLiteral("Terminal"), QStringLiteral("Show disk usage")},
        {QStringLiteral("Slack"), QStringLiteral("Open Slack")},
        {QStringLiteral("Visual Studio Code"), QStringLiteral("Open my last project")},
        {QStringLiteral("Cursor"), QStringLiteral("Open my last project")},
    };
    return table;
}

// The first `count` of a random order of `items`.
QStringList pick(QStringList items, int count, QRandomGenerator &random)
{
    // A Fisher-Yates shuffle: item i swaps with a random place from 0 to i. The limit of bounded()
    // is exclusive, so i + 1 lets an item stay where it is. An empty list starts at -1 and skips
    // the loop.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        items.swapItemsAt(i, random.bounded(int(i + 1)));
    // mid() returns what there is when the list is shorter than count, so one candidate gives one
    // item.
    return items.mid(0, count);
}

} // namespace

const QStringList &general()
{
    static const QStringList commands = {
        QStringLiteral("Take a screenshot"), QStringLiteral("Toggle dark mode"),
        QStringLiteral("Set brightness to 50%"), QStringLiteral("Empty the Trash"),
        QStringLiteral("Show system info"),
    };
    return commands;
}

QStringList choose(const QStringList &installedApps, QRandomGenerator &random)
{
    QStringList candidates;
    for (const auto &[app, suggestion] : appSuggestions()) {
        const bool installed = std::any_of(installedApps.begin(), installedApps.end(), [&](const QString &name) {
            return name.contains(app, Qt::CaseInsensitive);
        });
        // Table entries may share a command: with Google Chrome and Firefox both installed, "Open
        // YouTube" must still be listed once.
        if (installed && !candidates.contains(suggestion))
            candidates.append(suggestion);
    }
    return pick(candidates, 2, random) + pick(general(), 2, random);
}

} // namespace RodazSuggestions
