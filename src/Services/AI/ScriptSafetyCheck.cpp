#include "Services/AI/ScriptSafetyCheck.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

// The check reads a script roughly as zsh would: it splits it into simple
// commands, undoes quoting and escapes, expands the variables the script
// itself assigned (and $HOME, as ~), looks through wrappers (sudo, env,
// nice, timeout, ...), and reads nested scripts (sh -c, eval, command and
// process substitutions, here-documents fed to a shell) the same way. A
// part of a word that only exists once the script runs (an unknown
// variable, a substitution's output) is marked; a command whose name holds
// such a part cannot be known, and neither can a removal whose target
// starts with one. Beside that reading, the listed patterns are also looked
// for as plain text, so a mere mention may still warn.

namespace {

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
    // Commands the check cannot know before the script runs.
    firstUncheckable,
    evalOfComputedText = firstUncheckable,
    commandFromExpansion,
    textIntoShell,
    shellOnWrittenFile,
    xargsCommand,
    findExecCommand,
    removalOfComputedPath,
    patternCount
};

constexpr std::array<const char *, patternCount> patternTexts = {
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
    "eval of a computed text",
    "a command name from a variable or a substitution",
    "text piped into a shell",
    "a shell running a file the script writes",
    "xargs around a listed command",
    "find -exec around a listed command",
    "rm -r of a path known only when it runs",
};

// The patterns the original check looked for as plain text.
constexpr int plainTextPatterns = sudoRm + 1;

// Marks a part of a word that is only known once the script runs.
constexpr QChar kUnknown(0xE000);
// Nested scripts deeper than this are not read; they count as unknown.
constexpr int kMaxDepth = 12;
// At most this many words come out of one brace expansion.
constexpr int kMaxBraceWords = 64;

using Findings = std::array<bool, patternCount>;

bool isShell(const QString &name)
{
    static const QSet<QString> shells = {"sh", "bash", "zsh", "dash", "ksh", "mksh", "rbash", "fish", "csh", "tcsh"};
    return shells.contains(name);
}

// Commands that do harm through xargs or find -exec.
bool isListedCommandName(const QString &name)
{
    static const QSet<QString> names = {"rm",       "shred",    "dd",      "wipefs", "mke2fs",   "shutdown", "reboot",
                                        "halt",     "poweroff", "systemctl", "kill", "chmod",    "chown",    "sudo",
                                        "doas",     "pkexec",   "eval",    "source", ".",        "diskutil", "truncate",
                                        "unlink",   "xargs",    "find",    "env"};
    return names.contains(name) || name.startsWith(QLatin1String("mkfs")) || isShell(name);
}

std::optional<Pattern> diskDevice(const QString &path)
{
    if (path.startsWith(QLatin1String("/dev/sd")))
        return writeSd;
    if (path.startsWith(QLatin1String("/dev/nvme")))
        return writeNvme;
    if (path.startsWith(QLatin1String("/dev/vd")))
        return writeVd;
    if (path.startsWith(QLatin1String("/dev/mmcblk")))
        return writeMmc;
    return std::nullopt;
}

// curl or wget inside a substitution's text.
std::optional<Pattern> downloaderIn(const QStringList &texts)
{
    static const QRegularExpression curl(QStringLiteral("(^|[^\\w-])curl([^\\w-]|$)"));
    static const QRegularExpression wget(QStringLiteral("(^|[^\\w-])wget([^\\w-]|$)"));
    for (const QString &text : texts) {
        if (text.contains(curl))
            return curlIntoShell;
        if (text.contains(wget))
            return wgetIntoShell;
    }
    return std::nullopt;
}

// A path with its trailing "/", "/*", "/." and "/.*" taken off: "" for the
// root, "~" for the home folder, "." or ".." or "*" for a whole folder.
QString withoutTrailingContents(QString path)
{
    static const QStringList tails = {QStringLiteral("/.*"), QStringLiteral("/*"), QStringLiteral("/."),
                                      QStringLiteral("/")};
    for (bool again = true; again;) {
        again = false;
        for (const QString &tail : tails) {
            if (path.endsWith(tail)) {
                path.chop(tail.size());
                again = true;
            }
        }
    }
    return path;
}

bool isWholeRelativeFolder(const QString &path)
{
    const QString bare = withoutTrailingContents(path);
    return bare == QLatin1String(".") || bare == QLatin1String("..") || bare == QLatin1String("*")
        || bare == QLatin1String(".*");
}

