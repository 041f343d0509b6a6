#include "catalogue/datamodule.h"

#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <utility>

namespace reelnook {

TdmSource::TdmSource(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmSource"));
    tbDisks = makeTable(QStringLiteral("tbDisks"), QStringLiteral("Disks"), QStringLiteral("Number"));
    tbMovies = makeTable(QStringLiteral("tbMovies"), QStringLiteral("Films"), QStringLiteral("IdDisk"));
    tbRoles = makeTable(QStringLiteral("tbRoles"), QStringLiteral("Roles"), QStringLiteral("IDFilms;NameAct"));
    tbActors = makeTable(QStringLiteral("tbActors"), QStringLiteral("Actors"), QStringLiteral("Name"));
    tbFamily = makeTable(QStringLiteral("tbFamily"), QStringLiteral("Friends"), QStringLiteral("FIO"));
    tbFirms = makeTable(QStringLiteral("tbFirms"), QStringLiteral("Firms"), QStringLiteral("Name"));
    tbType = makeTable(QStringLiteral("tbType"), QStringLiteral("Types"), QString());
    tbCategory = makeTable(QStringLiteral("tbCategory"), QStringLiteral("Category"), QStringLiteral("Name"));
    tbJanre = makeTable(QStringLiteral("tbJanre"), QStringLiteral("Genres"), QStringLiteral("Name"));
    tbAudio = makeTable(QStringLiteral("tbAudio"), QStringLiteral("CodecAudio"), QString());
    tbVideo = makeTable(QStringLiteral("tbVideo"), QStringLiteral("CodecVideo"), QString());
    tbAQuality = makeTable(QStringLiteral("tbAQuality"), QStringLiteral("QualityAudio"), QString());
    tbVQuality = makeTable(QStringLiteral("tbVQuality"), QStringLiteral("QualityVideo"), QString());

    tbDisks->addLookup(QStringLiteral("LFirm"), QStringLiteral("Firm"), tbFirms, QStringLiteral("Name"),
                       QStringLiteral("Name"), 20);
    tbDisks->addLookup(QStringLiteral("LType"), QStringLiteral("TypeDisk"), tbType, QStringLiteral("Name"),
                       QStringLiteral("Name"), 10);
    tbDisks->addLookup(QStringLiteral("LCategory"), QStringLiteral("Category"), tbCategory, QStringLiteral("Name"),
                       QStringLiteral("Name"), 20);
    tbDisks->addLookup(QStringLiteral("LFamily"), QStringLiteral("Family"), tbFamily, QStringLiteral("FIO"),
                       QStringLiteral("FIO"), 20);
    tbMovies->addLookup(QStringLiteral("LAQuality"), QStringLiteral("QualityAudio"), tbAQuality,
                        QStringLiteral("Quality"), QStringLiteral("Quality"), 30);
    tbMovies->addLookup(QStringLiteral("LVQuality"), QStringLiteral("QualityVideo"), tbVQuality,
                        QStringLiteral("Quality"), QStringLiteral("Quality"), 30);
    tbMovies->addLookup(QStringLiteral("LACodec"), QStringLiteral("CodecAudio"), tbAudio, QStringLiteral("Name"),
                        QStringLiteral("Name"), 20);
    tbMovies->addLookup(QStringLiteral("LVCodec"), QStringLiteral("CodecVideo"), tbVideo, QStringLiteral("Name"),
                        QStringLiteral("Name"), 20);
    tbRoles->addLookup(QStringLiteral("LName"), QStringLiteral("NameAct"), tbActors, QStringLiteral("Name"),
                       QStringLiteral("Name"), 50);
    tbRoles->setMasterLink(tbMovies, QStringLiteral("Id"));

    qwMovies = makeQuery(QStringLiteral("qwMovies"), initialMoviesSql());
    // Every movie of the catalogue: read as the grid shows them, not all at once.
    qwMovies->setRowsOnDemand(true);
    qwActors = makeQuery(QStringLiteral("qwActors"),
                         QStringLiteral("SELECT * FROM Roles WHERE IDFilms = :films_id ORDER BY NameAct"));
    qwCover = makeQuery(QStringLiteral("qwCover"),
                        QStringLiteral("SELECT  disks.Number, disks.Name, disks.TypeDisk, disks.Firm, disks.Category, "
                                       "films.NameMain, films.Genres, films.LengthFilm \n"
                                       "FROM disks LEFT JOIN films ON disks.id=films.iddisk \n"
                                       "WHERE disks.id  = :ID\n"
                                       "ORDER By Films.FileName, Films.NameMain"));
    qwReportDisks = makeQuery(
        QStringLiteral("qwReportDisks"),
        QStringLiteral("SELECT  disks.Id, disks.Number, disks.Name, disks.TypeDisk, disks.Firm, disks.Category, \n"
                       "                films.NameMain, films.Genres, films.LengthFilm, films.Producer,\n"
                       "                films.Company \n"
                       "FROM disks LEFT JOIN films ON disks.id=films.iddisk \n"
                       "ORDER BY disks.Number"));
    qwListDisks = makeQuery(QStringLiteral("qwListDisks"),
                            QStringLiteral("SELECT Id, Number, Name, TypeDisk, Category FROM Disks \n"
                                           "ORDER BY Number DESC"));
    qwTemp = makeQuery(QStringLiteral("qwTemp"), QString());

    dsDisks = makeSource(tbDisks, QStringLiteral("dsDisks"));
    dsMovies = makeSource(tbMovies, QStringLiteral("dsMovies"));
    dsRoles = makeSource(tbRoles, QStringLiteral("dsRoles"));
    dsActors = makeSource(tbActors, QStringLiteral("dsActors"));
    dsFamily = makeSource(tbFamily, QStringLiteral("dsFamily"));
    dsFirms = makeSource(tbFirms, QStringLiteral("dsFirms"));
    dsType = makeSource(tbType, QStringLiteral("dsType"));
    dsCategory = makeSource(tbCategory, QStringLiteral("dsCategory"));
    dsJanre = makeSource(tbJanre, QStringLiteral("dsJanre"));
    dsAudio = makeSource(tbAudio, QStringLiteral("dsAudio"));
    dsVideo = makeSource(tbVideo, QStringLiteral("dsVideo"));
    dsAQuality = makeSource(tbAQuality, QStringLiteral("dsAQuality"));
    dsVQuality = makeSource(tbVQuality, QStringLiteral("dsVQuality"));
    dsQwMovies = makeSource(qwMovies, QStringLiteral("dsQwMovies"));
    dsQwActors = makeSource(qwActors, QStringLiteral("dsQwActors"));
    dsListDisks = makeSource(qwListDisks, QStringLiteral("dsListDisks"));

    // qwActors follows the current row of the all-movies query; its parameter is kept up to date also
    // while it is closed, so that it opens on the roles of the current movie.
    connect(qwMovies, &TDataSet::currentChanged, this, [this] {
        qwActors->setParam(QStringLiteral(":films_id"),
                           qwMovies->recNo() >= 0 ? qwMovies->fieldValue(QStringLiteral("Films.Id")) : QVariant());
        if (!qwActors->isActive())
            return;
        qwActors->close();
        qwActors->open();
    });

    installRules();
}

TdmSource::~TdmSource()
{
    // The window saves pending rows when it closes; whatever is still pending here belongs to a
    // command that did not finish, and is dropped rather than half-saved.
    closeCatalogue(false);
}

QString TdmSource::initialMoviesSql()
{
    return QStringLiteral("SELECT * \nFROM disks  LEFT JOIN films  ON disks.id = films.idDisk");
}

TDataSet* TdmSource::makeTable(const QString& name, const QString& table, const QString& order)
{
    auto* ds = new TDataSet(&m_db, name, this);
    ds->setTableName(table);
    ds->setOrder(order);
    return ds;
}

TDataSet* TdmSource::makeQuery(const QString& name, const QString& sql)
{
    auto* ds = new TDataSet(&m_db, name, this);
    ds->setSql(sql);
    return ds;
}

TDataSource* TdmSource::makeSource(TDataSet* ds, const QString& name)
{
    return new TDataSource(ds, name, this);
}

QList<TDataSet*> TdmSource::tables() const
{
    return {tbDisks, tbMovies, tbRoles, tbActors, tbFamily, tbFirms, tbType,
            tbCategory, tbJanre, tbAudio, tbVideo, tbAQuality, tbVQuality};
}

void TdmSource::closeCatalogue(bool savePending)
{
    if (!m_db.isOpen())
        return;
    if (!savePending)
        for (TDataSet* ds : {tbRoles, tbMovies, tbDisks})
            ds->cancel();
    // Pending work is saved in the program's order; a failure to save leaves everything open so that
    // nothing typed is thrown away behind the user's back.
    if (tbRoles->isEditing())
        tbRoles->checkBrowseMode();
    if (tbMovies->isEditing())
        tbMovies->checkBrowseMode();
    if (tbDisks->state() == DataSetState::Edit)
        tbDisks->checkBrowseMode();
    else if (tbDisks->state() == DataSetState::Insert)
        tbDisks->cancel();
    for (TDataSet* ds : {qwActors, qwMovies, qwCover, qwReportDisks, qwListDisks, qwTemp})
        ds->close();
    const auto all = tables();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        (*it)->close();
    m_db.close();
    m_privateCopy.reset();
    m_sourcePath.clear();
    m_trial = false;
    m_familyWritten = m_companyChanged = m_producerChanged = false;
    announceReadOnly();
}

void TdmSource::announceReadOnly()
{
    if (isReadOnly() == m_announcedReadOnly)
        return;
    m_announcedReadOnly = isReadOnly();
    emit readOnlyChanged(isReadOnly(), readOnlyReason());
}

void TdmSource::openCatalogue(const QString& path, TOpenFor purpose)
{
    // What is open now comes back, as it was shown, when path cannot be opened.
    const QString previous = m_db.isOpen() && !m_privateCopy ? m_db.path() : QString();
    const QString previousReadOnly = m_db.isOpen() && m_db.isReadOnly() ? m_db.readOnlyReason() : QString();
    const QString previousFilter = tbDisks->filterText();
    const auto currentId = [](TDataSet* ds) {
        return ds->isActive() && ds->recNo() >= 0 ? ds->fieldValue(QStringLiteral("Id")) : QVariant();
    };
    const QVariant previousDisk = currentId(tbDisks);
    const QVariant previousMovie = currentId(tbMovies);
    closeCatalogue();

    // Opens a private copy of file instead of it, brought up to date without a backup (the catalogue
    // itself is not changed).
    const auto openCopy = [this](const QString& file) {
        m_db.close();
        auto folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            throw Error(TR("The catalogue \"%1\" could not be copied for reading: %2").arg(file, folder->errorString()));
        const QString copy = folder->filePath(QFileInfo(file).fileName());
        Backups::copyPrivately(file, copy);
        m_db.open(copy, Database::OpenMode::ReadWrite);
        m_privateCopy = std::move(folder);
        m_sourcePath = file;
        Catalogues::prepareConnection(m_db);
    };
    const auto open = [this, purpose, &openCopy](const QString& file) {
        try {
            const QString readOnly = Catalogues::readOnlyReason(file);
            m_backupFailureTold = false;
            if (purpose == TOpenFor::Changing) {
                m_db.open(file, readOnly.isEmpty() ? Database::OpenMode::ReadWrite : Database::OpenMode::ReadOnly);
                if (!readOnly.isEmpty())
                    m_db.setReadOnlyReason(readOnly);
                Catalogues::prepareConnection(m_db, [this] { backupBeforeChange(); });
            } else {
                // Checked on a connection that only reads before anything is copied.
                m_db.open(file, Database::OpenMode::ReadOnly);
                if (const QString why = Catalogues::notReadable(m_db); !why.isEmpty())
                    throw Error(why);
                if (purpose == TOpenFor::Trying) {
                    openCopy(file);
                    m_trial = true;
                } else if (Catalogues::versionOf(m_db) < Catalogues::SchemaVersion) {
                    openCopy(file);
                    m_db.makeReadOnly(TR("The catalogue was opened for reading only."));
                } else {
                    Catalogues::prepareConnection(m_db);
                }
            }
            tbDisks->setFilterText(QString());
            tbDisks->open();
            tbMovies->setFilterText(QString());
            tbMovies->setMasterLink(tbDisks, QStringLiteral("Id"));
            tbMovies->open();
            // The all-movies query is not read here: the Movies page builds and opens it when it is shown,
            // so opening a catalogue of a hundred thousand movies does not read every one of them.
            qwMovies->close();
            for (TDataSet* ds : {tbRoles, tbActors, tbFirms, tbFamily, tbType, tbAudio, tbVideo, tbCategory, tbJanre,
                                 tbAQuality, tbVQuality, qwActors})
                ds->open();
            if (purpose == TOpenFor::Changing)
                Catalogues::useWriteAheadLog(m_db);
        } catch (...) {
            for (TDataSet* ds : {qwActors, qwMovies})
                ds->close();
            const auto all = tables();
            for (auto it = all.crbegin(); it != all.crend(); ++it)
                (*it)->close();
            m_db.close();
            m_privateCopy.reset();
            m_sourcePath.clear();
            m_trial = false;
            throw;
        }
    };

    try {
        open(path);
    } catch (...) {
        if (!previous.isEmpty() && previous != path) {
            try {
                open(previous);
                if (!previousReadOnly.isEmpty() && !m_db.isReadOnly())
                    m_db.makeReadOnly(previousReadOnly);
                tbDisks->setFilterText(previousFilter);
                if (!previousDisk.isNull())
                    tbDisks->locate(QStringLiteral("Id"), previousDisk);
                if (!previousMovie.isNull())
                    tbMovies->locate(QStringLiteral("Id"), previousMovie);
            } catch (...) {
                // It cannot be opened again either: no catalogue is open, and the first error is told.
            }
        }
        announceReadOnly();
        emit openFailed(path);
        throw;
    }
    m_seenVersion = m_db.dataVersion();
    announceReadOnly();
    emit catalogueOpened(path);
}

void TdmSource::switchToReadOnly(const QString& reason)
{
    if (!m_db.isOpen())
        return;
    m_db.makeReadOnly(reason);
    announceReadOnly();
}

QString TdmSource::backupFolder(const QString& path) const
{
    return m_backupFolder.isEmpty() ? Backups::folderFor(path) : m_backupFolder;
}

bool TdmSource::backsUp() const
{
    return m_automaticBackups && m_db.isOpen() && !m_privateCopy;
}

QString TdmSource::takeAutomaticBackup(TProgress* progress)
{
    return Backups::take(m_db.path(), Backups::keepCount(m_settings), backupFolder(), true, progress);
}

QString TdmSource::backupBeforeChange(TProgress* progress)
{
    if (!backsUp())
        return {};
    std::unique_ptr<TProgress> own;
    if (!progress && m_progressFactory) {
        own = m_progressFactory();
        progress = own.get();
    }
    try {
        QString taken = takeAutomaticBackup(progress);
        if (own)
            own->end();
        return taken;
    } catch (const Error& e) {
        if (own)
            own->end();
        reportBackupFailure(e.message());
    }
    return {};
}

QString TdmSource::backupOrAsk(TProgress& progress)
{
    if (!backsUp())
        return {};
    try {
        return takeAutomaticBackup(&progress);
    } catch (const Error& e) {
        if (progress.ask(TR("No backup of the catalogue could be made: %1\n\nGo on without a backup?").arg(e.message())))
            return {};
        throw Error(TR("No backup of the catalogue could be made, so nothing was written: %1").arg(e.message()));
    }
}

void TdmSource::reportBackupFailure(const QString& message)
{
    if (!std::exchange(m_backupFailureTold, true))
        emit backupFailed(message);
}

void TdmSource::reopenRecordTables()
{
    if (!isConnected())
        return;
    for (TDataSet* ds : {tbRoles, tbMovies, tbDisks})
        if (ds->isActive())
            ds->checkBrowseMode();
    for (TDataSet* ds : {tbRoles, tbMovies, tbDisks})
        ds->close();
    for (TDataSet* ds : {tbDisks, tbMovies, tbRoles})
        ds->open();
}

bool TdmSource::refreshChangedElsewhere()
{
    if (!m_db.isOpen() || !sqlite3_get_autocommit(m_db.handle()))
        return false;
    const Database::DataVersion now = m_db.dataVersion();
    if (now.connection == m_seenVersion.connection && now.others == m_seenVersion.others)
        return false;
    QList<TDataSet*> all = tables();
    all << qwMovies << qwActors;
    for (TDataSet* ds : std::as_const(all))
        if (ds->isActive() && ds->isEditing())
            return false;
    for (TDataSet* ds : std::as_const(all))
        if (ds->isActive())
            ds->refresh();
    m_seenVersion = now;
    return true;
}

bool TdmSource::RecordExists(const QString& table, const QString& field, const QString& value, const QString& extra)
{
    qwTemp->close();
    qwTemp->setSql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + field + QStringLiteral("=") +
                   quotedStr(value) + QLatin1Char(' ') + extra);
    qwTemp->open();
    bool found = !qwTemp->isEmpty();
    qwTemp->close();
    return found;
}

