/*
 * Checks the genre-text helpers through data-driven QTest rows. SplitGenres and JoinGenres must
 * undo each other on every row, and MatchGenres must pick listed genres in text order while
 * leaving the rest of kAllGenres as remaining. FindGenre must return the lowest index whose name
 * matches whole, ignoring letter case. GenresTextLength and CheckGenresText must count characters
 * and refuse text over GenresTextMaxLength with a message naming the text, its length and the
 * limit. Each _data slot fills the columns its partner slot fetches by name, so a column added to
 * one must also be fetched in the other.
 */
#include "catalogue/genretext.h"
#include "common/errors.h"

#include <QTest>

using namespace reelnook;

namespace {

// The Genres list as the picker reads it, ordered by name.
const QStringList kAllGenres = {QStringLiteral("Action"), QStringLiteral("Comedy"), QStringLiteral("Drama"),
                                QStringLiteral("Horror"), QStringLiteral("Драма")};

// Takes the list by value and removes one occurrence of each taken name from it, so the result is
// what MatchGenres should leave as remaining, in the list's own order. For example, kAllGenres
// without {Drama, Comedy} gives {Action, Horror, Драма}. The removal is case-sensitive, so Drama
// does not take Драма with it.
QStringList without(QStringList list, const QStringList& taken)
{
    for (const QString& name : taken)
        list.removeOne(name);
    return list;
}

} // namespace

// The genre text of Films.Genres: splitting, joining, matching against the Genres list, and its length.
class TestGenreText : public QObject
{
    Q_OBJECT

private slots:
    void splitAndJoin_data();
    void splitAndJoin();
    void match_data();
    void match();
    void findGenre_data();
    void findGenre();
    void lengthLimit_data();
    void lengthLimit();
};

// The rows are chosen so that splitting and joining round-trip exactly. The separator is a comma
// followed by one blank, blanks around names are kept, and empty names survive. For example,
// "Drama, " splits into Drama and an empty name, and those two join back to "Drama, ".
void TestGenreText::splitAndJoin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // An empty text maps to an empty list, not to a list holding one empty name, so this row
    // round-trips both ways.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one") << QStringLiteral("Drama") << QStringList{QStringLiteral("Drama")};
    QTest::newRow("two") << QStringLiteral("Drama, Comedy")
                         << QStringList{QStringLiteral("Drama"), QStringLiteral("Comedy")};
    QTest::newRow("comma without blank is one name")
        << QStringLiteral("Drama,Comedy") << QStringList{QStringLiteral("Drama,Comedy")};
    QTest::newRow("blanks are kept") << QStringLiteral(" Drama ,  Comedy ")
                                     << QStringList{QStringLiteral(" Drama "), QStringLiteral(" Comedy ")};
    QTest::newRow("separator at the end")
        << QStringLiteral("Drama, ") << QStringList{QStringLiteral("Drama"), QString()};
    QTest::newRow("empty name between") << QStringLiteral("Drama, , Comedy")
                                        << QStringList{QStringLiteral("Drama"), QString(), QStringLiteral("Comedy")};
    // The bare separator is two empty names, one on each side of it.
    QTest::newRow("separator alone") << QStringLiteral(", ") << QStringList{QString(), QString()};
    QTest::newRow("cyrillic") << QStringLiteral("Драма, Комедия")
                              << QStringList{QStringLiteral("Драма"), QStringLiteral("Комедия")};
}

// Both directions are checked on each row, so a change to either function must keep them inverse.
void TestGenreText::splitAndJoin()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(SplitGenres(text), names);
    QCOMPARE(JoinGenres(names), text);
}

