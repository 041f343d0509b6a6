// Kills scans at random moments and looks at what they leave.
//
//   kill_scan [FILES] [RUNS] [FIXTURE_FOLDER]
//
// Hard-links the video fixtures into a tree of FILES files (default 2000), times one whole
// "reelnook-cli scan --new-disk" of it, then RUNS times (default 20) starts the same scan into a fresh
// catalogue and kills it with SIGKILL after a random time within that span. After each kill the
// catalogue must pass PRAGMA integrity_check, every movie the scan reported as stored ("stored: PATH")
// must be in it, and every backup in its Backups folder must be whole. Prints each run and
// "N of RUNS intact".
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace reelnook;

namespace {

QTextStream out(stdout);

QString defaultFixtures()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/data/video");
}

int makeTree(const QString& root, const QStringList& sources, int count)
{
    constexpr int folders = 20;
    int made = 0;
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(QStringLiteral("%1/Folder %2").arg(root).arg(f));
    for (int i = 0; i < count; ++i) {
        const QString source = sources[i % sources.size()];
        const QString path =
            QStringLiteral("%1/Folder %2/Movie %3.%4").arg(root).arg(i % folders).arg(i).arg(QFileInfo(source).suffix());
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) == 0 ||
            QFile::copy(source, path))
            ++made;
    }
    return made;
}

struct Run
{
    QStringList stored;
    qint64 elapsedMs = 0;
    bool finished = false;
};

// Runs the scan; kills it after killAfterMs (never when negative).
Run scan(const QString& cli, const QProcessEnvironment& env, const QString& catalogue, const QString& tree,
         qint64 killAfterMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(cli, {QStringLiteral("scan"), catalogue, tree, QStringLiteral("--new-disk"), QStringLiteral("--subdirs"),
                  QStringLiteral("--types"), QStringLiteral("avi,mp4,mpg"), QStringLiteral("--print-stored")});
    Run run;
    if (!p.waitForStarted())
        throw Error(QStringLiteral("cannot start %1").arg(cli));
    if (killAfterMs >= 0) {
        while (timer.elapsed() < killAfterMs && p.state() == QProcess::Running)
            p.waitForFinished(int(qMax<qint64>(1, killAfterMs - timer.elapsed())));
        if (p.state() == QProcess::Running)
            ::kill(pid_t(p.processId()), SIGKILL);
    }
    p.waitForFinished(-1);
    run.elapsedMs = timer.elapsed();
    run.finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Only whole lines count: a line cut by the kill was not reported.
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith("stored: "))
            run.stored << QString::fromUtf8(lines[i].mid(8));
    return run;
}

// What is wrong with the catalogue after the run; empty when it is intact.
QString inspect(const QString& catalogue, const QStringList& stored)
{
    // Opened for writing as the program opens it, so that the write-ahead log left by the kill is read.
    Database db;
    db.open(catalogue);
    {
        Statement st = db.prepare(QStringLiteral("PRAGMA integrity_check"), false);
        QStringList lines;
        while (st.step())
            lines << st.text(0);
        if (lines != QStringList{QStringLiteral("ok")})
            return QStringLiteral("integrity_check: ") + lines.join(QLatin1String("; "));
    }
    QSet<QString> present;
    Statement st = db.prepare(QStringLiteral("SELECT PathFile, FileName FROM Films"), false);
    while (st.step())
        present.insert(st.text(0) + st.text(1));
    int missing = 0;
    for (const QString& path : stored)
        if (!present.contains(path))
            ++missing;
    if (missing > 0)
        return QStringLiteral("%1 of %2 movies reported as stored are missing").arg(missing).arg(stored.size());
    for (const Backups::Entry& e : Backups::list(catalogue))
        if (!Backups::check(e.path).isEmpty())
            return QStringLiteral("the backup %1 is not whole").arg(e.path);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = args.size() > 1 ? args[1].toInt() : 2000;
    const int runs = args.size() > 2 ? args[2].toInt() : 20;
    const QString fixtures = args.size() > 3 ? args[3] : defaultFixtures();
    const QString bin = QCoreApplication::applicationDirPath();
    const QString cli = bin + QStringLiteral("/reelnook-cli");
    const QString templ = bin + QStringLiteral("/Empty.rnk");

    QTemporaryDir dir;
    QStringList sources;
    for (const QString& name : QDir(fixtures).entryList({QStringLiteral("*.avi"), QStringLiteral("*.mp4"),
                                                         QStringLiteral("*.mpg")},
                                                        QDir::Files))
        sources << QDir(fixtures).absoluteFilePath(name);
    if (sources.isEmpty() || files < 1 || runs < 1) {
        out << "usage: kill_scan [FILES] [RUNS] [FIXTURE_FOLDER] (no video files in " << fixtures << ")\n";
        return 2;
    }
    const QString tree = dir.filePath(QStringLiteral("tree"));
    const int made = makeTree(tree, sources, files);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));

    try {
        const QString base = dir.filePath(QStringLiteral("base"));
        QDir().mkpath(base);
        const QString whole = Catalogues::createFromTemplate(base, QStringLiteral("whole"), templ);
        const Run full = scan(cli, env, whole, tree, -1);
        if (!full.finished)
            throw Error(QStringLiteral("the scan without a kill failed"));
        out << made << " files; a whole scan takes " << full.elapsedMs << " ms and stores " << full.stored.size()
            << " movies\n";
        out.flush();

        int intact = 0;
        for (int i = 1; i <= runs; ++i) {
            const QString catalogue = Catalogues::createFromTemplate(base, QStringLiteral("k%1").arg(i), templ);
            const qint64 at = QRandomGenerator::global()->bounded(full.elapsedMs + 1);
            const Run run = scan(cli, env, catalogue, tree, at);
            const QString problem = inspect(catalogue, run.stored);
            if (problem.isEmpty())
                ++intact;
            out << "run " << i << ": killed at " << at << " ms, " << run.stored.size() << " reported stored"
                << (run.finished ? " (finished before the kill)" : "") << ": "
                << (problem.isEmpty() ? QStringLiteral("intact") : problem) << '\n';
            out.flush();
        }
        out << intact << " of " << runs << " intact\n";
        return intact == runs ? 0 : 1;
    } catch (const Error& e) {
        out << "kill_scan: " << e.message() << '\n';
        return 1;
    }
}
