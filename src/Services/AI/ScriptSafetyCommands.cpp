#include "Services/AI/ScriptSafetyReader.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>

// What each command the reader meets does, as far as the safety check
// cares: removals, writes, downloads, code handed to another program,
// signals, scheduled jobs, and the commands that wrap another one.

namespace ScriptSafety {

namespace {

// At most this many words come out of one brace expansion, and only words
// up to this length are expanded.
constexpr int kMaxBraceWords = 64;
constexpr qsizetype kMaxBraceWordLength = 4096;

bool isShell(const QString &name)
{
    static const QSet<QString> shells = {"sh",  "bash", "zsh",  "dash", "ksh", "mksh", "rbash",
                                         "ash", "hush", "fish", "csh",  "tcsh", "yash", "posh"};
    return shells.contains(name);
}

// python3.11 -> python, perl5.36 -> perl, php8.2 -> php, nodejs -> node.
QString interpreterFamily(const QString &name)
{
    static const QRegularExpression versioned(QStringLiteral("^([a-z]+?)[0-9.]*$"));
    const QRegularExpressionMatch match = versioned.match(name);
    QString family = match.hasMatch() ? match.captured(1) : name;
    if (family == QLatin1String("nodejs") || family == QLatin1String("bun"))
        family = QStringLiteral("node");
    if (family == QLatin1String("pypy"))
        family = QStringLiteral("python");
    if (family == QLatin1String("luajit"))
        family = QStringLiteral("lua");
    if (family == QLatin1String("powershell"))
        family = QStringLiteral("pwsh");
    if (family == QLatin1String("wish"))
        family = QStringLiteral("tclsh");
    return family;
}

bool isInterpreter(const QString &name)
{
    static const QSet<QString> families = {"python", "perl",  "ruby",   "node",   "deno",  "php",   "lua",
                                           "tclsh",  "expect", "rscript", "r",    "julia", "guile", "racket",
                                           "pwsh",   "groovy", "scala",  "irb",   "ghci",  "runghc", "runhaskell",
                                           "swift",  "osascript", "gjs", "cjs",   "qjs",   "jshell", "elixir",
                                           "erl",    "escript", "sbcl",  "clisp",  "ecl",   "gst",   "pike"};
    return families.contains(interpreterFamily(name.toLower()));
}

bool isAwk(const QString &name)
{
    return name == QLatin1String("awk") || name == QLatin1String("gawk") || name == QLatin1String("mawk")
        || name == QLatin1String("nawk") || name == QLatin1String("busybox-awk");
}

bool isEditor(const QString &name)
{
    static const QSet<QString> editors = {"vim", "vi", "nvim", "ex", "view", "gvim", "vimdiff", "rvim",
                                          "emacs", "emacsclient", "gdb", "ed"};
    return editors.contains(name);
}

bool isTerminal(const QString &name)
{
    static const QSet<QString> terminals = {"xterm",     "uxterm",        "gnome-terminal", "x-terminal-emulator",
                                            "konsole",   "xfce4-terminal", "mate-terminal", "lxterminal",
                                            "qterminal", "terminator",    "tilix",          "urxvt",
                                            "rxvt",      "st",            "kitty",          "alacritty",
                                            "foot",      "wezterm",       "sakura",         "terminology",
                                            "guake",     "tilda",         "eterm",          "aterm",
                                            "deepin-terminal", "cool-retro-term"};
    return terminals.contains(name);
}

bool isTrash(const QString &name)
{
    return name == QLatin1String("gio") || name == QLatin1String("trash-put") || name == QLatin1String("trash")
        || name == QLatin1String("gvfs-trash") || name == QLatin1String("gvfs-rm") || name.startsWith(QLatin1String("kioclient"))
        || name == QLatin1String("trash-rm");
}

// Commands that do harm through xargs or find -exec.
bool isListedCommandName(const QString &name)
{
    static const QSet<QString> names = {"rm",      "shred",   "dd",       "wipefs",  "mke2fs",   "shutdown", "reboot",
                                        "halt",    "poweroff", "systemctl", "kill",  "chmod",    "chown",    "sudo",
                                        "doas",    "pkexec",  "eval",     "source",  ".",        "diskutil", "truncate",
                                        "unlink",  "xargs",   "find",     "env",     "pkill",    "killall",  "loginctl",
                                        "crontab", "at",      "batch",    "systemd-run", "ssh",  "busybox",  "parallel"};
    return names.contains(name) || name.startsWith(QLatin1String("mkfs")) || isShell(name) || isInterpreter(name)
        || isTrash(name) || isAwk(name);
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

// The words a brace expansion makes of `text` ({a,b} alternatives only).
QStringList braceExpanded(const QString &text)
{
    if (text.size() > kMaxBraceWordLength || !text.contains(u'{'))
        return {text};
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

// A name or a path pattern that picks some files, not about all of them.
bool hasLiteral(const QString &pattern)
{
    return std::any_of(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool isOption(const Word &word)
{
    return word.value.size() > 1 && word.value.startsWith(u'-');
}

// The processes a session cannot lose: Orvel, the display server, the
// desktop, the session's own managers, the shells.
const QStringList &sessionProcesses()
{
    static const QStringList names = {
        "orvel",        "Xorg",          "X",             "Xvfb",           "Xwayland",     "gnome-shell",
        "gnome-session-binary", "gnome-session", "plasmashell", "kwin_x11",  "kwin_wayland", "ksmserver",
        "openbox",      "xfwm4",         "xfce4-session", "lxsession",      "mate-session", "cinnamon",
        "cinnamon-session", "i3",        "awesome",       "systemd",        "dbus-daemon",  "dbus-broker",
        "pulseaudio",   "pipewire",      "wireplumber",   "sshd",           "login",        "gdm",
        "gdm-x-session", "lightdm",      "sddm",          "xinit",          "zsh",          "bash",
        "sh",           "dash",          "fish",          "init",           "Xsession",     "xfdesktop",
        "gnome-keyring-daemon", "at-spi-bus-launcher"};
    return names;
}

const QStringList &sessionCommandLines()
{
    static const QStringList lines = {
        "/usr/bin/orvel", "/usr/lib/xorg/Xorg :0 -seat seat0", "/usr/bin/gnome-shell", "openbox --startup",
        "/usr/bin/zsh", "/bin/bash --login", "/sbin/init splash", "/lib/systemd/systemd --user",
        "/usr/bin/pulseaudio --daemonize=no", "/usr/bin/pipewire", "/usr/bin/dbus-daemon --session",
        "/usr/bin/startplasma-x11", "/usr/bin/xfce4-session"};
    return lines;
}

QString urlFileName(const QString &value)
{
    const QUrl url(value);
    return url.isValid() ? url.fileName() : QString();
}

} // namespace

// --- running a simple command -----------------------------------------------------

QString ScriptReader::run(const Command &command, const Context &context, const Pipeline &pipeline)
{
    Input input;
    if (pipeline.length > 0) {
        input.kind = Input::Kind::pipe;
        input.download = pipeline.download;
    }
    for (const Redirect &redirect : command.redirects) {
        if (redirect.hereDocument) {
            input.kind = Input::Kind::text;
            input.text = redirect.body;
        } else if (redirect.op == QLatin1String("<<<")) {
            input.kind = Input::Kind::text;
            input.text = redirect.target;
        } else if (redirect.op == QLatin1String("<")) {
            input.kind = Input::Kind::file;
            input.text = redirect.target;
        } else if (redirect.op == QLatin1String("<&")
                   || (redirect.op == QLatin1String(">&")
                       && (redirect.target.value == QLatin1String("-")
                           || std::all_of(redirect.target.value.cbegin(), redirect.target.value.cend(),
                                          [](QChar c) { return c.isDigit(); })))) {
            // A copy of a descriptor.
        } else if (const auto device = diskDevice(redirect.target.value)) {
            found(*device);
        } else {
            write(redirect.target.value);
        }
    }
    const QList<Word> &words = command.words;
    qsizetype first = 0;
    while (first < words.size() && words[first].assignment)
        ++first;
    if (first == words.size()) {
        for (const Word &word : words)
            assign(word.assignedName, word.assignedValue, context);
        return {};
    }
    const QString name = runWords(words.mid(first), false, input, context);
    // Files the script writes: running one later is running unknown text.
    const Pattern written = name == QLatin1String("curl") || pipeline.download == curlIntoShell ? curlIntoShell
        : name == QLatin1String("wget") || pipeline.download == wgetIntoShell                  ? wgetIntoShell
                                                                                                : shellOnWrittenFile;
    for (const Redirect &redirect : command.redirects) {
        if (redirect.op.contains(u'>') && redirect.op != QLatin1String(">&"))
            m_shared.writtenFiles.insert(fileKey(redirect.target.value), written);
    }
    return name;
}

QString ScriptReader::fileKey(const QString &path)
{
    return path.startsWith(QLatin1String("./")) ? path.mid(2) : path;
}

QString ScriptReader::commandName(const Word &word)
{
    QString value = word.value;
    if (value.startsWith(u'=')) // zsh: =rm is the path of rm
        value.remove(0, 1);
    return value.section(u'/', -1).toLower();
}

// Skips the options of a wrapper; `withArgument` take the next word.
qsizetype ScriptReader::skipOptions(const QList<Word> &words, qsizetype i, const QSet<QString> &withArgument)
{
    while (i < words.size() && isOption(words[i])) {
        if (words[i].value == QLatin1String("--"))
            return i + 1;
        i += withArgument.contains(words[i].value) ? 2 : 1;
    }
    return i;
}

Word ScriptReader::joined(const QList<Word> &words, qsizetype from)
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

QString ScriptReader::runWords(const QList<Word> &words, bool sudo, const Input &input, const Context &context)
{
    static const QSet<QString> keywords = {"{",      "}",       "!",         "if",   "then",   "else", "elif",
                                           "do",     "while",   "until",     "time", "coproc", "nohup", "builtin",
                                           "noglob", "nocorrect", "-",       "setsid", "exec", "busybox", "toybox",
                                           "dbus-run-session", "dbus-launch", "catchsegv", "torsocks", "xvfb-run",
                                           "unbuffer", "chronic", "ifne", "sg", "fakeroot", "proot", "firejail",
                                           "bwrap", "unshare", "nsenter", "setpriv"};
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
        const QString key = fileKey(word.value);
        if (word.value.contains(u'/') && m_shared.writtenFiles.contains(key))
            runFile(word);
        name = commandName(word);
        if (m_aliases.contains(name)) {
            found(commandFromExpansion);
            return name;
        }
        if (m_functions.contains(name)) {
            // What it does was read where it was defined; it may change the
            // folder again.
            if (m_functionsChangeFolder)
                setPlaces({QString(kUnknown)}, true, context);
            return name;
        }
        if (keywords.contains(name)) {
            i = name == QLatin1String("exec")        ? skipOptions(words, i + 1, {"-a"})
                : name == QLatin1String("xvfb-run")  ? skipOptions(words, i + 1, {"-n", "-s", "-f", "-e", "-p", "--server-num", "--server-args"})
                : name == QLatin1String("firejail") || name == QLatin1String("bwrap") || name == QLatin1String("unshare")
                        || name == QLatin1String("nsenter") || name == QLatin1String("setpriv")
                        || name == QLatin1String("setsid") || name == QLatin1String("dbus-run-session")
                        || name == QLatin1String("fakeroot") || name == QLatin1String("proot")
                    ? skipOptions(words, i + 1, {"--bind", "--ro-bind", "--config-file", "-t", "-n", "-w", "-b", "-r"})
                : name == QLatin1String("sg") ? i + 2
                                              : i + 1;
        } else if (name == QLatin1String("command")) {
            if (i + 1 < words.size() && (words[i + 1].value == QLatin1String("-v") || words[i + 1].value == QLatin1String("-V")))
                return name;
            i = skipOptions(words, i + 1, {});
        } else if (name == QLatin1String("sudo") || name == QLatin1String("doas") || name == QLatin1String("pkexec")
                   || name == QLatin1String("run0")) {
            sudo = true;
            i = skipOptions(words, i + 1,
                            {"-u", "-g", "-h", "-p", "-C", "-D", "-r", "-t", "-T", "-U", "--user", "--group", "--chdir"});
        } else if (name == QLatin1String("runuser")) {
            sudo = true;
            const qsizetype start = i + 1;
            i = skipOptions(words, start, {"-u", "-g", "-G", "--user", "--group", "-s", "--shell", "-w"});
            for (qsizetype j = start; j + 1 < words.size() && j < i; ++j) {
                if (words[j].value == QLatin1String("-c") || words[j].value == QLatin1String("--command")) {
                    shellReadsText(words[j + 1]);
                    return name;
                }
            }
        } else if (name == QLatin1String("env")) {
            for (++i; i < words.size(); ++i) {
                const QString &value = words[i].value;
                if (value.startsWith(QLatin1String("-S")) || value.startsWith(QLatin1String("--split-string")))
                    found(evalOfComputedText);
                if (value == QLatin1String("-u") || value == QLatin1String("-C") || value == QLatin1String("-S")
                    || value == QLatin1String("--unset") || value == QLatin1String("--chdir")) {
                    ++i;
                } else if (!value.startsWith(u'-') && !words[i].assignment && !value.contains(u'=')) {
                    break;
                }
            }
        } else if (name == QLatin1String("nice")) {
            i = skipOptions(words, i + 1, {"-n", "--adjustment"});
        } else if (name == QLatin1String("ionice")) {
            i = skipOptions(words, i + 1, {"-c", "-n", "-p", "-P", "-u"});
        } else if (name == QLatin1String("timeout")) {
            i = skipOptions(words, i + 1, {"-s", "-k", "--signal", "--kill-after"}) + 1;
        } else if (name == QLatin1String("stdbuf")) {
            i = skipOptions(words, i + 1, {"-i", "-o", "-e"});
        } else if (name == QLatin1String("taskset") || name == QLatin1String("chrt")) {
            const qsizetype after = skipOptions(words, i + 1, {});
            const bool list = std::any_of(words.begin() + i + 1, words.begin() + after, [](const Word &w) {
                return w.value.contains(u'p');
            });
            i = list ? words.size() : after + 1;
        } else if (name == QLatin1String("chroot")) {
            sudo = true;
            i = skipOptions(words, i + 1, {"--userspec", "--groups"}) + 1;
        } else if (name == QLatin1String("strace") || name == QLatin1String("ltrace")) {
            i = skipOptions(words, i + 1, {"-o", "-e", "-p", "-s", "-u", "-E", "-P", "-a", "-b", "-I", "-O", "-S", "-X"});
        } else if (name == QLatin1String("flock")) {
            const qsizetype start = i + 1;
            i = skipOptions(words, start, {"-w", "--timeout", "-E", "--conflict-exit-code"}) + 1;
            if (i < words.size() && (words[i].value == QLatin1String("-c") || words[i].value == QLatin1String("--command"))) {
                if (i + 1 < words.size())
                    shellReadsText(words[i + 1]);
                return name;
            }
        } else if (name == QLatin1String("proxychains") || name == QLatin1String("proxychains4")) {
            i = skipOptions(words, i + 1, {"-f"});
        } else if (name == QLatin1String("systemd-run")) {
            // The command runs apart from the script, perhaps later.
            found(scheduledJob);
            i = skipOptions(words, i + 1,
                            {"-p", "--property", "-u", "--unit", "-E", "--setenv", "--description", "--slice",
                             "--on-active", "--on-boot", "--on-startup", "--on-unit-active", "--on-unit-inactive",
                             "--on-calendar", "--timer-property", "-M", "--machine", "-H", "--host",
                             "--working-directory", "--uid", "--gid", "--nice", "--path-property",
                             "--socket-property", "--service-type", "-d"});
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
    return runNamed(name, words.mid(i + 1), sudo, input, context);
}

QString ScriptReader::runNamed(const QString &name, const QList<Word> &args, bool sudo, const Input &input,
                               const Context &context)
{
    static const QSet<QString> declarations = {"export", "local", "typeset", "declare", "readonly", "integer",
                                               "float"};
    static const QSet<QString> readers = {"read", "mapfile", "readarray", "getopts", "select", "vared", "zparseopts"};
    if (name == QLatin1String("rm"))
        rm(args, sudo);
    else if (name == QLatin1String("cd") || name == QLatin1String("pushd") || name == QLatin1String("popd")
             || name == QLatin1String("chdir"))
        changeFolder(name, args, context);
    else if (isShell(name))
        shell(args, input);
    else if ((name == QLatin1String("source") || name == QLatin1String(".")) && !args.isEmpty())
        runFile(args.first());
    else if (name == QLatin1String("eval"))
        eval(args);
    else if (declarations.contains(name))
        declare(name, args, context);
    else if (readers.contains(name) || name == QLatin1String("for"))
        forget(args, context);
    else if (name == QLatin1String("printf")) {
        for (qsizetype i = 0; i + 1 < args.size() && isOption(args[i]); ++i) {
            if (args[i].value == QLatin1String("-v"))
                forgetVariable(args[i + 1].value, context);
        }
    } else if (name == QLatin1String("unset")) {
        if (!std::any_of(args.begin(), args.end(), [](const Word &w) { return w.value == QLatin1String("-f"); })) {
            for (const Word &arg : args) {
                if (!isOption(arg))
                    assign(arg.value, QString(), context);
            }
        }
    } else if (name == QLatin1String("set") || name == QLatin1String("setopt") || name == QLatin1String("unsetopt"))
        setOptions(name, args);
    else if (name == QLatin1String("su"))
        su(args);
    else if (name == QLatin1String("xargs") || name == QLatin1String("parallel"))
        xargs(args, sudo);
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
    else if (name == QLatin1String("systemctl"))
        systemctl(args);
    else if (name == QLatin1String("loginctl"))
        loginctl(args);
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
    else if (name == QLatin1String("tee") || name == QLatin1String("sponge"))
        tee(args);
    else if (name == QLatin1String("kill"))
        kill(args);
    else if (name == QLatin1String("pkill") || name == QLatin1String("killall") || name == QLatin1String("killall5")
             || name == QLatin1String("skill"))
        killByName(name, args);
    else if (name == QLatin1String("chmod"))
        chmod(args);
    else if (isTrash(name))
        trash(name, args);
    else if (isAwk(name))
        awk(args, input);
    else if (name == QLatin1String("sed") || name == QLatin1String("gsed"))
        sed(args);
    else if (isEditor(name))
        editor(args);
    else if (isInterpreter(name))
        interpreter(name, args, input);
    else if (name == QLatin1String("cp") || name == QLatin1String("mv") || name == QLatin1String("install")
             || name == QLatin1String("ln") || name == QLatin1String("rsync") || name == QLatin1String("desktop-file-install"))
        copy(name, args);
    else if (name == QLatin1String("curl") || name == QLatin1String("wget"))
        download(name, args);
    else if (name == QLatin1String("crontab"))
        crontab(args, input);
    else if (name == QLatin1String("at") || name == QLatin1String("batch"))
        at(args, input);
    else if (isTerminal(name))
        terminal(args);
    else if (name == QLatin1String("ssh") || name == QLatin1String("rsh") || name == QLatin1String("machinectl")) {
        const qsizetype i = skipOptions(args, 0, {"-p", "-i", "-l", "-o", "-F", "-J", "-L", "-R", "-D", "-b", "-c",
                                                  "-E", "-e", "-I", "-m", "-O", "-Q", "-S", "-W", "-w", "-B", "-M"});
        if (args.size() - i >= 2)
            found(remoteCommand);
    } else if (name == QLatin1String("openbox")) {
        if (std::any_of(args.begin(), args.end(), [](const Word &w) { return w.value == QLatin1String("--exit"); }))
            found(endSession);
    }
    return name;
}

// --- shells and nested scripts ---------------------------------------------------

void ScriptReader::runFile(const Word &file, Pattern unknownFile)
{
    if (const auto downloader = downloaderIn(file.substitutions)) {
        found(*downloader);
        return;
    }
    if (!file.known()) {
        found(unknownFile);
        return;
    }
    const QString key = fileKey(file.value);
    if (m_shared.writtenFiles.contains(key))
        found(m_shared.writtenFiles.value(key));
    else if (m_shared.unnamedDownload && !file.value.startsWith(u'/') && !file.value.startsWith(u'~'))
        found(shellOnWrittenFile);
}

// A shell reading a script from somewhere other than its arguments.
void ScriptReader::shellReadsInput(const Input &input, Pattern fromText)
{
    switch (input.kind) {
    case Input::Kind::none:
        return;
    case Input::Kind::pipe:
        found(input.download.value_or(fromText));
        return;
    case Input::Kind::text:
        if (fromText == textIntoShell)
            shellReadsText(input.text);
        else
            found(fromText);
        return;
    case Input::Kind::file:
        runFile(input.text, fromText == textIntoShell ? shellOnWrittenFile : fromText);
        return;
    }
}

void ScriptReader::shellReadsText(const Word &text)
{
    if (!budget().expand(0, text.value.size()))
        found(wordTooLong);
    if (text.known()) {
        readNested(text.value);
    } else {
        found(downloaderIn(text.substitutions).value_or(textIntoShell));
        // What is known of it may already be enough.
        readNested(QString(text.value).replace(kUnknown, u' '));
    }
}

void ScriptReader::shell(const QList<Word> &args, const Input &input)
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
        if (value == QLatin1String("--rcfile") || value == QLatin1String("--init-file")) {
            ++i;
            continue;
        }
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
        shellReadsInput(input);
    }
}

void ScriptReader::su(const QList<Word> &args)
{
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i].value == QLatin1String("-c") || args[i].value == QLatin1String("--command"))
            shellReadsText(args[i + 1]);
    }
}

void ScriptReader::eval(const QList<Word> &args)
{
    const Word text = joined(args, 0);
    if (!budget().expand(0, text.value.size())) {
        found(wordTooLong);
        return;
    }
    if (text.known()) {
        readInPlace(text.value);
        return;
    }
    found(evalOfComputedText);
    if (const auto downloader = downloaderIn(text.substitutions))
        found(*downloader);
    readInPlace(QString(text.value).replace(kUnknown, u' '));
}

void ScriptReader::xargs(const QList<Word> &args, bool sudo)
{
    const qsizetype i = skipOptions(args, 0, {"-I", "-n", "-L", "-P", "-d", "-a", "-s", "-E", "-j", "--jobs"});
    if (i >= args.size())
        return;
    if (!args[i].known()) {
        found(commandFromExpansion);
        return;
    }
    const QString inner = runWords(args.mid(i), sudo, {}, {});
    if (isListedCommandName(inner) || isListedCommandName(commandName(args[i])))
        found(xargsCommand);
}

void ScriptReader::alias(const QList<Word> &args)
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

void ScriptReader::terminal(const QList<Word> &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (value.startsWith(QLatin1String("--command=")) || value.startsWith(QLatin1String("--execute="))) {
            Word text = args[i];
            text.value = value.mid(value.indexOf(u'=') + 1);
            shellReadsText(text);
            return;
        }
        if (value == QLatin1String("-e") || value == QLatin1String("-x") || value == QLatin1String("--")
            || value == QLatin1String("--command") || value == QLatin1String("--execute")
            || value == QLatin1String("--exec") || value == QLatin1String("start")) {
            const QList<Word> rest = args.mid(i + 1);
            if (rest.size() == 1)
                shellReadsText(rest.first());
            else if (!rest.isEmpty())
                runWords(rest, false, {}, {});
            return;
        }
    }
}

