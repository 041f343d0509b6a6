// The argument parser of reelnook-cli: what it takes and what it refuses, the help written from each
// verb's declaration, and the manual page written from that help.
#include "args.h"

#include "common/errors.h"
#include "helpers/testenv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace reelnook;
using namespace reelnook::cli;

namespace {

// A verb declared as the tool's verbs are, never registered.
const Verb& fixtureVerb()
{
    static const Verb verb{.name = "try",
                           .summary = "a verb of the test",
                           .args = {{"CATALOGUE", "the catalogue"}, {"FOLDER", "a folder", Positional::Optional}},
                           .options = {{"disk", "ID", "a disk"},
                                       {"subdirs", {}, "the subfolders too"},
                                       {"subtitles", {}, "the subtitles too"},
                                       {"types", "LIST", "file types", Option::Repeatable},
                                       {"json", {}, "JSON"}}};
    return verb;
}

// A verb that takes the columns of the disks as options.
const Verb& fieldsVerb()
{
    static const Verb verb{.name = "put",
                           .summary = "a verb of the test that sets columns",
                           .args = {{"CATALOGUE", "the catalogue"}},
                           .options = {{"json", {}, "JSON"}},
                           .fieldsOf = "Disks"};
    return verb;
}

// What the parser made of the arguments, in one line.
QString described(const Args& a, const Verb& verb)
{
    QStringList parts{QLatin1Char('[') + a.positionals().join(QLatin1Char(',')) + QLatin1Char(']')};
    for (const Option& o : verb.options) {
        if (!a.isSet(o.name))
            continue;
        if (o.isFlag())
            parts << o.name;
        else
            parts << o.name + QLatin1Char('=') + a.values(o.name).join(QLatin1Char(','));
    }
    for (const auto& [name, value] : a.fields())
        parts << name + QStringLiteral(":=") + value;
    return parts.join(QLatin1Char(' '));
}

QString escapedForRoff(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

} // namespace

class TestCliArgs : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpOfEveryVerb();
    void refusalThroughTheTool();
    void manualPageListsEveryVerbAndOption();
};

