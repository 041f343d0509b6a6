/*
 * Writes a batch of imported movies into the catalogue. ApplyImport checks the disk the options
 * name, makes a backup unless it is a trial run, then opens one transaction in which a Writer
 * stores each movie in turn. For each movie the Writer checks it with CheckEntry, picks or makes
 * its disk, adds any missing actors, genres, friends and media through NameList, records a loan
 * and writes a picture file. An error on any entry is rethrown naming that entry, and the picture
 * files written are removed by the Writer's destructor unless keep() followed the commit. Counts,
 * skipped entries and notes gather in a TImportSummary, which SummaryCountLines and
 * SummaryEntryLines turn into text.
 */
#include "import/importbatch.h"

#include "catalogue/datamodule.h"
#include "catalogue/genretext.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "media/pictures.h"
#include "media/scan.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <algorithm>

namespace reelnook::import {

namespace {

// A text column's value: null for an empty text.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The names of a list table (the first text column), folded, with their spelling in the list.
QHash<QString, QString> listNames(Database& db, const QString& table, const QString& column)
{
    QHash<QString, QString> names;
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(quotedIdentifier(column), quotedIdentifier(table)));
    while (st.step())
        if (!st.isNull(0))
            names.insert(foldCase(st.text(0)), st.text(0));
    return names;
}

// A list of names (Actors, Genres, Friends): the names it has, and those this import added.
class NameList
{
public:
    // A name longer than width (when given) is used as it is and not added to the list.
    NameList(Database& db, const QString& table, const QString& column, int width = 0)
        : m_db(db), m_names(listNames(db, table, column)), m_width(width),
          m_insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quotedIdentifier(table), quotedIdentifier(column)))
    {
    }
    // The name as the list spells it; added when missing (counted).
    QString take(const QString& name)
    {
        // Folded lookup: with "Drama" in the list, take("drama") returns "Drama" and inserts
        // nothing.
        const QString key = foldCase(name);
        const auto it = m_names.constFind(key);
        if (it != m_names.constEnd())
            return *it;
        // A name this long is not remembered either, so each later occurrence comes here again; it
        // is never counted in added().
        if (m_width > 0 && name.size() > m_width)
            return name;
        Statement st = m_db.prepare(m_insert);
        st.bind(1, name);
        st.run();
        // Remembered so that a second entry of this import with the same name (in any letter case)
        // reuses it instead of inserting it again.
        m_names.insert(key, name);
        ++m_added;
        return name;
    }
    int added() const { return m_added; }

private:
    Database& m_db;
    QHash<QString, QString> m_names;
    int m_width = 0;
    QString m_insert;
    int m_added = 0;
};

// A disk as the Writer tracks it: lent is set when its Family column is not empty, or once this
// import has lent it.
struct Disk
{
    qint64 id = 0;
    bool lent = false;
};

} // namespace

// Returns the first reason found, or an empty text when the entry can be stored: the entry's own
// problem first, then the text lengths, then the title, then the numeric ranges.
QString CheckEntry(TdmSource& dm, const TImportMovie& m)
{
    if (!m.problem.isEmpty())
        return m.problem;
    // The roles are left empty here and filled from the actors below, name and role each.
    TMovieTexts texts{m.title, m.originalTitle, m.director, m.studio, m.genres, {}, m.plot};
    for (const TImportActor& a : m.actors)
        texts.roles.append({a.name, a.role});
    QString reason = CheckMovieTexts(dm, texts);
    // Sets the reason only while there is none, so the first column that is too long is the one
    // reported.
    const auto check = [&](TDataSet* table, const char* column, const char* what, const QString& value) {
        if (reason.isEmpty())
            reason = TooLongForColumn(table->field(QLatin1String(column)), what, value);
    };
    check(dm.tbMovies, "FileName", TRN("The file name"), m.fileName);
    check(dm.tbMovies, "PathFile", TRN("The directory"), m.directory);
    check(dm.tbDisks, "Name", TRN("The disk name"), m.diskName);
    check(dm.tbDisks, "TypeDisk", TRN("The medium"), m.diskType);
    check(dm.tbFamily, "FIO", TRN("The borrower"), m.borrower);
    if (!reason.isEmpty())
        return reason;
    if (m.title.isEmpty() && m.originalTitle.isEmpty())
        return TR("The entry has no title.");
    // The year must fit a 16-bit signed value: from -32768 to 32767.
    if (m.year && (*m.year < -32768 || *m.year > 32767))
        return TR("The year %1 is not one the catalogue can hold.").arg(*m.year);
    // lengthText writes hours and minutes, so 1439 minutes (23:59) is the most; 1440 is refused.
    if (m.minutes < 0 || m.minutes >= 24 * 60)
        return TR("The running time of %1 minutes is not one the catalogue can hold (less than 24 hours).").arg(m.minutes);
    if (m.rating && (*m.rating < -99 || *m.rating > 99))
        return TR("The rating %1 is not from -99 to 99.").arg(*m.rating);
    if (m.fileSizeMb && (*m.fileSizeMb < 0 || *m.fileSizeMb > 2147483647))
        return TR("The file size %1 MB is not one the catalogue can hold.").arg(*m.fileSizeMb);
    return {};
}

