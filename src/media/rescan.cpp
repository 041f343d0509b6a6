#include "media/rescan.h"

#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "media/infoaviwriter.h"
#include "media/nfo.h"

#include <functional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <sys/stat.h>

#include <cerrno>

#include <optional>
#include <utility>

namespace reelnook {

namespace {

using Kind = TRescanEntry::Kind;

// A place on the disk as the catalogue stores it: folder and name, compared as text, letter case included.
QString placeKey(const QString& folder, const QString& name)
{
    return folder + QChar(0) + name;
}

struct StoredMovie
{
    qint64 id = -1;
    QString folder;
    QString name;
    qint32 size = 0;
    QString title;
    TFileIdentity identity; // unknown for a movie stored without it
};

// A TProgress handed to the reader: cancelled when the user cancels.
class ReaderProgress final : public TProgress
{
public:
    explicit ReaderProgress(TProgress& outer) : m_outer(outer) {}
    bool ask(const QString& question) override { return m_outer.ask(question); }

protected:
    void progressChanged(Change) override {}
    void poll() override
    {
        if (m_outer.isCancelled())
            cancel();
    }

private:
    TProgress& m_outer;
};

void saveBeforeRescan(TdmSource& dm)
{
    if (!dm.isConnected())
        throw Error(TR("No catalogue is open."));
    if (dm.tbMovies->isEditing())
        dm.tbMovies->checkBrowseMode();
    if (dm.tbDisks->isEditing())
        dm.tbDisks->post();
    if (dm.tbDisks->isEmpty())
        throw Error(TR("There is no disk to rescan."));
}

QString movieTitle(const StoredMovie& m)
{
    return m.title.isEmpty() ? m.name : m.title;
}

} // namespace

int TRescan::count(TRescanEntry::Kind kind) const
{
    int n = 0;
    for (const TRescanEntry& e : entries)
        if (e.kind == kind)
            ++n;
    return n;
}

QList<const TRescanEntry*> TRescan::of(TRescanEntry::Kind kind) const
{
    QList<const TRescanEntry*> list;
    for (const TRescanEntry& e : entries)
        if (e.kind == kind)
            list << &e;
    return list;
}

QString RescanStartFolder(TdmSource& dm, const QList<TVolume>& volumes)
{
    if (!dm.isConnected() || dm.tbDisks->isEmpty())
        return {};
    const QVariant diskId = dm.tbDisks->fieldValue(QStringLiteral("Id"));
    QString storedLabel, storedUuid, storedFolder;
    {
        Statement st = dm.database().prepare(
            QStringLiteral("SELECT VolumeLabel, VolumeUuid, ScanFolder FROM DiskVolumes WHERE IdDisk = ?"));
        st.bind(1, diskId);
        if (st.step()) {
            storedLabel = st.text(0);
            storedUuid = st.text(1);
            storedFolder = st.text(2);
        }
    }
    // The volume of the disk: by its UUID, else by its label.
    const auto volumeWhere = [&](const std::function<bool(const TVolume&)>& is) -> const TVolume* {
        for (const TVolume& v : volumes)
            if (is(v) && QFileInfo(v.root).isDir())
                return &v;
        return nullptr;
    };
    const TVolume* mine = nullptr;
    if (!storedUuid.isEmpty())
        mine = volumeWhere([&](const TVolume& v) { return v.uuid.compare(storedUuid, Qt::CaseInsensitive) == 0; });
    if (!mine && !storedLabel.isEmpty())
        mine = volumeWhere([&](const TVolume& v) { return v.label == storedLabel; });
    if (mine) {
        // The folder last read, where the volume is mounted now.
        if (!storedFolder.isEmpty() && VolumeOf(storedFolder, volumes) == *mine && QFileInfo(storedFolder).isDir())
            return storedFolder;
        return mine->root;
    }
    const QString label = dm.tbDisks->fieldText(QStringLiteral("Name"));
    if (!label.isEmpty())
        if (const TVolume* named = volumeWhere([&](const TVolume& v) { return v.label == label; }))
            return named->root;
    if (!storedFolder.isEmpty() && QFileInfo(storedFolder).isDir())
        return storedFolder;
    // The deepest folder above every movie of the disk.
    Statement st = dm.database().prepare(
        QStringLiteral("SELECT DISTINCT PathFile FROM Films WHERE IdDisk = ? AND PathFile LIKE '/%'"));
    st.bind(1, dm.tbDisks->fieldValue(QStringLiteral("Id")));
    QStringList common;
    bool first = true;
    while (st.step()) {
        const QStringList parts = st.text(0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (first) {
            common = parts;
            first = false;
            continue;
        }
        int n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n])
            ++n;
        common = common.mid(0, n);
    }
    if (first)
        return {};
    // The nearest of its folders that is there now.
    for (int n = int(common.size()); n > 0; --n) {
        const QString folder = QLatin1Char('/') + common.mid(0, n).join(QLatin1Char('/'));
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

namespace {

// The disk's own movies only: a rescan of one disk of a large catalogue reads nothing of the others.
QList<StoredMovie> storedMovies(TdmSource& dm, qint64 diskId)
{
    QList<StoredMovie> movies;
    const QHash<qint64, TFileIdentity> identities = FileIdentities::ofDisk(dm.database(), diskId);
    Statement st = dm.database().prepare(
        QStringLiteral("SELECT Id, PathFile, FileName, FileSize, NameMain FROM Films WHERE IdDisk = ? ORDER BY Id"));
    st.bind(1, diskId);
    while (st.step())
        movies << StoredMovie{st.int64(0), st.text(1), st.text(2), qint32(st.int64(3)), st.text(4),
                              identities.value(st.int64(0))};
    return movies;
}

// The movies of a disk against the files found under its folder: which file each movie has now, which
// movies moved, and the entries of the review.
class RescanMatch
{
public:
    RescanMatch(QList<StoredMovie> movies, QList<TFoundFile> files, const QList<TScanSummary::File>& foldersNotRead,
                int folderLength, int nameLength)
        : m_movies(std::move(movies)), m_files(std::move(files)), m_foldersNotRead(foldersNotRead),
          m_fileTaken(m_files.size(), false), m_states(m_movies.size())
    {
        placeFiles(folderLength, nameLength);
    }

    // Every movie: its file found by the walk, still at its place, or gone. Movies known exactly first,
    // so that a movie known only as text never takes the file of one known by its bytes.
    void findMovies()
    {
        for (const bool exact : {true, false})
            for (int m = 0; m < m_movies.size(); ++m)
                if (m_movies[m].identity.isKnown() == exact)
                    findMovie(m, exact);
    }

    // A move needs exactly one gone movie and exactly one untaken file of the same name and size: by the
    // name's bytes and the size in bytes where the movie's file is known exactly, else by the name as
    // text and the size in MB.
    void findMoves()
    {
        for (const bool exact : {true, false}) {
            QHash<QByteArray, QList<int>> goneByKey, freeByKey;
            const auto key = [exact](const QByteArray& nameBytes, const QString& name, qint64 size) {
                return exact ? nameBytes + '\0' + QByteArray::number(size)
                             : name.toUtf8() + '\0' + QByteArray::number(size);
            };
            for (int m = 0; m < m_movies.size(); ++m)
                if (m_states[m].state == State::Gone && !m_movies[m].name.isEmpty() &&
                    m_movies[m].identity.isKnown() == exact)
                    goneByKey[exact ? key(m_movies[m].identity.name, {}, m_movies[m].identity.size)
                                    : key({}, m_movies[m].name, m_movies[m].size)]
                        << m;
            for (int i = 0; i < m_files.size(); ++i)
                if (!m_fileTaken[i] && m_places[i].identity)
                    freeByKey[exact ? key(m_places[i].identity->name, {}, m_places[i].identity->size)
                                    : key({}, m_places[i].name, m_places[i].sizeMb())]
                        << i;
            for (auto it = goneByKey.constBegin(); it != goneByKey.constEnd(); ++it) {
                const auto free = freeByKey.constFind(it.key());
                if (it.value().size() == 1 && free != freeByKey.constEnd() && free.value().size() == 1) {
                    m_movedTo.insert(it.value().first(), free.value().first());
                    m_fileTaken[free.value().first()] = true;
                }
            }
        }
    }

    // The entries of the review, each movie's first and then the new files'; toRead and readFiles get
    // the entries whose file is read (changed movies and new files) and those files.
    void makeEntries(TRescan& rescan, QList<int>& toRead, QList<TFoundFile>& readFiles) const
    {
        for (int m = 0; m < m_movies.size(); ++m) {
            TRescanEntry e = movieEntry(m);
            if (e.kind == Kind::Changed) {
                const MovieState& s = m_states[m];
                toRead << int(rescan.entries.size());
                readFiles << (s.file >= 0 ? m_files[s.file] : TFoundFile{s.now.path(), e.path});
            }
            rescan.entries << e;
        }
        for (int i = 0; i < m_files.size(); ++i) {
            if (m_fileTaken[i])
                continue;
            TRescanEntry e;
            e.kind = Kind::New;
            e.path = m_files[i].path;
            e.identity = m_places[i].identity.value_or(TFileIdentity());
            e.info.PathFile = m_places[i].folder;
            e.info.FileName = m_places[i].name;
            e.info.FileSize = m_places[i].sizeMb();
            toRead << int(rescan.entries.size());
            readFiles << m_files[i];
            rescan.entries << e;
        }
    }

private:
    // A found file's place as scanning would store it, and as the file system has it.
    struct Place
    {
        QString folder;
        QString name;
        std::optional<TFileIdentity> identity;
        qint32 sizeMb() const { return identity ? SizeInMebibytes(identity->size) : 0; }
    };
    enum class State { Same, Resized, Gone, NotLookedAt };
    struct MovieState
    {
        State state = State::Gone;
        int file = -1; // the found file, -1 when looked at in its place
        TFileIdentity now;
    };

    void placeFiles(int folderLength, int nameLength)
    {
        m_places.reserve(m_files.size());
        for (int i = 0; i < m_files.size(); ++i) {
            const TFoundFile& f = m_files[i];
            const int slash = int(f.path.lastIndexOf(QLatin1Char('/')));
            Place p{CutToLength(f.path.left(slash + 1), folderLength), CutToLength(f.path.mid(slash + 1), nameLength),
                    IdentifyFile(f.bytes)};
            m_fileAtBytes.insert(f.bytes, i);
            m_fileAtText[placeKey(p.folder, p.name)] << i;
            m_places << p;
        }
    }

    // A place the walk could not look into, or whose folder cannot be entered.
    bool notLookedAt(const QByteArray& place) const
    {
        const QString text = QFile::decodeName(place);
        for (const TScanSummary::File& f : m_foldersNotRead) {
            const QString folder = f.path.endsWith(QLatin1Char('/')) ? f.path : f.path + QLatin1Char('/');
            if (text.startsWith(folder) || text == f.path)
                return true;
        }
        struct stat st = {};
        return ::stat(place.constData(), &st) != 0 && errno != ENOENT && errno != ENOTDIR;
    }

    void findMovie(int m, bool exact)
    {
        const StoredMovie& movie = m_movies[m];
        MovieState& s = m_states[m];
        std::optional<TFileIdentity> now;
        if (exact) {
            const auto at = m_fileAtBytes.constFind(movie.identity.path());
            if (at != m_fileAtBytes.constEnd()) {
                s.file = at.value();
                now = m_places[s.file].identity;
            } else {
                now = IdentifyFile(movie.identity.path());
            }
        } else {
            // The first free file of the place, one of the stored size when there are several.
            const QList<int> there = m_fileAtText.value(placeKey(movie.folder, movie.name));
            for (const int i : there)
                if (!m_fileTaken[i] && (s.file < 0 || (m_places[s.file].sizeMb() != movie.size &&
                                                       m_places[i].sizeMb() == movie.size)))
                    s.file = i;
            if (s.file >= 0)
                now = m_places[s.file].identity;
            else if (!movie.name.isEmpty() && there.isEmpty())
                now = IdentifyFile(QFile::encodeName(movie.folder + movie.name));
        }
        if (s.file >= 0)
            m_fileTaken[s.file] = true;
        if (!now) {
            // Not found: gone, unless it could not be looked for.
            const QByteArray place = exact ? movie.identity.path() : QFile::encodeName(movie.folder + movie.name);
            s.state = notLookedAt(place) ? State::NotLookedAt : State::Gone;
            return;
        }
        s.now = *now;
        const bool same = exact ? s.now.size == movie.identity.size && s.now.modified == movie.identity.modified
                                : SizeInMebibytes(s.now.size) == movie.size;
        s.state = same ? State::Same : State::Resized;
    }

    TRescanEntry movieEntry(int m) const
    {
        const StoredMovie& movie = m_movies[m];
        const MovieState& s = m_states[m];
        TRescanEntry e;
        e.movieId = movie.id;
        e.movie = movieTitle(movie);
        e.storedFolder = movie.folder;
        e.storedName = movie.name;
        e.storedSize = movie.size;
        e.storedIdentity = movie.identity;
        e.identity = s.now;
        e.path = s.file >= 0 ? m_files[s.file].path : movie.folder + movie.name;
        if (m_movedTo.contains(m)) {
            const int f = m_movedTo.value(m);
            e.kind = Kind::Moved;
            e.oldPath = movie.folder + movie.name;
            e.path = m_files[f].path;
            e.identity = m_places[f].identity.value_or(TFileIdentity());
            e.info.PathFile = m_places[f].folder;
            e.info.FileName = m_places[f].name;
            e.info.FileSize = m_places[f].sizeMb();
        } else if (s.state == State::NotLookedAt) {
            e.kind = Kind::NotLookedAt;
            e.apply = false;
        } else if (s.state == State::Gone) {
            e.kind = Kind::Missing;
            e.apply = false;
        } else if (s.state == State::Same) {
            e.kind = Kind::Unchanged;
            e.apply = false;
        } else {
            e.kind = Kind::Changed;
            e.info.PathFile = movie.folder;
            e.info.FileName = movie.name;
            e.info.FileSize = SizeInMebibytes(s.now.size);
        }
        return e;
    }

    const QList<StoredMovie> m_movies;
    const QList<TFoundFile> m_files;
    const QList<TScanSummary::File>& m_foldersNotRead;
    QList<Place> m_places;
    QHash<QByteArray, int> m_fileAtBytes;    // the path's bytes -> index of the file
    QHash<QString, QList<int>> m_fileAtText; // place key -> the files there (several when names differ only
                                             // in bytes that are not text)
    QList<bool> m_fileTaken;
    QList<MovieState> m_states;
    QHash<int, int> m_movedTo; // movie index -> file index
};

// Reads the files of the entries toRead (changed movies and new files; nothing else is opened) into
// those entries; a file the reader fails on makes its entry unreadable.
void readEntries(TRescan& rescan, const QList<int>& toRead, const QList<TFoundFile>& readFiles, TProgress& progress,
                 const TScanSettings& settings)
{
    progress.begin(TR("Rescanning the disk"), readFiles.size());
    if (readFiles.isEmpty()) {
        progress.end();
        return;
    }
    std::optional<QTemporaryDir> links;
    const QStringList paths = ReadablePaths(readFiles, links);
    const TScanReader reader = settings.reader ? settings.reader : defaultReader();
    ReaderProgress readerProgress(progress);
    const QString readText = TR("Files read:");
    int done = 0;
    reader(
        paths,
        [&](int index, const TReadResult& result) {
            if (index < 0 || index >= toRead.size())
                return;
            TRescanEntry& e = rescan.entries[toRead[index]];
            const QString folder = e.info.PathFile;
            const QString name = e.info.FileName;
            const qint32 size = e.info.FileSize;
            if (result.status == TReadResult::Status::Unreadable ||
                result.status == TReadResult::Status::ReaderStopped) {
                e.kind = Kind::Unreadable;
                e.reason = result.reason;
                e.info = TInfoAvi();
                e.info.Failed = true;
            } else {
                e.info = result.info;
            }
            // The folder and name as the walk met them, whichever reader read the file.
            e.info.PathFile = folder;
            e.info.FileName = name;
            if (e.kind == Kind::Unreadable)
                e.info.FileSize = size;
            ++done;
            progress.step(done, e.path);
            progress.setCounter(readText, done);
        },
        &readerProgress);
    progress.end();
    if (done < readFiles.size()) {
        progress.checkCancelled();
        throw Cancelled();
    }
}

} // namespace

TRescan RescanDisk(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
                   const TScanSettings& settings)
{
    saveBeforeRescan(dm);
    TRescan rescan;
    rescan.diskId = dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong();
    rescan.diskNumber = dm.tbDisks->fieldValue(QStringLiteral("Number")).toInt();
    rescan.diskName = dm.tbDisks->fieldText(QStringLiteral("Name"));
    rescan.folder = folder;
    rescan.volume = VolumeOf(folder, MountedVolumes());
    QList<StoredMovie> movies = storedMovies(dm, rescan.diskId);

    progress.begin(TR("Directory of searching:"));
    QList<TFoundFile> files = FindVideoFiles(folder, options, progress, &rescan.foldersNotRead);
    rescan.searchCompleted = !progress.isCancelled();
    progress.checkCancelled();

    RescanMatch match(std::move(movies), std::move(files), rescan.foldersNotRead,
                      dm.tbMovies->field(QStringLiteral("PathFile")).size, dm.tbMovies->field(QStringLiteral("FileName")).size);
    match.findMovies();
    match.findMoves();
    QList<int> toRead;
    QList<TFoundFile> readFiles;
    match.makeEntries(rescan, toRead, readFiles);
    readEntries(rescan, toRead, readFiles, progress, settings);
    return rescan;
}

TRescanApplied ApplyRescan(TdmSource& dm, const TRescan& rescan, TProgress& progress)
{
    dm.saveBeforeChange();
    QList<const TRescanEntry*> work;
    // Unchanged movies whose file the catalogue did not know exactly: their identity is stored now.
    QList<const TRescanEntry*> identify;
    for (const TRescanEntry& e : rescan.entries) {
        // A movie in a folder that could not be read is never written, let alone deleted.
        if (e.apply && e.kind != Kind::Unchanged && e.kind != Kind::NotLookedAt)
            work << &e;
        else if (e.kind == Kind::Unchanged && e.identity.isKnown() && !(e.identity == e.storedIdentity))
            identify << &e;
    }
    TRescanApplied applied;
    Database& db = dm.database();
    // Under the write lock: a movie another program changed since the rescan read it is left alone.
    const auto storeIdentities = [&] {
        for (const TRescanEntry* e : std::as_const(identify)) {
            Statement movie = db.prepare(QStringLiteral("SELECT IdDisk, PathFile, FileName FROM Films WHERE Id = ?"));
            movie.bind(1, e->movieId);
            if (movie.step() && movie.int64(0) == rescan.diskId && movie.text(1) == e->storedFolder &&
                movie.text(2) == e->storedName && FileIdentities::ofMovie(db, e->movieId) == e->storedIdentity)
                FileIdentities::store(db, e->movieId, e->identity);
        }
    };
    if (work.isEmpty()) {
        // A catalogue that can only be read keeps what it has; nothing to write is no failure. Many rows
        // may be written (every movie of a disk stored before files were known exactly): backup first.
        if (!dm.isReadOnly() && !identify.isEmpty()) {
            dm.backupBeforeChange(&progress);
            db.transaction(storeIdentities);
        }
        StoreVolumeIdentity(dm, rescan.diskId, rescan.folder, rescan.volume);
        return applied;
    }
    if (dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong() != rescan.diskId &&
        !dm.tbDisks->locate(QStringLiteral("Id"), rescan.diskId))
        throw Error(TR("The disk \"%1\" is no longer in the catalogue: nothing was written.").arg(rescan.diskName));
    dm.backupBeforeChange(&progress);

    // A description file named movie.nfo belongs to a video only when its folder holds no other.
    QHash<QString, int> videosInFolder;
    const auto folderOf = [](const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); };
    for (const TRescanEntry& e : rescan.entries)
        if (e.kind != Kind::Missing)
            ++videosInFolder[folderOf(e.path)];

    TDataSet* movies = dm.tbMovies;
    QSet<qint64> known; // the movies the rescan read
    for (const TRescanEntry& e : rescan.entries)
        if (e.movieId >= 0)
            known.insert(e.movieId);
    const QString writtenText = TR("Changes written:");
    try {
        db.transaction([&] {
            // Checked again under the write lock: what another program changed since the rescan read
            // the disk is not overwritten.
            Statement disk = db.prepare(QStringLiteral("SELECT 1 FROM Disks WHERE Id = ?"));
            disk.bind(1, rescan.diskId);
            if (!disk.step())
                throw Error(
                    TR("The disk \"%1\" is no longer in the catalogue: nothing was written.").arg(rescan.diskName));
            for (const TRescanEntry* e : std::as_const(work)) {
                bool same = true;
                if (e->movieId >= 0) {
                    Statement movie = db.prepare(
                        QStringLiteral("SELECT IdDisk, PathFile, FileName, FileSize FROM Films WHERE Id = ?"));
                    movie.bind(1, e->movieId);
                    same = movie.step() && movie.int64(0) == rescan.diskId && movie.text(1) == e->storedFolder &&
                           movie.text(2) == e->storedName && qint32(movie.int64(3)) == e->storedSize &&
                           FileIdentities::ofMovie(db, e->movieId) == e->storedIdentity;
                } else {
                    // A new file is another program's once a movie the rescan did not read has its
                    // place: its bytes, or (stored as text only) its folder and name.
                    Statement taken = db.prepare(QStringLiteral(
                        "SELECT f.Id FROM Films f LEFT JOIN FilmFiles i ON i.IdFilm = f.Id WHERE f.IdDisk = ? AND "
                        "((i.FolderBytes = ? AND i.NameBytes = ?) OR "
                        "(f.PathFile = ? COLLATE BINARY AND f.FileName = ? COLLATE BINARY))"));
                    taken.bind(1, rescan.diskId);
                    taken.bind(2, e->identity.folder);
                    taken.bind(3, e->identity.name);
                    taken.bind(4, e->info.PathFile);
                    taken.bind(5, e->info.FileName);
                    while (same && taken.step())
                        same = known.contains(taken.int64(0));
                }
                if (!same)
                    throw Error(TR("Another program changed the movies of the disk \"%1\" after it was rescanned "
                                   "(\"%2\"). Nothing was written: rescan the disk again.")
                                    .arg(rescan.diskName, e->path));
            }

            progress.begin(TR("Writing the changes"), work.size());
            int written = 0;
            for (const TRescanEntry* e : std::as_const(work)) {
                // A cancel takes back everything written up to then.
                progress.checkCancelled();
                progress.step(written, e->path);
                if (e->movieId >= 0 && !movies->locate(QStringLiteral("Id"), e->movieId))
                    throw Error(TR("The movie \"%1\" could not be found.").arg(e->movie));
                switch (e->kind) {
                case Kind::Moved:
                    movies->edit();
                    try {
                        movies->setFieldValue(QStringLiteral("PathFile"), e->info.PathFile);
                        movies->post();
                    } catch (...) {
                        movies->cancel();
                        throw;
                    }
                    FileIdentities::store(db, e->movieId, e->identity);
                    ++applied.moved;
                    break;
                case Kind::Changed:
                case Kind::Unreadable:
                case Kind::New: {
                    std::optional<nfo::TNfoMovie> description;
                    QString picture;
                    if (e->movieId < 0) {
                        const bool onlyVideo = videosInFolder.value(folderOf(e->path)) == 1;
                        nfo::TNfoFound found = nfo::DescribeVideo(dm, e->path, onlyVideo);
                        if (!found.reason.isEmpty())
                            applied.descriptionNotRead << TScanSummary::File{found.nfoPath, found.reason};
                        description = std::move(found.movie);
                        picture = found.picture;
                        movies->insert();
                    }
                    try {
                        WriteInfoAvi(e->info, dm);
                        if (e->movieId < 0)
                            TitleNewMovie(dm, e->info.FileName);
                        if (!description)
                            movies->post();
                    } catch (...) {
                        movies->cancel();
                        throw;
                    }
                    if (description) {
                        QString pictureProblem;
                        try {
                            pictureProblem = nfo::StoreNfoMovie(dm, *description, picture);
                        } catch (...) {
                            if (movies->isEditing())
                                movies->cancel();
                            throw;
                        }
                        if (!pictureProblem.isEmpty())
                            applied.descriptionNotRead << TScanSummary::File{picture, pictureProblem};
                    }
                    FileIdentities::store(db, movies->fieldValue(QStringLiteral("Id")).toLongLong(), e->identity);
                    if (e->movieId < 0)
                        ++applied.added;
                    else
                        ++applied.changed;
                    break;
                }
                case Kind::Missing:
                    if (movies->remove([](const QString&) { return true; }))
                        ++applied.deleted;
                    break;
                case Kind::Unchanged:
                case Kind::NotLookedAt: break;
                }
                progress.setCounter(writtenText, ++written);
            }
            storeIdentities();
            StoreVolumeIdentity(dm, rescan.diskId, rescan.folder, rescan.volume);
            progress.end();
        });
    } catch (...) {
        progress.end();
        // The table objects still show what was taken back.
        for (TDataSet* ds : {dm.tbMovies, dm.tbAudio, dm.tbVideo})
            ds->refresh();
        throw;
    }
    return applied;
}

} // namespace reelnook
