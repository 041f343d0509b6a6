/*
 * Tests the reelnook-cli tool from the outside, the way a script would use it. Most slots build a
 * fresh TestEnv and often seed a catalogue directly through Database. They then run the tool with
 * test::runCli and check its exit code, stdout and stderr. Many finish by reopening the catalogue
 * to confirm what was or was not written. Each data-driven slot has a _data method that adds named
 * rows, and its body fetches them and swaps the placeholder "CAT" for the real catalogue path
 * before running. The anonymous-namespace helpers parse JSON output, count table rows, read whole
 * files for byte comparison, and scan output for characters a terminal would act on.
 */
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "helpers/otherprogram.h"
#include "helpers/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::OtherProgram;
using reelnook::test::TestEnv;

namespace {

using Run = test::CliRun;

// Parses the captured stdout as one JSON document and returns its top-level array. On a parse
// error it logs the raw output and still returns doc.array(), which is then empty, so a following
// size check fails with a readable count instead of indexing garbage.
QJsonArray jsonRows(const Run& r)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", qPrintable(r.out));
    return doc.array();
}

// Counts the rows of a table in a catalogue opened read-only, so the check itself cannot write to
// the file under test. Yields -1 when no row comes back, a value no real count can equal.
qint64 count(const QString& catalogue, const QString& table)
{
    Database db;
    db.open(catalogue, Database::OpenMode::ReadOnly);
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + table, false);
    return st.step() ? st.int64(0) : -1;
}

// Reads a whole file for byte-for-byte comparison, giving an empty array when the file cannot be
// opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first character of text a terminal would act on (a control character, a mark that reorders text)
// other than those in allowed; empty when there is none.
QString firstUnsafe(const QString& text, const QString& allowed)
{
    // toUcs4 joins surrogate pairs, so a character above U+FFFF is tested as one code point rather
    // than as two halves.
    for (const char32_t c : QStringView(text).toUcs4()) {
        // allowed is held as UTF-16 units, so only code points below U+10000 can be exempted;
        // callers pass "\n" or "\n\t" so that line breaks, and tabs where they separate columns,
        // are not reported.
        if (c < 0x10000 && allowed.contains(QChar(char16_t(c))))
            continue;
        // Reports C0 controls below U+0020, DEL and the C1 range U+007F to U+009F, the Arabic
        // letter mark, the left-to-right and right-to-left marks, the embeddings and overrides
        // U+202A to U+202E, and the isolates U+2066 to U+2069. For ESC (27) the result is
        // "U+001b": arg pads to four hex digits in lower case.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    // An empty result means the text holds nothing a terminal would act on; callers test isEmpty.
    return {};
}

} // namespace

// reelnook-cli as scripts use it: results on stdout, errors on stderr with a non-zero exit code.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void createAndList();
    void addDisksAndMovies();
    void lendAndReturn();
    void referenceListValues();
    // QtTest runs each _data slot first and then calls the slot of the same name once per row it
    // added.
    void diskFilters_data();
    void diskFilters();
    void errors_data();
    void errors();
    void storedTextShownSafely_data();
    void storedTextShownSafely();
    void readOnlyCatalogue_data();
    void readOnlyCatalogue();
    void listsWhileAnotherProgramWrites();
    void applyMediaInfoRefusals_data();
    void applyMediaInfoRefusals();
    void applyMediaInfoNameOfAnyBytes();
    void mediaInfoOfADamagedFile();
};

// "create NAME" makes NAME.rnk in the environment's base folder and prints its full path. The new
// file must equal the template byte for byte, and a second create of the same name is refused.
void TestCli::createAndList()
{
    TestEnv env;
    Run made = test::runCli(env, {QStringLiteral("create"), QStringLiteral("home")});
    QCOMPARE(made.code, 0);
    const QString path = env.baseFolder() + QStringLiteral("home.rnk");
    QCOMPARE(made.out.trimmed(), path);
    // A fresh catalogue is an exact copy of the RN_TEMPLATE file, not a schema built up step by
    // step.
    QVERIFY(readAll(path) == readAll(QStringLiteral(RN_TEMPLATE)));

    // The "catalogues" verb finds the new file and reports its name without the .rnk suffix along
    // with its full path.
    Run listed = test::runCli(env, {QStringLiteral("catalogues"), QStringLiteral("--json")});
    QCOMPARE(listed.code, 0);
    const QJsonArray rows = jsonRows(listed);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][QLatin1String("name")].toString(), QStringLiteral("home"));
    QCOMPARE(rows[0][QLatin1String("file")].toString(), path);

    // A second "create" of the same name leaves the first catalogue alone.
    QCOMPARE(test::runCli(env, {QStringLiteral("add-disk"), QStringLiteral("home"), QStringLiteral("--Name"),
                       QStringLiteral("keep")}).code,
             0);
    // The disk added just before gives the file content that differs from the template, so an
    // overwrite by the second create would change these bytes.
    const QByteArray before = readAll(path);
    Run again = test::runCli(env, {QStringLiteral("create"), QStringLiteral("home")});
    QVERIFY(again.code != 0);
    QVERIFY2(again.err.contains(QLatin1String("exists")), qPrintable(again.err));
    // A refused command prints nothing on stdout, so a script that captures stdout gets no path.
    QCOMPARE(again.out, QString());
    QVERIFY(readAll(path) == before);
}

