/*
 * Drives TDataSet, the table and query object, against a fresh catalogue in each test and checks
 * its rows, current row, state and the database afterwards. Fixture opens the catalogue on its own
 * Database connection, prepares it through Catalogues, and hands out TDataSet objects that it
 * owns. The helpers ids and texts read one column row by row, so a whole order or filter result
 * compares as a single list. Data-driven tests pair a *_data method, which fills QTest columns,
 * with the method of the same name, which QFETCHes one row of them per run. StatementLog hooks
 * SQLite's statement trace on the fixture's connection, so the on-demand tests can see which
 * statements a query ran.
 */
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"

#include <QDateTime>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <vector>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

using Ids = QList<qint64>;

// A fresh catalogue on a connection of its own; table objects are made by each test.
struct Fixture
{
    // Members are destroyed in reverse order, so the connection db is gone before env.
    TestEnv env;
    Database db;

    // Declared after db, so every table object, each holding a pointer to db, is destroyed before
    // the connection. Held through unique_ptr, so the references that table() hands out stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<TDataSet>> tables;

    Fixture()
    {
        db.open(env.newCatalogue());
        // The connection is prepared right after opening, before any table object is made on it.
        Catalogues::prepareConnection(db);
    }
    // A table object of the fixture's connection, with its order and filter set; opened when asked.
    TDataSet& table(const QString& name, const QString& table, const QString& order = {},
                    const QString& filter = {}, bool open = false)
    {
        tables.push_back(std::make_unique<TDataSet>(&db, name));
        TDataSet& ds = *tables.back();
        ds.setTableName(table);
        ds.setOrder(order);
        // On a closed table the filter is only stored. A refused filter throws from open, as
        // badFilterRefused shows for a table made without opening.
        ds.setFilterText(filter);
        // open defaults to false, so callers that need a master link or a lookup can set it up
        // first and open later.
        if (open)
            ds.open();
        return ds;
    }
    TDataSet& openDisks(const QString& order = {}, const QString& filter = {})
    {
        // Disks in stored order unless an order is given, opened at once.
        return table(QStringLiteral("tbDisks"), QStringLiteral("Disks"), order, filter, true);
    }
    // Both read the first value of a statement's result on the same connection the table objects
    // use, so they see a save as soon as it is made.
    qint64 scalar(const QString& sql) { return test::scalar(db, sql); }
    QString text(const QString& sql) { return test::firstText(db, sql); }
    // Five disks: two numbers alike, names in two scripts and both cases, a category spelt in two
    // cases, a borrower that is null, empty or set.
    void fiveDisks()
    {
        // Ids are given explicitly so expected lists can name rows. By Number, 2 and 4 tie at 1,
        // and 3 and 5 tie at 2. 'Kid''s' is SQL's doubled quote and stores Kid's. Family is NULL
        // for 1 and 4 and empty for 3.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name, Category, Family) VALUES "
                               "(1, 3, 'банан', 'Kid''s', NULL),"
                               "(2, 1, 'Apple', 'Movies', 'Ann'),"
                               "(3, 2, 'арбуз', 'Movies', ''),"
                               "(4, 1, 'Бублик', 'kid''s', NULL),"
                               "(5, 2, 'apple', NULL, 'Bob')"));
    }
};

// Reads the Id of each row from 0 to recordCount - 1, so an order or filter result compares as one
// list. An empty table gives an empty list.
Ids ids(const TDataSet& ds)
{
    Ids out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QStringLiteral("Id")).toLongLong();
    return out;
}

// The same walk as ids for any field, with each value turned into text; a null value becomes an
// empty string.
QStringList texts(const TDataSet& ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, field).toString();
    return out;
}

} // namespace

// The table object: order, filter, master link, lookups, editing, saving, deleting, conversions.
class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data fills the rows that its namesake runs once per row.
    void order_data();
    void order();
    void orderKeepsCurrentRow();
    void badOrderRefused_data();
    void badOrderRefused();

    void filter_data();
    void filter();
    void badFilterRefused_data();
    void badFilterRefused();

    void masterLink();
    void detailOfNewMaster();
    void detailRowLeavesWithItsMasterKey_data();
    void detailRowLeavesWithItsMasterKey();
    void lookupColumns();
    void queryTellsIdsApart();

    void onDemandSameAsWhole_data();
    void onDemandSameAsWhole();
    void onDemandSortsAsTheCollation();
    void onDemandNavigation();
    void onDemandReadsMemoOnlyWhenAsked();
    void onDemandOtherStatementsReadWhole_data();
    void onDemandOtherStatementsReadWhole();
    void onDemandRefresh();

    void editCancelRestores();
    void insertCancelDropsRow();
    void refusedValueKeepsRow_data();
    void refusedValueKeepsRow();
    void failedPostKeepsRow();
    void rowDeletedElsewhere();
    void navigationSavesOrDrops_data();
    void navigationSavesOrDrops();
    void newRowTakesItsPlace_data();
    void newRowTakesItsPlace();
    void remove();

    void conversions_data();
    void conversions();
};

// ---------------------------------------------------------------------------------------------------
// Order

void TestDataSet::order_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<Ids>("expected");

    // No order keeps the rows as stored, 1 to 5.
    QTest::newRow("none: stored order") << QString() << Ids{1, 2, 3, 4, 5};
    QTest::newRow("number") << QStringLiteral("Number") << Ids{2, 4, 3, 5, 1};
    QTest::newRow("number descending") << QStringLiteral("Number DESC") << Ids{1, 3, 5, 2, 4};
    // Number 1 gives Apple(2) then Бублик(4). Number 2 gives apple(5) before арбуз(3), Latin
    // before Cyrillic. Number 3 gives 1.
    QTest::newRow("two columns") << QStringLiteral("Number;Name") << Ids{2, 4, 5, 3, 1};
    // DESC reverses Name only: Бублик(4) comes before Apple(2) and арбуз(3) before apple(5), while
    // Number stays ascending.
    QTest::newRow("descending applies to the last") << QStringLiteral("Number;Name DESC") << Ids{4, 2, 3, 5, 1};
    // Apple and apple compare equal and keep Id order, 2 then 5. The Cyrillic names follow: арбуз,
    // банан, Бублик.
    QTest::newRow("name ignores case") << QStringLiteral("Name") << Ids{2, 5, 3, 1, 4};
    // Ties stay in ascending Id even when descending: 2 before 5 at the end.
    QTest::newRow("name descending") << QStringLiteral("Name DESC") << Ids{4, 1, 3, 2, 5};
    // The null category (5) comes first. Kid's and kid's form one group ordered by Number, 4
    // (Number 1) before 1 (Number 3). Movies 2 and 3 come last.
    QTest::newRow("equal texts in two cases group") << QStringLiteral("Category;Number") << Ids{5, 4, 1, 2, 3};
    // Same result as Number;Name DESC, spelt in lower case.
    QTest::newRow("column names without case") << QStringLiteral("number;name desc") << Ids{4, 2, 3, 5, 1};
}

void TestDataSet::order()
{
    QFETCH(QString, order);
    QFETCH(Ids, expected);
    // A new catalogue for each data row, so rows never see each other's changes.
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(order);
    QCOMPARE(ids(disks), expected);

    // The same order set on an open table.
    TDataSet& later = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    later.open();
    // setOrder on an open table re-sorts the rows already read, and the result must equal opening
    // with that order.
    later.setOrder(order);
    QCOMPARE(ids(later), expected);
}

void TestDataSet::orderKeepsCurrentRow()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(QStringLiteral("Number"));
    // Id 3 sits at row 2 in both orders ({2,4,3,5,1} by Number and {4,1,3,2,5} by Name DESC). The
    // Id check shows that the same record stays current.
    QVERIFY(disks.locate(QStringLiteral("Id"), 3));
    disks.setOrder(QStringLiteral("Name DESC"));
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 3);
    QCOMPARE(disks.recNo(), 2);
}

void TestDataSet::badOrderRefused_data()
{
    QTest::addColumn<QString>("order");
    // Title is no column of Disks.
    QTest::newRow("unknown column") << QStringLiteral("Title");
    // DESC may only end the list, as in Number;Name DESC.
    QTest::newRow("descending not last") << QStringLiteral("Name DESC;Number");
    // The text after the semicolon is not a column name, so the order is refused. The count check
    // below shows that Disks still holds its five rows.
    QTest::newRow("sql in the order") << QStringLiteral("Name; DROP TABLE Disks");
}

