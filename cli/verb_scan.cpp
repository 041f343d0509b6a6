// Verbs on folders of video files: scan a folder tree into a disk, or into a new disk as the wizard does; rescan a disk.
#include "common.h"
#include "progress.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/progress.h"
#include "media/rescan.h"
#include "media/scan.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace reelnook::cli {
namespace {

// With withReason false each file becomes a plain path string; with it true each becomes an object
// holding the path and the reason.
QJsonArray jsonFiles(const QList<TScanSummary::File>& files, bool withReason)
{
    QJsonArray a;
    for (const auto& f : files) {
        if (!withReason) {
            a.append(f.path);
            continue;
        }
        QJsonObject o;
        o.insert(QStringLiteral("path"), f.path);
        o.insert(QStringLiteral("reason"), f.reason);
        a.append(o);
    }
    return a;
}

// The JSON output always carries every list, even an empty one, while the text output leaves out
// the description and folder lists when they are empty; completed is false only when the scan
// stopped on an Error or an Abort.
void printSummary(const TScanSummary& s, bool completed, bool json, Io& io)
{
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("completed"), completed);
        o.insert(QStringLiteral("diskId"), s.diskId);
        o.insert(QStringLiteral("diskNumber"), s.diskNumber);
        o.insert(QStringLiteral("diskName"), s.diskName);
        o.insert(QStringLiteral("found"), s.found);
        o.insert(QStringLiteral("added"), s.added);
        o.insert(QStringLiteral("skipped"), s.skipped);
        o.insert(QStringLiteral("unreadable"), jsonFiles(s.unreadable, true));
        o.insert(QStringLiteral("bitRatesUnknown"), jsonFiles(s.bitRatesUnknown, false));
        o.insert(QStringLiteral("nameShortened"), jsonFiles(s.nameShortened, false));
        o.insert(QStringLiteral("descriptionNotRead"), jsonFiles(s.descriptionNotRead, true));
        o.insert(QStringLiteral("foldersNotRead"), jsonFiles(s.foldersNotRead, true));
        printJson(QJsonDocument(o), io);
        return;
    }
    io.out << "disk: " << s.diskId << " (number " << s.diskNumber << ", name \""
           << terminalSafe(s.diskName, Shown::Cell) << "\")\n";
    io.out << "files found: " << s.found << '\n';
    io.out << "movies added: " << s.added << '\n';
    io.out << "skipped as already present: " << s.skipped << '\n';
    // A file's reason is printed only when it is not empty.
    const auto list = [&](const char* title, const QList<TScanSummary::File>& files) {
        io.out << title << ": " << files.size() << '\n';
        for (const auto& f : files) {
            io.out << "  " << terminalSafe(f.path, Shown::Cell);
            if (!f.reason.isEmpty())
                io.out << ": " << terminalSafe(f.reason, Shown::Cell);
            io.out << '\n';
        }
    };
    list("data not read", s.unreadable);
    list("bit rates unknown", s.bitRatesUnknown);
    list("name shortened", s.nameShortened);
    if (!s.descriptionNotRead.isEmpty())
        list("description not read", s.descriptionNotRead);
    if (!s.foldersNotRead.isEmpty())
        list("folders not read", s.foldersNotRead);
    if (!completed)
        io.out << "not completed\n";
}

// "avi, mpg, ..., 3gp": every type --types takes.
QString knownTypes()
{
    QStringList names;
    // The list comes from TScanOptions::types(), so it matches whatever setType is checked against
    // in the --types error message.
    for (const TScanOptions::Type& t : TScanOptions::types())
        names << QLatin1String(t.extension);
    return names.join(QStringLiteral(", "));
}

// The types a flag of its own selects, as in the scan dialog.
const char* const kTypeFlags[] = {"avi", "mpg", "mpeg", "mp4", "dat", "vob"};

// The single-type flags are applied first, then every --types value; since --types can be given
// more than once, each value is split at commas with empty pieces dropped, so "avi,,mp4" selects
// avi and mp4, and an unknown name throws an Error listing the known types.
TScanOptions scanOptions(const Args& args)
{
    TScanOptions options;
    options.SubDirs = args.isSet("subdirs");
    for (const char* type : kTypeFlags)
        if (args.isSet(type))
            options.setType(QLatin1String(type));
    for (const QString& list : args.values("types"))
        for (const QString& type : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!options.setType(type))
                throw Error(QStringLiteral("unknown file type \"%1\" (%2)")
                                .arg(terminalSafe(type, Shown::Message), knownTypes()));
    // When no type was chosen, the whole options object is replaced by TScanOptions::initial(), so
    // the --subdirs choice has to be saved first and put back afterwards.
    if (!options.anyType()) {
        const bool subDirs = options.SubDirs;
        options = TScanOptions::initial();
        options.SubDirs = subDirs;
    }
    return options;
}

