#include "media/scan.h"

#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "media/fileidentity.h"
#include "media/infoaviwriter.h"
#include "media/nfo.h"
#include "media/volumes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace reelnook {

namespace {

using FoundFile = TFoundFile;

// Whether a name read from the file system is valid text: one that is not differs from another only in
// bytes its text cannot show.
bool isText(const QByteArray& name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// The names of the movies a disk held before a scan. A file whose name is text is taken as held when a
// movie has the name without regard to case; one whose name is not text when a movie has its exact
// bytes, or when a movie stored without them has the same text.
struct HeldNames
{
    QSet<QString> folded;              // every name that is text, and every name stored as text only
    QSet<QString> foldedWithoutBytes;  // names stored as text only
    QSet<QByteArray> exact;            // names that are not text, as their bytes

    bool holds(const QByteArray& nameBytes, const QString& name) const
    {
        if (isText(nameBytes))
            return folded.contains(foldCase(name));
        return exact.contains(nameBytes) || foldedWithoutBytes.contains(foldCase(name));
    }
};

QString cutToLength(const QString& text, int length)
{
    return CutToLength(text, length);
}

class Walk
{
public:
    Walk(const TScanOptions& options, QList<FoundFile>& found, TProgress& progress,
         QList<TScanSummary::File>* notRead)
        : m_options(options), m_extensions(options.extensions()), m_found(found), m_progress(progress),
          m_notRead(notRead), m_filesFound(TR("Files found:"))
    {
    }

    void folder(QByteArray dir)
    {
        if (!dir.endsWith('/'))
            dir += '/';
        if (m_progress.isCancelled())
            return;
        struct stat st = {};
        if (::stat(dir.constData(), &st) != 0) {
            notRead(dir, errno);
            return;
        }
        if (!S_ISDIR(st.st_mode))
            return;
        // A folder met again through a symbolic link is not walked twice, so a link back to a folder
        // above it ends there.
        if (!m_visited.insert({st.st_dev, st.st_ino}).second)
            return;
        DIR* d = ::opendir(dir.constData());
        if (!d) {
            notRead(dir, errno);
            return;
        }
        QList<QByteArray> subfolders;
        while (const dirent* entry = ::readdir(d)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = dir + name;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat target = {};
                if (::stat(path.constData(), &target) == 0) {
                    isFolder = S_ISDIR(target.st_mode);
                } else if (errno != ENOENT) {
                    // What it is cannot be told (a link into a folder that cannot be entered): reported.
                    notRead(path, errno);
                    continue;
                }
            }
            if (isFolder) {
                if (m_options.SubDirs && !name.startsWith('.'))
                    subfolders << path;
                continue;
            }
            const int dot = name.lastIndexOf('.');
            if (dot < 0)
                continue;
            const QString extension = QFile::decodeName(name.mid(dot)).toLower();
            if (m_extensions.contains(extension))
                m_found.append(FoundFile{path, QFile::decodeName(path)});
        }
        ::closedir(d);
        m_progress.step(m_progress.current(), QFile::decodeName(dir));
        m_progress.setCounter(m_filesFound, m_found.size());
        for (const QByteArray& sub : std::as_const(subfolders))
            folder(sub);
    }

private:
    void notRead(const QByteArray& path, int error)
    {
        if (m_notRead)
            m_notRead->append(TScanSummary::File{QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(error))});
    }

    const TScanOptions& m_options;
    const QStringList m_extensions;
    QList<FoundFile>& m_found;
    TProgress& m_progress;
    QList<TScanSummary::File>* m_notRead;
    const QString m_filesFound;
    std::set<std::pair<dev_t, ino_t>> m_visited;
};

QList<FoundFile> walk(const QString& folder, const TScanOptions& options, TProgress& progress,
                      QList<TScanSummary::File>* notRead = nullptr)
{
    QList<FoundFile> found;
    if (!options.anyType() || folder.isEmpty())
        return found;
    Walk(options, found, progress, notRead).folder(QFile::encodeName(folder));
    return found;
}

// A TProgress handed to the reader: cancelled when the user cancels or when storing has stopped.
class ReaderProgress final : public TProgress
{
public:
    ReaderProgress(TProgress& outer, const bool& stopped) : m_outer(outer), m_stopped(stopped) {}
    bool ask(const QString& question) override { return m_outer.ask(question); }

protected:
    void progressChanged(Change) override {}
    void poll() override
    {
        if (m_stopped || m_outer.isCancelled())
            cancel();
    }

private:
    TProgress& m_outer;
    const bool& m_stopped;
};

