#include "webinfo/fetchall.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "text/filetitle.h"
#include "webinfo/httpclient.h"

#include <QFileInfo>

namespace reelnook {

namespace {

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
        m.year = st.isNull(4) ? 0 : int(st.int64(4));
        TFetchAll::SetSearch(m);
        out.append(m);
    }
    return out;
}

bool sameTitle(const TFoundMovie& found, const QString& folded)
{
    return (!found.title.isEmpty() && FoldTitle(found.title) == folded) ||
           (!found.originalTitle.isEmpty() && FoldTitle(found.originalTitle) == folded);
}

// The title cut to the width of NameMain (100 characters).
QString fitted(const QString& title, int width)
{
    QList<uint> ucs = title.toUcs4();
    if (width <= 0 || ucs.size() <= width)
        return title;
    ucs.resize(width);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size()).trimmed();
}

} // namespace

int TBatchReport::count(TBatchOutcome outcome) const
{
    int n = 0;
    for (const TBatchEntry& e : entries)
        n += e.outcome == outcome ? 1 : 0;
    return n;
}

QString TBatchReport::summary() const
{
    QString text = TR("Applied: %1, chosen: %2, to choose: %3, skipped: %4, failed: %5.")
                       .arg(count(TBatchOutcome::Applied))
                       .arg(count(TBatchOutcome::Chosen))
                       .arg(count(TBatchOutcome::ToChoose))
                       .arg(count(TBatchOutcome::Skipped))
                       .arg(count(TBatchOutcome::Failed));
    if (cancelled)
        text += QLatin1Char(' ') + TR("The fetch was cancelled; what was applied stays applied.");
    for (const TBatchEntry& e : entries) {
        if (e.outcome == TBatchOutcome::Failed)
            text += QLatin1Char('\n') + e.movie.title + QStringLiteral(": ") + e.note;
        else if ((e.outcome == TBatchOutcome::Applied || e.outcome == TBatchOutcome::Chosen) && !e.skippedFields.isEmpty())
            text += QLatin1Char('\n') + TR("%1: saved without %2").arg(e.movie.title, e.skippedFields.join(QStringLiteral("; ")));
    }
    return text;
}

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
    movie.titleIsFileName = !file.isEmpty() && (title.isEmpty() || title == file || title == base);
    if (movie.titleIsFileName) {
        const TFileTitle t = TitleFromFileName(file);
        movie.searchTitle = t.title;
        movie.searchYear = t.year > 0 ? t.year : movie.year;
    } else {
        movie.searchTitle = title;
        movie.searchYear = movie.year;
    }
}

TBatchReport TFetchAll::Run(const QList<TBatchMovie>& movies, TProgress& progress)
{
    TBatchReport report;
    m_http.setMinInterval(1000 / kRequestsPerSecond);
    progress.begin(TR("Fetching movie data"), movies.size());
    for (const TBatchMovie& movie : movies) {
        if (progress.isCancelled() || m_http.isCancelled()) {
            report.cancelled = true;
            break;
        }
        progress.advance(movie.title);
        TBatchEntry entry;
        entry.movie = movie;
        bool stop = false;
        try {
            if (movie.searchTitle.isEmpty())
                throw Error(TR("The movie has no title to search for."));
            std::unique_ptr<TSite> site = m_makeSite();
            TPickRecorder pick(m_http);
            pick.choose = [](const QList<TPickRecorder::Entry>&) { return -1; };
            TInfoRecorder info;
            site->PickWindow = &pick;
            site->InfoWindow = &info;
            site->Search(movie.searchTitle, movie.searchYear);
            entry.found = site->found();
            const QString folded = FoldTitle(movie.searchTitle);
            QList<TFoundMovie> sure;
            for (const TFoundMovie& f : entry.found)
                if (sameTitle(f, folded) && (movie.searchYear == 0 || f.year == movie.searchYear))
                    sure.append(f);
            if (sure.size() == 1) {
                apply(entry, *site, sure.first());
            } else if (entry.found.isEmpty()) {
                entry.outcome = TBatchOutcome::Failed;
                entry.note = TR("No movie found");
            } else {
                entry.outcome = TBatchOutcome::ToChoose;
            }
        } catch (const THttpClient::Cancelled&) {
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
    progress.end();
    return report;
}

void TFetchAll::apply(TBatchEntry& entry, TSite& site, const TFoundMovie& chosen)
{
    TPickRecorder pick(m_http);
    TInfoRecorder info;
    site.PickWindow = &pick;
    site.InfoWindow = &info;
    site.ReadAddress(chosen.address);
    entry.note = chosen.title.isEmpty() ? chosen.originalTitle : chosen.title;
    if (dryRun) {
        entry.outcome = TBatchOutcome::Applied;
        return;
    }
    if (!info.anythingShown())
        throw Error(TR("The movie's card could not be read."));
    TInfoValues values = info.values;
    values.checked = fields.checked;
    values.pictureChecked = fields.pictureChecked;
    if (!LocateMovie(m_dm, int(entry.movie.id)))
        throw Error(TR("The movie is no longer in the catalogue."));
    TDataSet* movies = m_dm.tbMovies;
    // A movie named after its file takes the title found, saved with the rest.
    TApplyResult result;
    try {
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
    entry.outcome = TBatchOutcome::Applied;
}

void TFetchAll::ApplyChosen(TBatchEntry& entry, const QByteArray& address)
{
    TFoundMovie chosen;
    chosen.address = address;
    for (const TFoundMovie& f : entry.found)
        if (f.address == address)
            chosen = f;
    try {
        std::unique_ptr<TSite> site = m_makeSite();
        apply(entry, *site, chosen);
        entry.outcome = TBatchOutcome::Chosen;
    } catch (const THttpClient::Cancelled&) {
        throw;
    } catch (const Error& e) {
        entry.outcome = TBatchOutcome::Failed;
        entry.note = e.message();
    }
}

} // namespace reelnook
