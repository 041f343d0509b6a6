// reelnook-cli's verbs of the Movies page: movies-statement prints the all-movies statement for the
// filters given as options, all-movies lists the rows it selects.
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

using Run = test::CliRun;
using Ids = QList<qint64>;

// Every printed statement starts with this line, compared byte for byte, double blank before LEFT
// JOIN and trailing blank included; the LEFT JOIN keeps a row for a disk holding no movie, with
// its movie columns empty.
const QString kSelect = QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk ");

// A catalogue "films" in the test's Base folder: two disks with movies (one lent out) and one without,
// and roles of movies 12 and 57.
void makeCatalogue(const TestEnv& env)
{
    Database db;
    db.open(env.newCatalogue(QStringLiteral("films")));
    // Values the cases below rely on: movie 12 is the only Comedy and the only movie on a DVD, 57
    // alone has Mark 0, 60 has no genre, disk 2 is the one with Family set, and disk 3 has no
    // Films row at all.
    db.exec(QStringLiteral(
        "INSERT INTO Disks (Id, Number, Name, Category, Family) VALUES "
        "(1, 1, 'One', 'DVD', NULL), (2, 2, 'Two', 'CD', 'Ann'), (3, 3, 'Empty', 'DVD', NULL);"
        "INSERT INTO Films (Id, IdDisk, NameMain, Genres, YearCreate, Rating, Mark, LengthFilm, Info) VALUES "
        "(12, 1, 'Apple', 'Comedy', 2001, 5, 1, '01:30:00', 'a long story'),"
        "(57, 2, 'бригада', 'Drama', 1999, 8, 0, NULL, NULL),"
        "(60, 2, 'Ёлки', NULL, 2010, 2, 1, NULL, NULL);"
        "INSERT INTO Roles (IDFilms, NameAct) VALUES (12, 'Rock Hudson'), (12, 'Kid Rock'), (57, 'Rocky'),"
        "(60, 'Anna')"));
}

// The catalogue name films always follows the verb, so the options carry only the filters; the
// result holds the exit code and both output streams as text.
Run cli(const TestEnv& env, const QString& verb, const QStringList& options)
{
    return test::runCli(env, QStringList{verb, QStringLiteral("films")} + options);
}

// A parse failure is only warned about, with the output; the empty array returned then makes the
// id comparison in rows() fail.
QJsonArray jsonArray(const Run& r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", qPrintable(r.out));
    return doc.array();
}

Ids movieIds(const QJsonArray& rows)
{
    Ids ids;
    for (const QJsonValue& row : rows)
        ids << qint64(row[QLatin1String("Films.Id")].toDouble());
    return ids;
}

} // namespace

class TestMoviesCli : public QObject
{
    Q_OBJECT

private slots:
    void statement_data();
    void statement();
    void statementAsJson();
    void rows_data();
    void rows();
    void rowsAsText();
    void refused_data();
    void refused();
};

