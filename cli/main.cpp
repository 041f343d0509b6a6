/*
 * Entry point of reelnook-cli. It picks the verb named by the first argument, builds the
 * application object that verb needs, parses the remaining words through Args and runs the verb.
 * Errors thrown during the run become a message on stderr and an exit code. printHelp gives the
 * tool's help and verbHelp the help of one verb, both written from the declarations in the
 * registry.
 */
#include "common.h"
#include "verbs.h"

#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/progress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>


using namespace reelnook;

// The help texts are also the source of the manual page (tools/manpage/make-manpage.sh): the first
// line of --help is the synopsis, the next paragraph the description, then the verbs, then paragraphs of
// notes.
static void printHelp(QTextStream& s)
{
    s << "usage: reelnook-cli VERB [ARGUMENTS]\n\n"
         "Works on the catalogues of Reelnook Keeper from a terminal or a script: creates them, adds and lists\n"
         "disks, movies and reference values, scans folders of video files, exports, prints and backs up.\n"
         "Results go to standard output as plain text or JSON, errors to standard error.\n\nVerbs:\n";
    // Sorts a copy of the registry by name, leaving the registry's own order untouched.
    auto verbs = cli::registry();
    std::sort(verbs.begin(), verbs.end(), [](const cli::Verb& a, const cli::Verb& b) { return a.name < b.name; });
    for (const auto& v : verbs)
        s << "  " << cli::usageLine(v).mid(QStringLiteral("usage: reelnook-cli ").size()) << "\n      " << v.summary
          << '\n';
    s << "\nA CATALOGUE is a path to a .rnk file or the name of a catalogue in the Base folder.\n"
         "\"reelnook-cli VERB --help\" shows the help of one verb.\n"
         "\nOptions are given as --name VALUE or --name=VALUE, before, between or after the arguments; \"--\" ends\n"
         "them, so that an argument may begin with dashes.\n"
         "\nExit status: 0 on success, 1 when the verb failed or was given wrong arguments, 2 for a missing or\n"
         "unknown verb, 130 when cancelled with Ctrl+C.\n";
}

int main(int argc, char** argv)
{
    // The verb is read from argv before any application object exists, because whether it draws
    // pages decides which application class is made.
    const QString verb = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto& verbs = cli::registry();
    const bool drawsPages = std::any_of(verbs.begin(), verbs.end(),
                                        [&verb](const cli::Verb& v) { return v.name == verb && v.drawsPages; });
    // The offscreen platform is set only when the user chose none, so a QGuiApplication can start
    // without a display.
    if (drawsPages && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (drawsPages)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app->arguments().mid(1);
    // With no arguments the help goes to stderr with exit 2, for a missing verb. "--help" or
    // "help" prints it to stdout with exit 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        printHelp(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    QString name = args.takeFirst();
    if (const cli::Verb* found = cli::findVerb(name)) {
        const cli::Verb& v = *found;
        // "--help" among the options (not after "--") shows the verb's help whatever else is given.
        const qsizetype end = args.indexOf(QStringLiteral("--"));
        if (args.mid(0, end).contains(QLatin1String("--help"))) {
            out << cli::verbHelp(v);
            return 0;
        }
        cli::Io io{out, err};
        try {
            const cli::Args parsed(v, args);
            int rc = v.run(parsed, io);
            // Output is flushed before returning, and before anything is written to err, so
            // results already printed come ahead of an error message.
            out.flush();
            return rc;
        } catch (const Error& e) {
            out.flush();
            // The message is escaped as a Message, so the line break before the usage line added
            // by fail survives.
            err << "reelnook-cli " << name << ": " << cli::terminalSafe(e.message(), cli::Shown::Message) << '\n';
            return 1;
        } catch (const Cancelled&) {
            out.flush();
            err << "reelnook-cli " << name << ": cancelled\n";
            // 130 is the status printHelp documents for Ctrl+C.
            return 130;
        } catch (const Abort&) {
            out.flush();
            err << "reelnook-cli " << name << ": the operation was refused by a catalogue rule\n";
            return 1;
        }
    }
    // The name came from the command line, so it is escaped before being printed.
    err << "reelnook-cli: unknown verb \"" << cli::terminalSafe(name, cli::Shown::Message) << "\"\n";
    printHelp(err);
    return 2;
}
