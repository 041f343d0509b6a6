#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace reelnook {

class Database;

namespace Duplicates {

// The two tests by which movies are taken for the same film.
// Title: a title of one (main or original) equals a title of the other, compared as the catalogue
// compares texts (every letter without regard to case, Cyrillic included; blanks around a title do not
// count), and both have the same year; a movie without a year matches only movies without a year.
// Copies found through different titles join one group ("Лето" / "Summer" and "Summer" / "").
// File: the same video file name (compared as the titles) and the same known size, on at least two
// different disks; copies of a file on one disk alone are no duplicate.
enum class Test { Title, File };

// "title" or "file": the word reelnook-cli takes and the catalogue keeps for a group marked "Not a
// duplicate".
QString testKey(Test test);
// The test a word names (compared without regard to case); false when it names none.
bool testFromKey(const QString& key, Test* test);

// One movie of a group, with its disk.
struct Movie
{
    qint64 id = 0;
    qint64 diskId = 0;
    QVariant diskNumber;  // null when the disk has none
    QString diskName;
    QString title;        // NameMain
    QString originalTitle; // NameAlt
    QVariant year;        // null when the movie has none
    QString path;
    QString fileName;
    QVariant fileSize;    // megabytes, null when not known
    QString borrower;     // the friend the disk is lent to; empty while it is at home
    bool lent() const { return !borrower.isEmpty(); }
};

// Movies taken for one film, ordered by disk number, then by movie.
struct Group
{
    QVector<Movie> movies;
};

// The groups of the catalogue by one test, less those marked "Not a duplicate" whose movies are all in
// one marked group; ordered by the first movie's title (as the catalogue orders texts), then its year.
QVector<Group> Find(Database& db, Test test);

// Remembers the group as "Not a duplicate" for its test, in one transaction: the same movies are not
// shown as a group of that test again; a movie that later joins them brings the group back.
void MarkNotDuplicate(Database& db, Test test, const Group& group);

} // namespace Duplicates
} // namespace reelnook
