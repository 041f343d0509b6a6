/*
 * Fetches movie data from a web site for a batch of catalogue movies and writes it back to the
 * Films and Roles tables. readMovies loads the rows, and SetSearch derives each movie's search
 * title and year. Run searches once per movie with a fresh site, applies the single result
 * SureMatch accepts, and records every other movie as NotFound, ToChoose or Failed in a
 * TBatchReport. apply reads the chosen card, compares it with what readHeld finds in the database,
 * and writes only empty fields or the groups asked for; ApplyChosen runs apply later for a result
 * the user picked. The catalogue is backed up once per TFetchAll, before the first write, and
 * never in a dry run.
 */
#include "webinfo/fetchall.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "media/infoaviwriter.h"
#include "text/filetitle.h"
#include "webinfo/httpclient.h"

#include <QFileInfo>

namespace reelnook {

namespace {

// The where clause is spliced into the SQL text, and value, when valid, binds its single "?".
// SetSearch runs on every row, so each movie carries its search title and year.
QList<TBatchMovie> readMovies(TdmSource& dm, const QString& where, const QVariant& value)
{
    QList<TBatchMovie> out;
    Statement st = dm.database().prepare(
        QStringLiteral("SELECT Id, IdDisk, NameMain, FileName, YearCreate FROM Films WHERE %1 ORDER BY NameMain, Id").arg(where));
    if (value.isValid())
        st.bind(1, value);
    while (st.step()) {
        TBatchMovie m;
        m.id = st.int64(0);
        m.diskId = st.int64(1);
        m.title = st.text(2);
        m.fileName = st.text(3);
        // A NULL year counts as 0, the value that means no year.
        m.year = st.isNull(4) ? 0 : int(st.int64(4));
        TFetchAll::SetSearch(m);
        out.append(m);
    }
    return out;
}

bool sameTitle(const TFoundMovie& found, const QString& folded)
{
    // Either the local title or the original title may match. An empty found title is skipped, so
    // it cannot match a search title that folds to empty text.
    return (!found.title.isEmpty() && FoldTitle(found.title) == folded) ||
           (!found.originalTitle.isEmpty() && FoldTitle(found.originalTitle) == folded);
}

// The title cut to the width of NameMain (100 characters).
QString fitted(const QString& title, int width)
{
    // Counts code points, not UTF-16 units, so the cut never splits a surrogate pair. A width of 0
    // or below leaves the title whole, and the trim removes a blank the cut leaves at the end.
    QList<uint> ucs = title.toUcs4();
    if (width <= 0 || ucs.size() <= width)
        return title;
    ucs.resize(width);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size()).trimmed();
}

// What a movie holds in the fields a fetch writes.
struct Held
{
    std::array<QString, kInfoKindCount> text;
    // has is true only for text with something besides blanks, so a field of spaces counts as
    // empty and may be filled.
    std::array<bool, kInfoKindCount> has{};
    QString image;
};

Held readHeld(Database& db, const TBatchMovie& movie)
{
    Held h;
    Statement st = db.prepare(QStringLiteral(
        "SELECT NameAlt, YearCreate, Producer, Company, Genres, Info, Image, FileName FROM Films WHERE Id = ?"));
    st.bind(1, movie.id);
    // The row can vanish between listing and applying; the caller then records the movie as
    // Failed.
    if (!st.step())
        throw Error(TR("The movie is no longer in the catalogue."));
    const auto set = [&](TInfoKind k, const QString& text) {
        h.text[int(k)] = text;
        h.has[int(k)] = !text.trimmed().isEmpty();
    };
    set(TInfoKind::ikOriginalTitle, st.text(0));
    set(TInfoKind::ikYear, st.isNull(1) || st.int64(1) == 0 ? QString() : QString::number(st.int64(1)));
    set(TInfoKind::ikDirector, st.text(2));
    set(TInfoKind::ikProduction, st.text(3));
    set(TInfoKind::ikGenres, st.text(4));
    set(TInfoKind::ikDescription, st.text(5));
    h.image = st.text(6);
    // The original title a scan took from the file's name is no one's entry: it counts as empty.
    const QString fileName = st.text(7);
    // Because this title counts as empty, the card's original title fills it rather than being
    // reported as a replacement or kept.
    if (!fileName.isEmpty() && h.text[int(TInfoKind::ikOriginalTitle)] == titleFromFileName(fileName))
        h.has[int(TInfoKind::ikOriginalTitle)] = false;
    QStringList actors;
    // Actors come out in insertion order as "Name (Role)", or the bare name when the role is NULL
    // or empty. apply compares this joined text with the card's actors value.
    Statement roles = db.prepare(QStringLiteral("SELECT NameAct, Role FROM Roles WHERE IDFilms = ? ORDER BY rowid"));
    roles.bind(1, movie.id);
    while (roles.step())
        actors << (roles.isNull(1) || roles.text(1).isEmpty() ? roles.text(0)
                                                              : QStringLiteral("%1 (%2)").arg(roles.text(0), roles.text(1)));
    set(TInfoKind::ikActors, actors.join(QStringLiteral(", ")));
    return h;
}

// Keys of the changes whose replaced flag equals the one given: false gives the fields filled,
// true the fields overwritten.
QStringList fieldsOf(const QList<TFieldChange>& changes, bool replaced)
{
    QStringList out;
    for (const TFieldChange& c : changes)
        if (c.replaced == replaced)
            out << c.field;
    return out;
}

} // namespace