// --- variables and options ----------------------------------------------------------

void ScriptReader::declare(const QString &name, const QList<Word> &args, const Context &context)
{
    bool array = false;
    for (const Word &arg : args) {
        if (isOption(arg) || arg.value.startsWith(u'+')) {
            array = array || arg.value.contains(u'a') || arg.value.contains(u'A');
            continue;
        }
        if (arg.assignment)
            assign(arg.assignedName, array || arg.array ? QString(kUnknown) : arg.assignedValue, context);
        else if (array || name == QLatin1String("local") || name == QLatin1String("typeset"))
            forgetVariable(arg.value, context);
    }
}

// Variables that get their value only when the script runs.
void ScriptReader::forget(const QList<Word> &args, const Context &context)
{
    static const QRegularExpression variableName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const Word &arg : args) {
        if (arg.value == QLatin1String("in"))
            break;
        if (arg.value.contains(variableName))
            forgetVariable(arg.value, context);
    }
}

void ScriptReader::setOptions(const QString &name, const QList<Word> &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        const QString option = value.toLower().remove(u'_');
        if (name == QLatin1String("setopt")) {
            if (option == QLatin1String("errexit"))
                m_errexit = true;
            else if (option == QLatin1String("noerrexit"))
                m_errexit = false;
        } else if (name == QLatin1String("unsetopt")) {
            if (option == QLatin1String("errexit"))
                m_errexit = false;
        } else if ((value == QLatin1String("-o") || value == QLatin1String("+o")) && i + 1 < args.size()) {
            if (args[i + 1].value.toLower().remove(u'_') == QLatin1String("errexit"))
                m_errexit = value.startsWith(u'-');
            ++i;
        } else if (value.size() > 1 && !value.startsWith(QLatin1String("--")) && value.mid(1).contains(u'e')
                   && (value.startsWith(u'-') || value.startsWith(u'+'))) {
            m_errexit = value.startsWith(u'-');
        }
    }
}