// add-disk and add-movie print the id of the new row, and the "disks" and "movies" verbs read the
// rows back as JSON. Non-ASCII text and an apostrophe in values must survive the round trip.
void TestCli::addDisksAndMovies()
{
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    Run disk = test::runCli(env, {QStringLiteral("add-disk"), QStringLiteral("films"), QStringLiteral("--Number"),
                         QStringLiteral("3"), QStringLiteral("--Name"), QStringLiteral("Ёжик в тумане"),
                         QStringLiteral("--Category"), QStringLiteral("Kid's"), QStringLiteral("--TypeDisk"),
                         QStringLiteral("DVD-9")});
    QCOMPARE(disk.code, 0);
    // The only output of add-disk is the new id; a non-numeric answer turns into 0 and fails the
    // next check.
    const QString diskId = disk.out.trimmed();
    QVERIFY(diskId.toInt() > 0);
    // The catalogue is named here by its file path instead of its name; both forms must be
    // accepted.
    QCOMPARE(test::runCli(env, {QStringLiteral("add-disk"), cat, QStringLiteral("--Number"), QStringLiteral("1")}).code, 0);

    Run movie = test::runCli(env, {QStringLiteral("add-movie"), QStringLiteral("films"), QStringLiteral("--disk"), diskId,
                          QStringLiteral("--NameMain"), QStringLiteral("Ёжик"), QStringLiteral("--YearCreate"),
                          QStringLiteral("1975"), QStringLiteral("--LengthFilm"), QStringLiteral("0:10:30")});
    QCOMPARE(movie.code, 0);
    QVERIFY(movie.out.trimmed().toInt() > 0);

    Run disks = test::runCli(env, {QStringLiteral("disks"), QStringLiteral("films"), QStringLiteral("--json")});
    QCOMPARE(disks.code, 0);
    const QJsonArray d = jsonRows(disks);
    QCOMPARE(d.size(), 2);
    // Disks come back ordered by Number: the disk numbered 1, added second, is row 0, and the disk
    // numbered 3 is row 1.
    QCOMPARE(d[0][QLatin1String("Number")].toInt(), 1); // in the order of their numbers
    QCOMPARE(d[1][QLatin1String("Name")].toString(), QStringLiteral("Ёжик в тумане"));
    QCOMPARE(d[1][QLatin1String("Category")].toString(), QStringLiteral("Kid's"));

    Run movies = test::runCli(env, {QStringLiteral("movies"), QStringLiteral("films"), QStringLiteral("--disk"), diskId,
                           QStringLiteral("--json")});
    QCOMPARE(movies.code, 0);
    const QJsonArray m = jsonRows(movies);
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0][QLatin1String("NameMain")].toString(), QStringLiteral("Ёжик"));
    QCOMPARE(m[0][QLatin1String("YearCreate")].toInt(), 1975);
    // The length given as "0:10:30" is read back padded as "00:10:30", so the tool normalizes
    // durations instead of storing the typed text.
    QCOMPARE(m[0][QLatin1String("LengthFilm")].toString(), QStringLiteral("00:10:30"));
    QCOMPARE(m[0][QLatin1String("IdDisk")].toInt(), diskId.toInt());
}

// Lending a disk records the borrower and a loan time, and returning it clears both. A second
// return of the same disk is refused.
void TestCli::lendAndReturn()
{
    TestEnv env;
    env.newCatalogue(QStringLiteral("films"));
    const QString id = test::runCli(env, {QStringLiteral("add-disk"), QStringLiteral("films"), QStringLiteral("--Number"),
                                 QStringLiteral("1")})
                           .out.trimmed();
    // DateOfLoan is read back with whole seconds only, so the lower bound starts a second early.
    // For example, a start at 12:00:00.700 gives a bound of 11:59:59.700, and a loan at
    // 12:00:00.900 stored as 12:00:00 still falls inside the bounds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(test::runCli(env, {QStringLiteral("lend"), QStringLiteral("films"), id, QStringLiteral("Ann")}).code, 0);
    const QDateTime after = QDateTime::currentDateTime();

    Run out = test::runCli(env, {QStringLiteral("disks"), QStringLiteral("films"), QStringLiteral("--given-out"),
                        QStringLiteral("--json")});
    QCOMPARE(out.code, 0);
    const QJsonArray rows = jsonRows(out);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][QLatin1String("Family")].toString(), QStringLiteral("Ann"));
    // The stored time is parsed in the exact text form the tool writes; any other form gives an
    // invalid QDateTime, which fails the range check.
    const QDateTime since =
        QDateTime::fromString(rows[0][QLatin1String("DateOfLoan")].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(since >= before && since <= after, qPrintable(since.toString()));

    QCOMPARE(test::runCli(env, {QStringLiteral("return"), QStringLiteral("films"), id}).code, 0);
    const QJsonArray home = jsonRows(test::runCli(env, {QStringLiteral("disks"), QStringLiteral("films"),
                                               QStringLiteral("--on-hand"), QStringLiteral("--json")}));
    QCOMPARE(home.size(), 1);
    // After a return, the borrower and the date come out as JSON null, not as empty strings.
    QVERIFY(home[0][QLatin1String("Family")].isNull());
    QVERIFY(home[0][QLatin1String("DateOfLoan")].isNull());

    // Returning a disk that is not lent is an error with a non-zero exit code, not a silent no-op.
    Run twice = test::runCli(env, {QStringLiteral("return"), QStringLiteral("films"), id});
    QVERIFY(twice.code != 0);
    QVERIFY2(twice.err.contains(QLatin1String("not lent")), qPrintable(twice.err));
}

