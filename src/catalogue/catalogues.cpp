#include "catalogue/catalogues.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>
#include <mutex>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace reelnook::Catalogues {

namespace {

QString readResource(const QString& name)
{
    QFile f(QStringLiteral(":/schema/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The program's schema file %1 is missing").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Schema steps: the file that brings a catalogue of version N-1 to version N.
QString upgradeScript(int toVersion)
{
    switch (toVersion) {
    case 1: return readResource(QStringLiteral("001-initial.sql"));
    case 2: return readResource(QStringLiteral("002-actor-names.sql"));
    case 3: return readResource(QStringLiteral("003-overview.sql"));
    case 4: return readResource(QStringLiteral("004-volume-identity.sql"));
    case 5: return readResource(QStringLiteral("005-file-identity.sql"));
    default: return {};
    }
}

int pragmaInt(Database& db, const char* pragma)
{
    Statement st = db.prepare(QStringLiteral("PRAGMA ") + QLatin1String(pragma), false);
    return st.step() ? int(st.int64(0)) : 0;
}

int tableCount(Database& db)
{
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), false);
    return st.step() ? int(st.int64(0)) : 0;
}

enum class Access { Writable, ReadOnly, ReadOnlyMedia };

// Whether this process may write the file or folder: the permission bits (no write bit at all counts for
// the superuser too), the process's access and the file system.
Access accessOf(const QByteArray& path, bool folder)
{
    struct statvfs fs;
    if (::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return Access::ReadOnlyMedia;
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Access::ReadOnly;
    if (::access(path.constData(), folder ? (W_OK | X_OK) : W_OK) != 0)
        return errno == EROFS ? Access::ReadOnlyMedia : Access::ReadOnly;
    return Access::Writable;
}

} // namespace

QString readOnlyReason(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const Access file = accessOf(QFile::encodeName(info.absoluteFilePath()), false);
    const Access folder = accessOf(QFile::encodeName(info.absolutePath()), true);
    if (file == Access::ReadOnlyMedia || folder == Access::ReadOnlyMedia)
        return TR("The catalogue is on read-only media.");
    if (file == Access::ReadOnly)
        return TR("The catalogue file is read-only.");
    if (folder == Access::ReadOnly)
        return TR("The folder of the catalogue is read-only.");
    return {};
}

void buildTemplate(const QString& path)
{
    if (QFileInfo::exists(path))
        throw Error(TR("The file \"%1\" exists already.").arg(path));
    Database db;
    db.open(path, Database::OpenMode::ReadWriteCreate);
    db.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    db.transaction([&] {
        for (int v = 1; v <= SchemaVersion; ++v)
            db.exec(upgradeScript(v));
        db.exec(readResource(QStringLiteral("seed.sql")));
    });
    db.exec(QStringLiteral("VACUUM"));
}

namespace {

// The tables with their columns (in small letters) and the indexes of a schema.
struct Shape
{
    QMap<QString, QStringList> columns;
    QStringList indexes;
};

Shape shapeOf(Database& db)
{
    Shape shape;
    QStringList tables;
    {
        Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
                                                 "LIKE 'sqlite\\_%' ESCAPE '\\'"),
                                  false);
        while (st.step())
            tables << st.text(0);
    }
    for (const QString& table : tables) {
        Statement info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"), false);
        info.bind(1, table);
        QStringList columns;
        while (info.step())
            columns << info.text(0).toLower();
        shape.columns.insert(table.toLower(), columns);
    }
    Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"), false);
    while (st.step())
        shape.indexes << st.text(0).toLower();
    return shape;
}

// The schema a catalogue of a version has, built once in memory from the upgrade steps.
Shape expectedShape(int version)
{
    static std::mutex guard;
    static QHash<int, Shape> shapes;
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto it = shapes.constFind(version); it != shapes.constEnd())
        return *it;
    Database db;
    db.open(QStringLiteral(":memory:"), Database::OpenMode::ReadWriteCreate);
    db.transaction([&] {
        for (int v = 1; v <= version; ++v)
            db.exec(upgradeScript(v));
    });
    return *shapes.insert(version, shapeOf(db));
}

} // namespace

QStringList schemaProblems(Database& db)
{
    const int version = pragmaInt(db, "user_version");
    if (pragmaInt(db, "application_id") != ApplicationId || version < 1 || version > SchemaVersion)
        return {};
    const Shape expected = expectedShape(version);
    const Shape actual = shapeOf(db);
    QStringList problems;
    for (auto it = expected.columns.constBegin(); it != expected.columns.constEnd(); ++it) {
        if (!actual.columns.contains(it.key())) {
            problems << TR("The table %1 is missing.").arg(it.key());
            continue;
        }
        for (const QString& column : it.value())
            if (!actual.columns.value(it.key()).contains(column))
                problems << TR("The column %1.%2 is missing.").arg(it.key(), column);
    }
    for (const QString& index : expected.indexes)
        if (!actual.indexes.contains(index))
            problems << TR("The index %1 is missing.").arg(index);
    return problems;
}

int versionOf(Database& db)
{
    return pragmaInt(db, "user_version");
}