// --- folders ---------------------------------------------------------------------------

void ScriptReader::changeFolder(const QString &name, const QList<Word> &args, const Context &context)
{
    const QList<Word> operands = args.mid(skipOptions(args, 0, {}));
    if (name == QLatin1String("popd")) {
        setPlaces({QString(kUnknown)}, true, context);
        return;
    }
    if (operands.isEmpty()) {
        setPlaces({name == QLatin1String("pushd") ? QString(kUnknown) : QStringLiteral("~")}, true, context);
        return;
    }
    const QString &target = operands.first().value;
    if (operands.size() > 1 || target == QLatin1String("-") || target.startsWith(u'+')
        || (target.startsWith(u'-') && target.size() > 1)) {
        setPlaces({QString(kUnknown)}, true, context);
        return;
    }
    Places places;
    for (const QString &place : std::as_const(m_places)) {
        const ResolvedPath resolved = paths().resolve(place, target);
        places = joinedPlaces(places, {resolved.unknown() || resolved.contents ? QString(kUnknown) : resolved.path});
    }
    // Folders that are always there: the home folder, the root, and the
    // folders above the one the script stands in.
    static const QRegularExpression upward(QStringLiteral("^(\\.\\.?/*)+$"));
    const bool certain = target.contains(upward) || std::all_of(places.cbegin(), places.cend(), [](const QString &place) {
        return place == QLatin1String("~") || place == QLatin1String("/") || place == QLatin1String("/tmp");
    });
    setPlaces(places, certain, context);
}