void TdmSource::saveBeforeChange()
{
    if (!isConnected())
        throw Error(TR("No catalogue is open."));
    m_db.requireWritable();
    if (tbMovies->isEditing())
        tbMovies->checkBrowseMode();
    if (tbDisks->isEditing())
        tbDisks->post();
}

bool TdmSource::addWhenMissing(TDataSet* list, const QString& field, const QString& value)
{
    bool added = false;
    m_db.transaction([&] {
        if (RecordExists(list->tableName(), field, value))
            return;
        list->insert();
        try {
            list->setFieldValue(field, value);
            list->post();
        } catch (...) {
            list->cancel();
            throw;
        }
        added = true;
    });
    return added;
}

QStringList TdmSource::queryColumn(const QString& sql)
{
    qwTemp->close();
    qwTemp->setSql(sql);
    qwTemp->open();
    QStringList out;
    out.reserve(qwTemp->recordCount());
    for (int i = 0; i < qwTemp->recordCount(); ++i)
        out << qwTemp->value(i, 0).toString();
    qwTemp->close();
    return out;
}

QString TdmSource::ImagesFolder() const
{
    return AppPaths::imagesFolder();
}

QString TdmSource::filterValue(const QString& filter, const QString& column)
{
    QString marker = column + QStringLiteral(" = ");
    int at = filter.indexOf(marker);
    if (at < 0)
        return {};
    int i = at + int(marker.size());
    if (i >= filter.size() || filter[i] != QLatin1Char('\''))
        return {};
    QString v;
    for (++i; i < filter.size(); ++i) {
        if (filter[i] == QLatin1Char('\'')) {
            if (i + 1 < filter.size() && filter[i + 1] == QLatin1Char('\'')) {
                v += QLatin1Char('\'');
                ++i;
                continue;
            }
            break;
        }
        v += filter[i];
    }
    return v;
}