// The options that choose what is read, shared by scan and rescan: the types, the subfolders, the readers.
void addReadOptions(std::vector<Option>& list)
{
    // Every name in kTypeFlags serves both as the option name here and as the type key in
    // scanOptions, so the two always agree.
    for (const char* type : kTypeFlags)
        list.push_back({type, {}, QStringLiteral("read the files of type %1").arg(QLatin1String(type))});
    list.push_back({"types", "LIST",
                    QStringLiteral("read the files of these types, parted by commas: any of %1").arg(knownTypes()),
                    Option::Repeatable});
    list.push_back({"subdirs", {}, "read the subfolders too"});
    list.push_back({"workers", "N", "read the files in N reader processes (0, the default: one per core)"});
}

// The FOLDER argument as an absolute path, or Error when it names no folder.
QString folderArgument(const Args& args)
{
    // The error shows FOLDER as typed, not as the absolute path.
    const QString folderArg = args.positional(1);
    const QString folder = QFileInfo(folderArg).absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("not a folder: %1").arg(terminalSafe(folderArg, Shown::Message)));
    return folder;
}

// The reader of --workers N, or the default one.
TScanSettings readerSettings(const Args& args)
{
    // Only --workers replaces the default reader; a negative count is refused, and 0 is passed on
    // to defaultReader like any other count.
    TScanSettings settings;
    if (args.isSet("workers")) {
        const int n = toInt(args.value("workers"), QStringLiteral("--workers"));
        if (n < 0)
            throw Error(QStringLiteral("--workers needs 0 (one per core) or more"));
        settings.reader = defaultReader(n);
    }
    return settings;
}

std::vector<Option> scanOptionList()
{
    // The options are built by a function because the Register entry takes them as a whole vector;
    // scan and rescan share the read options that addReadOptions appends.
    std::vector<Option> list{{"disk", "ID", "add the movies to the disk with this Id (one of --disk and --new-disk)"},
                             {"new-disk", {}, "add a new disk named after the volume and numbered as the add-disk "
                                              "wizard does, then the movies to it"}};
    addReadOptions(list);
    list.push_back({"json", {}, "print the summary as a JSON object"});
    list.push_back({"print-stored", {}, "print \"stored: PATH\" as soon as each movie is committed"});
    list.push_back({"no-backup", {}, "scan without the catalogue's backup first (a scan whose backup cannot be made "
                                     "fails otherwise, writing nothing)"});
    return list;
}

Register scan({.name = "scan",
               .summary = "add a movie for every video file under FOLDER: to a disk whose movies do not have "
                          "the file's name yet (--disk), or to a new disk named after the volume and numbered "
                          "as the add-disk wizard does (--new-disk); without types, avi, mpg and dat; the "
                          "catalogue is backed up first",
               .args = {{"CATALOGUE", kCatalogueHelp}, {"FOLDER", "the folder tree of video files"}},
               .options = scanOptionList(),
               .run = [](const Args& args, Io& io) {
                   // The run lambda checks its options, connects the backup warning, opens the
                   // catalogue, turns automatic backups on unless --no-backup is given, then runs
                   // the add-disk wizard or ScanDisk and prints the summary, including after an
                   // error or a cancel.
                   const bool json = args.isSet("json");
                   const bool newDisk = args.isSet("new-disk");
                   const bool printStored = args.isSet("print-stored");
                   const bool byDisk = args.isSet("disk");
                   const QString disk = args.value("disk");
                   // The types are read before the --disk/--new-disk check, so a bad --types is
                   // reported first.
                   const TScanOptions options = scanOptions(args);
                   // One comparison refuses both cases: neither option given, and both given.
                   if (byDisk == newDisk)
                       args.fail(QStringLiteral("name either --disk or --new-disk"));
                   const QString folder = folderArgument(args);
                   TScanSettings settings = readerSettings(args);
                   // Each line is flushed at once so it appears when the movie is stored, even
                   // while progress is drawn; io is captured by reference and only used while this
                   // lambda runs.
                   if (printStored)
                       settings.stored = [&io](const QString& path) {
                           io.out << "stored: " << terminalSafe(path, Shown::Cell) << '\n';
                           io.out.flush();
                       };
                   TdmSource dm;
                   // The warning is connected before the catalogue is opened, so no backupFailed
                   // signal from that point on is missed; it goes to the error stream, leaving the
                   // summary alone on the output stream.
                   QObject::connect(&dm, &TdmSource::backupFailed, [&io](const QString& message) {
                       io.err << "warning: " << terminalSafe(message, Shown::Message) << '\n';
                       io.err.flush();
                   });
                   dm.openCatalogue(cataloguePath(args.positional(0)));
                   dm.setAutomaticBackups(!args.isSet("no-backup"));
                   // Only --disk names an existing disk to check; with --new-disk the wizard makes
                   // the disk.
                   if (byDisk)
                       requireDisk(dm, disk);
                   TTerminalProgress progress;
                   TScanSummary summary;
                   // Both catches print the partial summary with completed false and then rethrow,
                   // so the caller still sees the same Error or Abort.
                   try {
                       if (newDisk)
                           AddDiskWizard(dm, folder, options, progress, summary, settings);
                       else
                           ScanDisk(dm, folder, options, progress, summary, settings);
                   } catch (const Error&) {
                       // What was done up to the error or the cancel stays in the catalogue: say what.
                       printSummary(summary, false, json, io);
                       throw;
                   } catch (const Abort&) {
                       printSummary(summary, false, json, io);
                       throw;
                   }
                   // Unreadable files, unknown bit rates and shortened names still count as
                   // completed; only the folders not read change the exit code.
                   printSummary(summary, true, json, io);
                   // What could be read is stored; what could not is no success.
                   return summary.foldersNotRead.isEmpty() ? 0 : 1;
               }});

} // namespace
} // namespace reelnook::cli