// The lists are edited through the same rules as in the window; a renamed value is renamed in the disks.
void TestCli::referenceListValues()
{
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    // Runs "values --json" for one list and collects its strings. Output that does not parse gives
    // an empty list, which fails the comparisons that follow.
    const auto values = [&](const QString& list) {
        Run r = test::runCli(env, {QStringLiteral("values"), cat, list, QStringLiteral("--json")});
        QStringList v;
        for (const QJsonValue& x : QJsonDocument::fromJson(r.out.toUtf8()).array())
            v << x.toString();
        return v;
    };
    QCOMPARE(test::runCli(env, {QStringLiteral("add-value"), cat, QStringLiteral("friends"), QStringLiteral("Olga")}).code, 0);
    QCOMPARE(values(QStringLiteral("friends")), QStringList{QStringLiteral("Olga")});

    // A new catalogue already offers "Movies" as a category, so a disk can use it without adding
    // it first.
    QVERIFY(values(QStringLiteral("categories")).contains(QStringLiteral("Movies")));
    QCOMPARE(test::runCli(env, {QStringLiteral("add-disk"), cat, QStringLiteral("--Category"), QStringLiteral("Movies")}).code, 0);
    QCOMPARE(test::runCli(env, {QStringLiteral("rename-value"), cat, QStringLiteral("categories"), QStringLiteral("Movies"),
                                QStringLiteral("Films")})
                 .code,
             0);
    QVERIFY(values(QStringLiteral("categories")).contains(QStringLiteral("Films")));
    QVERIFY(!values(QStringLiteral("categories")).contains(QStringLiteral("Movies")));
    // The disk that had the category has it under its new name.
    QCOMPARE(jsonRows(test::runCli(env, {QStringLiteral("disks"), cat, QStringLiteral("--json")}))[0][QLatin1String("Category")]
                 .toString(),
             QStringLiteral("Films"));

    // Every type but the last can go; the last stays, and the command says why.
    QStringList types = values(QStringLiteral("types"));
    // At least two types are needed, or the loop below would delete nothing and test only the
    // refusal.
    QVERIFY(types.size() > 1);
    // The bound i + 1 < size deletes every type except the last. With three types, for example, it
    // deletes types[0] and types[1].
    for (int i = 0; i + 1 < types.size(); ++i)
        QCOMPARE(test::runCli(env, {QStringLiteral("delete-value"), cat, QStringLiteral("types"), types[i]}).code, 0);
    Run last = test::runCli(env, {QStringLiteral("delete-value"), cat, QStringLiteral("types"), types.last()});
    // Refusal gives a positive exit code, 1 for a failed verb according to errors().
    QVERIFY(last.code > 0);
    QVERIFY2(last.err.contains(QStringLiteral("last value")), qPrintable(last.err));
    // The refused delete leaves the list exactly as it was, holding only the last type.
    QCOMPARE(values(QStringLiteral("types")), QStringList{types.last()});
}

// Each row gives extra options for "disks" and the disk Numbers expected back, in order, from the
// four disks that diskFilters seeds.
void TestCli::diskFilters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("numbers");

    // With no filter, all four disks come back sorted by Number even though they were inserted in
    // the order 4, 2, 1, 3.
    QTest::newRow("no filter") << QStringList() << QList<int>{1, 2, 3, 4};
    QTest::newRow("category with a quote") << QStringList{QStringLiteral("--category"), QStringLiteral("Kid's")}
                                           << QList<int>{1, 2};
    QTest::newRow("type") << QStringList{QStringLiteral("--type"), QStringLiteral("DVD-9")} << QList<int>{1, 3};
    // "Given out" means a non-null Family: disk 2 is lent to Ann and disk 3 to Bob. "On hand" is
    // the rest, disks 1 and 4.
    QTest::newRow("given out") << QStringList{QStringLiteral("--given-out")} << QList<int>{2, 3};
    QTest::newRow("on hand") << QStringList{QStringLiteral("--on-hand")} << QList<int>{1, 4};
    // The filters combine as AND, the values match regardless of case, and the --category=VALUE
    // form is accepted. Disk 1 is the only disk that is on hand, DVD-9 and Kid's.
    QTest::newRow("all three")
        << QStringList{QStringLiteral("--on-hand"), QStringLiteral("--type"), QStringLiteral("dvd-9"),
                       QStringLiteral("--category=KID'S")}
        << QList<int>{1};
}

void TestCli::diskFilters()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, numbers);
    TestEnv env;
    {
        // The braces end db's scope before the tool is started on the same file.
        Database db;
        db.open(env.newCatalogue(QStringLiteral("films")));
        // The single quote in Kid's is doubled inside the SQL literal. The filter value on the
        // command line carries it plainly, so the tool must handle the quote itself.
        db.exec(QStringLiteral("INSERT INTO Disks (Number, Category, TypeDisk, Family) VALUES "
                               "(4, 'Movies', 'CD', NULL), (2, 'Kid''s', 'CD', 'Ann'),"
                               "(1, 'Kid''s', 'DVD-9', NULL), (3, 'Movies', 'DVD-9', 'Bob')"));
    }
    // The row's options are appended after --json, so the filters and --json may come in any
    // order.
    Run r = test::runCli(env, QStringList{QStringLiteral("disks"), QStringLiteral("films"), QStringLiteral("--json")} + options);
    QCOMPARE(r.code, 0);
    QList<int> got;
    for (const QJsonValue& row : jsonRows(r))
        got << row[QLatin1String("Number")].toInt();
    QCOMPARE(got, numbers);
}