// The movies of one scan, stored in the order the files were found while the files are read. Rows go
// in batches, each one transaction; when a batch fails, it is taken back and its movies are stored
// again one at a time, so that the movies before the one that fails remain and the operation ends with
// that movie's error, exactly as when each movie is its own transaction.
class MovieStore
{
public:
    MovieStore(TdmSource& dm, const QList<FoundFile>& files, const HeldNames* existing, TProgress& progress,
               TScanSummary& summary, const TScanSettings& settings)
        : m_dm(dm), m_files(files), m_existing(existing), m_progress(progress), m_summary(summary),
          m_settings(settings), m_diskId(dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong()),
          m_fileNameLength(dm.tbMovies->field(QStringLiteral("FileName")).size),
          m_pathLength(dm.tbMovies->field(QStringLiteral("PathFile")).size), m_addedText(TR("Added to the base:"))
    {
        for (const FoundFile& f : files)
            ++m_videosInFolder[f.path.left(f.path.lastIndexOf(QLatin1Char('/')) + 1)];
    }

    void run()
    {
        m_progress.begin(TR("Scanning the disk"), m_files.size());
        // A cancel during the walk adds nothing.
        m_progress.checkCancelled();
        if (m_files.isEmpty())
            return;
        const QStringList paths = readPaths();
        m_results.resize(m_files.size());
        const TScanReader reader = m_settings.reader ? m_settings.reader : defaultReader();
        ReaderProgress readerProgress(m_progress, m_stopped);
        reader(
            paths,
            [this](int index, const TReadResult& result) {
                if (m_stopped || index < 0 || index >= m_results.size() || m_results[index])
                    return;
                try {
                    m_results[index] = result;
                    drain();
                } catch (...) {
                    m_stopped = true;
                    m_failure = std::current_exception();
                }
            },
            &readerProgress);
        if (!m_failure) {
            try {
                commitBatch();
            } catch (...) {
                m_failure = std::current_exception();
            }
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_next < m_files.size())
            throw Cancelled();
    }

private:
    struct Pending
    {
        TInfoAvi info;
        TFileIdentity identity;
        QString path;
        std::optional<nfo::TNfoMovie> description;
        QString picture;
    };

    void reportStored(const Pending& p)
    {
        if (m_settings.stored)
            m_settings.stored(p.path);
    }

    QStringList readPaths()
    {
        return ReadablePaths(m_files, m_links);
    }

    // Stores every file whose data is there, in the order found.
    void drain()
    {
        while (m_next < m_results.size() && m_results[m_next]) {
            if (m_progress.isCancelled()) {
                commitBatch();
                m_stopped = true;
                throw Cancelled();
            }
            const TReadResult result = std::move(*m_results[m_next]);
            m_results[m_next].reset();
            store(m_next, result);
            ++m_next;
            if (m_batch.size() >= qMax(1, m_settings.batchSize))
                commitBatch();
        }
        if (m_open && m_batchTime.elapsed() >= m_settings.batchMilliseconds)
            commitBatch();
    }

    void store(int index, const TReadResult& result)
    {
        const FoundFile& file = m_files[index];
        m_progress.step(index + 1, file.path);
        m_progress.setCounter(m_addedText, index + 1);
        const int slash = file.path.lastIndexOf(QLatin1Char('/'));
        const QString name = file.path.mid(slash + 1);

        TInfoAvi info;
        const std::optional<TFileIdentity> identity = IdentifyFile(file.bytes);
        if (result.status == TReadResult::Status::Unreadable || result.status == TReadResult::Status::ReaderStopped) {
            m_summary.unreadable << TScanSummary::File{file.path, result.reason};
            info.Failed = true;
            info.FileSize = identity ? SizeInMebibytes(identity->size) : 0;
        } else {
            info = result.info;
            if (result.status == TReadResult::Status::BitRatesUnknown)
                m_summary.bitRatesUnknown << TScanSummary::File{file.path, result.reason};
        }
        // The folder and the name as the walk met them, whichever reader read the file and however it
        // was opened.
        info.PathFile = file.path.left(slash + 1);
        info.FileName = name;
        const QString fileName = cutToLength(info.FileName, m_fileNameLength);
        const QString pathFile = cutToLength(info.PathFile, m_pathLength);
        if (fileName != info.FileName || pathFile != info.PathFile)
            m_summary.nameShortened << TScanSummary::File{file.path, QString()};
        info.FileName = fileName;
        info.PathFile = pathFile;

        if (m_existing && m_existing->holds(file.bytes.mid(file.bytes.lastIndexOf('/') + 1), info.FileName)) {
            ++m_summary.skipped;
            return;
        }
        if (m_dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong() != m_diskId)
            throw Error(TR("The current disk changed during the scan."));
        if (!m_open) {
            m_dm.database().begin();
            m_open = true;
            m_batchTime.start();
        }
        Pending pending{info, identity.value_or(TFileIdentity()), file.path, std::nullopt, QString()};
        describe(pending);
        m_batch << pending;
        try {
            insertMovie(pending);
        } catch (...) {
            storeOneByOne();
            m_batch.clear(); // the movie that failed once went through when tried alone
        }
    }

