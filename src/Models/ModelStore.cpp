/*
 * Keeps transcripts and Rodaz logs in one SQLite file, reached through a named Qt connection that
 * each method looks up again by m_connection. open() has to succeed first: it restricts the folder
 * and file to their owner, then connects, then creates the tables and indexes. Writes go through
 * exec(), which returns a row count or -1, and a change signal follows only when rows were really
 * written or, in removeAll(), once the commit has succeeded. Reads run their own queries and
 * rebuild the records column by column. Ids are written in one text form but matched in any letter
 * case.
 */
#include "Models/ModelStore.h"

#include "Core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Keeps "no value" and "empty text" apart in the nullable columns. Qt's SQLite driver binds a null
// QString as NULL, so a present but null string is swapped for a non-null empty one;
// readOptional() then gives back an empty text instead of nullopt.
QVariant optionalText(const std::optional<QString> &value)
{
    if (!value)
        return QVariant(QMetaType::fromType<QString>()); // NULL
    // A present but empty text must not turn into NULL on the way in.
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}

// The inverse of optionalText(): only a NULL column becomes nullopt, an empty text stays a present
// value.
std::optional<QString> readOptional(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// Stored as milliseconds since the epoch (UTC), so ordering is numeric.
qint64 toStored(const QDateTime &when) { return when.toMSecsSinceEpoch(); }
// The result is in local time although the stored number counts from the UTC epoch; it is the same
// instant, cut to whole milliseconds.
QDateTime fromStored(const QVariant &value) { return QDateTime::fromMSecsSinceEpoch(value.toLongLong()); }

// Run in this order at each open(), so the tables exist before their indexes. IF NOT EXISTS makes
// repeats harmless, but it also means that editing a column here changes nothing in a file that
// already has the table. The indexes are not unique: two rows may share an id, and an update or
// removal by that id then reaches both.
const char *kSchema[] = {
    "CREATE TABLE IF NOT EXISTS transcripts ("
    " id TEXT NOT NULL, text TEXT NOT NULL, language TEXT NOT NULL, provider TEXT NOT NULL,"
    " createdAt INTEGER NOT NULL, durationSeconds REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rodaz_logs ("
    " id TEXT NOT NULL, userIntent TEXT NOT NULL, createdAt INTEGER NOT NULL, scriptType TEXT NOT NULL,"
    " script TEXT NOT NULL, succeeded INTEGER NOT NULL, errorMessage TEXT, fixApplied TEXT, failureReason TEXT,"
    " model TEXT NOT NULL, wasUserReported INTEGER NOT NULL)",
    // Ids are found whatever their case (other tools write UUIDs in upper
    // case); these indexes serve exactly that comparison.
    "CREATE INDEX IF NOT EXISTS transcripts_id ON transcripts (id COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS rodaz_logs_id ON rodaz_logs (id COLLATE NOCASE)",
};

// The stored form of an id, and the comparison that finds it as stored in
// any case. Only ASCII folds, which is all a UUID holds.
QString idText(const QUuid &id) { return id.toString(QUuid::WithoutBraces); }
// Must name the same collation as the indexes above, or SQLite cannot use them for the lookup. It
// holds one placeholder, so the id is bound at the position where this text is joined into the
// statement.
constexpr auto kIdMatches = "id = ? COLLATE NOCASE";

} // namespace

// The object's address makes the connection name unique among living stores, so two stores in one
// process do not replace each other's connection. Nothing is registered or opened until open().
ModelStore::ModelStore(QObject *parent)
    : QObject(parent)
    , m_connection(QStringLiteral("orvel-store-%1").arg(reinterpret_cast<quintptr>(this)))
{
}

// A store that was never opened has no connection to remove.
ModelStore::~ModelStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that dies at the end of this line. Qt wants no QSqlDatabase
        // copy alive when removeDatabase() runs, so keeping it in a local variable here would
        // bring a warning and a connection still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString ModelStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/store.sqlite");
}

namespace {

// The execute bit is what lets the owner enter the folder. setPermissions() replaces the whole
// mode, so group and others lose whatever they had.
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// Creates the folder (and any missing parent) readable by the owner only; an
// existing folder of the store is made so as well.
bool makeOwnerOnlyFolder(const QString &path)
{
    QStringList missing;
    // Walks up from the wanted folder to the first one that exists, noting the missing ones with
    // the outermost first. With only /a present, /a/b/c gives the list /a/b, /a/b/c. This has to
    // happen before mkpath(), after which nothing would be missing any more.
    for (QString at = QDir::cleanPath(path); !QFileInfo::exists(at); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        // The root is its own parent; without this stop the walk would never end if the root
        // itself did not exist.
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    if (!QDir().mkpath(path))
        return false;
    // Only folders that were missing are narrowed here; parents that already existed keep their
    // mode.
    for (const QString &created : std::as_const(missing))
        QFile::setPermissions(created, kOwnerOnlyFolder);
    // The store's own folder is set even when it existed before, and this result alone decides
    // success.
    return QFile::setPermissions(path, kOwnerOnlyFolder);
}

// The database and its journal files: the owner's alone. SQLite gives the
// journal files it creates the database file's mode.
bool makeOwnerOnlyFile(const QString &path)
{
    // A folder or other non-file at this path is refused before anything is changed.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return false;
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // NewOnly makes the open fail when the file has appeared since the check, so an existing
        // database is never truncated here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
    }
    // Journal files left by an earlier run may have a wider mode, and they hold database content
    // too. Failing to narrow them does not stop the opening; only the main file's result counts.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::setPermissions(path + suffix, kOwnerOnlyFile);
    }
    return QFile::setPermissions(path, kOwnerOnlyFile);
}

