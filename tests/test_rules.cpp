/*
 * Checks the data module's rules by driving its datasets as a user would, on a new catalogue for
 * each test: loan dates, defaults for a new disk, the disk given to a first movie, the last type
 * and category, renames in the reference lists, the company and director signals, and the disk
 * filter text. Each slot has a matching _data slot that fills a table, and QTest runs the slot
 * once for each row. A test seeds rows with raw SQL through the Fixture, then calls insert or
 * edit, setFieldValue and post on a dataset. It then checks the dataset's fields, and the table
 * rows read straight from the database, so that both sides must agree.
 */
#include "catalogue/datamodule.h"
#include "catalogue/referencelists.h"
#include "browse/diskfilter.h"
#include "common/errors.h"
#include "helpers/testenv.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

using Ids = QList<qint64>;

// The data module on a fresh catalogue.
struct Fixture
{
    // Declared before dm, so it is built first and is alive when the constructor body asks it for
    // a catalogue; members are destroyed in reverse order, so dm goes before env.
    TestEnv env;
    TdmSource dm;

    Fixture() { dm.openCatalogue(env.newCatalogue()); }
    // Writes behind the datasets' backs, then refreshes only tbDisks; tests that change other
    // tables this way refresh those datasets themselves, as lastTypeAndCategoryStay does.
    void exec(const QString& sql)
    {
        dm.database().exec(sql);
        dm.tbDisks->refresh();
    }
    qint64 scalar(const QString& sql) { return test::scalar(dm.database(), sql); }
    // A NULL column and an empty text both compare equal to a null QString under QCOMPARE, so
    // tests that must tell them apart also ask "IS NULL" with scalar.
    QString text(const QString& sql) { return test::firstText(dm.database(), sql); }
};

// Reads the Id of every record in the dataset's own order, so the list compared in diskFilter must
// follow that order.
Ids ids(const TDataSet& ds)
{
    Ids out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QStringLiteral("Id")).toLongLong();
    return out;
}

// Drops the milliseconds so the lower bound can be compared with a date stored to the second: if
// the clock reads 10:00:00.750 and the rule stores 10:00:00, the stored time is still not before
// the bound. The upper bound is not truncated, since a time cut to the second can only be earlier.
QDateTime wholeSeconds(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// A null argument leaves that button off, while any non-null text, even an empty one, turns it on.
// Any presence text other than "Given out" turns the presence button on with givenOut false, which
// is the on-hand filter.
DiskFilterState buttons(const QString& category, const QString& type, const QString& presence)
{
    DiskFilterState s;
    s.byCategory = !category.isNull();
    s.category = category;
    s.byType = !type.isNull();
    s.type = type;
    s.byPresence = !presence.isNull();
    s.givenOut = presence == QLatin1String("Given out");
    return s;
}

} // namespace

// Lets the QTest tables carry a DiskFilterState column and lets QFETCH read it back.
Q_DECLARE_METATYPE(DiskFilterState)

// The rules of the data module: the loan date, the new disk's category and type, the disk of a first
// movie, the last type and category, the production and director notifications; and the disk filter.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    // Each name_data slot fills the table that QTest uses to run the slot of the same name once
    // per row.
    void loanDate_data();
    void loanDate();
    void refusedLoanDateKeepsRowInEditing_data();
    void refusedLoanDateKeepsRowInEditing();
    void newDiskTakesFilter_data();
    void newDiskTakesFilter();
    void firstMovieGetsDisk_data();
    void firstMovieGetsDisk();
    void lastTypeAndCategoryStay_data();
    void lastTypeAndCategoryStay();
    void renameCarriedToRows_data();
    void renameCarriedToRows();
    void renameRefusedKeepsEverything();
    void notifications_data();
    void notifications();
    void diskFilter_data();
    void diskFilter();
};

// ---------------------------------------------------------------------------------------------------
// The loan date follows the borrower.

