#pragma once

#include "webinfo/site.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace reelnook {

class TdmSource;
class THttpClient;
class TProgress;

// "Fetch for all movies...": every movie of a disk, or every marked movie, searched on one reader by its
// title and year. A scanned movie whose title is still its file's name is searched with the title and year
// read from that name (TitleFromFileName). Where exactly one movie found has the same folded title (main
// or original) and the same year, its card is read and applied (ApplySequence, one transaction for the
// movie, the chosen fields only); a movie without a year is never a sure match. Any other outcome puts
// the movie on the list "to choose" with what was found (or "not found"); a movie whose search or apply
// failed is listed with the reason, and the fetch goes on with the next.
//
// What the user entered is kept: a chosen field is written only where the movie has no value, unless its
// group is to be replaced (TFetchAll::replace). The actors are one group: the card's cast is added only
// to a movie without actors, or replaces the whole list; the two are never merged. A picture is written
// only for a movie without one (or when replacing). The catalogue is backed up before the first write.
struct TBatchMovie
{
    qint64 id = 0;
    qint64 diskId = 0;
    QString title;      // NameMain
    QString fileName;   // FileName
    int year = 0;       // YearCreate, 0 when empty
    // What is searched for.
    QString searchTitle;
    int searchYear = 0;
    // The title is the file's name: a sure match also gives the movie its title.
    bool titleIsFileName = false;
};

// Applied: one sure match, applied; Chosen: applied from the user's choice; ToChoose: waits for it;
// NotFound: the site found nothing; Skipped: the user chose none.
enum class TBatchOutcome { Applied, Chosen, ToChoose, NotFound, Skipped, Failed };

// One field a fetch wrote into a movie: filled where it was empty, or replaced (with what it held).
struct TFieldChange
{
    QString field;    // InfoKindKey(), or "Picture"
    bool replaced = false;
    QString oldValue; // what the movie held (the actors as "Name (Role), ..."; a picture as its file name)
    QString newValue; // what the card gave ("" for a picture)
};

struct TBatchEntry
{
    TBatchMovie movie;
    TBatchOutcome outcome = TBatchOutcome::ToChoose;
    QList<TFoundMovie> found;
    // The title of the movie applied, or why it failed.
    QString note;
    // Fields that could not be saved (TApplyResult::skipped).
    QStringList skippedFields;
    // What was written (or, in a dry run, would be), in the order of the fields.
    QList<TFieldChange> changes;
    // Fields chosen that the movie has and that are not to be replaced: left as they are.
    QStringList kept;

    QStringList filled() const;   // the fields filled
    QStringList replaced() const; // the fields replaced
};

struct TBatchReport
{
    QList<TBatchEntry> entries;
    bool cancelled = false;
    // The backup taken before the first write; empty when none was (a dry run, backups off or failed).
    QString backup;
    int count(TBatchOutcome outcome) const;
    // "Applied: 3, chosen: 1, to choose: 2, not found: 1, skipped: 1, failed: 1.", the backup, and a
    // line for each failure.
    QString summary() const;
    // A line for each movie written: the fields filled, and those replaced with what they held.
    QStringList details() const;
};

class TFetchAll
{
public:
    // makeSite gives a new reader for each movie; every request goes through http, paced to at most
    // kRequestsPerSecond.
    static constexpr int kRequestsPerSecond = 20;

    TFetchAll(TdmSource& dm, THttpClient& http, std::function<std::unique_ptr<TSite>()> makeSite);

    // The movies of a disk, or the marked movies of the catalogue, in the order of their titles.
    static QList<TBatchMovie> MoviesOfDisk(TdmSource& dm, qint64 diskId);
    static QList<TBatchMovie> MarkedMovies(TdmSource& dm);
    // What a movie is searched for (sets searchTitle, searchYear and titleIsFileName).
    static void SetSearch(TBatchMovie& movie);
    // The one found movie that is a sure match for movie: the only one with the same folded title (main
    // or original) and the same year as searched for. -1 when there is none or more than one, and always
    // for a movie searched without a year.
    static int SureMatch(const TBatchMovie& movie, const QList<TFoundMovie>& found);

    // The fields applied: checked[] and pictureChecked of these values (the texts are ignored).
    TInfoValues fields;
    // The groups whose value a movie has that are replaced (index: TInfoKind); the others are filled
    // only where the movie has none.
    std::array<bool, kInfoKindCount> replace{};
    bool replacePicture = false;
    // Searches and decides, but writes nothing: a sure match is reported as Applied with its title.
    bool dryRun = false;

    // Runs over the movies; a cancel (progress or client) ends it between two requests, what was applied
    // stays, and the report says cancelled.
    TBatchReport Run(const QList<TBatchMovie>& movies, TProgress& progress);
    // Applies the found movie at address to the entry's movie (the user's choice from the list "to
    // choose"); the entry becomes Chosen or Failed.
    void ApplyChosen(TBatchEntry& entry, const QByteArray& address);

    // The backup taken before the first write of this fetch; empty while none was.
    QString backup() const { return m_backup; }

private:
    void apply(TBatchEntry& entry, TSite& site, const TFoundMovie& chosen);
    void takeBackup(TProgress* progress);

    TdmSource& m_dm;
    THttpClient& m_http;
    std::function<std::unique_ptr<TSite>()> m_makeSite;
    QString m_backup;
    bool m_backupTaken = false;
};

} // namespace reelnook