void TestCli::errors_data()
{
    QTest::addColumn<QStringList>("args"); // "CAT" stands for the catalogue
    QTest::addColumn<QString>("message");  // part of what stderr says (stdout for a success); "CAT" as in args
    QTest::addColumn<int>("code");         // the documented exit code

    const QString cat = QStringLiteral("CAT");
    // A 101-character value, used by the rows that expect a "too long" refusal.
    const QString tooLong(101, QLatin1Char('x'));
    QTest::newRow("unknown verb") << QStringList{QStringLiteral("frobnicate")} << QStringLiteral("unknown verb") << 2;
    QTest::newRow("text too long")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Name"), tooLong} << QStringLiteral("too long") << 1;
    QTest::newRow("letters in a number")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Number"), QStringLiteral("12a")}
        << QStringLiteral("whole number") << 1;
    QTest::newRow("not a date")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--DateOfLoan"), QStringLiteral("soon")}
        << QStringLiteral("date") << 1;
    QTest::newRow("unknown column")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Colour"), QStringLiteral("red")}
        << QStringLiteral("unknown option") << 1;
    // The "first movie" rows add a movie without --disk. The comment on errors() says such a
    // refusal must not leave behind the disk made for it, and the zero counts in errors() check
    // that.
    QTest::newRow("first movie, letters in a number")
        << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--NameMain"), QStringLiteral("x"),
                       QStringLiteral("--YearCreate"), QStringLiteral("nineteen")}
        << QStringLiteral("whole number") << 1;
    QTest::newRow("first movie, title too long")
        << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--NameMain"), tooLong}
        << QStringLiteral("too long") << 1;
    QTest::newRow("first movie, unknown column")
        << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--Title"), QStringLiteral("x")}
        << QStringLiteral("unknown option") << 1;
    QTest::newRow("movie on a missing disk")
        << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--disk"), QStringLiteral("99")}
        << QStringLiteral("no disk") << 1;
    QTest::newRow("lend a missing disk")
        << QStringList{QStringLiteral("lend"), cat, QStringLiteral("99"), QStringLiteral("Ann")}
        << QStringLiteral("no disk") << 1;
    QTest::newRow("both loan filters")
        << QStringList{QStringLiteral("disks"), cat, QStringLiteral("--given-out"), QStringLiteral("--on-hand")}
        << QStringLiteral("exclude") << 1;
    // The catalogue is named by its bare name, and the message names the file that name was turned
    // into.
    QTest::newRow("missing catalogue")
        << QStringList{QStringLiteral("disks"), QStringLiteral("nothere")} << QStringLiteral("nothere.rnk") << 1;
    // Each list checks its values against its own column's limit; for types, the column "Name"
    // allows at most 10 characters.
    QTest::newRow("list value too long for its column")
        << QStringList{QStringLiteral("add-value"), cat, QStringLiteral("types"), QStringLiteral("Blu-ray 100GB")}
        << QStringLiteral("\"Blu-ray 100GB\" is too long for the field \"Name\": at most 10 characters") << 1;
    QTest::newRow("unknown list")
        << QStringList{QStringLiteral("values"), cat, QStringLiteral("colours")} << QStringLiteral("no list \"colours\"") << 1;
    QTest::newRow("rename a value the list lacks")
        << QStringList{QStringLiteral("rename-value"), cat, QStringLiteral("genres"), QStringLiteral("Nope"),
                       QStringLiteral("Yes")}
        << QStringLiteral("\"Nope\" is not in the list") << 1;
    QTest::newRow("delete a value the list lacks")
        << QStringList{QStringLiteral("delete-value"), cat, QStringLiteral("friends"), QStringLiteral("Ann")}
        << QStringLiteral("\"Ann\" is not in the list") << 1;
    QTest::newRow("empty list value")
        << QStringList{QStringLiteral("add-value"), cat, QStringLiteral("genres"), QString()}
        << QStringLiteral("cannot be empty") << 1;
    // Without a verb, the tool prints its usage, with its list of verbs, on stderr and exits with
    // 2.
    QTest::newRow("no verb") << QStringList{} << QStringLiteral("Verbs:") << 2;
    QTest::newRow("verb missing its catalogue")
        << QStringList{QStringLiteral("check")}
        << QStringLiteral("missing CATALOGUE\nusage: reelnook-cli check CATALOGUE [--full]") << 1;
    // The message names the extra argument. errors() swaps the quoted "CAT" for the real path
    // before comparing.
    QTest::newRow("too many arguments")
        << QStringList{QStringLiteral("check"), cat, cat}
        << QStringLiteral("too many arguments: \"CAT\"\nusage: reelnook-cli check CATALOGUE [--full]") << 1;
    // An unknown option close to a known one gets a suggestion, whether the near match is a fixed
    // option such as --disk or a column name.
    QTest::newRow("misspelt option beside the columns")
        << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--dsik"), QStringLiteral("1")}
        << QStringLiteral("unknown option --dsik; did you mean --disk?") << 1;
    QTest::newRow("misspelt column")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Nmae"), QStringLiteral("x")}
        << QStringLiteral("unknown option --Nmae; did you mean --Name?") << 1;
    QTest::newRow("flag given a value")
        << QStringList{QStringLiteral("disks"), cat, QStringLiteral("--json=1")} << QStringLiteral("--json takes no value")
        << 1;
    // Help goes to stdout with exit code 0, and stderr stays empty.
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringLiteral("Exit status") << 0;
    QTest::newRow("help of a verb")
        << QStringList{QStringLiteral("backup"), QStringLiteral("--help")} << QStringLiteral("usage: reelnook-cli backup")
        << 0;
}

