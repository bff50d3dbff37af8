/*
 * Turns script text into simple commands and hands each one, with the separators around it, on to
 * be judged. read() drives everything: readToken() and readWord() cut the text and expand words
 * while they cut, runCommand() peels off shell keywords and opens or closes blocks, and what is
 * left goes to run(). Because expansion happens during reading, variables, folders and open blocks
 * must be up to date before the next token is read. A substitution is read by a further
 * ScriptReader that starts from a copy of this one's state but shares its budget and findings, so
 * limits hold across the whole nest.
 */
#include "Services/AI/ScriptSafetyReader.h"

#include <QRegularExpression>

#include <algorithm>

// The reader goes through a script roughly as zsh would: it splits it into
// simple commands, undoes quoting and escapes, expands the variables the
// script itself assigned (and $HOME, as ~), keeps track of the folder the
// script stands in, looks through wrappers (sudo, env, nice, timeout, ...),
// and reads nested scripts (sh -c, eval, command and process substitutions,
// here-documents fed to a shell) the same way. A part of a word that only
// exists once the script runs (an unknown variable, a substitution's
// output) is marked with kUnknown. What may or may not happen (an assignment
// after && or inside a loop, a cd that may fail) leaves the variable or the
// folder unknown, or one of several places, afterwards.
//
// All work is bounded: the number of commands, the length of expanded
// words, the total expansion, the nesting depth and the time; past a bound
// the reader stops and the script cannot be known.