// Each row gives the options and the lines expected: the SELECT, the condition (an empty line when
// nothing filters), the ORDER BY, and DESC unless --asc is given, which is why the first row has
// three lines.
void TestMoviesCli::statement_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines");

    // --letter takes titles starting with A, --exclusion turns the genre into NOT LIKE while still
    // keeping movies with a NULL or empty genre, --mark yes becomes Mark = True and year >= 2000
    // becomes YearCreate>=2000; the category comes before the bracketed panels.
    QTest::addRow("worked example: DVD, four panels, by title")
        << QStringList{QStringLiteral("--category"), QStringLiteral("DVD"), QStringLiteral("--letter"),
                       QStringLiteral("A"), QStringLiteral("--field"), QStringLiteral("title"),
                       QStringLiteral("--genre"), QStringLiteral("Comedy"), QStringLiteral("--exclusion"),
                       QStringLiteral("--mark"), QStringLiteral("yes"), QStringLiteral("--number-field"),
                       QStringLiteral("year"), QStringLiteral("--compare"), QStringLiteral(">="),
                       QStringLiteral("--number"), QStringLiteral("2000"), QStringLiteral("--sort"),
                       QStringLiteral("NameMain"), QStringLiteral("--asc")}
        << QStringList{kSelect,
                       QStringLiteral("WHERE Category = 'DVD' AND (((namemain LIKE 'A%')) AND ((NOT Genres LIKE "
                                      "'%Comedy%') OR (Genres is NULL) OR ( Genres = '') ) AND (Mark = True) AND "
                                      "(YearCreate>=2000)) "),
                       QStringLiteral("ORDER BY NameMain ")};
    // The actor search is resolved into ids before the statement: two roles of movie 12 and one of
    // 57 contain rock in some case, so the list reads -1,12,12,57, one id per matching role, with
    // -1 leading.
    QTest::addRow("worked example: actors, initial sort")
        << QStringList{QStringLiteral("--find"), QStringLiteral("rock"), QStringLiteral("--field"),
                       QStringLiteral("actors")}
        << QStringList{kSelect, QStringLiteral("WHERE (Films.Id in (-1,12,12,57)) "), QStringLiteral("ORDER BY Number "),
                       QStringLiteral("DESC ")};
    // With no option the condition line is empty but still printed.
    QTest::addRow("no option") << QStringList()
                               << QStringList{kSelect, QString(), QStringLiteral("ORDER BY Number "),
                                              QStringLiteral("DESC ")};
    // No role starts with Я, so the list holds -1 alone and the statement selects nothing;
    // --field=actors shows the value may also follow an equals sign.
    QTest::addRow("actors without a match")
        << QStringList{QStringLiteral("--field=actors"), QStringLiteral("--letter"), QStringLiteral("Я")}
        << QStringList{kSelect, QStringLiteral("WHERE (Films.Id in (-1)) "), QStringLiteral("ORDER BY Number "),
                       QStringLiteral("DESC ")};
    // The apostrophe is doubled inside the literal, Director searches the producer column,
    // --given-out keeps disks whose Family is not empty, and yearcreate comes out as YearCreate.
    QTest::addRow("quote, given out, sort spelt in any case")
        << QStringList{QStringLiteral("--given-out"), QStringLiteral("--find"), QStringLiteral("O'Brien"),
                       QStringLiteral("--field"), QStringLiteral("Director"), QStringLiteral("--sort"),
                       QStringLiteral("yearcreate")}
        << QStringList{kSelect, QStringLiteral("WHERE Family <>'' AND (((producer LIKE '%O''Brien%'))) "),
                       QStringLiteral("ORDER BY YearCreate "), QStringLiteral("DESC ")};
    // A lone --number takes the panel's defaults, the year and =, so 0 gives YearCreate=0.
    QTest::addRow("numeric panel with its initial settings")
        << QStringList{QStringLiteral("--number"), QStringLiteral("0")}
        << QStringList{kSelect, QStringLiteral("WHERE (YearCreate=0) "), QStringLiteral("ORDER BY Number "),
                       QStringLiteral("DESC ")};
    // audio-tracks maps to CountTrack and -99 is the lowest number accepted; --on-hand is the
    // other loan filter, Family is NULL, and --type filters TypeDisk rather than Category.
    QTest::addRow("every numeric field and comparison spelt")
        << QStringList{QStringLiteral("--number-field"), QStringLiteral("audio-tracks"), QStringLiteral("--compare"),
                       QStringLiteral("<>"), QStringLiteral("--number"), QStringLiteral("-99"),
                       QStringLiteral("--mark"), QStringLiteral("no"), QStringLiteral("--on-hand"),
                       QStringLiteral("--type"), QStringLiteral("CD")}
        << QStringList{kSelect,
                       QStringLiteral("WHERE TypeDisk = 'CD' AND Family is NULL AND ((Mark = False) AND "
                                      "(CountTrack<>-99)) "),
                       QStringLiteral("ORDER BY Number "), QStringLiteral("DESC ")};
}

// The lines are printed as they are, trailing blanks and the empty condition line included.
void TestMoviesCli::statement()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    TestEnv env;
    makeCatalogue(env);
    const Run r = cli(env, QStringLiteral("movies-statement"), options);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Example: the no-option row expects kSelect, a newline alone for the empty condition, then
    // ORDER BY Number and DESC, each line ended by a newline.
    QCOMPARE(r.out, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // A successful run writes nothing to stderr.
    QCOMPARE(r.err, QString());
}