// Each ends with its documented exit code: 2 for a missing or unknown verb, 1 for a failed verb or
// wrong arguments, 0 for the help (130 for Ctrl+C: TestScan::cliCtrlCCancels). A refused command
// leaves no half-saved row behind: a first movie refused for a bad value does not leave the disk made
// for it.
void TestCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(int, code);
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    // replaceInStrings substitutes inside every argument, so a "CAT" that is part of a longer
    // argument would be replaced too.
    args.replaceInStrings(QStringLiteral("CAT"), cat);
    // Only the quoted form "CAT" in a message is replaced, which is how the too-many-arguments row
    // names its extra argument.
    message.replace(QStringLiteral("\"CAT\""), QLatin1Char('"') + cat + QLatin1Char('"'));
    Run r = test::runCli(env, args);
    QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + QLatin1Char(' ') + r.err));
    // Success must write the expected text to stdout and nothing to stderr; failure must do the
    // reverse, leaving stdout empty for scripts.
    if (code == 0) {
        QVERIFY2(r.out.contains(message), qPrintable(r.out));
        QCOMPARE(r.err, QString());
    } else {
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
    // Every row, whether refused or help, must leave both tables empty.
    QCOMPARE(count(cat, QStringLiteral("Disks")), 0);
    QCOMPARE(count(cat, QStringLiteral("Films")), 0);
}

void TestCli::storedTextShownSafely_data()
{
    QTest::addColumn<QStringList>("args"); // "CAT" stands for the catalogue
    QTest::addColumn<QString>("shown");    // what must be seen, escaped, in stdout and stderr together
    QTest::addColumn<QString>("jsonDisk"); // for JSON output: the field of the first row that must read back whole

    const QString cat = QStringLiteral("CAT");
    const QString json = QStringLiteral("--json");
    // The seeded category starts with a colour sequence and then an operating-system command; the
    // check covers the text up to the start of the second sequence.
    QTest::newRow("disks") << QStringList{QStringLiteral("disks"), cat} << QStringLiteral("\\x1b[31mred\\x1b]0;")
                           << QString();
    // A tab, a line feed and a carriage return inside a value are escaped too, so the value cannot
    // split a column or a line. U+202E, the C1 byte 0x9B and DEL stay visible as escapes.
    QTest::newRow("disks, a tab and line breaks in a value")
        << QStringList{QStringLiteral("disks"), cat}
        << QStringLiteral("Spoof\\u202eevil\\x9b2J\\x7f end\\ttab\\nline\\r") << QString();
    // jsonDisk names the field that must parse back to the exact stored string, showing that the
    // escaping is done in the JSON encoding itself.
    QTest::newRow("disks as JSON") << QStringList{QStringLiteral("disks"), cat, json}
                                   << QStringLiteral("\\u001b[31mred") << QStringLiteral("Category");
    QTest::newRow("disks as JSON, C1 and reordering marks")
        << QStringList{QStringLiteral("disks"), cat, json} << QStringLiteral("Spoof\\u202eevil\\u009b2J\\u007f")
        << QStringLiteral("Name");
    QTest::newRow("movies") << QStringList{QStringLiteral("movies"), cat, QStringLiteral("--disk"), QStringLiteral("1")}
                            << QStringLiteral("\\x1b[2J\\x1b[Hwiped") << QString();
    // The borrower given on the command line is not in the Friends list, and the error that quotes
    // it must escape its ESC.
    QTest::newRow("a borrower echoed in a note")
        << QStringList{QStringLiteral("lend"), cat, QStringLiteral("1"), QStringLiteral("\x1b[5mblink")}
        << QStringLiteral("\"\\x1b[5mblink\" is not in the Friends list") << QString();
    // A typed text with a control character is refused, saying which.
    QTest::newRow("a refused value named in the error")
        << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Name"),
                       QStringLiteral("\x1b[2J") + QString(100, QLatin1Char('x'))}
        << QStringLiteral("control character U+001B") << QString();
    // The catalogue file made in the test body has an ESC in its name. The listing shows it
    // escaped, followed by the tab that separates the columns.
    QTest::newRow("a catalogue's file name")
        << QStringList{QStringLiteral("catalogues")} << QStringLiteral("evil\\x1b[2J\t") << QString();
}