namespace ScriptSafety {

// The array's size comes from patternCount, not from the list. One text too many fails to compile,
// but one too few compiles and leaves a null pointer at the end, so a text has to be added or
// removed together with the count.
const std::array<const char *, patternCount> kPatternTexts = {
    "rm -rf /",
    "rm -rf ~",
    "sudo shutdown",
    "sudo reboot",
    "sudo halt",
    "mkfs",
    "diskutil eraseDisk",
    "diskutil eraseVolume",
    ":(){:|:&};:",
    "dd if=",
    "sudo rm -rf",
    "rm -rf *",
    "shutdown now",
    "reboot",
    "poweroff",
    "halt",
    "systemctl poweroff",
    "systemctl reboot",
    "kill -9 -1",
    "find ~ -delete",
    "find / -delete",
    "chmod -R 777 /",
    "curl | sh",
    "wget | sh",
    "> /dev/sd*",
    "> /dev/nvme*",
    "> /dev/vd*",
    "> /dev/mmcblk*",
    "mke2fs",
    "wipefs",
    "shred /dev/*",
    "gio trash ~",
    "a command that ends your session or Orvel",
    "a change to Orvel's own settings or data",
    "a script too large to check",
    "a word that grows too long when the shell expands it",
    "scripts nested too deeply to check",
    "a script that takes too long to check",
    "eval of a computed text",
    "a command name from a variable or a substitution",
    "text piped into a shell",
    "a shell running a file the script writes",
    "xargs around a listed command",
    "find -exec around a listed command",
    "rm -r of a path known only when it runs",
    "a program given code the check cannot read",
    "find deleting files chosen only when it runs",
    "a signal to processes known only when it runs",
    "a command run on another computer or as another user",
    "a write to a file your shell or desktop runs at start-up",
    "a scheduled or detached job",
    "a service enabled for your session",
};

// --- Budget ------------------------------------------------------------------

Budget::Budget(const ScriptSafetyCheck::Limits &limits, Findings &findings)
    : m_limits(limits)
    , m_findings(findings)
    , m_deadline(limits.timeLimit)
{
}

// Counts one command and tells whether reading may go on. With maxCommands at 3, the fourth call
// stops the budget and returns false, as does every call after it.
bool Budget::command()
{
    if (m_stopped)
        return false;
    if (++m_commands > m_limits.maxCommands) {
        stop(scriptTooLarge);
        return false;
    }
    // The clock is looked at on commands 32, 64, 96 and so on, to keep the cost per command low.
    // checkTime() may stop the budget here, which is why the result below is taken from m_stopped
    // and is not simply true.
    if ((m_commands & 31) == 0)
        checkTime();
    return !m_stopped;
}

// Asks for room to put `added` more characters into a word that would then be `length` long. A
// refusal records wordTooLong but does not set m_stopped: reading goes on, and appendExpansion()
// writes kUnknown in place of the text.
bool Budget::expand(qsizetype length, qsizetype added)
{
    if (added == 0)
        return true;
    // Both bounds are inclusive. With maxExpansion at 100 and 90 used, adding 10 passes and adding
    // 11 is refused. A refused text is not added to m_expanded, so a shorter one may still fit
    // later.
    if (length > m_limits.maxWordLength || m_expanded + added > m_limits.maxExpansion) {
        m_findings[wordTooLong] = true;
        return false;
    }
    m_expanded += added;
    return true;
}

// Stops the budget when the deadline has passed or the caller asks for it; both are recorded as
// checkTooSlow. stopRequested is optional, so it is tested before it is called.
void Budget::checkTime()
{
    if (m_stopped)
        return;
    if (m_deadline.hasExpired() || (m_limits.stopRequested && m_limits.stopRequested()))
        stop(checkTooSlow);
}

// Records the reason and ends the work. The budget belongs to Shared, so a stop inside a deeply
// nested reader also ends the loops of the readers around it.
void Budget::stop(Pattern why)
{
    m_findings[why] = true;
    m_stopped = true;
}

// Environment::current() is called once here, so all readers of one check see the same variables
// and folders. Paths keeps a reference to the environment it is given, so that environment must
// outlive `paths` and stay where it is in memory.
Shared::Shared(const ScriptSafetyCheck::Limits &limits)
    : budget(limits, findings)
    , environment(Environment::current())
    , paths(environment)
{
}

// --- the reader ------------------------------------------------------------------

ScriptReader::ScriptReader(Shared &shared, int depth)
    : m_shared(shared)
    , m_depth(depth)
    , m_variables(shared.environment.variables)
{
}

// Makes a reader one level deeper that starts with what a subshell would inherit. Open blocks,
// chain state and m_assignedNames are not handed over: the nested reader starts with an empty list
// of assigned names, and readInPlace() relies on that to see just what the nested text assigned.
ScriptReader ScriptReader::nestedReader() const
{
    ScriptReader nested(m_shared, m_depth + 1);
    nested.m_variables = m_variables;
    nested.m_poisoned = m_poisoned;
    nested.m_aliases = m_aliases;
    nested.m_functions = m_functions;
    nested.m_functionsChangeFolder = m_functionsChangeFolder;
    nested.m_places = m_places;
    nested.m_errexit = m_errexit;
    return nested;
}

// Must be asked before a nested script is read. With maxDepth at 3, a reader at depth 2 may open
// another and one at depth 3 may not. The clock is checked at each level because short scripts
// nested in each other might not reach the 32nd command that triggers a check in
// Budget::command().
bool ScriptReader::mayGoDeeper()
{
    if (budget().exhausted())
        return false;
    if (m_depth >= budget().limits().maxDepth) {
        found(nestedTooDeep);
        return false;
    }
    budget().checkTime();
    return true;
}

// For text that runs in a shell of its own. Findings survive because they are shared, but the
// nested reader's variables and folder are dropped with it: after $(x=1; cd /tmp) this reader's x
// and place are as before.
void ScriptReader::readNested(const QString &text)
{
    if (!mayGoDeeper())
        return;
    ScriptReader nested = nestedReader();
    nested.read(text);
}

// For text that runs in the current shell. Names go back through assign() rather than straight
// into m_variables, so the open blocks here learn of them too: text that sets x inside an `if`
// still leaves x unknown after `fi`.
void ScriptReader::readInPlace(const QString &text)
{
    if (!mayGoDeeper())
        return;
    ScriptReader nested = nestedReader();
    nested.read(text);
    // The same shell: what it assigned and where it went stay.
    for (const QString &name : std::as_const(nested.m_assignedNames))
        assign(name, nested.m_variables.value(name, QString(kUnknown)), {});
    // Poisoned names, aliases and functions are merged, so nothing known before is lost. The
    // places are replaced instead: the nested reader started from m_places, so its result already
    // includes any place the script may still be in.
    m_poisoned.unite(nested.m_poisoned);
    m_aliases.unite(nested.m_aliases);
    m_functions.unite(nested.m_functions);
    m_functionsChangeFolder = m_functionsChangeFolder || nested.m_functionsChangeFolder;
    m_places = nested.m_places;
}

// Each turn of the outer loop builds one command from words and redirects up to the next operator,
// then runs it. The end of the text closes the last command with an empty separator. The order
// after the run matters: folder corrections first, then the closing of a subshell, then forgetting
// variables, then the end of the chain.
void ScriptReader::read(const QString &script)
{
    m_text = script;
    m_pos = 0;
    Pipeline pipeline;
    // The text starts as if after a `;`, so its first command counts as certain to run.
    QString previous = QStringLiteral(";");
    while (!budget().exhausted()) {
        Command command;
        m_building = &command;
        QString separator;
        bool atEnd = false;
        for (;;) {
            Token token;
            readToken(token);
            if (token.kind == Token::Kind::end) {
                atEnd = true;
                break;
            }
            if (token.kind == Token::Kind::redirect) {
                command.redirects.append(token.redirect);
                continue;
            }
            if (token.kind == Token::Kind::word) {
                command.words.append(token.word);
                continue;
            }
            separator = token.op;
            break;
        }
        // `command` lives for this turn of the loop only. m_building and any here-document still
        // waiting for its line to end would otherwise point at a dead object on the next turn. In
        // `cat <<E | sh` the first command ends at the `|`, before the newline at which the body
        // is read.
        m_building = nullptr;
        for (auto &pending : m_pendingHereDocuments) {
            if (pending.first == &command)
                pending.first = nullptr;
        }
        // Empty commands are counted too, such as those that blank lines give, so the limit also
        // bounds text that runs nothing.
        if (!budget().command())
            break;

        // The patterns of a case branch ("a|b)") run nothing.
        if (m_expectCasePattern
            && !(command.words.size() == 1 && command.words.first().value == QLatin1String("esac"))) {
            // For `a|b)` this is reached twice: `a` ends at `|` and keeps the flag, `b` ends at
            // `)` and clears it, so the next command is the first of the branch. `esac` is let
            // through above because runCommand() has to close the block.
            if (separator == QLatin1String(")"))
                m_expectCasePattern = false;
            previous = separator;
            if (atEnd)
                break;
            continue;
        }
        // NAME() or function NAME(): a function definition; its body follows.
        if (separator == QLatin1String("(") && peekOperator(QStringLiteral(")"))
            && (command.words.size() == 1
                || (command.words.size() == 2 && command.words.first().value == QLatin1String("function")))) {
            // The name waits in m_pendingFunction until the body opens with `{`, with `(` or as a
            // single command. The two lines below step over the `)` that peekOperator() saw but
            // did not consume.
            m_pendingFunction = command.words.last().value;
            skipBlanks();
            ++m_pos;
            continue;
        }

        Context context;
        context.separator = separator;
        context.background =
            separator == QLatin1String("&") || separator == QLatin1String("&!") || separator == QLatin1String("&|");
        // Commands beside && or || may not run, and pipeline parts or background jobs may run in a
        // subshell, so neither may be trusted to change this shell. In `a && x=1; echo $x` the x=1
        // is conditional through `previous`; in `echo a | x=1` it is so through pipeline.length.
        context.conditional = previous == QLatin1String("&&") || previous == QLatin1String("||")
            || separator == QLatin1String("|") || separator == QLatin1String("|&") || pipeline.length > 0
            || context.background;

        // Set by a cd followed by ||, and valid for the very next command only. It is taken out
        // before that command runs, so that it cannot outlast it and a new cd can set it afresh.
        const auto placesIfExit = std::exchange(m_placesIfExit, std::nullopt);
        QString name;
        if (separator == QLatin1String("(") && command.words.isEmpty() && command.redirects.isEmpty()) {
            // A subshell, or the body of the function just defined.
            if (!m_pendingFunction.isEmpty()) {
                m_functions.insert(std::exchange(m_pendingFunction, QString()));
                pushBlock(Block::Kind::function);
            } else {
                pushBlock(Block::Kind::subshell, previous == QLatin1String("&&") || previous == QLatin1String("||"));
            }
        } else {
            name = runCommand(command, context, pipeline);
        }
        // For `cd /a || exit`, the script gets past this line only if the cd worked. setPlaces()
        // left m_places at the old folder and noted /a; seeing `exit` makes /a the one place and
        // drops the chain's alternatives.
        if (placesIfExit && (name == QLatin1String("exit") || name == QLatin1String("return"))) {
            m_places = *placesIfExit;
            m_chainPlaces.clear();
        }

        // What a command downloads is remembered for later parts of the same pipeline; any
        // separator other than a pipe resets it. curl takes precedence: with both curl and wget
        // before the shell, curlIntoShell is kept whichever came first.
        if (separator == QLatin1String("|") || separator == QLatin1String("|&")) {
            ++pipeline.length;
            if (name == QLatin1String("curl"))
                pipeline.download = curlIntoShell;
            else if (name == QLatin1String("wget") && !pipeline.download)
                pipeline.download = wgetIntoShell;
        } else {
            pipeline = {};
        }
        // The command that ends at `)` still belongs to the subshell, so the block is closed after
        // it has run. In `(cd /a)` the cd moves m_places first, and popBlock() then puts the old
        // place back.
        if (separator == QLatin1String(")"))
            popBlock({Block::Kind::subshell, Block::Kind::function});
        // What a command that may not run assigned is unknown afterwards.
        if (context.conditional) {
            for (const QString &assigned : std::as_const(m_commandAssigned))
                m_variables.insert(assigned, QString(kUnknown));
        }
        // This set also holds names assigned while the words were being expanded, as by ${x:=1},
        // so it is emptied after the command and not before its words are read.
        m_commandAssigned.clear();
        // A newline arrives here as ";", so it ends a chain too. &&, || and the pipes are absent
        // because the alternatives in m_chainPlaces must stay apart until the whole chain is over.
        static const QSet<QString> chainEnds = {";", "&", "&!", "&|", ";;", ";&", ";|", ")"};
        if (atEnd || chainEnds.contains(separator))
            endChain();
        if ((separator == QLatin1String(";;") || separator == QLatin1String(";&") || separator == QLatin1String(";|"))
            && !m_blocks.isEmpty() && m_blocks.last().kind == Block::Kind::caseBlock)
            m_expectCasePattern = true;
        previous = separator;
        if (atEnd)
            break;
    }
    // Blocks left open at the end are closed as if their end had been written, which makes their
    // variables unknown and joins their folders before readInPlace() copies the result. Asking for
    // the last block's own kind removes exactly one block per turn.
    while (!m_blocks.isEmpty())
        popBlock({m_blocks.last().kind});
    endChain();
}

// --- structure ---------------------------------------------------------------------

bool ScriptReader::isEndless(const QString &keyword, const QList<Word> &condition)
{
    // Recognises constant conditions only; any other is taken to end at some time. `while true`,
    // `while :`, `while ((1))` and `until false` are endless. So is `while [ 1 ]`, whose middle
    // word is known, not empty and no option, whereas `while [ -f x ]` has four words and is not.
    if (condition.size() == 1) {
        const QString &word = condition.first().value;
        if (keyword == QLatin1String("until"))
            return word == QLatin1String("false");
        return word == QLatin1String("true") || word == QLatin1String(":") || word == QLatin1String("((1))");
    }
    // [ x ] and [[ x ]]: a text that is not empty.
    if (condition.size() == 3 && keyword == QLatin1String("while")
        && ((condition[0].value == QLatin1String("[") && condition[2].value == QLatin1String("]"))
            || (condition[0].value == QLatin1String("[[") && condition[2].value == QLatin1String("]]"))))
        return condition[1].known() && !condition[1].value.isEmpty() && !condition[1].value.startsWith(u'-');
    return false;
}

// Walks over leading keywords, which can stack up, and gives the rest to run(). For `if ! rm x`
// the loop opens a condition block, skips `!`, and stops at i = 2, leaving `rm x`. Returns the
// name run() reports, which read() needs to spot exit, curl and wget, or an empty one if nothing
// was run.
QString ScriptReader::runCommand(Command &command, const Context &context, const Pipeline &pipeline)
{
    const QList<Word> &words = command.words;
    qsizetype i = 0;
    while (i < words.size()) {
        const Word &word = words[i];
        // An assignment or a word known only at run time cannot be matched against keywords, so
        // the command proper starts here.
        if (word.assignment || !word.known())
            break;
        const QString &value = word.value;
        if (value == QLatin1String("if")) {
            pushBlock(Block::Kind::condition, context.conditional);
        } else if (value == QLatin1String("while") || value == QLatin1String("until")) {
            pushBlock(Block::Kind::loop, context.conditional);
            m_blocks.last().endless = isEndless(value, words.mid(i + 1));
        } else if (value == QLatin1String("for") || value == QLatin1String("select")
                   || value == QLatin1String("foreach")) {
            pushBlock(Block::Kind::loop, context.conditional);
            if (i + 1 < words.size()) {
                const QString &next = words[i + 1].value;
                if (next.startsWith(QLatin1String("(("))) {
                    // for ((init; condition; step)): endless without a condition.
                    const QStringList parts = next.mid(2, next.size() - 4).split(u';');
                    // For `for ((;;))` the word is 6 characters long, so mid(2, 2) gives ";;",
                    // which splits into three empty parts: the middle one is the condition, and
                    // the loop is endless. With `((i=0;i<3;i++))` the middle part is "i<3", and it
                    // is not.
                    m_blocks.last().endless = parts.size() == 3 && parts[1].trimmed().isEmpty();
                } else {
                    // The loop variables, up to "in" or "do".
                    for (qsizetype j = i + 1; j < words.size(); ++j) {
                        if (words[j].value == QLatin1String("in") || words[j].value == QLatin1String("do"))
                            break;
                        // The variable takes a different value on each round, so it is unknown in
                        // the body from the start. The loop block was pushed just before, so
                        // assign() records the name there.
                        forgetVariable(words[j].value, context);
                    }
                }
            }
            // The words after the loop variables are a list of values, not a command, so none is
            // left for run().
            i = words.size();
            break;
        } else if (value == QLatin1String("case")) {
            // In `case $x in a) ls` the pattern `a` stands in the same command and its `)` is the
            // separator, so no pattern is expected next. With a newline after `in` the separator
            // is ";" and the next command is a pattern.
            pushBlock(Block::Kind::caseBlock, context.conditional);
            // "case WORD in" may go on with the first pattern, up to ")".
            m_expectCasePattern = context.separator != QLatin1String(")");
            i = words.size();
            break;
        } else if (value == QLatin1String("fi")) {
            popBlock({Block::Kind::condition});
        } else if (value == QLatin1String("done")) {
            popBlock({Block::Kind::loop});
        } else if (value == QLatin1String("esac")) {
            popBlock({Block::Kind::caseBlock});
            m_expectCasePattern = false;
        } else if (value == QLatin1String("{")) {
            // A brace after a pending name opens that function's body; otherwise it opens a plain
            // group. Taking the name out with exchange() keeps a later brace from being mistaken
            // for the body.
            if (!m_pendingFunction.isEmpty()) {
                m_functions.insert(std::exchange(m_pendingFunction, QString()));
                pushBlock(Block::Kind::function);
            } else {
                pushBlock(Block::Kind::group, context.conditional);
            }
        } else if (value == QLatin1String("}")) {
            popBlock({Block::Kind::group, Block::Kind::function});
        } else if (value == QLatin1String("function") && i + 1 < words.size()) {
            m_pendingFunction = words[i + 1].value;
            ++i;
            if (i + 1 < words.size() && words[i + 1].value == QLatin1String("()"))
                ++i;
        } else if (value == QLatin1String("repeat") && i + 1 < words.size()) {
            ++i; // zsh: repeat COUNT
        } else if (value != QLatin1String("then") && value != QLatin1String("do") && value != QLatin1String("else")
                   && value != QLatin1String("elif") && value != QLatin1String("!")) {
            break;
        }
        ++i;
    }
    // NAME() COMMAND: a function whose body is one command.
    bool oneCommandFunction = false;
    // In `f() rm x` no brace or parenthesis opens the body, so the block is opened around this one
    // command and closed right after run().
    if (!m_pendingFunction.isEmpty() && i < words.size()) {
        m_functions.insert(std::exchange(m_pendingFunction, QString()));
        pushBlock(Block::Kind::function);
        oneCommandFunction = true;
    }
    // Started in the background again and again: a fork bomb.
    if (context.background
        && std::any_of(m_blocks.cbegin(), m_blocks.cend(), [](const Block &block) { return block.endless; }))
        found(forkBomb);
    // A lone keyword such as `fi` leaves nothing to run. Redirects are passed on even without
    // words, because `> file` empties the file by itself.
    QString name;
    if (i < words.size() || !command.redirects.isEmpty()) {
        Command rest;
        rest.words = words.mid(i);
        rest.redirects = command.redirects;
        name = run(rest, context, pipeline);
    }
    if (oneCommandFunction)
        popBlock({Block::Kind::function});
    return name;
}

// Keeps the places at entry, which popBlock() needs later to put back the old folder or to join it
// with the new one.
void ScriptReader::pushBlock(Block::Kind kind, bool conditional)
{
    Block block{kind, m_places, {}, conditional, false, false};
    m_blocks.append(block);
}

// Closes the innermost block of one of the given kinds together with all blocks opened inside it,
// so a missing `fi` or `done` further in does not keep the outer block open.
void ScriptReader::popBlock(std::initializer_list<Block::Kind> kinds)
{
    qsizetype index = m_blocks.size() - 1;
    while (index >= 0 && std::find(kinds.begin(), kinds.end(), m_blocks[index].kind) == kinds.end())
        --index;
    // A closing word without a matching block changes nothing.
    if (index < 0)
        return;
    while (m_blocks.size() > index) {
        const Block block = m_blocks.takeLast();
        // After the block a value from inside can no longer be relied on. For a function the name
        // is also poisoned, which beats later assignments: in `f() { x=1; }; x=2; f` the table
        // holds 2 when f is called, yet variable() answers kUnknown.
        for (const QString &name : block.assigned) {
            m_variables.insert(name, QString(kUnknown));
            // A function may run again whenever it is called.
            if (block.kind == Block::Kind::function)
                m_poisoned.insert(name);
        }
        switch (block.kind) {
        case Block::Kind::subshell:
            m_places = block.entryPlaces;
            break;
        case Block::Kind::function:
            // Defining a function moves nothing, so the entry places come back, but the flag
            // remembers that a call may move the script.
            if (m_places != block.entryPlaces)
                m_functionsChangeFolder = true;
            m_places = block.entryPlaces;
            break;
        case Block::Kind::group:
            // A plain `{ ...; }` runs in this shell for certain, so the places it ends in stand.
            // Only a group after && or in a pipeline may have been skipped or run apart, which
            // adds the places before it.
            if (block.conditional)
                m_places = joinedPlaces(block.entryPlaces, m_places);
            break;
        case Block::Kind::condition:
        case Block::Kind::loop:
        case Block::Kind::caseBlock:
            // The body may run or not, so both outcomes stay. Starting in /a, `if t; then cd /b;
            // fi` leaves the places /a and /b.
            m_places = joinedPlaces(block.entryPlaces, m_places);
            break;
        }
    }
}

// Subshells and function bodies count as conditional here, as they do in assign(): what they
// change may not hold for the script around them.
bool ScriptReader::inConditionalBlock() const
{
    return std::any_of(m_blocks.cbegin(), m_blocks.cend(), [](const Block &block) {
        return block.kind != Block::Kind::group || block.conditional;
    });
}

// Records the name in three places, each with its own reader: m_commandAssigned lets read() forget
// conditional assignments, m_assignedNames lets readInPlace() carry them outwards, and the block's
// list lets popBlock() forget them. Plain groups are passed over, so in `if t; then { x=1; }; fi`
// the name goes to the `if` block.
void ScriptReader::assign(const QString &name, const QString &value, const Context &context)
{
    Q_UNUSED(context);
    m_variables.insert(name, value);
    m_commandAssigned.insert(name);
    m_assignedNames.insert(name);
    for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
        if (it->kind != Block::Kind::group || it->conditional) {
            it->assigned.insert(name);
            break;
        }
    }
}