void TestDataSet::badOrderRefused()
{
    QFETCH(QString, order);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(QStringLiteral("Number"));
    // The refusal throws Error and leaves both the old order text and the rows as sorted by
    // Number.
    QVERIFY_THROWS_EXCEPTION(Error, disks.setOrder(order));
    QCOMPARE(disks.order(), QStringLiteral("Number"));
    QCOMPARE(ids(disks), (Ids{2, 4, 3, 5, 1}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 5);
}

// ---------------------------------------------------------------------------------------------------
// Filter text

void TestDataSet::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("expected");

    QTest::newRow("none") << QString() << Ids{1, 2, 3, 4, 5};
    // = NULL is read as a test for null, not as SQL's comparison with NULL that matches nothing:
    // rows 1 and 4.
    QTest::newRow("= NULL matches null only") << QStringLiteral("Family = NULL") << Ids{1, 4};
    // <>'' drops both the nulls (1, 4) and the empty text (3).
    QTest::newRow("<>'' leaves out null and empty") << QStringLiteral("Family <>''") << Ids{2, 5};
    // <> NULL drops only the nulls, so the empty family of disk 3 stays.
    QTest::newRow("<> NULL keeps empty") << QStringLiteral("Family <> NULL") << Ids{2, 3, 5};
    // Compared without case, so KID'S matches both Kid's and kid's. The '' inside the quotes
    // stands for one quote.
    QTest::newRow("doubled quote, any case") << QStringLiteral("Category = 'KID''S'") << Ids{1, 4};
    QTest::newRow("two conditions") << QStringLiteral("Category = 'Kid''s' AND Family = NULL") << Ids{1, 4};
    QTest::newRow("three conditions") << QStringLiteral("Category = 'Movies' AND Family <>'' AND Number = 1")
                                      << Ids{2};
    QTest::newRow("number") << QStringLiteral("Number = 2") << Ids{3, 5};
    // A quoted 2 matches the number column just as a bare 2 does.
    QTest::newRow("number quoted") << QStringLiteral("Number = '2'") << Ids{3, 5};
    QTest::newRow("range") << QStringLiteral("Number > 1 AND Number <= 2") << Ids{3, 5};
    // Case folding covers Cyrillic: БУБЛИК matches Бублик (4).
    QTest::newRow("cyrillic without case") << QStringLiteral("Name = 'БУБЛИК'") << Ids{4};
    // Column names and AND are read in any case. APPLE matches Apple(2) and apple(5), both of
    // which have a family set.
    QTest::newRow("names and words without case") << QStringLiteral("name = 'APPLE' and family <>''") << Ids{2, 5};
    QTest::newRow("blanks around") << QStringLiteral("  Family   =   NULL  ") << Ids{1, 4};
    // An empty result gives an empty list, not an error.
    QTest::newRow("nothing matches") << QStringLiteral("Category = 'Series'") << Ids{};
}

void TestDataSet::filter()
{
    QFETCH(QString, filter);
    QFETCH(Ids, expected);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    disks.setFilterText(filter);
    QCOMPARE(ids(disks), expected);
    // Clearing the filter brings all five rows back.
    disks.setFilterText(QString());
    QCOMPARE(disks.recordCount(), 5);
}

void TestDataSet::badFilterRefused_data()
{
    // The accepted texts above compare a column with a quoted text, a number or NULL, joined by
    // AND. Each row here falls outside that form.
    QTest::addColumn<QString>("filter");
    QTest::newRow("OR") << QStringLiteral("Name = 'x' OR 1=1");
    QTest::newRow("second statement") << QStringLiteral("Name = 'x'; DROP TABLE Disks");
    QTest::newRow("comment") << QStringLiteral("Name = 'x' --");
    QTest::newRow("dangling AND") << QStringLiteral("Name = 'x' AND");
    QTest::newRow("no value") << QStringLiteral("Name =");
    QTest::newRow("unclosed quote") << QStringLiteral("Name = 'x");
    QTest::newRow("bare word") << QStringLiteral("Name = x");
    QTest::newRow("LIKE") << QStringLiteral("Name LIKE 'x%'");
    QTest::newRow("bracket") << QStringLiteral("(Name = 'x')");
    QTest::newRow("unknown column") << QStringLiteral("Title = 'x'");
    // Films.NameMain is not a column of Disks.
    QTest::newRow("column of another table") << QStringLiteral("Films.NameMain = 'x'");
    // IS NOT NULL and OR are refused even next to a valid column.
    QTest::newRow("sql as a column") << QStringLiteral("Name IS NOT NULL OR Name = 'x'");
}

void TestDataSet::badFilterRefused()
{
    QFETCH(QString, filter);
    Fixture fx;
    fx.fiveDisks();
    // Starts from a filter already in force, so the checks can show that it survives the refusal.
    TDataSet& disks = fx.openDisks({}, QStringLiteral("Family = NULL"));
    QVERIFY_THROWS_EXCEPTION(Error, disks.setFilterText(filter));
    QCOMPARE(disks.filterText(), QStringLiteral("Family = NULL"));
    QCOMPARE(ids(disks), (Ids{1, 4}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 5);

    // The same text given before opening stops the opening.
    TDataSet& other = fx.table(QStringLiteral("tbOther"), QStringLiteral("Disks"));
    // Setting the text on a closed table does not throw; open does, and the table stays closed.
    other.setFilterText(filter);
    QVERIFY_THROWS_EXCEPTION(Error, other.open());
    QVERIFY(!other.isActive());
}

// ---------------------------------------------------------------------------------------------------
// Master link, lookups, queries

void TestDataSet::masterLink()
{
    Fixture fx;
    fx.fiveDisks();
    // Films: a and b on disk 2, c on disk 4. They are inserted b before a, so the NameMain order
    // shows in the result.
    fx.db.exec(QStringLiteral("INSERT INTO Films (IdDisk, NameMain) VALUES (2, 'b'), (2, 'a'), (4, 'c')"));
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    // By Number, disk 2 (Number 1) comes first and disk 4 second, which is the disk that next()
    // reaches below.
    disks.setOrder(QStringLiteral("Number"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.setOrder(QStringLiteral("IdDisk;NameMain"));
    // The link is set before either table opens. From then on, movies shows only the films whose
    // IdDisk equals the current disk's Id.
    movies.setMasterLink(&disks, QStringLiteral("Id"));
    disks.open();
    movies.open();

    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 2);
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    disks.next();
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), QStringList{QStringLiteral("c")});

    // Leaving the disk saves the movie being edited there.
    movies.edit();
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("c2"));
    // Moving the master posts the pending detail edit before the detail shows disk 1's movies, of
    // which there are none.
    QVERIFY(disks.locate(QStringLiteral("Id"), 1));
    QCOMPARE(movies.state(), DataSetState::Browse);
    QCOMPARE(fx.text(QStringLiteral("SELECT NameMain FROM Films WHERE IdDisk = 4")), QStringLiteral("c2"));
    QCOMPARE(movies.recordCount(), 0);

    // A new movie takes the disk's Id, and its own Id is known as soon as it is saved.
    movies.insert();
    // insert fills IdDisk from the current master row, here disk 1.
    QCOMPARE(movies.fieldValue(QStringLiteral("IdDisk")).toLongLong(), 1);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("new"));
    movies.post();
    // After post, the generated Id is already in the row and matches the database.
    const qint64 id = movies.fieldValue(QStringLiteral("Id")).toLongLong();
    QCOMPARE(id, fx.scalar(QStringLiteral("SELECT Id FROM Films WHERE NameMain = 'new'")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdDisk FROM Films WHERE NameMain = 'new'")), 1);
    QCOMPARE(movies.recordCount(), 1);

    // Without a master row the detail is empty.
    disks.setFilterText(QStringLiteral("Number = 99"));
    QCOMPARE(disks.recordCount(), 0);
    QCOMPARE(movies.recordCount(), 0);
    // With the filter cleared, the first disk by Number, Id 2, is current again, so a and b show.
    disks.setFilterText(QString());
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// A detail row started while its master row is new saves the master first, to have its key.
void TestDataSet::detailOfNewMaster()
{
    Fixture fx;
    // No rows are inserted, so the new disk is the master's only row.
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.setOrder(QStringLiteral("IdDisk"));
    movies.setMasterLink(&disks, QStringLiteral("Id"));
    disks.open();
    movies.open();
    disks.insert();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("fresh"));
    // Inserting the detail while the disk is in Insert posts the disk, which returns to Browse
    // with its Id.
    movies.insert();
    QCOMPARE(disks.state(), DataSetState::Browse);
    const QVariant diskId = disks.fieldValue(QStringLiteral("Id"));
    QVERIFY(!diskId.isNull());
    // The new movie's IdDisk is that fresh disk Id.
    QCOMPARE(movies.fieldValue(QStringLiteral("IdDisk")), diskId);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("first"));
    movies.post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdDisk FROM Films")), diskId.toLongLong());
}

