#include "catalogue/datamodule.h"

#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"

#include <QDateTime>

#include <sqlite3.h>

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

void TdmSource::openCatalogue(const QString& path)
{
    closeCatalogue();
    try {
        const QString readOnly = Catalogues::readOnlyReason(path);
        m_db.open(path, readOnly.isEmpty() ? Database::OpenMode::ReadWrite : Database::OpenMode::ReadOnly);
        if (!readOnly.isEmpty())
            m_db.setReadOnlyReason(readOnly);
        m_backupFailureTold = false;
        Catalogues::prepareConnection(m_db, [this] { backupBeforeChange(); });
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
        Catalogues::useWriteAheadLog(m_db);
    } catch (...) {
        for (TDataSet* ds : {qwActors, qwMovies})
            ds->close();
        const auto all = tables();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            (*it)->close();
        m_db.close();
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

QString TdmSource::backupBeforeChange(TProgress* progress)
{
    if (!m_automaticBackups || !m_db.isOpen())
        return {};
    std::unique_ptr<TProgress> own;
    if (!progress && m_progressFactory) {
        own = m_progressFactory();
        progress = own.get();
    }
    try {
        QString taken = Backups::take(m_db.path(), Backups::keepCount(m_settings), backupFolder(), true, progress);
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

    // Deleting a disk deletes its movies and their roles: the question names how many, and a backup is
    // taken first. Both run under the write lock of the delete (TDataSet::remove), so the backup holds
    // every movie the delete removes.
    const auto moviesOf = [this](TDataSet& ds) {
        Statement st = m_db.prepare(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = ?"), false);
        st.bind(1, ds.fieldValue(QStringLiteral("Id")));
        return st.step() ? st.int64(0) : 0;
    };
    tbDisks->deleteQuestion = [moviesOf](TDataSet& ds) {
        const qint64 movies = moviesOf(ds);
        if (movies == 0)
            return TR("Delete record?");
        return TR("Delete the disk \"%1\" and every movie on it? Movies on the disk: %2")
            .arg(ds.fieldText(QStringLiteral("Name")))
            .arg(movies);
    };
    tbDisks->beforeDelete = [this, moviesOf](TDataSet& ds) {
        if (moviesOf(ds) > 0)
            backupBeforeChange();
    };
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
}

} // namespace reelnook