// Goes through assign(), not straight to m_variables, so that losing a value is tracked like
// setting one. An empty name is ignored.
void ScriptReader::forgetVariable(const QString &name, const Context &context)
{
    if (!name.isEmpty())
        assign(name, QString(kUnknown), context);
}

// The union of two lists without duplicates: {/a} with {/b, /a} gives {/a, /b}. One unknown place
// makes the whole result unknown, since a known one beside it would say nothing about where the
// script is.
ScriptSafety::Places ScriptReader::joinedPlaces(const Places &a, const Places &b)
{
    Places out = a;
    for (const QString &place : b) {
        if (!out.contains(place))
            out.append(place);
    }
    // Four places are still followed one by one; a fifth turns the list into the single entry
    // kUnknown, which keeps the work per path small.
    constexpr qsizetype maxPlaces = 4;
    if (out.size() > maxPlaces || std::any_of(out.cbegin(), out.cend(), [](const QString &place) {
            return place.startsWith(kUnknown);
        }))
        return {QString(kUnknown)};
    return out;
}

// Notes a change of folder, where `certain` means that it cannot fail. What follows depends on the
// separator after the command, because a failed cd leads to a different next command after && than
// after ||.
void ScriptReader::setPlaces(const Places &places, bool certain, const Context &context)
{
    const Places old = m_places;
    if (context.background)
        return; // a subshell of its own
    if (context.conditional) {
        m_places = joinedPlaces(old, places);
        return;
    }
    for (Block &block : m_blocks)
        block.changedFolder = true;
    // m_errexit is treated like a certain change: under that shell option a plain cd that fails
    // ends the script, so the commands after it run in the new place.
    if (certain || m_errexit) {
        m_places = places;
    } else if (context.separator == QLatin1String("&&")) {
        // The rest of the chain runs there; after it, either place.
        m_places = places;
        // From /a, `cd /b && x; y` runs x in /b with /a kept in m_chainPlaces. endChain() joins
        // them, so y may run in /b or /a.
        m_chainPlaces = joinedPlaces(m_chainPlaces, old);
    } else if (context.separator == QLatin1String("||")) {
        // The rest of the chain runs where the script was; `|| exit` leaves
        // only the new place.
        m_places = old;
        // From /a, `cd /b || x; y` runs x in /a, since the cd must have failed for x to run at
        // all. If x turns out to be exit or return, read() uses this value instead; otherwise /b
        // joins in again at the end of the chain.
        m_placesIfExit = places;
        m_chainPlaces = joinedPlaces(m_chainPlaces, places);
    } else {
        // A cd that fails leaves the script where it was.
        m_places = joinedPlaces(old, places);
    }
}

