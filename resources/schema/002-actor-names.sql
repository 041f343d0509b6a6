-- The actors' names in byte order with their movies: the "Actors" search walks the distinct names
-- (a few thousand even in a large collection) instead of every role, and reads the movies of the
-- matching names from the index alone. Byte order, not the catalogue's case-blind order, so that the
-- index stays valid whichever program writes the file.
CREATE INDEX RolesNameAct ON Roles (NameAct COLLATE BINARY, IDFilms);

PRAGMA user_version = 2;