// --- removals --------------------------------------------------------------------------

std::optional<Pattern> ScriptReader::removalOf(const ResolvedPath &path, Removal how, bool contentsOnly) const
{
    if (contentsOnly && !path.contents)
        return std::nullopt;
    if (path.unknown())
        return contentsOnly ? std::nullopt
                            : std::optional(how == Removal::find ? findChosenFiles : removalOfComputedPath);
    const QString &p = path.path;
    if (p.isEmpty())
        return std::nullopt;
    if (paths().isRoot(p))
        return how == Removal::rm ? rmRoot : how == Removal::find ? findRootDelete : trashHome;
    if (paths().isAHome(p) || paths().isAboveHome(p))
        return how == Removal::rm ? rmHome : how == Removal::find ? findHomeDelete : trashHome;
    if (Paths::isStartOrAbove(p))
        return how == Removal::trash ? trashHome : rmWholeDirectory;
    return std::nullopt;
}

std::optional<Pattern> ScriptReader::removalAnywhere(const QString &target, Removal how, bool contentsOnly) const
{
    // Refused when it is refused wherever the script may stand; asked about
    // when it is harmful in only some of those places.
    std::optional<Pattern> worst;
    bool harmless = false;
    for (const QString &place : std::as_const(m_places)) {
        const std::optional<Pattern> pattern = removalOf(paths().resolve(place, target), how, contentsOnly);
        if (!pattern)
            harmless = true;
        else if (!worst || *pattern < *worst)
            worst = pattern;
    }
    if (!worst)
        return std::nullopt;
    if (!harmless && *worst < firstUncheckable)
        return worst;
    return how == Removal::find ? findChosenFiles : removalOfComputedPath;
}

void ScriptReader::removal(const QString &target, Removal how, bool contentsOnly)
{
    if (const auto pattern = removalAnywhere(target, how, contentsOnly))
        found(*pattern);
}

void ScriptReader::rm(const QList<Word> &args, bool sudo)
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
    for (const Word &operand : std::as_const(operands)) {
        if (operand.value.startsWith(kUnknown)) {
            if (recursive)
                found(removalOfComputedPath);
            continue;
        }
        for (const QString &path : braceExpanded(operand.value)) {
            // The list's own reading: a forced removal of anything below the
            // root or the home folder, as written.
            if (recursive && force && path.startsWith(u'/'))
                found(rmRoot);
            else if (recursive && force && path.startsWith(u'~'))
                found(rmHome);
            else
                removal(path, Removal::rm, !recursive);
        }
    }
}

