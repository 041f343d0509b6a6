#include "catalogue/backups.h"

#include "catalogue/catalogues.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "common/progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace reelnook {
namespace Backups {

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString folderOf(const QString& cataloguePath, const QString& folder)
{
    return withSlash(folder.isEmpty() ? folderFor(cataloguePath) : folder);
}

QString nameOf(const QString& cataloguePath)
{
    return QFileInfo(cataloguePath).completeBaseName();
}

// The backups of one catalogue: "<name>-<yyyyMMdd>-<HHmmss>.rnk", with "-2", "-3" ... after the time
// for a second one within the same second.
QRegularExpression backupPattern(const QString& name)
{
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name) +
                              QStringLiteral("-(\\d{8})-(\\d{6})(?:-(\\d+))?\\.rnk$"));
}

struct Found
{
    QString path;
    QString stamp; // yyyyMMddHHmmss
    int sequence = 1;
};

// Newest first.
QList<Found> findBackups(const QString& cataloguePath, const QString& folder)
{
    const QString dir = folderOf(cataloguePath, folder);
    const QRegularExpression re = backupPattern(nameOf(cataloguePath));
    QList<Found> found;
    for (const QString& file : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        const auto m = re.match(file);
        if (!m.hasMatch())
            continue;
        found << Found{dir + file, m.captured(1) + m.captured(2),
                       m.captured(3).isEmpty() ? 1 : m.captured(3).toInt()};
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    return found;
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A copy being written is ".<backup name>.<process id>.part". One whose process is gone was cut short
// (the program was killed): it is removed.
void removeStaleParts(const QString& dir, const QString& name)
{
    static const QString suffix = QStringLiteral(".part");
    const QRegularExpression re(QStringLiteral("^\\.") + QRegularExpression::escape(name) +
                                QStringLiteral("-\\d{8}-\\d{6}(?:-\\d+)?\\.rnk\\.(\\d+)\\.part$"));
    for (const QString& file : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        const auto m = re.match(file);
        if (!m.hasMatch())
            continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            removeWithCompanions(dir + file);
    }
}

// A name after every backup of the catalogue taken within the same second, also after those already
// removed by rotation: a later backup never sorts before an earlier one.
QString uniqueTarget(const QString& dir, const QString& name)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    int last = 0;
    for (const Found& f : findBackups(dir + name + Catalogues::Extension, dir))
        if (f.stamp == stamp)
            last = qMax(last, f.sequence);
    const QString base = dir + name + QLatin1Char('-') + stamp.left(8) + QLatin1Char('-') + stamp.mid(8);
    if (last == 0 && !QFileInfo::exists(base + Catalogues::Extension))
        return base + Catalogues::Extension;
    return base + QLatin1Char('-') + QString::number(qMax(last, 1) + 1) + Catalogues::Extension;
}

Database::OpenMode modeFor(const QString& path)
{
    return Catalogues::readOnlyReason(path).isEmpty() ? Database::OpenMode::ReadWrite : Database::OpenMode::ReadOnly;
}

QString sqliteText(sqlite3* db, int rc)
{
    const QString err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    return err.isEmpty() || err == QLatin1String("not an error") ? QString::fromUtf8(sqlite3_errstr(rc)) : err;
}

// Copies every page of source's main database into dest's. The copy is one read transaction of the
// source (the caller holds one open while a progress shows the copy in steps), so what it holds is one
// committed state, whatever other connections write meanwhile. Returns the SQLite result code; text
// gets the error. A cancel ends the copy, leaving dest as it was, and throws Cancelled.
int copyPages(sqlite3* dest, sqlite3* source, QString* text, TProgress* progress = nullptr)
{
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b) {
        *text = QString::fromUtf8(sqlite3_errmsg(dest));
        return sqlite3_errcode(dest);
    }
    // 256 pages (1 MiB at the usual page size) a step: the window answers many times a second.
    constexpr int pagesPerStep = 256;
    int rc = SQLITE_OK;
    bool cancelled = false;
    do {
        rc = sqlite3_backup_step(b, progress ? pagesPerStep : -1);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(b);
            progress->setTotal(total);
            progress->step(total - sqlite3_backup_remaining(b));
            cancelled = rc == SQLITE_OK && progress->isCancelled();
        }
    } while (rc == SQLITE_OK && !cancelled);
    const int finish = sqlite3_backup_finish(b);
    if (cancelled)
        throw Cancelled();
    if (rc == SQLITE_DONE)
        rc = finish;
    if (rc != SQLITE_OK)
        *text = sqliteText(dest, rc);
    return rc;
}