void TestRules::loanDate_data()
{
    QTest::addColumn<bool>("newDisk");
    QTest::addColumn<QString>("startFamily"); // null: at home
    QTest::addColumn<QString>("familyTyped"); // null: Family not touched; empty: cleared
    QTest::addColumn<QString>("dateTyped");   // null: DateOfLoan not touched
    QTest::addColumn<QString>("expectFamily");
    QTest::addColumn<QString>("expectDate"); // "now", "start", "typed" or "none"

    // A null QString marks an input as not touched; QString(QLatin1String("")) below gives an
    // empty but non-null text, which clears the borrower.
    const QString none;
    const QString ann = QStringLiteral("Ann");
    const QString typed = QStringLiteral("2021-05-05 12:00:00");
    QTest::newRow("lend") << false << none << ann << none << ann << QStringLiteral("now");
    QTest::newRow("lend to another") << false << ann << QStringLiteral("Bob") << none << QStringLiteral("Bob")
                                     << QStringLiteral("now");
    // Clearing the borrower also clears the date; the expected family is null, and it compares
    // equal to the stored NULL.
    QTest::newRow("return") << false << ann << QString(QLatin1String("")) << none << none << QStringLiteral("none");
    QTest::newRow("hand-typed date stays") << false << ann << none << typed << ann << QStringLiteral("typed");
    QTest::newRow("same friend chosen again, typed date stays")
        << false << ann << ann << typed << ann << QStringLiteral("typed");
    QTest::newRow("date typed on a disk at home stays") << false << none << none << typed << none
                                                        << QStringLiteral("typed");
    // Only Label changes here, so the start date set when the disk was seeded must survive the
    // save.
    QTest::newRow("saving another column keeps the date") << false << ann << none << none << ann
                                                          << QStringLiteral("start");
    QTest::newRow("another friend overwrites a typed date")
        << false << ann << QStringLiteral("Bob") << typed << QStringLiteral("Bob") << QStringLiteral("now");
    // "ANN" against "Ann" counts as a new borrower, so the borrower's name is compared with its
    // case.
    QTest::newRow("change of case is a change") << false << ann << QStringLiteral("ANN") << none
                                                << QStringLiteral("ANN") << QStringLiteral("now");
    QTest::newRow("new disk lent at once") << true << none << ann << none << ann << QStringLiteral("now");
    QTest::newRow("new disk at home") << true << none << none << none << none << QStringLiteral("none");
    QTest::newRow("new disk with a typed date only") << true << none << none << typed << none
                                                     << QStringLiteral("typed");
}

