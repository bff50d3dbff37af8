#include "Services/AI/ScriptExecutionService.h"

#include "Services/AI/ScriptSafetyCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

// The shell runner, executeShellScript(), is in ShellScriptRun.cpp.

// --- errors ------------------------------------------------------------------

ScriptExecutionError ScriptExecutionError::appleScriptError(const QString &message, int code)
{
    return ScriptExecutionError(Kind::appleScriptError, code, message);
}

ScriptExecutionError ScriptExecutionError::shellError(int exitCode, const QString &output)
{
    return ScriptExecutionError(Kind::shellError, exitCode, output);
}

ScriptExecutionError ScriptExecutionError::timeout() { return ScriptExecutionError(Kind::timeout, 0, {}); }

QString ScriptExecutionError::description() const
{
    switch (m_kind) {
    case Kind::appleScriptError:
        return QStringLiteral("AppleScript error (%1): ").arg(m_code) + m_text;
    case Kind::shellError:
        return QStringLiteral("Shell error (exit %1): ").arg(m_code) + m_text;
    case Kind::timeout:
        return QStringLiteral("Script execution timed out after %1s").arg(ScriptExecutionService::timeoutSeconds);
    }
    return {};
}

// --- safety check --------------------------------------------------------------

const QStringList &ScriptExecutionService::dangerousCommandPatterns()
{
    return ScriptSafetyCheck::dangerousCommandPatterns();
}

std::optional<QString> ScriptExecutionService::safetyCheck(const QString &script)
{
    // The whole reading, and which warnings refuse a script, is
    // ScriptSafetyCheck's; this is its sentence.
    const auto warning = ScriptSafetyCheck::check(script);
    return warning ? std::optional(warning->message()) : std::nullopt;
}

// --- running -------------------------------------------------------------------

QFuture<ScriptExecutionResult> ScriptExecutionService::execute(const QString &script, ScriptType type)
{
    return execute(script, type, std::chrono::seconds(timeoutSeconds));
}

QFuture<ScriptExecutionResult> ScriptExecutionService::execute(const QString &script, ScriptType type,
                                                               std::chrono::milliseconds timeout)
{
    switch (type) {
    case ScriptType::appleScript:
    case ScriptType::combined:
        return executeAppleScript(script);
    case ScriptType::shellScript:
        return executeShellScript(script, timeout);
    }
    return executeShellScript(script, timeout);
}

QString ScriptExecutionService::outputCutNote()
{
    return QStringLiteral("[output cut: the script printed more than %1 MB]").arg(double(kMaxOutputBytes) / 1e6);
}

QFuture<ScriptExecutionResult> ScriptExecutionService::executeAppleScript(const QString &)
{
    // There is no AppleScript on Linux: say so rather than pretend it ran.
    return QtFuture::makeReadyFuture(ScriptExecutionResult{
        {}, ScriptExecutionError::appleScriptError(QStringLiteral("AppleScript is not available on this system"), -1)});
}

// --- installed applications ------------------------------------------------------

namespace {

// The value of a desktop-entry string with its escapes undone.
QString unescapeDesktopValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': text.append(u' '); break;
        case 'n': text.append(u'\n'); break;
        case 't': text.append(u'\t'); break;
        case 'r': text.append(u'\r'); break;
        default: text.append(next); break;
        }
    }
    return text;
}

// The application name of a .desktop file, or nothing when the entry is not
// an application a user would see (hidden, not for menus, another type).
std::optional<QString> visibleApplicationName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;

    QString name;
    QString type;
    bool hidden = false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (inMainGroup)
                break; // the main group is over
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            name = unescapeDesktopValue(value);
        else if (key == QLatin1String("Type"))
            type = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
            hidden = true;
    }
    if (hidden || type != QLatin1String("Application") || name.trimmed().isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

QStringList ScriptExecutionService::discoverInstalledApps()
{
    // The XDG application folders, the user's own first. An entry shadows
    // every entry with the same desktop id in a later folder, so a user's
    // hidden copy hides the system's entry too.
    QSet<QString> seenIds;
    QSet<QString> names;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString desktopId = root.relativeFilePath(path).replace(u'/', u'-');
            if (seenIds.contains(desktopId))
                continue;
            seenIds.insert(desktopId);
            if (const auto name = visibleApplicationName(path))
                names.insert(*name);
        }
    }

    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        // Code point order (UTF-16 order differs above the surrogates).
        return a.toUcs4() < b.toUcs4();
    });
    return sorted;
}
