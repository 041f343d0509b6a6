#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace reelnook {

class TdmSource;
class THttpClient;

// The site reader framework: what the two site readers share.

// Kinds of fetched value; each goes to one field of the info window.
enum class TInfoKind { ikOriginalTitle, ikYear, ikDirector, ikActors, ikProduction, ikGenres, ikDescription };
inline constexpr int kInfoKindCount = 7;

// The English caption of a kind's check box ("Original title", ...), marked for translation.
const char* InfoKindCaption(TInfoKind kind);
// The key of a kind in the command-line tool and in JSON ("OriginalTitle", "Year", ...).
QString InfoKindKey(TInfoKind kind);

// What the info window holds: the seven texts, their check boxes, and the picture with its check box. The
// apply steps read these; a window fills them from its fields, the command-line tool from its options.
struct TInfoValues
{
    std::array<QString, kInfoKindCount> text;
    std::array<bool, kInfoKindCount> checked{true, true, true, true, true, true, true};
    QImage picture;                // a picture fetched in this fetch, or a null image
    bool pictureChecked = true;    // chPicture
    // Why the card's picture could not be loaded (404, a time-out, too large, not a JPEG image); empty
    // when it was, or when the card names none. The rest of the card is read all the same.
    QString pictureProblem;
    // The movie's cast is replaced by the card's: its roles are removed before the card's are added
    // (in the same step, so that a failure keeps them). Otherwise the card's actors join those there.
    bool replaceActors = false;

    QString& operator[](TInfoKind k) { return text[int(k)]; }
    const QString& operator[](TInfoKind k) const { return text[int(k)]; }
    bool isChecked(TInfoKind k) const { return checked[int(k)]; }
    void setChecked(TInfoKind k, bool on) { checked[int(k)] = on; }
};

// The pick list of one fetch (the pick window, TfmPickTree), as the readers see it. It also holds
// the HTTP client that every request of the fetch goes through.
class TPickList
{
public:
    virtual ~TPickList() = default;
    virtual THttpClient& http() = 0;
    virtual void ClearNodes() = 0;
    // caption: the text shown; address: empty for a heading, else the Windows-1251 address of a card.
    virtual void AddNode(const QString& caption, const QByteArray& address) = 0;
    // Lets the user choose. False when the list is empty ("No movie found" has then been shown) or when
    // the user cancels; true with the chosen movie's address, empty when a heading was chosen.
    virtual bool Pick(QByteArray& address) = 0;
};

// The info window of one fetch (TfmInfo), as the readers see it.
class TInfoTarget
{
public:
    virtual ~TInfoTarget() = default;
    // Replaces the text of the field of that kind.
    virtual void ShowValue(TInfoKind kind, const QString& value) = 0;
    // Replaces the picture.
    virtual void ShowPicture(const QImage& picture) = 0;
    // The card names a picture that could not be loaded, for this reason.
    virtual void ShowPictureProblem(const QString& reason) = 0;
};

// A pick list and an info window without pixels: the command-line tool and the tests read through these.
// choose is asked when the reader wants a pick (with the entries so far); without it the first movie is
// taken.
class TPickRecorder : public TPickList
{
public:
    struct Entry
    {
        QString caption;
        QByteArray address; // empty for a heading
        int level = 0;      // 0 at the top, 1 under a heading
    };
    explicit TPickRecorder(THttpClient& http) : m_http(http) {}
    THttpClient& http() override { return m_http; }
    void ClearNodes() override;
    void AddNode(const QString& caption, const QByteArray& address) override;
    bool Pick(QByteArray& address) override;

    const QList<Entry>& entries() const { return m_entries; }
    // The lists shown by every Pick so far, in order.
    const QList<QList<Entry>>& picks() const { return m_picks; }
    // Index into entries(); -1 or an index out of range: nothing chosen (Cancel).
    std::function<int(const QList<Entry>& entries)> choose;
    bool noMovieFoundShown = false;

private:
    THttpClient& m_http;
    QList<Entry> m_entries;
    QList<QList<Entry>> m_picks;
    bool m_underHeading = false;
};

class TInfoRecorder : public TInfoTarget
{
public:
    void ShowValue(TInfoKind kind, const QString& value) override { values[kind] = value; }
    void ShowPicture(const QImage& picture) override { values.picture = picture; }
    void ShowPictureProblem(const QString& reason) override { values.pictureProblem = reason; }
    // Whether the reader showed anything: a value, a picture or a picture's problem.
    bool anythingShown() const;
    TInfoValues values;
};

class TSite;

// A movie of the last pick list of a reader, as far as its caption (or the service's answer) tells: the
// batch fetch compares these with the movie it looks for.
struct TFoundMovie
{
    QByteArray address;
    QString title;
    QString originalTitle; // empty when the list names none
    int year = 0;          // 0 when the list names none
};

// The title, original title and year of a pick list caption of the two sites ("Title, 1999",
// "Title (1999) / Original"): the year is the first four-digit number from 1880 on, the title what comes
// before it, the original title what follows a " / ".
TFoundMovie FoundFromCaption(const QString& caption);

// What one apply step works on: the catalogue, the values of the info window and the pictures folder.
struct TApplyContext
{
    TdmSource& dm;
    const TInfoValues& values;
    QString imagesFolder;
    // Set by SavePicture: the JPEG bytes to write and the file name, written when the rest is stored.
    QByteArray pictureBytes;
    QString pictureName;
};

