/*
 * Parses the words after a verb against that verb's declaration, and builds the verb's usage line
 * and help from the same declaration. The Args constructor walks the arguments once, sorting each
 * into a positional, a declared option or, for a verb with fieldsOf, a column option named by
 * fieldOptionNames. Every refusal goes through fail, which appends usageLine. editDistance and
 * closest turn an unknown option name into a suggestion. The accessors map a name through declared
 * before reading m_values. Verbs live in the vector of registry, which Register objects fill and
 * findVerb searches.
 */
#include "args.h"

#include "catalogue/schema.h"
#include "common/errors.h"

#include <algorithm>
#include <cstdlib>

namespace reelnook::cli {

namespace {

const QString kDashes = QStringLiteral("--");

// The number of single-character insertions, deletions and substitutions from a to b, letter case
// aside.
int editDistance(const QString& a, const QString& b)
{
    const QString x = a.toLower(), y = b.toLower();
    // The starting row is the distance from an empty x to each prefix of y, which is j insertions.
    std::vector<int> row(y.size() + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[j];
            // The three choices are a deletion (above, plus 1), an insertion (the new left cell,
            // plus 1), and a substitution or match (diagonal).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// The candidate a misspelt name most likely meant: the nearest within two edits, else the only one that
// begins with it; empty when there is none.
QString closest(const QString& name, const QStringList& candidates)
{
    QString best;
    // Starting at 3 admits only distances 0 to 2. On a tie the first candidate is kept, since only
    // a strictly smaller distance replaces best.
    int bestDistance = 3;
    for (const QString& c : candidates) {
        const int d = editDistance(name, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    if (!best.isEmpty())
        return best;
    // The prefix fallback catches abbreviations too far off for the edit distance: "sub" is four
    // insertions from "subdirs" but still its prefix. A prefix shared by two candidates gives no
    // suggestion.
    QStringList prefixed;
    for (const QString& c : candidates)
        if (c.startsWith(name, Qt::CaseInsensitive))
            prefixed << c;
    return prefixed.size() == 1 ? prefixed.first() : QString();
}

QString optionTerm(const Option& o)
{
    // A flag shows as "--subdirs" and a value option as "--disk ID".
    return o.isFlag() ? kDashes + o.name : kDashes + o.name + QLatin1Char(' ') + o.valueName;
}

QString positionalTerm(const Positional& p)
{
    switch (p.count) {
    case Positional::Optional: return QLatin1Char('[') + p.name + QLatin1Char(']');
    case Positional::Repeated: return p.name + QStringLiteral("...");
    case Positional::Required: break;
    }
    return p.name;
}

const QString kFieldTerm = QStringLiteral("--COLUMN VALUE");

} // namespace

QStringList fieldOptionNames(const Verb& verb)
{
    QStringList names;
    if (verb.fieldsOf.isEmpty())
        return names;
    // A fieldsOf that names no table throws Error, which reaches the user the same way a parsing
    // refusal does.
    const TableDef* table = Schema::table(verb.fieldsOf);
    if (!table)
        throw Error(QStringLiteral("the verb %1 names no catalogue table: %2").arg(verb.name, verb.fieldsOf));
    // The key that numbers the rows is the catalogue's own.
    for (const ColumnDef& c : table->columns)
        if (c.type != FieldType::AutoInc)
            names << c.name;
    return names;
}

Args::Args(const Verb& verb, const QStringList& args) : m_verb(verb)
{
    const QStringList fieldNames = fieldOptionNames(verb);
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A word is positional once options have ended, when it lacks the leading dashes (so "-x"
        // is one), or when it is a bare "--". The first bare "--" is swallowed and sets
        // optionsEnded, and any later one is kept as a positional.
        if (optionsEnded || !arg.startsWith(kDashes) || arg == kDashes) {
            if (arg == kDashes && !optionsEnded)
                optionsEnded = true;
            else
                m_positionals << arg;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // For "--disk=3", equals is 6, so mid(2, 4) gives "disk". Without '=', mid(2, -1) takes
        // the rest of the word.
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        const bool inlineValue = equals >= 0;
        const auto option = std::find_if(verb.options.begin(), verb.options.end(),
                                         [&name](const Option& o) { return o.name == name; });
        // A declared option wins over a column of the same name.
        const bool field = option == verb.options.end() && fieldNames.contains(name);
        if (option == verb.options.end() && !field) {
            QStringList candidates;
            for (const Option& o : verb.options)
                candidates << o.name;
            candidates << fieldNames;
            const QString meant = closest(name, candidates);
            // fail never returns, so below this point either option points at a declared option or
            // field is true.
            fail(meant.isEmpty() ? QStringLiteral("unknown option --%1").arg(name)
                                 : QStringLiteral("unknown option --%1; did you mean --%2?").arg(name, meant));
        }
        if (!field && option->isFlag()) {
            if (inlineValue)
                fail(QStringLiteral("--%1 takes no value").arg(name));
            if (!m_values.count(name))
                m_given << name;
            // A flag given twice is accepted: its value stays one empty string and its name is
            // listed once in m_given.
            m_values[name] = QStringList{QString()};
            continue;
        }
        QString value;
        if (inlineValue)
            value = arg.mid(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            fail(QStringLiteral("--%1 needs a value").arg(name));
        // Column options are never repeatable, so a second "--Title" is refused.
        const bool repeatable = !field && option->times == Option::Repeatable;
        if (m_values.count(name) && !repeatable)
            fail(QStringLiteral("--%1 is given more than once").arg(name));
        // A name is recorded only on its first appearance, so m_given keeps the order of first
        // use.
        if (!m_values.count(name))
            m_given << name;
        m_values[name] << value;
        if (field)
            m_fields.append({name, value});
    }

    // least counts the Required and Repeated positionals. most turns -1 (no upper bound) at the
    // first Repeated one and stays -1. For example, CATALOGUE, [DISK] gives least 1 and most 2.
    int least = 0, most = 0;
    for (const Positional& p : verb.args) {
        least += p.count == Positional::Optional ? 0 : 1;
        most = most < 0 || p.count == Positional::Repeated ? -1 : most + 1;
    }
    if (m_positionals.size() < least) {
        // Counts the non-optional positionals in order. The one whose index equals the number
        // given is the first missing one, so with one given, the second required name is reported.
        int required = 0;
        for (const Positional& p : verb.args)
            if (p.count != Positional::Optional && required++ == m_positionals.size())
                fail(QStringLiteral("missing %1").arg(p.name));
    }
    // m_positionals[most] is the first surplus argument, and it is the one named in the message.
    if (most >= 0 && m_positionals.size() > most)
        fail(most == 0 ? QStringLiteral("takes no arguments, not \"%1\"").arg(m_positionals[most])
                       : QStringLiteral("too many arguments: \"%1\"").arg(m_positionals[most]));
}

// Finds the option by name. An undeclared name ends the process with qFatal instead of throwing
// Error. std::abort means the function never reaches its end without returning a reference.
const Option& Args::declared(QAnyStringView option) const
{
    for (const Option& o : m_verb.options)
        if (QAnyStringView::compare(option, o.name) == 0)
            return o;
    qFatal("reelnook-cli %s asks for an option it does not declare: %s", qPrintable(m_verb.name),
           qPrintable(option.toString()));
    std::abort();
}

bool Args::isSet(QAnyStringView option) const
{
    // The map's keys are QStrings, so the lookup uses the declared option's name rather than the
    // QAnyStringView.
    return m_values.count(declared(option).name) > 0;
}

QString Args::value(QAnyStringView option) const
{
    const auto it = m_values.find(declared(option).name);
    // For an option given more than once, the last value is returned. A flag returns its one empty
    // string.
    return it == m_values.end() ? QString() : it->second.last();
}

QStringList Args::values(QAnyStringView option) const
{
    const auto it = m_values.find(declared(option).name);
    return it == m_values.end() ? QStringList() : it->second;
}

void Args::fail(const QString& message) const
{
    throw Error(message + QLatin1Char('\n') + usageLine(m_verb));
}

QString usageLine(const Verb& verb)
{
    QStringList parts{QStringLiteral("usage: reelnook-cli"), verb.name};
    for (const Positional& p : verb.args)
        parts << positionalTerm(p);
    for (const Option& o : verb.options)
        parts << QLatin1Char('[') + optionTerm(o) + QLatin1Char(']') +
                     (o.times == Option::Repeatable ? QStringLiteral("...") : QString());
    // Column options appear as a single repeatable "[--COLUMN VALUE]..." term rather than one term
    // per column.
    if (!verb.fieldsOf.isEmpty())
        parts << QLatin1Char('[') + kFieldTerm + QStringLiteral("]...");
    return parts.join(QLatin1Char(' '));
}

QString verbHelp(const Verb& verb)
{
    // "  TERM  help": the term and its help are parted by two spaces or more (the manual page's script
    // reads them so).
    QList<QPair<QString, QString>> arguments, options;
    for (const Positional& p : verb.args)
        arguments.append({p.name, p.help});
    for (const Option& o : verb.options)
        options.append({optionTerm(o),
                        o.times == Option::Repeatable ? o.help + QStringLiteral(" (may be given more than once)")
                                                      : QString(o.help)});
    if (!verb.fieldsOf.isEmpty())
        options.append({kFieldTerm, QStringLiteral("set a column of the %1 table, any of: %2")
                                        .arg(verb.fieldsOf, fieldOptionNames(verb).join(QStringLiteral(", ")))});
    qsizetype width = 0;
    // The term column is as wide as the longest term, capped at 24 so that one long term does not
    // push every help text right. leftJustified does not cut, so longer terms simply overrun the
    // column.
    for (const auto& list : {arguments, options})
        for (const auto& item : list)
            width = std::max(width, std::min<qsizetype>(item.first.size(), 24));
    QString text = usageLine(verb) + QStringLiteral("\n\n") + verb.summary + QLatin1Char('\n');
    // Empty lists are skipped, so a verb with no arguments shows no "Arguments:" heading.
    const auto section = [&](const char* title, const QList<QPair<QString, QString>>& items) {
        if (items.isEmpty())
            return;
        text += QLatin1Char('\n') + QLatin1String(title) + QStringLiteral(":\n");
        for (const auto& [term, help] : items)
            text += QStringLiteral("  ") + term.leftJustified(width) + QStringLiteral("  ") + help + QLatin1Char('\n');
    };
    section("Arguments", arguments);
    section("Options", options);
    return text;
}

std::vector<Verb>& registry()
{
    // A function-local static is built on first call, so Register objects in any translation unit
    // can fill it during static initialisation.
    static std::vector<Verb> verbs;
    return verbs;
}

const Verb* findVerb(const QString& name)
{
    for (const Verb& v : registry())
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace reelnook::cli
