-- Catalogue schema, version 1.
-- Text columns compare without regard to case (NOCASE; the program replaces it with a Unicode-aware
-- collation on its own connections). Widths and whole-number ranges are checked by the database, and
-- each check is named after its column so that a refused value says which column refused it.
-- No index is built over a text column: an index ordered by one NOCASE would be wrong under another.

CREATE TABLE Disks (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Number INTEGER CONSTRAINT "Disks.Number: whole number" CHECK (Number IS NULL OR (typeof(Number) = 'integer' AND Number BETWEEN -2147483648 AND 2147483647)),
    Name TEXT COLLATE NOCASE CONSTRAINT "Disks.Name: at most 100 characters" CHECK (length(Name) <= 100),
    Firm TEXT COLLATE NOCASE CONSTRAINT "Disks.Firm: at most 15 characters" CHECK (length(Firm) <= 15),
    TypeDisk TEXT COLLATE NOCASE CONSTRAINT "Disks.TypeDisk: at most 50 characters" CHECK (length(TypeDisk) <= 50),
    Category TEXT COLLATE NOCASE CONSTRAINT "Disks.Category: at most 20 characters" CHECK (length(Category) <= 20),
    Family TEXT COLLATE NOCASE CONSTRAINT "Disks.Family: at most 20 characters" CHECK (length(Family) <= 20),
    Label TEXT COLLATE NOCASE CONSTRAINT "Disks.Label: at most 50 characters" CHECK (length(Label) <= 50),
    DateOfLoan DATETIME CONSTRAINT "Disks.DateOfLoan: date and time" CHECK (DateOfLoan IS NULL OR datetime(DateOfLoan) IS DateOfLoan),
    FDate DATETIME CONSTRAINT "Disks.FDate: date and time" CHECK (FDate IS NULL OR datetime(FDate) IS FDate),
    FTag INTEGER CONSTRAINT "Disks.FTag: whole number" CHECK (FTag IS NULL OR (typeof(FTag) = 'integer' AND FTag BETWEEN -2147483648 AND 2147483647))
);

CREATE TABLE Films (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    IdDisk INTEGER NOT NULL REFERENCES Disks (Id) ON DELETE CASCADE,
    NameMain TEXT COLLATE NOCASE CONSTRAINT "Films.NameMain: at most 100 characters" CHECK (length(NameMain) <= 100),
    NameAlt TEXT COLLATE NOCASE CONSTRAINT "Films.NameAlt: at most 100 characters" CHECK (length(NameAlt) <= 100),
    Genres TEXT COLLATE NOCASE CONSTRAINT "Films.Genres: at most 100 characters" CHECK (length(Genres) <= 100),
    Company TEXT COLLATE NOCASE CONSTRAINT "Films.Company: at most 100 characters" CHECK (length(Company) <= 100),
    Producer TEXT COLLATE NOCASE CONSTRAINT "Films.Producer: at most 100 characters" CHECK (length(Producer) <= 100),
    YearCreate SMALLINT CONSTRAINT "Films.YearCreate: whole number from -32768 to 32767" CHECK (YearCreate IS NULL OR (typeof(YearCreate) = 'integer' AND YearCreate BETWEEN -32768 AND 32767)),
    LengthFilm TIME CONSTRAINT "Films.LengthFilm: time of day" CHECK (LengthFilm IS NULL OR time(LengthFilm) IS LengthFilm),
    FormatFilm TEXT COLLATE NOCASE CONSTRAINT "Films.FormatFilm: at most 10 characters" CHECK (length(FormatFilm) <= 10),
    CodecVideo TEXT COLLATE NOCASE CONSTRAINT "Films.CodecVideo: at most 20 characters" CHECK (length(CodecVideo) <= 20),
    CodecAudio TEXT COLLATE NOCASE CONSTRAINT "Films.CodecAudio: at most 20 characters" CHECK (length(CodecAudio) <= 20),
    BitRateVideo INTEGER CONSTRAINT "Films.BitRateVideo: whole number" CHECK (BitRateVideo IS NULL OR (typeof(BitRateVideo) = 'integer' AND BitRateVideo BETWEEN -2147483648 AND 2147483647)),
    BitRateAudio INTEGER CONSTRAINT "Films.BitRateAudio: whole number" CHECK (BitRateAudio IS NULL OR (typeof(BitRateAudio) = 'integer' AND BitRateAudio BETWEEN -2147483648 AND 2147483647)),
    CountTrack INTEGER CONSTRAINT "Films.CountTrack: whole number" CHECK (CountTrack IS NULL OR (typeof(CountTrack) = 'integer' AND CountTrack BETWEEN -2147483648 AND 2147483647)),
    VideoAspectRatio TEXT COLLATE NOCASE CONSTRAINT "Films.VideoAspectRatio: at most 10 characters" CHECK (length(VideoAspectRatio) <= 10),
    SamplingRate TEXT COLLATE NOCASE CONSTRAINT "Films.SamplingRate: at most 10 characters" CHECK (length(SamplingRate) <= 10),
    QualityVideo TEXT COLLATE NOCASE CONSTRAINT "Films.QualityVideo: at most 30 characters" CHECK (length(QualityVideo) <= 30),
    QualityAudio TEXT COLLATE NOCASE CONSTRAINT "Films.QualityAudio: at most 30 characters" CHECK (length(QualityAudio) <= 30),
    PathFile TEXT COLLATE NOCASE CONSTRAINT "Films.PathFile: at most 250 characters" CHECK (length(PathFile) <= 250),
    FileName TEXT COLLATE NOCASE CONSTRAINT "Films.FileName: at most 150 characters" CHECK (length(FileName) <= 150),
    FileSize INTEGER CONSTRAINT "Films.FileSize: whole number" CHECK (FileSize IS NULL OR (typeof(FileSize) = 'integer' AND FileSize BETWEEN -2147483648 AND 2147483647)),
    Image TEXT COLLATE NOCASE CONSTRAINT "Films.Image: at most 80 characters" CHECK (length(Image) <= 80),
    Rating INTEGER CONSTRAINT "Films.Rating: whole number" CHECK (Rating IS NULL OR (typeof(Rating) = 'integer' AND Rating BETWEEN -2147483648 AND 2147483647)),
    Mark BOOLEAN NOT NULL DEFAULT 0 CONSTRAINT "Films.Mark: yes or no" CHECK (Mark IN (0, 1)),
    Info TEXT COLLATE NOCASE,
    OpenDate DATETIME CONSTRAINT "Films.OpenDate: date and time" CHECK (OpenDate IS NULL OR datetime(OpenDate) IS OpenDate)
);

