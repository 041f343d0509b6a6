-- The volume a disk was last scanned or rescanned from: its label, its file system's UUID (where the
-- system has one) and the folder read, so that a disk put into the drive is recognised and a rescan
-- starts where the last scan did.
ALTER TABLE Disks ADD COLUMN VolumeLabel TEXT COLLATE NOCASE CONSTRAINT "Disks.VolumeLabel: at most 50 characters" CHECK (length(VolumeLabel) <= 50);
ALTER TABLE Disks ADD COLUMN VolumeUuid TEXT COLLATE NOCASE CONSTRAINT "Disks.VolumeUuid: at most 64 characters" CHECK (length(VolumeUuid) <= 64);
ALTER TABLE Disks ADD COLUMN ScanFolder TEXT CONSTRAINT "Disks.ScanFolder: at most 1000 characters" CHECK (length(ScanFolder) <= 1000);
CREATE INDEX DisksVolumeUuid ON Disks (VolumeUuid);

PRAGMA user_version = 3;
