#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/otherprogram.h"
#include "helpers/testenv.h"
#include "media/infoaviwriter.h"

#include <QTest>

#include <csignal>

using namespace reelnook;
using reelnook::test::OtherProgram;
using reelnook::test::StatementHook;
using reelnook::test::TestEnv;

namespace {

// A catalogue with disk 1 holding movie 1, switched to the write-ahead log by a first opening, as the
// program leaves every catalogue it has opened.
QString catalogueWithMovie(const TestEnv& env)
{
    const QString path = env.newCatalogue();
    Database db;
    db.open(path);
    db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'disk');"
                           "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (1, 1, 'movie');"
                           "PRAGMA journal_mode = WAL;"));
    return path;
}

// An operation of the program that adds a name to a list when the list lacks it.
struct AddWhenMissing
{
    QByteArray insertMarker; // the statement that adds the name
    QString countSql;        // how many rows hold the name
    std::function<void(TdmSource&)> run;
};

AddWhenMissing addition(const QString& what)
{
    if (what == QLatin1String("actor"))
        return {"INSERT INTO \"Actors\"", QStringLiteral("SELECT count(*) FROM Actors WHERE Name = 'Анна Петрова'"),
                [](TdmSource& dm) {
                    if (!LocateMovie(dm, 1))
                        throw Error(QStringLiteral("movie 1 not found"));
                    AddActor(dm, QStringLiteral("Анна Петрова"));
                }};
    // Reading a video file adds its codec names to the codec lists.
    const bool audio = what == QLatin1String("audio codec");
    return {audio ? "INSERT INTO \"CodecAudio\"" : "INSERT INTO \"CodecVideo\"",
            audio ? QStringLiteral("SELECT count(*) FROM CodecAudio WHERE Name = 'Opus X'")
                  : QStringLiteral("SELECT count(*) FROM CodecVideo WHERE Name = 'AV1 X'"),
            [](TdmSource& dm) {
                if (!LocateMovie(dm, 1))
                    throw Error(QStringLiteral("movie 1 not found"));
                TInfoAvi info;
                info.FileName = QStringLiteral("movie.mkv");
                info.PathFile = QStringLiteral("/films/");
                info.FileSize = 1000;
                info.LengthFilm = QStringLiteral("01:30:00");
                info.CodecAudio = QStringLiteral("Opus X");
                info.CodecVideo = QStringLiteral("AV1 X");
                WriteInfoAvi(info, dm);
                dm.tbMovies->post();
            }};
}

} // namespace

// Two programs on one catalogue at the same time: what one program stores as one change is never seen
// or interrupted half-way by the other, and a name both add at once is added once.
class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void loanStoredWhole_data();
    void loanStoredWhole();
    void addedOnceWhenBothAdd_data();
    void addedOnceWhenBothAdd();
};

void TestConcurrency::loanStoredWhole_data()
{
    QTest::addColumn<bool>("killed"); // the lending program is killed rather than another one taking the lock
    QTest::newRow("another program takes the lock after the borrower is written") << false;
    QTest::newRow("the program is killed after the borrower is written") << true;
}

// Lending writes the borrower, then the loan-date rule writes the date. Between the two, another program
// asks for the write lock, or the program is killed: the catalogue holds both or neither.
void TestConcurrency::loanStoredWhole()
{
    QFETCH(bool, killed);
    TestEnv env;
    const QString path = catalogueWithMovie(env);
    const QByteArray dateWrite = "SET \"DateOfLoan\"";
    auto lend = [](TdmSource& dm) {
        dm.tbDisks->edit();
        dm.tbDisks->setFieldValue(QStringLiteral("Family"), QStringLiteral("Ann"));
        dm.tbDisks->post();
    };

    if (killed) {
        OtherProgram lender([&](OtherProgram::Channel&) {
            TdmSource dm;
            dm.openCatalogue(path);
            StatementHook kill(dm.database(), dateWrite, [] { std::raise(SIGKILL); });
            lend(dm);
        });
        QVERIFY2(OtherProgram::isKilled(lender.wait()), "the loan date was never written");
    } else {
        OtherProgram other([&](OtherProgram::Channel& channel) {
            Database db;
            db.open(path);
            channel.reportWaits(db);
            channel.waitForGo();
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            channel.say("holds the lock");
            channel.waitForGo();
            db.exec(QStringLiteral("ROLLBACK"));
        });
        TdmSource dm;
        dm.openCatalogue(path);
        QByteArray otherSaw;
        StatementHook letIn(dm.database(), dateWrite, [&] {
            other.go();
            otherSaw = other.next();
        });
        QString error;
        try {
            lend(dm);
        } catch (const Error& e) {
            error = e.message();
        }
        other.go();
        QVERIFY(letIn.fired());
        QVERIFY(other.succeeded());
        QCOMPARE(otherSaw, QByteArray("blocked"));
        QCOMPARE(error, QString());
        QCOMPARE(dm.tbDisks->state(), DataSetState::Browse);
    }

    Database db;
    db.open(path);
    const QString family = test::firstText(db, QStringLiteral("SELECT Family FROM Disks WHERE Id = 1"));
    const qint64 dated = test::scalar(db, QStringLiteral("SELECT DateOfLoan IS NOT NULL FROM Disks WHERE Id = 1"));
    QCOMPARE(family, killed ? QString() : QStringLiteral("Ann"));
    QCOMPARE(dated, killed ? 0 : 1);
}

void TestConcurrency::addedOnceWhenBothAdd_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("actor") << QStringLiteral("actor");
    QTest::newRow("audio codec of a video file") << QStringLiteral("audio codec");
    QTest::newRow("video codec of a video file") << QStringLiteral("video codec");
}

// Both programs add the same new name. The second one is let in after the first has looked and found
// the name missing, just before it adds it: it must wait, then find the name.
void TestConcurrency::addedOnceWhenBothAdd()
{
    QFETCH(QString, what);
    TestEnv env;
    const QString path = catalogueWithMovie(env);
    const AddWhenMissing op = addition(what);

    OtherProgram other([&](OtherProgram::Channel& channel) {
        TdmSource dm;
        dm.openCatalogue(path);
        channel.reportWaits(dm.database());
        channel.waitForGo();
        op.run(dm);
        channel.say("done");
    });
    QByteArray otherSaw;
    {
        TdmSource dm;
        dm.openCatalogue(path);
        StatementHook letIn(dm.database(), op.insertMarker, [&] {
            other.go();
            otherSaw = other.next();
        });
        op.run(dm);
        QVERIFY(letIn.fired());
    }
    QVERIFY(other.succeeded());
    QCOMPARE(otherSaw, QByteArray("blocked"));

    Database db;
    db.open(path);
    QCOMPARE(test::scalar(db, op.countSql), 1);
    if (what == QLatin1String("actor"))
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Roles WHERE IDFilms = 1")), 1);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