void TestRules::loanDate()
{
    QFETCH(bool, newDisk);
    QFETCH(QString, startFamily);
    QFETCH(QString, familyTyped);
    QFETCH(QString, dateTyped);
    QFETCH(QString, expectFamily);
    QFETCH(QString, expectDate);
    Fixture fx;
    const QString start = QStringLiteral("2020-01-01 10:00:00");
    // With no starting borrower, both Family and DateOfLoan are NULL; otherwise the borrower is
    // put between single quotes and the loan date is the fixed start time.
    fx.exec(QStringLiteral("INSERT INTO Disks (Number, Name, Family, DateOfLoan) VALUES (1, 'disk', %1, %2)")
                .arg(startFamily.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + startFamily + QLatin1Char('\''),
                     startFamily.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + start + QLatin1Char('\'')));
    TDataSet* disks = fx.dm.tbDisks;

    // Taken before the edit begins, so any time the rule writes during post falls between before
    // and after.
    const QDateTime before = wholeSeconds(QDateTime::currentDateTime());
    if (newDisk) {
        disks->insert();
        disks->setFieldValue(QStringLiteral("Number"), 2);
    } else {
        disks->edit();
    }
    // Label is set in every row, so each post has at least one change, and the SELECT Label below
    // proves that the row was stored.
    disks->setFieldValue(QStringLiteral("Label"), QStringLiteral("saved"));
    if (!familyTyped.isNull())
        disks->setFieldValue(QStringLiteral("LFamily"), familyTyped);
    if (!dateTyped.isNull())
        disks->setFieldValue(QStringLiteral("DateOfLoan"), dateTyped);
    disks->post();
    const QDateTime after = QDateTime::currentDateTime();

    // A successful post leaves the dataset browsing.
    QCOMPARE(disks->state(), DataSetState::Browse);
    const QString row = QStringLiteral(" FROM Disks WHERE Number = %1").arg(newDisk ? 2 : 1);
    QCOMPARE(fx.text(QStringLiteral("SELECT Label") + row), QStringLiteral("saved"));
    QCOMPARE(fx.text(QStringLiteral("SELECT Family") + row), expectFamily);
    QCOMPARE(disks->fieldText(QStringLiteral("Family")), expectFamily);

    const QString stored = fx.text(QStringLiteral("SELECT DateOfLoan") + row);
    const QVariant shown = disks->fieldValue(QStringLiteral("DateOfLoan"));
    if (expectDate == QLatin1String("none")) {
        QCOMPARE(fx.scalar(QStringLiteral("SELECT DateOfLoan IS NULL") + row), 1);
        QVERIFY(shown.isNull());
    } else if (expectDate == QLatin1String("now")) {
        // The stored text is parsed with the same to-the-second format as wholeSeconds, then
        // bounded by the clock readings taken around post.
        const QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(when >= before && when <= after, qPrintable(stored));
        // The dataset must show the same time as the table, not a separate clock reading.
        QCOMPARE(shown.toDateTime(), when);
    } else {
        // "typed" repeats the typed date of the data rows; "start" is the date the disk was seeded
        // with.
        const QString want = expectDate == QLatin1String("typed") ? QStringLiteral("2021-05-05 12:00:00") : start;
        QCOMPARE(stored, want);
        QCOMPARE(shown.toDateTime(), QDateTime::fromString(want, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
}

void TestRules::refusedLoanDateKeepsRowInEditing_data()
{
    QTest::addColumn<bool>("newDisk");
    QTest::newRow("disk at home lent") << false;
    QTest::newRow("new disk lent at once") << true;
}

// The borrower and the loan date are stored together or not at all: when the date the rule writes is
// refused, the borrower is not stored either, and the row stays in editing with what was typed.
void TestRules::refusedLoanDateKeepsRowInEditing()
{
    QFETCH(bool, newDisk);
    Fixture fx;
    fx.exec(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (1, 'disk')"));
    // A temporary trigger that aborts any UPDATE of DateOfLoan. For the new disk the test still
    // expects a refusal, so the save must write the date through an UPDATE after inserting the
    // row.
    fx.dm.database().exec(QStringLiteral("CREATE TEMP TRIGGER refuseDate BEFORE UPDATE OF DateOfLoan ON Disks "
                                         "BEGIN SELECT RAISE(ABORT, 'no loan dates today'); END"));
    TDataSet* disks = fx.dm.tbDisks;
    if (newDisk) {
        disks->insert();
        disks->setFieldValue(QStringLiteral("Number"), 2);
    } else {
        disks->edit();
    }
    disks->setFieldValue(QStringLiteral("Name"), QStringLiteral("typed"));
    disks->setFieldValue(QStringLiteral("Family"), QStringLiteral("Ann"));
    // The trigger's message must come back inside the Error thrown by post.
    try {
        disks->post();
        QFAIL("the loan was saved although its date was refused");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("no loan dates today")), qPrintable(e.message()));
    }
    // One row means the new disk was not inserted either; the second count shows that the seeded
    // disk kept neither the typed name nor the borrower.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Family IS NOT NULL OR Name = 'typed'")), 0);
    // The dataset stays in the state it was saving from, with the typed values still modified and
    // the refused date not put into the buffer.
    QCOMPARE(disks->state(), newDisk ? DataSetState::Insert : DataSetState::Edit);
    QVERIFY(disks->isModified());
    QCOMPARE(disks->fieldText(QStringLiteral("Name")), QStringLiteral("typed"));
    QCOMPARE(disks->fieldText(QStringLiteral("Family")), QStringLiteral("Ann"));
    QVERIFY(disks->fieldValue(QStringLiteral("DateOfLoan")).isNull());

    // Saved again once the date is taken, the row is stored whole.
    fx.dm.database().exec(QStringLiteral("DROP TRIGGER refuseDate"));
    // The second post must store name, borrower and date together, and fill the date into the
    // buffer.
    disks->post();
    QCOMPARE(disks->state(), DataSetState::Browse);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'typed' AND Family = 'Ann' "
                                      "AND DateOfLoan IS NOT NULL")),
             1);
    QVERIFY(!disks->fieldValue(QStringLiteral("DateOfLoan")).isNull());
}

// ---------------------------------------------------------------------------------------------------
// A new disk lands in the filtered view.

void TestRules::newDiskTakesFilter_data()
{
    QTest::addColumn<DiskFilterState>("filter");
    QTest::addColumn<QString>("category"); // null: none
    QTest::addColumn<QString>("type");

    const QString kids = QStringLiteral("Kid's");
    const QString dvd9 = QStringLiteral("DVD-9");
    const QString none;
    // The quote in "Kid's" is doubled in the filter text, so the new disk must get back the text
    // with one quote.
    QTest::newRow("category and type, quoted") << buttons(kids, dvd9, none) << kids << dvd9;
    QTest::newRow("all three, on hand") << buttons(kids, dvd9, QStringLiteral("On hand")) << kids << dvd9;
    QTest::newRow("all three, given out") << buttons(kids, dvd9, QStringLiteral("Given out")) << kids << dvd9;
    // The category itself holds quotes and a doubled quote, and must come back exactly as written,
    // not undoubled.
    QTest::newRow("two quotes") << buttons(QStringLiteral("'Tom''s' box"), none, none)
                                << QStringLiteral("'Tom''s' box") << none;
    QTest::newRow("type and given out") << buttons(none, dvd9, QStringLiteral("Given out")) << none << dvd9;
    QTest::newRow("category only") << buttons(QStringLiteral("Series"), none, none) << QStringLiteral("Series")
                                   << none;
    // A presence filter sets neither category nor type, and never a borrower, not even for "Given
    // out".
    QTest::newRow("given out only") << buttons(none, none, QStringLiteral("Given out")) << none << none;
    QTest::newRow("on hand only") << buttons(none, none, QStringLiteral("On hand")) << none << none;
    QTest::newRow("no filter") << DiskFilterState() << none << none;
}