void TestCliArgs::parse_data()
{
    QTest::addColumn<bool>("fields");      // the verb that takes the columns of the disks, else the fixture
    QTest::addColumn<QStringList>("args"); // what follows the verb
    QTest::addColumn<QString>("parsed");   // what was taken; empty when refused
    QTest::addColumn<QString>("error");    // the first line of the refusal

    const auto row = [](const char* name, bool fields, std::initializer_list<const char*> args, const char* parsed,
                        const char* error) {
        QStringList list;
        for (const char* a : args)
            list << QString::fromUtf8(a);
        QTest::newRow(name) << fields << list << QString::fromUtf8(parsed) << QString::fromUtf8(error);
    };
    row("space form", false, {"cat", "--disk", "1"}, "[cat] disk=1", "");
    row("= form", false, {"cat", "--disk=1"}, "[cat] disk=1", "");
    row("= in the value", false, {"--disk=a=b", "cat"}, "[cat] disk=a=b", "");
    row("empty value", false, {"cat", "--disk="}, "[cat] disk=", "");
    row("a value that begins with dashes", false, {"cat", "--disk", "--json"}, "[cat] disk=--json", "");
    row("optional argument given", false, {"cat", "dir", "--subdirs"}, "[cat,dir] subdirs", "");
    row("flag given twice", false, {"cat", "--json", "--json"}, "[cat] json", "");
    row("repeatable option", false, {"cat", "--types", "avi", "--types=mkv,mov"}, "[cat] types=avi,mkv,mov", "");
    row("after -- everything is an argument", false, {"cat", "--", "--json"}, "[cat,--json]", "");
    row("a single dash is an argument", false, {"-", "-5"}, "[-,-5]", "");
    row("unknown option", false, {"cat", "--xyz"}, "", "unknown option --xyz");
    row("misspelt by one letter", false, {"cat", "--dsk", "1"}, "", "unknown option --dsk; did you mean --disk?");
    row("misspelt by two letters", false, {"cat", "--jsno"}, "", "unknown option --jsno; did you mean --json?");
    row("letter case", false, {"cat", "--Disk=1"}, "", "unknown option --Disk; did you mean --disk?");
    row("unique prefix is not taken", false, {"cat", "--ty", "avi"}, "", "unknown option --ty; did you mean --types?");
    row("prefix of two", false, {"cat", "--subt"}, "", "unknown option --subt; did you mean --subtitles?");
    row("ambiguous prefix", false, {"cat", "--sub"}, "", "unknown option --sub");
    row("missing value", false, {"cat", "--disk"}, "", "--disk needs a value");
    row("flag given a value", false, {"cat", "--json=1"}, "", "--json takes no value");
    row("option given twice", false, {"cat", "--disk", "1", "--disk=2"}, "", "--disk is given more than once");
    row("too many arguments", false, {"cat", "dir", "more"}, "", "too many arguments: \"more\"");
    row("too few arguments", false, {"--json"}, "", "missing CATALOGUE");
    row("columns as options", true, {"cat", "--Name", "Disk 1", "--Number=2", "--json"},
        "[cat] json Name:=Disk 1 Number:=2", "");
    row("misspelt column", true, {"cat", "--Nmae", "x"}, "", "unknown option --Nmae; did you mean --Name?");
    row("column in other letter case", true, {"cat", "--category", "x"}, "",
        "unknown option --category; did you mean --Category?");
    row("column that is not one", true, {"cat", "--Colour", "red"}, "", "unknown option --Colour");
    row("the row's own key is no option", true, {"cat", "--Id", "7"}, "", "unknown option --Id");
    row("column given twice", true, {"cat", "--Name", "a", "--Name", "b"}, "", "--Name is given more than once");
    row("column without a value", true, {"cat", "--Label"}, "", "--Label needs a value");
    row("declared option misspelt beside the columns", true, {"cat", "--jsn"}, "",
        "unknown option --jsn; did you mean --json?");
}

// Every refusal names what is wrong and ends with the verb's usage line; a misspelling close to one
// option (two letters or fewer, letter case aside, or the beginning of only one) is named, never taken.
void TestCliArgs::parse()
{
    QFETCH(bool, fields);
    QFETCH(QStringList, args);
    QFETCH(QString, parsed);
    QFETCH(QString, error);
    const Verb& verb = fields ? fieldsVerb() : fixtureVerb();
    try {
        const Args a(verb, args);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("taken: ") + described(a, verb)));
        QCOMPARE(described(a, verb), parsed);
    } catch (const Error& e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        const QStringList lines = e.message().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], error);
        QCOMPARE(lines[1], usageLine(verb));
    }
}

