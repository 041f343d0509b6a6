// The collection overview's figures on a generated catalogue, each set against a count made with SQL,
// for every disk and under the disk filters; and the catalogue version that brings the types' capacity
// and the groups marked "Not a duplicate".
#include "browse/diskfilter.h"
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "overview/figures.h"

#include <QTest>

#include <random>

using namespace reelnook;

// Registers DiskFilterState with Qt's meta-type system so QTest::addColumn and QFETCH can carry it
// as a data column.
Q_DECLARE_METATYPE(reelnook::DiskFilterState)
using reelnook::test::scalar;
using reelnook::test::TestEnv;

namespace {

// Both the generated loan dates and the reference day counts are measured back from this fixed
// instant, so the expected figures are the same on every run.
const QDateTime kNow(QDate(2025, 3, 30), QTime(1, 30)); // the night the clocks go forward in much of Europe

// Runs a query and returns the first column of every row as text, binding params to positions 1, 2
// and so on; a query with no rows gives an empty list.
QStringList column(Database& db, const QString& sql, const QVariantList& params = {})
{
    Statement st = db.prepare(sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params[i]);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

// Turns a name into the key that the comparisons below use, so a name the figures report in one
// letter case can be matched against the name the SQL grouping returned.
QByteArray folded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return nocaseSortKey(utf8.constData(), int(utf8.size()));
}

// A catalogue of 40 disks and 500 movies: disk types with and without a capacity, spelled in other
// letter cases, unknown or missing; genres in other cases and repeated; roles of actors whose names
// differ only in case, some playing two roles in one movie; loans with and without a date.
void generate(Database& db, unsigned seed)
{
    // A fixed seed gives the same catalogue every time, so a failing row can be reproduced.
    std::mt19937 rng(seed);
    auto any = [&](const QStringList& l) { return l.at(int(rng() % unsigned(l.size()))); };
    // "dvd" and "DVD" differ only in case, and the empty entry is bound as NULL, which gives disks
    // with no type.
    const QStringList types = {QStringLiteral("CD"), QStringLiteral("dvd"), QStringLiteral("DVD"),
                               QStringLiteral("HDD"), QStringLiteral("Zip"), QString()};
    const QStringList categories = {QStringLiteral("Movies"), QStringLiteral("Cartoons"), QStringLiteral("Series")};
    const QStringList genres = {QStringLiteral("Drama"), QStringLiteral("drama"), QStringLiteral("Comedy"),
                                QStringLiteral("Western"), QStringLiteral("Science fiction"),
                                QStringLiteral("Фантастика"), QStringLiteral("ФАНТАСТИКА")};
    QStringList actors;
    for (int i = 0; i < 30; ++i)
        actors << QStringLiteral("Actor %1").arg(i);
    // Four names that differ only in letter case, in Cyrillic and Latin, so that grouping by actor
    // depends on how case is handled.
    actors << QStringLiteral("Анна Ли") << QStringLiteral("АННА ЛИ") << QStringLiteral("anna lee")
           << QStringLiteral("Anna Lee");
    // All inserts run inside one transaction.
    db.transaction([&] {
        for (int d = 1; d <= 40; ++d) {
            // lent is 0 to 4: a value of 0 puts a name in Family (the disk is lent), 1 stores an
            // empty string and any other value stores NULL; only lent disks whose Id is not a
            // multiple of 3 get a loan date.
            const int lent = int(rng() % 5);
            const QString type = any(types);
            // Number runs the other way from Id (disk 1 gets Number 40), so the code cannot mix up
            // one for the other without a test failing.
            db.prepare(QStringLiteral("INSERT INTO Disks (Id, Number, Name, TypeDisk, Category, Family, DateOfLoan) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"))
                .bind(1, d)
                .bind(2, 41 - d)
                .bind(3, QStringLiteral("Disk %1").arg(d))
                .bind(4, type.isEmpty() ? QVariant() : QVariant(type))
                .bind(5, any(categories))
                .bind(6, lent == 0 ? QVariant(QStringLiteral("Peter")) : lent == 1 ? QVariant(QString()) : QVariant())
                .bind(7, lent == 0 && d % 3 != 0
                             ? QVariant(kNow.addDays(-int(rng() % 900)).addSecs(-int(rng() % 80000))
                                            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                             : QVariant())
                .run();
        }
        // Each movie gets 0 to 3 genres drawn with replacement, so one movie can name the same
        // genre twice or in two cases.
        for (int m = 1; m <= 500; ++m) {
            QStringList g;
            for (int i = int(rng() % 4); i > 0; --i)
                g << any(genres);
            // About one movie in 12 has no year; the others fall between 1895 and 2024.
            const int year = int(rng() % 12);
            db.prepare(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Genres, YearCreate, FileSize) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"))
                .bind(1, m)
                .bind(2, 1 + int(rng() % 40))
                .bind(3, QStringLiteral("Movie %1").arg(m))
                .bind(4, g.isEmpty() ? (m % 2 ? QVariant() : QVariant(QString())) : QVariant(g.join(QStringLiteral(", "))))
                .bind(5, year == 0 ? QVariant() : QVariant(1895 + int(rng() % 130)))
                .bind(6, m % 7 == 0 ? QVariant() : QVariant(int(rng() % 2000)))
                .run();
            // 0 to 5 roles per movie, with actors drawn with replacement, so one actor can hold
            // two roles in the same movie.
            for (int r = int(rng() % 6); r > 0; --r)
                db.prepare(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct) VALUES (?, ?)"))
                    .bind(1, m)
                    .bind(2, any(actors))
                    .run();
        }
    });
}

} // namespace

class TestOverview : public QObject
{
    Q_OBJECT
private slots:
    void figuresMatchSql_data();
    void figuresMatchSql();
    void fillBandsAndDecades();
    void versionTwoUpgraded();
};

// Each row uses its own seed, so every filter runs against a different catalogue; the filters
// spell category and type in cases that differ from the generated data.
void TestOverview::figuresMatchSql_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<DiskFilterState>("filter");
    QTest::newRow("every disk") << 1u << DiskFilterState{};
    QTest::newRow("every disk, another catalogue") << 7u << DiskFilterState{};
    DiskFilterState category;
    category.byCategory = true;
    category.category = QStringLiteral("movies");
    QTest::newRow("category") << 2u << category;
    DiskFilterState type;
    type.byType = true;
    type.type = QStringLiteral("DVD");
    QTest::newRow("type") << 3u << type;
    DiskFilterState out;
    out.byPresence = true;
    QTest::newRow("given out") << 4u << out;
    // A copy of the presence filter with givenOut turned off, combined with category and type.
    DiskFilterState home = out;
    home.givenOut = false;
    home.byCategory = true;
    home.category = QStringLiteral("Series");
    home.byType = true;
    home.type = QStringLiteral("cd");
    QTest::newRow("on hand, category and type") << 5u << home;
}

