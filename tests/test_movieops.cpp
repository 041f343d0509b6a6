/*
 * Runs the movie operations against a small SQLite catalogue that Fixture builds anew for each
 * test, so no test sees another's changes. It covers adding an actor and a role to the current
 * movie, refilling the production and director lists after a save, finding a movie by Id, the
 * reelnook-cli verbs, and the record updaters that tbMovies calls before it saves or moves.
 * In-process tests drive TdmSource and its datasets directly, then read the catalogue back through
 * queryColumn. The verb tests first close the catalogue, run the command-line program as a
 * separate process through runCli, and then open the catalogue again to read what it stored.
 */
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"

#include <QProcess>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// A catalogue with three disks: disk 1 holds "Alpha" (10, with one role) and "Beta" (11), disk 2 is
// empty, disk 3 holds "Delta" (12). Three actors are known.
struct Fixture
{
    // Declared first, so it is constructed before path and dm and destroyed after both.
    TestEnv env;
    QString path;
    TdmSource dm;

    Fixture()
    {
        path = env.newCatalogue();
        {
            // The inner block ends this connection's lifetime before dm opens the same file.
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Holidays'), "
                                   "(2, 2, 'Empty disk'), (3, 3, 'Third')"));
            // Only Alpha has a Company and a Producer, so each of those lists opens with one name;
            // Beta's empty fields are the ones listFollowsSavedMovies later fills.
            db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Company, Producer) VALUES "
                                   "(10, 1, 'Alpha', 'Lenfilm', 'Ryazanov'), (11, 1, 'Beta', NULL, NULL), "
                                   "(12, 3, 'Delta', NULL, NULL)"));
            // The Cyrillic capital lets a row of addActor_data find a known actor typed in lower
            // case.
            db.exec(QStringLiteral("INSERT INTO Actors (Name) VALUES ('Known Actor'), ('Playing Actor'), "
                                   "('Бондарчук')"));
            // The only role in the catalogue: it makes Playing Actor a duplicate on movie 10, the
            // movie the datasets open on.
            db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (10, 'Playing Actor', 'Hero')"));
        }
        dm.openCatalogue(path);
    }

    // The first value of the first row as a number; an empty result makes value(0) an empty text,
    // which toInt turns into 0.
    int count(const QString& sql) { return dm.queryColumn(sql).value(0).toInt(); }
    int actors() { return count(QStringLiteral("SELECT COUNT(*) FROM Actors")); }
    int rolesOf(int movie) { return count(QStringLiteral("SELECT COUNT(*) FROM Roles WHERE IDFilms = %1").arg(movie)); }
    QString movieField(int movie, const QString& field)
    {
        // Cast to text so a number compares as it is written, e.g. IdDisk as "1" and LengthFilm as
        // "01:32:15"; the tests compare a column left NULL with an empty text.
        return dm.queryColumn(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Films WHERE Id = %2").arg(field).arg(movie)).value(0);
    }
};