namespace {

const QString kImage = QStringLiteral("Image");

// The picture names stored for the movies whose column equals value.
QStringList picturesOf(Database& db, const QString& column, const QVariant& value)
{
    QStringList names;
    Statement st = db.prepare(QStringLiteral("SELECT Image FROM Films WHERE %1 = ? AND Image <> ''").arg(column), false);
    st.bind(1, value);
    while (st.step())
        names << st.text(0);
    return names;
}

// The picture files of names are deleted from the pictures folder once the change now being written is
// in the file: after the event that wrote it, when no transaction is open any more, and each only when
// no movie names it then (a change rolled back still names it, so its file stays) and no kept backup of
// the catalogue names it. A name that is not a plain file name names no file.
void deletePicturesWhenSaved(TdmSource* dm, const QStringList& names, int delay = 0)
{
    // A dry run's copy removes no picture file of the real catalogue.
    if (dm->isPrivateCopy())
        return;
    QStringList files;
    for (const QString& name : names)
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
            !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && !files.contains(name))
            files << name;
    if (files.isEmpty())
        return;
    QTimer::singleShot(delay, dm, [dm, files, folder = dm->ImagesFolder(), path = dm->cataloguePath(),
                                   backups = dm->backupFolder()] {
        Database& db = dm->database();
        if (!db.isOpen() || db.path() != path)
            return;
        if (!sqlite3_get_autocommit(db.handle())) {
            // Still inside a transaction: its end decides.
            deletePicturesWhenSaved(dm, files, 50);
            return;
        }
        try {
            // A kept backup that names the file shows it again once restored: the file stays for it.
            std::optional<QSet<QString>> ofBackups;
            for (const QString& name : files) {
                Statement st = db.prepare(QStringLiteral("SELECT 1 FROM Films WHERE Image = ? LIMIT 1"), false);
                st.bind(1, name);
                if (st.step())
                    continue;
                if (!ofBackups)
                    ofBackups = Backups::picturesOfBackups(path, backups);
                if (!ofBackups->contains(name))
                    QFile::remove(QDir(folder).filePath(name));
            }
        } catch (const Error&) {
            // The catalogue cannot say: the file stays.
        }
    });
}

} // namespace