namespace reelnook::cli {
namespace {

// The class names of the output, in its order.
const QList<std::pair<TRescanEntry::Kind, const char*>>& rescanClasses()
{
    using Kind = TRescanEntry::Kind;
    // The order of this list is the order of the output; Unchanged is left out because it is only
    // counted, and NotLookedAt appears under the name "inFolderNotRead".
    static const QList<std::pair<Kind, const char*>> all{{Kind::Moved, "moved"},     {Kind::Changed, "changed"},
                                                         {Kind::New, "new"},         {Kind::Missing, "missing"},
                                                         {Kind::Unreadable, "unreadable"},
                                                         {Kind::NotLookedAt, "inFolderNotRead"}};
    return all;
}

// An empty applied means nothing was written (--dry-run); JSON gives one array per class, and text
// gives a count and then one line per entry.
void printRescan(const TRescan& r, const std::optional<TRescanApplied>& applied, bool json, Io& io)
{
    using Kind = TRescanEntry::Kind;
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("diskId"), r.diskId);
        o.insert(QStringLiteral("diskNumber"), r.diskNumber);
        o.insert(QStringLiteral("diskName"), r.diskName);
        o.insert(QStringLiteral("unchanged"), r.count(Kind::Unchanged));
        for (const auto& [kind, name] : rescanClasses()) {
            QJsonArray list;
            for (const TRescanEntry* e : r.of(kind)) {
                QJsonObject row;
                row.insert(QStringLiteral("path"), e->path);
                // An entry with a negative movieId gets no movie fields.
                if (e->movieId >= 0) {
                    row.insert(QStringLiteral("movie"), e->movie);
                    row.insert(QStringLiteral("movieId"), e->movieId);
                }
                if (kind == Kind::Moved)
                    row.insert(QStringLiteral("from"), e->oldPath);
                if (kind == Kind::Unreadable)
                    row.insert(QStringLiteral("reason"), e->reason);
                if (kind == Kind::Changed) {
                    // The sizes in bytes are written only when known, while the stored size in
                    // megabytes is always written.
                    if (e->identity.isKnown())
                        row.insert(QStringLiteral("sizeBytes"), e->identity.size);
                    if (e->storedIdentity.isKnown())
                        row.insert(QStringLiteral("storedSizeBytes"), e->storedIdentity.size);
                    row.insert(QStringLiteral("storedSizeMb"), e->storedSize);
                }
                // A row is marked applied only when the rescan was written and its own apply flag
                // is set, so under --dry-run every row is false.
                row.insert(QStringLiteral("applied"), applied.has_value() && e->apply);
                list.append(row);
            }
            o.insert(QLatin1String(name), list);
        }
        o.insert(QStringLiteral("foldersNotRead"), jsonFiles(r.foldersNotRead, true));
        o.insert(QStringLiteral("written"), applied.has_value());
        if (applied) {
            QJsonObject w;
            w.insert(QStringLiteral("moved"), applied->moved);
            w.insert(QStringLiteral("changed"), applied->changed);
            w.insert(QStringLiteral("added"), applied->added);
            w.insert(QStringLiteral("deleted"), applied->deleted);
            w.insert(QStringLiteral("descriptionNotRead"), jsonFiles(applied->descriptionNotRead, true));
            o.insert(QStringLiteral("applied"), w);
        }
        printJson(QJsonDocument(o), io);
        return;
    }
    io.out << "disk: " << r.diskId << " (number " << r.diskNumber << ", name \""
           << terminalSafe(r.diskName, Shown::Cell) << "\")\n";
    io.out << "unchanged: " << r.count(Kind::Unchanged) << '\n';
    for (const auto& [kind, name] : rescanClasses()) {
        io.out << name << ": " << r.count(kind) << '\n';
        for (const TRescanEntry* e : r.of(kind)) {
            io.out << "  " << terminalSafe(e->path, Shown::Cell);
            if (kind == Kind::Moved)
                io.out << " (from " << terminalSafe(e->oldPath, Shown::Cell) << ')';
            // SizeText gets both the byte size and the size in megabytes, for the current file and
            // for what is stored.
            if (kind == Kind::Changed)
                io.out << " (" << SizeText(e->identity.size, e->info.FileSize) << ", was "
                       << SizeText(e->storedIdentity.size, e->storedSize) << ')';
            if (!e->movie.isEmpty())
                io.out << " [" << terminalSafe(e->movie, Shown::Cell) << ']';
            if (!e->reason.isEmpty())
                io.out << ": " << terminalSafe(e->reason, Shown::Cell);
            io.out << '\n';
        }
    }
    for (const TScanSummary::File& f : r.foldersNotRead)
        io.out << "folder not read: " << terminalSafe(f.path, Shown::Cell) << ": " << terminalSafe(f.reason, Shown::Cell)
               << '\n';
    if (applied)
        io.out << "written: " << applied->moved << " moved, " << applied->changed << " changed, " << applied->added
               << " added, " << applied->deleted << " deleted\n";
    // The else below pairs with this if, not with the for, so a dry run ends with "nothing
    // written".
    if (applied)
        for (const auto& f : applied->descriptionNotRead)
            io.out << "description not read: " << terminalSafe(f.path, Shown::Cell) << ": "
                   << terminalSafe(f.reason, Shown::Cell) << '\n';
    else
        io.out << "nothing written (--dry-run)\n";
}

