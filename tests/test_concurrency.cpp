#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/otherprogram.h"
#include "helpers/testenv.h"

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

} // namespace

// Two programs on one catalogue at the same time: what one program stores as one change is never seen
// or interrupted half-way by the other.
class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void loanStoredWhole_data();
    void loanStoredWhole();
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

QTEST_GUILESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