// What one apply sequence did.
struct TApplyResult
{
    qint64 movieId = 0;
    // One line for each field that was chosen but could not be saved: its caption, ": ", the reason.
    QStringList skipped;
};

// The base of the two site readers. A reader lives for one fetch; PickWindow and InfoWindow are set by the
// command before any operation runs, and the reader neither creates nor frees them.
class TSite
{
public:
    virtual ~TSite() = default;

    TPickList* PickWindow = nullptr;
    TInfoTarget* InfoWindow = nullptr;

    // Downloads BaseAddress followed by Path, exactly as the two are written one after the other, and shows
    // it in the picture box; Path empty: nothing. A picture that cannot be loaded (an error status, a
    // time-out, a body too large or not a JPEG image) loses only the picture: its reason goes to
    // ShowPictureProblem and the card is read on. A cancel still ends the fetch. An empty body leaves the
    // picture as it was.
    virtual void LoadPicture(const QByteArray& path);
    virtual QByteArray SearchAddress() const { return {}; }
    virtual QByteArray BaseAddress() const { return {}; }
    // Searches for a title (year: the movie's year, 0 when it has none): the pick list is filled, and the
    // card of the movie picked is read into the info window. The two sites read SearchAddress() followed
    // by the title's escaped Windows-1251 bytes and take no year.
    virtual void Search(const QString& title, int year);
    // Reads one address (a results page or a movie card) and fills the pick list or the info window.
    virtual void ReadAddress(const QByteArray& address);

    // The apply steps, in the order of their slots.
    virtual void SaveOriginalTitle(TApplyContext& c);
    virtual void SaveProduction(TApplyContext& c);
    virtual void SaveDirector(TApplyContext& c);
    virtual void SaveDescription(TApplyContext& c);
    virtual void SaveYear(TApplyContext& c);
    virtual void SaveGenres(TApplyContext& c);
    virtual void SaveActors(TApplyContext& c);
    // The movie's roles removed, then SaveActors: the card's cast in the place of the movie's.
    void ReplaceActors(TApplyContext& c);
    virtual void SavePicture(TApplyContext& c);

    // One GET through the pick window's client; the body exactly as received. A page that says it is
    // written in another character set than the sites' Windows-1251 (in its Content-Type header or a
    // <meta> charset), or that reads as UTF-8 text without saying so, is refused with an Error rather
    // than read as garbled text.
    QByteArray GetPage(const QByteArray& address);
    void ClearFound();
    // Address empty: a heading with Caption. Otherwise a found movie under the current heading. Caption
    // is Windows-1251 text.
    void AddFound(const QByteArray& caption, const QByteArray& address);
    // False when the list is empty, when the user cancels, and when the user confirms a heading:
    // choosing a heading chooses nothing, and no empty address is requested.
    bool PickFound(QByteArray& address);
    // The movies of the last pick list (the headings left out), in its order.
    const QList<TFoundMovie>& found() const { return m_found; }
    // Replaces the info window's field of that kind with Value (Windows-1251 text).
    void ShowValue(TInfoKind kind, const QByteArray& value);

    // Refuses (with an Error) a page that is not in Windows-1251; see GetPage.
    static void CheckCharacterSet(const QByteArray& page, const QByteArray& contentType, const QByteArray& address);

protected:
    // Adds a found movie to the pick list under the current heading, with what is known of it.
    void AddFoundMovie(const QString& caption, const TFoundMovie& movie);
    QList<TFoundMovie> m_found;

    // Whether the step of kind has a value to write: its box checked and its text not empty.
    static bool wanted(const TApplyContext& c, TInfoKind kind);
    // AfterColon and trimming (funcStr) on the text of a window field.
    static QString AfterColonText(const QString& s);
    static QString TrimText(const QString& s);
};

// The apply sequence, run when the user saves the info window: opens the current movie for editing (a
// new one when the disk has none), runs the steps in the order SaveOriginalTitle, SaveYear,
// SaveProduction, SaveDirector, SaveGenres, SaveDescription, SaveActors, SavePicture, and saves the movie.
//
// A step that fails (a year that is not a number, a value too long for its column, a picture that cannot
// be written) is skipped: what it wrote is taken back (its column, the genres, actors or roles it added)
// and its field is named with the reason in TApplyResult::skipped; the other steps are saved. A picture
// the fetch could not load is named there too when "Save picture" is ticked. The whole sequence is one
// transaction: when the movie itself cannot be saved, nothing is, and the Error is thrown.
//
// The picture file is written once the catalogue has stored the rest. A file of the same name (the
// movie's own earlier picture) is never overwritten in place: it is first copied into "Pictures/" of the
// catalogue's Backups folder (Backups::folderFor) as "<name>-<yyyyMMdd>-<HHmmss>.<ext>", and when that
// copy cannot be made the old file and the movie's Image stay and the picture is skipped.
//
// A new movie is saved (and so gets its Id) before the actors and the picture need it. Empty items of the
// genre and actor lists are skipped.
TApplyResult ApplySequence(TdmSource& dm, TSite& site, const TInfoValues& values);

// The skipped fields of an apply as one message for the user; empty when nothing was skipped.
QString SkippedMessage(const TApplyResult& result);

} // namespace reelnook