std::vector<Option> rescanOptionList()
{
    std::vector<Option> list{{"disk", "ID", "the disk whose movies are compared with the files"}};
    addReadOptions(list);
    list.push_back({"dry-run", {}, "list the classes and write nothing"});
    list.push_back({"delete-missing", {}, "delete the movies whose files are not found"});
    list.push_back({"json", {}, "print the classes as a JSON object"});
    return list;
}

// The run lambda opens the catalogue read-only for --dry-run and for changing otherwise,
// classifies the disk's movies against the files through RescanDisk, and writes only through
// ApplyRescan after setting which missing movies are deleted.
Register rescan({.name = "rescan",
                 .summary = "compare the movies of a disk with the video files under FOLDER and write what changed: a "
                            "moved file's new folder, a changed file's technical values (the movie's own fields kept), "
                            "a movie for each new file; a missing movie is listed and kept unless --delete-missing; "
                            "only changed and new files are read; --dry-run lists the classes and writes nothing; the "
                            "catalogue is backed up before writing; the types as for scan",
                 .args = {{"CATALOGUE", kCatalogueHelp}, {"FOLDER", "the folder tree the disk's files are under"}},
                 .options = rescanOptionList(),
                 .run = [](const Args& args, Io& io) {
                     const bool json = args.isSet("json");
                     const bool dryRun = args.isSet("dry-run");
                     const bool deleteMissing = args.isSet("delete-missing");
                     // The disk value is read here, but its presence is checked only after the
                     // types, so a bad --types is reported first.
                     const QString disk = args.value("disk");
                     const TScanOptions options = scanOptions(args);
                     if (!args.isSet("disk"))
                         args.fail(QStringLiteral("name the disk with --disk ID"));
                     const QString folder = folderArgument(args);
                     TScanSettings settings = readerSettings(args);
                     TdmSource dm;
                     QObject::connect(&dm, &TdmSource::backupFailed, [&io](const QString& message) {
                         io.err << "warning: " << terminalSafe(message, Shown::Message) << '\n';
                         io.err.flush();
                     });
                     dm.openCatalogue(cataloguePath(args.positional(0)),
                                      dryRun ? TOpenFor::Reading : TOpenFor::Changing);
                     requireDisk(dm, disk);
                     TTerminalProgress progress;
                     // RescanDisk only classifies; nothing reaches the catalogue before
                     // ApplyRescan.
                     TRescan found = RescanDisk(dm, folder, options, progress, settings);
                     std::optional<TRescanApplied> applied;
                     if (!dryRun) {
                         // Every Missing entry's apply flag is replaced by --delete-missing, so
                         // missing movies are kept by default; the flags of the other classes stay
                         // as RescanDisk set them.
                         for (TRescanEntry& e : found.entries)
                             if (e.kind == TRescanEntry::Kind::Missing)
                                 e.apply = deleteMissing;
                         applied = ApplyRescan(dm, found, progress);
                     }
                     printRescan(found, applied, json, io);
                     // Folders that could not be read give exit code 1, even under --dry-run.
                     return found.foldersNotRead.isEmpty() ? 0 : 1;
                 }});

} // namespace
} // namespace reelnook::cli