// The rows cover the matching rules. After a split on ", " that trims nothing, names compare whole
// but without letter case, Cyrillic included. Names that are unknown, empty or already taken are
// dropped. The movie's list keeps text order but uses the list's spelling.
void TestGenreText::match_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("movie");
    QTest::addColumn<QString>("written"); // the text the movie's genres give back

    const QString drama = QStringLiteral("Drama");
    const QString comedy = QStringLiteral("Comedy");
    QTest::newRow("two in text order") << QStringLiteral("Drama, Comedy") << QStringList{drama, comedy}
                                       << QStringLiteral("Drama, Comedy");
    QTest::newRow("spelled as the list") << QStringLiteral("drama") << QStringList{drama} << drama;
    QTest::newRow("any letter case") << QStringLiteral("cOMEDY, DRAMA") << QStringList{comedy, drama}
                                     << QStringLiteral("Comedy, Drama");
    QTest::newRow("cyrillic case") << QStringLiteral("дРАМА") << QStringList{QStringLiteral("Драма")}
                                   << QStringLiteral("Драма");
    QTest::newRow("comma without blank is unknown") << QStringLiteral("Drama,Comedy") << QStringList() << QString();
    QTest::newRow("unknown name dropped") << QStringLiteral("Western, Drama") << QStringList{drama} << drama;
    QTest::newRow("repeated name dropped")
        << QStringLiteral("Drama, Comedy, drama") << QStringList{drama, comedy} << QStringLiteral("Drama, Comedy");
    QTest::newRow("empty names dropped") << QStringLiteral(", Drama, , Comedy, ") << QStringList{drama, comedy}
                                         << QStringLiteral("Drama, Comedy");
    QTest::newRow("blanks not trimmed") << QStringLiteral(" Drama, Comedy ") << QStringList() << QString();
    QTest::newRow("empty") << QString() << QStringList() << QString();
}

void TestGenreText::match()
{
    QFETCH(QString, text);
    QFETCH(QStringList, movie);
    QFETCH(QString, written);
    // remaining must equal kAllGenres minus the movie's genres. Joining movie gives back the text
    // that would be written, in the list's spelling.
    const GenreChoice choice = MatchGenres(text, kAllGenres);
    QCOMPARE(choice.movie, movie);
    QCOMPARE(choice.remaining, without(kAllGenres, movie));
    QCOMPARE(JoinGenres(choice.movie), written);
}

void TestGenreText::findGenre_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("found");

    // Drama is present in two spellings, so the first row shows that the lower index, 1, wins.
    const QStringList twice = {QStringLiteral("Comedy"), QStringLiteral("drama"), QStringLiteral("Drama")};
    QTest::newRow("first of two spellings") << twice << QStringLiteral("DRAMA") << 1;
    QTest::newRow("exact") << twice << QStringLiteral("Comedy") << 0;
    QTest::newRow("missing") << twice << QStringLiteral("Horror") << -1;
    QTest::newRow("part of a name") << twice << QStringLiteral("Dram") << -1;
    // An empty name is not found even when the list holds an empty entry, so an empty search never
    // matches.
    QTest::newRow("empty name") << QStringList{QString(), QStringLiteral("Drama")} << QString() << -1;
    QTest::newRow("empty list") << QStringList() << QStringLiteral("Drama") << -1;
}

void TestGenreText::findGenre()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(int, found);
    QCOMPARE(FindGenre(names, name), found);
}

// Lengths count characters, not UTF-16 units.
void TestGenreText::lengthLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("100 characters") << QString(100, QLatin1Char('a')) << 100;
    QTest::newRow("101 characters") << QString(101, QLatin1Char('a')) << 101;
    QTest::newRow("100 cyrillic") << QString(100, QChar(0x0416)) << 100;
    // Characters outside the basic plane count once, as the field counts them.
    QString clefs;
    for (int i = 0; i < 60; ++i)
        clefs += QString::fromUcs4(U"\U0001D11E");
    QTest::newRow("60 characters in 120 UTF-16 units") << clefs << 60;
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names << QStringLiteral("Genre %1...").arg(i); // 10 characters each
    // Nine names and eight ", " separators give 9*10+8*2 = 106. The row below, with eight names,
    // gives 8*10+7*2 = 94. This puts the two joined texts on either side of the 100 and 101 rows.
    QTest::newRow("nine names of ten") << JoinGenres(names) << 9 * 10 + 8 * 2;
    names.removeLast();
    QTest::newRow("eight names of ten") << JoinGenres(names) << 8 * 10 + 7 * 2;
}

void TestGenreText::lengthLimit()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(GenresTextLength(text), length);
    // Text at or under the limit must pass. Over it, CheckGenresText must throw an Error whose
    // message holds the text's first 20 characters, the counted length (for example 101) and
    // GenresTextMaxLength.
    if (length <= GenresTextMaxLength) {
        CheckGenresText(text); // must not throw
        return;
    }
    try {
        CheckGenresText(text);
        QFAIL("a text over the limit was taken");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(text.left(20)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::number(length)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::number(GenresTextMaxLength)), qPrintable(e.message()));
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, since only strings are
// involved.
QTEST_APPLESS_MAIN(TestGenreText)
#include "test_genretext.moc"