QStringList TBatchEntry::filled() const
{
    return fieldsOf(changes, false);
}

QStringList TBatchEntry::replaced() const
{
    return fieldsOf(changes, true);
}

int TBatchReport::count(TBatchOutcome outcome) const
{
    int n = 0;
    for (const TBatchEntry& e : entries)
        n += e.outcome == outcome ? 1 : 0;
    return n;
}

namespace {

// A field of a change as the user reads it: its caption in the interface language.
QString fieldCaption(const QString& key)
{
    // Maps a key back to its kind's caption by trying every kind. Any other key, which in apply
    // means the picture, gets the caption "Picture".
    for (int k = 0; k < kInfoKindCount; ++k)
        if (InfoKindKey(TInfoKind(k)) == key)
            return TR(InfoKindCaption(TInfoKind(k)));
    return TR("Picture");
}

QString captions(const QStringList& keys)
{
    QStringList out;
    for (const QString& key : keys)
        out << fieldCaption(key);
    return out.join(QStringLiteral(", "));
}

} // namespace

QStringList TBatchReport::details() const
{
    QStringList lines;
    for (const TBatchEntry& e : entries) {
        // Only entries that were written, or in a dry run would have been, get a line; every other
        // outcome is left to summary.
        if (e.outcome != TBatchOutcome::Applied && e.outcome != TBatchOutcome::Chosen)
            continue;
        QStringList parts;
        if (!e.filled().isEmpty())
            parts << TR("filled: %1").arg(captions(e.filled()));
        // Filled fields share one list, while each replaced field gets its own part with the value
        // it had before.
        for (const TFieldChange& c : e.changes)
            if (c.replaced)
                parts << TR("replaced: %1 (was \"%2\")").arg(fieldCaption(c.field), c.oldValue);
        if (!e.kept.isEmpty())
            parts << TR("kept as it was: %1").arg(captions(e.kept));
        // An applied movie whose card matched everything held still gets a line saying so.
        if (parts.isEmpty())
            parts << TR("nothing to write");
        lines << e.movie.title + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    return lines;
}

QString TBatchReport::summary() const
{
    QString text = TR("Applied: %1, chosen: %2, to choose: %3, not found: %4, skipped: %5, failed: %6.")
                       .arg(count(TBatchOutcome::Applied))
                       .arg(count(TBatchOutcome::Chosen))
                       .arg(count(TBatchOutcome::ToChoose))
                       .arg(count(TBatchOutcome::NotFound))
                       .arg(count(TBatchOutcome::Skipped))
                       .arg(count(TBatchOutcome::Failed));
    if (cancelled)
        text += QLatin1Char(' ') + TR("The fetch was cancelled; what was applied stays applied.");
    if (!backup.isEmpty())
        text += QLatin1Char('\n') + TR("The catalogue was backed up first: %1").arg(backup);
    // Failures add their note, and applied entries add the fields that could not be saved.
    for (const TBatchEntry& e : entries) {
        if (e.outcome == TBatchOutcome::Failed)
            text += QLatin1Char('\n') + e.movie.title + QStringLiteral(": ") + e.note;
        else if ((e.outcome == TBatchOutcome::Applied || e.outcome == TBatchOutcome::Chosen) && !e.skippedFields.isEmpty())
            text += QLatin1Char('\n') + TR("%1: saved without %2").arg(e.movie.title, e.skippedFields.join(QStringLiteral("; ")));
    }
    return text;
}

// makeSite is called once per movie, so no search state from one movie carries into the next.
TFetchAll::TFetchAll(TdmSource& dm, THttpClient& http, std::function<std::unique_ptr<TSite>()> makeSite)
    : m_dm(dm), m_http(http), m_makeSite(std::move(makeSite))
{
}

QList<TBatchMovie> TFetchAll::MoviesOfDisk(TdmSource& dm, qint64 diskId)
{
    return readMovies(dm, QStringLiteral("IdDisk = ?"), diskId);
}

QList<TBatchMovie> TFetchAll::MarkedMovies(TdmSource& dm)
{
    return readMovies(dm, QStringLiteral("Mark = 1"), {});
}

void TFetchAll::SetSearch(TBatchMovie& movie)
{
    const QString title = movie.title.trimmed();
    const QString file = movie.fileName.trimmed();
    const QString base = QFileInfo(file).completeBaseName();
    // Counts as the file name when the file is set and the title is empty, the full file name, or
    // the name without its last extension. For file "Heat.1995.1080p.mkv", the title
    // "Heat.1995.1080p" counts, but "Heat.1995.mkv" does not.
    movie.titleIsFileName = !file.isEmpty() && (title.isEmpty() || title == file || title == base);
    if (movie.titleIsFileName) {
        const TFileTitle t = TitleFromFileName(file);
        movie.searchTitle = t.title;
        // The year read from the file name wins over the stored one; the stored year is used only
        // when the name holds none.
        movie.searchYear = t.year > 0 ? t.year : movie.year;
    } else {
        // A typed title that carries its year in brackets is searched without it.
        const TFileTitle t = TitleAndYear(title);
        movie.searchTitle = t.title;
        // Here the stored year wins, and the bracketed year serves only when the movie has none:
        // "Solaris (1972)" with year 0 searches "Solaris" and 1972.
        movie.searchYear = movie.year > 0 ? movie.year : t.year;
    }
}

int TFetchAll::SureMatch(const TBatchMovie& movie, const QList<TFoundMovie>& found)
{
    // A movie without a year is never sure: a title alone names remakes and namesakes alike.
    if (movie.searchYear <= 0)
        return -1;
    const QString folded = FoldTitle(movie.searchTitle);
    int sure = -1;
    // Example: searching "Heat" 1995 against Heat 1995, Heat 1986 and Heat 1995 again finds two
    // matches and gives -1. With only one Heat 1995 among the results, it gives that one's index.
    for (int i = 0; i < found.size(); ++i) {
        if (!sameTitle(found[i], folded) || found[i].year != movie.searchYear)
            continue;
        if (sure >= 0)
            return -1;
        sure = i;
    }
    return sure;
}

TBatchReport TFetchAll::Run(const QList<TBatchMovie>& movies, TProgress& progress)
{
    TBatchReport report;
    // Requests are spaced by 1000 / kRequestsPerSecond, set before any search.
    m_http.setMinInterval(1000 / kRequestsPerSecond);
    // Before the first write, as a scan, a rescan and an import.
    if (!dryRun && !movies.isEmpty())
        takeBackup(&progress);
    // Copied even when empty, so a dry run or an empty list reports no backup.
    report.backup = m_backup;
    progress.begin(TR("Fetching movie data"), movies.size());
    for (const TBatchMovie& movie : movies) {
        // Checked before each movie, so after a cancel the report keeps the movies done so far and
        // the rest are not touched.
        if (progress.isCancelled() || m_http.isCancelled()) {
            report.cancelled = true;
            break;
        }
        progress.advance(movie.title);
        TBatchEntry entry;
        entry.movie = movie;
        bool stop = false;
        try {
            // Thrown here so the Error handler records the movie as Failed.
            if (movie.searchTitle.isEmpty())
                throw Error(TR("The movie has no title to search for."));
            std::unique_ptr<TSite> site = m_makeSite();
            TPickRecorder pick(m_http);
            // The chooser always answers -1, so the site picks nothing itself during the search.
            // The choice comes from SureMatch, or is left for ApplyChosen.
            pick.choose = [](const QList<TPickRecorder::Entry>&) { return -1; };
            TInfoRecorder info;
            site->PickWindow = &pick;
            site->InfoWindow = &info;
            site->Search(movie.searchTitle, movie.searchYear);
            entry.found = site->found();
            // Only a single same-title, same-year result is applied automatically; otherwise the
            // results stay in entry.found for the user to choose from.
            if (const int sure = SureMatch(movie, entry.found); sure >= 0) {
                apply(entry, *site, entry.found[sure]);
            } else if (entry.found.isEmpty()) {
                entry.outcome = TBatchOutcome::NotFound;
                entry.note = TR("No movie found");
            } else {
                entry.outcome = TBatchOutcome::ToChoose;
            }
        } catch (const THttpClient::Cancelled&) {
            // A cancel breaks out before the entry is appended, so the movie in progress does not
            // appear in the report.
            report.cancelled = true;
            break;
        } catch (const Cancelled&) {
            report.cancelled = true;
            break;
        } catch (const THttpClient::StatusError& e) {
            entry.outcome = TBatchOutcome::Failed;
            entry.note = e.message();
            // A refused key is refused for every movie: the fetch stops here.
            stop = e.status() == 401;
        } catch (const Error& e) {
            entry.outcome = TBatchOutcome::Failed;
            entry.note = e.message();
        }
        report.entries.append(entry);
        if (stop)
            break;
    }
    // Reached after a break as well as after the last movie.
    progress.end();
    return report;
}

void TFetchAll::apply(TBatchEntry& entry, TSite& site, const TFoundMovie& chosen)
{
    TPickRecorder pick(m_http);
    TInfoRecorder info;
    site.PickWindow = &pick;
    site.InfoWindow = &info;
    // Reads the card into the recorders. note takes the result's title, or its original title when
    // the title is empty, and later becomes NameMain for a movie named after its file.
    site.ReadAddress(chosen.address);
    entry.note = chosen.title.isEmpty() ? chosen.originalTitle : chosen.title;
    if (!info.anythingShown())
        throw Error(TR("The movie's card could not be read."));
    TInfoValues values = info.values;
    // fields picks the groups to fetch; the loop below narrows checked to what will really be
    // written.
    values.checked = fields.checked;
    values.pictureChecked = fields.pictureChecked;

    // Fill what is empty; replace only the groups asked for; never write an empty value over one.
    const Held held = readHeld(m_dm.database(), entry.movie);
    entry.changes.clear();
    entry.kept.clear();
    for (int k = 0; k < kInfoKindCount; ++k) {
        if (!values.checked[k])
            continue;
        const TInfoKind kind = TInfoKind(k);
        const QString card = values[kind].trimmed();
        // An empty card value never overwrites anything, and a value equal to the held one is not
        // written again.
        if (card.isEmpty() || (held.has[k] && card == held.text[k].trimmed())) {
            values.checked[k] = false;
            continue;
        }
        // Example: held director "X", card "Y", replace off for directors: nothing is written, and
        // the key goes to kept. With replace on, a change with old value "X" is recorded.
        if (held.has[k] && !replace[k]) {
            values.checked[k] = false;
            entry.kept << InfoKindKey(kind);
            continue;
        }
        entry.changes << TFieldChange{InfoKindKey(kind), held.has[k], held.has[k] ? held.text[k] : QString(), card};
        // Existing actors are replaced rather than added to only when the field already held some.
        if (kind == TInfoKind::ikActors && held.has[k])
            values.replaceActors = true;
    }
    if (values.pictureChecked) {
        const bool hasPicture = !held.image.isEmpty();
        // A card without a picture leaves nothing to write.
        if (values.picture.isNull()) {
            values.pictureChecked = false;
        } else if (hasPicture && !replacePicture) {
            values.pictureChecked = false;
            entry.kept << QStringLiteral("Picture");
        } else {
            entry.changes << TFieldChange{QStringLiteral("Picture"), hasPicture, held.image, QString()};
        }
    }
    // A dry run stops here with the changes recorded, but nothing written and no backup taken.
    if (dryRun) {
        entry.outcome = TBatchOutcome::Applied;
        return;
    }
    // A movie named after its file goes on even with no changes, because its title is still
    // replaced by the one found.
    if (entry.changes.isEmpty() && !entry.movie.titleIsFileName) {
        entry.outcome = TBatchOutcome::Applied;
        return;
    }
    // Does nothing if Run already took the backup; it matters when ApplyChosen is the first
    // writer.
    takeBackup(nullptr);
    // Positions tbMovies on the movie, which the edit below and ApplySequence work on.
    if (!LocateMovie(m_dm, int(entry.movie.id)))
        throw Error(TR("The movie is no longer in the catalogue."));
    TDataSet* movies = m_dm.tbMovies;
    // A movie named after its file takes the title found, saved with the rest.
    TApplyResult result;
    try {
        // An empty note, as when ApplyChosen got an address outside entry.found, leaves the title
        // as it is.
        if (entry.movie.titleIsFileName && !entry.note.isEmpty()) {
            movies->edit();
            movies->setFieldValue(QStringLiteral("NameMain"), fitted(entry.note, movies->field(QStringLiteral("NameMain")).size));
        }
        result = ApplySequence(m_dm, site, values);
    } catch (...) {
        // Nothing of this movie stays half-edited for the next one.
        if (movies->isEditing())
            movies->cancel();
        throw;
    }
    entry.skippedFields = result.skipped;
    // A field that could not be saved was not written.
    QList<TFieldChange> written;
    for (const TFieldChange& c : std::as_const(entry.changes)) {
        // The skipped lines begin with the field's caption in the interface language. Each
        // change's key is turned into that same caption and matched as "Caption: ".
        QString caption = TR("Picture");
        for (int k = 0; k < kInfoKindCount; ++k)
            if (InfoKindKey(TInfoKind(k)) == c.field)
                caption = TR(InfoKindCaption(TInfoKind(k)));
        bool skipped = false;
        for (const QString& line : result.skipped)
            skipped = skipped || line.startsWith(caption + QStringLiteral(": "));
        if (!skipped)
            written << c;
    }
    entry.changes = written;
    // ApplyChosen overwrites this with Chosen.
    entry.outcome = TBatchOutcome::Applied;
}

void TFetchAll::takeBackup(TProgress* progress)
{
    // One backup per TFetchAll; the flag is set before the backup call is made.
    if (m_backupTaken || dryRun)
        return;
    m_backupTaken = true;
    m_backup = m_dm.backupBeforeChange(progress);
}

void TFetchAll::ApplyChosen(TBatchEntry& entry, const QByteArray& address)
{
    TFoundMovie chosen;
    chosen.address = address;
    // When the address is not among the results, chosen keeps only the address, with empty titles.
    for (const TFoundMovie& f : entry.found)
        if (f.address == address)
            chosen = f;
    try {
        std::unique_ptr<TSite> site = m_makeSite();
        apply(entry, *site, chosen);
        entry.outcome = TBatchOutcome::Chosen;
    } catch (const THttpClient::Cancelled&) {
        // Cancels go on to the caller, while other errors mark the entry Failed.
        throw;
    } catch (const Error& e) {
        entry.outcome = TBatchOutcome::Failed;
        entry.note = e.message();
    }
}

} // namespace reelnook