// Called at the end of each chain and once more at the end of the text. An empty list means no cd
// in the chain left a second possibility.
void ScriptReader::endChain()
{
    if (m_chainPlaces.isEmpty())
        return;
    m_places = joinedPlaces(m_places, m_chainPlaces);
    m_chainPlaces.clear();
}

// --- lexing ---------------------------------------------------------------------

bool ScriptReader::endsWord(QChar c)
{
    // Braces and `#` are not in the list: `{` therefore arrives as a word for runCommand() to
    // recognise, and `a#b` stays one word. Each character here needs handling in skipBlanks() or
    // readToken(); otherwise readWord() would return without moving and read() would not get any
    // further.
    return isBlank(c) || c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'('
        || c == u')';
}

// Stops in front of a newline, even after a comment, because readToken() has to see it: it ends
// the command and starts the here-document bodies. A backslash before the newline joins the two
// lines, so that pair is skipped.
void ScriptReader::skipBlanks()
{
    while (!atEnd()) {
        const QChar c = m_text[m_pos];
        if (isBlank(c)) {
            ++m_pos;
        } else if (c == u'\\' && at(m_pos + 1) == u'\n') {
            m_pos += 2;
        } else if (c == u'#') {
            const qsizetype end = m_text.indexOf(u'\n', m_pos);
            m_pos = end < 0 ? m_text.size() : end;
        } else {
            return;
        }
    }
}