// Holds a read transaction of a connection for a scope: every read in it sees one committed state.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* db) : m_db(db)
    {
        m_open = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadTransaction()
    {
        if (m_open || !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* m_db;
    bool m_open = false;
};

// Asked by SQLite every few thousand steps of a long statement: takes in the user's cancel (which also
// lets the window paint) and stops the statement on it.
int progressHandler(void* progress)
{
    return static_cast<TProgress*>(progress)->isCancelled() ? 1 : 0;
}

// Copies a file's bytes: only for a catalogue too damaged for the backup interface that nobody uses.
bool copyBytes(const QString& from, const QString& to, QString* text)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *text = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *text = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *text = in.errorString();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            *text = out.errorString();
            return false;
        }
    }
    if (!out.flush()) {
        *text = out.errorString();
        return false;
    }
    out.close();
    return true;
}

// Writes the backup to temp. Throws Error (Cancelled on a cancel).
void writeCopy(const QString& cataloguePath, const QString& temp, bool bytesWhenDamaged, TProgress* progress,
               std::optional<Database::OpenMode> sourceMode = std::nullopt)
{
    QString failure;
    int rc = SQLITE_OK;
    {
        Database source;
        source.open(cataloguePath, sourceMode.value_or(modeFor(cataloguePath)));
        sqlite3* dest = nullptr;
        rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            failure = sqliteText(dest, rc);
        } else {
            try {
                std::optional<ReadTransaction> snapshot;
                if (progress)
                    snapshot.emplace(source.handle());
                rc = copyPages(dest, source.handle(), &failure, progress);
            } catch (...) {
                sqlite3_close(dest);
                throw;
            }
            // The copy stands on its own: no write-ahead log is needed to read it.
            if (rc == SQLITE_OK) {
                char* err = nullptr;
                rc = sqlite3_exec(dest, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &err);
                if (rc != SQLITE_OK)
                    failure = err ? QString::fromUtf8(err) : sqliteText(dest, rc);
                sqlite3_free(err);
            }
        }
        if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) {
            rc = SQLITE_IOERR;
            failure = QString::fromUtf8(sqlite3_errstr(rc));
        }
    }
    const int primary = rc & 0xff;
    if (rc != SQLITE_OK && bytesWhenDamaged && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) {
        removeWithCompanions(temp);
        if (copyBytes(cataloguePath, temp, &failure))
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        throw Error(failure);
}

