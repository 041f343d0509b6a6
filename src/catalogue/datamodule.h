#pragma once

#include "catalogue/dataset.h"
#include "catalogue/datasource.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"

#include <QObject>
#include <QTemporaryDir>
#include <QStringList>
#include <functional>
#include <memory>

namespace reelnook {

class TProgress;

// What a catalogue is opened for.
enum class TOpenFor {
    // Working on it: an older catalogue is brought up to date (after the automatic backup) and the file
    // is switched to the write-ahead log.
    Changing,
    // Looking only: nothing of the file, its journal or its folder is written, and every change is
    // refused. An older catalogue is read from a private copy brought up to date there.
    Reading,
    // A dry run: a private copy of the catalogue (brought up to date there when older) that the work may
    // change and that is thrown away when the catalogue is closed. The catalogue itself, its journal
    // and its folder are never written; no backup is taken and no picture file is removed.
    Trying,
};

// The one catalogue-store object of the program: the connection, one table object per table, the saved
// queries, the scratch query, the data links, and the record rules that hang on the table objects'
// events (a loan date follows the borrower, a new disk takes the filter's category and type, a movie
// always has a disk, the last type and category stay, production and director changes are announced).
class TdmSource : public QObject
{
    Q_OBJECT
public:
    explicit TdmSource(QObject* parent = nullptr);
    ~TdmSource() override;

    Database& database() { return m_db; }
    // The program's settings, kept for the whole run. The program loads them at start and writes them
    // when it ends; the command-line tool leaves them alone.
    TSettings& settings() { return m_settings; }
    bool isConnected() const { return m_db.isOpen(); }
    // The catalogue's file (also while a private copy of it is open).
    QString cataloguePath() const { return m_privateCopy ? m_sourcePath : m_db.path(); }
    // Whether the open connection is on a private copy (TOpenFor::Trying, or an older catalogue read).
    bool isPrivateCopy() const { return m_privateCopy != nullptr; }
    // Whether the open catalogue is a dry run's copy (TOpenFor::Trying).
    bool isTrial() const { return m_trial; }
    // Whether the open catalogue can only be read (read-only media, a read-only file or folder), and why,
    // as a sentence in the interface language. Every change through the table objects and the
    // operations is then refused with an Error that says why; canModify() of each table object is false.
    bool isReadOnly() const { return m_db.isReadOnly(); }
    QString readOnlyReason() const { return m_db.isReadOnly() ? m_db.readOnlyReason() : QString(); }

    // The catalogue was found damaged after it was opened: from now on it can only be read, for the
    // reason given (readOnlyChanged follows).
    void switchToReadOnly(const QString& reason);

    // Automatic backups (on by default): before a schema upgrade, before a disk with movies is deleted
    // and before a scan, the open catalogue is copied into its Backups folder, the newest
    // Backups::keepCount(settings()) kept. A backup that cannot be made stops nothing: the first failure
    // while a catalogue is open is announced by backupFailed(), later ones are not.
    void setAutomaticBackups(bool on) { m_automaticBackups = on; }
    bool automaticBackups() const { return m_automaticBackups; }
    // Takes the automatic backup now (nothing when they are off or no catalogue is open); the path of
    // the backup, or empty. The copy and its check report to progress, or, without one, to a progress
    // made by the progress factory (the window's progress window); a cancel throws Cancelled, so the
    // change that was to follow is not made.
    QString backupBeforeChange(TProgress* progress = nullptr);
    // The automatic backup before work that writes many rows (a scan): when it cannot be made, the work
    // does not start unless the user says to go on without it (progress.ask). Returns the backup's path,
    // empty when backups are off or the user went on without one. Throws Error (nothing written) when
    // the user does not go on, Cancelled on a cancel.
    QString backupOrAsk(TProgress& progress);
    // Makes the progress shown by an automatic backup taken without one (the window sets it; unset,
    // such backups show nothing).
    void setProgressFactory(std::function<std::unique_ptr<TProgress>()> make) { m_progressFactory = std::move(make); }
    // Tells of a backup that could not be made through backupFailed(), the first time only while the
    // catalogue is open.
    void reportBackupFailure(const QString& message);
    // The Backups folder of the open catalogue, or of the one at path (Backups::folderFor() unless set;
    // tests set it).
    QString backupFolder() const { return backupFolder(m_db.path()); }
    QString backupFolder(const QString& path) const;
    void setBackupFolder(const QString& folder) { m_backupFolder = folder; }