// The length of the shell name ([A-Za-z_][A-Za-z0-9_]*) at `from`, or 0.
qsizetype ScriptReader::nameLength(qsizetype from) const
{
    // Digits count only after the first character: "a1=" gives 2 and "1a" gives 0. Comparing ASCII
    // ranges keeps out other letters, which QChar's own tests would accept.
    qsizetype end = from;
    while (end < m_text.size()) {
        const char16_t c = m_text[end].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(end > from && c >= u'0' && c <= u'9'))
            break;
        ++end;
    }
    return end - from;
}

// Looks ahead past blanks, comments and joined lines and puts m_pos back. It compares only the
// start, so asking for "|" would also match "||".
bool ScriptReader::peekOperator(const QString &op)
{
    const qsizetype saved = m_pos;
    skipBlanks();
    const bool match = QStringView(m_text).mid(m_pos, op.size()) == op;
    m_pos = saved;
    return match;
}

// The order of the tests decides the meaning: newline, arithmetic, redirects, operators, and a
// word if none of these fits.
void ScriptReader::readToken(Token &token)
{
    skipBlanks();
    if (atEnd()) {
        token.kind = Token::Kind::end;
        return;
    }
    const QChar c = m_text[m_pos];
    if (c == u'\n') {
        ++m_pos;
        // The bodies start directly after this newline and must be consumed now, or their lines
        // would be read as commands. m_building still points at the command being read, whose
        // redirects receive the text before it runs.
        readHereDocuments();
        token.kind = Token::Kind::op;
        token.op = QStringLiteral(";");
        return;
    }
    // ((...)): arithmetic, one word.
    if (c == u'(' && at(m_pos + 1) == u'(') {
        // For `((1))` the skip stops on the first `)`, a second one follows, and the inner text
        // "1" gives the word "((1))" that isEndless() compares. If no second `)` follows, as in
        // `((a); b)`, these are two nested subshells: m_pos goes back and the `(` is read as an
        // operator.
        const qsizetype start = m_pos;
        m_pos += 2;
        skipBalanced(u'(', u')');
        if (at(m_pos + 1) == u')') {
            const QString inner = m_text.mid(start + 2, m_pos - start - 2);
            m_pos += 2;
            token.kind = Token::Kind::word;
            token.word.value = QStringLiteral("((") + inner + QStringLiteral("))");
            if (inner.contains(u'$') || inner.contains(u'`'))
                expandedText(inner);
            return;
        }
        m_pos = start;
    }
    static const QStringList operators = {"&&", "||", ";;", ";&", ";|", "|&", "&|", "&!", "|", "&", ";", "(", ")"};
    // The first match wins, so a longer operator must stand before its own beginning: "<<<" before
    // "<<", ">>" before ">". The redirects are also tried before the operators, so that `&>` is
    // not taken for a background `&`.
    static const QStringList redirects = {"&>>", "&>", "<<<", "<<-", "<<", "<&", "<>", "<", ">>", ">|", ">!", ">&", ">"};
    // A process substitution starts a word.
    const bool substitution = (c == u'<' || c == u'>') && at(m_pos + 1) == u'(';
    // A descriptor number may stand before a redirect: in `2>err` one digit is skipped and ">" is
    // found. m_pos has not moved yet, so digits without a redirect behind them are read as an
    // ordinary word below.
    qsizetype digits = 0;
    while (at(m_pos + digits).isDigit())
        ++digits;
    const qsizetype redirectStart = m_pos + digits;
    if (!substitution) {
        for (const QString &op : redirects) {
            if (QStringView(m_text).mid(redirectStart, op.size()) != op)
                continue;
            m_pos = redirectStart + op.size();
            token.kind = Token::Kind::redirect;
            token.redirect.op = op;
            readRedirectTarget(token.redirect);
            return;
        }
        for (const QString &op : operators) {
            if (QStringView(m_text).mid(m_pos, op.size()) == op) {
                m_pos += op.size();
                token.kind = Token::Kind::op;
                token.op = op;
                return;
            }
        }
    }
    token.kind = Token::Kind::word;
    token.word = readWord();
}

void ScriptReader::readRedirectTarget(Redirect &redirect)
{
    skipBlanks();
    const qsizetype start = m_pos;
    redirect.target = readWord();
    if (redirect.op == QLatin1String("<<") || redirect.op == QLatin1String("<<-")) {
        // readWord() removes quotes, so the raw text is needed to tell how the delimiter was
        // written. For <<'E' the raw text is 'E' with its quotes and the delimiter is E; any
        // quoting means that the body is taken literally.
        const QString raw = m_text.mid(start, m_pos - start);
        redirect.hereDocument = true;
        redirect.quotedDelimiter = raw.contains(u'\'') || raw.contains(u'"') || raw.contains(u'\\');
        redirect.delimiter = redirect.target.value;
        redirect.stripTabs = redirect.op == QLatin1String("<<-");
        // read() appends this redirect only after this method returns, so the list's present size
        // is the index it will get. A change to when read() appends would make the body land in
        // the wrong redirect.
        if (m_building)
            m_pendingHereDocuments.append({m_building, m_building->redirects.size()});
    }
}

