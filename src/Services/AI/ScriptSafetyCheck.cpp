#include "Services/AI/ScriptSafetyCheck.h"

#include "Services/AI/ScriptSafetyReader.h"

#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>

// The check reads the script with ScriptSafety::ScriptReader (quotes,
// variables, folders, wrappers, nested scripts; see there) within the
// limits of one check. Beside that reading, the listed patterns are also
// looked for as plain text, so a mere mention may still warn; and hidden
// characters are named.

using namespace ScriptSafety;

namespace {

// Scripts longer than this are not read; they cannot be known. (The plain
// text is still searched.)
constexpr qsizetype kMaxScriptLength = 8 << 20;

// The patterns the original check looked for as plain text.
constexpr int plainTextPatterns = sudoRm + 1;

// --- the original plain-text reading ---------------------------------------------

// What rm's options amount to: the recursive and force flags, in whatever
// spelling, become one "-rf"; other options change nothing.
QStringList normalizedRmOptions(const QStringList &options)
{
    bool recursive = false;
    bool force = false;
    for (const QString &option : options) {
        if (option == QLatin1String("--recursive")) {
            recursive = true;
        } else if (option == QLatin1String("--force")) {
            force = true;
        } else if (!option.startsWith(QLatin1String("--"))) {
            recursive = recursive || option.contains(u'r');
            force = force || option.contains(u'f');
        }
    }
    if (recursive && force)
        return {QStringLiteral("-rf")};
    if (recursive)
        return {QStringLiteral("-r")};
    if (force)
        return {QStringLiteral("-f")};
    return {};
}

// The script as plain text: quotes and backslashes removed, $HOME and
// ${HOME} read as ~, runs of white space as one space (none next to the
// shell's operators), lower case, and every rm's options in one spelling.
QString normalizedScript(const QString &script)
{
    QString text = script;
    text.remove(QRegularExpression(QStringLiteral("[\"'`\\\\]")));
    text.replace(QRegularExpression(QStringLiteral("\\$\\{HOME\\}|\\$HOME(?![A-Za-z0-9_])")), QStringLiteral("~"));
    const QRegularExpression operators(QStringLiteral("([(){}|&;])"));
    text.replace(operators, QStringLiteral(" \\1 "));
    const QStringList words = text.simplified().toLower().split(QLatin1Char(' '));
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        out.append(words[i]);
        if (words[i] != QLatin1String("rm") && !words[i].endsWith(QLatin1String("/rm")))
            continue;
        QStringList options;
        qsizetype j = i + 1;
        for (; j < words.size() && words[j].startsWith(QLatin1Char('-')) && words[j].size() > 1; ++j) {
            if (words[j] == QLatin1String("--")) {
                ++j;
                break;
            }
            options.append(words[j]);
        }
        out += normalizedRmOptions(options);
        i = j - 1;
    }
    QString normalized = out.join(QLatin1Char(' '));
    normalized.replace(QRegularExpression(QStringLiteral(" ?([(){}|&;]) ?")), QStringLiteral("\\1"));
    return normalized;
}

// A function that starts itself in the background or into a pipe of its own.
bool hasForkBomb(const QString &normalized)
{
    // Tried only where a word starts, and without backtracking into a word,
    // so that one long word costs one pass.
    static const QRegularExpression definition(
        QStringLiteral("(?<![^\\s;&|(){}])(?:function )?([^\\s(){}|&;]++)(?:\\(\\))?\\{([^}]*+)\\}"));
    for (auto it = definition.globalMatch(normalized); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = QRegularExpression::escape(match.captured(1));
        const QRegularExpression selfStart(QStringLiteral("(^|[\\s;|&(])%1[|&](?!&)").arg(name));
        if (match.captured(2).contains(selfStart))
            return true;
    }
    return false;
}

} // namespace

QString ScriptSafetyWarning::message() const
{
    switch (kind) {
    case Kind::dangerousCommand:
        return QStringLiteral("This script contains a potentially dangerous command: ") + pattern;
    case Kind::uncheckableCommand:
        return QStringLiteral("This script runs commands that cannot be checked before it runs: ") + pattern;
    case Kind::needsApproval:
        return QStringLiteral("This script makes a change that needs your approval: ") + pattern;
    case Kind::hiddenCharacters:
        return QStringLiteral("This script contains invisible or direction-changing characters: ") + pattern;
    }
    return {};
}

const QStringList &ScriptSafetyCheck::dangerousCommandPatterns()
{
    static const QStringList patterns = [] {
        QStringList list;
        for (int i = 0; i < firstUncheckable; ++i)
            list.append(QString::fromUtf8(kPatternTexts[i]));
        return list;
    }();
    return patterns;
}

bool ScriptSafetyCheck::isHiddenCharacter(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

QStringList ScriptSafetyCheck::hiddenCharacters(QStringView text)
{
    QStringList found;
    for (const QChar c : text) {
        // All of them are in the basic plane.
        if (!isHiddenCharacter(c.unicode()))
            continue;
        const QString name = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        if (!found.contains(name))
            found.append(name);
    }
    return found;
}

std::optional<ScriptSafetyWarning> ScriptSafetyCheck::worse(const std::optional<ScriptSafetyWarning> &a,
                                                            const std::optional<ScriptSafetyWarning> &b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return !a->refused() && b->refused() ? b : a;
}

std::optional<ScriptSafetyWarning> ScriptSafetyCheck::check(const QString &script, const Limits &limits)
{
    Shared shared(limits);
    if (script.size() > kMaxScriptLength)
        shared.found(scriptTooLarge);
    else
        ScriptReader(shared, 0).read(script);
    Findings &findings = shared.findings;

    // The plain text, unless the caller gave up or the script is too long
    // to be worth it.
    const bool givenUp = limits.stopRequested && limits.stopRequested();
    if (!givenUp && script.size() <= kMaxScriptLength) {
        const QString normalized = normalizedScript(script);
        for (int i = 0; i < plainTextPatterns; ++i) {
            if (normalized.contains(QString::fromUtf8(kPatternTexts[i]).toLower()))
                findings[i] = true;
        }
        if (hasForkBomb(normalized))
            findings[forkBomb] = true;
    }

    const auto first = std::find(findings.begin(), findings.end(), true);
    const int index = int(first - findings.begin());
    if (first != findings.end() && index < firstUncheckable)
        return ScriptSafetyWarning{ScriptSafetyWarning::Kind::dangerousCommand, QString::fromUtf8(kPatternTexts[index])};
    // Hidden characters come before the rest of what is asked about: the
    // card shows them, and they change what the rest means.
    const QStringList hidden = hiddenCharacters(script);
    if (!hidden.isEmpty())
        return ScriptSafetyWarning{ScriptSafetyWarning::Kind::hiddenCharacters, hidden.join(QStringLiteral(", "))};
    if (first == findings.end())
        return std::nullopt;
    return ScriptSafetyWarning{index < firstNeedsApproval ? ScriptSafetyWarning::Kind::uncheckableCommand
                                                          : ScriptSafetyWarning::Kind::needsApproval,
                               QString::fromUtf8(kPatternTexts[index])};
}

QFuture<std::optional<ScriptSafetyWarning>> ScriptSafetyCheck::checkInBackground(const QString &script)
{
    return QtConcurrent::run([script](QPromise<std::optional<ScriptSafetyWarning>> &promise) {
        Limits limits;
        limits.stopRequested = [&promise] { return promise.isCanceled(); };
        promise.addResult(check(script, limits));
    });
}
