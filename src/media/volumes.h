#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace reelnook {

class TdmSource;

// A mounted volume: where it is mounted, its label and its file system's UUID (empty when it has none).
struct TVolume
{
    QString root;
    QString label;
    QString uuid;
    bool operator==(const TVolume&) const = default;
};

// The volumes mounted now, as the system lists them (QStorageInfo), with the UUID of each from the links
// of /dev/disk/by-uuid where the system has them; labels cut to 50 characters.
QList<TVolume> MountedVolumes();

// The volume of volumes that holds folder: the one whose root is the longest leading part of the folder's
// path; an empty volume when none does.
TVolume VolumeOf(const QString& folder, const QList<TVolume>& volumes);

// Stores on the disk the identity of the volume a scan or rescan read (its label and UUID) and the folder
// read, in a transaction of its own. Nothing is stored on a catalogue that can only be read.
void StoreVolumeIdentity(TdmSource& dm, qint64 diskId, const QString& folder, const TVolume& volume);

// The one disk of the catalogue a volume is: the disk that stored its UUID, else, for a volume with a
// label, the one disk without a stored UUID that stored its label. -1 when none is, or when two or more
// are (never guessed).
qint64 DiskOfVolume(TdmSource& dm, const TVolume& volume);

// Where the mounted volumes come from: the system (TSystemVolumes) or a test.
class TVolumeSource
{
public:
    virtual ~TVolumeSource() = default;
    virtual QList<TVolume> volumes() = 0;
};

class TSystemVolumes final : public TVolumeSource
{
public:
    QList<TVolume> volumes() override { return MountedVolumes(); }
};

// Watches the mounted volumes while the program runs, looking at the source every few seconds on a
// timer (no busy loop), and tells when a volume mounted since the last look is a disk of the open
// catalogue. The volumes mounted at the first look are taken as there already.
class TVolumeWatcher : public QObject
{
    Q_OBJECT
public:
    TVolumeWatcher(TdmSource& dm, TVolumeSource& source, QObject* parent = nullptr);

    // Starts (or restarts) looking every intervalMs milliseconds; the first look is at once.
    void start(int intervalMs = 3000);
    void stop();
    bool isActive() const;
    // One look at the source now.
    void check();

signals:
    // The volume mounted at volume.root is the disk diskId of the open catalogue.
    void diskInDrive(qint64 diskId, int number, const QString& name, const reelnook::TVolume& volume);

private:
    TdmSource& m_dm;
    TVolumeSource& m_source;
    QTimer* m_timer;
    QList<TVolume> m_known;
    bool m_first = true;
};

} // namespace reelnook
