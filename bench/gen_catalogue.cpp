// gen_catalogue OUT.rnk DISKS MOVIES [--template Empty.rnk] [--seed N]
//
// Writes a catalogue of DISKS disks and MOVIES movies with made-up but plausible data: titles (a
// third of them Cyrillic), genres in the genre text format, 3 to 8 roles per movie from a pool of
// actors, companies, directors, years, technical data, and some disks lent out. Starts from the
// empty template (beside this program unless --template names one) and writes everything in one
// transaction through prepared statements.
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTime>

#include <random>

using namespace reelnook;

namespace {

const char* const kWordsEn[] = {"Silent", "River", "Night", "Last", "Summer", "Journey", "Stranger", "City",
                                "Shadow", "Winter", "Road", "Garden", "Storm", "Secret", "Island", "Light",
                                "Broken", "Golden", "Hidden", "Empire", "Dream", "Harbour", "Mirror", "Wolf",
                                "Station", "Letter", "Dance", "Fire", "Ocean", "Machine", "Kingdom", "Echo"};
const char* const kWordsRu[] = {"Тихий", "берег", "Последний", "поезд", "Зимняя", "дорога", "Белое", "солнце",
                                "пустыни", "Ёжик", "в тумане", "Старый", "дом", "Летний", "сад", "Ночной",
                                "город", "Тайна", "острова", "Золотой", "ключ", "Жёлтая", "река", "Ключ",
                                "от неба", "Свет", "Гроза", "Зеркало", "Волк", "Письмо", "Танец", "Їжак"};
const char* const kFirstNames[] = {"Anna", "Oleg", "Maria", "Ivan", "Peter", "Julia", "Nikita", "Olga", "James",
                                   "Emma", "Андрей", "Ирина", "Сергей", "Наталья", "Юрий", "Ольга", "Михаил",
                                   "Людмила", "Sofia", "Lucas", "Marta", "Tomasz", "Elena", "David"};
const char* const kLastNames[] = {"Smirnov", "Ivanova", "Keller", "Novak", "Brown", "Petrov", "Orlova", "Weber",
                                  "Ковалёв", "Соколова", "Морозов", "Лебедева", "Волков", "Зайцева", "Белов",
                                  "Nowak", "Dubois", "Rossi", "Garcia", "Jensen", "Kuznetsov", "Fischer"};
const char* const kRoles[] = {"Doctor", "Captain", "Mother", "Detective", "Teacher", "Stranger", "Pilot",
                              "Девушка", "Капитан", "Следователь", "Учитель", "Сосед", "Guard", "Singer",
                              "King", "Queen", "Driver", "Hero", "Villain", "Boy"};
const char* const kCompanies[] = {"Mosfilm", "Lenfilm", "Soyuzmultfilm", "Gorky Studio", "Dovzhenko Studio",
                                  "Northern Lights", "Blue Harbour Pictures", "Old Mill Films", "Studio Sever",
                                  "Riverside Productions", "Pine Tree Media", "Kinostudiya Yug"};
const char* const kFormats[] = {"720x576", "640x480", "720x480", "1280x720", "1920x1080", "352x288"};
const char* const kAspect[] = {"4:3", "16:9", "2.35:1", "1.85:1"};
const char* const kRates[] = {"44100", "48000", "22050"};

// Reduces one draw of the generator modulo n, so n must not be zero; each call uses up exactly one
// draw, so the order of the calls decides which value every later pick gets.
QString pick(std::mt19937& rng, const char* const* list, size_t n)
{
    return QString::fromUtf8(list[rng() % n]);
}
// Takes the count from the array's own type, so callers pass only the list and cannot give a wrong
// length.
template <size_t N> QString pick(std::mt19937& rng, const char* const (&list)[N])
{
    return pick(rng, list, N);
}

// Collects the first column of every row the query returns, in row order; a table with no rows
// gives an empty list.
QStringList column(Database& db, const QString& sql)
{
    QStringList out;
    Statement st = db.prepare(sql, false);
    while (st.step())
        out << st.text(0);
    return out;
}

// Draws one to three words from a single list; an English title gets "The" in front one time in
// three, so two words can come out as "The Night Mirror".
QString title(std::mt19937& rng, bool cyrillic)
{
    const int words = 1 + int(rng() % 3);
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << (cyrillic ? pick(rng, kWordsRu) : pick(rng, kWordsEn));
    if (!cyrillic && rng() % 3 == 0)
        parts.prepend(QStringLiteral("The"));
    return parts.join(QLatin1Char(' '));
}

// With 24 first names and 22 last names there are only 528 distinct people, so repeated calls soon
// give names already drawn.
QString person(std::mt19937& rng)
{
    return pick(rng, kFirstNames) + QLatin1Char(' ') + pick(rng, kLastNames);
}

// Exit code 2 marks a bad command line; failures after the arguments are accepted return 1.
int usage(QTextStream& err)
{
    err << "usage: gen_catalogue OUT.rnk DISKS MOVIES [--template Empty.rnk] [--seed N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    // Unless --template names another file, the empty catalogue is looked for in the folder of
    // this executable.
    QString templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/Empty.rnk");
    unsigned seed = 1;
    // Takes out each option together with its value wherever it stands, leaving only the three
    // positional arguments; an option written last with no value stays in the list, so the count
    // check below rejects it.
    for (int i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--template") && i + 1 < args.size()) {
            templatePath = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            // Text that is not a number gives 0, which is then used as the seed.
            seed = args[i + 1].toUInt();
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    bool okDisks = false, okMovies = false;
    if (args.size() != 3)
        return usage(err);
    const QString target = args[0];
    const int diskCount = args[1].toInt(&okDisks);
    const int movieCount = args[2].toInt(&okMovies);
    // At least one disk is needed because every movie is put on disk 1 + draw % diskCount; zero
    // movies is allowed and gives a catalogue of disks only.
    if (!okDisks || !okMovies || diskCount < 1 || movieCount < 0)
        return usage(err);
    // Refuses to touch an existing file, so an earlier catalogue is never overwritten.
    if (QFileInfo::exists(target)) {
        err << "gen_catalogue: " << target << " exists already\n";
        return 1;
    }
    if (!QFile::copy(templatePath, target)) {
        err << "gen_catalogue: cannot copy the template " << templatePath << " to " << target << '\n';
        return 1;
    }

    try {
        QElapsedTimer timer;
        timer.start();
        std::mt19937 rng(seed);
        Database db;
        db.open(target);
        Catalogues::prepareConnection(db);
        // Genres, types, categories, firms, codecs and qualities come from the template's own
        // lookup tables, so every generated value is a name the catalogue already holds.
        const QStringList genres = column(db, QStringLiteral("SELECT Name FROM Genres"));
        const QStringList types = column(db, QStringLiteral("SELECT Name FROM Types"));
        const QStringList categories = column(db, QStringLiteral("SELECT Name FROM Category"));
        const QStringList firms = column(db, QStringLiteral("SELECT Name FROM Firms"));
        const QStringList vcodecs = column(db, QStringLiteral("SELECT Name FROM CodecVideo"));
        const QStringList acodecs = column(db, QStringLiteral("SELECT Name FROM CodecAudio"));
        const QStringList quality = column(db, QStringLiteral("SELECT Quality FROM QualityVideo"));
        // Shares the one generator by reference, so its draws are interleaved with all the others
        // in program order.
        auto any = [&](const QStringList& l) { return l.at(int(rng() % l.size())); };

        // Pools: friends, actors, directors.
        QStringList friends;
        // The number after each name, 1 to 25, keeps the friends distinct although their first
        // names repeat.
        for (int i = 0; i < 25; ++i)
            friends << pick(rng, kFirstNames) + QLatin1Char(' ') + QString::number(i + 1);
        QStringList actors;
        // Only the first 500 actors are bare names and may repeat; from 500 on the index is
        // appended, which makes them unique, so after removeDuplicates slightly fewer than 4000
        // remain.
        for (int i = 0; i < 4000; ++i)
            actors << person(rng) + (i >= 500 ? QStringLiteral(" ") + QString::number(i) : QString());
        actors.removeDuplicates();
        QStringList directors;
        // Four hundred draws from 528 possible names repeat often, so the pool of directors ends
        // up smaller than 400.
        for (int i = 0; i < 400; ++i)
            directors << person(rng);
        directors.removeDuplicates();

        qint64 roleCount = 0;
        int lent = 0;
        db.transaction([&] {
            // The number is the draw modulo 10000000, padded with zeros to seven digits: a draw of
            // 42 gives "+380 44 0000042".
            for (const QString& f : std::as_const(friends))
                db.prepare(QStringLiteral("INSERT INTO Friends (FIO, Telephone) VALUES (?, ?)"))
                    .bind(1, f)
                    .bind(2, QStringLiteral("+380 44 %1").arg(rng() % 10000000, 7, 10, QLatin1Char('0')))
                    .run();
            for (const QString& a : std::as_const(actors))
                db.prepare(QStringLiteral("INSERT INTO Actors (Name) VALUES (?)")).bind(1, a).run();

            // Taken once, so every loan date is counted back from the same moment.
            const QDateTime now = QDateTime::currentDateTime();
            for (int d = 1; d <= diskCount; ++d) {
                // About one disk in twenty is lent; only lent disks get a friend and a loan date
                // up to 399 days back, the others store null in both columns.
                const bool isLent = rng() % 20 == 0;
                lent += isLent ? 1 : 0;
                // Id and Number both equal the loop index, so the disks run from 1 to diskCount;
                // the label puts disks 1 to 49 in Box 1 and then 50 to a box, since 50/50 gives
                // Box 2.
                db.prepare(QStringLiteral("INSERT INTO Disks (Id, Number, Name, Firm, TypeDisk, Category, Family, "
                                          "Label, DateOfLoan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"))
                    .bind(1, d)
                    .bind(2, d)
                    .bind(3, title(rng, rng() % 3 == 0).left(100))
                    .bind(4, any(firms))
                    .bind(5, any(types))
                    .bind(6, any(categories))
                    .bind(7, isLent ? QVariant(any(friends)) : QVariant())
                    .bind(8, QStringLiteral("Box %1").arg(1 + d / 50))
                    .bind(9, isLent ? QVariant(now.addDays(-int(rng() % 400)).toString(QStringLiteral(
                                          "yyyy-MM-dd HH:mm:ss")))
                                    : QVariant())
                    .run();
            }

            // Each movie gets a random disk, so some disks may get no movie and others several.
            for (int m = 1; m <= movieCount; ++m) {
                const QString name = title(rng, rng() % 3 == 0);
                QStringList g;
                const int genreCount = 1 + int(rng() % 3);
                // Repeats the draw until it has genreCount different names, so it stops only when
                // the Genres table holds at least that many distinct names.
                while (g.size() < genreCount) {
                    const QString one = any(genres);
                    if (!g.contains(one))
                        g << one;
                }
                // Lengths run from 600 to 9599 seconds; 3725 seconds becomes "01:02:05".
                const int secs = 600 + int(rng() % 9000);
                db.prepare(QStringLiteral(
                               "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, Genres, Company, Producer, "
                               "YearCreate, LengthFilm, FormatFilm, CodecVideo, CodecAudio, BitRateVideo, "
                               "BitRateAudio, CountTrack, VideoAspectRatio, SamplingRate, QualityVideo, QualityAudio, "
                               "PathFile, FileName, FileSize, Rating, Mark, Info) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
                    .bind(1, m)
                    .bind(2, 1 + int(rng() % diskCount))
                    .bind(3, name.left(100))
                    .bind(4, rng() % 2 ? QVariant(title(rng, false).left(100)) : QVariant())
                    .bind(5, g.join(QStringLiteral(", ")).left(100))
                    .bind(6, pick(rng, kCompanies))
                    .bind(7, any(directors))
                    .bind(8, 1925 + int(rng() % 100))
                    .bind(9, QTime(0, 0).addSecs(secs).toString(QStringLiteral("HH:mm:ss")))
                    .bind(10, pick(rng, kFormats))
                    .bind(11, any(vcodecs))
                    .bind(12, any(acodecs))
                    .bind(13, 500 + int(rng() % 8000))
                    .bind(14, 64 + int(rng() % 384))
                    .bind(15, 1 + int(rng() % 3))
                    .bind(16, pick(rng, kAspect))
                    .bind(17, pick(rng, kRates))
                    .bind(18, any(quality))
                    .bind(19, any(quality))
                    .bind(20, QStringLiteral("/media/disk/%1").arg(m % 97))
                    .bind(21, QStringLiteral("movie_%1.avi").arg(m))
                    .bind(22, 100 + int(rng() % 4000))
                    .bind(23, int(rng() % 11))
                    .bind(24, rng() % 10 == 0 ? 1 : 0)
                    .bind(25, rng() % 4 == 0 ? QVariant(QStringLiteral("A story of %1.").arg(name)) : QVariant())
                    .run();
                // Three to eight roles per movie, each with an actor and a role name drawn on
                // their own, so one actor can appear twice in a movie.
                const int roles = 3 + int(rng() % 6);
                for (int r = 0; r < roles; ++r) {
                    db.prepare(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (?, ?, ?)"))
                        .bind(1, m)
                        .bind(2, any(actors))
                        .bind(3, pick(rng, kRoles))
                        .run();
                    ++roleCount;
                }
            }
        });
        // The catalogue is closed before its size is read for the report below.
        db.close();
        out << "generated " << diskCount << " disks (" << lent << " lent), " << movieCount << " movies, " << roleCount
            << " roles, " << actors.size() << " actors in " << timer.elapsed() << " ms: " << target << " ("
            << QString::number(QFileInfo(target).size() / 1048576.0, 'f', 1) << " MB)\n";
        return 0;
    } catch (const Error& e) {
        err << "gen_catalogue: " << e.message() << '\n';
        // Removes the copied template together with whatever was written into it, so a failed run
        // leaves no catalogue behind.
        QFile::remove(target);
        return 1;
    }
}