void TestRules::newDiskTakesFilter()
{
    QFETCH(DiskFilterState, filter);
    QFETCH(QString, category);
    QFETCH(QString, type);
    Fixture fx;
    TDataSet* disks = fx.dm.tbDisks;
    // "=" is the form the disk table reads (see diskFilter).
    disks->setFilterText(BuildDiskFilter(filter, QStringLiteral("=")));

    // The new row takes the category and type that the filter requires; the isNull checks tell a
    // missing value from an empty text, which toString alone cannot.
    disks->insert();
    QCOMPARE(disks->fieldValue(QStringLiteral("Category")).toString(), category);
    QCOMPARE(disks->fieldValue(QStringLiteral("Category")).isNull(), category.isNull());
    QCOMPARE(disks->fieldValue(QStringLiteral("TypeDisk")).toString(), type);
    QCOMPARE(disks->fieldValue(QStringLiteral("TypeDisk")).isNull(), type.isNull());
    QVERIFY(disks->fieldValue(QStringLiteral("Family")).isNull());

    // Until the user types, the new row is not a change: leaving it drops it.
    QVERIFY(!disks->isModified());
    disks->setFieldValue(QStringLiteral("Name"), QStringLiteral("new"));
    disks->post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), 1);
    QCOMPARE(fx.text(QStringLiteral("SELECT Category FROM Disks")), category);
    QCOMPARE(fx.text(QStringLiteral("SELECT TypeDisk FROM Disks")), type);
    // A new disk has no borrower, so a given-out filter can't find it again; every other filter
    // here must show the saved disk after a refresh.
    if (!filter.byPresence || !filter.givenOut) {
        // Saved, it is found again by the same filter.
        disks->refresh();
        QCOMPARE(disks->recordCount(), 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// A movie always has a disk.

void TestRules::firstMovieGetsDisk_data()
{
    QTest::addColumn<bool>("disksExist");
    QTest::addColumn<DiskFilterState>("filter");
    QTest::addColumn<bool>("newDisk");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("type");

    const QString none;
    // With no disk at all, saving a movie must create one.
    QTest::newRow("empty catalogue") << false << DiskFilterState() << true << none << none;
    // The seeded disk is Movies and CD, so a Series and DVD filter hides it, and the new disk must
    // take Series and DVD from the filter.
    QTest::newRow("filter hides every disk")
        << true << buttons(QStringLiteral("Series"), QStringLiteral("DVD"), none) << true << QStringLiteral("Series")
        << QStringLiteral("DVD");
    // The seeded disk has no borrower, so the given-out filter hides it; the new disk takes
    // neither a category nor a type.
    QTest::newRow("filter on loans hides every disk")
        << true << buttons(none, none, QStringLiteral("Given out")) << true << none << none;
    // The Movies filter shows the seeded disk, so the movie goes on it and no disk is added.
    QTest::newRow("a disk is shown") << true << buttons(QStringLiteral("Movies"), none, none) << false << none << none;
}

void TestRules::firstMovieGetsDisk()
{
    QFETCH(bool, disksExist);
    QFETCH(DiskFilterState, filter);
    QFETCH(bool, newDisk);
    QFETCH(QString, category);
    QFETCH(QString, type);
    Fixture fx;
    if (disksExist)
        fx.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Category, TypeDisk) VALUES (5, 7, 'Movies', 'CD')"));
    fx.dm.tbDisks->setFilterText(BuildDiskFilter(filter, QStringLiteral("=")));

    fx.dm.tbMovies->insert();
    fx.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("first"));
    fx.dm.tbMovies->post();

    // Reads which disk the movie was stored on, straight from Films.
    const qint64 disk = fx.scalar(QStringLiteral("SELECT IdDisk FROM Films WHERE NameMain = 'first'"));
    // The disks dataset must have moved to that disk.
    QCOMPARE(fx.dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong(), disk);
    QCOMPARE(fx.dm.tbMovies->recordCount(), 1);
    // At most one disk is added: 0 + 1 for the empty catalogue, 1 + 1 when the filter hides the
    // seeded disk, 1 + 0 when it is shown.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks")), (disksExist ? 1 : 0) + (newDisk ? 1 : 0));
    if (!newDisk) {
        QCOMPARE(disk, 5);
        return;
    }
    QVERIFY(disk != 5);
    const QString row = QStringLiteral(" FROM Disks WHERE Id = %1").arg(disk);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Number") + row), 0);
    QCOMPARE(fx.text(QStringLiteral("SELECT Category") + row), category);
    QCOMPARE(fx.text(QStringLiteral("SELECT TypeDisk") + row), type);
    // Neither borrower nor loan date is set on the created disk.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Family IS NULL AND DateOfLoan IS NULL") + row), 1);
}

