-- The volume a disk was last scanned or rescanned from: its label, its file system's UUID (where the
-- system has one) and the folder read, so that a disk put into the drive is recognised and a rescan
-- starts where the last scan did. A table of its own beside Disks: the disk's row and the queries
-- over it stay as they are.
CREATE TABLE DiskVolumes (
    IdDisk INTEGER PRIMARY KEY REFERENCES Disks (Id) ON DELETE CASCADE,
    VolumeLabel TEXT CONSTRAINT "DiskVolumes.VolumeLabel: at most 50 characters" CHECK (length(VolumeLabel) <= 50),
    VolumeUuid TEXT CONSTRAINT "DiskVolumes.VolumeUuid: at most 64 characters" CHECK (length(VolumeUuid) <= 64),
    ScanFolder TEXT CONSTRAINT "DiskVolumes.ScanFolder: at most 1000 characters" CHECK (length(ScanFolder) <= 1000)
);
CREATE INDEX DiskVolumesUuid ON DiskVolumes (VolumeUuid COLLATE NOCASE);

PRAGMA user_version = 4;
