#pragma once

// Internal to the script safety check: the reader that goes through a script
// as zsh would, and what it finds.

#include "Services/AI/ScriptSafetyCheck.h"
#include "Services/AI/ScriptSafetyPaths.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ScriptSafety {

enum Pattern : int {
    // Destructive commands: the script is refused. The first eleven are the
    // original list; their order decides which one a warning names.
    rmRoot,
    rmHome,
    sudoShutdown,
    sudoReboot,
    sudoHalt,
    mkfs,
    diskutilEraseDisk,
    diskutilEraseVolume,
    forkBomb,
    ddInput,
    sudoRm,
    rmWholeDirectory,
    shutdownNow,
    reboot,
    poweroff,
    halt,
    systemctlPoweroff,
    systemctlReboot,
    killEverything,
    findHomeDelete,
    findRootDelete,
    chmodRoot,
    curlIntoShell,
    wgetIntoShell,
    writeSd,
    writeNvme,
    writeVd,
    writeMmc,
    mke2fs,
    wipefs,
    shredDevice,
    trashHome,
    endSession,
    orvelFiles,
    // What the check cannot know before the script runs: asked about.
    firstUncheckable,
    scriptTooLarge = firstUncheckable,
    wordTooLong,
    nestedTooDeep,
    checkTooSlow,
    evalOfComputedText,
    commandFromExpansion,
    textIntoShell,
    shellOnWrittenFile,
    xargsCommand,
    findExecCommand,
    removalOfComputedPath,
    interpreterCode,
    findChosenFiles,
    signalToComputed,
    remoteCommand,
    // Changes that make something run later or elsewhere: asked about.
    firstNeedsApproval,
    startUpFile = firstNeedsApproval,
    scheduledJob,
    sessionService,
    patternCount
};

extern const std::array<const char *, patternCount> kPatternTexts;

using Findings = std::array<bool, patternCount>;

// The work one check may still do, shared by every reader of the check.
class Budget
{
public:
    Budget(const ScriptSafetyCheck::Limits &limits, Findings &findings);

    const ScriptSafetyCheck::Limits &limits() const { return m_limits; }
    // A limit of the whole check was reached: nothing more is read.
    bool exhausted() const { return m_stopped; }
    // One more simple command; false once the check must stop.
    bool command();
    // Whether `added` expanded characters may go into a word that would
    // then hold `length`; when not, the caller marks that piece unknown.
    bool expand(qsizetype length, qsizetype added);
    // Looks at the clock (and at whether the caller gave up).
    void checkTime();
    // Stops the whole check for `why`.
    void stop(Pattern why);

private:
    const ScriptSafetyCheck::Limits &m_limits;
    Findings &m_findings;
    QDeadlineTimer m_deadline;
    qsizetype m_commands = 0;
    qsizetype m_expanded = 0;
    bool m_stopped = false;
};

// What every reader of one check shares: findings, limits, environment,
// and the files written so far (they are on the disk for every later
// command, in whatever shell).
struct Shared
{
    Shared(const ScriptSafetyCheck::Limits &limits);

    Findings findings{};
    Budget budget;
    Environment environment;
    Paths paths;
    QHash<QString, Pattern> writtenFiles;
    // A download saved under a name the check does not know.
    bool unnamedDownload = false;

    void found(Pattern pattern) { findings[pattern] = true; }
};

struct Word
{
    QString value;              // kUnknown marks run-time parts
    QStringList substitutions;  // the texts of its command and process substitutions
    bool assignment = false;    // NAME=value at the start, unquoted
    bool array = false;         // NAME=(...), NAME[i]=..., NAME+=(...)
    QString assignedName;
    QString assignedValue;

    bool known() const { return !value.contains(kUnknown); }
};

struct Redirect
{
    QString op;
    Word target;
    bool hereDocument = false;
    bool quotedDelimiter = false;
    QString delimiter;
    bool stripTabs = false;
    Word body; // a here-document's text
};

struct Command
{
    QList<Word> words;
    QList<Redirect> redirects;
};

// Where a command's standard input comes from.
struct Input
{
    enum class Kind { none, pipe, text, file } kind = Kind::none;
    Word text;
    // A pipe fed, somewhere before, by curl or wget.
    std::optional<Pattern> download;
};

// How the command being run is placed in the script.
struct Context
{
    // After && or ||, inside a pipeline, or sent to the background: what it
    // assigns or where it changes to may or may not happen.
    bool conditional = false;
    bool background = false;
    // What follows the command: "&&", "||", ";", "|", "&" ...
    QString separator;
};

// Places the script may stand in: each a resolved path (see ResolvedPath).
using Places = QStringList;

class ScriptReader
{
public:
    ScriptReader(Shared &shared, int depth);

    void read(const QString &script);

private:
    // A compound command the reader is inside.
    struct Block
    {
        enum class Kind { condition, loop, caseBlock, group, subshell, function } kind;
        Places entryPlaces;
        // Variables assigned inside, unknown once it is left.
        QSet<QString> assigned;
        bool conditional = false; // a group after && or ||
        bool endless = false;     // while true; ... done
        bool changedFolder = false;
    };

    struct Token
    {
        enum class Kind { word, op, redirect, end } kind = Kind::end;
        QString op;
        Word word;
        Redirect redirect;
    };

    struct Pipeline
    {
        int length = 0; // commands before this one in its pipeline
        std::optional<Pattern> download;
    };

    void found(Pattern pattern) { m_shared.found(pattern); }
    Budget &budget() { return m_shared.budget; }
    const Paths &paths() const { return m_shared.paths; }