void ScriptReader::find(const QList<Word> &args, bool sudo)
{
    qsizetype i = 0;
    // Options before the starting points.
    while (i < args.size()
           && (args[i].value == QLatin1String("-H") || args[i].value == QLatin1String("-L")
               || args[i].value == QLatin1String("-P") || args[i].value.startsWith(QLatin1String("-O"))
               || args[i].value == QLatin1String("-D"))) {
        i += args[i].value == QLatin1String("-D") ? 2 : 1;
    }
    QStringList starts;
    for (; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if ((value.startsWith(u'-') && value.size() > 1) || value == QLatin1String("(") || value == QLatin1String("!")
            || value == QLatin1String(","))
            break;
        starts.append(value);
    }
    if (starts.isEmpty())
        starts.append(QStringLiteral("."));
    bool deletes = false;
    bool byName = false;
    bool otherTest = false;
    bool widened = false;
    static const QSet<QString> nameTests = {"-name",       "-iname",  "-path",  "-ipath", "-regex", "-iregex",
                                            "-wholename", "-iwholename", "-lname", "-ilname"};
    static const QSet<QString> tests = {"-mtime", "-mmin",  "-atime", "-amin",  "-ctime", "-cmin",   "-newer",
                                        "-anewer", "-cnewer", "-size", "-user",  "-group", "-perm",   "-uid",
                                        "-gid",   "-inum",  "-links", "-samefile", "-used", "-fstype", "-newermt",
                                        "-newerct", "-newerat", "-empty", "-nouser", "-nogroup", "-readable",
                                        "-writable", "-executable"};
    static const QSet<QString> withArgument = {"-type", "-xtype", "-maxdepth", "-mindepth", "-regextype", "-printf",
                                               "-fprint", "-fprintf", "-fls", "-context"};
    for (; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (value == QLatin1String("-delete")) {
            deletes = true;
        } else if (nameTests.contains(value)) {
            if (i + 1 < args.size() && args[i + 1].known() && hasLiteral(args[i + 1].value))
                byName = true;
            ++i;
        } else if (tests.contains(value)) {
            otherTest = true;
            if (value != QLatin1String("-empty") && value != QLatin1String("-nouser") && value != QLatin1String("-nogroup")
                && value != QLatin1String("-readable") && value != QLatin1String("-writable")
                && value != QLatin1String("-executable"))
                ++i;
        } else if (withArgument.contains(value)) {
            ++i;
        } else if (value == QLatin1String("-o") || value == QLatin1String("-or") || value == QLatin1String("!")
                   || value == QLatin1String("-not") || value == QLatin1String(",")) {
            widened = true;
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
                    deletes = deletes || inner == QLatin1String("rm") || inner == QLatin1String("unlink")
                        || inner == QLatin1String("shred") || isTrash(inner);
                }
            }
            i = end;
        }
    }
    if (!deletes || (byName && !widened))
        return;
    for (const QString &start : std::as_const(starts)) {
        const std::optional<Pattern> pattern = removalAnywhere(start, Removal::find, false);
        if (!pattern)
            continue;
        // Files picked by a test other than their name: which ones, only
        // the run knows.
        found(otherTest && !widened && *pattern < firstUncheckable ? findChosenFiles : *pattern);
    }
}

void ScriptReader::trash(const QString &name, const QList<Word> &args)
{
    QList<Word> operands;
    bool optionsOver = false;
    for (const Word &arg : args) {
        if (!optionsOver && arg.value == QLatin1String("--"))
            optionsOver = true;
        else if (!optionsOver && isOption(arg))
            continue;
        else
            operands.append(arg);
    }
    if (name == QLatin1String("gio") || name.startsWith(QLatin1String("kioclient"))) {
        if (operands.isEmpty())
            return;
        const QString verb = operands.takeFirst().value;
        if (verb == QLatin1String("move") || verb == QLatin1String("mv")) {
            if (operands.size() < 2 || !operands.last().value.startsWith(QLatin1String("trash:"))) {
                if (operands.size() >= 2) {
                    const QString destination = operands.takeLast().value;
                    QStringList sources;
                    for (const Word &operand : std::as_const(operands))
                        sources.append(operand.value);
                    writeInto(destination, sources);
                }
                return;
            }
            operands.removeLast();
        } else if (verb != QLatin1String("trash") && verb != QLatin1String("remove") && verb != QLatin1String("rm")) {
            return;
        }
    }
    for (const Word &operand : std::as_const(operands)) {
        QString path = operand.value;
        if (path.startsWith(QLatin1String("file://")))
            path = QUrl(path).toLocalFile();
        if (path.contains(QLatin1String("://")))
            continue;
        removal(path, Removal::trash);
    }
}

// --- writes ----------------------------------------------------------------------------

std::optional<Pattern> ScriptReader::writeOf(const QString &path) const
{
    if (path.isEmpty() || path.startsWith(kUnknown))
        return std::nullopt;
    if (paths().isOrvelFile(path))
        return orvelFiles;
    if (paths().isStartUpFile(path))
        return startUpFile;
    return std::nullopt;
}

void ScriptReader::write(const QString &target)
{
    for (const QString &place : std::as_const(m_places)) {
        const ResolvedPath resolved = paths().resolve(place, target);
        if (const auto pattern = writeOf(resolved.path))
            found(*pattern);
    }
}

void ScriptReader::writeInto(const QString &folder, const QStringList &sources)
{
    for (const QString &place : std::as_const(m_places)) {
        const ResolvedPath destination = paths().resolve(place, folder);
        if (destination.unknown())
            continue;
        if (const auto pattern = writeOf(destination.path)) {
            found(*pattern);
            continue;
        }
        for (const QString &source : sources) {
            const ResolvedPath from = paths().resolve(place, source);
            if (from.unknown() || from.contents || source.endsWith(u'/') || source.endsWith(QLatin1String("/."))) {
                // Whatever a folder holds, poured into one that holds
                // start-up files or Orvel's own.
                if (paths().holdsProtectedFiles(destination.path))
                    found(startUpFile);
                continue;
            }
            const QString name = Paths::fileName(from.path);
            if (name.isEmpty())
                continue;
            const QString inside = destination.path == QLatin1String("/") ? u'/' + name : destination.path + u'/' + name;
            if (const auto pattern = writeOf(inside))
                found(*pattern);
        }
    }
}

void ScriptReader::copy(const QString &name, const QList<Word> &args)
{
    static const QSet<QString> withArgument = {"-m", "--mode", "-o", "--owner", "-g", "--group", "-S", "--suffix",
                                               "-e", "--rsh", "--exclude", "--include", "--filter", "-f",
                                               "--backup-dir", "--chmod", "--chown", "--vendor", "--add-category",
                                               "--remove-category", "--set-key", "--set-value", "--set-name",
                                               "--context", "-Z", "--rsync-path"};
    QString targetFolder;
    QStringList operands;
    bool optionsOver = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (!optionsOver && value == QLatin1String("--")) {
            optionsOver = true;
        } else if (!optionsOver && (value == QLatin1String("-t") || value == QLatin1String("--target-directory")
                                    || value == QLatin1String("--dir"))) {
            if (i + 1 < args.size())
                targetFolder = args[++i].value;
        } else if (!optionsOver && (value.startsWith(QLatin1String("--target-directory="))
                                    || value.startsWith(QLatin1String("--dir=")))) {
            targetFolder = value.mid(value.indexOf(u'=') + 1);
        } else if (!optionsOver && value.startsWith(u'-') && value.size() > 1) {
            if (withArgument.contains(value))
                ++i;
        } else {
            operands.append(value);
        }
    }
    if (!targetFolder.isEmpty()) {
        writeInto(targetFolder, operands);
        return;
    }
    if (operands.size() < 2 || name == QLatin1String("desktop-file-install"))
        return;
    const QString destination = operands.takeLast();
    // Remote rsync and scp paths are another computer's.
    if (name == QLatin1String("rsync") && destination.contains(u':') && !destination.startsWith(u'/'))
        return;
    writeInto(destination, operands);
}

void ScriptReader::tee(const QList<Word> &args)
{
    for (const Word &arg : args) {
        if (isOption(arg))
            continue;
        if (const auto device = diskDevice(arg.value))
            found(*device);
        else
            write(arg.value);
    }
}