void TestDataSet::detailRowLeavesWithItsMasterKey_data()
{
    QTest::addColumn<int>("row"); // the movie saved; -1 for a new one
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("disk");
    QTest::addColumn<QStringList>("left");    // the movies the first disk shows after the save
    QTest::addColumn<QString>("current");     // its current movie then
    QTest::addColumn<QStringList>("otherDisk");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                  d = QStringLiteral("d");
    // b (row 1) is edited onto disk 4. a and c stay, and c, the row after b, becomes current. Disk
    // 4 then shows b and d.
    QTest::newRow("moved away") << 1 << QString() << qint64(4) << QStringList{a, c} << c << QStringList{b, d};
    // c is the last row, so with no row after it the row before, b, becomes current.
    QTest::newRow("last moved away") << 2 << QString() << qint64(4) << QStringList{a, b} << b
                                     << QStringList{c, d};
    // The key stays 2, so b2 keeps its place and stays current.
    QTest::newRow("only renamed") << 1 << QStringLiteral("b2") << qint64(2) << QStringList{a, QStringLiteral("b2"), c}
                                  << QStringLiteral("b2") << QStringList{d};
    // Started at row 1 (b) but posted for disk 4. The list stays a, b, c with b current again, and
    // disk 4 shows d and new.
    QTest::newRow("new for another disk") << -1 << QStringLiteral("new") << qint64(4) << QStringList{a, b, c} << b
                                          << QStringList{d, QStringLiteral("new")};
}

// A detail row whose master key changes on saving belongs to another master row: it leaves the detail
// list at once, and the row after it becomes current.
void TestDataSet::detailRowLeavesWithItsMasterKey()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(qint64, disk);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    QFETCH(QStringList, otherDisk);
    Fixture fx;
    fx.fiveDisks();
    fx.db.exec(QStringLiteral("INSERT INTO Films (IdDisk, NameMain) VALUES (2, 'a'), (2, 'b'), (2, 'c'), (4, 'd')"));
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"), QStringLiteral("Id"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.setOrder(QStringLiteral("IdDisk;NameMain"));
    movies.setMasterLink(&disks, QStringLiteral("Id"));
    disks.open();
    movies.open();
    QVERIFY(disks.locate(QStringLiteral("Id"), 2));
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                                     QStringLiteral("c")}));
    if (row >= 0) {
        // moveTo takes a row index into the detail list a, b, c.
        movies.moveTo(row);
        movies.edit();
    } else {
        // The new row is started from row 1, which is why b is current after the new row leaves.
        movies.moveTo(1);
        movies.insert();
    }
    if (!name.isEmpty())
        movies.setFieldValue(QStringLiteral("NameMain"), name);
    movies.setFieldValue(QStringLiteral("IdDisk"), disk);
    movies.post();

    QCOMPARE(movies.state(), DataSetState::Browse);
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), left);
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), current);
    // The current row after the save still belongs to disk 2.
    QCOMPARE(movies.value(movies.recNo(), QStringLiteral("IdDisk")).toLongLong(), 2);
    // Saving the detail did not move the master.
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 2);
    // The row was saved, and the disk it went to shows it.
    QVERIFY(disks.locate(QStringLiteral("Id"), 4));
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), otherDisk);
}

void TestDataSet::lookupColumns()
{
    Fixture fx;
    fx.fiveDisks();
    fx.db.exec(QStringLiteral("INSERT INTO Friends (FIO) VALUES ('Ann'), ('Carl')"));
    TDataSet& friends = fx.table(QStringLiteral("tbFamily"), QStringLiteral("Friends"));
    friends.setOrder(QStringLiteral("FIO"));
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    // LFamily shows the Friends row whose FIO equals the disk's Family, or null when none matches.
    // Setting LFamily stores into Family, as the end of this test shows.
    disks.addLookup(QStringLiteral("LFamily"), QStringLiteral("Family"), &friends, QStringLiteral("FIO"),
                    QStringLiteral("FIO"), 20);
    friends.open();
    disks.open();
    // Finds a disk's row by Id through ids() and reads its lookup value. indexOf gives a
    // qsizetype, which is cast to int for value's row argument.
    auto lookupOf = [&](qint64 disk) {
        return disks.value(int(ids(disks).indexOf(disk)), QStringLiteral("LFamily"));
    };

    // An edit of a friend that is given up changes nothing, also when the disk list was painted
    // while the friend was being edited.
    QVERIFY(friends.locate(QStringLiteral("FIO"), QStringLiteral("Ann")));
    friends.edit();
    friends.setFieldValue(QStringLiteral("FIO"), QStringLiteral("Bob"));
    // Read while Ann is typed over as Bob. After cancel, the lookup must still show Ann.
    lookupOf(2);
    friends.cancel();
    QCOMPARE(lookupOf(2).toString(), QStringLiteral("Ann"));
    QVERIFY(lookupOf(5).isNull()); // Bob is no friend
    QVERIFY(lookupOf(1).isNull()); // at home

    // Renamed: the disk keeps the old text, its lookup goes empty; the new name is found.
    friends.edit();
    friends.setFieldValue(QStringLiteral("FIO"), QStringLiteral("Bob"));
    // After the rename is posted, disk 2's Family still holds Ann, which no longer matches, while
    // disk 5's Bob now does.
    friends.post();
    QVERIFY(lookupOf(2).isNull());
    QCOMPARE(lookupOf(5).toString(), QStringLiteral("Bob"));
    QCOMPARE(disks.value(int(ids(disks).indexOf(2)), QStringLiteral("Family")).toString(), QStringLiteral("Ann"));

    // Deleted: the same.
    friends.remove();
    QVERIFY(lookupOf(5).isNull());
    QCOMPARE(disks.value(int(ids(disks).indexOf(5)), QStringLiteral("Family")).toString(), QStringLiteral("Bob"));

    // Choosing in the lookup column stores the value in the stored column.
    QVERIFY(disks.locate(QStringLiteral("Id"), 1));
    disks.edit();
    // Setting the lookup column writes Carl into Family of disk 1, which then matches the Carl
    // friend.
    disks.setFieldValue(QStringLiteral("LFamily"), QStringLiteral("Carl"));
    disks.post();
    QCOMPARE(fx.text(QStringLiteral("SELECT Family FROM Disks WHERE Id = 1")), QStringLiteral("Carl"));
    QCOMPARE(lookupOf(1).toString(), QStringLiteral("Carl"));
}

// The all-movies statement: a disk without movies is one row, and the two Ids are told apart.
void TestDataSet::queryTellsIdsApart()
{
    Fixture fx;
    // Disk 8 has no movies, so the join gives three rows: 7 with 30, 7 with 31, and 8 with nulls.
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (7, 1), (8, 2);"
                              "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (30, 7, 'x'), (31, 7, 'y');"));
    TDataSet all(&fx.db, QStringLiteral("qwMovies"));
    // The ORDER BY makes the rows come in the order the checks below read them.
    all.setSql(TdmSource::initialMoviesSql() + QStringLiteral(" ORDER BY disks.Number, films.Id"));
    all.open();
    QCOMPARE(all.recordCount(), 3);
    // The two fields named Id are read apart by Table.Column.
    QCOMPARE(all.value(0, QStringLiteral("Disks.Id")).toLongLong(), 7);
    QCOMPARE(all.value(0, QStringLiteral("Films.Id")).toLongLong(), 30);
    QCOMPARE(all.value(1, QStringLiteral("Films.Id")).toLongLong(), 31);
    QCOMPARE(all.value(2, QStringLiteral("Disks.Id")).toLongLong(), 8);
    QVERIFY(all.value(2, QStringLiteral("Films.Id")).isNull());
    QVERIFY(all.value(2, QStringLiteral("NameMain")).isNull());
    // edit on this joined query throws.
    QVERIFY_THROWS_EXCEPTION(Error, all.edit());
}

// ---------------------------------------------------------------------------------------------------
// Queries read on demand