// The same condition string goes to CountOverview and into every reference query, so both sides
// filter disks in the same way.
void TestOverview::figuresMatchSql()
{
    QFETCH(unsigned, seed);
    QFETCH(DiskFilterState, filter);
    TestEnv env;
    Database db;
    db.open(env.newCatalogue());
    Catalogues::prepareConnection(db);
    generate(db, seed);
    const QString cond = BuildDiskFilter(filter, QStringLiteral("is"));
    // When no filter is set, where and andCond are empty, and each query then counts the whole
    // catalogue.
    const QString where = cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond;
    const QString andCond = cond.isEmpty() ? QString() : QStringLiteral(" AND ") + cond;
    const QString movies = QStringLiteral(" FROM Films f JOIN Disks d ON d.Id = f.IdDisk");

    const TOverviewFigures f = CountOverview(db, cond, kNow);

    QCOMPARE(f.disks, scalar(db, QStringLiteral("SELECT count(*) FROM Disks") + where));
    QCOMPARE(f.movies, scalar(db, QStringLiteral("SELECT count(*)") + movies + where));
    // A filter that matched all 500 movies would let every comparison pass without testing the
    // filter at all.
    if (!cond.isEmpty())
        QVERIFY2(f.movies < 500, qPrintable(QString::number(f.movies)));

    // Years, one by one.
    qint64 sum = 0;
    // Each year is counted on its own; the check after the loop shows that the years plus the
    // movies with no year add up to every movie exactly once.
    for (auto it = f.moviesByYear.cbegin(); it != f.moviesByYear.cend(); ++it) {
        QCOMPARE(it.value(), scalar(db, QStringLiteral("SELECT count(*)") + movies + QStringLiteral(" WHERE f.YearCreate = ?") + andCond,
                                    {it.key()}));
        sum += it.value();
    }
    QCOMPARE(f.moviesWithoutYear, scalar(db, QStringLiteral("SELECT count(*)") + movies + QStringLiteral(" WHERE f.YearCreate IS NULL") + andCond));
    QCOMPARE(sum + f.moviesWithoutYear, f.movies);
    // Decades.
    Statement decades = db.prepare(QStringLiteral("SELECT f.YearCreate / 10 * 10, count(*)") + movies +
                                       QStringLiteral(" WHERE f.YearCreate IS NOT NULL") + andCond +
                                       QStringLiteral(" GROUP BY 1"),
                                   false);
    // Integer division gives the decade, for example 1987 / 10 * 10 = 1980.
    QMap<int, qint64> byDecade;
    while (decades.step())
        byDecade[int(decades.int64(0))] = decades.int64(1);
    QCOMPARE(f.moviesByDecade(), byDecade);

    // Genres: a movie whose genre text names the genre, in any case.
    QVERIFY(f.moviesByGenre.size() <= 5);
    // Unfiltered, the seven genre spellings must fold to five names, because "Drama"/"drama" and
    // the two Cyrillic spellings differ only in case.
    if (cond.isEmpty())
        QCOMPARE(f.moviesByGenre.size(), 5);
    // Wrapping Genres in ", " on both sides makes a genre match only as a whole item: ", Drama,
    // Western, " matches "%, Western, %". Counting movies rather than genre items means a repeated
    // genre counts once per movie.
    for (const TOverviewFigures::Count& g : f.moviesByGenre)
        QCOMPARE(g.count, scalar(db, QStringLiteral("SELECT count(*)") + movies +
                                         QStringLiteral(" WHERE ', ' || f.Genres || ', ' LIKE '%, ' || ? || ', %'") + andCond,
                                 {g.name}));
    // The genres must come out in descending order of count.
    for (int i = 1; i < f.moviesByGenre.size(); ++i)
        QVERIFY(f.moviesByGenre[i - 1].count >= f.moviesByGenre[i].count);
    // coalesce makes NULL and the empty string both count as having no genre.
    QCOMPARE(f.moviesWithoutGenre, scalar(db, QStringLiteral("SELECT count(*)") + movies +
                                                  QStringLiteral(" WHERE coalesce(f.Genres, '') = ''") + andCond));

    // Disk types: disks and their movies.
    Statement types = db.prepare(QStringLiteral("SELECT coalesce(d.TypeDisk, ''), count(DISTINCT d.Id), count(f.Id) "
                                                "FROM Disks d LEFT JOIN Films f ON f.IdDisk = d.Id") +
                                     where + QStringLiteral(" GROUP BY coalesce(d.TypeDisk, '') COLLATE NOCASE"),
                                 false);
    // The LEFT JOIN repeats a disk once for each of its movies, so disks are counted DISTINCT.
    // count(f.Id) skips NULL, so a disk with no movies adds 0 movies to its type.
    QHash<QByteArray, QPair<qint64, qint64>> byType;
    while (types.step())
        byType[folded(types.text(0))] = {types.int64(1), types.int64(2)};
    QCOMPARE(f.byDiskType.size(), byType.size());
    for (const TOverviewFigures::TypeCount& t : f.byDiskType) {
        QVERIFY2(byType.contains(folded(t.type)), qPrintable(t.type));
        QCOMPARE(t.disks, byType.value(folded(t.type)).first);
        QCOMPARE(t.movies, byType.value(folded(t.type)).second);
    }

    // Fill of each disk, its capacity from the types' list.
    Statement fill = db.prepare(QStringLiteral("SELECT d.Id, total(f.FileSize), "
                                               "(SELECT t.Capacity FROM Types t WHERE t.Name = d.TypeDisk) "
                                               "FROM Disks d LEFT JOIN Films f ON f.IdDisk = d.Id") +
                                    where + QStringLiteral(" GROUP BY d.Id"),
                                false);
    // total() gives 0.0 for a disk with no movies or no sizes. A disk whose type has no row in
    // Types gets a NULL capacity.
    QHash<qint64, QPair<qint64, QVariant>> used;
    while (fill.step())
        used[fill.int64(0)] = {qint64(fill.value(1).toDouble()), fill.value(2)};
    QCOMPARE(f.fill.size(), used.size());
    int withCapacity = 0;
    for (const TOverviewFigures::DiskFill& d : f.fill) {
        QCOMPARE(d.usedMb, used.value(d.diskId).first);
        // Nullness is compared separately because a null capacity converts to 0, which would
        // otherwise look the same as a capacity of 0.
        QCOMPARE(d.capacityMb.isNull(), used.value(d.diskId).second.isNull());
        QCOMPARE(d.capacityMb.toLongLong(), used.value(d.diskId).second.toLongLong());
        withCapacity += d.capacityMb.isNull() ? 0 : 1;
    }
    // The unfiltered catalogue must contain disks both with and without a capacity, so both cases
    // are exercised.
    if (cond.isEmpty())
        QVERIFY(withCapacity > 0 && withCapacity < f.fill.size());

    // Actors: the 20 in most movies, each movie once.
    const QString rolesOf = QStringLiteral(" FROM Roles r JOIN Films f ON f.Id = r.IDFilms JOIN Disks d ON d.Id = f.IdDisk") + where;
    // count(DISTINCT IDFilms) counts an actor once per movie even when the actor plays two roles
    // in it. Ties are ordered by name, and at most 20 actors are kept.
    Statement actors = db.prepare(QStringLiteral("SELECT r.NameAct, count(DISTINCT r.IDFilms)") + rolesOf +
                                      QStringLiteral(" GROUP BY r.NameAct ORDER BY 2 DESC, r.NameAct LIMIT 20"),
                                  false);
    QList<QPair<QByteArray, qint64>> top;
    while (actors.step())
        top << qMakePair(folded(actors.text(0)), actors.int64(1));
    QCOMPARE(f.topActors.size(), top.size());
    for (int i = 0; i < top.size(); ++i) {
        QCOMPARE(folded(f.topActors[i].name), top[i].first);
        QCOMPARE(f.topActors[i].count, top[i].second);
    }

    // Lent disks and the days since the loan.
    Statement lent = db.prepare(QStringLiteral("SELECT d.Id, CAST(julianday(date(?)) - julianday(date(d.DateOfLoan)) AS INTEGER) "
                                               "FROM Disks d WHERE d.Family <> ''") +
                                    andCond,
                                false);
    // date() drops the time of day, so a loan at 23:00 on 29 March counts as 1 day by kNow (01:30
    // on the 30th). Family <> '' excludes both empty and NULL Family. A loan with no date gives
    // NULL days.
    lent.bind(1, kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QHash<qint64, QVariant> days;
    while (lent.step())
        days[lent.int64(0)] = lent.value(1);
    QCOMPARE(f.lent.size(), days.size());
    for (const TOverviewFigures::LentDisk& l : f.lent) {
        QVERIFY(days.contains(l.diskId));
        // A lent disk with no loan date is expected to report -1 days.
        QCOMPARE(l.days, days.value(l.diskId).isNull() ? qint64(-1) : days.value(l.diskId).toLongLong());
    }
    // The longest loans come first, so disks with no date (-1 days) sort last.
    for (int i = 1; i < f.lent.size(); ++i)
        QVERIFY(f.lent[i - 1].days >= f.lent[i].days);
}

// The bands of the fill chart and the years of a decade, at their edges.
void TestOverview::fillBandsAndDecades()
{
    TOverviewFigures f;
    auto disk = [](qint64 used, QVariant capacity) {
        TOverviewFigures::DiskFill d;
        d.usedMb = used;
        d.capacityMb = capacity;
        return d;
    };
    // Per the expected vector: 0 and 69 of 700 fall in band 0 (under 10%), 70 in band 1, 699 and
    // 700 in band 9, 701 in band 10, and no capacity or a capacity of 0 in band 11.
    f.fill = {disk(0, 700),   disk(69, 700),   disk(70, 700),  disk(699, 700),
              disk(700, 700), disk(701, 700),  disk(10, QVariant()), disk(10, 0)};
    const QVector<qint64> bands = f.fillBands();
    QCOMPARE(bands, (QVector<qint64>{2, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2}));

    // Decades round down, not toward zero: -5 goes to -10 and 1899 to 1890, while 1900 collects 2
    // + 3 = 5.
    f.moviesByYear = {{1899, 1}, {1900, 2}, {1909, 3}, {1910, 4}, {-5, 1}};
    QCOMPARE(f.moviesByDecade(), (QMap<int, qint64>{{-10, 1}, {1890, 1}, {1900, 5}, {1910, 4}}));
    // The years of a decade are filled in with zeros, so all ten years are present even when a
    // year has no movies.
    const QMap<int, qint64> years = f.moviesInDecade(1900);
    QCOMPARE(years.size(), 10);
    QCOMPARE(years.value(1900), 2);
    QCOMPARE(years.value(1905), 0);
    QCOMPARE(years.value(1909), 3);
}

// A catalogue of the version before: its types gain their capacities (those the program knows), the
// marked groups their table; a backup is taken first and keeps the old version.
void TestOverview::versionTwoUpgraded()
{
    TestEnv env;
    // The catalogue is created at the current schema and then stripped back: the newer tables and
    // the Capacity column are removed and user_version is set to 2.
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("DROP TABLE DiskVolumes; DROP TABLE FilmFiles; DROP TABLE NotDuplicates; ALTER TABLE Types DROP COLUMN Capacity;"
                               "DELETE FROM Types; INSERT INTO Types (Name) VALUES ('CD'), ('dvd'), ('Floppy');"
                               "INSERT INTO Disks (Id, Number, TypeDisk) VALUES (1, 1, 'CD');"
                               "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (3, 1, 'Kept');"
                               "PRAGMA user_version = 2;"));
    }
    // Opening the catalogue through TdmSource must bring it up to SchemaVersion while keeping the
    // existing rows.
    TdmSource dm;
    dm.openCatalogue(path);
    Database& db = dm.database();
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
    // "dvd" in lower case still gets a capacity, and "Floppy" gets none; typeof shows it is a real
    // NULL, not 0 or an empty string.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Capacity FROM Types WHERE Name = 'CD'")), 700);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Capacity FROM Types WHERE Name = 'dvd'")), 4482);
    QCOMPARE(column(db, QStringLiteral("SELECT typeof(Capacity) FROM Types WHERE Name = 'Floppy'")),
             QStringList{QStringLiteral("null")});
    QCOMPARE(test::firstText(db, QStringLiteral("SELECT NameMain FROM Films WHERE Id = 3")), QStringLiteral("Kept"));
    // The capacity is a whole number of megabytes.
    QVERIFY_THROWS_EXCEPTION(Error, db.exec(QStringLiteral("UPDATE Types SET Capacity = 'big' WHERE Name = 'CD'")));
    // Deleting the movie must also remove its NotDuplicates row, as the count of 0 shows.
    db.exec(QStringLiteral("INSERT INTO NotDuplicates (Test, GroupId, IdFilm) VALUES ('title', 1, 3)"));
    db.exec(QStringLiteral("DELETE FROM Films WHERE Id = 3"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM NotDuplicates")), 0);

    // Exactly one backup exists. Opened read-only, it must still hold version 2 and the single
    // movie.
    const QList<Backups::Entry> backups = Backups::list(path);
    QCOMPARE(backups.size(), 1);
    Database copy;
    copy.open(backups.first().path, Database::OpenMode::ReadOnly);
    QCOMPARE(scalar(copy, QStringLiteral("PRAGMA user_version")), 2);
    QCOMPARE(scalar(copy, QStringLiteral("SELECT count(*) FROM Films")), 1);
}

// Runs the test slots under a core application, without starting a GUI.
QTEST_GUILESS_MAIN(TestOverview)
#include "test_overview.moc"