QString takeBackup(const QString& cataloguePath, int keep, const QString& folder, bool verify, bool bytesWhenDamaged,
                   TProgress* progress)
{
    // One backup at a time in the program: two taken within the same second (the daily one on its
    // thread, one before a delete) would choose the same name and write the same temporary file.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    if (!QFileInfo(cataloguePath).isFile())
        throw Error(TR("The catalogue \"%1\" does not exist.").arg(cataloguePath));
    const QString dir = folderOf(cataloguePath, folder);
    const QString name = nameOf(cataloguePath);
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        throw Error(TR("No backup of the catalogue \"%1\" was made: the folder \"%2\" cannot be made.")
                        .arg(cataloguePath, QDir::toNativeSeparators(dir)));
    removeStaleParts(dir, name);
    const QString target = uniqueTarget(dir, name);
    const QString temp = dir + QLatin1Char('.') + QFileInfo(target).fileName() + QLatin1Char('.') +
                         QString::number(::getpid()) + QStringLiteral(".part");
    // The backup and its temporary file are as private as the catalogue.
    auto failed = [&](const QString& reason) {
        removeWithCompanions(temp);
        return Error(TR("No backup of the catalogue \"%1\" was made in \"%2\": %3")
                         .arg(cataloguePath, QDir::toNativeSeparators(dir), reason));
    };
    if (progress)
        progress->begin(TR("Backing up the catalogue"));
    std::optional<TFileWriter> out;
    try {
        out.emplace(target, CopyMode(cataloguePath), temp);
        out->release();
        writeCopy(cataloguePath, temp, bytesWhenDamaged, progress);
    } catch (const Error& e) {
        throw failed(e.message());
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
    if (verify) {
        // The full check: an index that disagrees with its table passes the quick one.
        if (progress)
            progress->begin(TR("Checking the backup"));
        QString problems;
        try {
            problems = check(temp, true, progress);
        } catch (...) {
            removeWithCompanions(temp);
            throw;
        }
        if (!problems.isEmpty()) {
            removeWithCompanions(temp);
            throw Error(TR("The backup of the catalogue \"%1\" failed its check and was removed: %2")
                            .arg(cataloguePath, problems));
        }
    }
    try {
        out->commit();
    } catch (const Error&) {
        throw failed(out->errorString());
    }
    if (keep > 0)
        rotate(cataloguePath, keep, folder);
    return target;
}

int countOf(Database& db, const char* table)
{
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(QLatin1String(table)), false);
    return st.step() ? int(st.int64(0)) : -1;
}

} // namespace

int keepCount(const TSettings& settings)
{
    const int n = settings.readInteger(QStringLiteral("Backups"), QStringLiteral("Keep"), DefaultKeep);
    return n >= 1 && n <= 1000 ? n : DefaultKeep;
}

QString folderFor(const QString& cataloguePath)
{
    return QFileInfo(cataloguePath).absolutePath() + QStringLiteral("/Backups/");
}

QString check(const QString& path, bool full, TProgress* progress)
{
    if (!QFileInfo(path).isFile())
        return TR("The file \"%1\" does not exist.").arg(path);
    try {
        Database db;
        db.open(path, modeFor(path));
        if (progress)
            sqlite3_progress_handler(db.handle(), 4096, progressHandler, progress);
        Statement st =
            db.prepare(full ? QStringLiteral("PRAGMA integrity_check(10)") : QStringLiteral("PRAGMA quick_check(10)"),
                       false);
        QStringList lines;
        while (st.step())
            lines << st.text(0);
        if (lines.isEmpty())
            return TR("The check gave no answer.");
        // Whole pages are not enough: the tables, columns and indexes of its version must be there.
        if (lines == QStringList{QStringLiteral("ok")})
            lines = Catalogues::schemaProblems(db);
        return lines.join(QLatin1Char('\n'));
    } catch (const Error& e) {
        if (progress && progress->isCancelled())
            throw Cancelled();
        return e.message();
    }
}

QString checkRestorable(const QString& path, TProgress* progress)
{
    if (!QFileInfo(path).isFile())
        return TR("The file \"%1\" does not exist.").arg(path);
    try {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        if (const QString why = Catalogues::notReadable(db); !why.isEmpty())
            return why;
    } catch (const Error& e) {
        return e.message();
    }
    return check(path, true, progress);
}

void copyPrivately(const QString& cataloguePath, const QString& target)
{
    try {
        writeCopy(cataloguePath, target, false, nullptr, Database::OpenMode::ReadOnly);
    } catch (const Error& e) {
        removeWithCompanions(target);
        throw Error(TR("The catalogue \"%1\" could not be copied for reading: %2").arg(cataloguePath, e.message()));
    }
}

