#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

namespace reelnook {

class Database;

// What the collection holds, in the figures the collection overview draws and reelnook-cli stats prints.
// Each count is of the disks that a disk condition keeps (all disks without one) and their movies.
struct TOverviewFigures
{
    // The figures are counted in parts, so that a window can count only those it shows.
    enum Part { Years = 1, Genres = 2, DiskTypes = 4, Actors = 8, Lent = 16, AllParts = 31 };
    int counted = 0; // the parts counted

    // Counted with the years.
    qint64 disks = 0;
    qint64 movies = 0;

    // Movies by year of making; movies without a year are counted apart.
    QMap<int, qint64> moviesByYear;
    qint64 moviesWithoutYear = 0;
    // The same by decade (1990 holds 1990 to 1999; a year before 0 goes to the decade below it).
    QMap<int, qint64> moviesByDecade() const;
    // The years of one decade, each of its ten years present (with 0 where no movie was made).
    QMap<int, qint64> moviesInDecade(int decade) const;
    static int decadeOf(int year);

    struct Count
    {
        QString name; // as first met; empty for movies with none (genre, disk type)
        qint64 count = 0;
        bool operator==(const Count&) const = default;
    };
    // Movies by genre (a movie with three genres counts in each; genres compared as the catalogue
    // compares texts), most first, then by name; movies without a genre apart.
    QVector<Count> moviesByGenre;
    qint64 moviesWithoutGenre = 0;

    // Counted with the disk types: disks and their movies by disk type, most movies first, then by name; disks without a type have
    // an empty name.
    struct TypeCount
    {
        QString type;
        qint64 disks = 0;
        qint64 movies = 0;
        bool operator==(const TypeCount&) const = default;
    };
    QVector<TypeCount> byDiskType;

    // Each disk's fill: the sum of its movies' file sizes (megabytes) against its type's capacity (null
    // when the type has none or the disk has no type of the list).
    struct DiskFill
    {
        qint64 diskId = 0;
        QVariant number;
        QString name;
        QString type;
        qint64 usedMb = 0;
        QVariant capacityMb;
        // Percent of the capacity used; -1 when the capacity is not known (null, 0 or below).
        double percent() const;
    };
    QVector<DiskFill> fill; // by disk number
    // The disks by fill: ten bands of 10 % each (a disk exactly full is in the last), then the disks over
    // their capacity, then those whose capacity is not known. Always FillBandCount entries.
    static constexpr int FillBandCount = 12;
    QVector<qint64> fillBands() const;

    // The actors in most movies (their roles in the movies of the kept disks, each movie once; names
    // compared as the catalogue compares texts), at most TopActorCount, most first, then by name.
    static constexpr int TopActorCount = 20;
    QVector<Count> topActors;

    // The disks lent, the longest lent first (those without a date last, by number).
    struct LentDisk
    {
        qint64 diskId = 0;
        QVariant number;
        QString name;
        QString borrower;
        QDateTime since; // invalid when the catalogue has no date of loan
        qint64 days = -1; // calendar days from since to the day of counting; -1 without a date
    };
    QVector<LentDisk> lent;
};

// Counts the figures of the catalogue. diskCondition: a condition on the Disks table in the form of
// BuildDiskFilter's "is" form, or empty for every disk. now: the moment the loans are counted to.
TOverviewFigures CountOverview(Database& db, const QString& diskCondition, const QDateTime& now);
// Counts the parts named (TOverviewFigures::Part, or-ed) into f, replacing what f held of them.
void CountOverviewParts(Database& db, const QString& diskCondition, const QDateTime& now, int parts,
                        TOverviewFigures& f);

} // namespace reelnook
