// reelnook-cli duplicates and stats on a real catalogue: what they print, in text and JSON, and how they
// refuse wrong arguments.
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace reelnook;
using reelnook::test::CliRun;
using reelnook::test::TestEnv;

namespace {

// Disk 1 "Home" (CD) holds "Alien" 1979 (alien.avi, 690 Mb) and "Brazil"; disk 2 "Away" (DVD, lent to
// Peter since 2024-01-10) holds "ALIEN" 1979 (alien.avi, 690 Mb) and "Sans année" without a year; disk 3
// (CD, category Series) holds "brazil" 1985.
void fill(const QString& path)
{
    // The connection used for the inserts is a local object that is destroyed when fill returns,
    // before any command-line run opens the same catalogue file.
    Database db;
    db.open(path);
    Catalogues::prepareConnection(db);
    // The titles are built to pair up. Films 10 and 20 differ only in case and share year, file
    // name and size, so they match by title and by file. Films 11 and 30 differ only in case and
    // share a year but have no file name, so they match by title alone. Film 21 has no year. The
    // two role rows for 10 and 20 name one actor in different case.
    db.exec(QStringLiteral(
        "INSERT INTO Disks (Id, Number, Name, TypeDisk, Category, Family, DateOfLoan) VALUES "
        "(1, 1, 'Home', 'CD', 'Movies', NULL, NULL), (2, 2, 'Away', 'DVD', 'Movies', 'Peter', '2024-01-10 12:00:00'), "
        "(3, 3, 'Third', 'CD', 'Series', NULL, NULL);"
        "INSERT INTO Films (Id, IdDisk, NameMain, YearCreate, FileName, FileSize, Genres) VALUES "
        "(10, 1, 'Alien', 1979, 'alien.avi', 690, 'Horror'), (11, 1, 'Brazil', 1985, NULL, NULL, 'Comedy'), "
        "(20, 2, 'ALIEN', 1979, 'alien.avi', 690, 'Horror, Science fiction'), (21, 2, 'Sans année', NULL, NULL, NULL, NULL), "
        "(30, 3, 'brazil', 1985, NULL, 100, 'Comedy');"
        "INSERT INTO Roles (IDFilms, NameAct) VALUES (10, 'Sigourney Weaver'), (20, 'sigourney weaver'), (11, 'Jonathan Pryce');"));
}

// Parses the captured standard output. On a parse error it only logs stdout and stderr and still
// returns the null document, whose array() and object() are empty. The test's own comparisons then
// fail instead of this helper aborting.
QJsonDocument json(const CliRun& r)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << r.out << r.err;
    return doc;
}

// Reduces each duplicate group to its movie Ids in output order, so one comparison checks both how
// movies are grouped and how groups and members are ordered. A group without a "movies" array
// gives an empty list, and a member without "movie" gives 0.
QList<QList<int>> movieIds(const QJsonArray& groups)
{
    QList<QList<int>> out;
    for (const QJsonValue& g : groups) {
        QList<int> ids;
        for (const QJsonValue& m : g.toObject().value(QStringLiteral("movies")).toArray())
            ids << m.toObject().value(QStringLiteral("movie")).toInt();
        out << ids;
    }
    return out;
}

} // namespace

// Runs the command-line tool against a catalogue filled by fill and checks its exit code, standard
// output and standard error.
class TestOverviewCli : public QObject
{
    Q_OBJECT
private slots:
    void duplicates();
    void stats();
    void wrongArguments_data();
    void wrongArguments();
};