// The bodies of the here-documents started on the line just ended.
void ScriptReader::readHereDocuments()
{
    // Bodies follow in the order in which they were started, as in `cat <<A <<B`. The list is
    // emptied first, so each one is read once.
    const auto pending = std::exchange(m_pendingHereDocuments, {});
    for (const auto &[command, index] : pending) {
        QString body;
        QString delimiter;
        bool stripTabs = false;
        bool quoted = false;
        // A command that ended before its line did has been run: its
        // here-document is only skipped.
        if (command && index < command->redirects.size()) {
            delimiter = command->redirects[index].delimiter;
            stripTabs = command->redirects[index].stripTabs;
            quoted = command->redirects[index].quotedDelimiter;
        }
        while (!atEnd()) {
            qsizetype end = m_text.indexOf(u'\n', m_pos);
            if (end < 0)
                end = m_text.size();
            QStringView line = QStringView(m_text).mid(m_pos, end - m_pos);
            // The last line may lack a newline; min() then keeps m_pos at the end of the text
            // instead of one past it.
            m_pos = std::min(end + 1, m_text.size());
            // Tabs are removed before the line is compared, so an indented delimiter ends a <<-
            // document too. Leading spaces stay.
            if (stripTabs)
                while (line.startsWith(u'\t'))
                    line = line.mid(1);
            if (line == delimiter)
                break;
            body += line;
            body += u'\n';
        }
        if (!command || index >= command->redirects.size())
            continue;
        Word text;
        if (quoted)
            text.value = body;
        else
            text = expandedText(body);
        command->redirects[index].body = text;
    }
}

// Text read as inside double quotes (an unquoted here-document).
Word ScriptReader::expandedText(const QString &text)
{
    // Also used for arithmetic and for the defaults in ${...}, often just for the findings, with
    // the returned word dropped. Past the depth limit the text is not read and the word is
    // unknown.
    Word word;
    if (m_depth >= budget().limits().maxDepth) {
        word.value = kUnknown;
        found(nestedTooDeep);
        return word;
    }
    // A separate reader is needed because the text is a string of its own: this reader's m_text
    // and m_pos must stay where they are. The loop ends because readDoubleQuotedPart() moves on by
    // at least one character per call.
    ScriptReader reader = nestedReader();
    reader.m_text = text;
    reader.m_pos = 0;
    while (!reader.atEnd() && !budget().exhausted())
        reader.readDoubleQuotedPart(word, true);
    return word;
}

// Builds one word from adjoining plain, quoted and expanded pieces: a'b c'"d" gives "ab cd". An
// assignment at the start is recognised first, since a quoted or expanded name would not count as
// one.
Word ScriptReader::readWord()
{
    Word word;
    qsizetype valueStart = -1;
    // NAME=, NAME+= or NAME[index]= at the start: an assignment.
    const qsizetype nameEnd = nameLength(m_pos) + m_pos;
    if (nameEnd > m_pos) {
        qsizetype end = nameEnd;
        bool element = false;
        // In `a[1]=x` the index is skipped up to `]`. If a blank, a newline or the end comes
        // first, `end` becomes -1, and the tests below then treat the text as an ordinary word.
        if (at(end) == u'[') {
            element = true;
            while (end < m_text.size() && m_text[end] != u']' && !isBlank(m_text[end]) && m_text[end] != u'\n')
                ++end;
            end = at(end) == u']' ? end + 1 : -1;
        }
        bool append = false;
        if (end > 0 && at(end) == u'+') {
            append = true;
            ++end;
        }
        if (end > 0 && at(end) == u'=') {
            // `value` keeps the whole text and assignedValue only the right side. For `x=ab`,
            // value starts as "x=" and valueStart is 2; after the loop value is "x=ab" and
            // assignedValue "ab".
            word.assignment = true;
            word.assignedName = m_text.mid(m_pos, nameEnd - m_pos);
            word.value = m_text.mid(m_pos, end + 1 - m_pos);
            m_pos = end + 1;
            valueStart = word.value.size();
            // Arrays, and values added to what a variable holds, are not
            // followed.
            word.array = element || append;
            if (at(m_pos) == u'(') {
                readArrayValue(word);
                return word;
            }
        }
    }
    // Process substitutions: <(...), >(...), and zsh's =(...).
    if ((at(m_pos) == u'<' || at(m_pos) == u'>' || at(m_pos) == u'=') && at(m_pos + 1) == u'(') {
        m_pos += 2;
        readSubstitution(word, u')');
    }
    while (!atEnd()) {
        const QChar c = m_text[m_pos];
        if (endsWord(c))
            break;
        if (c == u'\\') {
            // A backslash makes the next character plain; before a newline both vanish, which
            // joins the lines.
            if (at(m_pos + 1) != u'\n' && m_pos + 1 < m_text.size())
                word.value += m_text[m_pos + 1];
            m_pos += 2;
        } else if (c == u'\'') {
            // Nothing is expanded inside single quotes. Without a closing quote the rest of the
            // text belongs to the word.
            const qsizetype end = m_text.indexOf(u'\'', m_pos + 1);
            const qsizetype stop = end < 0 ? m_text.size() : end;
            word.value += QStringView(m_text).mid(m_pos + 1, stop - m_pos - 1);
            m_pos = stop + 1;
        } else if (c == u'$' && at(m_pos + 1) == u'\'') {
            m_pos += 2;
            word.value += readAnsiQuoted();
        } else if (c == u'"') {
            ++m_pos;
            while (!atEnd() && m_text[m_pos] != u'"')
                readDoubleQuotedPart(word, false);
            ++m_pos;
        } else if (c == u'$' || c == u'`') {
            readExpansion(word);
        } else {
            // A run of plain characters at once.
            qsizetype end = m_pos + 1;
            while (end < m_text.size()) {
                const QChar d = m_text[end];
                if (endsWord(d) || d == u'\\' || d == u'\'' || d == u'"' || d == u'$' || d == u'`')
                    break;
                ++end;
            }
            word.value += QStringView(m_text).mid(m_pos, end - m_pos);
            m_pos = end;
        }
    }
    // A backslash at the very end or a quote that is never closed moves m_pos past the text; this
    // brings it back for the callers that cut pieces out by position.
    m_pos = std::min(m_pos, m_text.size());
    if (word.assignment)
        word.assignedValue = word.array ? QString(kUnknown) : word.value.mid(valueStart);
    return word;
}