// Text stored in a catalogue (or given on the command line) may hold escape sequences that would
// recolour or rewrite the user's terminal. The tool shows them as escapes, never as they are.
void TestCli::storedTextShownSafely()
{
    // Seeds one disk and one movie holding terminal control sequences and creates a catalogue file
    // whose name holds one. Then it checks that neither output stream carries any raw character
    // that firstUnsafe reports.
    QFETCH(QStringList, args);
    QFETCH(QString, shown);
    QFETCH(QString, jsonDisk);
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    // A colour-change sequence, then an operating-system command that ends with BEL (0x07); raw on
    // a terminal, these would recolour text and set the window title.
    const QString category = QStringLiteral("\x1b[31mred\x1b]0;owned\x07");
    // A right-to-left override, a C1 control sequence introducer, DEL, a tab, a line feed and a
    // carriage return, all inside one value.
    const QString name = QStringLiteral("Spoof\u202Eevil\u009B2J\x7F end\ttab\nline\r");
    {
        Database db;
        db.open(cat);
        // Bound parameters store the control characters exactly as they are, with no SQL quoting
        // in the way.
        db.prepare(QStringLiteral("INSERT INTO Disks (Id, Number, Name, Category) VALUES (1, 1, ?, ?)"), false)
            .bind(1, name)
            .bind(2, category)
            .run();
        // SQLite's char(27) builds the ESC bytes inside the SQL, so the literal text of the
        // statement holds no control character.
        db.exec(QStringLiteral(
            "INSERT INTO Films (IdDisk, NameMain) VALUES (1, char(27) || '[2J' || char(27) || '[Hwiped')"));
    }
    // An empty file is enough; it only has to be picked up by the "catalogues" listing.
    QFile evil(env.baseFolder() + QStringLiteral("evil\x1b[2J.rnk"));
    QVERIFY(evil.open(QIODevice::WriteOnly));
    evil.close();
    args.replaceInStrings(QStringLiteral("CAT"), cat);

    const Run r = test::runCli(env, args);
    // A negative code means the tool did not finish; any finished run is accepted here, since some
    // rows expect a refusal.
    QVERIFY2(r.code >= 0, "the tool did not finish");
    const bool json = args.contains(QLatin1String("--json"));
    // JSON is laid out with line breaks only; text uses tabs between columns as well.
    const QString unsafeOut = firstUnsafe(r.out, json ? QStringLiteral("\n") : QStringLiteral("\n\t"));
    const QString unsafeErr = firstUnsafe(r.err, QStringLiteral("\n\t"));
    QVERIFY2(unsafeOut.isEmpty(), qPrintable(QStringLiteral("stdout holds ") + unsafeOut));
    QVERIFY2(unsafeErr.isEmpty(), qPrintable(QStringLiteral("stderr holds ") + unsafeErr));
    QVERIFY2((r.out + r.err).contains(shown), qPrintable(r.out + r.err));
    // Plain "disks" output is a header and one row. Equal tab counts show that the tab inside the
    // seeded name did not add a column.
    if (!json && args.first() == QLatin1String("disks")) {
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].count(QLatin1Char('\t')), lines[0].count(QLatin1Char('\t')));
    }
    if (!jsonDisk.isEmpty()) {
        const QJsonArray rows = jsonRows(r);
        QCOMPARE(rows.size(), 1);
        // Read back through a JSON parser, the escaped field gives the original string exactly,
        // control characters included.
        QCOMPARE(rows[0][jsonDisk].toString(), jsonDisk == QLatin1String("Name") ? name : category);
    }
}

// A non-empty "listed" is text that stdout must contain. An empty one marks a verb that changes
// the catalogue and must be refused.
void TestCli::readOnlyCatalogue_data()
{
    QTest::addColumn<QStringList>("args"); // "CAT" stands for the catalogue
    QTest::addColumn<QString>("listed");   // part of stdout; empty for a change, which must be refused

    const QString cat = QStringLiteral("CAT");
    QTest::newRow("disks") << QStringList{QStringLiteral("disks"), cat} << QStringLiteral("\tkept\t");
    QTest::newRow("movies") << QStringList{QStringLiteral("movies"), cat, QStringLiteral("--json")}
                            << QStringLiteral("\"NameMain\": \"movie\"");
    QTest::newRow("catalogues") << QStringList{QStringLiteral("catalogues")} << QStringLiteral("films\t");
    QTest::newRow("add-disk") << QStringList{QStringLiteral("add-disk"), cat, QStringLiteral("--Number"),
                                             QStringLiteral("2")}
                              << QString();
    QTest::newRow("add-movie") << QStringList{QStringLiteral("add-movie"), cat, QStringLiteral("--NameMain"),
                                              QStringLiteral("new")}
                               << QString();
    QTest::newRow("edit-movie") << QStringList{QStringLiteral("edit-movie"), cat, QStringLiteral("1"),
                                               QStringLiteral("--NameMain"), QStringLiteral("changed")}
                                << QString();
    QTest::newRow("add-actor") << QStringList{QStringLiteral("add-actor"), cat, QStringLiteral("1"),
                                              QStringLiteral("Someone New")}
                               << QString();
    QTest::newRow("lend") << QStringList{QStringLiteral("lend"), cat, QStringLiteral("1"), QStringLiteral("Ann")}
                          << QString();
    QTest::newRow("apply-mediainfo") << QStringList{QStringLiteral("apply-mediainfo"), cat,
                                                    test::testDataPath(QStringLiteral("video/xvid-mp3.avi")),
                                                    QStringLiteral("--movie"), QStringLiteral("1")}
                                     << QString();
}

