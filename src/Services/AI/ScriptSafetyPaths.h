#pragma once

// Internal to the script safety check: paths as the check resolves them.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

namespace ScriptSafety {

// Marks a part of a word that is only known once the script runs.
inline constexpr QChar kUnknown(0xE000);

// A path as the check knows it, written from one of these roots:
//   "/..."      an absolute path (outside the home folder)
//   "~", "~/..." the user's home folder
//   "~name..."  another user's home folder
//   ".", "./..." the folder the script starts in (Orvel's own working folder)
//   "^", "^/..." somewhere above the start folder
// "." and ".." are resolved, repeated and trailing slashes dropped. A path
// that starts with kUnknown is only known when the script runs.
struct ResolvedPath
{
    QString path;
    // The path ended in a pattern that matches whatever the folder holds
    // ("*", ".??*", "**/*", "/." ...): `path` is that folder.
    bool contents = false;

    bool unknown() const { return path.startsWith(kUnknown); }
};

// What the check knows of the user's environment: the home folder and the
// folders that the variables the script inherits name.
struct Environment
{
    QString home; // absolute, without a trailing slash; "" when unknown
    // Variables the script inherits from Orvel, as the check expands them
    // ("" for one that is not set); HOME is always "~".
    QHash<QString, QString> variables;
    // Orvel's own folders, resolved.
    QStringList orvelFolders;

    // Read from Orvel's own environment.
    static Environment current();
};

// Paths as the check compares them.
class Paths
{
public:
    explicit Paths(const Environment &environment) : m_env(environment) {}

    // `word` (an expanded word, kUnknown marking run-time parts) resolved
    // against `folder` (a resolved path).
    ResolvedPath resolve(const QString &folder, const QString &word) const;

    // The root "/", the home folder, another user's home folder, or a folder
    // above the home folder.
    bool isRoot(const QString &path) const { return path == QLatin1String("/"); }
    bool isAHome(const QString &path) const;
    bool isAboveHome(const QString &path) const;
    // The start folder or a folder above it.
    static bool isStartOrAbove(const QString &path);

    // A file Orvel keeps (settings, store, kept recordings), or a folder of
    // them.
    bool isOrvelFile(const QString &path) const;
    // A file the shell, the desktop session, the session's service manager
    // or a log-in reads and runs; or a folder of such files.
    bool isStartUpFile(const QString &path) const;
    // A folder that holds a file of either kind somewhere below it.
    bool holdsProtectedFiles(const QString &path) const;

    // The last part of a path ("" for a root).
    static QString fileName(const QString &path);

private:
    const Environment &m_env;
};

// Whether a path part is a pattern that matches about anything in its
// folder: only wildcards and dots ("*", ".*", ".??*", "**", "[!.]*").
bool matchesAnything(QStringView part);

} // namespace ScriptSafety