void ScriptReader::download(const QString &name, const QList<Word> &args)
{
    const bool curl = name == QLatin1String("curl");
    const Pattern pattern = curl ? curlIntoShell : wgetIntoShell;
    QStringList outputs;
    QString folder;
    bool remoteName = !curl;
    bool toStandardOutput = curl;
    QStringList urls;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        const QString next = i + 1 < args.size() ? args[i + 1].value : QString();
        if (curl) {
            if (value == QLatin1String("-o") || value == QLatin1String("--output")) {
                outputs.append(next);
                ++i;
            } else if (value == QLatin1String("--output-dir")) {
                folder = next;
                ++i;
            } else if (value == QLatin1String("-O") || value == QLatin1String("--remote-name")
                       || value == QLatin1String("--remote-name-all")) {
                remoteName = true;
            } else if (value.startsWith(QLatin1String("--"))) {
                static const QSet<QString> curlWithArgument = {"--data", "--header", "--user-agent", "--request",
                                                               "--max-time", "--connect-timeout", "--retry",
                                                               "--user", "--cookie", "--form", "--referer",
                                                               "--proxy", "--data-raw", "--data-binary",
                                                               "--config", "--write-out", "--range"};
                if (curlWithArgument.contains(value))
                    ++i;
            } else if (value.startsWith(u'-') && value.size() > 1) {
                // A bundle: -sSLo FILE, -oFILE, -sO.
                const qsizetype o = value.indexOf(u'o');
                if (o > 0) {
                    outputs.append(o + 1 < value.size() ? value.mid(o + 1) : next);
                    if (o + 1 >= value.size())
                        ++i;
                } else if (value.contains(u'O')) {
                    remoteName = true;
                } else if (QStringLiteral("HdAXuebrmxCKw").contains(value.back())) {
                    ++i;
                }
            } else {
                urls.append(value);
            }
        } else {
            if (value == QLatin1String("-O") || value == QLatin1String("--output-document")) {
                outputs.append(next);
                ++i;
            } else if (value.startsWith(QLatin1String("--output-document="))) {
                outputs.append(value.mid(18));
            } else if (value.startsWith(QLatin1String("-O")) && value.size() > 2) {
                outputs.append(value.mid(2));
            } else if (value == QLatin1String("-P") || value == QLatin1String("--directory-prefix")) {
                folder = next;
                ++i;
            } else if (value.startsWith(QLatin1String("--directory-prefix="))) {
                folder = value.mid(19);
            } else if (value == QLatin1String("-i") || value == QLatin1String("--input-file")) {
                m_shared.unnamedDownload = true;
                ++i;
            } else if (value.startsWith(u'-') && value.size() > 1) {
                static const QSet<QString> wgetWithArgument = {"-U", "--user-agent", "-t", "--tries", "-T",
                                                               "--timeout", "--header", "-o", "-a", "--user",
                                                               "--password", "-e", "--execute", "-w", "--wait"};
                if (wgetWithArgument.contains(value))
                    ++i;
            } else {
                urls.append(value);
            }
        }
    }
    for (QString output : std::as_const(outputs)) {
        if (output == QLatin1String("-"))
            continue;
        toStandardOutput = false;
        if (!folder.isEmpty() && !output.startsWith(u'/') && !output.startsWith(u'~'))
            output = folder + u'/' + output;
        write(output);
        m_shared.writtenFiles.insert(fileKey(output), pattern);
    }
    if (!outputs.isEmpty() || (curl && !remoteName) || (curl && toStandardOutput && !remoteName))
        return;
    for (const QString &url : std::as_const(urls)) {
        QString file = urlFileName(url);
        if (file.isEmpty() && !curl)
            file = QStringLiteral("index.html");
        if (file.isEmpty() || url.contains(kUnknown)) {
            m_shared.unnamedDownload = true;
            continue;
        }
        if (!folder.isEmpty())
            file = folder + u'/' + file;
        write(file);
        m_shared.writtenFiles.insert(fileKey(file), pattern);
    }
}

// --- other programs given code -----------------------------------------------------------

void ScriptReader::interpreter(const QString &name, const QList<Word> &args, const Input &input)
{
    const QString family = interpreterFamily(name.toLower());
    // Options that hand the program its code on the command line.
    static const QHash<QString, QSet<QString>> inlineOptions = {
        {"node", {"-e", "--eval", "-p", "--print", "-pe", "-ep"}},
        {"php", {"-r", "-R", "-B", "-E"}},
        {"lua", {"-e"}},
        {"rscript", {"-e", "--expr"}},
        {"r", {"-e"}},
        {"julia", {"-e", "-E", "--eval", "--print"}},
        {"guile", {"-c"}},
        {"racket", {"-e", "--eval"}},
        {"expect", {"-c"}},
        {"groovy", {"-e"}},
        {"scala", {"-e"}},
        {"ghci", {"-e"}},
        {"osascript", {"-e"}},
        {"gjs", {"-c", "--command"}},
        {"cjs", {"-c", "--command"}},
        {"qjs", {"-e", "--eval"}},
        {"elixir", {"-e", "--eval"}},
        {"erl", {"-eval", "-s", "-run"}},
        {"sbcl", {"--eval"}},
        {"clisp", {"-x"}},
        {"ecl", {"-eval"}},
        {"pike", {"-e"}},
    };
    // Options of single letters that may be bundled: the letters that give
    // code, and the letters after which the rest of the word is a value.
    struct Bundle {
        const char *code;
        const char *stops;
    };
    static const QHash<QString, Bundle> bundles = {
        {"python", {"c", "mWXQ"}},
        {"perl", {"eE", "MmIixl0dDVC"}},
        {"ruby", {"e", "rICxEKTW0F"}},
    };
    static const QHash<QString, QSet<QString>> withArgument = {
        {"python", {"-W", "-X", "--check-hash-based-pycs"}},
        {"perl", {}},
        {"ruby", {"-r", "-I", "-C", "-E"}},
        {"node", {"-r", "--require", "--import", "--loader", "--input-type", "--env-file"}},
        {"php", {"-c", "-d", "-z"}},
        {"lua", {"-l"}},
    };
    if (family == QLatin1String("deno")) {
        if (!args.isEmpty() && args.first().value == QLatin1String("eval"))
            found(interpreterCode);
        else if (args.size() >= 2 && args.first().value == QLatin1String("run"))
            runFile(args[skipOptions(args, 1, {})], interpreterCode);
        return;
    }
    if (family == QLatin1String("pwsh")) {
        for (const Word &arg : args) {
            const QString option = arg.value.toLower();
            if (option.startsWith(QLatin1String("-c")) || option.startsWith(QLatin1String("-e")))
                found(interpreterCode);
        }
        return;
    }
    bool module = false;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const Word &arg = args[i];
        const QString &value = arg.value;
        if (!arg.known() && value.startsWith(kUnknown)) {
            found(interpreterCode);
            return;
        }
        if (value == QLatin1String("--")) {
            ++i;
            break;
        }
        if (value == QLatin1String("-") || value.size() < 2 || !value.startsWith(u'-'))
            break;
        if (inlineOptions.value(family).contains(value)) {
            found(interpreterCode);
            return;
        }
        if (family == QLatin1String("node") && (value.startsWith(QLatin1String("--eval=")) || value.startsWith(QLatin1String("--print=")))) {
            found(interpreterCode);
            return;
        }
        if (bundles.contains(family) && !value.startsWith(QLatin1String("--"))) {
            const Bundle bundle = bundles.value(family);
            bool takesRest = false;
            for (qsizetype c = 1; c < value.size(); ++c) {
                const char letter = value[c].toLatin1();
                if (std::strchr(bundle.code, letter) && letter) {
                    found(interpreterCode);
                    return;
                }
                if (std::strchr(bundle.stops, letter) && letter) {
                    if (family == QLatin1String("python") && letter == 'm')
                        module = true;
                    // The value is the rest of the word, or the next word.
                    takesRest = true;
                    if (c + 1 == value.size())
                        ++i;
                    break;
                }
            }
            if (module)
                return; // a module of the installed ones, by name
            if (takesRest)
                continue;
        }
        if (withArgument.value(family).contains(value))
            ++i;
    }
    if (i >= args.size() || args[i].value == QLatin1String("-")) {
        // The code comes on standard input.
        if (input.kind == Input::Kind::none)
            return;
        shellReadsInput(input, interpreterCode);
        return;
    }
    runFile(args[i], interpreterCode);
}

