#pragma once

#include "webinfo/site.h"

#include <QList>
#include <QString>
#include <QStringList>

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
// movie, the chosen fields only); where the movie has no year, the same title alone decides. Any other
// outcome puts the movie on the list "to choose" with what was found; a movie whose search or apply
// failed is listed with the reason, and the fetch goes on with the next.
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
// Skipped: the user chose none.
enum class TBatchOutcome { Applied, Chosen, ToChoose, Skipped, Failed };

struct TBatchEntry
{
    TBatchMovie movie;
    TBatchOutcome outcome = TBatchOutcome::ToChoose;
    QList<TFoundMovie> found;
    // The title of the movie applied, or why it failed.
    QString note;
    // Fields that could not be saved (TApplyResult::skipped).
    QStringList skippedFields;
};

struct TBatchReport
{
    QList<TBatchEntry> entries;
    bool cancelled = false;
    int count(TBatchOutcome outcome) const;
    // "Applied: 3, chosen: 1, to choose: 2, skipped: 1, failed: 1." and a line for each failure.
    QString summary() const;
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

    // The fields applied: checked[] and pictureChecked of these values (the texts are ignored).
    TInfoValues fields;
    // Searches and decides, but writes nothing: a sure match is reported as Applied with its title.
    bool dryRun = false;

    // Runs over the movies; a cancel (progress or client) ends it between two requests, what was applied
    // stays, and the report says cancelled.
    TBatchReport Run(const QList<TBatchMovie>& movies, TProgress& progress);
    // Applies the found movie at address to the entry's movie (the user's choice from the list "to
    // choose"); the entry becomes Chosen or Failed.
    void ApplyChosen(TBatchEntry& entry, const QByteArray& address);

private:
    void apply(TBatchEntry& entry, TSite& site, const TFoundMovie& chosen);

    TdmSource& m_dm;
    THttpClient& m_http;
    std::function<std::unique_ptr<TSite>()> m_makeSite;
};

} // namespace reelnook
