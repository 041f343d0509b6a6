#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"

#include <QDateTime>
#include <memory>
#include <vector>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

using Ids = QList<qint64>;

// A fresh catalogue on a connection of its own; table objects are made by each test.
struct Fixture
{
    TestEnv env;
    Database db;

    std::vector<std::unique_ptr<TDataSet>> tables;

    Fixture()
    {
        db.open(env.newCatalogue());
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
        ds.setFilterText(filter);
        if (open)
            ds.open();
        return ds;
    }
    TDataSet& openDisks(const QString& order = {}, const QString& filter = {})
    {
        return table(QStringLiteral("tbDisks"), QStringLiteral("Disks"), order, filter, true);
    }
    qint64 scalar(const QString& sql) { return test::scalar(db, sql); }
    QString text(const QString& sql) { return test::firstText(db, sql); }
    // Five disks: two numbers alike, names in two scripts and both cases, a category spelt in two
    // cases, a borrower that is null, empty or set.
    void fiveDisks()
    {
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name, Category, Family) VALUES "
                               "(1, 3, 'банан', 'Kid''s', NULL),"
                               "(2, 1, 'Apple', 'Movies', 'Ann'),"
                               "(3, 2, 'арбуз', 'Movies', ''),"
                               "(4, 1, 'Бублик', 'kid''s', NULL),"
                               "(5, 2, 'apple', NULL, 'Bob')"));
    }
};

Ids ids(const TDataSet& ds)
{
    Ids out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QStringLiteral("Id")).toLongLong();
    return out;
}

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
    void lookupColumns();
    void queryTellsIdsApart();

    void editCancelRestores();
    void insertCancelDropsRow();
    void refusedValueKeepsRow_data();
    void refusedValueKeepsRow();
    void failedPostKeepsRow();
    void rowDeletedElsewhere();
    void navigationSavesOrDrops_data();
    void navigationSavesOrDrops();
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

    QTest::newRow("none: stored order") << QString() << Ids{1, 2, 3, 4, 5};
    QTest::newRow("number") << QStringLiteral("Number") << Ids{2, 4, 3, 5, 1};
    QTest::newRow("number descending") << QStringLiteral("Number DESC") << Ids{1, 3, 5, 2, 4};
    QTest::newRow("two columns") << QStringLiteral("Number;Name") << Ids{2, 4, 5, 3, 1};
    QTest::newRow("descending applies to the last") << QStringLiteral("Number;Name DESC") << Ids{4, 2, 3, 5, 1};
    QTest::newRow("name ignores case") << QStringLiteral("Name") << Ids{2, 5, 3, 1, 4};
    QTest::newRow("name descending") << QStringLiteral("Name DESC") << Ids{4, 1, 3, 2, 5};
    QTest::newRow("equal texts in two cases group") << QStringLiteral("Category;Number") << Ids{5, 4, 1, 2, 3};
    QTest::newRow("column names without case") << QStringLiteral("number;name desc") << Ids{4, 2, 3, 5, 1};
}

void TestDataSet::order()
{
    QFETCH(QString, order);
    QFETCH(Ids, expected);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(order);
    QCOMPARE(ids(disks), expected);

    // The same order set on an open table.
    TDataSet& later = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    later.open();
    later.setOrder(order);
    QCOMPARE(ids(later), expected);
}

void TestDataSet::orderKeepsCurrentRow()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(QStringLiteral("Number"));
    QVERIFY(disks.locate(QStringLiteral("Id"), 3));
    disks.setOrder(QStringLiteral("Name DESC"));
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 3);
    QCOMPARE(disks.recNo(), 2);
}

void TestDataSet::badOrderRefused_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("unknown column") << QStringLiteral("Title");
    QTest::newRow("descending not last") << QStringLiteral("Name DESC;Number");
    QTest::newRow("sql in the order") << QStringLiteral("Name; DROP TABLE Disks");
}