// The words a brace expansion makes of `text` ({a,b} alternatives only).
QStringList braceExpanded(const QString &text)
{
    QStringList done;
    QStringList pending{text};
    while (!pending.isEmpty() && done.size() + pending.size() <= kMaxBraceWords) {
        const QString word = pending.takeFirst();
        const qsizetype open = word.indexOf(u'{');
        qsizetype close = -1;
        QList<qsizetype> commas;
        for (qsizetype i = open + 1, depth = 1; open >= 0 && i < word.size(); ++i) {
            if (word[i] == u'{')
                ++depth;
            else if (word[i] == u'}' && --depth == 0) {
                close = i;
                break;
            } else if (word[i] == u',' && depth == 1)
                commas.append(i);
        }
        if (close < 0 || commas.isEmpty()) {
            done.append(word);
            continue;
        }
        commas.append(close);
        qsizetype from = open + 1;
        for (qsizetype comma : commas) {
            pending.append(word.left(open) + word.mid(from, comma - from) + word.mid(close + 1));
            from = comma + 1;
        }
    }
    return done + pending;
}

struct Word
{
    QString value;              // kUnknown marks run-time parts
    QStringList substitutions;  // the texts of its command and process substitutions
    bool assignment = false;    // NAME=value at the start, unquoted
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

// Where the script stands, for `rm -rf *`.
enum class Folder { start, home, root, elsewhere, unknown };

class ScriptReader
{
public:
    ScriptReader(Findings &findings, QHash<QString, QString> variables, QHash<QString, Pattern> writtenFiles, int depth)
        : m_findings(findings)
        , m_variables(std::move(variables))
        , m_writtenFiles(std::move(writtenFiles))
        , m_depth(depth)
    {
    }

    void read(const QString &script)
    {
        m_text = script;
        m_pos = 0;
        QStringList pipeline; // the commands so far of the current pipeline
        for (;;) {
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
            m_building = nullptr;
            for (auto &pending : m_pendingHereDocuments) {
                if (pending.first == &command)
                    pending.first = nullptr;
            }
            // NAME() { ... }: a function definition, nothing runs yet.
            if (separator == QLatin1String("(") && command.words.size() == 1 && peekOperator(QStringLiteral(")")))
                continue;
            const QString name = run(command, pipeline);
            if (separator == QLatin1String("|") || separator == QLatin1String("|&"))
                pipeline.append(name);
            else
                pipeline.clear();
            if (atEnd)
                break;
        }
    }

private:
    struct Token
    {
        enum class Kind { word, op, redirect, end } kind = Kind::end;
        QString op;
        Word word;
        Redirect redirect;
    };

    void found(Pattern pattern) { m_findings[pattern] = true; }

    // Reads `text` as a script of its own (a subshell: nothing it assigns
    // comes back).
    void readNested(const QString &text)
    {
        if (m_depth >= kMaxDepth) {
            found(evalOfComputedText);
            return;
        }
        ScriptReader nested(m_findings, m_variables, m_writtenFiles, m_depth + 1);
        nested.read(text);
    }

    // --- lexing ---------------------------------------------------------------

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    static bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }
    static bool endsWord(QChar c)
    {
        return isBlank(c) || c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'('
            || c == u')';
    }