namespace {

// Three disks, the third without movies, and `movies` movies on the first two with every kind of value
// (texts in two scripts, times, dates, marks, memos) and nulls between them.
void manyMovies(Fixture& fx, int movies)
{
    // Disk 1 has a family and a loan date on a leap day. Disk 2 has a Cyrillic name and neither
    // value. Disk 3 never gets a movie.
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name, Family, DateOfLoan) VALUES "
                              "(1, 5, 'Disk one', 'Ann', '2024-02-29 13:45:00'), (2, 7, 'Диск два', NULL, NULL),"
                              "(3, 9, 'No movies', NULL, NULL)"));
    // All the inserts run inside one transaction.
    fx.db.transaction([&] {
        for (int i = 1; i <= movies; ++i) {
            // Nulls fall in fixed steps: Genres on every 5th movie, Rating on every 7th, Info
            // unless i % 3 == 1, OpenDate unless i is a multiple of 6. Mark is 1 on every 4th
            // movie.
            Statement st = fx.db.prepare(
                QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Genres, YearCreate, LengthFilm, Mark, "
                               "Rating, Info, OpenDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Movie i gets Id 1000 + i and goes to disk 2 when i is a multiple of 3, else to disk
            // 1; of 300, 100 go to disk 2 and 200 to disk 1. For i = 6: Фильм 006, Drama, 1906,
            // 01:06:00, Mark 0, Rating 6, no Info, OpenDate 2023-01-07.
            st.bind(1, 1000 + i)
                .bind(2, i % 3 == 0 ? 2 : 1)
                .bind(3, i % 2 ? QStringLiteral("Movie %1").arg(i, 3, 10, QLatin1Char('0'))
                               : QStringLiteral("Фильм %1").arg(i, 3, 10, QLatin1Char('0')))
                .bind(4, i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("Drama")))
                .bind(5, 1900 + i % 120)
                .bind(6, QStringLiteral("01:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')))
                .bind(7, i % 4 == 0 ? 1 : 0)
                .bind(8, i % 7 == 0 ? QVariant() : QVariant(i % 10))
                .bind(9, i % 3 == 1 ? QVariant(QStringLiteral("Story %1 ").arg(i).repeated(40)) : QVariant())
                .bind(10, i % 6 == 0 ? QVariant(QStringLiteral("2023-01-%1 10:00:00").arg(1 + i % 28, 2, 10,
                                                                                             QLatin1Char('0')))
                                     : QVariant());
            st.run();
        }
    });
}

// Makes a query on the fixture's connection, sets whether rows are read on demand, sets the SQL
// and opens it. The caller owns the result. Whether it really reads on demand depends on the
// statement, as readsOnDemand reports.
std::unique_ptr<TDataSet> openQuery(Fixture& fx, const QString& sql, bool onDemand)
{
    auto q = std::make_unique<TDataSet>(&fx.db, QStringLiteral("qwMovies"));
    q->setRowsOnDemand(onDemand);
    q->setSql(sql);
    q->open();
    return q;
}

// The statements a connection has run (stepped), in order.
struct StatementLog
{
    // The SQL text of each statement as SQLite reports it starting, in order, with parameters
    // unexpanded.
    QStringList run;
    sqlite3* handle;
    // Registers trace for statement events with this object as context. From then on, each
    // statement the connection runs appends to run.
    explicit StatementLog(Database& db) : handle(db.handle())
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementLog::trace, this);
    }
    // Mask 0 removes the callback. The log must go while the connection is still open, which holds
    // when it is declared after the Fixture.
    ~StatementLog() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
    // Not copyable, because the registered callback holds this object's address.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    // The callback for SQLITE_TRACE_STMT. The second argument is the context given at registration
    // and the third is the statement.
    static int trace(unsigned, void* self, void* stmt, void*)
    {
        static_cast<StatementLog*>(self)->run << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
    }
    // The statements that read the Info memo: those that name it and those that select every column.
    QStringList readingMemo() const
    {
        // A plain text match: a statement naming Info anywhere counts, and so does SELECT * with
        // any spacing, since simplified() collapses blanks first.
        QStringList out;
        for (const QString& sql : run)
            if (sql.contains(QLatin1String("Info"), Qt::CaseInsensitive) ||
                sql.simplified().startsWith(QLatin1String("SELECT *"), Qt::CaseInsensitive))
                out << sql;
        return out;
    }
};

} // namespace

void TestDataSet::onDemandSameAsWhole_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    // How the identities are read: "unjoined" (the movies alone, matched with their disks in memory),
    // "split" (the left join as its two parts) or "whole" (the statement with its own columns).
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("before"); // run before, with the foreign keys off

    // Every statement built from this keeps its doubled blank and line break.
    const QString select = QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk \n");
    const QString unjoined = QStringLiteral("unjoined"), split = QStringLiteral("split"), whole = QStringLiteral("whole");
    // All 301 rows: the 300 movies plus disk 3, which has none.
    QTest::addRow("all rows, by title") << select + QStringLiteral("\nORDER BY NameMain \n") << 301 << unjoined
                                        << QString();
    QTest::addRow("all rows, by title descending") << select + QStringLiteral("\nORDER BY NameMain \nDESC ") << 301
                                                   << unjoined << QString();
    QTest::addRow("all rows, by disk number descending, then movie")
        << select + QStringLiteral("\nORDER BY Number DESC, films.Id") << 301 << unjoined << QString();
    QTest::addRow("by disk name, then movie: texts of the disks")
        << select + QStringLiteral("\nORDER BY Disks.Name, films.Id DESC") << 301 << unjoined << QString();
    // Mark = False keeps 225 movies, those where i is not a multiple of 4. Moving 1001 to a disk
    // that doesn't exist drops it from a join read from disks, leaving 224.
    QTest::addRow("a movie of a disk that is not there has no row")
        << select + QStringLiteral("WHERE Mark = False\nORDER BY Number DESC, films.Id") << 224 << unjoined
        << QStringLiteral("UPDATE Films SET IdDisk = 99 WHERE Id = 1001");
    // The same count, but a text disk key makes the read split rather than unjoined.
    QTest::addRow("a disk named by a text: the join left to SQLite")
        << select + QStringLiteral("WHERE Mark = False\nORDER BY Number DESC, films.Id") << 224 << split
        << QStringLiteral("UPDATE Films SET IdDisk = 'one' WHERE Id = 1001");
    // Family is NULL means disk 2 or 3. Disk 2 has 100 movies, 25 of them (multiples of 12) with
    // Mark 1, leaving 75. Disk 3 has a null Mark, so it fails Mark = False.
    QTest::addRow("a condition on both tables")
        << select + QStringLiteral("WHERE Family is NULL AND ((Mark = False)) \nORDER BY YearCreate, films.Id") << 75
        << unjoined << QString();
    // Disk 2's movies with i a multiple of 15 have null Genres, which makes 20, plus disk 3 with
    // null movie columns: 21.
    QTest::addRow("a condition the disk without movies meets")
        << select + QStringLiteral("WHERE Family is NULL AND ((Genres is NULL)) \nORDER BY Number DESC, Films.Id")
        << 21 << unjoined << QString();
    QTest::addRow("a term that names both tables")
        << select + QStringLiteral("WHERE (Family is NULL OR Mark = True) AND Rating > 2\nORDER BY Number, Films.Id")
        << 87 << split << QString();
    QTest::addRow("AND of a BETWEEN is not a term's end")
        << select + QStringLiteral("WHERE YearCreate BETWEEN 1950 AND 1990 AND Family is NULL\nORDER BY Films.Id")
        << 32 << split << QString();
    QTest::addRow("the disk's terms on a movie without its disk")
        << select + QStringLiteral("WHERE Family = 'Ann' AND Mark = False\nORDER BY Disks.Name, Films.Id") << 149
        << unjoined << QStringLiteral("UPDATE Films SET IdDisk = 99 WHERE Id = 1001");
    // 60 movies with null Genres plus disk 3: 61.
    QTest::addRow("a condition of the movies the disk without movies meets")
        << select + QStringLiteral("WHERE ((Genres is NULL)) \nORDER BY Number DESC, Films.Id") << 61 << unjoined
        << QString();
    // The ORDER BY and WHERE inside the quoted text, and the sub-select's own WHERE and ORDER BY,
    // must not be taken as clauses of the outer statement.
    QTest::addRow("words of the statement in a quoted text and a sub-select")
        << select + QStringLiteral("WHERE (NameMain LIKE '%'' ORDER BY x WHERE%') OR (Films.Id in (SELECT Id FROM Films "
                                   "WHERE Id > 1290 ORDER BY Id)) OR \"Disks\".Id = 3\nORDER BY Films.Id DESC")
        << 11 << split << QString();
    // With no rows, the on-demand query must still report zero rows and no current row.
    QTest::addRow("a condition no row meets")
        << select + QStringLiteral("WHERE (Films.Id in (-1)) \nORDER BY Number, Films.Id") << 0 << unjoined << QString();
    // Movies 1001 to 1009 plus disk 3 with a null Films.Id: 10.
    QTest::addRow("outer join spelt out") << QStringLiteral("SELECT * FROM Disks LEFT OUTER JOIN Films ON Disks.Id = "
                                                            "Films.IdDisk WHERE Films.Id IS NULL OR Films.Id < 1010 "
                                                            "ORDER BY Films.Id")
                              << 10 << unjoined << QString();
    QTest::addRow("by a column with nulls, descending, then movie")
        << select + QStringLiteral("\nORDER BY Rating DESC, Films.Id") << 301 << unjoined << QString();
    QTest::addRow("by a date, then movie descending")
        << select + QStringLiteral("\nORDER BY OpenDate, Films.Id DESC") << 301 << unjoined << QString();
    // An expression in ORDER BY is classified as whole.
    QTest::addRow("an order by an expression")
        << select + QStringLiteral("ORDER BY Rating * 2, Films.Id") << 301 << whole << QString();
    // A single table with no join is also classified as whole.
    QTest::addRow("one table") << QStringLiteral("SELECT * FROM Films WHERE Rating > 4 ORDER BY Info, Id") << 129
                               << whole << QString();
}