    // The description file beside the video and its picture, when there are.
    void describe(Pending& p)
    {
        const bool onlyVideo = m_videosInFolder.value(p.path.left(p.path.lastIndexOf(QLatin1Char('/')) + 1)) == 1;
        nfo::TNfoFound found = nfo::DescribeVideo(m_dm, p.path, onlyVideo);
        if (!found.reason.isEmpty())
            m_summary.descriptionNotRead << TScanSummary::File{found.nfoPath, found.reason};
        p.description = std::move(found.movie);
        p.picture = found.picture;
    }

    void insertMovie(const Pending& p)
    {
        TDataSet* movies = m_dm.tbMovies;
        movies->insert();
        try {
            WriteInfoAvi(p.info, m_dm);
            TitleNewMovie(m_dm, p.info.FileName);
            if (!p.description) {
                movies->post();
                FileIdentities::store(m_dm.database(), movies->fieldValue(QStringLiteral("Id")).toLongLong(),
                                      p.identity);
                return;
            }
        } catch (...) {
            movies->cancel();
            throw;
        }
        QString pictureProblem;
        try {
            pictureProblem = nfo::StoreNfoMovie(m_dm, *p.description, p.picture);
        } catch (...) {
            if (movies->isEditing())
                movies->cancel();
            throw;
        }
        if (!pictureProblem.isEmpty())
            m_summary.descriptionNotRead << TScanSummary::File{p.picture, pictureProblem};
        FileIdentities::store(m_dm.database(), movies->fieldValue(QStringLiteral("Id")).toLongLong(), p.identity);
    }

    void commitBatch()
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_dm.database().commit();
        } catch (...) {
            // A failed commit has taken the batch back.
            storeOneByOne();
            m_batch.clear();
            return;
        }
        m_summary.added += int(m_batch.size());
        for (const Pending& p : std::as_const(m_batch))
            reportStored(p);
        m_batch.clear();
    }

    // Takes the batch back and stores its movies again, each in its own transaction; the first that fails
    // ends the scan with its error.
    void storeOneByOne()
    {
        if (m_open) {
            m_open = false;
            m_dm.database().rollback();
        }
        // The table objects still show what was taken back.
        for (TDataSet* ds : {m_dm.tbMovies, m_dm.tbAudio, m_dm.tbVideo})
            ds->refresh();
        const QList<Pending> batch = std::exchange(m_batch, {});
        for (const Pending& p : batch) {
            // A described movie is several rows (the movie, its roles, its picture, its file's identity):
            // one transaction. When a row after the movie's fails, the table objects no longer show it.
            try {
                m_dm.database().transaction([&] { insertMovie(p); });
            } catch (...) {
                for (TDataSet* ds : {m_dm.tbMovies, m_dm.tbAudio, m_dm.tbVideo})
                    ds->refresh();
                throw;
            }
            ++m_summary.added;
            reportStored(p);
        }
    }

    TdmSource& m_dm;
    const QList<FoundFile>& m_files;
    const HeldNames* m_existing;
    TProgress& m_progress;
    TScanSummary& m_summary;
    const TScanSettings& m_settings;
    const qint64 m_diskId;
    const int m_fileNameLength;
    const int m_pathLength;
    const QString m_addedText;
    QHash<QString, int> m_videosInFolder;

    std::optional<QTemporaryDir> m_links;
    QList<std::optional<TReadResult>> m_results;
    int m_next = 0;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    bool m_open = false;
    QElapsedTimer m_batchTime;
    QList<Pending> m_batch;
};

// Saves what the user has pending before a scan adds movies: a movie being edited, then the disk.
void savePending(TdmSource& dm, TProgress& progress)
{
    dm.saveBeforeChange();
    // A scan that cannot be undone from a backup starts only when the user says so.
    dm.backupOrAsk(progress);
}

void fillDisk(TdmSource& dm, TScanSummary& summary)
{
    summary.diskId = dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt();
    summary.diskNumber = dm.tbDisks->fieldValue(QStringLiteral("Number")).toInt();
    summary.diskName = dm.tbDisks->fieldText(QStringLiteral("Name"));
}

