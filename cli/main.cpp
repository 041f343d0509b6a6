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

namespace reelnook::cli {

std::vector<Verb>& registry()
{
    static std::vector<Verb> verbs;
    return verbs;
}

bool takeFlag(QStringList& args, const QString& flag)
{
    return args.removeAll(flag) > 0;
}

QString takeOption(QStringList& args, const QString& name, bool* present)
{
    if (present)
        *present = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("%1 needs a value").arg(name));
            QString v = args[i + 1];
            args.remove(i, 2);
            if (present)
                *present = true;
            return v;
        }
        if (args[i].startsWith(name + QLatin1Char('='))) {
            QString v = args[i].mid(name.size() + 1);
            args.remove(i);
            if (present)
                *present = true;
            return v;
        }
    }
    return {};
}

void expectArgs(const QStringList& args, int min, int max, const QString& usage)
{
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--")))
            throw Error(QStringLiteral("unknown option %1\nusage: %2").arg(a, usage));
    if (args.size() < min || args.size() > max)
        throw Error(QStringLiteral("usage: %1").arg(usage));
}

QString cataloguePath(const QString& arg)
{
    if (arg.contains(QLatin1Char('/')) || QFileInfo::exists(arg))
        return QFileInfo(arg).absoluteFilePath();
    QString name = arg.endsWith(QLatin1String(".rnk")) ? arg : arg + QStringLiteral(".rnk");
    return AppPaths::baseFolder() + name;
}

int toInt(const QString& text, const QString& what)
{
    bool ok = false;
    int v = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a valid whole number for %2").arg(text, what));
    return v;
}

} // namespace reelnook::cli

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
    auto verbs = cli::registry();
    std::sort(verbs.begin(), verbs.end(), [](const cli::Verb& a, const cli::Verb& b) { return a.name < b.name; });
    for (const auto& v : verbs)
        s << "  " << v.name << ' ' << v.usage << "\n      " << v.summary << '\n';
    s << "\nA CATALOGUE is a path to a .rnk file or the name of a catalogue in the Base folder.\n"
         "\"reelnook-cli VERB --help\" shows the help of one verb.\n"
         "\nExit status: 0 on success, 1 when the verb failed or was given wrong arguments, 2 for a missing or\n"
         "unknown verb, 130 when cancelled with Ctrl+C.\n";
}

static void printVerbHelp(QTextStream& s, const cli::Verb& v)
{
    s << "usage: reelnook-cli " << v.name << ' ' << v.usage << "\n\n" << v.summary << '\n';
}

int main(int argc, char** argv)
{
    const QString verb = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto& verbs = cli::registry();
    const bool drawsPages = std::any_of(verbs.begin(), verbs.end(),
                                        [&verb](const cli::Verb& v) { return v.name == verb && v.drawsPages; });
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
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        printHelp(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    QString name = args.takeFirst();
    for (const auto& v : cli::registry()) {
        if (v.name != name)
            continue;
        if (args.contains(QLatin1String("--help"))) {
            printVerbHelp(out, v);
            return 0;
        }
        cli::Io io{out, err};
        try {
            int rc = v.run(args, io);
            out.flush();
            return rc;
        } catch (const Error& e) {
            out.flush();
            err << "reelnook-cli " << name << ": " << cli::terminalSafe(e.message(), cli::Shown::Message) << '\n';
            return 1;
        } catch (const Cancelled&) {
            out.flush();
            err << "reelnook-cli " << name << ": cancelled\n";
            return 130;
        } catch (const Abort&) {
            out.flush();
            err << "reelnook-cli " << name << ": the operation was refused by a catalogue rule\n";
            return 1;
        }
    }
    err << "reelnook-cli: unknown verb \"" << cli::terminalSafe(name, cli::Shown::Message) << "\"\n";
    printHelp(err);
    return 2;
}