void TdmSource::installRules()
{
    // The loan date follows the borrower. The date is written in the same transaction as the row, so a
    // disk is never stored lent without its date.
    tbDisks->beforePost = [this](TDataSet&) { m_familyWritten = false; };
    tbDisks->onFieldsWritten = [this](TDataSet&, const QStringList& written) {
        m_familyWritten = written.contains(QLatin1String("Family"));
    };
    tbDisks->onNewRecord = [](TDataSet& ds) {
        // A new disk lands in the filtered view: it takes the filter's category and type.
        const QString filter = ds.filterText();
        if (filter.isEmpty())
            return;
        if (filter.contains(QLatin1String("Category")))
            ds.setFieldValue(QStringLiteral("Category"), filterValue(filter, QStringLiteral("Category")));
        if (filter.contains(QLatin1String("TypeDisk")))
            ds.setFieldValue(QStringLiteral("TypeDisk"), filterValue(filter, QStringLiteral("TypeDisk")));
    };
    tbDisks->afterPost = [this](TDataSet& ds) {
        const bool familyWritten = std::exchange(m_familyWritten, false);
        if (!familyWritten || ds.isEmpty())
            return;
        const QString family = ds.fieldText(QStringLiteral("Family"));
        ds.edit();
        if (family.isEmpty())
            ds.clearField(QStringLiteral("DateOfLoan"));
        else
            ds.setFieldValue(QStringLiteral("DateOfLoan"), QDateTime::currentDateTime());
        ds.post();
    };

    // A movie always has a disk.
    tbMovies->beforeInsert = [this](TDataSet&) {
        if (!tbDisks->isEmpty())
            return;
        tbDisks->insert();
        tbDisks->setFieldValue(QStringLiteral("Number"), 0);
        tbDisks->post();
    };

    // The last type and the last category stay.
    auto keepLast = [](TDataSet& ds) {
        if (ds.recordCount() <= 1)
            throw Abort();
    };
    tbType->beforeDelete = keepLast;

    // Deleting a disk deletes its movies and their roles: the question names them as the catalogue
    // stands, and a backup is taken first. Both run under the write lock of the delete
    // (TDataSet::remove), so the backup holds every movie the delete removes. Their picture files go
    // once the delete is saved.
    const auto moviesOf = [this](TDataSet& ds) {
        Statement st = m_db.prepare(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = ?"), false);
        st.bind(1, ds.fieldValue(QStringLiteral("Id")));
        return st.step() ? st.int64(0) : 0;
    };
    tbDisks->deleteQuestion = [this, moviesOf](TDataSet& ds) {
        const auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
        const QString number = ds.fieldText(QStringLiteral("Number"));
        const QString name = ds.fieldText(QStringLiteral("Name"));
        const QString disk = name.isEmpty()     ? number
                             : number.isEmpty() ? quoted(name)
                                                : number + QLatin1Char(' ') + quoted(name);
        const qint64 movies = moviesOf(ds);
        if (movies == 0)
            return TR("Delete disk %1?").arg(disk);
        if (movies == 1) {
            Statement st = m_db.prepare(QStringLiteral("SELECT NameMain FROM Films WHERE IdDisk = ?"), false);
            st.bind(1, ds.fieldValue(QStringLiteral("Id")));
            const QString title = st.step() ? st.text(0) : QString();
            return TR("Delete disk %1 and its movie %2?").arg(disk, title.isEmpty() ? TR("(no title)") : quoted(title));
        }
        return TR("Delete disk %1 and its %2 movies?").arg(disk).arg(movies);
    };
    auto deleted = std::make_shared<QStringList>();
    tbDisks->beforeDelete = [this, moviesOf, deleted](TDataSet& ds) {
        if (moviesOf(ds) > 0)
            backupBeforeChange();
        *deleted = picturesOf(m_db, QStringLiteral("IdDisk"), ds.fieldValue(QStringLiteral("Id")));
    };
    tbDisks->afterDelete = [this, deleted](TDataSet&) { deletePicturesWhenSaved(this, std::exchange(*deleted, {})); };

    // A movie's picture file goes once the movie is saved without it (with no picture, or another), or
    // deleted, and no other movie and no kept backup names it; a cancel, or
    // a save that fails, keeps it.
    tbMovies->beforePost = [this](TDataSet& ds) {
        if (ds.state() != DataSetState::Edit)
            return;
        // The row as stored: the name the movie had before this change, when it has another now.
        QStringList before = picturesOf(m_db, QStringLiteral("Id"), ds.fieldValue(QStringLiteral("Id")));
        before.removeAll(ds.fieldText(kImage));
        deletePicturesWhenSaved(this, before);
    };
    tbMovies->beforeDelete = [this, deleted](TDataSet& ds) {
        *deleted = picturesOf(m_db, QStringLiteral("Id"), ds.fieldValue(QStringLiteral("Id")));
    };
    tbMovies->afterDelete = [this, deleted](TDataSet&) { deletePicturesWhenSaved(this, std::exchange(*deleted, {})); };
    tbCategory->beforeDelete = keepLast;

    // Production and director lists follow the movies.
    tbMovies->onFieldsWritten = [this](TDataSet&, const QStringList& written) {
        for (const QString& f : written) {
            if (f == QLatin1String("Company"))
                m_companyChanged = true;
            else if (f == QLatin1String("Producer"))
                m_producerChanged = true;
        }
    };
    tbMovies->afterPost = [this](TDataSet&) {
        if (m_companyChanged) {
            m_companyChanged = false;
            emit OnCompanyChanged();
        }
        if (m_producerChanged) {
            m_producerChanged = false;
            emit OnProducerChanged();
        }
    };

    // Disks, movies and roles keep the text of the value they were given: a value renamed in its list
    // is renamed in every row that holds it, in the same transaction as the list's row, so that no disk
    // loses its borrower, manufacturer, type or category from view. (A movie's genres are a list of
    // names of their own.)
    struct Carried
    {
        TDataSet* list;
        const char* listTable;
        const char* field;
        const char* usedIn;
        const char* column;
        TDataSet* users;
    };
    const Carried carried[] = {
        {tbFamily, "Friends", "FIO", "Disks", "Family", tbDisks},
        {tbFirms, "Firms", "Name", "Disks", "Firm", tbDisks},
        {tbType, "Types", "Name", "Disks", "TypeDisk", tbDisks},
        {tbCategory, "Category", "Name", "Disks", "Category", tbDisks},
        {tbVideo, "CodecVideo", "Name", "Films", "CodecVideo", tbMovies},
        {tbAudio, "CodecAudio", "Name", "Films", "CodecAudio", tbMovies},
        {tbVQuality, "QualityVideo", "Quality", "Films", "QualityVideo", tbMovies},
        {tbAQuality, "QualityAudio", "Quality", "Films", "QualityAudio", tbMovies},
        {tbActors, "Actors", "Name", "Roles", "NameAct", tbRoles},
    };
    for (const Carried& c : carried) {
        // The value as stored before the change, read inside the post's transaction.
        auto before = std::make_shared<QVariant>();
        auto renamed = std::make_shared<bool>(false);
        const QString field = QLatin1String(c.field);
        c.list->beforePost = [this, c, before, renamed](TDataSet& ds) {
            *before = QVariant();
            *renamed = false;
            if (ds.state() != DataSetState::Edit || ds.recNo() < 0)
                return;
            Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                            .arg(QLatin1String(c.field), QLatin1String(c.listTable)));
            st.bind(1, ds.rowKey(ds.recNo()));
            if (st.step())
                *before = st.value(0);
        };
        c.list->onFieldsWritten = [this, c, field, before, renamed](TDataSet& ds, const QStringList& written) {
            const QString from = before->toString();
            const QString to = ds.fieldText(field);
            // A value emptied in its list leaves the rows as they are: a disk keeps its borrower.
            if (!written.contains(field) || from.isEmpty() || to.isEmpty() || from == to)
                return;
            // Another row of the list with the old text still stands for the rows that hold it.
            {
                Statement other = m_db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND rowid <> ? LIMIT 1")
                                                   .arg(QLatin1String(c.listTable), QLatin1String(c.field)));
                other.bind(1, from);
                other.bind(2, ds.rowKey(ds.recNo()));
                if (other.step())
                    return;
            }
            Statement update = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                                                .arg(QLatin1String(c.usedIn), QLatin1String(c.column)));
            update.bind(1, to);
            update.bind(2, from);
            update.run();
            *renamed = m_db.changes() > 0;
        };
        c.list->afterPost = [c, renamed](TDataSet&) {
            // The rows shown read the new text again, unless one of them is being edited (it is read
            // again once it is saved).
            if (std::exchange(*renamed, false) && c.users->isActive() && !c.users->isEditing() &&
                !(c.users->master() && c.users->master()->isEditing()))
                c.users->refresh();
        };
    }
}

} // namespace reelnook
