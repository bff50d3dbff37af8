#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// What the safety check found in a script.
struct ScriptSafetyWarning
{
    enum class Kind {
        // A destructive command of the list, in whatever spelling: the
        // script is refused.
        dangerousCommand,
        // Commands the check cannot know before the script runs (a command
        // name from a variable, eval, text piped into a shell, code handed
        // to an interpreter, a script too large or complex to read within
        // the check's limits, ...): the script only runs when the user
        // agrees, whatever the trust setting.
        uncheckableCommand,
        // A change that makes something run later or elsewhere (a shell or
        // desktop start-up file, a scheduled job, a session service): it
        // may be meant, so it is asked about, never run unasked.
        needsApproval,
        // Invisible or direction-changing characters, which make the text
        // read differently from what runs: asked about, with the characters
        // named.
        hiddenCharacters,
    };

    Kind kind = Kind::dangerousCommand;
    // The entry of the list that was found, as the list writes it (for
    // hidden characters: their code points, "U+202E").
    QString pattern;

    bool refused() const { return kind == Kind::dangerousCommand; }
    // The sentence the user sees.
    QString message() const;

    bool operator==(const ScriptSafetyWarning &) const = default;
};

namespace ScriptSafetyCheck {

// How much work one check may do. A script that needs more "cannot be
// known": it is asked about, never run unasked. The defaults leave room for
// any script a model writes.
struct Limits
{
    // Wall time of the whole check.
    std::chrono::milliseconds timeLimit{5000};
    // Simple commands read, nested scripts included.
    qsizetype maxCommands = 20000;
    // Characters of one word once the script's own variables are expanded.
    qsizetype maxWordLength = 1 << 20;
    // Characters all expansions together add to the words of the script.
    qsizetype maxExpansion = 16 << 20;
    // Scripts inside scripts (sh -c, $(...), eval, ...).
    int maxDepth = 12;
    // Polled with the time: true stops the check (its answer then no longer
    // matters).
    std::function<bool()> stopRequested;
};

// The warning for the first entry of the list that the script contains, or
// nothing. The script is read as the shell would read it: quotes, escapes,
// variables assigned earlier in the script, the folder it changes to,
// wrappers such as sudo, env or xargs, nested shells (sh -c, eval, command
// substitutions) and pipes into a shell. A mention inside plain text may
// still be reported. Work is bounded by `limits`.
std::optional<ScriptSafetyWarning> check(const QString &script, const Limits &limits = {});

// The check on a pool thread, so that its caller keeps answering. Cancelling
// the future stops the check soon.
QFuture<std::optional<ScriptSafetyWarning>> checkInBackground(const QString &script);

// Invisible and direction-changing characters of the text (U+200B–U+200F,
// U+202A–U+202E, U+2066–U+2069, U+FEFF), each once, as "U+202E", in the
// order they first appear; empty when there are none.
QStringList hiddenCharacters(QStringView text);
bool isHiddenCharacter(char32_t c);

// The worse of two warnings: a refusal over a question, else the first.
std::optional<ScriptSafetyWarning> worse(const std::optional<ScriptSafetyWarning> &a,
                                         const std::optional<ScriptSafetyWarning> &b);

// The destructive commands of the list, in the order they are reported.
const QStringList &dangerousCommandPatterns();

} // namespace ScriptSafetyCheck