// Runs reelnook-cli; returns its exit code, with its output.
int runCli(const QStringList& args, QString* out = nullptr, QString* err = nullptr)
{
    QProcess p;
    // RN_CLI is a path fixed at compile time; the program gets exactly the arguments given, with
    // no shell in between.
    p.start(QStringLiteral(RN_CLI), args);
    // A timeout of -1 waits as long as the program runs; a program that cannot be started or
    // waited for gives -1.
    if (!p.waitForFinished(-1))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash also gives -1, so it can never pass for exit code 0 or 1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// "Add actor", the lists that follow saved movies, finding a movie by Id, the command-line verbs, and
// typed text that editors hand to the movie before it is saved.
class TestMovieOps : public QObject
{
    Q_OBJECT

private slots:
    void addActor_data();
    void addActor();
    void addActorSavesNewMovieFirst_data();
    void addActorSavesNewMovieFirst();
    void addActorOnDiskWithoutMovie();
    void addActorNameTooLong();
    void listFollowsSavedMovies_data();
    void listFollowsSavedMovies();
    void locateMovie_data();
    void locateMovie();
    void editMovieVerb_data();
    void editMovieVerb();
    void addActorVerb();
    void recordUpdaterStoresBeforeSave();
    void recordUpdaterRefusalKeepsEditing();
    void recordUpdaterOfDestroyedEditorDropped();
};

void TestMovieOps::addActor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("actorAdded");
    QTest::addColumn<bool>("roleAdded");
    QTest::addColumn<int>("actorsAfter");
    QTest::addColumn<int>("rolesAfter");
    QTest::addColumn<QString>("roleName"); // the NameAct of the new role

    // before: 3 actors, movie 10 has 1 role
    QTest::newRow("new actor") << "New Actor" << true << true << 4 << 2 << "New Actor";
    // A known actor gets a role on movie 10 but no new Actors row.
    QTest::newRow("known actor") << "Known Actor" << false << true << 3 << 2 << "Known Actor";
    // Playing Actor already has a role on movie 10, so this name and its other-case spelling add
    // nothing: the match ignores case.
    QTest::newRow("already plays here") << "Playing Actor" << false << false << 3 << 1 << "";
    QTest::newRow("already plays, other case") << "playing ACTOR" << false << false << 3 << 1 << "";
    // The known actor is stored in capitals; roleName gives the spelling as typed, which is what
    // the new role's NameAct is located by.
    QTest::newRow("known, Cyrillic other case") << "бондарчук" << false << true << 3 << 2 << "бондарчук";
    // The blanks are trimmed before the name is looked up and stored, so the actor counts as new
    // and the role carries the trimmed name.
    QTest::newRow("blanks around the name") << "  New Actor  " << true << true << 4 << 2 << "New Actor";
    QTest::newRow("quote in the name") << "O'Brien" << true << true << 4 << 2 << "O'Brien";
    // A name of blanks trims to nothing and adds neither an actor nor a role.
    QTest::newRow("blank") << "   " << false << false << 3 << 1 << "";
}

void TestMovieOps::addActor()
{
    QFETCH(QString, name);
    QFETCH(bool, actorAdded);
    QFETCH(bool, roleAdded);
    QFETCH(int, actorsAfter);
    QFETCH(int, rolesAfter);
    QFETCH(QString, roleName);

    Fixture f;
    // The fixture's movie grid opens on Alpha (10), the movie AddActor gives the role to.
    QCOMPARE(f.dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt(), 10);
    const AddActorResult r = AddActor(f.dm, name);
    QCOMPARE(r.actorAdded, actorAdded);
    QCOMPARE(r.roleAdded, roleAdded);
    QCOMPARE(f.actors(), actorsAfter);
    QCOMPARE(f.rolesOf(10), rolesAfter);
    // Beta must stay without roles: the role went to the current movie and no other.
    QCOMPARE(f.rolesOf(11), 0);
    if (roleAdded) {
        // the role is saved and shown among the current movie's roles
        QVERIFY(!f.dm.tbRoles->isEditing());
        QVERIFY(f.dm.tbRoles->locate(QStringLiteral("NameAct"), roleName));
        QCOMPARE(f.dm.tbRoles->fieldText(QStringLiteral("LName")).toLower(), roleName.toLower());
    }
    // The one Actors row beyond the fixture's three must be the trimmed name.
    if (actorAdded)
        QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT Name FROM Actors WHERE Name NOT IN "
                                                 "('Known Actor', 'Playing Actor', 'Бондарчук')")),
                 QStringList{name.trimmed()});
}

void TestMovieOps::addActorSavesNewMovieFirst_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("titled new movie") << "Gamma";
    QTest::newRow("untitled new movie") << "";
}

void TestMovieOps::addActorSavesNewMovieFirst()
{
    QFETCH(QString, title);
    Fixture f;
    // An unsaved row on disk 1, the disk the grid opens on; the untitled row leaves NameMain
    // unset.
    f.dm.tbMovies->insert();
    if (!title.isEmpty())
        f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), title);

    // AddActor has to post the new movie first, since the role needs the movie's Id.
    const AddActorResult r = AddActor(f.dm, QStringLiteral("New Actor"));
    QVERIFY(r.roleAdded);
    // Browse shows the movie was saved rather than left in insert.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    const QVariant id = f.dm.tbMovies->fieldValue(QStringLiteral("Id"));
    QVERIFY(!id.isNull());
    QCOMPARE(f.movieField(id.toInt(), QStringLiteral("NameMain")), title);
    // The new movie belongs to the disk that was current.
    QCOMPARE(f.movieField(id.toInt(), QStringLiteral("IdDisk")), QStringLiteral("1"));
    QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct = 'New Actor'")),
             QStringList{id.toString()});
}

