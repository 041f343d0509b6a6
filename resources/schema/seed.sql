-- Starting reference lists of a new catalogue.
INSERT INTO Types (Name, Capacity) VALUES ('CD', 700), ('DVD', 4482), ('DVD-9', 8144), ('Blu-ray', 23841), ('HDD', NULL),
    ('USB', NULL);
INSERT INTO Category (Name) VALUES ('Movies'), ('Cartoons'), ('Series'), ('Documentary'), ('Music'), ('Family video');
INSERT INTO Firms (Name) VALUES ('Verbatim'), ('TDK'), ('Sony'), ('Philips'), ('Memorex'), ('Maxell');
INSERT INTO Genres (Name) VALUES ('Action'), ('Adventure'), ('Animation'), ('Comedy'), ('Crime'), ('Documentary'),
    ('Drama'), ('Family'), ('Fantasy'), ('Horror'), ('Musical'), ('Romance'), ('Science fiction'), ('Thriller'),
    ('War'), ('Western');
INSERT INTO CodecVideo (Name) VALUES ('MPEG-1'), ('MPEG-2'), ('MPEG-4 Visual'), ('XviD'), ('DivX'), ('H.264'),
    ('H.265'), ('VP8'), ('VP9'), ('AV1'), ('WMV'), ('Theora');
INSERT INTO CodecAudio (Name) VALUES ('MP2'), ('MP3'), ('AAC'), ('AC-3'), ('E-AC-3'), ('DTS'), ('FLAC'), ('Opus'),
    ('Vorbis'), ('PCM'), ('WMA');
INSERT INTO QualityVideo (Quality) VALUES ('Excellent'), ('Good'), ('Fair'), ('Poor');
INSERT INTO QualityAudio (Quality) VALUES ('Excellent'), ('Good'), ('Fair'), ('Poor');
