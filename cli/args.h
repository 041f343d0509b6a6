#pragma once

// The arguments of a reelnook-cli verb, declared once where the verb is registered:
//
//     Register scan{{.name = "scan",
//                    .summary = "add a movie for every video file under FOLDER",
//                    .args = {{"CATALOGUE", "the catalogue"}, {"FOLDER", "the folder tree to scan"}},
//                    .options = {{"disk", "ID", "the disk the movies go to"},
//                                {"subdirs", {}, "scan the subfolders too"},           // a flag: no value name
//                                {"types", "LIST", "file types", Option::Repeatable}},
//                    .run = [](const Args& a, Io& io) {
//                        a.positional(0);     // "Home"
//                        a.value("disk");     // "1", or empty when not given
//                        a.isSet("subdirs");  // true when given
//                        a.values("types");   // every value, in the order given
//                        return 0;
//                    }}};
//
// From that one declaration come the parsing ("--name value" and "--name=value"; "--" ends the
// options), the refusals (an unknown option by name with the closest declared one, a missing value,
// a value given to a flag, an option given twice, too many or too few arguments: each with the usage
// line), "reelnook-cli VERB --help", the verbs of "reelnook-cli --help" and the manual page.

#include <QAnyStringView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <vector>

namespace reelnook::cli {

// A text of a declaration: a string literal (UTF-8) or a QString.
struct Text : QString
{
    Text() = default;
    Text(const char* utf8) : QString(QString::fromUtf8(utf8)) {}
    Text(const QString& text) : QString(text) {}
};

// A positional argument: its name in capitals as the usage line shows it, and its help.
struct Positional
{
    enum Count { Required, Optional, Repeated }; // once; none or once; once or more ("FILE...")
    Text name;
    Text help;
    Count count = Required;
};

// An option "--name VALUE", or a flag "--name" when valueName is empty.
struct Option
{
    enum Times { Once, Repeatable }; // a value option given twice is refused unless Repeatable
    Text name; // without the dashes
    Text valueName;
    Text help;
    Times times = Once;

    bool isFlag() const { return valueName.isEmpty(); }
};

class Args;

// Output streams of one verb run: results to out, errors to err.
struct Io
{
    QTextStream& out;
    QTextStream& err;
};

// A verb of reelnook-cli. run returns the process exit code; an Error thrown by it (or by the parsing
// of its arguments) is printed to stderr and gives exit code 1.
struct Verb
{
    Text name;
    Text summary; // one paragraph for the help
    std::vector<Positional> args;
    std::vector<Option> options;
    // The stored columns of this catalogue table ("Disks", "Films") are options too, "--Column VALUE",
    // each taking a value once; Args::fields() gives them.
    Text fieldsOf;
    std::function<int(const Args& args, Io& io)> run;
    // The verb draws pages, which needs the fonts of a GUI application (on the offscreen platform
    // unless another is chosen).
    bool drawsPages = false;
};

// The arguments given to one verb, parsed against its declaration.
class Args
{
public:
    // Parses args (what follows the verb) or throws Error with the usage line.
    Args(const Verb& verb, const QStringList& args);

    // The n-th positional argument from 0; empty when not given.
    QString positional(int n) const { return n < m_positionals.size() ? m_positionals[n] : QString(); }
    const QStringList& positionals() const { return m_positionals; }
    int positionalCount() const { return int(m_positionals.size()); }
    // Whether the option or flag was given. Asking for an undeclared name is a fault of the verb.
    bool isSet(QAnyStringView option) const;
    // The value of the option; empty when not given.
    QString value(QAnyStringView option) const;
    // Every value of a repeatable option in the order given.
    QStringList values(QAnyStringView option) const;
    // The "--Column VALUE" pairs of a verb that takes the stored fields of a table, in the order given.
    const QList<QPair<QString, QString>>& fields() const { return m_fields; }
    // The names of the options given, in the order given.
    const QStringList& given() const { return m_given; }

    // Throws Error with message and the usage line below it.
    [[noreturn]] void fail(const QString& message) const;

private:
    const Option& declared(QAnyStringView option) const;

    const Verb& m_verb;
    QStringList m_positionals;
    std::map<QString, QStringList> m_values; // flags map to one empty value
    QStringList m_given;
    QList<QPair<QString, QString>> m_fields;
};

// "usage: reelnook-cli VERB ARGUMENTS [OPTIONS]", written from the declaration.
QString usageLine(const Verb& verb);
// The help of a verb: the usage line, the summary, the arguments, then the options.
QString verbHelp(const Verb& verb);
// The columns a verb with fieldsOf takes as options.
QStringList fieldOptionNames(const Verb& verb);

std::vector<Verb>& registry();
// The verb of that name, or nullptr.
const Verb* findVerb(const QString& name);

// Registers a verb at start-up: one static Register object beside each verb.
struct Register
{
    explicit Register(Verb v) { registry().push_back(std::move(v)); }
};

} // namespace reelnook::cli