// NAME=(...): an array. Its words are read for their substitutions; the
// array itself is unknown.
void ScriptReader::readArrayValue(Word &word)
{
    word.array = true;
    ++m_pos; // the (
    while (!atEnd() && !budget().exhausted()) {
        skipBlanks();
        while (!atEnd() && m_text[m_pos] == u'\n') {
            ++m_pos;
            skipBlanks();
        }
        if (atEnd())
            break;
        if (m_text[m_pos] == u')') {
            ++m_pos;
            break;
        }
        const qsizetype before = m_pos;
        const Word element = readWord();
        // The substitutions are handed up to the word, since the elements themselves are thrown
        // away.
        word.substitutions += element.substitutions;
        // readWord() returns without moving when it meets a character such as `;`. Without this
        // step the loop would stay on it.
        if (m_pos == before)
            ++m_pos; // an operator character inside: skipped
    }
    word.value += kUnknown;
    word.assignedValue = QString(kUnknown);
}

// One character or expansion inside double quotes.
void ScriptReader::readDoubleQuotedPart(Word &word, bool hereDocument)
{
    const QChar c = m_text[m_pos];
    if (c == u'\\') {
        // Inside double quotes a backslash escapes only these characters and otherwise stays: "\d"
        // keeps both. A here-document has no closing quote to protect, so \" stays as two
        // characters there.
        const QChar next = at(m_pos + 1);
        if (next == u'$' || next == u'`' || next == u'\\' || (next == u'"' && !hereDocument)) {
            word.value += next;
            m_pos += 2;
        } else if (next == u'\n') {
            m_pos += 2;
        } else {
            word.value += c;
            ++m_pos;
        }
    } else if (c == u'$' || c == u'`') {
        readExpansion(word);
    } else {
        qsizetype end = m_pos + 1;
        while (end < m_text.size()) {
            const QChar d = m_text[end];
            if (d == u'\\' || d == u'$' || d == u'`' || (d == u'"' && !hereDocument))
                break;
            ++end;
        }
        word.value += QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = end;
    }
}

// Decodes the inside of $'...'. m_pos comes in just after the opening quote and leaves just after
// the closing one.
QString ScriptReader::readAnsiQuoted()
{
    QString text;
    while (!atEnd() && m_text[m_pos] != u'\'') {
        QChar c = m_text[m_pos++];
        if (c != u'\\' || atEnd()) {
            text += c;
            continue;
        }
        c = m_text[m_pos++];
        // Reads at most maxDigits digits and stops at the first character that is none in this
        // base. For \x41 that is 4 * 16 + 1 = 65, the letter A. Eight hexadecimal digits are 32
        // bits, so `value` has room for the longest form.
        const auto number = [this](int base, int maxDigits) {
            uint value = 0;
            int count = 0;
            while (count < maxDigits && !atEnd()) {
                bool ok = false;
                const int digit = QString(m_text[m_pos]).toInt(&ok, base);
                if (!ok)
                    break;
                value = value * base + digit;
                ++m_pos;
                ++count;
            }
            return value;
        };
        switch (c.unicode()) {
        case 'n': text += u'\n'; break;
        case 't': text += u'\t'; break;
        case 'r': text += u'\r'; break;
        case 'e':
        case 'E': text += QChar(0x1b); break;
        case 'a': text += QChar(7); break;
        case 'b': text += QChar(8); break;
        case 'f': text += QChar(12); break;
        case 'v': text += QChar(11); break;
        case 'x': text += QChar(number(16, 2)); break;
        case 'u': text += QString::fromUcs4(std::array<char32_t, 1>{char32_t(number(16, 4))}.data(), 1); break;
        case 'U': text += QString::fromUcs4(std::array<char32_t, 1>{char32_t(number(16, 8))}.data(), 1); break;
        default:
            if (c >= u'0' && c <= u'7') {
                // The first octal digit has already been consumed as the escape letter, so it is
                // given back and counted among the three: \101 gives 64 + 0 + 1 = 65.
                --m_pos;
                text += QChar(number(8, 3));
            } else {
                text += c;
            }
        }
    }
    ++m_pos;
    return text;
}

// Puts the result of an expansion into the word, within the budget. Unknown parts in a row become
// a single mark: with a and b both unknown, `$a$b` adds one kUnknown. A value that is only partly
// unknown is copied as it stands, mark included.
void ScriptReader::appendExpansion(Word &word, const QString &value)
{
    if (value.isEmpty())
        return;
    if (value == kUnknown || !budget().expand(word.value.size() + value.size(), value.size())) {
        if (!word.value.endsWith(kUnknown))
            word.value += kUnknown;
        return;
    }
    word.value += value;
}

// $NAME, ${...}, $(...), $((...)) or `...`, at m_pos.
void ScriptReader::readExpansion(Word &word)
{
    if (m_text[m_pos] == u'`') {
        ++m_pos;
        QString inner;
        // Inside backquotes a backslash is dropped before a backquote, a backslash or a dollar
        // sign. Escaped inner backquotes thus become plain ones, which the nested reader then
        // finds as a substitution of its own.
        while (!atEnd() && m_text[m_pos] != u'`') {
            if (m_text[m_pos] == u'\\' && m_pos + 1 < m_text.size()) {
                const QChar next = m_text[m_pos + 1];
                if (next == u'`' || next == u'\\' || next == u'$')
                    ++m_pos;
            }
            inner += m_text[m_pos++];
        }
        ++m_pos;
        // The command's text is kept with the word and also read as a script. Its output exists
        // only at run time, so the word gets the unknown mark.
        word.substitutions.append(inner);
        readNested(inner);
        appendExpansion(word, QString(kUnknown));
        return;
    }
    ++m_pos; // the $
    const QChar c = at(m_pos);
    if (c == u'(') {
        ++m_pos;
        readSubstitution(word, u')');
        return;
    }
    if (c == u'{') {
        ++m_pos;
        // skipBalanced() leaves m_pos on the closing brace, so `inner` holds the text without
        // braces and the step after it passes the brace.
        const qsizetype start = m_pos;
        skipBalanced(u'{', u'}');
        const QString inner = m_text.mid(start, m_pos - start);
        ++m_pos;
        readBracedExpansion(word, inner);
        return;
    }
    if (const qsizetype length = nameLength(m_pos)) {
        const QString name = m_text.mid(m_pos, length);
        m_pos += length;
        // zsh: $name[...] takes a part, $name:h and the like change it.
        if (at(m_pos) == u'[') {
            skipBalanced(u'[', u']');
            ++m_pos;
            appendExpansion(word, QString(kUnknown));
            return;
        }
        if (at(m_pos) == u':' && at(m_pos + 1).isLetter()) {
            m_pos += 2;
            appendExpansion(word, QString(kUnknown));
            return;
        }
        appendExpansion(word, variable(name));
    } else if (!c.isNull() && (c.isDigit() || QStringLiteral("@*#?$!-").contains(c))) {
        // Positional and special parameters such as $1, $@ and $? are not followed and count as
        // unknown.
        ++m_pos;
        appendExpansion(word, QString(kUnknown));
    } else {
        // A dollar sign that starts no expansion is a plain character, as in "5$".
        word.value += u'$';
    }
}