CREATE TABLE Roles (
    IDFilms INTEGER NOT NULL REFERENCES Films (Id) ON DELETE CASCADE,
    NameAct TEXT COLLATE NOCASE CONSTRAINT "Roles.NameAct: at most 50 characters" CHECK (length(NameAct) <= 50),
    Role TEXT COLLATE NOCASE CONSTRAINT "Roles.Role: at most 20 characters" CHECK (length(Role) <= 20)
);

CREATE TABLE Actors (
    Name TEXT COLLATE NOCASE CONSTRAINT "Actors.Name: at most 50 characters" CHECK (length(Name) <= 50),
    BirthDay DATETIME CONSTRAINT "Actors.BirthDay: date and time" CHECK (BirthDay IS NULL OR datetime(BirthDay) IS BirthDay),
    Info TEXT COLLATE NOCASE
);

CREATE TABLE Friends (
    FIO TEXT COLLATE NOCASE CONSTRAINT "Friends.FIO: at most 20 characters" CHECK (length(FIO) <= 20),
    Telephone TEXT COLLATE NOCASE CONSTRAINT "Friends.Telephone: at most 20 characters" CHECK (length(Telephone) <= 20),
    Adres TEXT COLLATE NOCASE CONSTRAINT "Friends.Adres: at most 30 characters" CHECK (length(Adres) <= 30),
    Info TEXT COLLATE NOCASE CONSTRAINT "Friends.Info: at most 50 characters" CHECK (length(Info) <= 50)
);

CREATE TABLE Firms (
    Name TEXT COLLATE NOCASE CONSTRAINT "Firms.Name: at most 15 characters" CHECK (length(Name) <= 15)
);

CREATE TABLE Types (
    Name TEXT COLLATE NOCASE CONSTRAINT "Types.Name: at most 10 characters" CHECK (length(Name) <= 10)
);

CREATE TABLE Category (
    Name TEXT COLLATE NOCASE CONSTRAINT "Category.Name: at most 20 characters" CHECK (length(Name) <= 20)
);

CREATE TABLE Genres (
    Name TEXT COLLATE NOCASE CONSTRAINT "Genres.Name: at most 50 characters" CHECK (length(Name) <= 50)
);

CREATE TABLE CodecAudio (
    Name TEXT COLLATE NOCASE CONSTRAINT "CodecAudio.Name: at most 20 characters" CHECK (length(Name) <= 20)
);

CREATE TABLE CodecVideo (
    Name TEXT COLLATE NOCASE CONSTRAINT "CodecVideo.Name: at most 20 characters" CHECK (length(Name) <= 20)
);

CREATE TABLE QualityAudio (
    Quality TEXT COLLATE NOCASE CONSTRAINT "QualityAudio.Quality: at most 30 characters" CHECK (length(Quality) <= 30)
);

CREATE TABLE QualityVideo (
    Quality TEXT COLLATE NOCASE CONSTRAINT "QualityVideo.Quality: at most 30 characters" CHECK (length(Quality) <= 30)
);

CREATE INDEX FilmsIdDisk ON Films (IdDisk);
CREATE INDEX RolesIDFilms ON Roles (IDFilms);

PRAGMA application_id = 1380863793;
PRAGMA user_version = 1;