void TestDataSet::badOrderRefused()
{
    QFETCH(QString, order);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks(QStringLiteral("Number"));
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
    QTest::newRow("= NULL matches null only") << QStringLiteral("Family = NULL") << Ids{1, 4};
    QTest::newRow("<>'' leaves out null and empty") << QStringLiteral("Family <>''") << Ids{2, 5};
    QTest::newRow("<> NULL keeps empty") << QStringLiteral("Family <> NULL") << Ids{2, 3, 5};
    QTest::newRow("doubled quote, any case") << QStringLiteral("Category = 'KID''S'") << Ids{1, 4};
    QTest::newRow("two conditions") << QStringLiteral("Category = 'Kid''s' AND Family = NULL") << Ids{1, 4};
    QTest::newRow("three conditions") << QStringLiteral("Category = 'Movies' AND Family <>'' AND Number = 1")
                                      << Ids{2};
    QTest::newRow("number") << QStringLiteral("Number = 2") << Ids{3, 5};
    QTest::newRow("number quoted") << QStringLiteral("Number = '2'") << Ids{3, 5};
    QTest::newRow("range") << QStringLiteral("Number > 1 AND Number <= 2") << Ids{3, 5};
    QTest::newRow("cyrillic without case") << QStringLiteral("Name = 'БУБЛИК'") << Ids{4};
    QTest::newRow("names and words without case") << QStringLiteral("name = 'APPLE' and family <>''") << Ids{2, 5};
    QTest::newRow("blanks around") << QStringLiteral("  Family   =   NULL  ") << Ids{1, 4};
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
    disks.setFilterText(QString());
    QCOMPARE(disks.recordCount(), 5);
}

void TestDataSet::badFilterRefused_data()
{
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
    QTest::newRow("column of another table") << QStringLiteral("Films.NameMain = 'x'");
    QTest::newRow("sql as a column") << QStringLiteral("Name IS NOT NULL OR Name = 'x'");
}