void TestMoviesCli::statementAsJson()
{
    TestEnv env;
    makeCatalogue(env);
    // With --json the same four lines come as the lines array of an object; the quote in Kid's is
    // doubled there too, and a genre without --exclusion is a plain LIKE.
    const Run r = cli(env, QStringLiteral("movies-statement"),
                      {QStringLiteral("--json"), QStringLiteral("--genre"), QStringLiteral("Kid's")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonArray lines = QJsonDocument::fromJson(r.out.toUtf8()).object()[QLatin1String("lines")].toArray();
    QCOMPARE(lines.toVariantList(),
             (QVariantList{kSelect, QStringLiteral("WHERE (Genres LIKE '%Kid''s%') "),
                           QStringLiteral("ORDER BY Number "), QStringLiteral("DESC ")}));
}

// Each row lists movie ids in output order; byTitle puts the disk without movies first, its title
// being NULL.
void TestMoviesCli::rows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Ids>("movies"); // 0 for the disk without movies

    const QStringList byTitle{QStringLiteral("--sort"), QStringLiteral("NameMain"), QStringLiteral("--asc")};
    QTest::addRow("every row, by title") << byTitle << Ids{0, 12, 57, 60};
    // The column name is accepted in lower case and the order is descending by default: ratings 8,
    // 5, 2, then the disk without a movie.
    QTest::addRow("by rating, descending") << QStringList{QStringLiteral("--sort"), QStringLiteral("rating")}
                                           << Ids{57, 12, 60, 0};
    // A Cyrillic letter matches whatever the case of the title's initial: Б finds бригада and ё
    // finds Ёлки.
    QTest::addRow("letter Б") << byTitle + QStringList{QStringLiteral("--letter"), QStringLiteral("Б")} << Ids{57};
    QTest::addRow("letter ё") << byTitle + QStringList{QStringLiteral("--letter"), QStringLiteral("ё")} << Ids{60};
    // Matching ignores case, and though movie 12 has two matching roles, each movie comes out
    // once.
    QTest::addRow("actors, one row per movie")
        << byTitle + QStringList{QStringLiteral("--find"), QStringLiteral("ROCK"), QStringLiteral("--field"),
                                 QStringLiteral("actors")}
        << Ids{12, 57};
    // Only movie 12 is a comedy; 60 and the disk without movies stay because a missing genre
    // survives the exclusion.
    QTest::addRow("genre excluded") << byTitle + QStringList{QStringLiteral("--genre"), QStringLiteral("comedy"),
                                                             QStringLiteral("--exclusion")}
                                    << Ids{0, 57, 60};
    // Only 57 has Mark 0; the disk without movies has no Mark and is not selected.
    QTest::addRow("not marked") << byTitle + QStringList{QStringLiteral("--mark"), QStringLiteral("no")} << Ids{57};
    // Ratings 5 and 8 pass, but 57 is on the CD disk; dvd in lower case still matches DVD.
    QTest::addRow("rating at least 5, DVD")
        << byTitle + QStringList{QStringLiteral("--number-field"), QStringLiteral("rating"), QStringLiteral("--compare"),
                                 QStringLiteral(">="), QStringLiteral("--number"), QStringLiteral("5"),
                                 QStringLiteral("--category"), QStringLiteral("dvd")}
        << Ids{12};
    // The quotes are doubled, so the text is searched for as written and matches nothing.
    QTest::addRow("text that would select every row if it were not quoted")
        << QStringList{QStringLiteral("--find"), QStringLiteral("' OR 1=1 OR '")} << Ids{};
}

void TestMoviesCli::rows()
{
    QFETCH(QStringList, options);
    QFETCH(Ids, movies);
    TestEnv env;
    makeCatalogue(env);
    const Run r = cli(env, QStringLiteral("all-movies"), options + QStringList{QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(movieIds(jsonArray(r)), movies);
}

// Without --json each row is one tab-separated line under a header of 23 column names: five lines,
// the header then disk 3, Apple, бригада and Ёлки in title order.
void TestMoviesCli::rowsAsText()
{
    TestEnv env;
    makeCatalogue(env);
    const Run r = cli(env, QStringLiteral("all-movies"),
                      {QStringLiteral("--sort"), QStringLiteral("NameMain"), QStringLiteral("--asc")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0],
             QStringLiteral("Disks.Id\tFilms.Id\tNumber\tName\tNameMain\tNameAlt\tGenres\tProducer\tCompany\t"
                            "LengthFilm\tYearCreate\tPathFile\tFileName\tFileSize\tQualityVideo\tCodecVideo\t"
                            "BitRateVideo\tQualityAudio\tCodecAudio\tBitRateAudio\tCountTrack\tRating\tMark"));
    // The disk without movies: its own columns, the movie's empty.
    QCOMPARE(lines[1], QStringLiteral("3\t\t3\tEmpty") + QString(19, QLatin1Char('\t')));
    // Of the 23 fields, 9, 10 and 22 are LengthFilm, YearCreate and Mark; Mark 1 prints as yes
    // here and 0 as no for бригада below.
    const QStringList apple = lines[2].split(QLatin1Char('\t'));
    QCOMPARE(apple.size(), 23);
    QCOMPARE(apple.mid(0, 5), (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"),
                                           QStringLiteral("One"), QStringLiteral("Apple")}));
    QCOMPARE(apple[9], QStringLiteral("01:30:00"));
    QCOMPARE(apple[10], QStringLiteral("2001"));
    QCOMPARE(apple[22], QStringLiteral("yes"));
    QCOMPARE(lines[3].section(QLatin1Char('\t'), 4, 4), QStringLiteral("бригада"));
    QCOMPARE(lines[3].section(QLatin1Char('\t'), 22, 22), QStringLiteral("no"));
}

void TestMoviesCli::refused_data()
{
    // Each row is a filter with no statement to become: a letter longer than one character,
    // filters that exclude each other, names outside the fixed lists, numbers outside -99 to 9999,
    // extra text after a comparison, number or sort column, and an unknown option.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message"); // part of what stderr says

    QTest::addRow("two letters") << QStringList{QStringLiteral("--letter"), QStringLiteral("AB")}
                                 << QStringLiteral("one character");
    QTest::addRow("letter and text") << QStringList{QStringLiteral("--letter"), QStringLiteral("A"),
                                                    QStringLiteral("--find"), QStringLiteral("x")}
                                     << QStringLiteral("exclude");
    QTest::addRow("unknown search field") << QStringList{QStringLiteral("--field"), QStringLiteral("author")}
                                          << QStringLiteral("--field takes one of");
    QTest::addRow("unknown numeric field") << QStringList{QStringLiteral("--number-field"), QStringLiteral("length")}
                                           << QStringLiteral("--number-field takes one of");
    QTest::addRow("unknown comparison") << QStringList{QStringLiteral("--compare"), QStringLiteral("!=")}
                                        << QStringLiteral("--compare takes one of");
    QTest::addRow("comparison with more") << QStringList{QStringLiteral("--compare"), QStringLiteral("> 0 OR 1")}
                                          << QStringLiteral("--compare takes one of");
    // 10000 and -100 below are each one step past the ends of the range.
    QTest::addRow("number above the range") << QStringList{QStringLiteral("--number"), QStringLiteral("10000")}
                                            << QStringLiteral("-99 to 9999");
    QTest::addRow("number below the range") << QStringList{QStringLiteral("--number"), QStringLiteral("-100")}
                                            << QStringLiteral("-99 to 9999");
    QTest::addRow("number with more") << QStringList{QStringLiteral("--number"), QStringLiteral("1 OR 1=1")}
                                      << QStringLiteral("--number");
    QTest::addRow("mark neither yes nor no") << QStringList{QStringLiteral("--mark"), QStringLiteral("maybe")}
                                             << QStringLiteral("--mark takes one of");
    QTest::addRow("exclusion without a genre") << QStringList{QStringLiteral("--exclusion")}
                                               << QStringLiteral("--exclusion needs --genre");
    QTest::addRow("sort by a statement") << QStringList{QStringLiteral("--sort"),
                                                        QStringLiteral("Number; DELETE FROM Films")}
                                         << QStringLiteral("--sort takes a column");
    // Info is a Films column but not one of the 23 printed, so it is refused as a sort.
    QTest::addRow("sort by a column not in the grid") << QStringList{QStringLiteral("--sort"), QStringLiteral("Info")}
                                                      << QStringLiteral("--sort takes a column");
    QTest::addRow("both loan filters") << QStringList{QStringLiteral("--given-out"), QStringLiteral("--on-hand")}
                                       << QStringLiteral("exclude");
    QTest::addRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("red")}
                                    << QStringLiteral("unknown option --colour");
}

// Both verbs refuse what they cannot put into a statement, print nothing, and leave the catalogue alone.
void TestMoviesCli::refused()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    TestEnv env;
    makeCatalogue(env);
    // Both verbs get the same options against the same catalogue.
    for (const QString& verb : {QStringLiteral("movies-statement"), QStringLiteral("all-movies")}) {
        const Run r = cli(env, verb, options);
        // A refusal is a nonzero exit code other than -1, with stdout left empty.
        QVERIFY2(r.code != 0 && r.code != -1, qPrintable(verb));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
    // The catalogue named films is the file films.rnk in the base folder; its three movies must
    // still be there after all the refused runs.
    Database db;
    db.open(env.baseFolder() + QStringLiteral("films.rnk"), Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Films")), 3);
}

QTEST_GUILESS_MAIN(TestMoviesCli)
#include "test_movies_cli.moc"
