// The check, backup, backups and restore verbs of reelnook-cli, and the scan's report of stored movies.
#include "catalogue/backups.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace reelnook;
using namespace reelnook::test;

class TestBackupCli : public QObject
{
    Q_OBJECT

private slots:
    void checkBackupListRestore();
    void scanPrintsStoredMoviesAndBacksUpFirst();
};

void TestBackupCli::checkBackupListRestore()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("Home"));
    QCOMPARE(runCli(env, {QStringLiteral("add-disk"), QStringLiteral("Home"), QStringLiteral("--Number"),
                          QStringLiteral("1")}).code, 0);

    CliRun r = runCli(env, {QStringLiteral("check"), QStringLiteral("Home"), QStringLiteral("--full")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("ok\n"));

    r = runCli(env, {QStringLiteral("backup"), QStringLiteral("Home")});
    QCOMPARE(r.code, 0);
    const QString backup = r.out.trimmed();
    QVERIFY2(QFileInfo(backup).isFile(), qPrintable(r.out + r.err));
    QCOMPARE(QFileInfo(backup).absolutePath() + QLatin1Char('/'), Backups::folderFor(path));

    QCOMPARE(runCli(env, {QStringLiteral("add-disk"), QStringLiteral("Home"), QStringLiteral("--Number"),
                          QStringLiteral("2")}).code, 0);
    r = runCli(env, {QStringLiteral("restore"), QStringLiteral("Home"), QFileInfo(backup).fileName()});
    QCOMPARE(r.code, 0);
    const QString kept = r.out.trimmed();
    QVERIFY(QFileInfo(kept).isFile());

    r = runCli(env, {QStringLiteral("backups"), QStringLiteral("Home"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("file")).toString(), kept);
    QCOMPARE(rows[0].toObject().value(QStringLiteral("disks")).toInt(), 2);
    QCOMPARE(rows[1].toObject().value(QStringLiteral("file")).toString(), backup);
    QCOMPARE(rows[1].toObject().value(QStringLiteral("disks")).toInt(), 1);
    QCOMPARE(rows[1].toObject().value(QStringLiteral("size")).toInteger(), QFileInfo(backup).size());
    {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Disks")), 1);
    }

    // --keep 1 leaves the newest alone.
    r = runCli(env, {QStringLiteral("backup"), QStringLiteral("Home"), QStringLiteral("--keep"), QStringLiteral("1")});
    QCOMPARE(r.code, 0);
    QCOMPARE(Backups::list(path).size(), 1);
    QCOMPARE(Backups::list(path).first().path, r.out.trimmed());

    // A damaged catalogue fails the check with exit code 1 and says what is wrong.
    {
        Database db;
        db.open(path);
        db.transaction([&] {
            for (int m = 0; m < 100; ++m)
                db.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Info) VALUES (1, 'm', ?)"))
                    .bind(1, QString(300, QLatin1Char('x')))
                    .run();
        });
    }
    QVERIFY(damageMoviesPage(path));
    r = runCli(env, {QStringLiteral("check"), QStringLiteral("Home")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("damaged")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestBackupCli::scanPrintsStoredMoviesAndBacksUpFirst()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("Home"));
    const CliRun r = runCli(env, {QStringLiteral("scan"), QStringLiteral("Home"), testDataPath(QStringLiteral("video")),
                                  QStringLiteral("--new-disk"), QStringLiteral("--types"), QStringLiteral("avi"),
                                  QStringLiteral("--print-stored")});
    QCOMPARE(r.code, 0);
    QStringList stored;
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("stored: ")))
            stored << line.mid(8);
    const QStringList avi = QDir(testDataPath(QStringLiteral("video"))).entryList({QStringLiteral("*.avi")}, QDir::Files);
    QCOMPARE(stored.size(), avi.size());
    for (const QString& name : avi)
        QVERIFY2(stored.contains(QDir(testDataPath(QStringLiteral("video"))).absoluteFilePath(name)), qPrintable(name));
    // The catalogue as it was before the scan: no disk yet.
    const QList<Backups::Entry> backups = Backups::list(path);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.first().disks, 0);
}

QTEST_GUILESS_MAIN(TestBackupCli)
#include "test_backup_cli.moc"