void TestDataSet::badFilterRefused()
{
    QFETCH(QString, filter);
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks({}, QStringLiteral("Family = NULL"));
    QVERIFY_THROWS_EXCEPTION(Error, disks.setFilterText(filter));
    QCOMPARE(disks.filterText(), QStringLiteral("Family = NULL"));
    QCOMPARE(ids(disks), (Ids{1, 4}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 5);

    // The same text given before opening stops the opening.
    TDataSet& other = fx.table(QStringLiteral("tbOther"), QStringLiteral("Disks"));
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
    fx.db.exec(QStringLiteral("INSERT INTO Films (IdDisk, NameMain) VALUES (2, 'b'), (2, 'a'), (4, 'c')"));
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    disks.setOrder(QStringLiteral("Number"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.setOrder(QStringLiteral("IdDisk;NameMain"));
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
    QVERIFY(disks.locate(QStringLiteral("Id"), 1));
    QCOMPARE(movies.state(), DataSetState::Browse);
    QCOMPARE(fx.text(QStringLiteral("SELECT NameMain FROM Films WHERE IdDisk = 4")), QStringLiteral("c2"));
    QCOMPARE(movies.recordCount(), 0);

    // A new movie takes the disk's Id, and its own Id is known as soon as it is saved.
    movies.insert();
    QCOMPARE(movies.fieldValue(QStringLiteral("IdDisk")).toLongLong(), 1);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("new"));
    movies.post();
    const qint64 id = movies.fieldValue(QStringLiteral("Id")).toLongLong();
    QCOMPARE(id, fx.scalar(QStringLiteral("SELECT Id FROM Films WHERE NameMain = 'new'")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdDisk FROM Films WHERE NameMain = 'new'")), 1);
    QCOMPARE(movies.recordCount(), 1);

    // Without a master row the detail is empty.
    disks.setFilterText(QStringLiteral("Number = 99"));
    QCOMPARE(disks.recordCount(), 0);
    QCOMPARE(movies.recordCount(), 0);
    disks.setFilterText(QString());
    QCOMPARE(texts(movies, QStringLiteral("NameMain")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// A detail row started while its master row is new saves the master first, to have its key.
void TestDataSet::detailOfNewMaster()
{
    Fixture fx;
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.setOrder(QStringLiteral("IdDisk"));
    movies.setMasterLink(&disks, QStringLiteral("Id"));
    disks.open();
    movies.open();
    disks.insert();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("fresh"));
    movies.insert();
    QCOMPARE(disks.state(), DataSetState::Browse);
    const QVariant diskId = disks.fieldValue(QStringLiteral("Id"));
    QVERIFY(!diskId.isNull());
    QCOMPARE(movies.fieldValue(QStringLiteral("IdDisk")), diskId);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("first"));
    movies.post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdDisk FROM Films")), diskId.toLongLong());
}

void TestDataSet::lookupColumns()
{
    Fixture fx;
    fx.fiveDisks();
    fx.db.exec(QStringLiteral("INSERT INTO Friends (FIO) VALUES ('Ann'), ('Carl')"));
    TDataSet& friends = fx.table(QStringLiteral("tbFamily"), QStringLiteral("Friends"));
    friends.setOrder(QStringLiteral("FIO"));
    TDataSet& disks = fx.table(QStringLiteral("tbDisks"), QStringLiteral("Disks"));
    disks.addLookup(QStringLiteral("LFamily"), QStringLiteral("Family"), &friends, QStringLiteral("FIO"),
                    QStringLiteral("FIO"), 20);
    friends.open();
    disks.open();
    auto lookupOf = [&](qint64 disk) {
        return disks.value(int(ids(disks).indexOf(disk)), QStringLiteral("LFamily"));
    };

    // An edit of a friend that is given up changes nothing, also when the disk list was painted
    // while the friend was being edited.
    QVERIFY(friends.locate(QStringLiteral("FIO"), QStringLiteral("Ann")));
    friends.edit();
    friends.setFieldValue(QStringLiteral("FIO"), QStringLiteral("Bob"));
    lookupOf(2);
    friends.cancel();
    QCOMPARE(lookupOf(2).toString(), QStringLiteral("Ann"));
    QVERIFY(lookupOf(5).isNull()); // Bob is no friend
    QVERIFY(lookupOf(1).isNull()); // at home

    // Renamed: the disk keeps the old text, its lookup goes empty; the new name is found.
    friends.edit();
    friends.setFieldValue(QStringLiteral("FIO"), QStringLiteral("Bob"));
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
    disks.setFieldValue(QStringLiteral("LFamily"), QStringLiteral("Carl"));
    disks.post();
    QCOMPARE(fx.text(QStringLiteral("SELECT Family FROM Disks WHERE Id = 1")), QStringLiteral("Carl"));
    QCOMPARE(lookupOf(1).toString(), QStringLiteral("Carl"));
}

// The all-movies statement: a disk without movies is one row, and the two Ids are told apart.
void TestDataSet::queryTellsIdsApart()
{
    Fixture fx;
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (7, 1), (8, 2);"
                              "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (30, 7, 'x'), (31, 7, 'y');"));
    TDataSet all(&fx.db, QStringLiteral("qwMovies"));
    all.setSql(TdmSource::initialMoviesSql() + QStringLiteral(" ORDER BY disks.Number, films.Id"));
    all.open();
    QCOMPARE(all.recordCount(), 3);
    QCOMPARE(all.value(0, QStringLiteral("Disks.Id")).toLongLong(), 7);
    QCOMPARE(all.value(0, QStringLiteral("Films.Id")).toLongLong(), 30);
    QCOMPARE(all.value(1, QStringLiteral("Films.Id")).toLongLong(), 31);
    QCOMPARE(all.value(2, QStringLiteral("Disks.Id")).toLongLong(), 8);
    QVERIFY(all.value(2, QStringLiteral("Films.Id")).isNull());
    QVERIFY(all.value(2, QStringLiteral("NameMain")).isNull());
    QVERIFY_THROWS_EXCEPTION(Error, all.edit());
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
    disks.clearField(QStringLiteral("Family"));
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("changed"));
    QVERIFY(disks.isModified());
    disks.cancel();
    QCOMPARE(disks.state(), DataSetState::Browse);
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("Apple"));
    QCOMPARE(disks.fieldText(QStringLiteral("Family")), QStringLiteral("Ann"));
    QCOMPARE(fx.text(QStringLiteral("SELECT Name || Family FROM Disks WHERE Id = 2")), QStringLiteral("AppleAnn"));
}

void TestDataSet::insertCancelDropsRow()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();
    QVERIFY(disks.locate(QStringLiteral("Id"), 3));
    disks.insert();
    QCOMPARE(disks.recordCount(), 6);
    QCOMPARE(disks.state(), DataSetState::Insert);
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("never"));
    disks.cancel();
    QCOMPARE(disks.state(), DataSetState::Browse);
    QCOMPARE(ids(disks), (Ids{1, 2, 3, 4, 5}));
    QCOMPARE(disks.fieldValue(QStringLiteral("Id")).toLongLong(), 3);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 5);
}