QString notReadable(Database& db)
{
    const int version = pragmaInt(db, "user_version");
    const int appId = pragmaInt(db, "application_id");
    if (appId != ApplicationId) {
        if (appId != 0 || tableCount(db) > 0 || version != 0)
            return TR("The file \"%1\" is not a catalogue of this program.").arg(db.path());
        return TR("The file \"%1\" is empty: it holds no catalogue.").arg(db.path());
    }
    if (version > SchemaVersion)
        return TR("The catalogue \"%1\" was written by a newer version of the program (catalogue version %2, "
                  "this program knows up to %3). Open it with the newer version.")
            .arg(db.path())
            .arg(version)
            .arg(SchemaVersion);
    return {};
}

void prepareConnection(Database& db, const std::function<void()>& beforeUpgrade)
{
    // Reading the header fails for a file that is not SQLite at all; the error says so and names it.
    if (const QString why = notReadable(db); !why.isEmpty())
        throw Error(why);
    const int version = pragmaInt(db, "user_version");
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The all-movies query reads its movies by their identities in the order it shows them, which is not
    // the order in which they are stored: with SQLite's default page cache (2 MB) a large catalogue's
    // movies would be read from the file again and again. A cache that can hold the movies of a large
    // catalogue (64 MB at most, taken as pages are read) makes a re-sort, a filter or scrolling a walk
    // through memory.
    db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    // The upgrade runs before the switch to the write-ahead log: one that fails is rolled back and
    // leaves the file as it was.
    if (version < SchemaVersion) {
        if (db.isReadOnly())
            throw Error(
                TR("The catalogue \"%1\" cannot be brought up to date: %2").arg(db.path(), db.readOnlyReason()));
        if (beforeUpgrade)
            beforeUpgrade();
        try {
            db.transaction([&] {
                for (int v = version + 1; v <= SchemaVersion; ++v)
                    db.exec(upgradeScript(v));
            });
        } catch (const Error& e) {
            throw Error(TR("The catalogue \"%1\" cannot be brought up to date: %2").arg(db.path(), e.message()));
        }
    }
}

void useWriteAheadLog(Database& db)
{
    if (db.isReadOnly())
        return;
    QString mode;
    {
        Statement st = db.prepare(QStringLiteral("PRAGMA journal_mode"), false);
        if (st.step())
            mode = st.text(0);
    }
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // The switch needs the catalogue to itself. While another program writes to it, the switch waits
        // for a later opening; a failure here is no reason to refuse a catalogue that reads well.
        sqlite3_exec(db.handle(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    }
    db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

QStringList list(const QString& baseFolder)
{
    QDir dir(baseFolder);
    return dir.entryList({QStringLiteral("*") + Extension}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString startupChoice(const QString& baseFolder, const QString& baseSetting)
{
    QString folder = baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/');
    if (!baseSetting.isEmpty() && !baseSetting.contains(QLatin1Char('/')) && QFileInfo(folder + baseSetting).isFile())
        return folder + baseSetting;
    const QStringList found = list(folder);
    return found.isEmpty() ? QString() : folder + found.first();
}

QString nameProblem(const QString& name)
{
    if (name.isEmpty())
        return TR("Type the new catalogue's name.");
    QString refused;
    for (const char32_t c : name.toUcs4()) {
        const bool allowed = QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U' ' || c == U'-' || c == U'_';
        if (!allowed) {
            // A character that does not show is named by its code.
            const QString shown = QChar::isPrint(c) ? QStringLiteral("\"%1\"").arg(QString::fromUcs4(&c, 1))
                                                    : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            if (!refused.contains(shown))
                refused += (refused.isEmpty() ? QString() : QStringLiteral(" ")) + shown;
        }
    }
    if (!refused.isEmpty())
        return TR("A catalogue name cannot hold %1: use letters, digits, spaces, \"-\" and \"_\".").arg(refused);
    // A name that starts with "-" would read as an option on a command line.
    if (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('-') || name.back() == QLatin1Char(' '))
        return TR("A catalogue name cannot start with a space or \"-\", nor end with a space.");
    return {};
}

bool isValidName(const QString& name)
{
    return nameProblem(name).isEmpty();
}

QString createFromTemplate(const QString& baseFolder, const QString& name, const QString& templatePath)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        throw Error(problem);
    QString folder = baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/');
    QString target = folder + name + Extension;

    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(TR("Cannot read the catalogue template \"%1\": %2").arg(templatePath, source.errorString()));

    // An existing catalogue of that name is never opened for writing, let alone replaced: the copy is
    // made beside it and given the name only while the name is free.
    const auto exists = [&name] {
        return Error(TR("A catalogue named \"%1\" exists already. Choose another name.").arg(name));
    };
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw exists();
    TFileWriter out(target);
    QString failure;
    while (!source.atEnd()) {
        QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            failure = TR("Cannot read the catalogue template \"%1\": %2").arg(templatePath, source.errorString());
            break;
        }
        if (!out.write(chunk))
            break;
    }
    if (!failure.isEmpty())
        throw Error(failure);
    try {
        out.commitNew();
    } catch (const Error&) {
        if (out.errorCode() == EEXIST)
            throw exists();
        throw;
    }
    return target;
}

} // namespace reelnook::Catalogues