namespace {

// Minutes as "hh:mm:00": 95 gives "01:35:00". CheckEntry keeps minutes under 1440, so the hours
// stay at two digits.
QString lengthText(int minutes)
{
    return QStringLiteral("%1:%2:00").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The extension a picture's bytes are stored under, from what they are (not from their name); empty
// when the program does not show pictures of that kind.
QString pictureExtension(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return {};
    // The format comes from the bytes, not from the picture's name; "jpeg" is mapped to "jpg"
    // before the check by extension.
    QString format = QString::fromLatin1(reader.format()).toLower();
    if (format == QLatin1String("jpeg"))
        format = QStringLiteral("jpg");
    return pictures::IsPictureType(QStringLiteral("x.") + format) ? format : QString();
}

// The import's writing: the catalogue's rows in one transaction, the picture files beside it (removed
// again when the transaction is not kept).
class Writer
{
public:
    // Loads every disk once, so store() can find a disk by folded name, by number or by Id without
    // querying again.
    Writer(TdmSource& dm, const TImportBatch& batch, const TImportOptions& options, TImportSummary& summary)
        : m_dm(dm), m_db(dm.database()), m_batch(batch), m_options(options), m_summary(summary),
          m_actors(m_db, QStringLiteral("Actors"), QStringLiteral("Name")),
          m_genres(m_db, QStringLiteral("Genres"), QStringLiteral("Name")),
          m_friends(m_db, QStringLiteral("Friends"), QStringLiteral("FIO")),
          m_types(m_db, QStringLiteral("Types"), QStringLiteral("Name"), dm.tbType->field(QStringLiteral("Name")).size),
          m_images(dm.ImagesFolder()),
          m_imageWidth(dm.tbMovies->field(QStringLiteral("Image")).size)
    {
        // A name shared by several disks stands for the first of them by number.
        Statement st = m_db.prepare(QStringLiteral("SELECT Id, Name, Number, Family FROM Disks ORDER BY Number, Id"));
        // Rows come ordered by Number then Id, and the contains checks keep the first, so a name
        // or number shared by several disks maps to the lowest-numbered one.
        while (st.step()) {
            const Disk disk{st.int64(0), !st.text(3).isEmpty()};
            m_disksById.insert(disk.id, disk);
            if (!st.isNull(1) && !m_disksByName.contains(foldCase(st.text(1))))
                m_disksByName.insert(foldCase(st.text(1)), disk.id);
            // Equal numbers arrive next to each other in this order, so comparing with the last
            // kept value is enough to keep them distinct.
            if (m_numbers.isEmpty() || m_numbers.last() != st.value(2))
                m_numbers << st.value(2);
            if (!st.isNull(2) && !m_disksByNumber.contains(st.int64(2)))
                m_disksByNumber.insert(st.int64(2), disk.id);
        }
    }

    // Unless keep() was called after the commit, any picture files this import wrote are deleted,
    // so a failed or cancelled import leaves none behind.
    ~Writer()
    {
        if (!m_kept)
            for (const QString& file : std::as_const(m_pictureFiles))
                QFile::remove(file);
    }

    // The files written are the catalogue's now.
    void keep() { m_kept = true; }

    // The disk is chosen in this order: the disk the options name, a new disk of the movie's own,
    // the disk of its name, the disk of its number, and last the batch's default disk name.
    void store(const TImportMovie& m)
    {
        const QString reason = CheckEntry(m_dm, m);
        if (!reason.isEmpty()) {
            m_summary.skipped << TImportSummary::Entry{EntryCaption(m), reason};
            return;
        }
        qint64 diskId = 0;
        if (m_options.diskId > 0) {
            diskId = m_options.diskId;
        } else if (m.diskOfItsOwn) {
            diskId = newDisk(m.diskName, m.diskType);
        } else if (!m.diskName.isEmpty()) {
            diskId = diskNamed(m.diskName, m.diskType);
        } else if (m.diskNumber) {
            // value() gives 0 for a number the catalogue lacks; the entry is skipped, since no
            // disk is made for a bare number.
            diskId = m_disksByNumber.value(*m.diskNumber);
            if (diskId == 0) {
                m_summary.skipped << TImportSummary::Entry{EntryCaption(m),
                                                           TR("The catalogue has no disk number %1.").arg(*m.diskNumber)};
                return;
            }
        } else {
            // Made when the catalogue has no disk of that name, and reused by every later entry
            // that names no disk.
            diskId = diskNamed(m_batch.defaultDiskName);
        }

        QStringList genres;
        for (const QString& genre : m.genres)
            genres << m_genres.take(genre);

        Statement film = m_db.prepare(QStringLiteral(
            "INSERT INTO Films (IdDisk, NameMain, NameAlt, Genres, Company, Producer, YearCreate, LengthFilm, Rating, Mark, "
            "Info, FileName, PathFile, FileSize) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        film.bind(1, diskId);
        // With no title, the original title becomes the main name and the alternative name stays
        // NULL: title "" and original "Amélie" store NameMain "Amélie", NameAlt NULL.
        film.bind(2, textOrNull(m.title.isEmpty() ? m.originalTitle : m.title));
        film.bind(3, textOrNull(m.title.isEmpty() ? QString() : m.originalTitle));
        film.bind(4, textOrNull(JoinGenres(genres)));
        film.bind(5, textOrNull(m.studio));
        film.bind(6, textOrNull(m.director));
        film.bind(7, m.year ? QVariant(*m.year) : QVariant());
        // A running time of 0 minutes is stored as NULL, not as "00:00:00".
        film.bind(8, m.minutes > 0 ? QVariant(lengthText(m.minutes)) : QVariant());
        film.bind(9, m.rating ? QVariant(*m.rating) : QVariant());
        film.bind(10, m.mark ? 1 : 0);
        film.bind(11, textOrNull(m.plot));
        film.bind(12, textOrNull(m.fileName));
        film.bind(13, textOrNull(m.directory));
        film.bind(14, m.fileSizeMb ? QVariant(*m.fileSizeMb) : QVariant());
        film.run();
        // Read right after the film insert, before the role and name inserts below change the last
        // row id.
        const qint64 movieId = m_db.lastInsertRowId();
        ++m_summary.movies;
        // The first movie stored and its disk are recorded in the summary.
        if (m_summary.firstMovieId == 0) {
            m_summary.firstMovieId = movieId;
            m_summary.firstDiskId = diskId;
        }

        for (const TImportActor& a : m.actors) {
            Statement role = m_db.prepare(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (?, ?, ?)"));
            role.bind(1, movieId);
            // The actor's name goes through the list, so a role uses the list's spelling and a new
            // actor is added and counted.
            role.bind(2, m_actors.take(a.name));
            role.bind(3, textOrNull(a.role));
            role.run();
        }
        if (!m.borrower.isEmpty())
            lend(diskId, m);
        if (!m.picture.isEmpty())
            attachPicture(movieId, m);
    }

    // Copies the counts of names added to the summary; media added through m_types are not
    // reported.
    void finish()
    {
        m_summary.actors = m_actors.added();
        m_summary.genres = m_genres.added();
        m_summary.friends = m_friends.added();
    }

private:
    // The disk of that name (letter case aside), made when the catalogue has none.
    qint64 diskNamed(const QString& name, const QString& type = {})
    {
        const QString key = foldCase(name);
        if (const qint64 id = m_disksByName.value(key))
            return id;
        return newDisk(name, type);
    }

    // A new disk under the next free number; the disk of its name from now on when the name was free.
    qint64 newDisk(const QString& name, const QString& type)
    {
        Statement st = m_db.prepare(QStringLiteral("INSERT INTO Disks (Number, Name, TypeDisk) VALUES (?, ?, ?)"));
        const int number = NextDiskNumber(m_numbers);
        st.bind(1, number);
        st.bind(2, textOrNull(name));
        // A medium name wider than the Types column is stored on the disk as it is, without being
        // added to the list.
        st.bind(3, type.isEmpty() ? QVariant() : QVariant(m_types.take(type)));
        st.run();
        const qint64 id = m_db.lastInsertRowId();
        if (!m_disksByName.contains(foldCase(name)))
            m_disksByName.insert(foldCase(name), id);
        m_disksByNumber.insert(number, id);
        // Keeps m_numbers sorted with a null first: the comparator puts null before any number, so
        // with [null, 1, 2, 5], number 3 goes before 5.
        m_numbers.insert(std::lower_bound(m_numbers.begin(), m_numbers.end(), number,
                                          [](const QVariant& a, int b) { return a.isNull() || a.toLongLong() < b; }),
                         number);
        m_disksById.insert(id, Disk{id, false});
        ++m_summary.disks;
        return id;
    }

    // One loan per disk: once a disk is lent, by the catalogue or by an earlier entry of this
    // import, later loans of it become notes.
    void lend(qint64 diskId, const TImportMovie& m)
    {
        Disk& disk = m_disksById[diskId];
        if (disk.lent) {
            m_summary.notes << TImportSummary::Entry{EntryCaption(m),
                                                     TR("The disk is lent already: the loan to %1 was not recorded.").arg(m.borrower)};
            return;
        }
        const QString borrower = m_friends.take(m.borrower);
        // Without a valid loan date, the loan is dated today.
        const QDate date = m.loanDate.isValid() ? m.loanDate : QDate::currentDate();
        Statement st = m_db.prepare(QStringLiteral("UPDATE Disks SET Family = ?, DateOfLoan = ? WHERE Id = ?"));
        st.bind(1, borrower);
        st.bind(2, date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
        st.bind(3, diskId);
        st.run();
        // Set here so a later entry on the same disk gets the note instead of a second loan.
        disk.lent = true;
        ++m_summary.loans;
    }

    // Each failure becomes a note: the movie stays stored, only without its picture.
    void attachPicture(qint64 movieId, const TImportMovie& m)
    {
        const auto note = [&](const QString& reason) { m_summary.notes << TImportSummary::Entry{EntryCaption(m), reason}; };
        // A batch with no way to read pictures cannot supply the picture named.
        if (!m_batch.readPicture) {
            note(TR("The picture \"%1\" is not in the file.").arg(m.picture));
            return;
        }
        const TImportPicture picture = m_batch.readPicture(m.picture);
        if (!picture.problem.isEmpty()) {
            note(picture.problem);
            return;
        }
        const QString extension = pictureExtension(picture.bytes);
        if (extension.isEmpty()) {
            note(TR("The picture \"%1\" is not one the program can show.").arg(m.picture));
            return;
        }
        const QString title = m.title.isEmpty() ? m.originalTitle : m.title;
        // A picture file of that name (another catalogue's, or one a backup names) is never written over.
        const QString name = pictures::FreePictureName(
            m_images, pictures::PictureFileName(title, movieId, QStringLiteral("x.") + extension, m_imageWidth),
            m_imageWidth);
        // A trial run writes no file, but the row is still updated and counted inside the
        // transaction that will be rolled back.
        if (!m_options.dryRun) {
            try {
                QDir().mkpath(m_images);
                TFileWriter out(QDir(m_images).filePath(name));
                out.write(picture.bytes);
                out.commitNew();
            } catch (const Error& e) {
                note(e.message());
                return;
            }
            // Listed only after commitNew succeeded, so the destructor removes only files this
            // import created.
            m_pictureFiles << QDir(m_images).filePath(name);
        }
        Statement st = m_db.prepare(QStringLiteral("UPDATE Films SET Image = ? WHERE Id = ?"));
        st.bind(1, name);
        st.bind(2, movieId);
        st.run();
        ++m_summary.pictures;
    }

    TdmSource& m_dm;
    Database& m_db;
    // The batch, options and summary are references and must outlive the Writer, as they do in
    // ApplyImport.
    const TImportBatch& m_batch;
    const TImportOptions& m_options;
    TImportSummary& m_summary;
    NameList m_actors;
    NameList m_genres;
    NameList m_friends;
    NameList m_types;
    // Folded disk name to the Id of the lowest-numbered disk with that name.
    QHash<QString, qint64> m_disksByName;
    // Disk number to the Id of the lowest-Id disk with that number.
    QHash<qint64, qint64> m_disksByNumber;
    // The disks' distinct numbers in order (a null first), as the add-disk wizard numbers from them.
    QVariantList m_numbers;
    QHash<qint64, Disk> m_disksById;
    const QString m_images;
    // The width of the Films Image column, which bounds the picture file names made.
    const int m_imageWidth;
    QStringList m_pictureFiles;
    bool m_kept = false;
};

} // namespace

// Movie entry "E" with title "Alien" gives: E "Alien"; with neither title set, only the entry.
QString EntryCaption(const TImportMovie& movie)
{
    const QString title = movie.title.isEmpty() ? movie.originalTitle : movie.title;
    if (title.isEmpty())
        return movie.entry;
    return TR("%1 \"%2\"").arg(movie.entry, title);
}

// Order matters: the disk named in the options is checked before the backup is made or anything is
// written, and the backup comes before the transaction.
TImportSummary ApplyImport(TdmSource& dm, const TImportBatch& batch, const TImportOptions& options, TProgress& progress)
{
    dm.saveBeforeChange();
    if (options.diskId > 0) {
        Statement st = dm.database().prepare(QStringLiteral("SELECT 1 FROM Disks WHERE Id = ?"));
        st.bind(1, options.diskId);
        if (!st.step())
            throw Error(TR("The catalogue has no disk with the Id %1.").arg(options.diskId));
    }
    TImportSummary summary;
    summary.dryRun = options.dryRun;
    if (!options.dryRun)
        summary.backup = dm.backupBeforeChange(&progress);

    Database& db = dm.database();
    const QString importedText = TR("Movies imported:");
    progress.begin(TR("Importing"), batch.movies.size());
    // Any exception, cancellation included, ends the progress and is rethrown unchanged.
    try {
        Transaction transaction(db);
        // Declared after the transaction, so the Writer is destroyed first and removes its picture
        // files when keep() was not reached.
        Writer writer(dm, batch, options, summary);
        for (const TImportMovie& m : batch.movies) {
            progress.checkCancelled();
            try {
                writer.store(m);
            } catch (const Error& e) {
                // The whole batch is taken back: the message names the entry that failed and why.
                throw Error(TR("%1: %2 Nothing was imported.").arg(EntryCaption(m), e.message()));
            }
            progress.setCounter(importedText, summary.movies);
            progress.advance(EntryCaption(m));
        }
        writer.finish();
        // Checked again after the last entry, so a cancellation at the very end still commits
        // nothing.
        progress.checkCancelled();
        if (options.dryRun) {
            transaction.rollback();
        } else {
            transaction.commit();
            // Only after the commit succeeds; if commit throws, the pictures are removed.
            writer.keep();
        }
    } catch (...) {
        progress.end();
        throw;
    }
    progress.end();
    // The record tables and the open lists are reloaded only when something was written.
    if (!options.dryRun) {
        dm.reopenRecordTables();
        for (TDataSet* list : {dm.tbActors, dm.tbJanre, dm.tbFamily, dm.tbType})
            if (list->isActive())
                list->refresh();
    }
    return summary;
}

// The count lines, headed by a trial-run line when nothing was written.
QStringList SummaryCountLines(const TImportSummary& s)
{
    QStringList lines;
    if (s.dryRun)
        lines << TR("Nothing was written (a trial run). The import would add:");
    lines << TR("Movies: %1").arg(s.movies) << TR("Disks: %1").arg(s.disks) << TR("Actors: %1").arg(s.actors)
          << TR("Genres: %1").arg(s.genres) << TR("Friends: %1").arg(s.friends) << TR("Lent disks: %1").arg(s.loans)
          << TR("Pictures: %1").arg(s.pictures);
    return lines;
}

// Skipped entries, then notes, each under a count heading with one indented line per entry; an
// empty group adds no lines.
QStringList SummaryEntryLines(const TImportSummary& s)
{
    QStringList lines;
    if (!s.skipped.isEmpty()) {
        lines << TR("Entries skipped: %1").arg(s.skipped.size());
        for (const TImportSummary::Entry& e : s.skipped)
            lines << QStringLiteral("  %1: %2").arg(e.entry, e.reason);
    }
    if (!s.notes.isEmpty()) {
        lines << TR("Imported without part of their description: %1").arg(s.notes.size());
        for (const TImportSummary::Entry& e : s.notes)
            lines << QStringLiteral("  %1: %2").arg(e.entry, e.reason);
    }
    return lines;
}

} // namespace reelnook::import