// "reelnook-cli VERB --help" of every registered verb: exit code 0, the usage line first (as the manual
// page's script reads it), then the summary, every argument and every option.
void TestCliArgs::helpOfEveryVerb()
{
    test::TestEnv env;
    // The overall help lists every registered verb, and nothing else.
    const test::CliRun all = test::runCli(env, {QStringLiteral("--help")});
    QCOMPARE(all.code, 0);
    QStringList listed, registered;
    for (const QString& line : all.out.section(QStringLiteral("\nVerbs:\n"), 1).section(QStringLiteral("\n\n"), 0, 0)
                                   .split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("   ")))
            listed << line.mid(2).section(QLatin1Char(' '), 0, 0);
    for (const Verb& verb : registry())
        registered << verb.name;
    registered.sort();
    QVERIFY(registered.size() >= 30);
    QCOMPARE(listed, registered);
    for (const Verb& verb : registry()) {
        const test::CliRun r = test::runCli(env, {verb.name, QStringLiteral("--help")});
        QVERIFY2(r.code == 0, qPrintable(verb.name + QLatin1Char(' ') + r.err));
        // A verb that draws pages starts Qt's GUI part, which may note the runtime folder on stderr.
        if (!verb.drawsPages)
            QCOMPARE(r.err, QString());
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), usageLine(verb));
        QVERIFY(lines.value(0).startsWith(QStringLiteral("usage: reelnook-cli ") + verb.name + QLatin1Char(' ')) ||
                lines.value(0) == QStringLiteral("usage: reelnook-cli ") + verb.name);
        QCOMPARE(lines.value(2), verb.summary);
        for (const Positional& p : verb.args)
            QVERIFY2(r.out.contains(QStringLiteral("\n  ") + p.name + QStringLiteral("  ")),
                     qPrintable(verb.name + QLatin1Char(' ') + p.name));
        for (const Option& o : verb.options)
            QVERIFY2(r.out.contains(QStringLiteral("\n  --") + o.name + (o.isFlag() ? QStringLiteral("  ") : QStringLiteral(" "))),
                     qPrintable(verb.name + QStringLiteral(" --") + o.name));
        for (const QString& column : fieldOptionNames(verb))
            QVERIFY2(r.out.contains(column), qPrintable(verb.name + QLatin1Char(' ') + column));
        // Help given after other arguments, even wrong ones, is still the help.
        const test::CliRun late = test::runCli(env, {verb.name, QStringLiteral("x"), QStringLiteral("--no-such"),
                                                     QStringLiteral("--help")});
        QCOMPARE(late.code, 0);
        QCOMPARE(late.out, r.out);
    }
}

// The tool refuses before doing anything, on stderr, with exit code 1 as for any wrong argument.
void TestCliArgs::refusalThroughTheTool()
{
    test::TestEnv env;
    const QString cat = env.newCatalogue(QStringLiteral("films"));
    const test::CliRun r = test::runCli(env, {QStringLiteral("scan"), cat, env.root(), QStringLiteral("--dsk"),
                                              QStringLiteral("1")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("reelnook-cli scan: unknown option --dsk; did you mean --disk?\n") +
                        usageLine(*findVerb(QStringLiteral("scan"))) + QLatin1Char('\n'));
}

// The manual page is written from the help, so it names every verb, every option and every argument.
void TestCliArgs::manualPageListsEveryVerbAndOption()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("reelnook-cli.1"));
    QProcess script;
    script.start(QStringLiteral("sh"), {QStringLiteral(RN_MANPAGE_SCRIPT), QStringLiteral(RN_CLI),
                                        QStringLiteral("1.0"), page});
    QVERIFY(script.waitForFinished(120000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString roff = QString::fromUtf8(file.readAll());
    QVERIFY(roff.contains(QStringLiteral("\n.SH VERBS\n")));
    for (const Verb& verb : registry()) {
        QVERIFY2(roff.contains(QStringLiteral(".TP\n\\fB") + escapedForRoff(verb.name) + QStringLiteral("\\fR")),
                 qPrintable(verb.name));
        QVERIFY2(roff.contains(escapedForRoff(verb.summary)), qPrintable(verb.name));
        for (const Positional& p : verb.args)
            QVERIFY2(roff.contains(QStringLiteral(".TP\n") + escapedForRoff(p.name) + QLatin1Char('\n')),
                     qPrintable(verb.name + QLatin1Char(' ') + p.name));
        for (const Option& o : verb.options)
            QVERIFY2(roff.contains(QStringLiteral(".TP\n\\fB\\-\\-") + escapedForRoff(o.name) + QStringLiteral("\\fR")),
                     qPrintable(verb.name + QStringLiteral(" --") + o.name));
    }
    // groff reads it without a warning.
    QProcess groff;
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                          QStringLiteral("-Tutf8"), page});
    if (!groff.waitForStarted())
        QSKIP("groff is not installed");
    QVERIFY(groff.waitForFinished(60000));
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString());
}

QTEST_GUILESS_MAIN(TestCliArgs)
#include "test_cli_args.moc"