void TestMovieOps::addActorOnDiskWithoutMovie()
{
    Fixture f;
    // Disk 2 holds no movie, so moving to it leaves tbMovies empty.
    QVERIFY(f.dm.tbDisks->locate(QStringLiteral("Id"), 2));
    QVERIFY(f.dm.tbMovies->isEmpty());
    const int roles = f.count(QStringLiteral("SELECT COUNT(*) FROM Roles"));
    try {
        AddActor(f.dm, QStringLiteral("Lonely Actor"));
        QFAIL("adding a role without a movie must fail");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("Lonely Actor")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("no movie")), qPrintable(e.message()));
    }
    // The actor is stored before the missing movie stops the add, and it stays: one Lonely Actor
    // row, while Roles keeps its count.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Actors WHERE Name = 'Lonely Actor'")), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Roles")), roles);
    QVERIFY(!f.dm.tbActors->isEditing());
    QVERIFY(!f.dm.tbRoles->isEditing());
    QVERIFY(f.dm.tbMovies->isEmpty());
}

void TestMovieOps::addActorNameTooLong()
{
    Fixture f;
    const int actors = f.actors();
    // 51 letters is refused with an Error; the same add with 50 letters is taken at the end of
    // this test.
    QVERIFY_THROWS_EXCEPTION(Error, AddActor(f.dm, QString(51, QLatin1Char('a'))));
    // the half-made actor row is dropped, so the next save does not trip over it
    QVERIFY(!f.dm.tbActors->isEditing());
    // The dataset's rows and the table agree on the count, so no unsaved actor row is left behind.
    QCOMPARE(f.dm.tbActors->recordCount(), actors);
    QCOMPARE(f.actors(), actors);
    // A 50-letter name passes, so the refusal left nothing that blocks the next add.
    QVERIFY(AddActor(f.dm, QString(50, QLatin1Char('a'))).roleAdded);
}

void TestMovieOps::listFollowsSavedMovies_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("before"); // the list as a catalogue opens
    // Row names are the editor's labels; field is the Films column behind each.
    QTest::newRow("Production") << "Company" << QStringList{QStringLiteral("Lenfilm")};
    QTest::newRow("Director") << "Producer" << QStringList{QStringLiteral("Ryazanov")};
}

void TestMovieOps::listFollowsSavedMovies()
{
    QFETCH(QString, field);
    QFETCH(QStringList, before);
    Fixture f;
    const bool company = field == QLatin1String("Company");
    // The statement that fills each list; as the catalogue opens it gives Alpha's one name.
    const QString sql = company ? CompanyListSql() : ProducerListSql();
    QCOMPARE(f.dm.queryColumn(sql), before);

    // the editor's answer to the notification: refill the list
    QStringList list = before;
    int refills = 0;
    // Each notification is counted and the list is read again with the same statement.
    auto refill = [&] {
        ++refills;
        list = f.dm.queryColumn(sql);
    };
    if (company)
        connect(&f.dm, &TdmSource::OnCompanyChanged, this, refill);
    else
        connect(&f.dm, &TdmSource::OnProducerChanged, this, refill);

    TDataSet* movies = f.dm.tbMovies;
    // Beta, whose Company and Producer are empty, so the new name adds a second entry.
    QVERIFY(movies->locate(QStringLiteral("Id"), 11));
    movies->edit();
    movies->setFieldValue(field, QStringLiteral("New Name"));
    movies->post();
    // Exactly one notification for a save that changed the field.
    QCOMPARE(refills, 1);
    QStringList expected = before + QStringList{QStringLiteral("New Name")};
    // Both are sorted, since the test does not fix the order in which the list statement returns
    // names.
    list.sort();
    expected.sort();
    QCOMPARE(list, expected);

    // a save that leaves the field alone does not refill
    movies->edit();
    movies->setFieldValue(QStringLiteral("NameAlt"), QStringLiteral("Other"));
    movies->post();
    QCOMPARE(refills, 1);
}

