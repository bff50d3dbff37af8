/*
 * Turns a path as written in a shell command into one normal spelling, then tells by plain text
 * comparison whether it names start-up files, Orvel's own folders, a home folder or a folder
 * holding such things. The environment is captured first, because its home folder decides how
 * paths are spelled and its variables move some of the protected folders. Resolved paths begin
 * with "/", "~", "~user", "." for the starting folder or "^" for somewhere above it, or are marked
 * unknown. The tests expect that spelling: "/home/ann/.bashrc" matches the tables once it has
 * become "~/.bashrc".
 */
#include "Services/AI/ScriptSafetyPaths.h"

#include <QDir>

namespace ScriptSafety {

namespace {

// Below the home folder: what the shell, the session and its service
// manager read and run on their own, and the folders of programs found by
// name before the system's.
const char *const kHomeStartUpFiles[] = {
    ".zshenv",     ".zshrc",          ".zprofile",       ".zlogin",       ".zlogout",      ".bashrc",
    ".bash_profile", ".bash_login",   ".bash_logout",    ".profile",      ".xprofile",     ".xsessionrc",
    ".xsession",   ".xinitrc",        ".Xsession",       ".pam_environment", ".ssh/authorized_keys",
    ".ssh/authorized_keys2", ".ssh/rc", ".ssh/config",   ".kde/Autostart", ".local/bin",   "bin",
    ".local/share/systemd",
};
// Below the configuration folder.
const char *const kConfigStartUpFiles[] = {
    "autostart", "systemd", "environment.d", "fish", "openbox/autostart", "openbox/autostart.sh",
    "lxsession", "plasma-workspace", "upstart",
};
// The system's own.
const char *const kSystemStartUpFiles[] = {
    "/etc/profile",    "/etc/profile.d",   "/etc/bash.bashrc", "/etc/bashrc",        "/etc/zsh",
    "/etc/zshenv",     "/etc/zprofile",    "/etc/zshrc",       "/etc/zlogin",        "/etc/environment",
    "/etc/xdg/autostart", "/etc/systemd",  "/etc/crontab",     "/etc/cron.d",        "/etc/cron.hourly",
    "/etc/cron.daily", "/etc/cron.weekly", "/etc/cron.monthly", "/etc/rc.local",     "/etc/init.d",
    "/etc/ld.so.preload", "/etc/sudoers",  "/etc/sudoers.d",   "/etc/X11/Xsession.d", "/etc/X11/xinit",
    "/etc/security/pam_env.conf", "/etc/pam.d", "/var/spool/cron", "/usr/lib/systemd", "/lib/systemd",
    "/usr/local/bin",
};

// True for the folder itself and for what lies below it. Folders are given without a trailing
// slash, except the root.
bool isUnder(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The root already ends in the separator, so the check below would look for a second slash and
    // miss "/etc".
    if (folder == QLatin1String("/"))
        return path.startsWith(u'/');
    // The character after the prefix must be a slash, or "/etc/profile.d" would count as lying
    // under "/etc/profile".
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == u'/';
}

bool isUserName(QStringView name)
{
    // The shell gives "~+", "~-" and "~2" meanings of their own, so such a start does not name a
    // user.
    if (name.isEmpty() || name[0].isDigit() || name[0] == u'-' || name[0] == u'+')
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

// A zsh glob qualifier at the end of a pattern: "*(D)", "*(.)".
QStringView withoutQualifier(QStringView part)
{
    if (part.endsWith(u')')) {
        const qsizetype open = part.lastIndexOf(u'(');
        // A bracket at the very start is not cut off, since no pattern would be left before it.
        if (open > 0)
            return part.left(open);
    }
    return part;
}

} // namespace

// Recognises patterns such as "*", ".*", ".[!.]*" and "*(D)", which restrict names by no letter or
// digit. At least one "*" or "?" is required, so "." and ".." are not patterns, and "a*" fails on
// its letter.
bool matchesAnything(QStringView part)
{
    part = withoutQualifier(part);
    bool wildcard = false;
    for (QChar c : part) {
        if (c == u'*' || c == u'?')
            wildcard = true;
        else if (c != u'.' && c != u'[' && c != u']' && c != u'!' && c != u'^')
            return false;
    }
    return wildcard;
}

Environment Environment::current()
{
    Environment env;
    QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    // An unusable home becomes empty, which the other methods take as not known. With "/" as home,
    // every absolute path would be respelled as lying below "~".
    if (home == QLatin1String("/") || home == QLatin1String(".") || !home.startsWith(u'/'))
        home.clear();
    env.home = home;
    // The home folder has to be set before this point, because resolving uses it to shorten
    // absolute values to "~".
    const Paths paths(env);
    const auto resolved = [&paths](const QString &value) {
        // With home "/home/ann", "/home/ann/.config" is stored as "~/.config", the same spelling
        // that checked paths get. Other values, such as user names, stay as they are.
        return value.startsWith(u'/') ? paths.resolve(QStringLiteral("/"), value).path : value;
    };
    static const char *const inherited[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                            "ZDOTDIR",         "USER",          "LOGNAME"};
    for (const char *name : inherited)
        env.variables.insert(QLatin1String(name), resolved(qEnvironmentVariable(name)));

    const auto folder = [&env](const char *variable, const char *fallback) {
        const QString value = env.variables.value(QLatin1String(variable));
        // An unset or relative value falls back to the default folder.
        return value.startsWith(u'/') || value.startsWith(u'~') ? value : QString::fromLatin1(fallback);
    };
    const QString config = folder("XDG_CONFIG_HOME", "~/.config");
    const QString data = folder("XDG_DATA_HOME", "~/.local/share");
    // The default folders are listed even when the variables point elsewhere. When both resolve to
    // the same spelling, the folder is added once.
    for (const QString &base : {config, data, QStringLiteral("~/.config"), QStringLiteral("~/.local/share")}) {
        if (!env.orvelFolders.contains(base + QStringLiteral("/Orvel")))
            env.orvelFolders.append(base + QStringLiteral("/Orvel"));
    }
    return env;
}

// Works on the text alone, without looking at the disk. The word is split into a root and a list
// of parts, ".." takes parts away again, and the two are joined at the end. "contents" is set when
// the word means what is inside the path rather than the path itself.
ResolvedPath Paths::resolve(const QString &folder, const QString &word) const
{
    ResolvedPath out;
    const auto unknown = [&out] {
        out.path = QString(kUnknown);
        out.contents = false;
        return out;
    };
    if (word.isEmpty())
        return out;
    QString root;
    QStringList parts;
    // Splits an already resolved folder into root and parts: "~/a/b" gives "~" with "a" and "b".
    // Fails on an empty or unknown folder, which makes a word relative to it unknown too.
    const auto setBase = [&root, &parts](const QString &base) {
        if (base.isEmpty() || base.startsWith(kUnknown))
            return false;
        if (base.startsWith(u'/')) {
            root = QStringLiteral("/");
            parts = base.mid(1).split(u'/', Qt::SkipEmptyParts);
            return true;
        }
        const qsizetype slash = base.indexOf(u'/');
        root = slash < 0 ? base : base.left(slash);
        parts = slash < 0 ? QStringList() : base.mid(slash + 1).split(u'/', Qt::SkipEmptyParts);
        return true;
    };
    QString rest;
    if (word.startsWith(kUnknown)) {
        return unknown();
    } else if (word.startsWith(u'/')) {
        root = QStringLiteral("/");
        rest = word.mid(1);
    } else if (word.startsWith(u'~')) {
        const qsizetype slash = word.indexOf(u'/');
        const QString user = slash < 0 ? word.mid(1) : word.mid(1, slash - 1);
        rest = slash < 0 ? QString() : word.mid(slash + 1);
        if (user.isEmpty())
            root = QStringLiteral("~");
        else if (user == QLatin1String("+")) {
            // "~+" is the shell's current folder, so it starts from the same base as a relative
            // word.
            if (!setBase(folder))
                return unknown();
        } else if (isUserName(user))
            root = u'~' + user;
        else
            return unknown();
    } else {
        if (!setBase(folder))
            return unknown();
        rest = word;
    }

    const QStringList homeParts = m_env.home.mid(1).split(u'/', Qt::SkipEmptyParts);
    const QList<QStringView> written = QStringView(rest).split(u'/');
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QStringView part = written[i];
        if (part.isEmpty() || part == u".")
            continue;
        // One unknown part makes the whole path unknown, even if a later ".." would remove it,
        // because the part could itself contain slashes or "..".
        if (part.contains(kUnknown))
            return unknown();
        if (part == u"..") {
            if (!parts.isEmpty()) {
                parts.removeLast();
            } else if (root == QLatin1String("~") && !homeParts.isEmpty()) {
                // Climbing out of "~" needs the real location: with home "/home/ann", "~/../bob"
                // becomes "/home/bob".
                root = QStringLiteral("/");
                parts = homeParts.mid(0, homeParts.size() - 1);
            } else if (root.startsWith(u'~')) {
                // Another user's home, or a home folder the check does not
                // know: above it is as good as the root.
                root = QStringLiteral("/");
            } else if (root == QLatin1String(".")) {
                // From "^" a further ".." changes nothing, as how far above the start it lies is
                // not recorded. At "/" it also has no effect, as in the file system.
                root = QStringLiteral("^");
            }
            continue;
        }
        if (matchesAnything(part)) {
            bool last = true;
            for (qsizetype j = i + 1; j < written.size(); ++j) {
                if (!written[j].isEmpty() && written[j] != u"." && !matchesAnything(written[j]))
                    last = false;
            }
            if (last) {
                out.contents = true;
                break;
            }
        }
        parts.append(part.toString());
    }
    // The home folder spelled out.
    if (root == QLatin1String("/") && !homeParts.isEmpty() && parts.size() >= homeParts.size()
        && parts.mid(0, homeParts.size()) == homeParts) {
        // Comparing whole parts keeps "/home/anna" apart from "/home/ann". This runs after the
        // loop so that "~/../ann/x" also comes back to "~/x".
        root = QStringLiteral("~");
        parts = parts.mid(homeParts.size());
    }
    if (root == QLatin1String("/"))
        out.path = u'/' + parts.join(u'/');
    else
        out.path = parts.isEmpty() ? root : root + u'/' + parts.join(u'/');
    return out;
}

// True for the home folder itself, not for what is inside it: "~" and "~bob" match, "~/x" does
// not.
bool Paths::isAHome(const QString &path) const
{
    if (path.startsWith(u'~'))
        return !path.contains(u'/');
    if (path == QLatin1String("/root"))
        return true;
    // Another user's home beside the user's own.
    const qsizetype slash = m_env.home.lastIndexOf(u'/');
    // Without a known home, or with one directly below the root, there is no folder of homes to
    // compare with.
    if (slash <= 0)
        return false;
    const QString homes = m_env.home.left(slash);
    // With home "/home/ann", "/home/bob" matches but "/home/bob/x" does not.
    return path.startsWith(homes + u'/') && !path.mid(homes.size() + 1).contains(u'/');
}

bool Paths::isAboveHome(const QString &path) const
{
    if (!path.startsWith(u'/'))
        return false;
    // With no known home, the root and folders directly below it, such as "/home", are taken to be
    // above one.
    if (m_env.home.isEmpty())
        return path.count(u'/') <= 1;
    // The added slashes make whole names match: "/home" is above "/home/ann", "/ho" is not. The
    // root is tested apart because adding a slash to it gives "//".
    return path == QLatin1String("/") || (m_env.home + u'/').startsWith(path + u'/');
}

bool Paths::isStartOrAbove(const QString &path)
{
    return path == QLatin1String(".") || path == QLatin1String("^");
}

bool Paths::isOrvelFile(const QString &path) const
{
    for (const QString &folder : m_env.orvelFolders) {
        if (isUnder(path, folder))
            return true;
    }
    return false;
}

bool Paths::isStartUpFile(const QString &path) const
{
    if (path.startsWith(u'~') && !path.startsWith(QLatin1String("~/")) && path.contains(u'/')) {
        // Another user's start-up files are theirs to run: as dangerous.
        return isStartUpFile(QStringLiteral("~") + path.mid(path.indexOf(u'/')));
    }
    for (const char *file : kHomeStartUpFiles) {
        if (isUnder(path, QStringLiteral("~/") + QLatin1String(file)))
            return true;
    }
    QStringList configs{QStringLiteral("~/.config")};
    const QString config = m_env.variables.value(QStringLiteral("XDG_CONFIG_HOME"));
    // The default configuration folder stays in the list even when the variable names another.
    if (!config.isEmpty() && config != configs.first())
        configs.append(config);
    for (const QString &base : std::as_const(configs)) {
        for (const char *file : kConfigStartUpFiles) {
            if (isUnder(path, base + u'/' + QLatin1String(file)))
                return true;
        }
    }
    const QString zdotdir = m_env.variables.value(QStringLiteral("ZDOTDIR"));
    // Below the zsh folder, names starting with ".z" count at whatever depth; other files there do
    // not.
    if (!zdotdir.isEmpty() && isUnder(path, zdotdir) && fileName(path).startsWith(QLatin1String(".z")))
        return true;
    for (const char *file : kSystemStartUpFiles) {
        if (isUnder(path, QLatin1String(file)))
            return true;
    }
    return false;
}

// Asks whether acting on a whole folder would reach protected files, so it also accepts the
// folders above them. False for an unknown path means undecided, not that it holds nothing.
bool Paths::holdsProtectedFiles(const QString &path) const
{
    if (path.startsWith(kUnknown))
        return false;
    if (isOrvelFile(path) || isStartUpFile(path))
        return true;
    if (path == QLatin1String("/") || isAHome(path) || isAboveHome(path))
        return true;
    const QString config = m_env.variables.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString data = m_env.variables.value(QStringLiteral("XDG_DATA_HOME"));
    QStringList holders{QStringLiteral("~/.config"), QStringLiteral("~/.local"), QStringLiteral("~/.local/share"),
                        QStringLiteral("~/.ssh"), QStringLiteral("~/.kde"), QStringLiteral("/etc"),
                        QStringLiteral("/var"), QStringLiteral("/usr"), QStringLiteral("/usr/lib"),
                        QStringLiteral("/usr/local"), QStringLiteral("/etc/X11"), QStringLiteral("/etc/xdg"),
                        QStringLiteral("/etc/security"), QStringLiteral("/var/spool"), QStringLiteral("/lib")};
    for (const QString &folder : {config, data}) {
        if (folder.isEmpty())
            continue;
        holders.append(folder);
        // The folders between the home folder (or the root) and it.
        for (qsizetype slash = folder.lastIndexOf(u'/'); slash > 1; slash = folder.lastIndexOf(u'/', slash - 1))
            holders.append(folder.left(slash));
    }
    // An exact match, so "~/.config" is found but an unrelated "~/.config/app" is not.
    return holders.contains(path);
}

// Empty when there is no slash, so a bare "~" or "." has no file name.
QString Paths::fileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

} // namespace ScriptSafety