// Read on demand, a query shows the same fields, rows and values (of the same types) as read whole, also
// across the pages in which it reads them.
void TestDataSet::onDemandSameAsWhole()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QFETCH(QString, reading);
    QFETCH(QString, before);
    Fixture fx;
    manyMovies(fx, 300);
    // Foreign keys are turned off here only for the rows that run a broken update.
    if (!before.isEmpty()) {
        fx.db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        fx.db.exec(before);
    }
    // Opened before the log exists, so run holds only the on-demand query's statements.
    auto whole = openQuery(fx, sql, false);
    StatementLog log(fx.db);
    auto onDemand = openQuery(fx, sql, true);
    QVERIFY(!log.run.isEmpty());
    // A split read shows as a statement containing UNION ALL. Otherwise the first statement tells
    // unjoined (it starts with SELECT rowid) from whole.
    const bool splitRun = std::any_of(log.run.cbegin(), log.run.cend(),
                                      [](const QString& sql) { return sql.contains(QLatin1String(" UNION ALL ")); });
    const QString how = splitRun                                                  ? QStringLiteral("split")
                        : log.run.first().startsWith(QLatin1String("SELECT rowid")) ? QStringLiteral("unjoined")
                                                                                    : QStringLiteral("whole");
    QCOMPARE(how, reading);
    QVERIFY(!whole->readsOnDemand());
    QVERIFY(onDemand->readsOnDemand());
    QCOMPARE(whole->recordCount(), rows);
    QCOMPARE(onDemand->recordCount(), rows);
    QCOMPARE(onDemand->isEmpty(), rows == 0);
    // An empty result has current row -1; otherwise the current row is 0.
    QCOMPARE(onDemand->recNo(), rows ? 0 : -1);
    QCOMPARE(onDemand->fieldCount(), whole->fieldCount());
    for (int f = 0; f < whole->fieldCount(); ++f) {
        QCOMPARE(onDemand->fieldAt(f).name, whole->fieldAt(f).name);
        QCOMPARE(onDemand->fieldAt(f).table, whole->fieldAt(f).table);
    }
    // From the last row back, so that pages are read out of order.
    for (int r = rows - 1; r >= 0; --r)
        for (int f = 0; f < whole->fieldCount(); ++f) {
            // Values that compare equal but differ in type count as a mismatch, hence the typeId
            // check.
            const QVariant a = whole->value(r, f), b = onDemand->value(r, f);
            if (a != b || a.typeId() != b.typeId())
                QFAIL(qPrintable(QStringLiteral("row %1, %2.%3: %4 read whole, %5 on demand")
                                     .arg(r)
                                     .arg(whole->fieldAt(f).table, whole->fieldAt(f).name, a.toString(), b.toString())));
        }
    // Row indexes outside 0..rows-1 give null, not an error.
    QVERIFY(onDemand->value(rows, 0).isNull());
    QVERIFY(onDemand->value(-1, 0).isNull());
}

// Read on demand, the rows are sorted by the program: texts in the catalogue's case-blind order for every
// letter, nulls first (last when descending), and rows with equal values in the order of the movies.
void TestDataSet::onDemandSortsAsTheCollation()
{
    Fixture fx;
    // Fifteen movies on two disks that both have movies, so the join gives exactly 15 rows. b
    // appears twice (10, 22) and as B (11).
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1), (2, 2);"
                              "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (10, 2, 'b'), (11, 1, 'B'), "
                              "(12, 1, 'ёлка'), (13, 2, NULL), (14, 1, 'Ёлка'), (15, 2, 'еж'), (16, 1, 'Ж'), "
                              "(17, 2, ''), (18, 1, 'a b'), (19, 2, 'ab'), (20, 1, 'A'), (21, 2, 'Äpfel'), "
                              "(22, 1, 'b'), (23, 2, 'zz'), (24, 1, 'Z')"));
    for (const QString& direction : {QString(), QStringLiteral(" DESC")}) {
        const QString sql = QStringLiteral("SELECT * FROM disks LEFT JOIN films ON disks.id = films.idDisk ORDER BY "
                                           "NameMain") +
                            direction;
        // SQLite sorts the whole read; the on-demand read is sorted by the program.
        auto whole = openQuery(fx, sql, false);
        auto onDemand = openQuery(fx, sql, true);
        QVERIFY(onDemand->readsOnDemand());
        QCOMPARE(onDemand->recordCount(), 15);
        QStringList titles, sorted;
        QVector<qint64> ids;
        for (int r = 0; r < onDemand->recordCount(); ++r) {
            const QVariant title = onDemand->value(r, QStringLiteral("NameMain"));
            titles << (title.isNull() ? QStringLiteral("<null>") : title.toString());
            ids << onDemand->value(r, QStringLiteral("Films.Id")).toLongLong();
            const QVariant w = whole->value(r, QStringLiteral("NameMain"));
            // Both sides are case-folded before comparing, so the check is on the order of values
            // and not on which of the case-blind equal rows comes first.
            sorted << (w.isNull() ? QStringLiteral("<null>") : w.toString()).toCaseFolded();
        }
        QStringList folded;
        for (const QString& t : std::as_const(titles))
            folded << t.toCaseFolded();
        QCOMPARE(folded, sorted); // the same order of values as SQLite's sorter gives
        // Null comes first, then the empty text, then Latin without case (b, B, b tie), then Äpfel
        // after zz, then Cyrillic with ё after ж.
        const QStringList ascending{QStringLiteral("<null>"), QString(), QStringLiteral("A"), QStringLiteral("a b"),
                                    QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b"),
                                    QStringLiteral("Z"), QStringLiteral("zz"), QStringLiteral("Äpfel"),
                                    QStringLiteral("еж"), QStringLiteral("Ж"), QStringLiteral("ёлка"),
                                    QStringLiteral("Ёлка")};
        // Ties keep ascending Films.Id: 10, 11, 22 for b, B, b and 12, 14 for ёлка, Ёлка.
        const QVector<qint64> ascendingIds{13, 17, 20, 18, 19, 10, 11, 22, 24, 23, 21, 15, 16, 12, 14};
        if (direction.isEmpty()) {
            QCOMPARE(titles, ascending);
            QCOMPARE(ids, ascendingIds);
        } else {
            // Equal values keep the order of the movies in either direction.
            QCOMPARE(ids, (QVector<qint64>{12, 14, 16, 15, 21, 23, 24, 10, 11, 22, 19, 18, 20, 17, 13}));
        }
    }
}