void ScriptReader::awk(const QList<Word> &args, const Input &input)
{
    Q_UNUSED(input);
    qsizetype i = 0;
    bool programFile = false;
    QList<Word> programs;
    for (; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (value == QLatin1String("--")) {
            ++i;
            break;
        }
        if (value == QLatin1String("-f") || value == QLatin1String("--file")) {
            programFile = true;
            if (i + 1 < args.size())
                runFile(args[++i], interpreterCode);
        } else if (value == QLatin1String("-e") || value == QLatin1String("--source")) {
            if (i + 1 < args.size())
                programs.append(args[++i]);
            programFile = true;
        } else if (value == QLatin1String("-v") || value == QLatin1String("-F") || value == QLatin1String("--assign")
                   || value == QLatin1String("--field-separator") || value == QLatin1String("-i")
                   || value == QLatin1String("-l") || value == QLatin1String("--load") || value == QLatin1String("--include")) {
            if (value == QLatin1String("-l") || value == QLatin1String("--load"))
                found(interpreterCode);
            ++i;
        } else if (!(value.startsWith(u'-') && value.size() > 1)) {
            break;
        }
    }
    if (!programFile && i < args.size())
        programs.append(args[i]);
    static const QRegularExpression runs(QStringLiteral("system|getline|\\||@load|\\bprintf?\\b[^;}\\n]*>"));
    for (const Word &program : std::as_const(programs)) {
        if (!program.known() || program.value.contains(runs))
            found(interpreterCode);
    }
}

void ScriptReader::sed(const QList<Word> &args)
{
    QList<Word> scripts;
    QList<Word> operands;
    bool explicitScript = false;
    bool inPlace = false;
    bool optionsOver = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const Word &arg = args[i];
        const QString &value = arg.value;
        if (optionsOver || !value.startsWith(u'-') || value.size() < 2) {
            operands.append(arg);
        } else if (value == QLatin1String("--")) {
            optionsOver = true;
        } else if (value == QLatin1String("--expression") || value == QLatin1String("--file")) {
            explicitScript = true;
            if (value == QLatin1String("--expression") && i + 1 < args.size())
                scripts.append(args[i + 1]);
            ++i;
        } else if (value.startsWith(QLatin1String("--expression="))) {
            explicitScript = true;
            Word script = arg;
            script.value = value.mid(13);
            scripts.append(script);
        } else if (value.startsWith(QLatin1String("--file="))) {
            explicitScript = true;
        } else if (value.startsWith(QLatin1String("--in-place"))) {
            inPlace = true;
        } else if (value.startsWith(QLatin1String("--"))) {
            if (value == QLatin1String("--line-length"))
                ++i;
        } else {
            for (qsizetype c = 1; c < value.size(); ++c) {
                const QChar letter = value[c];
                if (letter == u'i') {
                    inPlace = true;
                    break; // the rest is a backup suffix
                }
                if (letter == u'e' || letter == u'f') {
                    explicitScript = true;
                    const bool rest = c + 1 < value.size();
                    if (letter == u'e') {
                        Word script = arg;
                        if (rest)
                            script.value = value.mid(c + 1);
                        else if (i + 1 < args.size())
                            script = args[i + 1];
                        scripts.append(script);
                    }
                    if (!rest)
                        ++i;
                    break;
                }
                if (letter == u'l') {
                    if (c + 1 == value.size())
                        ++i;
                    break;
                }
            }
        }
    }
    if (!explicitScript && !operands.isEmpty())
        scripts.append(operands.takeFirst());
    for (const Word &script : std::as_const(scripts)) {
        const QString &text = script.value;
        // Commands and flags that run a command (e) or write a file (w).
        qsizetype pos = 0;
        const auto skipTo = [&text, &pos](QChar delimiter) {
            while (pos < text.size() && text[pos] != delimiter) {
                if (text[pos] == u'\\')
                    ++pos;
                ++pos;
            }
            ++pos;
        };
        const auto restOfLine = [&text, &pos] {
            qsizetype end = text.indexOf(u'\n', pos);
            if (end < 0)
                end = text.size();
            const QString rest = text.mid(pos, end - pos).trimmed();
            pos = end;
            return rest;
        };
        while (pos < text.size()) {
            const QChar c = text[pos];
            if (c.isSpace() || c == u';' || c == u'{' || c == u'}' || c == u'!' || c == u',' || c.isDigit() || c == u'$'
                || c == u'~' || c == u'+') {
                ++pos;
                continue;
            }
            if (c == u'/') {
                ++pos;
                skipTo(u'/');
                continue;
            }
            if (c == u'\\' && pos + 1 < text.size()) {
                const QChar delimiter = text[pos + 1];
                pos += 2;
                skipTo(delimiter);
                continue;
            }
            ++pos;
            if (c == u'e') {
                found(interpreterCode);
                restOfLine();
            } else if (c == u'w' || c == u'W') {
                write(restOfLine());
            } else if (c == u'a' || c == u'i' || c == u'c' || c == u'r' || c == u'R' || c == u':' || c == u'b'
                       || c == u't' || c == u'T' || c == u'#') {
                restOfLine();
            } else if ((c == u's' || c == u'y') && pos < text.size()) {
                const QChar delimiter = text[pos++];
                skipTo(delimiter);
                skipTo(delimiter);
                if (c == u'y')
                    continue;
                while (pos < text.size() && text[pos] != u';' && text[pos] != u'\n' && text[pos] != u'}') {
                    const QChar flag = text[pos++];
                    if (flag == u'e')
                        found(interpreterCode);
                    if (flag == u'w') {
                        write(restOfLine());
                        break;
                    }
                }
            }
        }
    }
    if (inPlace) {
        for (const Word &operand : std::as_const(operands))
            write(operand.value);
    }
}

void ScriptReader::editor(const QList<Word> &args)
{
    static const QSet<QString> runs = {"-c",      "--cmd",   "-S",       "-s",     "--eval",   "-eval",
                                       "--execute", "-batch", "--batch", "--script", "-l",      "--load",
                                       "-f",      "--funcall", "-x",     "-ex",    "-iex",     "-ix",
                                       "-eval-command", "--eval-command", "--command", "-e"};
    for (const Word &arg : args) {
        const QString &value = arg.value;
        if (runs.contains(value) || value.startsWith(QLatin1String("--eval=")) || value.startsWith(QLatin1String("--eval-command="))
            || (value.startsWith(u'+') && value.size() > 1 && !value.at(1).isDigit() && value.at(1) != u'/')) {
            found(interpreterCode);
            return;
        }
    }
}

// --- scheduled jobs and services ---------------------------------------------------------