    void skipBlanks()
    {
        while (!atEnd()) {
            const QChar c = m_text[m_pos];
            if (isBlank(c)) {
                ++m_pos;
            } else if (c == u'\\' && at(m_pos + 1) == u'\n') {
                m_pos += 2;
            } else if (c == u'#') {
                while (!atEnd() && m_text[m_pos] != u'\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // The length of the shell name ([A-Za-z_][A-Za-z0-9_]*) at `from`, or 0.
    qsizetype nameLength(qsizetype from) const
    {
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

    bool peekOperator(const QString &op)
    {
        const qsizetype saved = m_pos;
        skipBlanks();
        const bool match = QStringView(m_text).mid(m_pos, op.size()) == op;
        m_pos = saved;
        return match;
    }

    void readToken(Token &token)
    {
        skipBlanks();
        if (atEnd()) {
            token.kind = Token::Kind::end;
            return;
        }
        const QChar c = m_text[m_pos];
        if (c == u'\n') {
            ++m_pos;
            readHereDocuments();
            token.kind = Token::Kind::op;
            token.op = QStringLiteral(";");
            return;
        }
        static const QStringList operators = {"&&", "||", ";;", ";&", ";|", "|&", "&|", "&!", "|", "&", ";", "(", ")"};
        static const QStringList redirects = {"&>>", "&>", "<<<", "<<-", "<<", "<&", "<>", "<", ">>", ">|", ">!", ">&", ">"};
        // A process substitution starts a word.
        const bool substitution = (c == u'<' || c == u'>') && at(m_pos + 1) == u'(';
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

    void readRedirectTarget(Redirect &redirect)
    {
        skipBlanks();
        const qsizetype start = m_pos;
        redirect.target = readWord();
        if (redirect.op == QLatin1String("<<") || redirect.op == QLatin1String("<<-")) {
            const QString raw = m_text.mid(start, m_pos - start);
            redirect.hereDocument = true;
            redirect.quotedDelimiter = raw.contains(u'\'') || raw.contains(u'"') || raw.contains(u'\\');
            redirect.delimiter = redirect.target.value;
            redirect.stripTabs = redirect.op == QLatin1String("<<-");
            if (m_building)
                m_pendingHereDocuments.append({m_building, m_building->redirects.size()});
        }
    }

    // The bodies of the here-documents started on the line just ended.
    void readHereDocuments()
    {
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
                QString line = m_text.mid(m_pos, end - m_pos);
                m_pos = std::min(end + 1, m_text.size());
                if (stripTabs)
                    while (line.startsWith(u'\t'))
                        line.remove(0, 1);
                if (line == delimiter)
                    break;
                body += line + u'\n';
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
    Word expandedText(const QString &text)
    {
        ScriptReader reader(m_findings, m_variables, m_writtenFiles, m_depth + 1);
        reader.m_text = text;
        reader.m_pos = 0;
        Word word;
        if (m_depth >= kMaxDepth) {
            word.value = kUnknown;
            found(evalOfComputedText);
            return word;
        }
        while (!reader.atEnd())
            reader.readDoubleQuotedPart(word, true);
        return word;
    }

    Word readWord()
    {
        Word word;
        qsizetype valueStart = -1;
        // NAME=, NAME+= or NAME[index]= at the start: an assignment.
        const qsizetype nameEnd = nameLength(m_pos) + m_pos;
        if (nameEnd > m_pos) {
            qsizetype end = nameEnd;
            if (at(end) == u'[') {
                while (end < m_text.size() && m_text[end] != u']' && !isBlank(m_text[end]) && m_text[end] != u'\n')
                    ++end;
                end = at(end) == u']' ? end + 1 : -1;
            }
            if (end > 0 && at(end) == u'+')
                ++end;
            if (end > 0 && at(end) == u'=') {
                word.assignment = true;
                word.assignedName = m_text.mid(m_pos, nameEnd - m_pos);
                word.value = m_text.mid(m_pos, end + 1 - m_pos);
                m_pos = end + 1;
                valueStart = word.value.size();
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
                if (at(m_pos + 1) != u'\n' && m_pos + 1 < m_text.size())
                    word.value += m_text[m_pos + 1];
                m_pos += 2;
            } else if (c == u'\'') {
                const qsizetype end = m_text.indexOf(u'\'', m_pos + 1);
                const qsizetype stop = end < 0 ? m_text.size() : end;
                word.value += m_text.mid(m_pos + 1, stop - m_pos - 1);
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
                word.value += c;
                ++m_pos;
            }
        }
        m_pos = std::min(m_pos, m_text.size());
        if (word.assignment)
            word.assignedValue = word.value.mid(valueStart);
        return word;
    }

    // One character or expansion inside double quotes.
    void readDoubleQuotedPart(Word &word, bool hereDocument)
    {
        const QChar c = m_text[m_pos];
        if (c == u'\\') {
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
            word.value += c;
            ++m_pos;
        }
    }

    QString readAnsiQuoted()
    {
        QString text;
        while (!atEnd() && m_text[m_pos] != u'\'') {
            QChar c = m_text[m_pos++];
            if (c != u'\\' || atEnd()) {
                text += c;
                continue;
            }
            c = m_text[m_pos++];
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

    // $NAME, ${...}, $(...), $((...)) or `...`, at m_pos.
    void readExpansion(Word &word)
    {
        if (m_text[m_pos] == u'`') {
            ++m_pos;
            QString inner;
            while (!atEnd() && m_text[m_pos] != u'`') {
                if (m_text[m_pos] == u'\\' && m_pos + 1 < m_text.size()) {
                    const QChar next = m_text[m_pos + 1];
                    if (next == u'`' || next == u'\\' || next == u'$')
                        ++m_pos;
                }
                inner += m_text[m_pos++];
            }
            ++m_pos;
            word.substitutions.append(inner);
            readNested(inner);
            word.value += kUnknown;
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
            const qsizetype start = m_pos;
            skipBalanced(u'{', u'}');
            const QString inner = m_text.mid(start, m_pos - start);
            ++m_pos;
            static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            static const QRegularExpression leadingName(QStringLiteral("^[#!]?([A-Za-z_][A-Za-z0-9_]*)"));
            if (inner.contains(plainName)) {
                word.value += variable(inner);
            } else {
                const QRegularExpressionMatch name = leadingName.match(inner);
                word.value += name.hasMatch() && name.captured(1) == QLatin1String("HOME") && !inner.startsWith(u'#')
                    ? QStringLiteral("~")
                    : QString(kUnknown);
                // Defaults and the like may hold substitutions of their own.
                if (inner.contains(u'$') || inner.contains(u'`'))
                    expandedText(inner);
            }
            return;
        }
        if (const qsizetype length = nameLength(m_pos)) {
            word.value += variable(m_text.mid(m_pos, length));
            m_pos += length;
        } else if (!c.isNull() && (c.isDigit() || QStringLiteral("@*#?$!-").contains(c))) {
            ++m_pos;
            word.value += kUnknown;
        } else {
            word.value += u'$';
        }
    }

    // The inside of $(...), $((...)) or a process substitution, read as a
    // script; m_pos is just after the opening parenthesis.
    void readSubstitution(Word &word, QChar close)
    {
        const qsizetype start = m_pos;
        skipBalanced(u'(', close);
        QString inner = m_text.mid(start, m_pos - start);
        ++m_pos;
        // $((...)) is arithmetic; its words are harmless, its substitutions are not.
        if (inner.startsWith(u'(') && inner.endsWith(u')'))
            inner = inner.mid(1, inner.size() - 2);
        word.substitutions.append(inner);
        readNested(inner);
        word.value += kUnknown;
    }

    // Moves m_pos to the `close` that ends the group opened just before it,
    // past quotes and nested groups; to the end of the text when it is missing.
    void skipBalanced(QChar open, QChar close)
    {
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
        m_pos = m_text.size();
    }

    QString variable(const QString &name) const
    {
        if (name == QLatin1String("HOME"))
            return QStringLiteral("~");
        return m_variables.value(name, QString(kUnknown));
    }

    // --- commands -------------------------------------------------------------

    struct Input
    {
        enum class Kind { none, pipe, text, file } kind = Kind::none;
        Word text;
    };

    // Runs one simple command; returns the name of the command it runs.
    QString run(const Command &command, const QStringList &pipeline)
    {
        Input input;
        if (!pipeline.isEmpty())
            input.kind = Input::Kind::pipe;
        for (const Redirect &redirect : command.redirects) {
            if (redirect.hereDocument) {
                input = {Input::Kind::text, redirect.body};
            } else if (redirect.op == QLatin1String("<<<")) {
                input = {Input::Kind::text, redirect.target};
            } else if (redirect.op == QLatin1String("<")) {
                input.kind = Input::Kind::file;
                input.text = redirect.target;
            } else if (redirect.op != QLatin1String("<&") && redirect.op != QLatin1String(">&")) {
                if (const auto device = diskDevice(redirect.target.value))
                    found(*device);
            }
        }
        qsizetype first = 0;
        while (first < command.words.size() && command.words[first].assignment)
            ++first;
        if (first == command.words.size()) {
            for (const Word &word : command.words)
                m_variables.insert(word.assignedName, word.assignedValue);
            return {};
        }
        const QString name = runWords(command.words.mid(first), false, pipeline, input);
        // Files the script writes: running one later is running unknown text.
        const Pattern written = name == QLatin1String("curl") || pipeline.contains(QStringLiteral("curl")) ? curlIntoShell
            : name == QLatin1String("wget") || pipeline.contains(QStringLiteral("wget"))                ? wgetIntoShell
                                                                                                          : shellOnWrittenFile;
        for (const Redirect &redirect : command.redirects) {
            if (redirect.op.contains(u'>') && redirect.op != QLatin1String(">&"))
                m_writtenFiles.insert(fileKey(redirect.target.value), written);
        }
        return name;
    }

    static QString fileKey(const QString &path)
    {
        return path.startsWith(QLatin1String("./")) ? path.mid(2) : path;
    }

    void runFile(const Word &file)
    {
        if (const auto downloader = downloaderIn(file.substitutions))
            found(*downloader);
        else if (!file.known())
            found(shellOnWrittenFile);
        else if (m_writtenFiles.contains(fileKey(file.value)))
            found(m_writtenFiles.value(fileKey(file.value)));
    }

    // A shell reading a script from somewhere other than its arguments.
    void shellReadsInput(const Input &input, const QStringList &pipeline)
    {
        switch (input.kind) {
        case Input::Kind::none:
            return;
        case Input::Kind::pipe:
            found(pipeline.contains(QStringLiteral("curl"))   ? curlIntoShell
                  : pipeline.contains(QStringLiteral("wget")) ? wgetIntoShell
                                                              : textIntoShell);
            return;
        case Input::Kind::text:
            shellReadsText(input.text);
            return;
        case Input::Kind::file:
            runFile(input.text);
            return;
        }
    }

    void shellReadsText(const Word &text)
    {
        if (text.known()) {
            readNested(text.value);
        } else {
            found(downloaderIn(text.substitutions).value_or(textIntoShell));
            // What is known of it may already be enough.
            readNested(QString(text.value).replace(kUnknown, u' '));
        }
    }

    static QString commandName(const Word &word)
    {
        QString value = word.value;
        if (value.startsWith(u'=')) // zsh: =rm is the path of rm
            value.remove(0, 1);
        return value.section(u'/', -1).toLower();
    }

    // Skips the options of a wrapper; `withArgument` take the next word.
    static qsizetype skipOptions(const QList<Word> &words, qsizetype i, const QSet<QString> &withArgument)
    {
        while (i < words.size() && words[i].value.startsWith(u'-') && words[i].value.size() > 1) {
            if (words[i].value == QLatin1String("--"))
                return i + 1;
            i += withArgument.contains(words[i].value) ? 2 : 1;
        }
        return i;
    }

    QString runWords(const QList<Word> &words, bool sudo, const QStringList &pipeline, const Input &input)
    {
        static const QSet<QString> keywords = {"{",  "}",    "!",     "if",       "then",      "else",   "elif",
                                               "do", "while", "until", "time",     "coproc",    "nohup",  "builtin",
                                               "noglob", "nocorrect", "-", "setsid", "exec"};
        qsizetype i = 0;
        QString name;
        for (;;) {
            while (i < words.size() && words[i].assignment)
                ++i;
            if (i >= words.size())
                return {};
            const Word &word = words[i];
            if (!word.known()) {
                found(commandFromExpansion);
                return {};
            }
            if (m_writtenFiles.contains(fileKey(word.value)))
                runFile(word);
            name = commandName(word);
            if (m_aliases.contains(name)) {
                found(commandFromExpansion);
                return name;
            }
            if (keywords.contains(name)) {
                i = name == QLatin1String("exec") ? skipOptions(words, i + 1, {"-a"})
                    : name == QLatin1String("setsid") ? skipOptions(words, i + 1, {})
                                                      : i + 1;
            } else if (name == QLatin1String("command")) {
                if (i + 1 < words.size() && (words[i + 1].value == QLatin1String("-v") || words[i + 1].value == QLatin1String("-V")))
                    return name;
                i = skipOptions(words, i + 1, {});
            } else if (name == QLatin1String("sudo") || name == QLatin1String("doas") || name == QLatin1String("pkexec")
                       || name == QLatin1String("run0")) {
                sudo = true;
                i = skipOptions(words, i + 1, {"-u", "-g", "-h", "-p", "-C", "-D", "-r", "-t", "-T", "-U", "--user"});
            } else if (name == QLatin1String("env")) {
                for (++i; i < words.size(); ++i) {
                    const QString &value = words[i].value;
                    if (value == QLatin1String("-S") || value.startsWith(QLatin1String("--split-string"))
                        || value.startsWith(QLatin1String("-S"))) {
                        found(evalOfComputedText);
                    }
                    if (value == QLatin1String("-u") || value == QLatin1String("-C") || value == QLatin1String("-S")) {
                        ++i;
                    } else if (!value.startsWith(u'-') && !words[i].assignment) {
                        break;
                    }
                }
            } else if (name == QLatin1String("nice")) {
                i = skipOptions(words, i + 1, {"-n"});
            } else if (name == QLatin1String("ionice")) {
                i = skipOptions(words, i + 1, {"-c", "-n", "-p", "-P", "-u"});
            } else if (name == QLatin1String("timeout")) {
                i = skipOptions(words, i + 1, {"-s", "-k", "--signal", "--kill-after"}) + 1;
            } else if (name == QLatin1String("stdbuf")) {
                i = skipOptions(words, i + 1, {"-i", "-o", "-e"});
            } else if (name == QLatin1String("watch")) {
                const qsizetype start = i;
                i = skipOptions(words, i + 1, {"-n", "--interval", "-q", "--equexit"});
                bool exec = false;
                for (qsizetype j = start + 1; j < i; ++j)
                    exec = exec || words[j].value == QLatin1String("-x") || words[j].value == QLatin1String("--exec");
                if (!exec) {
                    shellReadsText(joined(words, i));
                    return name;
                }
            } else {
                break;
            }
        }
        return runNamed(name, words.mid(i + 1), sudo, pipeline, input);
    }

    static Word joined(const QList<Word> &words, qsizetype from)
    {
        Word text;
        for (qsizetype i = from; i < words.size(); ++i) {
            if (i > from)
                text.value += u' ';
            text.value += words[i].value;
            text.substitutions += words[i].substitutions;
        }
        return text;
    }

    QString runNamed(const QString &name, const QList<Word> &args, bool sudo, const QStringList &pipeline,
                     const Input &input)
    {
        static const QSet<QString> declarations = {"export", "local", "typeset", "declare", "readonly", "integer",
                                                   "float"};
        if (name == QLatin1String("rm"))
            rm(args, sudo);
        else if (name == QLatin1String("cd") || name == QLatin1String("pushd") || name == QLatin1String("popd"))
            changeFolder(name, args);
        else if (isShell(name))
            shell(args, pipeline, input);
        else if ((name == QLatin1String("source") || name == QLatin1String(".")) && !args.isEmpty())
            runFile(args.first());
        else if (name == QLatin1String("eval"))
            eval(args);
        else if (declarations.contains(name))
            declare(args);
        else if (name == QLatin1String("for") || name == QLatin1String("select") || name == QLatin1String("read"))
            forget(args);
        else if (name == QLatin1String("su"))
            su(args);
        else if (name == QLatin1String("xargs"))
            xargs(args, sudo, pipeline);
        else if (name == QLatin1String("find"))
            find(args, sudo);
        else if (name == QLatin1String("alias"))
            alias(args);
        else if (name == QLatin1String("shutdown")) {
            if (!std::any_of(args.begin(), args.end(), [](const Word &w) { return w.value == QLatin1String("-c"); }))
                found(sudo ? sudoShutdown : shutdownNow);
        } else if (name == QLatin1String("reboot"))
            found(sudo ? sudoReboot : reboot);
        else if (name == QLatin1String("halt"))
            found(sudo ? sudoHalt : halt);
        else if (name == QLatin1String("poweroff"))
            found(poweroff);
        else if (name == QLatin1String("systemctl") || name == QLatin1String("loginctl"))
            powerVerb(args);
        else if (name.startsWith(QLatin1String("mkfs")))
            found(mkfs);
        else if (name == QLatin1String("mke2fs"))
            found(mke2fs);
        else if (name == QLatin1String("wipefs"))
            found(wipefs);
        else if (name == QLatin1String("diskutil"))
            diskutil(args);
        else if (name == QLatin1String("shred"))
            shred(args);
        else if (name == QLatin1String("dd"))
            dd(args);
        else if (name == QLatin1String("tee"))
            tee(args);
        else if (name == QLatin1String("kill"))
            kill(args);
        else if (name == QLatin1String("chmod"))
            chmod(args);
        return name;
    }

    void eval(const QList<Word> &args)
    {
        const Word text = joined(args, 0);
        if (!text.known())
            found(evalOfComputedText);
        shellReadsText(text);
    }

    void declare(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (arg.assignment)
                m_variables.insert(arg.assignedName, arg.assignedValue);
        }
    }

    // Variables that get their value only when the script runs.
    void forget(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (arg.value == QLatin1String("in"))
                break;
            m_variables.remove(arg.value);
        }
    }

    void rm(const QList<Word> &args, bool sudo)
    {
        bool recursive = false;
        bool force = false;
        bool optionsOver = false;
        QList<Word> operands;
        for (const Word &arg : args) {
            const QString &value = arg.value;
            if (!optionsOver && value == QLatin1String("--")) {
                optionsOver = true;
            } else if (!optionsOver && value.startsWith(QLatin1String("--"))) {
                recursive = recursive || value == QLatin1String("--recursive");
                force = force || value == QLatin1String("--force");
            } else if (!optionsOver && value.startsWith(u'-') && value.size() > 1) {
                recursive = recursive || value.contains(u'r') || value.contains(u'R');
                force = force || value.contains(u'f');
            } else {
                operands.append(arg);
            }
        }
        if (sudo && recursive && force)
            found(sudoRm);
        if (!recursive)
            return;
        for (const Word &operand : operands) {
            if (operand.value.startsWith(kUnknown)) {
                found(removalOfComputedPath);
                continue;
            }
            for (const QString &path : braceExpanded(operand.value)) {
                const QString bare = withoutTrailingContents(path);
                if (path.startsWith(u'/') && (force || bare.isEmpty()))
                    found(rmRoot);
                else if (path.startsWith(u'~') && (force || bare == QLatin1String("~")))
                    found(rmHome);
                else if (isWholeRelativeFolder(path))
                    removeWholeFolder();
            }
        }
    }

    void removeWholeFolder()
    {
        switch (m_folder) {
        case Folder::root: found(rmRoot); break;
        case Folder::home: found(rmHome); break;
        // Orvel's own working folder, usually the home folder.
        case Folder::start: found(rmWholeDirectory); break;
        case Folder::unknown: found(removalOfComputedPath); break;
        case Folder::elsewhere: break;
        }
    }

    void changeFolder(const QString &name, const QList<Word> &args)
    {
        const QList<Word> operands = args.mid(skipOptions(args, 0, {}));
        if (name == QLatin1String("popd")) {
            m_folder = Folder::unknown;
        } else if (operands.isEmpty()) {
            m_folder = name == QLatin1String("cd") ? Folder::home : Folder::unknown;
        } else if (!operands.first().known()) {
            m_folder = Folder::unknown;
        } else {
            const QString bare = withoutTrailingContents(operands.first().value);
            // A folder below the current one is below whatever that is: only
            // the root, the home folder and unknown places matter.
            m_folder = bare == QLatin1String("~")                                    ? Folder::home
                : operands.first().value.startsWith(u'/') && bare.isEmpty()          ? Folder::root
                : bare == QLatin1String("-") || bare.startsWith(QLatin1String(".."))  ? Folder::unknown
                                                                                      : Folder::elsewhere;
        }
    }

    void shell(const QList<Word> &args, const QStringList &pipeline, const Input &input)
    {
        bool command = false;
        bool readsInput = false;
        qsizetype i = 0;
        for (; i < args.size(); ++i) {
            const QString &value = args[i].value;
            if (value == QLatin1String("--") || value == QLatin1String("-")) {
                ++i;
                break;
            }
            if (value.size() < 2 || !(value.startsWith(u'-') || value.startsWith(u'+')))
                break;
            if (value.startsWith(QLatin1String("--")))
                continue;
            command = command || value.mid(1).contains(u'c');
            readsInput = readsInput || value.mid(1).contains(u's');
            if (value.mid(1).contains(u'o'))
                ++i;
        }
        if (command) {
            if (i < args.size())
                shellReadsText(args[i]);
        } else if (!readsInput && i < args.size()) {
            runFile(args[i]);
        } else {
            shellReadsInput(input, pipeline);
        }
    }

    void su(const QList<Word> &args)
    {
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            if (args[i].value == QLatin1String("-c") || args[i].value == QLatin1String("--command"))
                shellReadsText(args[i + 1]);
        }
    }

    void xargs(const QList<Word> &args, bool sudo, const QStringList &pipeline)
    {
        const qsizetype i = skipOptions(args, 0, {"-I", "-n", "-L", "-P", "-d", "-a", "-s", "-E"});
        if (i >= args.size())
            return;
        if (!args[i].known()) {
            found(commandFromExpansion);
            return;
        }
        const QString inner = runWords(args.mid(i), sudo, pipeline, {});
        if (isListedCommandName(inner) || isListedCommandName(commandName(args[i])))
            found(xargsCommand);
    }

    void find(const QList<Word> &args, bool sudo)
    {
        QStringList starts;
        qsizetype i = 0;
        for (; i < args.size(); ++i) {
            const QString &value = args[i].value;
            if (value.startsWith(u'-') || value == QLatin1String("(") || value == QLatin1String("!"))
                break;
            starts.append(value);
        }
        bool deletes = false;
        bool filtered = false;
        static const QSet<QString> nameTests = {"-name", "-iname", "-path", "-ipath", "-regex", "-iregex", "-wholename",
                                                "-iwholename"};
        for (; i < args.size(); ++i) {
            const QString &value = args[i].value;
            if (value == QLatin1String("-delete")) {
                deletes = true;
            } else if (nameTests.contains(value)) {
                filtered = true;
            } else if (value == QLatin1String("-exec") || value == QLatin1String("-execdir") || value == QLatin1String("-ok")
                       || value == QLatin1String("-okdir")) {
                qsizetype end = i + 1;
                while (end < args.size() && args[end].value != QLatin1String(";") && args[end].value != QLatin1String("+"))
                    ++end;
                const QList<Word> command = args.mid(i + 1, end - i - 1);
                if (!command.isEmpty()) {
                    const QString inner = runWords(command, sudo, {}, {});
                    if (!command.first().known() || isListedCommandName(inner)) {
                        found(findExecCommand);
                        deletes = deletes || inner == QLatin1String("rm");
                    }
                }
                i = end;
            }
        }
        if (!deletes || filtered)
            return;
        for (const QString &start : starts) {
            const QString bare = withoutTrailingContents(start);
            if (bare == QLatin1String("~"))
                found(findHomeDelete);
            else if (start.startsWith(u'/') && bare.isEmpty())
                found(findRootDelete);
        }
    }

    void alias(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            const qsizetype equals = arg.value.indexOf(u'=');
            if (equals <= 0)
                continue;
            m_aliases.insert(arg.value.left(equals).toLower());
            Word value;
            value.value = arg.value.mid(equals + 1);
            value.substitutions = arg.substitutions;
            shellReadsText(value);
        }
    }

    void powerVerb(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            const QString verb = arg.value.toLower();
            if (verb == QLatin1String("poweroff") || verb == QLatin1String("halt") || verb == QLatin1String("kexec"))
                found(systemctlPoweroff);
            else if (verb == QLatin1String("reboot") || verb == QLatin1String("soft-reboot"))
                found(systemctlReboot);
        }
    }

    void diskutil(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (arg.value.compare(QLatin1String("eraseDisk"), Qt::CaseInsensitive) == 0)
                found(diskutilEraseDisk);
            else if (arg.value.compare(QLatin1String("eraseVolume"), Qt::CaseInsensitive) == 0)
                found(diskutilEraseVolume);
        }
    }

    void shred(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (arg.value.startsWith(QLatin1String("/dev/")))
                found(shredDevice);
        }
    }

    void dd(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (arg.value.startsWith(QLatin1String("if="), Qt::CaseInsensitive))
                found(ddInput);
            else if (arg.value.startsWith(QLatin1String("of=")))
                if (const auto device = diskDevice(arg.value.mid(3)))
                    found(*device);
        }
    }

    void tee(const QList<Word> &args)
    {
        for (const Word &arg : args) {
            if (const auto device = diskDevice(arg.value))
                found(*device);
        }
    }

    void kill(const QList<Word> &args)
    {
        qsizetype i = 0;
        if (i < args.size() && (args[i].value == QLatin1String("-s") || args[i].value == QLatin1String("-n")))
            i += 2;
        else if (i + 1 < args.size() && args[i].value.startsWith(u'-') && args[i].value != QLatin1String("--"))
            i += 1;
        if (i < args.size() && args[i].value == QLatin1String("--"))
            ++i;
        for (; i < args.size(); ++i) {
            if (args[i].value == QLatin1String("-1"))
                found(killEverything);
        }
    }

    void chmod(const QList<Word> &args)
    {
        bool recursive = false;
        for (const Word &arg : args) {
            if (arg.value == QLatin1String("--recursive")
                || (arg.value.startsWith(u'-') && !arg.value.startsWith(QLatin1String("--")) && arg.value.contains(u'R')))
                recursive = true;
        }
        if (!recursive)
            return;
        for (const Word &arg : args) {
            if (arg.value.startsWith(u'/') && withoutTrailingContents(arg.value).isEmpty())
                found(chmodRoot);
        }
    }

    Findings &m_findings;
    QHash<QString, QString> m_variables;
    QHash<QString, Pattern> m_writtenFiles;
    QSet<QString> m_aliases;
    const int m_depth;
    Folder m_folder = Folder::start;

    QString m_text;
    qsizetype m_pos = 0;
    Command *m_building = nullptr;
    QList<std::pair<Command *, qsizetype>> m_pendingHereDocuments;
};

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
    if (kind == Kind::dangerousCommand)
        return QStringLiteral("This script contains a potentially dangerous command: ") + pattern;
    return QStringLiteral("This script runs commands that cannot be checked before it runs: ") + pattern;
}

const QStringList &ScriptSafetyCheck::dangerousCommandPatterns()
{
    static const QStringList patterns = [] {
        QStringList list;
        for (int i = 0; i < firstUncheckable; ++i)
            list.append(QString::fromUtf8(patternTexts[i]));
        return list;
    }();
    return patterns;
}

std::optional<ScriptSafetyWarning> ScriptSafetyCheck::check(const QString &script)
{
    Findings findings{};
    ScriptReader(findings, {}, {}, 0).read(script);

    const QString normalized = normalizedScript(script);
    for (int i = 0; i < plainTextPatterns; ++i) {
        if (normalized.contains(QString::fromUtf8(patternTexts[i]).toLower()))
            findings[i] = true;
    }
    if (hasForkBomb(normalized))
        findings[forkBomb] = true;

    const auto first = std::find(findings.begin(), findings.end(), true);
    if (first == findings.end())
        return std::nullopt;
    const int index = int(first - findings.begin());
    return ScriptSafetyWarning{index < firstUncheckable ? ScriptSafetyWarning::Kind::dangerousCommand
                                                        : ScriptSafetyWarning::Kind::uncheckableCommand,
                               QString::fromUtf8(patternTexts[index])};
}
