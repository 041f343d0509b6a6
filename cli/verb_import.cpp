// import: another cataloguer's collection file or a table of text, stored in a catalogue.
#include "common.h"
#include "progress.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "import/csvtable.h"
#include "import/importbatch.h"
#include "import/tellico.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

using namespace reelnook::import;

// Joins the key of every import field, in ImportFields() order, for the error about an unknown
// --map field.
QString fieldKeys()
{
    QStringList keys;
    for (const TImportFieldInfo& f : ImportFields())
        keys << QString::fromLatin1(f.key);
    return keys.join(QStringLiteral(", "));
}

// The mapping of a table: guessed from its header, then each "--map COLUMN=FIELD" given.
QList<TImportField> mappingOf(const TCsvTable& table, const Args& args)
{
    // The mapping is indexed by table column, and mapping[index] below relies on it having an
    // entry for each header column.
    QList<TImportField> mapping = GuessFields(table.header);
    for (const QString& item : args.values("map")) {
        // The split is at the last '=', so "a=b=title" maps column "a=b" to title. eq is -1 when
        // there is no '=' and 0 when the column is empty, and both are refused.
        const qsizetype eq = item.lastIndexOf(QLatin1Char('='));
        if (eq <= 0)
            args.fail(QStringLiteral("--map takes COLUMN=FIELD, not \"%1\"").arg(item));
        const QString column = item.left(eq).trimmed();
        const std::optional<TImportField> field = ImportFieldByKey(item.mid(eq + 1).trimmed());
        if (!field)
            args.fail(QStringLiteral("unknown field \"%1\"; the fields are: %2").arg(item.mid(eq + 1), fieldKeys()));
        qsizetype index = -1;
        // The header name is tried first, without regard to case, and the first column with that
        // name wins.
        for (qsizetype c = 0; c < table.header.size() && index < 0; ++c)
            if (table.header[c].compare(column, Qt::CaseInsensitive) == 0)
                index = c;
        bool isNumber = false;
        // A number counts from 1 and is used only when no header has that name. With headers
        // Title, Year, Director, "--map 3=year" gives index 2, but a header literally named "3"
        // would take precedence.
        const int number = column.toInt(&isNumber);
        if (index < 0 && isNumber && number >= 1 && number <= table.header.size())
            index = number - 1;
        if (index < 0)
            throw Error(QStringLiteral("the table has no column \"%1\"; its columns are: %2")
                            .arg(column, table.header.join(QStringLiteral(", "))));
        // A field goes to one column: the one named here takes it from a guessed one.
        if (*field != TImportField::None)
            for (TImportField& f : mapping)
                if (f == *field)
                    f = TImportField::None;
        // A later --map naming the same column overrides an earlier one. Mapping to None empties
        // this column and leaves the other columns alone.
        mapping[index] = *field;
    }
    return mapping;
}

// Turns each entry into an object with "entry" and "reason" keys, keeping the list's order.
QJsonArray entriesJson(const QList<TImportSummary::Entry>& entries)
{
    QJsonArray array;
    for (const TImportSummary::Entry& e : entries)
        array << QJsonObject{{QStringLiteral("entry"), e.entry}, {QStringLiteral("reason"), e.reason}};
    return array;
}