void TestMovieOps::locateMovie_data()
{
    QTest::addColumn<int>("movie");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("title");
    // Beta sits on disk 1, the disk already current; Delta needs a move to disk 3.
    QTest::newRow("second movie of the first disk") << 11 << true << 1 << "Beta";
    QTest::newRow("movie of another disk") << 12 << true << 3 << "Delta";
    // A miss returns false and leaves disk 1 and Alpha current, as the fixture opened them.
    QTest::newRow("no such movie") << 999 << false << 1 << "Alpha";
}

void TestMovieOps::locateMovie()
{
    QFETCH(int, movie);
    QFETCH(bool, found);
    QFETCH(int, disk);
    QFETCH(QString, title);
    Fixture f;
    QCOMPARE(LocateMovie(f.dm, movie), found);
    QCOMPARE(f.dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt(), disk);
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("NameMain")), title);
}

void TestMovieOps::editMovieVerb_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored"); // the column's text in the catalogue afterwards
    QTest::addColumn<QString>("errorPart");

    // Each row edits movie 11 (Beta); stored is that column's text afterwards, and errorPart must
    // appear in the error output.
    QTest::newRow("year") << QStringList{QStringLiteral("--YearCreate"), QStringLiteral("1999")} << 0
                          << "YearCreate" << "1999" << "";
    // A bad year refuses the whole edit: the valid NameAlt given in the same call is not stored
    // either, and the exit code is 1.
    QTest::newRow("letters in the year")
        << QStringList{QStringLiteral("--NameAlt"), QStringLiteral("X"), QStringLiteral("--YearCreate"),
                       QStringLiteral("19a5")}
        << 1 << "NameAlt" << "" << "19a5";
    // Hours written with one digit are stored with two.
    QTest::newRow("running time") << QStringList{QStringLiteral("--LengthFilm=1:32:15")} << 0 << "LengthFilm"
                                  << "01:32:15" << "";
    // Eleven characters in FormatFilm are refused, with the column named in the error.
    QTest::newRow("text too long") << QStringList{QStringLiteral("--FormatFilm"), QStringLiteral("12345678901")} << 1
                                   << "FormatFilm" << "" << "FormatFilm";
    // An unknown option makes the program exit with 1 and name the option; Beta's title is
    // untouched.
    QTest::newRow("unknown column") << QStringList{QStringLiteral("--Nonsense"), QStringLiteral("1")} << 1
                                    << "NameMain" << "Beta" << "--Nonsense";
    // A text field takes tabs and line breaks, and no other control character.
    QTest::newRow("tab and line breaks")
        << QStringList{QStringLiteral("--Info"), QStringLiteral("one\ttwo\r\nthree\nfour")} << 0 << "Info"
        << "one\ttwo\r\nthree\nfour" << "";
    // The literal is split after \x01 because a \x escape takes every hex digit that follows:
    // "\x01b" would be the single character 0x1B. The error names the character as U+0001.
    QTest::newRow("control character") << QStringList{QStringLiteral("--NameAlt"), QString::fromUtf8("a\x01" "b")} << 1
                                       << "NameAlt" << "" << "U+0001";
    QTest::newRow("escape character") << QStringList{QStringLiteral("--Info"), QString::fromUtf8("\x1b[31mred")} << 1
                                      << "Info" << "" << "U+001B";
}

void TestMovieOps::editMovieVerb()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, errorPart);
    Fixture f;
    // The catalogue is closed while the other process writes the file, and opened again afterwards
    // to read the result.
    f.dm.closeCatalogue();
    QString err;
    QCOMPARE(runCli(QStringList{QStringLiteral("edit-movie"), f.path, QStringLiteral("11")} + options, nullptr, &err),
             exitCode);
    if (!errorPart.isEmpty())
        QVERIFY2(err.contains(errorPart), qPrintable(err));
    f.dm.openCatalogue(f.path);
    QCOMPARE(f.movieField(11, field), stored);
}

