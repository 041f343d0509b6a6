// The two duplicate tests on real catalogue files: which movies make a group, and which groups stay
// hidden once marked "Not a duplicate".
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "overview/duplicates.h"

#include <QTest>

using namespace reelnook;
using reelnook::test::L;
using reelnook::test::TestEnv;

namespace {

// A movie of a case: "label|disk|NameMain|NameAlt|year|FileName|size"; an empty year or size is null.
void insertMovies(Database& db, const QStringList& movies, QHash<QString, qint64>* ids)
{
    // Each entry adds at most one disk row and exactly one movie row, then records the movie's new
    // Films Id under its label so that later marks, deletes and expected groups can name movies by
    // label.
    for (const QString& movie : movies) {
        const QStringList f = movie.split(QLatin1Char('|'));
        // The split keeps empty fields, so a row such as "a|1|Solaris||||" still gives seven
        // parts.
        Q_ASSERT(f.size() == 7);
        const int disk = f[1].toInt();
        // INSERT OR IGNORE lets several movies share one disk: the second movie on disk 1 finds Id
        // 1 taken, and its insert is skipped instead of failing. The disk field is used as both
        // the disk's Id and its Number.
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO Disks (Id, Number, Name) VALUES (?, ?, ?)"))
            .bind(1, disk)
            .bind(2, disk)
            .bind(3, QStringLiteral("Disk %1").arg(disk))
            .run();
        // Only the year and the size turn into a null QVariant when empty; the title, original
        // title and file name are bound as the split gives them.
        db.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, NameAlt, YearCreate, FileName, FileSize) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"))
            .bind(1, disk)
            .bind(2, f[2])
            .bind(3, f[3])
            .bind(4, f[4].isEmpty() ? QVariant() : QVariant(f[4].toInt()))
            .bind(5, f[5])
            .bind(6, f[6].isEmpty() ? QVariant() : QVariant(f[6].toInt()))
            .run();
        // The same hash is filled again by the "later" movies, so labels from both calls resolve.
        // A label used twice would keep only the newer Id.
        ids->insert(f[0], db.lastInsertRowId());
    }
}

// The groups as "a,b" texts of labels, in the order found.
QStringList labelsOf(const QVector<Duplicates::Group>& groups, const QHash<QString, qint64>& ids)
{
    // Each movie's Id is mapped back to its label with a reverse lookup, and a group prints as,
    // for example, "a,b,c".
    QStringList out;
    for (const Duplicates::Group& g : groups) {
        QStringList labels;
        for (const Duplicates::Movie& m : g.movies)
            labels << ids.key(m.id);
        out << labels.join(QLatin1Char(','));
    }
    return out;
}

// Builds a group that carries only movie Ids, which is all MarkNotDuplicate gets here. An unknown
// label gives Id 0, the hash's default value.
Duplicates::Group groupOf(const QString& labels, const QHash<QString, qint64>& ids)
{
    Duplicates::Group g;
    for (const QString& l : labels.split(QLatin1Char(','))) {
        Duplicates::Movie m;
        m.id = ids.value(l);
        g.movies << m;
    }
    return g;
}

} // namespace

// Runs one data-driven test over the title and file rules and the marking, plus two single tests
// for the row contents and a refused marking.
class TestDuplicates : public QObject
{
    Q_OBJECT
private slots:
    void groups_data();
    void groups();
    void groupShowsDisksAndLoans();
    void markingAMovieGoneIsRefused();
};