// The run lambda checks KIND and the options, reads FILE into a batch, opens the catalogue,
// applies the batch and prints the summary. A Tellico file is read straight into the batch, while
// a csv file goes through a table and a column mapping.
Register importVerb(
    {.name = "import",
     .summary = "store the movies that FILE describes in the catalogue, in one transaction after the automatic backup: "
                "KIND tellico reads a Tellico collection (a .tc archive or its XML) of videos, KIND csv a table of "
                "text with a header row (UTF-8 or Windows-1251; comma, semicolon or tab), its columns mapped to fields "
                "from their names unless --map says otherwise; an entry that cannot be stored whole (a text longer than "
                "its column, a year that is no number) is skipped and named with its reason; exits with 1 when any entry "
                "was skipped",
     .args = {{"KIND", "tellico or csv"}, {"CATALOGUE", kCatalogueHelp}, {"FILE", "the file to import"}},
     .options = {{"disk", "ID", "put every movie on this disk instead of the disks the entries name"},
                 {"map", "COLUMN=FIELD",
                  "import the table's column COLUMN (its header name, or its number from 1) as FIELD: none, title, "
                  "original-title, year, genres, director, production, actors, description, length, rating, mark, disk, "
                  "disk-number, file-name, directory or file-size (csv only)",
                  Option::Repeatable},
                 {"encoding", "NAME", "csv only: read the table as utf-8 or windows-1251 (found from its bytes unless "
                                      "given; a table that mixes the two is refused until one is given)"},
                 {"dry-run", {}, "check and count everything, write nothing"},
                 {"json", {}, "print the summary as one JSON object"}},
     .run = [](const Args& args, Io& io) {
         // KIND is compared in lower case, so "CSV" is accepted, but the error message shows it as
         // it was typed.
         const QString kind = args.positional(0).toLower();
         if (kind != QLatin1String("tellico") && kind != QLatin1String("csv"))
             args.fail(QStringLiteral("KIND is tellico or csv, not \"%1\"").arg(args.positional(0)));
         // Only --map is refused for tellico. --encoding is read in the csv branch alone, so it
         // has no effect on a Tellico file.
         if (kind == QLatin1String("tellico") && args.isSet("map"))
             args.fail(QStringLiteral("--map is for csv tables"));
         const QString file = args.positional(2);
         TImportOptions options;
         options.dryRun = args.isSet("dry-run");
         if (args.isSet("disk")) {
             // The disk Id must be a positive number. Without --disk, diskId keeps the default
             // from TImportOptions.
             options.diskId = toInt(args.value("disk"), QStringLiteral("disk"));
             if (options.diskId <= 0)
                 args.fail(QStringLiteral("--disk takes a disk's Id"));
         }
         const bool json = args.isSet("json");

         TTerminalProgress progress;
         TImportBatch batch;
         // columns is filled only for csv, so a Tellico import prints no columns section and its
         // JSON has an empty "columns" array.
         QStringList columns;
         if (kind == QLatin1String("tellico")) {
             batch = ReadTellicoFile(file, &progress);
         } else {
             // Leaving the encoding unset passes the choice to ReadCsvFile. Only the two spellings
             // of each name below are accepted.
             std::optional<TCsvTable::Encoding> encoding;
             if (args.isSet("encoding")) {
                 const QString name = args.value("encoding").toLower();
                 if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
                     encoding = TCsvTable::Encoding::Utf8;
                 else if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251"))
                     encoding = TCsvTable::Encoding::Windows1251;
                 else
                     args.fail(QStringLiteral("--encoding takes utf-8 or windows-1251, not \"%1\"")
                                   .arg(terminalSafe(args.value("encoding"), Shown::Message)));
             }
             const TCsvTable table = ReadCsvFile(file, &progress, encoding);
             const QList<TImportField> mapping = mappingOf(table, args);
             // Either title or original title must be mapped to some column. This is checked
             // before the catalogue is opened.
             if (!mapping.contains(TImportField::Title) && !mapping.contains(TImportField::OriginalTitle))
                 throw Error(QStringLiteral("no column is imported as the title; name one with --map COLUMN=title (the "
                                            "columns are: %1)")
                                 .arg(table.header.join(QStringLiteral(", "))));
             // Adds one line per header column in the form "header = key", for example "Name =
             // title", so the user can see what each column became.
             for (int c = 0; c < table.header.size(); ++c)
                 columns << QStringLiteral("%1 = %2").arg(table.header[c], QString::fromLatin1(ImportFieldInfo(mapping.value(c)).key));
             batch = CsvBatch(table, mapping, file);
         }

         TdmSource dm;
         // A dry run works on a private copy: the catalogue and its folder stay as they are.
         dm.openCatalogue(cataloguePath(args.positional(1)), options.dryRun ? TOpenFor::Trying : TOpenFor::Changing);
         // ApplyImport does the storing, or only the counting on a dry run, and reports in one
         // summary both what was stored and what was skipped.
         const TImportSummary s = ApplyImport(dm, batch, options, progress);
         if (json) {
             // The JSON object carries the same counts as the text output, plus the column lines
             // and both entry lists.
             printJson(QJsonDocument(QJsonObject{{QStringLiteral("dryRun"), s.dryRun},
                                                 {QStringLiteral("movies"), s.movies},
                                                 {QStringLiteral("disks"), s.disks},
                                                 {QStringLiteral("actors"), s.actors},
                                                 {QStringLiteral("genres"), s.genres},
                                                 {QStringLiteral("friends"), s.friends},
                                                 {QStringLiteral("loans"), s.loans},
                                                 {QStringLiteral("pictures"), s.pictures},
                                                 {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                                                 {QStringLiteral("skipped"), entriesJson(s.skipped)},
                                                 {QStringLiteral("notes"), entriesJson(s.notes)}}),
                       io);
         } else {
             // The columns section is printed only for a csv table.
             if (!columns.isEmpty()) {
                 io.out << "columns:\n";
                 for (const QString& c : std::as_const(columns))
                     io.out << "  " << terminalSafe(c, Shown::Cell) << '\n';
             }
             // The count lines come first, then the entry lines, and each line is passed through
             // terminalSafe.
             for (const QString& line : SummaryCountLines(s) + SummaryEntryLines(s))
                 io.out << terminalSafe(line, Shown::Cell) << '\n';
         }
         // The exit status is 1 whenever an entry was skipped, on a dry run as well. Notes alone
         // do not change it.
         return s.skipped.isEmpty() ? 0 : 1;
     }});

} // namespace
} // namespace reelnook::cli