// ---------------------------------------------------------------------------------------------------
// The last type and the last category stay.

void TestRules::lastTypeAndCategoryStay_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("types") << QStringLiteral("Types");
    QTest::newRow("categories") << QStringLiteral("Category");
}

void TestRules::lastTypeAndCategoryStay()
{
    QFETCH(QString, table);
    Fixture fx;
    // The same rule is checked on the types list and on the categories list.
    TDataSet* list = table == QLatin1String("Types") ? fx.dm.tbType : fx.dm.tbCategory;
    // Deletes every row above the smallest rowid plus one: with rowids 1 to 6, rows 1 and 2 stay.
    // The count check right after confirms that two rows are left.
    fx.dm.database().exec(QStringLiteral("DELETE FROM %1 WHERE rowid > (SELECT min(rowid) + 1 FROM %1)").arg(table));
    list->refresh();
    QCOMPARE(list->recordCount(), 2);

    // Removing one of two is allowed.
    list->last();
    list->remove();
    QCOMPARE(list->recordCount(), 1);
    const QString kept = list->value(0, QStringLiteral("Name")).toString();

    // Removing the last one throws Abort, and the dataset, the table and the kept name stay as
    // they were.
    QVERIFY_THROWS_EXCEPTION(Abort, list->remove());
    QCOMPARE(list->recordCount(), 1);
    QCOMPARE(list->state(), DataSetState::Browse);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
    QCOMPARE(fx.text(QStringLiteral("SELECT Name FROM %1").arg(table)), kept);
}

// ---------------------------------------------------------------------------------------------------
// A value renamed in its list is renamed where it is used.

void TestRules::renameCarriedToRows_data()
{
    QTest::addColumn<QString>("list");      // key of the reference list
    QTest::addColumn<QString>("usedIn");    // table.column that holds its values
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("friend") << "friends" << "Disks.Family" << "Peter" << "Pyotr";
    QTest::newRow("manufacturer") << "manufacturers" << "Disks.Firm" << "Acme" << "Acme Corp";
    QTest::newRow("type") << "types" << "Disks.TypeDisk" << "Tape" << "VHS";
    QTest::newRow("category") << "categories" << "Disks.Category" << "Home" << "Family";
    QTest::newRow("category, only the case") << "categories" << "Disks.Category" << "home" << "Home";
    QTest::newRow("video codec") << "video-codecs" << "Films.CodecVideo" << "Cinepak" << "Cinepak 2";
    QTest::newRow("audio codec") << "audio-codecs" << "Films.CodecAudio" << "Speex" << "Speex 1.2";
    QTest::newRow("video quality") << "video-quality" << "Films.QualityVideo" << "Fine" << "Very fine";
    QTest::newRow("audio quality") << "audio-quality" << "Films.QualityAudio" << "Muffled" << "Dull";
    QTest::newRow("actor") << "actors" << "Roles.NameAct" << "Anna Petrova" << "Anna Ivanova";
}