    // Nested scripts: a subshell keeps nothing; read in place (eval,
    // source) the variables and the folder come back. mayGoDeeper() is
    // false, with the reason noted, once the work or the nesting is at its
    // bound.
    bool mayGoDeeper();
    void readNested(const QString &text);
    void readInPlace(const QString &text);
    ScriptReader nestedReader() const;

    // --- lexing (ScriptSafetyReader.cpp) ---
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    static bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }
    static bool endsWord(QChar c);
    void skipBlanks();
    qsizetype nameLength(qsizetype from) const;
    bool peekOperator(const QString &op);
    void readToken(Token &token);
    void readRedirectTarget(Redirect &redirect);
    void readHereDocuments();
    Word expandedText(const QString &text);
    Word readWord();
    void readArrayValue(Word &word);
    void readDoubleQuotedPart(Word &word, bool hereDocument);
    QString readAnsiQuoted();
    void readExpansion(Word &word);
    void readBracedExpansion(Word &word, const QString &inner);
    void readSubstitution(Word &word, QChar close);
    void skipBalanced(QChar open, QChar close);
    // Appends an expansion's value to a word, within the budget.
    void appendExpansion(Word &word, const QString &value);
    QString variable(const QString &name) const;

    // --- structure (ScriptSafetyReader.cpp) ---
    QString runCommand(Command &command, const Context &context, const Pipeline &pipeline);
    void pushBlock(Block::Kind kind, bool conditional = false);
    void popBlock(std::initializer_list<Block::Kind> kinds);
    bool inConditionalBlock() const;
    void assign(const QString &name, const QString &value, const Context &context);
    void forgetVariable(const QString &name, const Context &context);
    void setPlaces(const Places &places, bool certain, const Context &context);
    static Places joinedPlaces(const Places &a, const Places &b);
    void endChain();
    static bool isEndless(const QString &keyword, const QList<Word> &condition);

    // --- commands (ScriptSafetyCommands.cpp) ---
    QString run(const Command &command, const Context &context, const Pipeline &pipeline);
    QString runWords(const QList<Word> &words, bool sudo, const Input &input, const Context &context);
    QString runNamed(const QString &name, const QList<Word> &args, bool sudo, const Input &input,
                     const Context &context);
    static QString commandName(const Word &word);
    static qsizetype skipOptions(const QList<Word> &words, qsizetype i, const QSet<QString> &withArgument);
    static Word joined(const QList<Word> &words, qsizetype from);
    static QString fileKey(const QString &path);

    void runFile(const Word &file, Pattern unknownFile = shellOnWrittenFile);
    void shellReadsInput(const Input &input, Pattern fromText = textIntoShell);
    void shellReadsText(const Word &text);
    void shell(const QList<Word> &args, const Input &input);
    void su(const QList<Word> &args);
    void xargs(const QList<Word> &args, bool sudo);
    void find(const QList<Word> &args, bool sudo);
    void alias(const QList<Word> &args);
    void eval(const QList<Word> &args);
    void declare(const QString &name, const QList<Word> &args, const Context &context);
    void forget(const QList<Word> &args, const Context &context);
    void rm(const QList<Word> &args, bool sudo);
    void changeFolder(const QString &name, const QList<Word> &args, const Context &context);
    void trash(const QString &name, const QList<Word> &args);
    void interpreter(const QString &name, const QList<Word> &args, const Input &input);
    void awk(const QList<Word> &args, const Input &input);
    void sed(const QList<Word> &args);
    void editor(const QList<Word> &args);
    void copy(const QString &name, const QList<Word> &args);
    void download(const QString &name, const QList<Word> &args);
    void powerVerb(const QList<Word> &args);
    void systemctl(const QList<Word> &args);
    void loginctl(const QList<Word> &args);
    void crontab(const QList<Word> &args, const Input &input);
    void at(const QList<Word> &args, const Input &input);
    void killByName(const QString &name, const QList<Word> &args);
    void kill(const QList<Word> &args);
    void terminal(const QList<Word> &args);
    void diskutil(const QList<Word> &args);
    void shred(const QList<Word> &args);
    void dd(const QList<Word> &args);
    void tee(const QList<Word> &args);
    void chmod(const QList<Word> &args);
    void setOptions(const QString &name, const QList<Word> &args);

    // A removal (or move to the trash) of `target`, read in every place the
    // script may stand in.
    enum class Removal { rm, find, trash };
    void removal(const QString &target, Removal how, bool contentsOnly = false);
    std::optional<Pattern> removalAnywhere(const QString &target, Removal how, bool contentsOnly) const;
    std::optional<Pattern> removalOf(const ResolvedPath &path, Removal how, bool contentsOnly) const;
    // A write to (or over) `target`.
    void write(const QString &target);
    void writeInto(const QString &folder, const QStringList &sources);
    std::optional<Pattern> writeOf(const QString &path) const;

    Shared &m_shared;
    const int m_depth;
    QHash<QString, QString> m_variables;
    // Assigned inside a function: unknown whenever read outside it.
    QSet<QString> m_poisoned;
    QSet<QString> m_aliases;
    QSet<QString> m_functions;
    bool m_functionsChangeFolder = false;
    QString m_pendingFunction;
    Places m_places{QStringLiteral(".")};
    // Places to add when the current && / || chain ends.
    Places m_chainPlaces;
    // `cd DIR || exit`: where the script stands if the next command exits.
    std::optional<Places> m_placesIfExit;
    bool m_errexit = false;
    QList<Block> m_blocks;
    bool m_expectCasePattern = false;
    // Names assigned by the command being run, and by the whole reading.
    QSet<QString> m_commandAssigned;
    QSet<QString> m_assignedNames;

    QString m_text;
    qsizetype m_pos = 0;
    Command *m_building = nullptr;
    QList<std::pair<Command *, qsizetype>> m_pendingHereDocuments;
};

} // namespace ScriptSafety