void TestOverviewCli::duplicates()
{
    TestEnv env;
    fill(env.newCatalogue(QStringLiteral("Home")));

    CliRun r = test::runCli(env, {QStringLiteral("duplicates"), QStringLiteral("Home"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    const QJsonArray byTitle = json(r).array();
    // Without --by the grouping is by title and ignores case, so it yields the Alien pair first
    // and then the Brazil pair.
    QCOMPARE(movieIds(byTitle), (QList<QList<int>>{{10, 20}, {11, 30}}));
    // The second member of the first group is film 20, so its disk fields come from disk 2, the
    // only disk with a borrower.
    const QJsonObject away = byTitle[0].toObject()[QStringLiteral("movies")].toArray()[1].toObject();
    QCOMPARE(away[QStringLiteral("diskName")].toString(), QStringLiteral("Away"));
    QCOMPARE(away[QStringLiteral("disk")].toInt(), 2);
    QCOMPARE(away[QStringLiteral("lentTo")].toString(), QStringLiteral("Peter"));
    QCOMPARE(away[QStringLiteral("size")].toInt(), 690);
    // Disk 1 has a NULL Family, and that comes out as JSON null rather than an empty string.
    QVERIFY(byTitle[0].toObject()[QStringLiteral("movies")].toArray()[0].toObject()[QStringLiteral("lentTo")].isNull());

    r = test::runCli(env, {QStringLiteral("duplicates"), QStringLiteral("Home"), QStringLiteral("--by"),
                           QStringLiteral("file"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    // By file, only 10 and 20 match; both Brazil rows have a NULL file name, so they form no
    // group.
    QCOMPARE(movieIds(json(r).array()), (QList<QList<int>>{{10, 20}}));

    r = test::runCli(env, {QStringLiteral("duplicates"), QStringLiteral("Home"), QStringLiteral("--by"), QStringLiteral("file")});
    QCOMPARE(r.code, 0);
    // One line (lines[0], not checked here) plus one line per member of the single group. A row
    // holds group number, disk number, disk name, movie Id, title, an empty field, year, file,
    // size and borrower; the borrower is empty for disk 1.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], QStringLiteral("1\t1\tHome\t10\tAlien\t\t1979\talien.avi\t690\t"));
    QCOMPARE(lines[2], QStringLiteral("1\t2\tAway\t20\tALIEN\t\t1979\talien.avi\t690\tPeter"));
}

void TestOverviewCli::stats()
{
    TestEnv env;
    fill(env.newCatalogue(QStringLiteral("Home")));
    CliRun r = test::runCli(env, {QStringLiteral("stats"), QStringLiteral("Home"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QJsonObject s = json(r).object();
    // Five films on three disks; only film 21 has a NULL year.
    QCOMPARE(s[QStringLiteral("disks")].toInt(), 3);
    QCOMPARE(s[QStringLiteral("movies")].toInt(), 5);
    QCOMPARE(s[QStringLiteral("moviesWithoutYear")].toInt(), 1);
    // 1970 counts films 10 and 20, and 1980 counts 11 and 30. The year-less film 21 is not in this
    // object.
    QCOMPARE(s[QStringLiteral("moviesByDecade")].toObject(),
             (QJsonObject{{QStringLiteral("1970"), 2}, {QStringLiteral("1980"), 2}}));
    // Comedy is counted once each for films 11 and 30.
    QCOMPARE(s[QStringLiteral("moviesByGenre")].toArray().first().toObject(),
             (QJsonObject{{QStringLiteral("genre"), QStringLiteral("Comedy")}, {QStringLiteral("movies"), 2}}));
    // The top actor counts 2 because films 10 and 20 name the same actor in different case.
    QCOMPARE(s[QStringLiteral("topActors")].toArray().first().toObject()[QStringLiteral("movies")].toInt(), 2);
    // Disk 1: 690 of 700 Mb; disk 2: 690 of 4482; disk 3: 100 of 700.
    QCOMPARE(s[QStringLiteral("fillBands")].toObject()[QStringLiteral("90-100%")].toInt(), 1);
    // Worked numbers: disk 1 is 690/700 ≈ 98.6%, so it falls in 90-100%. Disk 2 is 690/4482 ≈
    // 15.4% and disk 3 is 100/700 ≈ 14.3%, so both fall in 10-20%.
    QCOMPARE(s[QStringLiteral("fillBands")].toObject()[QStringLiteral("10-20%")].toInt(), 2);
    const QJsonObject lent = s[QStringLiteral("lent")].toArray().first().toObject();
    QCOMPARE(lent[QStringLiteral("lentTo")].toString(), QStringLiteral("Peter"));
    // Days are counted from the loan's day to today, so the expected value is computed when the
    // test runs.
    QCOMPARE(lent[QStringLiteral("days")].toInt(), int(QDate(2024, 1, 10).daysTo(QDate::currentDate())));

    // The disk filters as the bottom bar has them.
    r = test::runCli(env, {QStringLiteral("stats"), QStringLiteral("Home"), QStringLiteral("--category"),
                           QStringLiteral("Movies"), QStringLiteral("--on-hand"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    s = json(r).object();
    // Category Movies drops disk 3 and --on-hand drops disk 2, which is lent. That leaves disk 1
    // with films 10 and 11, and no lent disks.
    QCOMPARE(s[QStringLiteral("disks")].toInt(), 1);
    QCOMPARE(s[QStringLiteral("movies")].toInt(), 2);
    QVERIFY(s[QStringLiteral("lent")].toArray().isEmpty());

    r = test::runCli(env, {QStringLiteral("stats"), QStringLiteral("Home")});
    QCOMPARE(r.code, 0);
    // The text form starts with tab-separated key/value lines and then has bracketed sections.
    QVERIFY2(r.out.startsWith(QLatin1String("disks\t3\nmovies\t5\n")), qPrintable(r.out));
    // Decades are labelled with a trailing "s", and the year-less film is its own "no year" row.
    QVERIFY(r.out.contains(QLatin1String("\n[decades]\n1970s\t2\n1980s\t2\nno year\t1\n")));
    // CD covers disks 1 and 3 with films 10, 11 and 30; DVD covers disk 2 with films 20 and 21.
    QVERIFY(r.out.contains(QLatin1String("\n[disk types]\ntype\tdisks\tmovies\nCD\t2\t3\nDVD\t1\t2\n")));
}

void TestOverviewCli::wrongArguments_data()
{
    // Each row pairs the arguments with a fragment that the error text on standard error must
    // contain.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown test") << QStringList{QStringLiteral("duplicates"), QStringLiteral("Home"), QStringLiteral("--by"), QStringLiteral("year")}
                                  << QStringLiteral("--by takes title or file");
    QTest::newRow("no catalogue") << QStringList{QStringLiteral("stats")} << QStringLiteral("stats CATALOGUE");
    QTest::newRow("both presences") << QStringList{QStringLiteral("stats"), QStringLiteral("Home"), QStringLiteral("--given-out"), QStringLiteral("--on-hand")}
                                    << QStringLiteral("exclude each other");
    // The catalogue "Nowhere" is never created, and the message is expected to name it.
    QTest::newRow("missing catalogue") << QStringList{QStringLiteral("stats"), QStringLiteral("Nowhere")}
                                       << QStringLiteral("Nowhere");
}

void TestOverviewCli::wrongArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    TestEnv env;
    // The "Home" catalogue is created, so only the arguments of each row are wrong.
    fill(env.newCatalogue(QStringLiteral("Home")));
    const CliRun r = test::runCli(env, args);
    // Every refusal exits with code 1, writes to standard error and leaves standard output empty.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestOverviewCli)
#include "test_overview_cli.moc"