void TestRules::renameCarriedToRows()
{
    QFETCH(QString, list);
    QFETCH(QString, usedIn);
    QFETCH(QString, from);
    QFETCH(QString, to);
    // "Disks.Family" splits into the table "Disks" and the column "Family".
    const QString table = usedIn.section(u'.', 0, 0);
    const QString column = usedIn.section(u'.', 1, 1);
    Fixture fx;
    // The reference list found by key gives its dataset in this data module and the field that
    // holds its values.
    const TReferenceList& ref = ReferenceListByKey(list);
    TDataSet* values = ref.table(fx.dm);
    // The value (not among the starting values) and another one in the list; three rows holding it
    // (one written in another case), one holding the other value, one holding none.
    for (const QString& v : {from, QStringLiteral("Other")}) {
        values->insert();
        values->setFieldValue(ref.valueField(), v);
        values->post();
    }
    // Five disks and five movies, movie n on disk n, so every table in the data has rows 1 to 5 to
    // hold values.
    fx.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 5)"));
    fx.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain) VALUES (1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c'), "
                           "(4, 4, 'd'), (5, 5, 'e')"));
    // Roles rows are found by their movie, IDFilms; rows of the other tables by their Id.
    const QString holder = table == QLatin1String("Roles") ? QStringLiteral("IDFilms") : QStringLiteral("Id");
    if (table == QLatin1String("Roles"))
        fx.exec(QStringLiteral("INSERT INTO Roles (IDFilms) VALUES (1), (2), (3), (4), (5)"));
    // Rows 1 to 5 get the old value, the old value again, the old value in upper case, the other
    // value and NULL.
    const QStringList held{from, from, from.toUpper(), QStringLiteral("Other"), QString()};
    for (int i = 0; i < held.size(); ++i) {
        // Prepared again for each row, with parameters numbered from 1; a null text is bound as an
        // empty QVariant, so the column holds NULL.
        Statement st = fx.dm.database().prepare(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, holder));
        st.bind(1, held[i].isNull() ? QVariant() : QVariant(held[i]));
        st.bind(2, i + 1);
        st.run();
    }
    // Refreshed so the disks dataset holds the seeded values, and moved to its first row so the
    // value(0, ...) check below reads from a known place.
    fx.dm.tbDisks->refresh();
    fx.dm.tbDisks->first();

    // Renamed as in the list editor: the row edited in place and saved.
    QVERIFY(values->locate(ref.valueField(), from));
    values->edit();
    values->setFieldValue(ref.valueField(), to);
    values->post();

    QStringList now;
    for (int i = 1; i <= held.size(); ++i)
        now << fx.text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(column, table, holder).arg(i));
    // The upper-case row is renamed too, so the match ignores case; for "home" to "Home", "home",
    // "home" and "HOME" all become "Home". "Other" and NULL are left alone.
    QCOMPARE(now, (QStringList{to, to, to, QStringLiteral("Other"), QString()}));
    QVERIFY(values->columnValues(ref.valueField()).contains(to));
    QVERIFY(!values->columnValues(ref.valueField()).contains(from));
    // The disks shown read the new text at once.
    if (usedIn.startsWith(QLatin1String("Disks."))) {
        // Rows 0 and 3 are checked against the first and fourth held values, without a refresh
        // after the rename.
        QCOMPARE(fx.dm.tbDisks->value(0, column).toString(), to);
        QCOMPARE(fx.dm.tbDisks->value(3, column).toString(), QStringLiteral("Other"));
    }

    // A second row of the list with the same text keeps the rows as they are: they still name a value
    // of the list.
    values->insert();
    values->setFieldValue(ref.valueField(), to);
    values->post();
    values->edit();
    values->setFieldValue(ref.valueField(), QStringLiteral("Third"));
    values->post();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'").arg(table, column, to)), 3);
}

