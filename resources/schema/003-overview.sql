-- The capacity of each disk type, in megabytes (units of 1,048,576 bytes, as a movie's FileSize): the
-- collection overview sets the sum of a disk's file sizes against it. Empty where it is not known.
-- A capacity of 0 or below counts as not known.
ALTER TABLE Types ADD COLUMN Capacity INTEGER CONSTRAINT "Types.Capacity: whole number" CHECK (Capacity IS NULL OR (typeof(Capacity) = 'integer' AND Capacity BETWEEN -2147483648 AND 2147483647));
UPDATE Types SET Capacity = CASE Name
    WHEN 'CD' THEN 700
    WHEN 'DVD' THEN 4482
    WHEN 'DVD-5' THEN 4482
    WHEN 'DVD-9' THEN 8144
    WHEN 'Blu-ray' THEN 23841
    ELSE NULL END
WHERE Capacity IS NULL;

-- Groups of movies the owner has marked "Not a duplicate": each row puts one movie into one such group
-- of one test ('title': the same title and year; 'file': the same video file on different disks). A
-- group found by a search is no longer shown while all its movies are in one marked group of its test.
CREATE TABLE NotDuplicates (
    Test TEXT NOT NULL CONSTRAINT "NotDuplicates.Test: title or file" CHECK (Test IN ('title', 'file')),
    GroupId INTEGER NOT NULL,
    IdFilm INTEGER NOT NULL REFERENCES Films (Id) ON DELETE CASCADE,
    PRIMARY KEY (Test, GroupId, IdFilm)
);
CREATE INDEX NotDuplicatesIdFilm ON NotDuplicates (IdFilm);

PRAGMA user_version = 3;
