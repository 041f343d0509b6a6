#include "helpers/testenv.h"

#include "catalogue/catalogues.h"
#include "catalogue/paths.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace reelnook::test {

TestEnv::TestEnv()
{
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    AppPaths::setTemplateFile(QStringLiteral(RN_TEMPLATE));
}

QString TestEnv::baseFolder() const
{
    return AppPaths::baseFolder();
}

QString TestEnv::settingsFile() const
{
    return AppPaths::settingsFile();
}

QString TestEnv::newCatalogue(const QString& name) const
{
    return Catalogues::createFromTemplate(baseFolder(), name, AppPaths::templateFile());
}

QString testDataPath(const QString& name)
{
    return QStringLiteral(RN_TEST_DATA "/") + name;
}

bool damageMoviesPage(const QString& path)
{
    qint64 pageSize = 0;
    {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        pageSize = scalar(db, QStringLiteral("PRAGMA page_size"));
    }
    if (pageSize <= 0 || QFileInfo::exists(path + QStringLiteral("-wal")))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    qint64 page = -1;
    for (qint64 p = 1; p * pageSize < bytes.size(); ++p) {
        const QByteArray content = bytes.mid(p * pageSize, pageSize);
        if (content.at(0) == 0x0D && content.contains(QByteArray(100, 'x')))
            page = p;
    }
    return page > 0 && f.seek(page * pageSize + pageSize / 4) &&
           f.write(QByteArray(int(pageSize / 2), char(0xA5))) == pageSize / 2;
}

qint64 scalar(Database& db, const QString& sql, const QVariantList& params)
{
    Statement st = db.prepare(sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params[i]);
    return st.step() ? st.int64(0) : -1;
}

QString firstText(Database& db, const QString& sql)
{
    Statement st = db.prepare(sql, false);
    return st.step() ? st.text(0) : QString();
}

bool breakMoviesIndex(const QString& path)
{
    try {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_schema SET sql = 'CREATE INDEX FilmsIdDisk ON Films (Id)' "
                               "WHERE name = 'FilmsIdDisk'; "
                               "PRAGMA writable_schema = OFF"));
        return true;
    } catch (const Error&) {
        return false;
    }
}

namespace {

// The tool's environment: the test's own data and settings folders.
QProcessEnvironment cliEnvironment(const TestEnv& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.root() + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    return e;
}

// Runs program to its end (two minutes at most) and gives what it printed.
CliRun runToEnd(const TestEnv& env, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(cliEnvironment(env));
    p.start(program, args);
    CliRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

CliRun runCli(const TestEnv& env, const QStringList& args)
{
    return runToEnd(env, QStringLiteral(RN_CLI), args);
}

CliRun runCliWith(const TestEnv& env, const QStringList& args, const QStringList& variables)
{
    QProcess p;
    QProcessEnvironment e = cliEnvironment(env);
    for (const QString& v : variables)
        e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(RN_CLI), args);
    loop.exec();
    CliRun r;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

CliRun runCliUnprivileged(const TestEnv& env, const QStringList& args)
{
    if (::geteuid() != 0)
        return runCli(env, args);
    return runToEnd(env, QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral(RN_CLI)} +
                        args);
}

void openToOthers(const QString& path, bool own)
{
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList all{path};
    while (it.hasNext())
        all << it.next();
    for (const QString& p : all) {
        const QByteArray bytes = QFile::encodeName(p);
        ::chmod(bytes.constData(), QFileInfo(p).isDir() ? 0755 : 0644);
        if (own && ::geteuid() == 0 && ::chown(bytes.constData(), 65534, 65534) != 0)
            qWarning("cannot give %s to nobody", bytes.constData());
    }
}

QStringList rows(Database& db, const QString& sql)
{
    QStringList out;
    Statement st = db.prepare(sql, false);
    while (st.step()) {
        QStringList cells;
        for (int c = 0; c < st.columnCount(); ++c)
            cells << (st.isNull(c) ? QStringLiteral("<null>") : st.text(c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

} // namespace reelnook::test