QString take(const QString& cataloguePath, int keep, const QString& folder, bool verify, TProgress* progress)
{
    return takeBackup(cataloguePath, keep, folder, verify, false, progress);
}

QDateTime takenAt(const QString& backupPath)
{
    static const QRegularExpression re(QStringLiteral("-(\\d{8})-(\\d{6})(?:-\\d+)?\\.rnk$"));
    const auto m = re.match(QFileInfo(backupPath).fileName());
    const QDateTime stamp =
        m.hasMatch() ? QDateTime::fromString(m.captured(1) + m.captured(2), QStringLiteral("yyyyMMddHHmmss")) : QDateTime();
    return stamp.isValid() ? stamp : QFileInfo(backupPath).lastModified();
}

QList<Entry> list(const QString& cataloguePath, const QString& folder, TProgress* progress)
{
    QList<Entry> entries;
    const QList<Found> found = findBackups(cataloguePath, folder);
    if (progress)
        progress->begin(TR("Checking the backups"), found.size());
    for (const Found& f : found) {
        if (progress)
            progress->step(entries.size(), QFileInfo(f.path).fileName());
        Entry e;
        e.path = f.path;
        e.taken = QDateTime::fromString(f.stamp, QStringLiteral("yyyyMMddHHmmss"));
        e.size = QFileInfo(f.path).size();
        try {
            Database db;
            db.open(f.path, Database::OpenMode::ReadOnly);
            e.disks = countOf(db, "Disks");
            e.movies = countOf(db, "Films");
        } catch (const Error&) {
            e.disks = e.movies = -1;
        }
        e.problems = checkRestorable(f.path, progress);
        entries << e;
    }
    return entries;
}

QSet<QString> pictureNames(const QString& path)
{
    QSet<QString> names;
    try {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        Statement st = db.prepare(QStringLiteral("SELECT DISTINCT Image FROM Films WHERE Image <> ''"), false);
        while (st.step())
            names.insert(st.text(0));
    } catch (const Error&) {
        // A file that cannot be read names nothing the program could show.
    }
    return names;
}

QSet<QString> picturesOfBackups(const QString& cataloguePath, const QString& folder)
{
    // A backup does not change once written: what it names is read once for its path, size and time,
    // not again at every picture a delete leaves behind.
    struct Read
    {
        qint64 size;
        QDateTime modified;
        QSet<QString> names;
    };
    static std::mutex guard;
    static QHash<QString, Read> cache;
    QSet<QString> names;
    for (const Found& f : findBackups(cataloguePath, folder)) {
        const QFileInfo file(f.path);
        {
            const std::lock_guard<std::mutex> lock(guard);
            const auto it = cache.constFind(f.path);
            if (it != cache.constEnd() && it->size == file.size() && it->modified == file.lastModified()) {
                names.unite(it->names);
                continue;
            }
        }
        const QSet<QString> read = pictureNames(f.path);
        names.unite(read);
        const std::lock_guard<std::mutex> lock(guard);
        cache.insert(f.path, Read{file.size(), file.lastModified(), read});
    }
    return names;
}

QString newestGood(const QString& cataloguePath, const QString& folder)
{
    for (const Found& f : findBackups(cataloguePath, folder))
        if (checkRestorable(f.path).isEmpty())
            return f.path;
    return {};
}