void TestDataSet::refusedValueKeepsRow_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");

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
    const QVariant before = disks.fieldIndex(field) >= 0 ? disks.fieldValue(field) : QVariant();
    QVERIFY_THROWS_EXCEPTION(Error, disks.setFieldValue(field, value));
    QCOMPARE(disks.state(), inserting ? DataSetState::Insert : DataSetState::Edit);
    QCOMPARE(disks.fieldText(QStringLiteral("Name")), QStringLiteral("typed"));
    QCOMPARE(disks.fieldValue(QStringLiteral("Number")).toInt(), 42);
    if (disks.fieldIndex(field) >= 0)
        QCOMPARE(disks.fieldValue(field), before);
    disks.post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'typed' AND Number = 42")), 1);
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
    movies.setFieldValue(QStringLiteral("IdDisk"), 999);
    QVERIFY_THROWS_EXCEPTION(Error, movies.post());
    QCOMPARE(movies.state(), DataSetState::Insert);
    QCOMPARE(movies.recordCount(), 1);
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), QStringLiteral("orphan"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Films")), 0);
    movies.setFieldValue(QStringLiteral("IdDisk"), 3);
    movies.post();
    QCOMPARE(movies.state(), DataSetState::Browse);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 3 AND NameMain = 'orphan'")), 1);

    movies.edit();
    movies.setFieldValue(QStringLiteral("IdDisk"), 999);
    movies.setFieldValue(QStringLiteral("NameMain"), QStringLiteral("moved"));
    QVERIFY_THROWS_EXCEPTION(Error, movies.post());
    QCOMPARE(movies.state(), DataSetState::Edit);
    QCOMPARE(movies.fieldText(QStringLiteral("NameMain")), QStringLiteral("moved"));
    QCOMPARE(fx.text(QStringLiteral("SELECT NameMain FROM Films")), QStringLiteral("orphan"));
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
    fx.db.exec(QStringLiteral("DELETE FROM Disks WHERE Id = 4"));
    disks.edit();
    disks.setFieldValue(QStringLiteral("Name"), QStringLiteral("lost"));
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

    QTest::newRow("edited row, next") << false << true << QStringLiteral("next") << true;
    QTest::newRow("edited row, first") << false << true << QStringLiteral("first") << true;
    QTest::newRow("edited row, refresh") << false << true << QStringLiteral("refresh") << true;
    QTest::newRow("untouched edit, next") << false << false << QStringLiteral("next") << false;
    QTest::newRow("new row typed in, prior") << true << true << QStringLiteral("prior") << true;
    QTest::newRow("new row typed in, last") << true << true << QStringLiteral("last") << true;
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
    const int rows = 5 + (inserting && saved ? 1 : 0);
    QCOMPARE(disks.recordCount(), rows);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), rows);
    if (move == QLatin1String("first"))
        QCOMPARE(disks.recNo(), 0);
    if (move == QLatin1String("last"))
        QCOMPARE(disks.recNo(), rows - 1);
}