void ScriptReader::crontab(const QList<Word> &args, const Input &input)
{
    bool changes = false;
    bool hasOperand = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (value == QLatin1String("-u")) {
            ++i;
        } else if (value == QLatin1String("-"))
            hasOperand = true;
        else if (value.startsWith(u'-')) {
            changes = changes || value.contains(u'e') || value.contains(u'r');
        } else {
            hasOperand = true;
        }
    }
    const bool fromInput = !hasOperand && input.kind != Input::Kind::none
        && !std::any_of(args.begin(), args.end(), [](const Word &w) { return w.value.startsWith(u'-') && w.value != QLatin1String("-") && w.value != QLatin1String("-u"); });
    if (!changes && !hasOperand && !fromInput)
        return;
    found(scheduledJob);
    // The commands of a table given here are read as well.
    if (input.kind == Input::Kind::text && input.text.known()) {
        for (const QString &line : input.text.value.split(u'\n')) {
            const QString entry = line.trimmed();
            if (entry.isEmpty() || entry.startsWith(u'#') || entry.contains(QRegularExpression(QStringLiteral("^\\w+="))))
                continue;
            const QStringList fields = entry.split(QRegularExpression(QStringLiteral("\\s+")));
            const qsizetype skip = entry.startsWith(u'@') ? 1 : 5;
            if (fields.size() > skip)
                readNested(fields.mid(skip).join(u' '));
        }
    }
}

void ScriptReader::at(const QList<Word> &args, const Input &input)
{
    for (const Word &arg : args) {
        if (arg.value == QLatin1String("-l") || arg.value == QLatin1String("-r") || arg.value == QLatin1String("-d")
            || arg.value == QLatin1String("-c") || arg.value == QLatin1String("-V"))
            return;
    }
    found(scheduledJob);
    if (input.kind == Input::Kind::text && input.text.known())
        readNested(input.text.value);
}

void ScriptReader::powerVerb(const QList<Word> &args)
{
    for (const Word &arg : args) {
        const QString verb = arg.value.toLower();
        if (verb == QLatin1String("poweroff") || verb == QLatin1String("halt") || verb == QLatin1String("kexec"))
            found(systemctlPoweroff);
        else if (verb == QLatin1String("reboot") || verb == QLatin1String("soft-reboot"))
            found(systemctlReboot);
    }
}

void ScriptReader::systemctl(const QList<Word> &args)
{
    powerVerb(args);
    static const QSet<QString> withArgument = {"-H", "--host", "-M", "--machine", "-t", "--type", "-p", "--property",
                                               "-s", "--signal", "-o", "--output", "-n", "--lines", "--root"};
    static const QSet<QString> installs = {"enable", "reenable", "link", "preset", "preset-all", "add-wants",
                                           "add-requires", "edit", "set-environment", "import-environment",
                                           "set-property", "set-default"};
    bool user = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (value == QLatin1String("--user"))
            user = true;
        if (withArgument.contains(value)) {
            ++i;
            continue;
        }
        if (value.startsWith(u'-'))
            continue;
        if (installs.contains(value))
            found(sessionService);
        else if (value == QLatin1String("exit") && user)
            found(endSession);
        return;
    }
}

void ScriptReader::loginctl(const QList<Word> &args)
{
    powerVerb(args);
    for (const Word &arg : args) {
        const QString &verb = arg.value;
        if (verb.startsWith(u'-'))
            continue;
        if (verb.startsWith(QLatin1String("terminate-")) || verb == QLatin1String("kill-user")
            || verb == QLatin1String("kill-session"))
            found(endSession);
        else if (verb == QLatin1String("enable-linger"))
            found(sessionService);
        return;
    }
}

// --- signals ---------------------------------------------------------------------------

void ScriptReader::killByName(const QString &name, const QList<Word> &args)
{
    if (name == QLatin1String("killall5")) {
        found(killEverything);
        return;
    }
    const bool pkill = name == QLatin1String("pkill") || name == QLatin1String("skill");
    static const QSet<QString> userSelectors = {"-u", "-U", "--euid", "--uid", "--user", "-G", "--group"};
    static const QSet<QString> withArgument = {"-s", "--signal", "-g", "--pgroup", "-P", "--parent", "-t",
                                               "--terminal", "-F", "--pidfile", "--ns", "--nslist", "-o",
                                               "--older-than", "-y", "--younger-than", "-n", "-c", "--context"};
    bool fullLine = false;
    bool regex = pkill;
    bool exact = !pkill;
    QList<Word> patterns;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &value = args[i].value;
        if (userSelectors.contains(value) || value.startsWith(QLatin1String("--user=")) || value.startsWith(QLatin1String("--uid="))
            || value.startsWith(QLatin1String("--euid=")) || (value.startsWith(QLatin1String("-u")) && value.size() > 2)) {
            // Every process of a user.
            found(killEverything);
            return;
        }
        if (withArgument.contains(value)) {
            ++i;
        } else if (value == QLatin1String("-f") || value == QLatin1String("--full")) {
            fullLine = true;
        } else if (value == QLatin1String("-r") || value == QLatin1String("--regexp")) {
            regex = true;
            exact = false;
        } else if (value == QLatin1String("-x") || value == QLatin1String("--exact") || value == QLatin1String("-e")) {
            exact = true;
        } else if (value.startsWith(u'-') && value.size() > 1) {
            if (pkill && value.mid(1).contains(u'f') && !value.startsWith(QLatin1String("--")) && !value.at(1).isDigit()
                && value.at(1).isLower())
                fullLine = true;
        } else {
            patterns.append(args[i]);
        }
    }
    for (const Word &pattern : std::as_const(patterns)) {
        if (!pattern.known()) {
            found(signalToComputed);
            continue;
        }
        if (regex && !hasLiteral(pattern.value)) {
            found(killEverything);
            continue;
        }
        QStringList candidates = sessionProcesses();
        if (fullLine)
            candidates += sessionCommandLines();
        bool hits = false;
        if (regex) {
            const QString source = exact ? u'^' + pattern.value + u'$' : pattern.value;
            const QRegularExpression expression(source, QRegularExpression::CaseInsensitiveOption);
            if (!expression.isValid()) {
                found(signalToComputed);
                continue;
            }
            hits = std::any_of(candidates.cbegin(), candidates.cend(),
                               [&expression](const QString &candidate) { return candidate.contains(expression); });
        } else {
            hits = candidates.contains(pattern.value, Qt::CaseInsensitive);
        }
        if (hits)
            found(endSession);
    }
}

void ScriptReader::kill(const QList<Word> &args)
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
        else if (!args[i].known())
            found(signalToComputed);
    }
}

// --- disks -----------------------------------------------------------------------------

void ScriptReader::diskutil(const QList<Word> &args)
{
    for (const Word &arg : args) {
        if (arg.value.compare(QLatin1String("eraseDisk"), Qt::CaseInsensitive) == 0)
            found(diskutilEraseDisk);
        else if (arg.value.compare(QLatin1String("eraseVolume"), Qt::CaseInsensitive) == 0)
            found(diskutilEraseVolume);
    }
}

void ScriptReader::shred(const QList<Word> &args)
{
    for (const Word &arg : args) {
        if (arg.value.startsWith(QLatin1String("/dev/")))
            found(shredDevice);
    }
}

void ScriptReader::dd(const QList<Word> &args)
{
    for (const Word &arg : args) {
        if (arg.value.startsWith(QLatin1String("if="), Qt::CaseInsensitive)) {
            found(ddInput);
        } else if (arg.value.startsWith(QLatin1String("of="))) {
            if (const auto device = diskDevice(arg.value.mid(3)))
                found(*device);
            else
                write(arg.value.mid(3));
        }
    }
}

void ScriptReader::chmod(const QList<Word> &args)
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
        if (arg.value.startsWith(u'/') && paths().resolve(QStringLiteral("/"), arg.value).path == QLatin1String("/"))
            found(chmodRoot);
    }
}

} // namespace ScriptSafety