// A catalogue in a read-only folder, itself read-only, is listed; every verb that would change it fails
// with a message that says why, and nothing is written to the file or beside it.
void TestCli::readOnlyCatalogue()
{
    // Seeds a catalogue, switches it to the write-ahead log, and then makes the file and its
    // folder read-only. Reading verbs must list it, and changing verbs must fail with a message,
    // with neither the file nor the folder's entries changing.
    QFETCH(QStringList, args);
    QFETCH(QString, listed);
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    {
        Database db;
        db.open(cat);
        // With the write-ahead log on, SQLite keeps -wal and -shm files beside the database; the
        // entries snapshot below would show any such file that appears.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'kept');"
                               "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (1, 1, 'movie');"
                               "PRAGMA journal_mode = WAL;"));
    }
    const QString folder = env.baseFolder();
    QVERIFY(QFile::setPermissions(cat, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The folder keeps read and search rights but loses write rights, so no file can be created
    // beside the catalogue.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
    const QByteArray before = readAll(cat);
    // Hidden entries are listed too, so a new dot-file beside the catalogue would be seen.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    args.replaceInStrings(QStringLiteral("CAT"), cat);

    const Run r = test::runCli(env, args);
    // Owner write rights come back right after the run and before any check can return early, so
    // the folder can be changed again whatever the checks find.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (listed.isEmpty()) {
        QVERIFY2(r.code > 0, qPrintable(r.out));
        // The message must contain both phrases, "can only be read" and "read-only".
        QVERIFY2(r.err.contains(QLatin1String("can only be read")) && r.err.contains(QLatin1String("read-only")),
                 qPrintable(r.err));
    } else {
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(listed), qPrintable(r.out));
    }
    QVERIFY(readAll(cat) == before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// Another program in the middle of writing to a catalogue that has not been switched to the write-ahead
// log yet: the catalogue is still listed.
void TestCli::listsWhileAnotherProgramWrites()
{
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    // The lambda runs as the other program; the channel lets the test wait for a message from it
    // and then tell it to go on.
    OtherProgram writer([&](OtherProgram::Channel& channel) {
        Database db;
        db.open(cat);
        // The first insert commits at once. BEGIN IMMEDIATE then takes the write lock, and the
        // second insert stays uncommitted while the lock is held.
        db.exec(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (1, 'kept');"
                               "BEGIN IMMEDIATE; INSERT INTO Disks (Number, Name) VALUES (2, 'pending')"));
        channel.say("writing");
        // Holds the open transaction until the test calls go(), so the tool runs while the lock is
        // held.
        channel.waitForGo();
    });
    // Waits until the writer is inside its transaction before starting the tool; without this wait
    // the tool could run before the lock is taken.
    QCOMPARE(writer.next(), QByteArray("writing"));
    const Run r = test::runCli(env, {QStringLiteral("disks"), QStringLiteral("films")});
    writer.go();
    QVERIFY(writer.succeeded());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The listing shows the committed disk and not the pending one.
    QVERIFY2(r.out.contains(QLatin1String("\tkept\t")) && !r.out.contains(QLatin1String("pending")), qPrintable(r.out));
}

// A path that is no readable regular file, or a file that ends the reader, adds no movie and changes
// none; the message names the path.
void TestCli::applyMediaInfoRefusals_data()
{
    // The loop adds each of the five kinds once for --disk and once for --movie, ten rows in all.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("option"); // --disk or --movie
    QTest::addColumn<QString>("message");
    const QString notAFile = QStringLiteral("not a readable regular file");
    for (const char* option : {"--disk", "--movie"}) {
        const QString o = QLatin1String(option);
        QTest::addRow("missing, %s", option) << QStringLiteral("missing") << o << notAFile;
        QTest::addRow("folder, %s", option) << QStringLiteral("folder") << o << notAFile;
        QTest::addRow("named pipe, %s", option) << QStringLiteral("fifo") << o << notAFile;
        QTest::addRow("device, %s", option) << QStringLiteral("device") << o << notAFile;
        QTest::addRow("damaged file that crashes the reader, %s", option)
            << QStringLiteral("damaged") << o << QStringLiteral("the reader stopped on this file");
    }
}

void TestCli::applyMediaInfoRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, option);
    QFETCH(QString, message);
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    {
        Database db;
        db.open(cat);
        // Movie 1 has a known FormatFilm and no FileName, so any write made through --movie 1
        // would show in the checks at the end.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'disk');"
                               "INSERT INTO Films (Id, IdDisk, NameMain, FormatFilm) VALUES (1, 1, 'movie', '720x576');"));
    }
    QTemporaryDir dir;
    // For the "missing" kind, nothing is created at this path.
    QString path = dir.filePath(QStringLiteral("movie.avi"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("movie.avi")));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    if (kind == QLatin1String("damaged"))
        path = test::testDataPath(QStringLiteral("video/damaged/crash-mpeg4-aac-stats.mkv"));
    const Run r = test::runCli(env, {QStringLiteral("apply-mediainfo"), cat, path, option, QStringLiteral("1")});
    QVERIFY2(r.code > 0, qPrintable(r.out));
    // The message must contain both the reason and the exact path given.
    QVERIFY2(r.err.contains(message) && r.err.contains(path), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // Still one movie: a refused --disk call added none.
    QCOMPARE(count(cat, QStringLiteral("Films")), 1);
    Database db;
    db.open(cat, Database::OpenMode::ReadOnly);
    // FileName IS NULL gives 1 while the column is unset, so an int64 of 1 means no file name was
    // stored.
    Statement st = db.prepare(QStringLiteral("SELECT FormatFilm, FileName IS NULL FROM Films"), false);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QStringLiteral("720x576"));
    QCOMPARE(st.int64(1), 1);
}

