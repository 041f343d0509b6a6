-- A role holds up to 200 characters: "Captain Jack Sparrow (voice)" and its like are common, and a role cut
-- or refused at 20 cost whole entries. SQLite cannot change a column's check in place, so the table is
-- built anew with its rows (their row numbers kept) and its indexes.
CREATE TABLE RolesNew (
    IDFilms INTEGER NOT NULL REFERENCES Films (Id) ON DELETE CASCADE,
    NameAct TEXT COLLATE NOCASE CONSTRAINT "Roles.NameAct: at most 50 characters" CHECK (length(NameAct) <= 50),
    Role TEXT COLLATE NOCASE CONSTRAINT "Roles.Role: at most 200 characters" CHECK (length(Role) <= 200)
);
INSERT INTO RolesNew (rowid, IDFilms, NameAct, Role) SELECT rowid, IDFilms, NameAct, Role FROM Roles;
DROP TABLE Roles;
ALTER TABLE RolesNew RENAME TO Roles;
CREATE INDEX RolesIDFilms ON Roles (IDFilms);
CREATE INDEX RolesNameAct ON Roles (NameAct COLLATE BINARY, IDFilms);

-- The video file a movie was read from, exactly: the folder and the name as the file system's bytes
-- (which need not be valid text), the size in bytes and the modification time in nanoseconds since
-- 1970-01-01 UTC. A rescan tells an unchanged file from a changed one by them without opening it. A
-- table of its own beside Films: the movie's row and the queries over it stay as they are. A movie
-- without a row here (stored before, typed by hand or imported) compares by its folder, name and size
-- in MB; the row describes the movie's file only while the movie's folder, name and size are the ones
-- it gives.
CREATE TABLE FilmFiles (
    IdFilm INTEGER PRIMARY KEY REFERENCES Films (Id) ON DELETE CASCADE,
    FolderBytes BLOB NOT NULL CONSTRAINT "FilmFiles.FolderBytes: bytes" CHECK (typeof(FolderBytes) = 'blob'),
    NameBytes BLOB NOT NULL CONSTRAINT "FilmFiles.NameBytes: bytes" CHECK (typeof(NameBytes) = 'blob'),
    SizeBytes INTEGER NOT NULL CONSTRAINT "FilmFiles.SizeBytes: whole number from 0" CHECK (typeof(SizeBytes) = 'integer' AND SizeBytes >= 0),
    Modified INTEGER NOT NULL CONSTRAINT "FilmFiles.Modified: whole number" CHECK (typeof(Modified) = 'integer')
);

PRAGMA user_version = 5;