void TestRules::renameRefusedKeepsEverything()
{
    // A row that cannot take the new name: neither the list nor any disk changes.
    Fixture fx;
    // The friends list; its values are in FIO and are used in Disks.Family.
    TDataSet* friends = fx.dm.tbFamily;
    friends->insert();
    friends->setFieldValue(QStringLiteral("FIO"), QStringLiteral("Peter"));
    friends->post();
    fx.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Family) VALUES (1, 1, 'Peter'), (2, 2, 'Peter')"));
    // A lasting trigger, made through the Fixture, that refuses any change to the borrower of disk
    // 2 only.
    fx.exec(QStringLiteral("CREATE TRIGGER keep_disk_2 BEFORE UPDATE OF Family ON Disks WHEN old.Id = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'disk 2 is kept'); END"));
    QVERIFY(friends->locate(QStringLiteral("FIO"), QStringLiteral("Peter")));
    friends->edit();
    friends->setFieldValue(QStringLiteral("FIO"), QStringLiteral("Pyotr"));
    try {
        // Both disks stay "Peter" afterwards, so the list rename and every row update are undone
        // together, whichever disk is updated first.
        friends->post();
        QFAIL("the rename was stored");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("disk 2 is kept")), qPrintable(e.message()));
    }
    // After the refusal the friend row stays in editing with "Pyotr", and cancel drops it.
    QCOMPARE(friends->state(), DataSetState::Edit);
    friends->cancel();
    // group_concat joins every name in the table, so the result shows that exactly one friend is
    // left, still named "Peter".
    QCOMPARE(fx.text(QStringLiteral("SELECT group_concat(FIO) FROM Friends")), QStringLiteral("Peter"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Family = 'Peter'")), 2);
}

// ---------------------------------------------------------------------------------------------------
// Production and director lists follow the movies.

void TestRules::notifications_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");

    // An empty list means that no signal may be raised.
    const QStringList none;
    const QString company = QStringLiteral("company");
    const QString producer = QStringLiteral("producer");
    QTest::newRow("new movie with a company") << QStringLiteral("new with company") << QStringList{company};
    QTest::newRow("new movie with a director") << QStringLiteral("new with producer") << QStringList{producer};
    QTest::newRow("new movie with neither") << QStringLiteral("new plain") << none;
    QTest::newRow("title changed") << QStringLiteral("title") << none;
    QTest::newRow("company typed again unchanged") << QStringLiteral("same company") << none;
    // The company is set to another name and then back, so nothing is raised: the check is against
    // the value the row had, not against the calls made.
    QTest::newRow("company changed and back before saving") << QStringLiteral("company and back") << none;
    QTest::newRow("director changed") << QStringLiteral("producer") << QStringList{producer};
    // The director is set before the company, yet the expected order is company first, so the
    // order of the signals does not follow the order of typing.
    QTest::newRow("both changed") << QStringLiteral("both") << QStringList{company, producer};
    QTest::newRow("company cleared") << QStringLiteral("clear company") << QStringList{company};
    // A save that fails with a changed company raises nothing, and after cancel the change is not
    // remembered for the next save.
    QTest::newRow("refused save, then title saved") << QStringLiteral("refused") << none;
}

void TestRules::notifications()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    Fixture fx;
    // One disk and one movie with a company and a director, both statements in one exec; after it
    // the movies dataset must show that movie.
    fx.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1);"
                           "INSERT INTO Films (IdDisk, NameMain, Company, Producer) VALUES (1, 'm', 'Mosfilm', 'Tarkovsky')"));
    TDataSet* movies = fx.dm.tbMovies;
    QCOMPARE(movies->recordCount(), 1);

    QStringList raised;
    // The check inside the handler shows that the company signal comes only after the row is
    // saved.
    connect(&fx.dm, &TdmSource::OnCompanyChanged, this, [&] {
        QCOMPARE(movies->state(), DataSetState::Browse); // raised once the row is saved
        raised << QStringLiteral("company");
    });
    connect(&fx.dm, &TdmSource::OnProducerChanged, this, [&] { raised << QStringLiteral("producer"); });

    // Shortens setFieldValue calls for the branches below.
    auto set = [&](const char* field, const QString& v) { movies->setFieldValue(QLatin1String(field), v); };
    if (action.startsWith(QLatin1String("new"))) {
        movies->insert();
        set("NameMain", QStringLiteral("n"));
        if (action == QLatin1String("new with company"))
            set("Company", QStringLiteral("Lenfilm"));
        if (action == QLatin1String("new with producer"))
            set("Producer", QStringLiteral("Danelia"));
    } else {
        movies->edit();
        if (action == QLatin1String("title"))
            set("NameMain", QStringLiteral("other"));
        else if (action == QLatin1String("same company"))
            set("Company", QStringLiteral("Mosfilm"));
        else if (action == QLatin1String("company and back")) {
            set("Company", QStringLiteral("Lenfilm"));
            set("Company", QStringLiteral("Mosfilm"));
        } else if (action == QLatin1String("producer"))
            set("Producer", QStringLiteral("Danelia"));
        else if (action == QLatin1String("both")) {
            set("Producer", QStringLiteral("Danelia"));
            set("Company", QStringLiteral("Lenfilm"));
        } else if (action == QLatin1String("clear company"))
            movies->clearField(QStringLiteral("Company"));
        else if (action == QLatin1String("refused")) {
            set("Company", QStringLiteral("Lenfilm"));
            // 999 is not the Id of the only disk seeded here, and the test expects the save to
            // throw Error.
            movies->setFieldValue(QStringLiteral("IdDisk"), 999);
            QVERIFY_THROWS_EXCEPTION(Error, movies->post());
            // Cancel drops the refused changes; the new edit changes only the title, so the final
            // post must raise nothing.
            movies->cancel();
            movies->edit();
            set("NameMain", QStringLiteral("other"));
        }
    }
    // Signals raised during this save are collected in raised, in order, and compared with the
    // row's expected list.
    movies->post();
    QCOMPARE(raised, expected);

    // Nothing is left over for the next save.
    raised.clear();
    movies->edit();
    set("Info", QStringLiteral("more"));
    movies->post();
    QCOMPARE(raised, QStringList());
}