// Why SQLite refused the file, in the user's words, with SQLite's own.
QString describe(const QSqlError &error)
{
    QString sentence;
    // The low byte of an extended SQLite code is its primary code: 1032 & 0xff is 8, so each
    // read-only variant lands on the same case. A code that is not a number converts to 0 and
    // takes the default branch, which passes on the driver's text alone.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case 26: // SQLITE_NOTADB
        sentence = QStringLiteral("The file is not a database: it may be damaged, or another program wrote over it.");
        break;
    case 11: // SQLITE_CORRUPT
        sentence = QStringLiteral("The database in the file is damaged.");
        break;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 23: // SQLITE_AUTH
        sentence = QStringLiteral("The file cannot be written: check who owns it and its permissions.");
        break;
    case 14: // SQLITE_CANTOPEN
        sentence = QStringLiteral("The file cannot be opened.");
        break;
    default:
        return error.text();
    }
    return QStringLiteral("%1 (SQLite: %2)").arg(sentence, error.text());
}

} // namespace

// Each step depends on the one before it, and the first failure ends the opening with its reason.
// The error pointer may be null; the reason is then dropped.
bool ModelStore::open(const QString &path, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString dir = QFileInfo(path).absolutePath();
    if (!makeOwnerOnlyFolder(dir))
        return fail(QStringLiteral("cannot create %1").arg(dir));
    // Created empty and owner-only before SQLite opens it, so no other user
    // can ever read the transcripts, not even for a moment.
    if (!makeOwnerOnlyFile(path))
        return fail(QStringLiteral("cannot create %1 for its owner only").arg(path));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        return fail(describe(db.lastError()));

    QSqlQuery query(db);
    // A file that is not a database fails here rather than at the first write.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return fail(describe(query.lastError()));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(describe(query.lastError()));
    // A new file reports 0. The number is copied out before finish() releases the statement, so no
    // read is pending when the tables are created.
    const int stored = query.value(0).toInt();
    query.finish();
    // A newer store is logged and still opened. Its version number stays as it is, because the
    // write below only ever raises it: stored 2 with 1 known remains 2.
    if (stored > kSchemaVersion) {
        qCInfo(lcStore).noquote() << QStringLiteral("[Store] Written by a newer Orvel (schema %1, this one knows %2)")
                                         .arg(stored)
                                         .arg(kSchemaVersion);
    }
    // The version is recorded only after all these statements succeed, so a failure here leaves
    // the old number in the file.
    for (const char *statement : kSchema) {
        if (!query.exec(QString::fromLatin1(statement)))
            return fail(describe(query.lastError()));
    }
    // A store from before versions were recorded has the first schema.
    if (stored < kSchemaVersion && !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
        return fail(describe(query.lastError()));
    return true;
}

// 0 stands both for a failed query and for a file whose version was never set. The false passed to
// database(), here and elsewhere, keeps Qt from opening a closed connection on its own.
int ModelStore::schemaVersion() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// contains() comes first because a store that was never opened has no connection under this name
// to ask.
bool ModelStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

// Values are bound by position, so their order must follow the question marks in the statement.
// Failures are logged here, which is why the callers only look at the returned number.
int ModelStore::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql)) {
        qCInfo(lcStore).noquote() << QStringLiteral("[Store] Cannot prepare statement: %1").arg(query.lastError().text());
        return -1;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qCInfo(lcStore).noquote() << QStringLiteral("[Store] Statement failed: %1").arg(query.lastError().text());
        return -1;
    }
    // The driver may report -1 for an unknown count; raising it to 0 keeps -1 for failure alone.
    return std::max(query.numRowsAffected(), 0);
}

bool ModelStore::insert(const Transcript &t)
{
    const bool ok = exec(QStringLiteral("INSERT INTO transcripts (id, text, language, provider, createdAt, durationSeconds)"
                                        " VALUES (?, ?, ?, ?, ?, ?)"),
                         {idText(t.id), t.text, t.language, t.provider, toStored(t.createdAt), t.durationSeconds})
        > 0;
    if (ok)
        Q_EMIT transcriptsChanged();
    return ok;
}