void TestDuplicates::groups_data()
{
    // The key is passed to Duplicates::testFromKey, so it must be one of the keys that function
    // accepts, here "title" or "file".
    QTest::addColumn<QString>("test");
    QTest::addColumn<QStringList>("movies");
    QTest::addColumn<QStringList>("marked"); // groups marked "Not a duplicate" after the movies are in
    QTest::addColumn<QStringList>("later");  // movies added after the marking
    QTest::addColumn<QStringList>("expected");

    // An empty list means no marks, no later movies, or no group expected, depending on the column
    // it fills.
    const QStringList none;
    // Titles.
    QTest::newRow("title: letter case")
        << QStringLiteral("title") << L({"a|1|The Long Summer||1999||", "b|2|THE LONG summer||1999||"}) << none << none
        << L({"a,b"});
    QTest::newRow("title: Cyrillic letter case")
        << QStringLiteral("title")
        << L({"a|1|Тихий берег||1975||", "b|2|ТИХИЙ БЕРЕГ||1975||", "c|3|Їжак||1980||", "d|4|їЖАК||1980||"})
        << none << none << L({"a,b", "c,d"});
    QTest::newRow("title: Ё is not Е") << QStringLiteral("title") << L({"a|1|Ёжик||1975||", "b|2|Ежик||1975||"}) << none
                                       << none << none;
    QTest::newRow("title: blanks around do not count")
        << QStringLiteral("title") << L({"a|1| Summer ||2001||", "b|2|Summer||2001||"}) << none << none << L({"a,b"});
    QTest::newRow("title: another year")
        << QStringLiteral("title") << L({"a|1|Solaris||1972||", "b|2|Solaris||2002||"}) << none << none << none;
    // a and b have no year and form a group; c has the year 1972, so it joins neither of them.
    QTest::newRow("title: without a year only with one without")
        << QStringLiteral("title") << L({"a|1|Solaris||||", "b|2|solaris||||", "c|3|Solaris||1972||"}) << none << none
        << L({"a,b"});
    // Titles match across the main and the original title: a's original "Summer" meets b's main
    // title, and c's original "лето" meets a's main "Лето" regardless of letter case, so all three
    // form one group.
    QTest::newRow("title: main against original")
        << QStringLiteral("title") << L({"a|1|Лето|Summer|1999||", "b|2|Summer||1999||", "c|3|Other|лето|1999||"}) << none
        << none << L({"a,b,c"});
    QTest::newRow("title: empty titles are no title")
        << QStringLiteral("title") << L({"a|1|||1999||", "b|2|||1999||"}) << none << none << none;
    // Unlike the file rule, the title rule still groups two copies that sit on the same disk.
    QTest::newRow("title: two on one disk")
        << QStringLiteral("title") << L({"a|1|Alien||1979||", "b|1|Alien||1979||"}) << none << none << L({"a,b"});
    // Zorro is inserted first, but the expected order puts the alien group first, so groups come
    // in title order rather than in insertion order.
    QTest::newRow("title: groups by title")
        << QStringLiteral("title")
        << L({"z1|1|Zorro||1975||", "a1|2|alien||1979||", "z2|3|Zorro||1975||", "a2|4|Alien||1979||"})
        << none << none << L({"a1,a2", "z1,z2"});
    // Files.
    QTest::newRow("file: same name and size on two disks")
        << QStringLiteral("file") << L({"a|1|A||1999|movie.avi|700", "b|2|B||2001|MOVIE.AVI|700"}) << none << none
        << L({"a,b"});
    // A matching file on the same disk alone makes no group; the next rows show that a group needs
    // copies on at least two disks.
    QTest::newRow("file: same file on the same disk")
        << QStringLiteral("file") << L({"a|1|A|||movie.avi|700", "b|1|B|||movie.avi|700"}) << none << none << none;
    QTest::newRow("file: another size")
        << QStringLiteral("file") << L({"a|1|A|||movie.avi|700", "b|2|B|||movie.avi|699"}) << none << none << none;
    QTest::newRow("file: size not known")
        << QStringLiteral("file") << L({"a|1|A|||movie.avi|", "b|2|B|||movie.avi|"}) << none << none << none;
    QTest::newRow("file: no file name")
        << QStringLiteral("file") << L({"a|1|A|||||700", "b|2|B||||700"}) << none << none << none;
    // Once one copy sits on another disk, both copies on disk 1 join the group too, giving three
    // movies.
    QTest::newRow("file: two on one disk and one on another")
        << QStringLiteral("file") << L({"a|1|A|||x.mkv|4000", "b|1|B|||x.mkv|4000", "c|2|C|||x.mkv|4000"}) << none << none
        << L({"a,b,c"});
    QTest::newRow("file: same title is not the same file")
        << QStringLiteral("file") << L({"a|1|Alien||1979|a.avi|700", "b|2|Alien||1979|b.avi|700"}) << none << none << none;
    // Groups marked "Not a duplicate".
    QTest::newRow("marked: hidden")
        << QStringLiteral("title") << L({"a|1|Alien||1979||", "b|2|Alien||1979||", "c|3|Brazil||1985||", "d|4|Brazil||1985||"})
        << L({"a,b"}) << none << L({"c,d"});
    QTest::newRow("marked: a new copy brings it back")
        << QStringLiteral("title") << L({"a|1|Alien||1979||", "b|2|Alien||1979||"}) << L({"a,b"})
        << L({"c|3|alien||1979||"}) << L({"a,b,c"});
    // The "title:" prefix makes the marking use the title rule, while this row finds groups by
    // file; the marked group still shows, so a marking counts only for the rule it was made under.
    QTest::newRow("marked: for titles, not for files")
        << QStringLiteral("file") << L({"a|1|Alien||1979|a.avi|700", "b|2|Alien||1979|a.avi|700"}) << L({"title:a,b"})
        << none << L({"a,b"});
    // The marked group a,b,c loses c to the delete, and the remaining a,b stays hidden.
    QTest::newRow("marked: a movie deleted leaves the rest hidden")
        << QStringLiteral("title") << L({"a|1|Alien||1979||", "b|2|Alien||1979||", "c|3|Alien||1979||"})
        << L({"a,b,c", "delete:c"}) << none << none;
}