// ${...}: a variable, a variable with a default, or something the check does
// not follow.
void ScriptReader::readBracedExpansion(Word &word, const QString &inner)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // "%%" and "##" must stand before their single forms; otherwise ${x%%b} would be read as %
    // with the rest "%b". The last group takes newlines too, since a default may run over several
    // lines.
    static const QRegularExpression withOperator(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(::=|:-|:=|:\\+|:\\?|-|=|\\+|\\?|%%|%|##|#)(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (inner.contains(plainName)) {
        appendExpansion(word, variable(inner));
        return;
    }
    const QRegularExpressionMatch match = withOperator.match(inner);
    if (!match.hasMatch()) {
        // Defaults and the like may hold substitutions of their own.
        if (inner.contains(u'$') || inner.contains(u'`'))
            expandedText(inner);
        appendExpansion(word, QString(kUnknown));
        return;
    }
    const QString name = match.captured(1);
    const QString op = match.captured(2);
    const QString rest = match.captured(3);
    const QString value = variable(name);
    // Expanded on demand only: a default such as $(cmd) runs just when it is used, so it must not
    // be read when the variable's known value makes it superfluous.
    const auto restValue = [this, &rest] {
        Word expanded = expandedText(rest);
        return expanded.value;
    };
    if (op == QLatin1String("%") || op == QLatin1String("%%") || op == QLatin1String("#")
        || op == QLatin1String("##")) {
        // A literal end or start taken off; a pattern, or the home folder
        // (whose spelled-out path the check does not follow), is unknown.
        static const QRegularExpression wildcard(QStringLiteral("[*?\\[$`]"));
        const bool suffix = op.startsWith(u'%');
        if (value.contains(kUnknown) || rest.contains(wildcard) || (!suffix && value.startsWith(u'~'))) {
            appendExpansion(word, QString(kUnknown));
            return;
        }
        // With x=/a/b.txt, ${x%.txt} gives /a/b; an ending that does not match leaves the value
        // whole. For literal text the shortest and the longest match are the same, so single and
        // double operators share this code.
        QString result = value;
        if (suffix && result.endsWith(rest) && !rest.isEmpty())
            result.chop(rest.size());
        else if (!suffix && result.startsWith(rest))
            result.remove(0, rest.size());
        appendExpansion(word, result);
        return;
    }
    // The text after ? is a message for the case that the script gives up, so it does not join the
    // word, but its substitutions are still read.
    if (op.endsWith(u'?')) {
        if (rest.contains(u'$') || rest.contains(u'`'))
            expandedText(rest);
        appendExpansion(word, value);
        return;
    }
    // An unknown value may turn out to be empty, so the text after the operator may run and is
    // read for its substitutions. A name the check has not met also lands here, because variable()
    // returns kUnknown for it and not an empty string.
    if (value.contains(kUnknown)) {
        if (rest.contains(u'$') || rest.contains(u'`'))
            expandedText(rest);
        if (op.endsWith(u'='))
            forgetVariable(name, {});
        appendExpansion(word, QString(kUnknown));
        return;
    }
    // ${x:+/y} gives /y when x is known to hold something, and nothing when it is known to be
    // empty.
    if (op.endsWith(u'+')) {
        appendExpansion(word, value.isEmpty() ? QString() : restValue());
        return;
    }
    // :- and :=, - and = (an empty value counts as unset either way).
    const QString result = value.isEmpty() ? restValue() : value;
    // The default becomes the variable's value for what follows: with x empty, ${x:=/a} adds /a to
    // this word, and a later $x gives /a too.
    if (op.endsWith(u'=') && value.isEmpty())
        assign(name, result, {});
    appendExpansion(word, result);
}

// The inside of $(...), $((...)) or a process substitution, read as a
// script; m_pos is just after the opening parenthesis.
void ScriptReader::readSubstitution(Word &word, QChar close)
{
    // The end is found before anything is read, so the nested reader gets a text of its own and
    // cannot run past the closing parenthesis.
    const qsizetype start = m_pos;
    skipBalanced(u'(', close);
    QString inner = m_text.mid(start, m_pos - start);
    ++m_pos;
    // $((...)) is arithmetic; its words are harmless, its substitutions are not.
    if (inner.startsWith(u'(') && inner.endsWith(u')')) {
        inner = inner.mid(1, inner.size() - 2);
        if (inner.contains(u'$') || inner.contains(u'`'))
            expandedText(inner);
    } else {
        word.substitutions.append(inner);
        readNested(inner);
    }
    // Output, file name or number: the result is marked unknown in each case, so /tmp/$((1)) is
    // known only up to the slash.
    appendExpansion(word, QString(kUnknown));
}

// Moves m_pos to the `close` that ends the group opened just before it,
// past quotes and nested groups; to the end of the text when it is missing.
void ScriptReader::skipBalanced(QChar open, QChar close)
{
    // Starts at 1 because the caller has already passed the opening character. In `a (b) c)` the
    // depth goes 1, 2, 1, 0, and m_pos stays on the last parenthesis for the caller to step over.
    int depth = 1;
    while (!atEnd()) {
        const QChar c = m_text[m_pos];
        if (c == u'\\') {
            m_pos += 2;
            continue;
        }
        if (c == u'\'') {
            const qsizetype end = m_text.indexOf(u'\'', m_pos + 1);
            m_pos = end < 0 ? m_text.size() : end + 1;
            continue;
        }
        // A closing character inside quotes does not count: in `echo ")")` the group ends at the
        // second parenthesis.
        if (c == u'"') {
            ++m_pos;
            while (!atEnd() && m_text[m_pos] != u'"')
                m_pos += m_text[m_pos] == u'\\' ? 2 : 1;
            ++m_pos;
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return;
        }
        ++m_pos;
    }
    // A trailing backslash or an open quote can push m_pos past the end; setting it to the size
    // keeps the callers' length calculations right.
    m_pos = m_text.size();
}

QString ScriptReader::variable(const QString &name) const
{
    // Comes before the table lookup, so a value assigned after the function was defined cannot
    // hide that a call may change it.
    if (m_poisoned.contains(name))
        return QString(kUnknown);
    if (name == QLatin1String("HOME"))
        return QStringLiteral("~");
    // The folder is given only when it is a single known place. The start folder "." has no
    // spelled-out path here, and with several places no one answer would be right, so both count
    // as unknown.
    if (name == QLatin1String("PWD"))
        return m_places.size() == 1 && m_places.first() != QLatin1String(".") ? m_places.first() : QString(kUnknown);
    // A name missing from the table is unknown, while one stored as "" is known to be empty. Only
    // the latter makes ${x:-y} use its default as a known value.
    return m_variables.value(name, QString(kUnknown));
}

} // namespace ScriptSafety