void TestDataSet::onDemandNavigation()
{
    Fixture fx;
    manyMovies(fx, 300);
    // Disk 3 (Number 9) comes first with no movie. Disk 2 (Number 7) follows with 1003, 1006, …
    // 1300. Disk 1 (Number 5) ends with 1001, 1002, 1004, … 1299. That makes 301 rows.
    auto q = openQuery(fx, QStringLiteral("SELECT * FROM disks LEFT JOIN films ON disks.id = films.idDisk "
                                          "ORDER BY Number DESC, films.Id"),
                       true);
    QVERIFY(q->readsOnDemand());
    // Made after opening, so only the moves below are counted.
    QSignalSpy moved(q.get(), &TDataSet::currentChanged);
    // The disk without movies comes first, with its own values and null movie values.
    QCOMPARE(q->recNo(), 0);
    QVERIFY(q->bof());
    QCOMPARE(q->fieldValue(QStringLiteral("Disks.Id")).toInt(), 3);
    QVERIFY(q->fieldValue(QStringLiteral("Films.Id")).isNull());
    QCOMPARE(q->fieldText(QStringLiteral("Name")), QStringLiteral("No movies"));

    q->last();
    // The last of 301 rows has index 300.
    QCOMPARE(q->recNo(), 300);
    QVERIFY(q->eof());
    QCOMPARE(q->fieldValue(QStringLiteral("Films.Id")).toInt(), 1299);
    q->prior();
    QCOMPARE(q->fieldValue(QStringLiteral("Films.Id")).toInt(), 1298);
    q->first();
    q->next();
    QCOMPARE(q->fieldValue(QStringLiteral("Films.Id")).toInt(), 1003); // disk 2's first movie
    QCOMPARE(q->fieldText(QStringLiteral("Name")), QStringLiteral("Диск два"));
    // last, prior, first and next: four signals.
    QCOMPARE(moved.size(), 4);

    // Identities are found without reading rows; another field would have every row read, page by
    // page, and is refused by name.
    QVERIFY(q->locate(QStringLiteral("Films.Id"), 1250));
    QCOMPARE(q->fieldText(QStringLiteral("NameMain")), QStringLiteral("Фильм 250"));
    // Field names match without case, and the value may be the Id written as text.
    QVERIFY(q->locate(QStringLiteral("films.id"), QStringLiteral("1001")));
    QCOMPARE(q->fieldValue(QStringLiteral("Disks.Id")).toInt(), 1);
    QVERIFY(q->locate(QStringLiteral("Disks.Id"), 2));
    // Disk 2's first row comes right after disk 3's.
    QCOMPARE(q->recNo(), 1);
    QVERIFY(q->locate(QStringLiteral("Films.Id"), 1299));
    const int at = q->recNo();
    // Each field that is not an identity is refused with its name in the message, and the current
    // row stays where the last locate put it.
    for (const char* field : {"NameMain", "Disks.Name", "IdDisk"}) {
        try {
            q->locate(QLatin1String(field), QStringLiteral("Movie 299"));
            QFAIL(qPrintable(QStringLiteral("locate on %1 was not refused").arg(QLatin1String(field))));
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String(field), Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QCOMPARE(q->recNo(), at);
    }
    // A movie that doesn't exist, a null and a text that isn't a number all give false without
    // moving.
    QVERIFY(!q->locate(QStringLiteral("Films.Id"), 999));
    QVERIFY(!q->locate(QStringLiteral("Films.Id"), QVariant()));
    QVERIFY(!q->locate(QStringLiteral("Films.Id"), QStringLiteral("not a number")));
    QCOMPARE(q->recNo(), at);
    // An unknown field throws rather than returning false.
    QVERIFY_THROWS_EXCEPTION(Error, q->locate(QStringLiteral("Nothing"), 1));
    QVERIFY_THROWS_EXCEPTION(Error, q->edit());

    // Closing empties the object and ends reading on demand; value then gives null.
    q->close();
    QCOMPARE(q->recordCount(), 0);
    QVERIFY(!q->readsOnDemand());
    QVERIFY(q->value(0, 0).isNull());
}

// Scrolling through the rows and reading every column the grid shows reads no memo; the memo of a row
// is read when asked for, for that row alone.
void TestDataSet::onDemandReadsMemoOnlyWhenAsked()
{
    Fixture fx;
    manyMovies(fx, 300);
    const QString sql = QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk \n"
                                       "WHERE (Genres LIKE '%dram%') \nORDER BY NameMain ");
    // The same reading is done both ways, each with a log of its own.
    for (bool onDemand : {false, true}) {
        StatementLog log(fx.db);
        auto q = openQuery(fx, sql, onDemand);
        const int info = q->fieldIndex(QStringLiteral("Info"));
        QVERIFY(info >= 0);
        // Reads every field except Info for every row.
        for (int r = 0; r < q->recordCount(); ++r)
            for (int f = 0; f < q->fieldCount(); ++f)
                if (f != info)
                    q->value(r, f);
        if (!onDemand) {
            QVERIFY(!log.readingMemo().isEmpty()); // read whole, every memo is read
            continue;
        }
        QCOMPARE(log.readingMemo(), QStringList());
        QVERIFY(log.run.size() > 2); // the identities, then pages
        // Films 1001, 1004, ... have a description; 1002 has none.
        QVERIFY(q->locate(QStringLiteral("Films.Id"), 1004));
        QCOMPARE(q->fieldText(QStringLiteral("Info")), QStringLiteral("Story 4 ").repeated(40));
        QCOMPARE(log.readingMemo().size(), 1);
        QCOMPARE(q->fieldText(QStringLiteral("Info")), QStringLiteral("Story 4 ").repeated(40));
        QCOMPARE(log.readingMemo().size(), 1); // kept for the row asked last
        // 1002 has no Info. Reading it for another row counts as a second memo read.
        QVERIFY(q->locate(QStringLiteral("Films.Id"), 1002));
        QVERIFY(q->fieldValue(QStringLiteral("Info")).isNull());
        QCOMPARE(log.readingMemo().size(), 2);
    }
}

void TestDataSet::onDemandOtherStatementsReadWhole_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("onDemand");
    QTest::addColumn<int>("rows");

    // Listed columns, an alias, an added expression or an aggregate each make the statement read
    // whole.
    QTest::addRow("chosen columns") << QStringLiteral("SELECT Films.NameMain, Disks.Number FROM Disks JOIN Films ON "
                                                      "Disks.Id = Films.IdDisk")
                                    << false << 300;
    QTest::addRow("a table under another name") << QStringLiteral("SELECT * FROM Films f WHERE f.Mark = 1") << false
                                                << 75;
    QTest::addRow("every column and an expression")
        << QStringLiteral("SELECT * , Rating * 2 AS Twice FROM Films WHERE Rating = 3") << false << 26;
    QTest::addRow("a count") << QStringLiteral("SELECT count(*) FROM Films") << false << 1;
    // A star select with a parameter reads on demand. Roles has two rows for film 1007.
    QTest::addRow("lower-case select, parameter")
        << QStringLiteral("select  *  from Roles where IDFilms = :films_id order by NameAct") << true << 2;
    // The same form as the on-demand joins but with a parameter. No disk has Id 1007, so there are
    // 0 rows.
    QTest::addRow("parameter of the all-movies form")
        << QStringLiteral("SELECT * FROM disks LEFT JOIN films ON disks.id = films.idDisk WHERE disks.Id = :films_id")
        << true << 0;
}

void TestDataSet::onDemandOtherStatementsReadWhole()
{
    QFETCH(QString, sql);
    QFETCH(bool, onDemand);
    QFETCH(int, rows);
    Fixture fx;
    manyMovies(fx, 300);
    fx.db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct) VALUES (1007, 'B'), (1007, 'A'), (1008, 'C')"));
    // The whole read is opened without the parameter, so it is compared only for statements
    // without :films_id.
    auto whole = openQuery(fx, sql, false);
    TDataSet q(&fx.db, QStringLiteral("qwMovies"));
    q.setRowsOnDemand(true);
    q.setSql(sql);
    // The parameter is given its value, 1007, before open.
    q.setParam(QStringLiteral("films_id"), 1007);
    q.open();
    QCOMPARE(q.readsOnDemand(), onDemand);
    QCOMPARE(q.recordCount(), rows);
    if (!sql.contains(QLatin1String(":films_id"))) {
        QCOMPARE(whole->recordCount(), rows);
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < q.fieldCount(); ++f)
                QCOMPARE(q.value(r, f), whole->value(r, f));
    } else if (rows) {
        // ORDER BY NameAct puts A, inserted second, before B.
        QCOMPARE(q.value(0, QStringLiteral("NameAct")).toString(), QStringLiteral("A"));
        QCOMPARE(q.value(1, QStringLiteral("NameAct")).toString(), QStringLiteral("B"));
    }
}

// Re-reading runs the statement again: new rows and changed values show, and the current row stays.
void TestDataSet::onDemandRefresh()
{
    Fixture fx;
    manyMovies(fx, 200);
    auto q = openQuery(fx, QStringLiteral("SELECT * FROM disks LEFT JOIN films ON disks.id = films.idDisk "
                                          "ORDER BY films.Id"),
                       true);
    // 200 movies plus disk 3: 201. Ordered by films.Id, disk 3's null Id comes first, so row r
    // holds movie 1000 + r.
    QCOMPARE(q->recordCount(), 201);
    // Row 149 is movie 1149; 149 is odd, hence Movie 149.
    q->moveTo(149);
    QCOMPARE(q->fieldText(QStringLiteral("NameMain")), QStringLiteral("Movie 149"));
    // Changed through the connection directly, not through q.
    fx.db.exec(QStringLiteral("UPDATE Films SET NameMain = 'Changed' WHERE Id = 1149;"
                              "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (2000, 2, 'New')"));
    q->refresh();
    QCOMPARE(q->recordCount(), 202);
    // The current row stays at index 149, where the renamed movie still sits.
    QCOMPARE(q->recNo(), 149);
    QCOMPARE(q->fieldText(QStringLiteral("NameMain")), QStringLiteral("Changed"));
    q->last();
    // Movie 2000 sorts last and belongs to disk 2.
    QCOMPARE(q->fieldText(QStringLiteral("NameMain")), QStringLiteral("New"));
    QCOMPARE(q->fieldValue(QStringLiteral("Disks.Id")).toInt(), 2);
}

// ---------------------------------------------------------------------------------------------------
// Editing and saving