void TestDuplicates::groups()
{
    QFETCH(QString, test);
    QFETCH(QStringList, movies);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, later);
    QFETCH(QStringList, expected);

    // Each data row gets a fresh catalogue file, so rows never see each other's movies or marks.
    TestEnv env;
    Database db;
    db.open(env.newCatalogue());
    Catalogues::prepareConnection(db);
    Duplicates::Test t;
    QVERIFY(Duplicates::testFromKey(test, &t));
    QHash<QString, qint64> ids;
    insertMovies(db, movies, &ids);
    // m is taken by value because a "title:" prefix is cut off it below.
    for (QString m : marked) {
        if (m.startsWith(QLatin1String("delete:"))) {
            // "delete:" is seven characters long, so mid(7) leaves the label of the movie to
            // remove.
            db.exec(QStringLiteral("DELETE FROM Films WHERE Id = %1").arg(ids.value(m.mid(7))));
            continue;
        }
        // Without a prefix, the marking uses the same rule that the row searches with.
        Duplicates::Test markTest = t;
        if (m.startsWith(QLatin1String("title:"))) {
            markTest = Duplicates::Test::Title;
            // "title:" is six characters long, so mid(6) leaves the comma-separated labels.
            m = m.mid(6);
        }
        Duplicates::MarkNotDuplicate(db, markTest, groupOf(m, ids));
    }
    // The later movies arrive after the marking, which checks whether a marking survives a new
    // copy of the same movie.
    insertMovies(db, later, &ids);
    // The compare is exact, so both the order of the groups and the order of movies inside a group
    // must match.
    QCOMPARE(labelsOf(Duplicates::Find(db, t), ids), expected);
}

// A group's rows carry what the window shows: the disk's number and name, the loan, the file.
void TestDuplicates::groupShowsDisksAndLoans()
{
    TestEnv env;
    Database db;
    db.open(env.newCatalogue());
    Catalogues::prepareConnection(db);
    // Movie 40's original title and movie 41's main title are both "Stalker", and both have the
    // same file name and size on different disks. As a result, both the title rule and the file
    // rule find this one pair.
    db.exec(QStringLiteral(
        "INSERT INTO Disks (Id, Number, Name, Family, DateOfLoan) VALUES (7, 12, 'Films B', 'Peter', "
        "'2024-01-02 10:00:00'), (8, 3, 'Films A', NULL, NULL);"
        "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, YearCreate, PathFile, FileName, FileSize) VALUES "
        "(40, 7, 'Сталкер', 'Stalker', 1979, '/m/', 'stalker.avi', 1400), "
        "(41, 8, 'Stalker', NULL, 1979, '/n/', 'stalker.avi', 1400);"));
    // The rows must carry the same disk and loan fields whichever rule found the group.
    for (Duplicates::Test t : {Duplicates::Test::Title, Duplicates::Test::File}) {
        const QVector<Duplicates::Group> groups = Duplicates::Find(db, t);
        QCOMPARE(groups.size(), 1);
        const QVector<Duplicates::Movie>& m = groups.first().movies;
        QCOMPARE(m.size(), 2);
        // By disk number: disk 3 before disk 12.
        QCOMPARE(m[0].id, 41);
        // Movie 41 sits on disk Id 8, whose Number is 3, so it sorts before disk Id 7, whose
        // Number is 12.
        QCOMPARE(m[0].diskNumber.toInt(), 3);
        QCOMPARE(m[0].diskName, QStringLiteral("Films A"));
        // Disk 8 has no Family and no DateOfLoan, so it is not lent; disk 7 has both filled.
        QVERIFY(!m[0].lent());
        // diskId holds the disk's Id (7), not its Number (12).
        QCOMPARE(m[1].diskId, 7);
        QCOMPARE(m[1].title, QStringLiteral("Сталкер"));
        QCOMPARE(m[1].originalTitle, QStringLiteral("Stalker"));
        QCOMPARE(m[1].year.toInt(), 1979);
        QCOMPARE(m[1].fileName, QStringLiteral("stalker.avi"));
        QCOMPARE(m[1].path, QStringLiteral("/m/"));
        QCOMPARE(m[1].fileSize.toInt(), 1400);
        QCOMPARE(m[1].borrower, QStringLiteral("Peter"));
        QVERIFY(m[1].lent());
    }
}

// A group found before one of its movies was deleted (by another window or program) is not marked:
// the whole marking is refused and nothing of it is kept.
void TestDuplicates::markingAMovieGoneIsRefused()
{
    TestEnv env;
    Database db;
    db.open(env.newCatalogue());
    Catalogues::prepareConnection(db);
    QHash<QString, qint64> ids;
    insertMovies(db, L({"a|1|Alien||1979||", "b|2|Alien||1979||"}), &ids);
    // The group is found while both movies still exist, so it names an Id that the delete below
    // removes.
    const QVector<Duplicates::Group> found = Duplicates::Find(db, Duplicates::Test::Title);
    QCOMPARE(found.size(), 1);
    db.exec(QStringLiteral("DELETE FROM Films WHERE Id = %1").arg(ids.value(QStringLiteral("b"))));
    // The marking must fail with Error rather than store a group that now has only one existing
    // movie.
    QVERIFY_THROWS_EXCEPTION(Error, Duplicates::MarkNotDuplicate(db, Duplicates::Test::Title, found.first()));
    // The count of zero shows that no partial row of the refused marking was written.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM NotDuplicates")), 0);
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestDuplicates)
#include "test_duplicates.moc"
