// The title and year read from a video file's name, as the batch fetch searches with them, and the
// folding under which a found title counts as the same.
#include "text/filetitle.h"

#include <QTest>

using namespace reelnook;

class TestFileTitle : public QObject
{
    Q_OBJECT

private slots:
    void titleFromFileName_data();
    void titleFromFileName();
    void foldTitle_data();
    void foldTitle();
    void titleAndYear_data();
    void titleAndYear();
};

void TestFileTitle::titleFromFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("year");
    const auto row = [](const char* name, const char* title, int year) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(title) << year;
    };
    // Dots, underscores and blanks; the year alone or in brackets; everything after it dropped.
    row("The.Matrix.1999.1080p.BluRay.x264-GRP", "The Matrix", 1999);
    row("The.Matrix.1999.1080p.BluRay.x264-GRP.mkv", "The Matrix", 1999);
    row("Ёжик_в_тумане_(1975)_DVDRip", "Ёжик в тумане", 1975);
    row("Ёжик_в_тумане_(1975)_DVDRip.avi", "Ёжик в тумане", 1975);
    row("Inception (2010).mkv", "Inception", 2010);
    row("Inception [2010].mp4", "Inception", 2010);
    row("Inception(2010).mp4", "Inception", 2010);
    row("Alien 1979 Director's Cut.avi", "Alien", 1979);
    row("heat_1995_remastered_720p.mkv", "heat", 1995);
    row("Amelie.2001.FRENCH.DVDRip.XviD.avi", "Amelie", 2001);
    row("Гарри.Поттер.и.философский.камень.2001.BDRip.1080p.mkv", "Гарри Поттер и философский камень", 2001);
    row("Брат 2 (2000) DVDRip.avi", "Брат 2", 2000);
    row("Іронія_долі_1975_rus.avi", "Іронія долі", 1975);
    row("Москва слезам не верит 1979.mkv", "Москва слезам не верит", 1979);
    row("Кин-дза-дза! (1986).avi", "Кин-дза-дза!", 1986);
    row("Служебный.роман.1977.DVD9.mkv", "Служебный роман", 1977);
    row("Тени_забытых_предков_1964_ukr_HDRip.avi", "Тени забытых предков", 1964);
    // No year: everything from the first release tag on dropped.
    row("Ёжик_в_тумане_DVDRip.avi", "Ёжик в тумане", 0);
    row("The.Big.Lebowski.720p.BluRay.x264.mkv", "The Big Lebowski", 0);
    row("Casablanca.avi", "Casablanca", 0);
    row("casablanca", "casablanca", 0);
    row("Solaris XviD.avi", "Solaris", 0);
    row("Metropolis.REMASTERED.1080p.mkv", "Metropolis", 0);
    row("Heat.WEB-DL.mkv", "Heat", 0);
    row("Up.HDTV.x265-HEVC.mkv", "Up", 0);
    row("Charlottes.Web.avi", "Charlottes Web", 0);
    // A number that opens the name is the title; of several years the last one before a tag is the year.
    row("1917.2019.2160p.WEB-DL.mkv", "1917", 2019);
    row("2012.2009.720p.mkv", "2012", 2009);
    row("2001.A.Space.Odyssey.1968.1080p.mkv", "2001 A Space Odyssey", 1968);
    row("Blade.Runner.2049.2017.1080p.mkv", "Blade Runner 2049", 2017);
    row("1984.avi", "1984", 0);
    row("Apollo 13 (1995).mkv", "Apollo 13", 1995);
    row("Ocean's.Eleven.2001.DD5.1.x264.mkv", "Ocean's Eleven", 2001);
    // Groups in brackets, extra brackets, resolution and audio forms.
    row("[YTS] The Matrix (1999) [1080p].mp4", "The Matrix", 1999);
    row("[Group][Other] Akira 1988.mkv", "Akira", 1988);
    row("Spirited Away [Director's Cut] 1080p.mkv", "Spirited Away", 0);
    row("Spider-Man.2002.720p.mkv", "Spider-Man", 2002);
    row("Spider-Man.720p.mkv", "Spider-Man", 0);
    row("Mad_Max_Fury_Road_2015_4K_HDR.mkv", "Mad Max Fury Road", 2015);
    row("The Thing - 1982 - 1080p.mkv", "The Thing", 1982);
    row("Star.Wars.1977.UNCUT.AC3.avi", "Star Wars", 1977);
    row("Dune.Part.Two.2024.IMAX.2160p.DTS-HD.mkv", "Dune Part Two", 2024);
    row("Stalker.1979.rus.eng.BDRemux.mkv", "Stalker", 1979);
    row("Nosferatu.1922.avi", "Nosferatu", 1922);
    row("Wall-E.2008.Blu-ray.mkv", "Wall-E", 2008);
    row("Ivan_Vasilievich_1973_Лицензия.avi", "Ivan Vasilievich", 1973);
    // Extensions that are not a video file's stay part of the name; a folder is left out.
    row("Mr.Nobody.2009", "Mr Nobody", 2009);
    row("/media/disk/Films/Heat.1995.avi", "Heat", 1995);
    row("Heat 1995 (1995).avi", "Heat 1995", 1995);
}

void TestFileTitle::titleFromFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(int, year);
    const TFileTitle t = TitleFromFileName(name);
    QCOMPARE(t.title, title);
    QCOMPARE(t.year, year);
}

void TestFileTitle::foldTitle_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    const auto row = [](const char* tag, const char* a, const char* b, bool same) {
        QTest::newRow(tag) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
    };
    row("case", "THE MATRIX", "The Matrix", true);
    row("punctuation", "Spider-Man: Homecoming", "Spider Man Homecoming", true);
    row("yo", "Ёжик в тумане", "ежик в тумане", true);
    row("accents", "Amélie", "Amelie", true);
    row("Cyrillic case", "МОСКВА", "москва", true);
    row("blanks", "  The   Matrix ", "The Matrix", true);
    row("other title", "The Matrix", "The Matrix Reloaded", false);
    row("digits count", "Brat 2", "Brat", false);
}

void TestFileTitle::foldTitle()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(FoldTitle(a) == FoldTitle(b), same);
    QVERIFY(!FoldTitle(a).isEmpty());
}

// A typed title with its year in brackets is searched as the title, with the year.
void TestFileTitle::titleAndYear_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("year");
    const auto row = [](const char* typed, const char* title, int year) {
        QTest::newRow(typed) << QString::fromUtf8(typed) << QString::fromUtf8(title) << year;
    };
    row("Solaris (1972)", "Solaris", 1972);
    row("Heat [1995]", "Heat", 1995);
    row("Солярис  (1972) ", "Солярис", 1972);
    row("1917", "1917", 0);                           // a title that is a number
    row("Blade Runner 2049", "Blade Runner 2049", 0); // a number without brackets is the title's
    row("Movie (12345)", "Movie (12345)", 0);
    row("Movie (1234)", "Movie (1234)", 0); // no year of a film
    row("(1972)", "(1972)", 0);             // nothing but the year
    row("Solaris (1972) remastered", "Solaris (1972) remastered", 0);
}

void TestFileTitle::titleAndYear()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(int, year);
    const TFileTitle t = TitleAndYear(typed);
    QCOMPARE(t.title, title);
    QCOMPARE(t.year, year);
}

QTEST_GUILESS_MAIN(TestFileTitle)
#include "test_filetitle.moc"
