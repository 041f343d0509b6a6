/*
 * Lists the mounted volumes with their labels and UUIDs, records which volume a catalogue disk was
 * scanned from, and finds that disk again when a volume appears. MountedVolumes builds the list,
 * VolumeOf picks the volume holding a folder, and StoreVolumeIdentity writes it to DiskVolumes.
 * DiskOfVolume looks a disk up by UUID, or by label when there is none. TVolumeWatcher polls a
 * TVolumeSource on a timer and emits diskInDrive for each newly seen volume that matches exactly
 * one disk.
 */
#include "media/volumes.h"

#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "media/scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTimer>

namespace reelnook {

QList<TVolume> MountedVolumes()
{
    // The UUID of each block device, from the links the system keeps.
    QHash<QString, QString> uuidOf;
    // Each entry here is a link named by a UUID. Resolving it gives the device path, which is the
    // key matched against QStorageInfo devices below.
    QDirIterator links(QStringLiteral("/dev/disk/by-uuid"), QDir::System | QDir::Files);
    while (links.hasNext()) {
        links.next();
        const QString device = QFileInfo(links.filePath()).canonicalFilePath();
        if (!device.isEmpty())
            uuidOf.insert(device, links.fileName());
    }
    QList<TVolume> volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        // The device is resolved the same way, so both sides compare as canonical paths. A device
        // with no such link gets an empty UUID.
        const QString device = QFileInfo(QFile::decodeName(v.device())).canonicalFilePath();
        volumes << TVolume{v.rootPath(), CutToLength(v.name(), 50), device.isEmpty() ? QString() : uuidOf.value(device)};
    }
    return volumes;
}

TVolume VolumeOf(const QString& folder, const QList<TVolume>& volumes)
{
    // canonicalFilePath is empty for a folder that does not exist, so the folder is then compared
    // as given.
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = folder;
    TVolume best;
    for (const TVolume& v : volumes) {
        const QString root = v.root.endsWith(QLatin1Char('/')) ? v.root : v.root + QLatin1Char('/');
        // The trailing slash keeps root "/media/x" from holding "/media/xy". The longest matching
        // root wins: "/media/x/film" is held by both "/" and "/media/x", and "/media/x" is chosen.
        // With no match, the result keeps an empty root.
        const bool holds = path == v.root || (path + QLatin1Char('/')).startsWith(root);
        if (holds && v.root.size() > best.root.size())
            best = v;
    }
    return best;
}

void StoreVolumeIdentity(TdmSource& dm, qint64 diskId, const QString& folder, const TVolume& volume)
{
    if (!dm.isConnected() || dm.isReadOnly())
        return;
    const auto textOrNull = [](const QString& text, int length) {
        return text.isEmpty() ? QVariant() : QVariant(CutToLength(text, length));
    };
    dm.database().transaction([&] {
        // Selecting from Disks means nothing is inserted when diskId names no disk.
        Statement st = dm.database().prepare(
            QStringLiteral("INSERT OR REPLACE INTO DiskVolumes (IdDisk, VolumeLabel, VolumeUuid, ScanFolder) "
                           "SELECT Id, ?, ?, ? FROM Disks WHERE Id = ?"));
        st.bind(1, textOrNull(volume.label, 50));
        st.bind(2, textOrNull(volume.uuid, 64));
        st.bind(3, textOrNull(folder, 1000));
        st.bind(4, diskId);
        st.run();
    });
}

qint64 DiskOfVolume(TdmSource& dm, const TVolume& volume)
{
    if (!dm.isConnected())
        return -1;
    const auto only = [&](const QString& sql, const QString& value) -> qint64 {
        Statement st = dm.database().prepare(sql);
        st.bind(1, value);
        qint64 id = -1;
        int found = 0;
        // Stops after a second row, so the lambda returns the id for exactly one match, -2 for
        // several and -1 for none.
        while (st.step() && found < 2) {
            id = st.int64(0);
            ++found;
        }
        return found == 1 ? id : (found > 1 ? -2 : -1);
    };
    if (!volume.uuid.isEmpty()) {
        const qint64 id = only(QStringLiteral("SELECT IdDisk FROM DiskVolumes WHERE VolumeUuid = ? COLLATE NOCASE"), volume.uuid);
        // A UUID that matches no row falls through to the label. A UUID that matches several rows
        // gives -1 without trying the label.
        if (id != -1)
            return id < 0 ? -1 : id;
    }
    if (!volume.label.isEmpty()) {
        // Only rows without a UUID are matched by label, and case counts, so a disk recorded with
        // a UUID is never found by its label alone.
        const qint64 id = only(QStringLiteral("SELECT IdDisk FROM DiskVolumes WHERE (VolumeUuid IS NULL OR VolumeUuid "
                                              "= '') AND VolumeLabel = ? COLLATE BINARY"),
                               volume.label);
        return id < 0 ? -1 : id;
    }
    return -1;
}

TVolumeWatcher::TVolumeWatcher(TdmSource& dm, TVolumeSource& source, QObject* parent)
    : QObject(parent), m_dm(dm), m_source(source), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &TVolumeWatcher::check);
}

void TVolumeWatcher::start(int intervalMs)
{
    m_timer->start(intervalMs);
    // Checks at once instead of after one interval; this first check only records the volumes
    // already mounted.
    check();
}

void TVolumeWatcher::stop()
{
    m_timer->stop();
}

bool TVolumeWatcher::isActive() const
{
    return m_timer->isActive();
}

void TVolumeWatcher::check()
{
    const QList<TVolume> now = m_source.volumes();
    const bool first = std::exchange(m_first, false);
    QList<TVolume> added;
    for (const TVolume& v : now)
        if (!m_known.contains(v))
            added << v;
    // The known list is updated even while disconnected, so volumes that appear then are never
    // reported later.
    m_known = now;
    if (first || !m_dm.isConnected())
        return;
    for (const TVolume& v : std::as_const(added)) {
        const qint64 id = DiskOfVolume(m_dm, v);
        if (id < 0)
            continue;
        Statement st = m_dm.database().prepare(QStringLiteral("SELECT Number, Name FROM Disks WHERE Id = ?"));
        st.bind(1, id);
        if (st.step())
            emit diskInDrive(id, int(st.int64(0)), st.text(1), v);
    }
}

} // namespace reelnook
