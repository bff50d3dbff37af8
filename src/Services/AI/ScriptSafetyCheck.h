#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the safety check found in a script.
struct ScriptSafetyWarning
{
    enum class Kind {
        // A destructive command of the list, in whatever spelling: the
        // script is refused.
        dangerousCommand,
        // Commands the check cannot know before the script runs (a command
        // name from a variable, eval, text piped into a shell, ...): the
        // script only runs when the user agrees, whatever the trust setting.
        uncheckableCommand,
    };

    Kind kind = Kind::dangerousCommand;
    // The entry of the list that was found, as the list writes it.
    QString pattern;

    bool refused() const { return kind == Kind::dangerousCommand; }
    // The sentence the user sees.
    QString message() const;

    bool operator==(const ScriptSafetyWarning &) const = default;
};

namespace ScriptSafetyCheck {

// The warning for the first entry of the list that the script contains, or
// nothing. The script is read as the shell would read it: quotes, escapes,
// variables assigned earlier in the script, wrappers such as sudo, env or
// xargs, nested shells (sh -c, eval, command substitutions) and pipes into
// a shell. A mention inside plain text may still be reported.
std::optional<ScriptSafetyWarning> check(const QString &script);

// The destructive commands of the list, in the order they are reported.
const QStringList &dangerousCommandPatterns();

} // namespace ScriptSafetyCheck