// The booleans are stored as 1 or 0, and the three optional texts pass through optionalText() so
// that an absent one becomes NULL.
bool ModelStore::insert(const RodazLog &l)
{
    const bool ok = exec(
        QStringLiteral("INSERT INTO rodaz_logs (id, userIntent, createdAt, scriptType, script, succeeded, errorMessage,"
                       " fixApplied, failureReason, model, wasUserReported) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {idText(l.id), l.userIntent, toStored(l.createdAt), l.scriptType, l.script, l.succeeded ? 1 : 0,
         optionalText(l.errorMessage), optionalText(l.fixApplied), optionalText(l.failureReason), l.model,
         l.wasUserReported ? 1 : 0})
        > 0;
    if (ok)
        Q_EMIT rodazLogsChanged();
    return ok;
}

// Writes each column except the id. The id is bound last because its placeholder stands in the
// WHERE clause. SQLite counts matched rows, so saving identical values still returns true and
// emits the signal.
bool ModelStore::update(const RodazLog &l)
{
    const bool ok =
        exec(QStringLiteral("UPDATE rodaz_logs SET userIntent = ?, createdAt = ?, scriptType = ?, script = ?, succeeded = ?,"
                            " errorMessage = ?, fixApplied = ?, failureReason = ?, model = ?, wasUserReported = ? WHERE ")
                 + QLatin1String(kIdMatches),
             {l.userIntent, toStored(l.createdAt), l.scriptType, l.script, l.succeeded ? 1 : 0,
              optionalText(l.errorMessage), optionalText(l.fixApplied), optionalText(l.failureReason), l.model,
              l.wasUserReported ? 1 : 0, idText(l.id)})
        > 0;
    if (ok)
        Q_EMIT rodazLogsChanged();
    return ok;
}

bool ModelStore::removeTranscript(const QUuid &id)
{
    const bool ok = exec(QStringLiteral("DELETE FROM transcripts WHERE ") + QLatin1String(kIdMatches), {idText(id)}) > 0;
    if (ok)
        Q_EMIT transcriptsChanged();
    return ok;
}

bool ModelStore::removeRodazLog(const QUuid &id)
{
    const bool ok = exec(QStringLiteral("DELETE FROM rodaz_logs WHERE ") + QLatin1String(kIdMatches), {idText(id)}) > 0;
    if (ok)
        Q_EMIT rodazLogsChanged();
    return ok;
}

bool ModelStore::removeAll()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        qCInfo(lcStore).noquote() << QStringLiteral("[Store] Cannot begin a transaction: %1").arg(db.lastError().text());
        return false;
    }
    // Compared with < 0, not <= 0: emptying an already empty table changes 0 rows and is no
    // failure. The commit is reached only when both deletions succeeded.
    if (exec(QStringLiteral("DELETE FROM transcripts"), {}) < 0 || exec(QStringLiteral("DELETE FROM rodaz_logs"), {}) < 0
        || !db.commit()) {
        db.rollback();
        return false;
    }
    // Emitted after the commit, so a listener that reads the store at once finds both lists empty.
    Q_EMIT transcriptsChanged();
    Q_EMIT rodazLogsChanged();
    return true;
}

// A failed query gives an empty list, the same as an empty store.
QList<Transcript> ModelStore::transcripts() const
{
    QList<Transcript> result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The rowid settles ties: of two records made in the same millisecond, the one inserted later
    // normally comes first. The value() indexes below follow this column order and must change
    // with it.
    if (!query.exec(QStringLiteral("SELECT id, text, language, provider, createdAt, durationSeconds FROM transcripts"
                                   " ORDER BY createdAt DESC, rowid DESC")))
        return result;
    while (query.next()) {
        Transcript t;
        // Accepts either letter case; text that is not a UUID gives a null id, and the record is
        // still listed.
        t.id = QUuid::fromString(query.value(0).toString());
        t.text = query.value(1).toString();
        t.language = query.value(2).toString();
        t.provider = query.value(3).toString();
        t.createdAt = fromStored(query.value(4));
        t.durationSeconds = query.value(5).toDouble();
        result.append(t);
    }
    return result;
}

QList<RodazLog> ModelStore::rodazLogs() const
{
    QList<RodazLog> result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT id, userIntent, createdAt, scriptType, script, succeeded, errorMessage,"
                                   " fixApplied, failureReason, model, wasUserReported FROM rodaz_logs"
                                   " ORDER BY createdAt DESC, rowid DESC")))
        return result;
    // Columns 6 to 8 are the nullable ones and go through readOptional(), so an absent message
    // does not come back as an empty one.
    while (query.next()) {
        RodazLog l;
        l.id = QUuid::fromString(query.value(0).toString());
        l.userIntent = query.value(1).toString();
        l.createdAt = fromStored(query.value(2));
        l.scriptType = query.value(3).toString();
        l.script = query.value(4).toString();
        l.succeeded = query.value(5).toInt() != 0;
        l.errorMessage = readOptional(query.value(6));
        l.fixApplied = readOptional(query.value(7));
        l.failureReason = readOptional(query.value(8));
        l.model = query.value(9).toString();
        l.wasUserReported = query.value(10).toInt() != 0;
        result.append(l);
    }
    return result;
}