void TestDataSet::remove()
{
    Fixture fx;
    fx.fiveDisks();
    TDataSet& disks = fx.openDisks();

    disks.moveTo(1);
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
    QCOMPARE(ids(disks), (Ids{1, 3}));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 2);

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

    auto ok = [](const char* name, const char* field, const QVariant& in, const QVariant& out) {
        QTest::newRow(name) << QString::fromLatin1(field) << in << out << false;
    };
    auto bad = [](const char* name, const char* field, const QVariant& in) {
        QTest::newRow(name) << QString::fromLatin1(field) << in << QVariant() << true;
    };
    const QDate leap(2024, 2, 29);

    ok("year as text", "YearCreate", QStringLiteral("1999"), 1999);
    ok("year with blanks", "YearCreate", QStringLiteral(" 1999 "), 1999);
    ok("year empty", "YearCreate", QString(), QVariant());
    ok("year whole real", "YearCreate", 1999.0, 1999);
    ok("smallint highest", "YearCreate", QStringLiteral("32767"), 32767);
    ok("smallint lowest", "YearCreate", -32768, -32768);
    bad("year letters", "YearCreate", QStringLiteral("19x9"));
    bad("year fraction", "YearCreate", 1999.5);
    bad("smallint above", "YearCreate", QStringLiteral("32768"));
    bad("smallint below", "YearCreate", -32769);
    ok("integer highest", "Rating", QStringLiteral("2147483647"), 2147483647);
    ok("integer lowest", "Rating", QStringLiteral("-2147483648"), int(-2147483647 - 1));
    bad("integer above", "Rating", qint64(2147483648LL));
    bad("integer below", "FileSize", QStringLiteral("-2147483649"));

    ok("time h:mm:ss", "LengthFilm", QStringLiteral("1:35:00"), QTime(1, 35));
    ok("time hh:mm", "LengthFilm", QStringLiteral("01:35"), QTime(1, 35));
    ok("time value drops milliseconds", "LengthFilm", QTime(2, 5, 7, 500), QTime(2, 5, 7));
    ok("time empty", "LengthFilm", QString(), QVariant());
    bad("time 25 hours", "LengthFilm", QStringLiteral("25:00:00"));
    bad("time words", "LengthFilm", QStringLiteral("long"));

    ok("date", "OpenDate", QStringLiteral("2024-02-29"), QDateTime(leap, QTime(0, 0)));
    ok("date and time", "OpenDate", QStringLiteral("2024-02-29 18:30:15"), QDateTime(leap, QTime(18, 30, 15)));
    ok("date with dots", "OpenDate", QStringLiteral("29.02.2024"), QDateTime(leap, QTime(0, 0)));
    ok("date value", "OpenDate", leap, QDateTime(leap, QTime(0, 0)));
    ok("date-time value drops milliseconds", "OpenDate", QDateTime(leap, QTime(3, 4, 5, 678)),
       QDateTime(leap, QTime(3, 4, 5)));
    ok("date empty", "OpenDate", QString(), QVariant());
    bad("date not in the calendar", "OpenDate", QStringLiteral("2023-02-29"));
    bad("date words", "OpenDate", QStringLiteral("yesterday"));

    ok("yes/no true", "Mark", QStringLiteral("true"), true);
    ok("yes/no yes", "Mark", QStringLiteral("Yes"), true);
    ok("yes/no 0", "Mark", QStringLiteral("0"), false);
    ok("yes/no value", "Mark", true, true);
    bad("yes/no word", "Mark", QStringLiteral("maybe"));

    ok("text empty is null", "NameMain", QString(), QVariant());
    ok("text empty string is null", "NameMain", QStringLiteral(""), QVariant());
    ok("text full width, cyrillic", "NameMain", QString(100, QChar(0x0416)), QString(100, QChar(0x0416)));
    QString clapper;
    for (int i = 0; i < 100; ++i)
        clapper += QString::fromUcs4(U"\U0001F3AC");
    ok("text full width, outside the BMP", "NameMain", clapper, clapper);
    bad("text too long", "NameMain", QString(101, QLatin1Char('x')));
    bad("text too long, outside the BMP", "NameMain", clapper + QString::fromUcs4(U"\U0001F3AC"));
    ok("memo has no width", "Info", QString(5000, QLatin1Char('m')), QString(5000, QLatin1Char('m')));
}

void TestDataSet::conversions()
{
    QFETCH(QString, field);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);
    QFETCH(bool, refused);
    Fixture fx;
    fx.db.exec(QStringLiteral("INSERT INTO Disks (Id) VALUES (1)"));
    TDataSet& movies = fx.table(QStringLiteral("tbMovies"), QStringLiteral("Films"));
    movies.open();
    movies.insert();
    movies.setFieldValue(QStringLiteral("IdDisk"), 1);
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(Error, movies.setFieldValue(field, input));
        QCOMPARE(movies.state(), DataSetState::Insert);
        movies.post();
        movies.refresh();
        QCOMPARE(movies.fieldValue(field), field == QLatin1String("Mark") ? QVariant(false) : QVariant());
        return;
    }
    movies.setFieldValue(field, input);
    movies.post();
    movies.refresh();
    const QVariant got = movies.fieldValue(field);
    if (!expected.isValid())
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
    else
        QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