    // Saves what the user has pending before an operation that writes many rows at once (a scan, a
    // rescan, an import): a movie being edited, then a disk being edited. Throws Error when no catalogue
    // is open or it can only be read, and the Error of a pending change that is refused.
    void saveBeforeChange();
    // Saves what is pending (a role, then a movie; a disk being edited is saved, a new disk being
    // inserted is dropped), closes every table and query, and disconnects. With savePending false the
    // pending changes are dropped instead (a command that failed half-way).
    void closeCatalogue(bool savePending = true);
    // Connects to path and opens every table and query in the program's fixed order. A catalogue the
    // program may not change is opened for reading (isReadOnly()). On failure the catalogue that was
    // open is open again, with its disk filter and its current disk and movie (a pending change of it
    // was saved), and the error is thrown; with none open before, none is open after.
    // purpose says what for (TOpenFor); a private copy is removed when the catalogue is closed.
    void openCatalogue(const QString& path, TOpenFor purpose = TOpenFor::Changing);

    // Reads the disks, movies and roles again (after their reference lists changed, so their lookup
    // columns show the lists as they are now): a pending change is saved first, then roles, movies and
    // disks are closed and disks, movies and roles opened, the first disk current. When the pending
    // change is refused, nothing is closed and the Error is thrown.
    void reopenRecordTables();
    // Another program may have changed the catalogue meanwhile (the window was in the background): when
    // another connection has committed to it since the last look (PRAGMA data_version), the open tables
    // and queries are read again, each keeping its current row. Nothing is read while a row is being
    // edited or a transaction is open (the next call looks again). True when they were read again.
    bool refreshChangedElsewhere();
    // Whether "SELECT * FROM table WHERE field = 'value' extra" returns a row; value is quoted.
    bool RecordExists(const QString& table, const QString& field, const QString& value, const QString& extra = {});
    // Adds a row with value in field to a reference list (through its table object) unless the list
    // holds it already, compared without regard to case; true when it was added. The look and the
    // insert are one transaction that holds the write lock from before the look, so two programs adding
    // the same name at once add it once.
    bool addWhenMissing(TDataSet* list, const QString& field, const QString& value);
    // The first column of every row of a one-off statement run on the scratch query.
    QStringList queryColumn(const QString& sql);
    QString ImagesFolder() const;

    QList<TDataSet*> tables() const;

    TDataSet *tbDisks, *tbMovies, *tbRoles, *tbActors, *tbFamily, *tbFirms, *tbType, *tbCategory, *tbJanre, *tbAudio,
        *tbVideo, *tbAQuality, *tbVQuality;
    TDataSet *qwMovies, *qwActors, *qwCover, *qwReportDisks, *qwListDisks, *qwTemp;
    TDataSource *dsDisks, *dsMovies, *dsRoles, *dsActors, *dsFamily, *dsFirms, *dsType, *dsCategory, *dsJanre,
        *dsAudio, *dsVideo, *dsAQuality, *dsVQuality, *dsQwMovies, *dsQwActors, *dsListDisks;

    // The all-movies statement the data module starts with.
    static QString initialMoviesSql();

    // The quoted value that follows the first "name = " in a disk filter text (a doubled single quote
    // standing for one); empty when the filter has no such condition.
    static QString filterValue(const QString& filter, const QString& column);

signals:
    void OnCompanyChanged();
    void OnProducerChanged();
    // After a catalogue was opened or closed, when isReadOnly() differs from before.
    void readOnlyChanged(bool readOnly, const QString& reason);
    // A catalogue was opened (path is its file).
    void catalogueOpened(const QString& path);
    // The catalogue at path could not be opened (the error was thrown to the caller).
    void openFailed(const QString& path);
    // An automatic backup could not be made (once for each opened catalogue); message says why.
    void backupFailed(const QString& message);

private:
    // Whether automatic backups are taken now: on, a catalogue open, and not a private copy.
    bool backsUp() const;
    // The automatic backup itself; throws Error when it cannot be made.
    QString takeAutomaticBackup(TProgress* progress);
    void installRules();
    TDataSet* makeTable(const QString& name, const QString& table, const QString& order);
    TDataSet* makeQuery(const QString& name, const QString& sql);
    TDataSource* makeSource(TDataSet* ds, const QString& name);

    Database m_db;
    TSettings m_settings;
    // A private copy of the catalogue at m_sourcePath, open instead of it.
    std::unique_ptr<QTemporaryDir> m_privateCopy;
    QString m_sourcePath;
    bool m_trial = false;
    void announceReadOnly();

    bool m_announcedReadOnly = false;
    bool m_automaticBackups = true;
    bool m_backupFailureTold = false;
    QString m_backupFolder;
    std::function<std::unique_ptr<TProgress>()> m_progressFactory;
    Database::DataVersion m_seenVersion; // what the tables were read at
    // rule state
    bool m_familyWritten = false;
    bool m_companyChanged = false;
    bool m_producerChanged = false;
};

} // namespace reelnook