// A file name whose bytes are not UTF-8 is read through its own bytes.
void TestCli::applyMediaInfoNameOfAnyBytes()
{
    // Copies a sample video to a file whose name holds a byte that is not valid UTF-8, hands the
    // tool that name through a shell glob, and checks that the file was read and a movie was
    // added.
    TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    {
        Database db;
        db.open(cat);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'disk');"));
    }
    QTemporaryDir dir;
    // 0xE9 is é in Latin-1; on its own it is not valid UTF-8.
    const QByteArray path = QFile::encodeName(dir.path()) + "/Caf\xe9 1979.avi";
    {
        QFile in(test::testDataPath(QStringLiteral("video/xvid-mp3.avi")));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        // The name is passed as raw bytes to fopen, not through QString, so the file gets exactly
        // these bytes.
        FILE* out = std::fopen(path.constData(), "wb");
        QVERIFY(out);
        QCOMPARE(std::fwrite(data.constData(), 1, size_t(data.size()), out), size_t(data.size()));
        QCOMPARE(std::fclose(out), 0);
    }
    // The shell hands the name over as its bytes.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The data and configuration folders are placed under the test root, as in the other tests'
    // environment, so the run does not touch the user's real folders.
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.root() + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(dir.path());
    // The shell expands ./Caf*.avi to the file's raw bytes, so the tool receives a name that no
    // QString passed the test. $0 is the tool's binary and $1 is the catalogue.
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" apply-mediainfo \"$1\" ./Caf*.avi --disk 1"),
                                       QStringLiteral(RN_CLI), cat});
    // Waits at most 60 seconds; a run that takes longer fails the test.
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The file is removed through the same bytes that created it.
    QCOMPARE(::unlink(path.constData()), 0);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QCOMPARE(count(cat, QStringLiteral("Films")), 1);
    Database db;
    db.open(cat, Database::OpenMode::ReadOnly);
    Statement st = db.prepare(QStringLiteral("SELECT FileName, FormatFilm, CodecVideo FROM Films"), false);
    QVERIFY(st.step());
    // The stored FileName shows the invalid byte as U+FFFD, while the file was opened through its
    // real bytes.
    QCOMPARE(st.text(0), QStringLiteral("Caf\ufffd 1979.avi"));
    // 160x120 and XviD are real media values, so the file was read and not only named.
    QCOMPARE(st.text(1), QStringLiteral("160x120"));
    QCOMPARE(st.text(2), QStringLiteral("XviD"));
}

// mediainfo on several files: one that ends the reader gives a message and an exit code, the others
// are read all the same.
void TestCli::mediaInfoOfADamagedFile()
{
    // "mediainfo" reads several files into one JSON array, one record per file in argument order.
    // A failed record carries Failed and Error, and the exit code is 1 if any file failed.
    TestEnv env;
    const QString good = test::testDataPath(QStringLiteral("video/xvid-mp3.avi"));
    const QString damaged = test::testDataPath(QStringLiteral("video/damaged/crash-mpeg4-aac-stats.mkv"));
    // The damaged file sits between two good copies, so the test shows that reading goes on after
    // the failure and keeps the order.
    const Run r = test::runCli(env, {QStringLiteral("mediainfo"), good, damaged, good, QStringLiteral("--json")});
    // A single failed file gives exit code 1, even though the other two were read.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(damaged + QStringLiteral(": the reader stopped on this file")), qPrintable(r.err));
    const QJsonArray rows = jsonRows(r);
    QCOMPARE(rows.size(), 3);
    for (int i : {0, 2})
        QCOMPARE(rows[i][QStringLiteral("CodecVideo")].toString(), QStringLiteral("XviD"));
    // The failed record has no CodecVideo; a missing key reads as an empty string.
    QCOMPARE(rows[1][QStringLiteral("CodecVideo")].toString(), QString());
    // Each record names its file; a failed one says so and why, in the record itself.
    for (int i : {0, 2}) {
        QCOMPARE(rows[i][QStringLiteral("File")].toString(), good);
        QVERIFY(!rows[i].toObject().contains(QStringLiteral("Error")));
    }
    QCOMPARE(rows[1][QStringLiteral("File")].toString(), damaged);
    QCOMPARE(rows[1][QStringLiteral("Failed")].toBool(), true);
    QVERIFY(rows[1][QStringLiteral("Error")].toString().contains(QStringLiteral("the reader stopped")));

    // A path under the test root that is never created.
    const QString missing = env.root() + QStringLiteral("/no such.avi");
    const Run gone = test::runCli(env, {QStringLiteral("mediainfo"), missing, QStringLiteral("--json")});
    QCOMPARE(gone.code, 1);
    const QJsonArray goneRows = jsonRows(gone);
    QCOMPARE(goneRows.size(), 1);
    QCOMPARE(goneRows[0][QStringLiteral("File")].toString(), missing);
    // A missing file still gets a record, with Error set to "not a file" and exit code 1.
    QCOMPARE(goneRows[0][QStringLiteral("Error")].toString(), QStringLiteral("not a file"));
}

// Builds a main function that runs every private slot of TestCli under a non-GUI application
// object.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