void walkAndStore(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
                  TScanSummary& summary, const TScanSettings& settings, const HeldNames* existing)
{
    progress.begin(TR("Directory of searching:"));
    const QList<FoundFile> files = walk(folder, options, progress, &summary.foldersNotRead);
    summary.found = int(files.size());
    summary.searchCompleted = !progress.isCancelled();
    MovieStore store(dm, files, existing, progress, summary, settings);
    // The volume read is stored on the disk once the movies are (after a cancel too): written first, it
    // would wait for a catalogue another program holds before any file is read.
    const auto storeVolume = [&] {
        StoreVolumeIdentity(dm, summary.diskId, folder, VolumeOf(folder, MountedVolumes()));
    };
    try {
        store.run();
    } catch (const Cancelled&) {
        summary.cancelled = true;
        progress.end();
        try {
            storeVolume();
        } catch (const Error&) {
            // The cancel is what the user is told; the volume is stored by the next scan.
        }
        throw;
    } catch (...) {
        progress.end();
        throw;
    }
    progress.end();
    storeVolume();
}

} // namespace

QString CutToLength(const QString& text, int length)
{
    QList<uint> ucs = text.toUcs4();
    if (length <= 0 || ucs.size() <= length)
        return text;
    ucs.resize(length);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

QList<TFoundFile> FindVideoFiles(const QString& folder, const TScanOptions& options, TProgress& progress,
                                 QList<TScanSummary::File>* notRead)
{
    return walk(folder, options, progress, notRead);
}

QStringList ReadablePaths(const QList<TFoundFile>& files, std::optional<QTemporaryDir>& links)
{
    QStringList paths;
    paths.reserve(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const TFoundFile& f = files[i];
        if (QFile::encodeName(f.path) == f.bytes) {
            paths << f.path;
            continue;
        }
        if (!links) {
            links.emplace();
            links->setAutoRemove(true);
        }
        const QString link = links->filePath(
            QStringLiteral("%1%2").arg(i).arg(QFile::decodeName(f.bytes.mid(f.bytes.lastIndexOf('.')))));
        if (::symlink(f.bytes.constData(), QFile::encodeName(link).constData()) == 0) {
            paths << link;
        } else {
            paths << f.path;
        }
    }
    return paths;
}

TScanOptions TScanOptions::initial()
{
    TScanOptions o;
    o.Avi = o.Mpg = o.Dat = true;
    return o;
}

const QList<TScanOptions::Type>& TScanOptions::types()
{
    static const QList<Type> all{
        {"avi", &TScanOptions::Avi},   {"mpg", &TScanOptions::Mpg},   {"mpeg", &TScanOptions::Mpeg},
        {"mp4", &TScanOptions::Mp4},   {"dat", &TScanOptions::Dat},   {"vob", &TScanOptions::Vob},
        {"mkv", &TScanOptions::Mkv},   {"mov", &TScanOptions::Mov},   {"m4v", &TScanOptions::M4v},
        {"wmv", &TScanOptions::Wmv},   {"webm", &TScanOptions::Webm}, {"ts", &TScanOptions::Ts},
        {"m2ts", &TScanOptions::M2ts}, {"flv", &TScanOptions::Flv},   {"3gp", &TScanOptions::Gp3},
    };
    return all;
}

QStringList TScanOptions::extensions() const
{
    QStringList e;
    for (const Type& t : types())
        if (this->*t.flag)
            e << QLatin1Char('.') + QLatin1String(t.extension);
    return e;
}

bool TScanOptions::anyType() const
{
    for (const Type& t : types())
        if (this->*t.flag)
            return true;
    return false;
}

bool TScanOptions::setType(const QString& extension, bool on)
{
    QString e = extension.trimmed().toLower();
    if (e.startsWith(QLatin1Char('*')))
        e.remove(0, 1);
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    for (const Type& t : types())
        if (e == QLatin1String(t.extension)) {
            this->*t.flag = on;
            return true;
        }
    return false;
}

TReadResult readInProcess(const QString& path)
{
    TReadResult r;
    const QFileInfo file(path);
    if (!file.exists()) {
        r.status = TReadResult::Status::Unreadable;
        r.reason = TR("The file is gone.");
        return r;
    }
    if (!file.isFile() || !file.isReadable()) {
        r.status = TReadResult::Status::Unreadable;
        r.reason = TR("The file cannot be read.");
        return r;
    }
    r.info = ReadInfoAvi(path);
    const TInfoAvi& i = r.info;
    if (i.CodecVideo.isEmpty() && i.CodecAudio.isEmpty() && i.LengthFilm.isEmpty() &&
        (i.FormatFilm.isEmpty() || i.FormatFilm == QLatin1String("x"))) {
        r.status = TReadResult::Status::Unreadable;
        r.reason = TR("No video or sound was found in the file.");
    } else if (i.Failed) {
        r.status = TReadResult::Status::BitRatesUnknown;
    }
    return r;
}

TScanReader inProcessReader()
{
    return [](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done, TProgress* progress) {
        for (int i = 0; i < paths.size(); ++i) {
            if (progress && progress->isCancelled())
                return;
            done(i, readInProcess(paths[i]));
        }
    };
}

TScanReader poolReader(int workers)
{
    TReaderPool::Options options;
    options.workers = workers;
    auto pool = std::make_shared<TReaderPool>(options);
    return [pool](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                  TProgress* progress) { pool->read(paths, done, progress); };
}

int ScanReaderProcesses(const TSettings& settings)
{
    const int n = settings.readInteger(QStringLiteral("Scan"), QStringLiteral("ReaderProcesses"), 0);
    return n >= 0 && n <= 64 ? n : 0;
}

TScanReader defaultReader(int workers)
{
    if (QFileInfo(TReaderPool::readerProgram()).isExecutable())
        return poolReader(workers);
    return inProcessReader();
}

void SearchVideoFiles(const QString& folder, const TScanOptions& options, QStringList& found, TProgress& progress)
{
    for (const FoundFile& f : walk(folder, options, progress))
        found << f.path;
}

QString GetVolumeName(const QString& folder)
{
    const QStorageInfo volume(folder);
    if (!volume.isValid())
        return {};
    return cutToLength(volume.name(), 50);
}

int NextDiskNumber(const QVariantList& numbers)
{
    const auto at = [&](qsizetype row) -> qint64 {
        if (numbers.isEmpty() || numbers[row].isNull())
            return 0;
        return numbers[row].toLongLong();
    };
    qsizetype row = 0;
    qint64 n = 0;
    while (at(row) == n) {
        ++n;
        if (row + 1 < numbers.size())
            ++row;
    }
    return int(n);
}

int NextDiskNumber(TdmSource& dm)
{
    Statement st = dm.database().prepare(QStringLiteral("SELECT DISTINCT Number FROM Disks ORDER BY Number"));
    QVariantList numbers;
    while (st.step())
        numbers << st.value(0);
    return NextDiskNumber(numbers);
}

void ScanDisk(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
              TScanSummary& summary, const TScanSettings& settings)
{
    savePending(dm, progress);
    if (dm.tbDisks->isEmpty())
        throw Error(TR("There is no disk to scan into."));
    fillDisk(dm, summary);
    HeldNames existing;
    const QHash<qint64, TFileIdentity> identities = FileIdentities::ofDisk(dm.database(), summary.diskId);
    Statement st = dm.database().prepare(QStringLiteral("SELECT Id, FileName FROM Films WHERE IdDisk = ?"));
    st.bind(1, summary.diskId);
    while (st.step()) {
        if (st.isNull(1))
            continue;
        const QString folded = foldCase(st.text(1));
        const auto identity = identities.constFind(st.int64(0));
        if (identity == identities.constEnd()) {
            existing.folded.insert(folded);
            existing.foldedWithoutBytes.insert(folded);
        } else if (isText(identity->name)) {
            existing.folded.insert(folded);
        } else {
            existing.exact.insert(identity->name);
        }
    }
    walkAndStore(dm, folder, options, progress, summary, settings, &existing);
}

void AddDiskWizard(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
                   TScanSummary& summary, const TScanSettings& settings)
{
    savePending(dm, progress);
    const QString name = GetVolumeName(folder);
    TDataSet* disks = dm.tbDisks;
    try {
        // The number is looked for and taken under one write lock, so two programs do not take the same.
        dm.database().transaction([&] {
            const int number = NextDiskNumber(dm);
            disks->insert();
            try {
                if (!name.isEmpty())
                    disks->setFieldValue(QStringLiteral("Name"), name);
                disks->setFieldValue(QStringLiteral("Number"), number);
                disks->post();
            } catch (...) {
                disks->cancel();
                throw;
            }
        });
    } catch (...) {
        disks->refresh();
        throw;
    }
    fillDisk(dm, summary);
    walkAndStore(dm, folder, options, progress, summary, settings, nullptr);
}

} // namespace reelnook