// ---------------------------------------------------------------------------------------------------
// The disk filter expression from the three buttons, and what it selects.

void TestRules::diskFilter_data()
{
    QTest::addColumn<DiskFilterState>("state");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected"); // %1 stands for the word
    QTest::addColumn<Ids>("selects");

    const QString kids = QStringLiteral("Kid's");
    const QString dvd9 = QStringLiteral("DVD-9");
    const QString none;
    const QString out = QStringLiteral("Given out");
    const QString home = QStringLiteral("On hand");
    // Each entry names a case, the buttons, the expected text and the Ids of the disks it should
    // select; "%1" marks where the word goes.
    const struct
    {
        const char* name;
        DiskFilterState state;
        const char* expected;
        Ids selects;
    } rows[] = {
        {"none", buttons(none, none, none), "", {1, 2, 3, 4, 5}},
        {"C", buttons(kids, none, none), "Category = 'Kid''s'", {1, 2, 3}},
        {"T", buttons(none, dvd9, none), "TypeDisk = 'DVD-9'", {1, 2, 4}},
        {"P given out", buttons(none, none, out), "Family <>''", {2, 4}},
        {"P on hand", buttons(none, none, home), "Family %1 NULL", {1, 3}},
        {"C+T", buttons(kids, dvd9, none), "Category = 'Kid''s' AND TypeDisk = 'DVD-9'", {1, 2}},
        {"C+P given out", buttons(kids, none, out), "Category = 'Kid''s' AND Family <>''", {2}},
        {"C+P on hand", buttons(kids, none, home), "Category = 'Kid''s' AND Family %1 NULL", {1, 3}},
        {"T+P given out", buttons(none, dvd9, out), "TypeDisk = 'DVD-9' AND Family <>''", {2, 4}},
        {"T+P on hand", buttons(none, dvd9, home), "TypeDisk = 'DVD-9' AND Family %1 NULL", {1}},
        {"C+T+P given out", buttons(kids, dvd9, out), "Category = 'Kid''s' AND Family <>'' AND TypeDisk = 'DVD-9'", {2}},
        {"C+T+P on hand", buttons(kids, dvd9, home), "Category = 'Kid''s' AND Family %1 NULL AND TypeDisk = 'DVD-9'",
         {1}},
    };
    // Every entry is added twice, once for each word, so the text is checked for both while the
    // table is only checked with "=".
    for (const auto& r : rows)
        for (const char* word : {"=", "is"})
            QTest::addRow("%s, %s", r.name, word)
                << r.state << QString::fromLatin1(word) << QString::fromUtf8(r.expected) << r.selects;
}

void TestRules::diskFilter()
{
    QFETCH(DiskFilterState, state);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QFETCH(Ids, selects);
    // With all three buttons on, the presence term sits between category and type.
    const QString text = BuildDiskFilter(state, word);
    // %1 is replaced only where the expected text has it, so "''" and "%" elsewhere are never
    // touched by arg.
    QCOMPARE(text, expected.contains(QLatin1String("%1")) ? expected.arg(word) : expected);
    if (word != QLatin1String("="))
        return;

    // The table filter form is read by the disk table and selects the right disks; a disk whose
    // borrower is an empty text is neither given out nor on hand.
    Fixture fx;
    // The five disks differ in the case of the category ('Kid''s' against 'kid''s') and of the
    // type ('DVD-9' against 'dvd-9'), and in the borrower: NULL, a name, or the empty text of disk
    // 5. So "Category = 'Kid''s'" selects 1 and 3, not 2, and neither presence filter selects disk
    // 5.
    fx.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Category, TypeDisk, Family) VALUES "
                           "(1, 1, 'Kid''s', 'DVD-9', NULL), (2, 2, 'kid''s', 'DVD-9', 'Ann'),"
                           "(3, 3, 'Kid''s', 'CD', NULL), (4, 4, 'Movies', 'dvd-9', 'Bob'), (5, 5, 'Movies', 'CD', '')"));
    // With "=", the on-hand filter reads "Family = NULL"; the expected Ids 1 and 3 show that the
    // disk table takes it as a test for no borrower.
    fx.dm.tbDisks->setFilterText(text);
    QCOMPARE(ids(*fx.dm.tbDisks), selects);
}

// Builds main on a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