void TestDataSet::editCancelRestores()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 2));
    disks.edit();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("changed"));
    // clearField empties Family in the pending row.
    disks.clearField(QStringLiteral("Family"));
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("changed"));
    QVERIFY(disks.isModified());
    // cancel brings back the values that were read from the database.
    disks.cancel();
    QCOMPARE(disks.state(), DataSetState::Browse);
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("Apple"));
    QCOMPARE(disks.fieldText(QStringLiteral("Family")), QStringLiteral("Ann"));
    // Nothing was written: Name and Family joined still read AppleAnn.
    QCOMPARE(fx.text(QStringLiteral("SELECT Name || Family FROM Disks WHERE Id = 2")), QStringLiteral("AppleAnn"));
}

void TestDataSet::insertCancelDropsRow()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 3));
    disks.insert();
    // The pending new row counts among the rows: 6.
    QCOMPARE(disks.recordCount(), 6);
    QCOMPARE(disks.state(), DataSetState::Insert);
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("never"));
    disks.cancel();
    QCOMPARE(disks.state(), DataSetState::Browse);
    QCOMPARE(ids(disks), (Ids{1, 2, 3, 4, 5}));
    // The row that was current before insert, Id 3, is current again.
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 3);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 5);
}

void TestDataSet::refusedValueKeepsRow_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");

    // Each case is added twice, once for an edited row and once for a new one.
    const struct
    {
        const char* name;
        const char* field;
        QVariant value;
    } cases[] = {
        {"text too long", "Name", QString(101, QLatin1Char('n'))},
        {"letters in a number", "Number", QStringLiteral("12b")},
        {"number out of range", "Number", QStringLiteral("4294967296")},
        {"not a date", "DateOfLoan", QStringLiteral("31.13.2020")},
        {"generated key", "Id", 77},
        {"unknown field", "Title", QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        QTest::addRow("edit, %s", c.name) << false << QString::fromLatin1(c.field) << c.value;
        QTest::addRow("insert, %s", c.name) << true << QString::fromLatin1(c.field) << c.value;
    }
}

// A refused value leaves the row in editing with everything typed so far; the row can still be saved.
void TestDataSet::refusedValueKeepsRow()
{
    QFETCH(bool, inserting);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 2));
    if (inserting)
        disks.insert();
    else
        disks.edit();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("typed"));
    disks.setFieldValue(QStringLiteral("Number"), 42);
    // The value from before the refusal, or invalid when the field doesn't exist.
    const QVariant before = disks.fieldIndex(field) >= 0 ? disks.fieldValue(field) : QVariant();
    QVERIFY_THROWS_EXCEPTION(Error, disks.setFieldValue(field, value));
    QCOMPARE(disks.state(), inserting ? DataSetState::Insert : DataSetState::Edit);
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("typed"));
    QCOMPARE(disks.fieldValue(QStringLiteral("Number")).toInt(), 42);
    // The refused field keeps its old value.
    if (disks.fieldIndex(field) >= 0)
        QCOMPARE(disks.fieldValue(field), before);
    disks.post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'typed' AND Number = 42")), 1);
    // An insert adds a sixth disk; an edit changes disk 2 in place.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), inserting ? 6 : 5);
}

// The database refuses the save: the row stays pending with its values, and can be put right.
void TestDataSet::failedPostKeepsRow()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.open();

    movies.insert();
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("orphan"));
    // No disk 999 exists, so the database refuses the row on post.
    movies.setFieldValue(QStringLiteral("IdDisk"), 999);
    QVERIFY_THROWS_EXCEPTION(Error, movies.post());
    QCOMPARE(movies.state(), DataSetState::Insert);
    // The refused new row stays in the list, and nothing reached Films.
    QCOMPARE(movies.recordCount(), 1);
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), QStringLiteral("orphan"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Films")), 0);
    // Once put right with disk 3, the same row saves.
    movies.setFieldValue(QStringLiteral("IdDisk"), 3);
    movies.post();
    QCOMPARE(movies.state(), DataSetState::Browse);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 3 AND NameMain = 'orphan'")), 1);

    movies.edit();
    movies.setFieldValue(QStringLiteral("IdDisk"), 999);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("moved"));
    QVERIFY_THROWS_EXCEPTION(Error, movies.post());
    // The failed edit keeps Edit state and the typed values, and the database still holds the
    // saved row.
    QCOMPARE(movies.state(), DataSetState::Edit);
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), QStringLiteral("moved"));
    QCOMPARE(fx.text(QStringLiteral("SELECT NameMain FROM Films")), QStringLiteral("orphan"));
    // cancel gives back the saved values: orphan on disk 3.
    movies.cancel();
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), QStringLiteral("orphan"));
    QCOMPARE(movies.fieldValue(QStringLiteral("IdDisk")).toInt(), 3);
}

// Another program deleted the row: saving says so instead of pretending it saved.
void TestDataSet::rowDeletedElsewhere()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 4));
    // The row leaves the database behind the table object's back, through the same connection.
    fx.db.exec(QStringLiteral("DELETE FROM Disks WHERE Id = 4"));
    disks.edit();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("lost"));
    // post throws because the row no longer exists, and the typed value stays pending.
    QVERIFY_THROWS_EXCEPTION(Error, disks.post());
    QCOMPARE(disks.state(), DataSetState::Edit);
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("lost"));
}

void TestDataSet::navigationSavesOrDrops_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("saved");

    // saved tells whether Label = 'typed' must be in the database after the move.
    QTest::newRow("edited row, next") << false << true << QStringLiteral("next") << true;
    QTest::newRow("edited row, first") << false << true << QStringLiteral("first") << true;
    QTest::newRow("edited row, refresh") << false << true << QStringLiteral("refresh") << true;
    // An edit with nothing typed just ends on leaving, with nothing to save.
    QTest::newRow("untouched edit, next") << false << false << QStringLiteral("next") << false;
    QTest::newRow("new row typed in, prior") << true << true << QStringLiteral("prior") << true;
    QTest::newRow("new row typed in, last") << true << true << QStringLiteral("last") << true;
    // A new row with nothing typed is dropped by any move, a new order included.
    QTest::newRow("new row untouched, next") << true << false << QStringLiteral("next") << false;
    QTest::newRow("new row untouched, last") << true << false << QStringLiteral("last") << false;
    QTest::newRow("new row untouched, first") << true << false << QStringLiteral("first") << false;
    QTest::newRow("new row untouched, order") << true << false << QStringLiteral("order") << false;
}

void TestDataSet::navigationSavesOrDrops()
{
    QFETCH(bool, inserting);
    QFETCH(bool, modify);
    QFETCH(QString, move);
    QFETCH(bool, saved);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 3));
    if (inserting)
        disks.insert();
    else
        disks.edit();
    if (modify)
        disks.setFieldValue(QStringLiteral("Label"), QStringLiteral("typed"));

    if (move == QLatin1String("next"))
        disks.next();
    else if (move == QLatin1String("prior"))
        disks.prior();
    else if (move == QLatin1String("first"))
        disks.first();
    else if (move == QLatin1String("last"))
        disks.last();
    else if (move == QLatin1String("refresh"))
        disks.refresh();
    else
        disks.setOrder(QStringLiteral("Name"));

    QCOMPARE(disks.state(), DataSetState::Browse);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Label = 'typed'")), saved ? 1 : 0);
    // A saved new row makes six rows, both in the object and in the database.
    const int rows = 5 + (inserting && saved ? 1 : 0);
    QCOMPARE(disks.recordCount(), rows);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), rows);
    if (move == QLatin1String("first"))
        QCOMPARE(disks.recNo(), 0);
    if (move == QLatin1String("last"))
        QCOMPARE(disks.recNo(), rows - 1);
}

void TestDataSet::newRowTakesItsPlace_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<Ids>("expected"); // the new disk is 6
    QTest::newRow("entry order: last") << QString() << QStringLiteral("Вишня") << 4 << Ids{1, 2, 3, 4, 5, 6};
    // банан (1) is a prefix of Банан2 when case is set aside, so the new disk goes after 1 and
    // before Бублик (4).
    QTest::newRow("by name, letter case aside, Cyrillic after Latin")
        << QStringLiteral("Name") << QStringLiteral("Банан2") << 4 << Ids{2, 5, 3, 1, 6, 4};
    QTest::newRow("by name, first") << QStringLiteral("Name") << QStringLiteral("aardvark") << 4 << Ids{6, 2, 5, 3, 1, 4};
    // Descending gives Бублик, Банан2, банан, арбуз, then Apple and apple still in Id order.
    QTest::newRow("by name, descending") << QStringLiteral("Name DESC") << QStringLiteral("Банан2") << 4
                                         << Ids{4, 6, 1, 3, 2, 5};
    // Number 1 ties with disks 2 and 4, and the new disk 6 follows them.
    QTest::newRow("by number, equal numbers in entry order") << QStringLiteral("Number") << QStringLiteral("x") << 1
                                                             << Ids{2, 4, 6, 3, 5, 1};
    // The new disk has no category, so it sorts first with disk 5 and after it by Id.
    QTest::newRow("by category, no category first") << QStringLiteral("Category") << QStringLiteral("x") << 0
                                                      << Ids{5, 6, 1, 4, 2, 3};
}