void TestMovieOps::addActorVerb()
{
    Fixture f;
    f.dm.closeCatalogue();
    // Movie 12 (Delta) has no roles; Known Actor already exists in Actors.
    const QStringList args{QStringLiteral("add-actor"), f.path, QStringLiteral("12"), QStringLiteral("Known Actor")};
    QString out;
    QCOMPARE(runCli(args, &out), 0);
    // Standard output is one tab-separated line each for the actor and the role.
    QCOMPARE(out, QStringLiteral("actor\tknown\nrole\tadded\n"));
    QCOMPARE(runCli(args, &out), 0);
    // A second run finds the role already there and still exits with 0.
    QCOMPARE(out, QStringLiteral("actor\tknown\nrole\texists\n"));
    QString err;
    // No movie has Id 999: exit code 1, and the error names the Id.
    QCOMPARE(runCli({QStringLiteral("add-actor"), f.path, QStringLiteral("999"), QStringLiteral("A")}, nullptr, &err),
             1);
    QVERIFY2(err.contains(QLatin1String("999")), qPrintable(err));
    f.dm.openCatalogue(f.path);
    // The two runs left exactly one role on movie 12.
    QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT NameAct FROM Roles WHERE IDFilms = 12")),
             QStringList{QStringLiteral("Known Actor")});
}

void TestMovieOps::recordUpdaterStoresBeforeSave()
{
    Fixture f;
    TDataSet* movies = f.dm.tbMovies;
    QObject editor;
    QString typed; // text an editor holds and has not stored yet
    // Registered under editor; when the dataset calls it, it copies the pending text into NameAlt
    // of the row being saved.
    movies->addRecordUpdater(&editor, [&] {
        if (!typed.isEmpty())
            movies->setFieldValue(QStringLiteral("NameAlt"), typed);
        // Cleared so each typed text is stored only once.
        typed.clear();
    });
    // saved by post, and by moving to another row (which drops an unmodified row otherwise)
    movies->edit();
    typed = QStringLiteral("Typed 1");
    movies->post();
    QCOMPARE(f.movieField(10, QStringLiteral("NameAlt")), QStringLiteral("Typed 1"));
    movies->edit();
    typed = QStringLiteral("Typed 2");
    // Moving on with text pending stores it on movie 10 before the move.
    movies->next();
    QCOMPARE(f.movieField(10, QStringLiteral("NameAlt")), QStringLiteral("Typed 2"));
}

void TestMovieOps::recordUpdaterRefusalKeepsEditing()
{
    Fixture f;
    TDataSet* movies = f.dm.tbMovies;
    QObject editor;
    // This updater writes a year with letters, so every save attempt fails inside it.
    movies->addRecordUpdater(&editor, [&] { movies->setFieldValue(QStringLiteral("YearCreate"), QStringLiteral("19a5")); });
    movies->edit();
    movies->setFieldValue(QStringLiteral("NameAlt"), QStringLiteral("Kept"));
    // The refused post leaves the row in Edit, so the typed NameAlt is not lost.
    QVERIFY_THROWS_EXCEPTION(Error, movies->post());
    QCOMPARE(movies->state(), DataSetState::Edit);
    // Moving on needs a save too, so it is refused the same way and the grid stays on Alpha.
    QVERIFY_THROWS_EXCEPTION(Error, movies->next());
    QCOMPARE(movies->state(), DataSetState::Edit);
    QCOMPARE(movies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Alpha"));
    QCOMPARE(movies->fieldText(QStringLiteral("NameAlt")), QStringLiteral("Kept"));
    // Nothing reached the catalogue: movie 10's NameAlt is still empty.
    QCOMPARE(f.movieField(10, QStringLiteral("NameAlt")), QString());
}

void TestMovieOps::recordUpdaterOfDestroyedEditorDropped()
{
    Fixture f;
    TDataSet* movies = f.dm.tbMovies;
    int calls = 0;
    {
        QObject editor;
        // The updater lives only as long as editor; inside this block the post calls it once.
        movies->addRecordUpdater(&editor, [&] { ++calls; });
        movies->edit();
        movies->post();
        QCOMPARE(calls, 1);
    }
    // editor is gone, so this save no longer calls its updater.
    movies->edit();
    movies->post();
    QCOMPARE(calls, 1);
    QObject kept;
    movies->addRecordUpdater(&kept, [&] { ++calls; });
    // removeRecordUpdaters drops the updaters of an owner that is still alive.
    movies->removeRecordUpdaters(&kept);
    movies->edit();
    movies->post();
    QCOMPARE(calls, 1);
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this file.
QTEST_GUILESS_MAIN(TestMovieOps)
#include "test_movieops.moc"