bool takenToday(const QString& cataloguePath, const QString& folder)
{
    const QList<Found> found = findBackups(cataloguePath, folder);
    return !found.isEmpty() && found.first().stamp.left(8) == QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

void rotate(const QString& cataloguePath, int keep, const QString& folder)
{
    const QList<Found> found = findBackups(cataloguePath, folder);
    for (qsizetype i = qMax(1, keep); i < found.size(); ++i)
        removeWithCompanions(found[i].path);
}

QString restore(const QString& cataloguePath, const QString& backupPath, int keep, const QString& folder,
                TProgress* progress)
{
    if (!QFileInfo(backupPath).isFile())
        throw Error(TR("The backup \"%1\" does not exist.").arg(backupPath));
    if (QFileInfo(backupPath).canonicalFilePath() == QFileInfo(cataloguePath).canonicalFilePath())
        throw Error(TR("A catalogue cannot be restored from itself."));
    if (progress)
        progress->begin(TR("Checking the backup"));
    const QString problems = checkRestorable(backupPath, progress);
    if (!problems.isEmpty())
        throw Error(TR("The backup \"%1\" is not restored, the catalogue is left as it is: %2")
                        .arg(backupPath, problems));
    if (!Catalogues::readOnlyReason(cataloguePath).isEmpty())
        throw Error(TR("The catalogue \"%1\" cannot be restored: %2")
                        .arg(cataloguePath, Catalogues::readOnlyReason(cataloguePath)));

    // The catalogue as it is now, damaged or not, is kept, so that this restore can be undone.
    const QString kept = takeBackup(cataloguePath, 0, folder, false, true, progress);

    QString failure;
    int rc = SQLITE_OK;
    if (progress)
        progress->begin(TR("Restoring the catalogue"));
    {
        Database source;
        source.open(backupPath, Database::OpenMode::ReadOnly);
        Database dest;
        try {
            dest.open(cataloguePath, Database::OpenMode::ReadWrite);
            rc = copyPages(dest.handle(), source.handle(), &failure, progress);
        } catch (const Error& e) {
            rc = SQLITE_CANTOPEN;
            failure = e.message();
        }
    }
    const int primary = rc & 0xff;
    if (rc != SQLITE_OK && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) {
        // Too damaged to be written page by page: the file is replaced by a copy of the backup, its
        // log and index with it.
        const QString temp = cataloguePath + QStringLiteral(".restore-") + QString::number(::getpid());
        QString reason;
        QFile::remove(temp); // one left by a restore that was killed
        try {
            TFileWriter out(cataloguePath, CopyMode(cataloguePath), temp);
            out.release();
            if (!copyBytes(backupPath, temp, &reason))
                out.fail(reason);
            QFile::remove(cataloguePath + QStringLiteral("-wal"));
            QFile::remove(cataloguePath + QStringLiteral("-shm"));
            out.commit();
            rc = SQLITE_OK;
        } catch (const Error& e) {
            if (reason.isEmpty())
                reason = e.message();
        }
        if (rc != SQLITE_OK)
            failure = reason;
    }
    if (rc != SQLITE_OK)
        throw Error(TR("The catalogue \"%1\" was not restored: %2. It is as it was; a copy of it is kept in \"%3\".")
                        .arg(cataloguePath, failure, kept));
    if (keep > 0)
        rotate(cataloguePath, keep, folder);
    return kept;
}

} // namespace Backups

TCatalogueCheck::TCatalogueCheck(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Result>();
}

TCatalogueCheck::~TCatalogueCheck()
{
    wait();
}

void TCatalogueCheck::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TCatalogueCheck::start(const QString& cataloguePath, int keep, const QString& folder)
{
    wait();
    m_running = true;
    m_thread = std::thread([this, cataloguePath, keep, folder] {
        Result r;
        r.path = cataloguePath;
        r.problems = Backups::check(cataloguePath);
        if (!r.problems.isEmpty()) {
            r.newestGood = Backups::newestGood(cataloguePath, folder);
        } else if (keep > 0 && !Backups::takenToday(cataloguePath, folder)) {
            try {
                r.backupTaken = Backups::take(cataloguePath, keep, folder);
            } catch (const Error& e) {
                r.backupError = e.message();
            }
        }
        m_running = false;
        QMetaObject::invokeMethod(
            this, [this, r] { emit finished(r); }, Qt::QueuedConnection);
    });
}

} // namespace reelnook