// A disk added while the rows are sorted goes to its place in the order once saved, and stays current.
void TestDataSet::newRowTakesItsPlace()
{
    QFETCH(QString, order);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(Ids, expected);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    if (!order.isEmpty())
        disks.setOrder(order);
    // The new row starts at row 1, not at its final place.
    disks.moveTo(1);
    disks.insert();
    disks.setFieldValue(QStringLiteral("Name"), name);
    disks.setFieldValue(QStringLiteral("Number"), number);
    disks.post();
    QCOMPARE(ids(disks), expected);
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toInt(), 6);
    // The same order as the catalogue reads it.
    disks.refresh();
    QCOMPARE(ids(disks), expected);
}

void TestDataSet::remove()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();

    disks.moveTo(1);
    // Deleting row 1 (Id 2) leaves row 1 current, which is now Id 3.
    disks.remove();
    QCOMPARE(ids(disks), (Ids{1, 3, 4, 5}));
    QCOMPARE(disks.recNo(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Id = 2")), 0);

    // The last row: the row before it becomes current.
    disks.last();
    disks.remove();
    QCOMPARE(ids(disks), (Ids{1, 3, 4}));
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 4);

    // A row being edited is deleted without its pending change; a new row is only dropped.
    disks.edit();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("x"));
    disks.remove();
    QCOMPARE(ids(disks), (Ids{1, 3}));
    disks.insert();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("x"));
    disks.remove();
    // The dropped new row wrote nothing: two disks remain.
    QCOMPARE(ids(disks), (Ids{1, 3}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 2);

    // Two more removes empty the table. The current row becomes -1, and a further remove throws.
    disks.remove();
    disks.remove();
    QVERIFY(disks.isEmpty());
    QCOMPARE(disks.recNo(), -1);
    QVERIFY_THROWS_EXCEPTION(Error, disks.remove());
}

// ---------------------------------------------------------------------------------------------------
// Values typed into fields

void TestDataSet::conversions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("expected"); // after saving and reading back; invalid for null
    QTest::addColumn<bool>("refused");

    // ok adds a value the field accepts, with the value expected back. bad adds one that
    // setFieldValue must refuse.
    auto ok = [](const char* name, const char* field, const QVariant& in, const QVariant& out) {
        QTest::newRow(name) << QString::fromLatin1(field) << in << out << false;
    };
    auto bad = [](const char* name, const char* field, const QVariant& in) {
        QTest::newRow(name) << QString::fromLatin1(field) << in << QVariant() << true;
    };
    const QDate leap(2024, 2, 29);

    // YearCreate takes text, trimmed text, empty text (null) and a whole real, within -32768 to
    // 32767.
    ok("year as text", "YearCreate", QStringLiteral("1999"), 1999);
    ok("year with blanks", "YearCreate", QStringLiteral(" 1999 "), 1999);
    ok("year empty", "YearCreate", QString(), QVariant());
    ok("year whole real", "YearCreate", 1999.0, 1999);
    ok("smallint highest", "YearCreate", QStringLiteral("32767"), 32767);
    ok("smallint lowest", "YearCreate", -32768, -32768);
    bad("year letters", "YearCreate", QStringLiteral("19x9"));
    // A real with a fraction is refused, not rounded.
    bad("year fraction", "YearCreate", 1999.5);
    bad("smallint above", "YearCreate", QStringLiteral("32768"));
    bad("smallint below", "YearCreate", -32769);
    // Rating holds 32-bit values from -2147483648 to 2147483647.
    ok("integer highest", "Rating", QStringLiteral("2147483647"), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so the literal
    // -2147483648 would not be an int.
    ok("integer lowest", "Rating", QStringLiteral("-2147483648"), int(-2147483647 - 1));
    bad("integer above", "Rating", qint64(2147483648LL));
    // FileSize refuses a value one below the 32-bit range.
    bad("integer below", "FileSize", QStringLiteral("-2147483649"));

    // Times are read as h:mm:ss or hh:mm, and a time value loses its milliseconds.
    ok("time h:mm:ss", "LengthFilm", QStringLiteral("1:35:00"), QTime(1, 35));
    ok("time hh:mm", "LengthFilm", QStringLiteral("01:35"), QTime(1, 35));
    ok("time value drops milliseconds", "LengthFilm", QTime(2, 5, 7, 500), QTime(2, 5, 7));
    ok("time empty", "LengthFilm", QString(), QVariant());
    // Hours must stay below 24.
    bad("time 25 hours", "LengthFilm", QStringLiteral("25:00:00"));
    bad("time words", "LengthFilm", QStringLiteral("long"));

    // Dates come back as date-times at midnight. Both the ISO form and day.month.year are read.
    ok("date", "OpenDate", QStringLiteral("2024-02-29"), QDateTime(leap, QTime(0, 0)));
    ok("date and time", "OpenDate", QStringLiteral("2024-02-29 18:30:15"), QDateTime(leap, QTime(18, 30, 15)));
    ok("date with dots", "OpenDate", QStringLiteral("29.02.2024"), QDateTime(leap, QTime(0, 0)));
    ok("date value", "OpenDate", leap, QDateTime(leap, QTime(0, 0)));
    ok("date-time value drops milliseconds", "OpenDate", QDateTime(leap, QTime(3, 4, 5, 678)),
       QDateTime(leap, QTime(3, 4, 5)));
    ok("date empty", "OpenDate", QString(), QVariant());
    // 2023 has no 29 February.
    bad("date not in the calendar", "OpenDate", QStringLiteral("2023-02-29"));
    bad("date words", "OpenDate", QStringLiteral("yesterday"));

    // Mark reads true, Yes and 0 as yes/no values and refuses other words.
    ok("yes/no true", "Mark", QStringLiteral("true"), true);
    ok("yes/no yes", "Mark", QStringLiteral("Yes"), true);
    ok("yes/no 0", "Mark", QStringLiteral("0"), false);
    ok("yes/no value", "Mark", true, true);
    bad("yes/no word", "Mark", QStringLiteral("maybe"));

    // An empty text is stored as null.
    ok("text empty is null", "NameMain", QString(), QVariant());
    ok("text empty string is null", "NameMain", QStringLiteral(""), QVariant());
    // Width counts characters: 100 Cyrillic ones fit.
    ok("text full width, cyrillic", "NameMain", QString(100, QChar(0x0416)), QString(100, QChar(0x0416)));
    // clapper holds 100 characters outside the BMP, which are 200 UTF-16 units in QString. It
    // still fits, so width counts code points.
    QString clapper;
    for (int i = 0; i < 100; ++i)
        clapper += QString::fromUcs4(U"\U0001F3AC");
    ok("text full width, outside the BMP", "NameMain", clapper, clapper);
    bad("text too long", "NameMain", QString(101, QLatin1Char('x')));
    bad("text too long, outside the BMP", "NameMain", clapper + QString::fromUcs4(U"\U0001F3AC"));
    // Info has no width limit.
    ok("memo has no width", "Info", QString(5000, QLatin1Char('m')), QString(5000, QLatin1Char('m')));
}

void TestDataSet::conversions()
{
    QFETCH(QString, field);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);
    QFETCH(bool, refused);
    Fixture fx;
    // Disk 1 exists so that IdDisk = 1 passes on post.
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id) VALUES (1)"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.open();
    movies.insert();
    // Set first, so that every case's post has a disk.
    movies.setFieldValue(QStringLiteral("IdDisk"), 1);
    if (refused) {
        // After the refusal the row is still in Insert and saves. The field then reads false for
        // Mark and null for every other field.
        QVERIFY_THROWS_EXCEPTION(Error, movies.setFieldValue(field, input));
        QCOMPARE(movies.state(), DataSetState::Insert);
        movies.post();
        // refresh reads the saved row back from the database. As the only movie, it stays current.
        movies.refresh();
        QCOMPARE(movies.fieldValue(field), field == QLatin1String("Mark") ? QVariant(false) : QVariant());
        return;
    }
    movies.setFieldValue(field, input);
    movies.post();
    movies.refresh();
    const QVariant got = movies.fieldValue(field);
    // An invalid expected value stands for null.
    if (!expected.isValid())
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
    else
        QCOMPARE(got, expected);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
