#include "catalogue/catalogues.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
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

} // namespace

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

void prepareConnection(Database& db)
{
    // Reading the header fails for a file that is not SQLite at all; the error says so and names it.
    const int version = pragmaInt(db, "user_version");
    const int appId = pragmaInt(db, "application_id");
    if (appId != ApplicationId) {
        if (appId != 0 || tableCount(db) > 0 || version != 0)
            throw Error(TR("The file \"%1\" is not a catalogue of this program.").arg(db.path()));
        throw Error(TR("The file \"%1\" is empty: it holds no catalogue.").arg(db.path()));
    }
    if (version > SchemaVersion)
        throw Error(TR("The catalogue \"%1\" was written by a newer version of the program (catalogue version %2, "
                       "this program knows up to %3). Open it with the newer version.")
                        .arg(db.path())
                        .arg(version)
                        .arg(SchemaVersion));
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The upgrade runs before the switch to the write-ahead log: one that fails is rolled back and
    // leaves the file as it was.
    if (version < SchemaVersion) {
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
    {
        Statement st = db.prepare(QStringLiteral("PRAGMA journal_mode = WAL"), false);
        st.step(); // a read-only folder keeps the old journal mode; that is fine for reading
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

bool isValidName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

QString createFromTemplate(const QString& baseFolder, const QString& name, const QString& templatePath)
{
    if (!isValidName(name))
        throw Error(TR("\"%1\" cannot be a catalogue name: use only the letters A to Z, digits and \"_\".").arg(name));
    QString folder = baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/');
    QString target = folder + name + Extension;

    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(TR("Cannot read the catalogue template \"%1\": %2").arg(templatePath, source.errorString()));

    // O_EXCL: an existing catalogue of that name is never opened for writing, let alone truncated.
    QByteArray native = QFile::encodeName(target);
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            throw Error(TR("A catalogue named \"%1\" exists already. Choose another name.").arg(name));
        throw Error(TR("Cannot create the file \"%1\": %2").arg(target, QString::fromLocal8Bit(strerror(err))));
    }
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(target);
        throw Error(TR("Cannot create the file \"%1\": %2").arg(target, out.errorString()));
    }
    QString failure;
    while (!source.atEnd()) {
        QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            failure = TR("Cannot read the catalogue template \"%1\": %2").arg(templatePath, source.errorString());
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            failure = TR("Cannot write the file \"%1\": %2").arg(target, out.errorString());
            break;
        }
    }
    if (failure.isEmpty() && !out.flush())
        failure = TR("Cannot write the file \"%1\": %2").arg(target, out.errorString());
    if (failure.isEmpty() && ::fsync(out.handle()) != 0)
        failure = TR("Cannot write the file \"%1\": %2").arg(target, QString::fromLocal8Bit(strerror(errno)));
    out.close();
    if (!failure.isEmpty()) {
        QFile::remove(target);
        throw Error(failure);
    }
    return target;
}

} // namespace reelnook::Catalogues
