/*
 * Reads movie data from the site's HTML pages by searching the page's raw Windows-1251 bytes for
 * fixed markers. ReadAddress sorts each page: cards go to ParseFilmCard or ParseReleaseCard, and a
 * script redirect goes to FollowRedirect, which calls ReadAddress again. A results page fills the
 * pick list through ParseMainList and ParseReleaseTable, and the picked entry is then read the
 * same way. Pos counts from 1 and gives 0 for an absent marker, while FindLine gives 0-based line
 * indexes or -1. Many offsets add a marker's byte length, so a marker and its added length must
 * change together.
 */
#include "webinfo/sitevideoguide.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "text/cp1251.h"
#include "text/cuttext.h"
#include "text/funcstr.h"
#include "webinfo/httpclient.h"

namespace reelnook {

using namespace funcStr;

namespace {

// A marker of the site as its Windows-1251 bytes.
QByteArray W(const char16_t* text)
{
    // Pages are compared as raw bytes, so Cyrillic markers must be in the page's single-byte
    // encoding, not UTF-8.
    return cp1251::fromUnicode(QStringView(text));
}

// Markers with a double quote, with their lengths.
const QByteArray kRedirectStart = "ReDirect(\"";                 // 10
const QByteArray kRedirectEnd = "\")</script>";                  // 11
const QByteArray kValueStart = "=\"";                            // 2
const QByteArray kTagEnd = "\">";                                // 2
const QByteArray kReleaseCell = "<td><b><a href=\"";             // 16
const QByteArray kFilmLink = "<p><b><a href=\"card_film.asp?IDFilm="; // 36
const QByteArray kNavyTitle = "<p><b><font color=\"Navy\">";     // 25
const QByteArray kJustifyCaps = "<p align=\"JUSTIFY\">";         // 19
const QByteArray kJustifySmall = "<p align=\"justify\">";        // 19
const QByteArray kSource = "src=\"";                             // 5
// Wherever both forms are searched, the backslash form is tried before the slash form.
const QByteArray kPictureFilmsBack = "<img src=\"\\img\\films\\";  // 21
const QByteArray kPictureFilms = "<img src=\"/img/films/";         // 21
const QByteArray kPictureReleasesBack = "<img src=\"\\img\\rel\\";  // 19
const QByteArray kPictureReleases = "<img src=\"/img/rel/";          // 19
const QByteArray kPictureDvdBack = "<img src=\"\\img\\dvd\\";       // 19
const QByteArray kPictureDvd = "<img src=\"/img/dvd/";               // 19

// Fixed Russian texts of the site, with their lengths.
const QByteArray kSearchTitle = W(u"<TITLE>ВидеоГид(R) - Поиск фильма &quot;"); // 40
// ReadAddress tests kDvdTitle and kVideoTitle to tell release cards from film cards; ParseFilmCard
// skips kCardTitle's 21 bytes to reach a film's title.
const QByteArray kDvdTitle = W(u"<TITLE>ВидеоГид(R) - Релиз на DVD");          // 33
const QByteArray kVideoTitle = W(u"<TITLE>ВидеоГид(R) - Релиз на видео");      // 35
const QByteArray kCardTitle = W(u"<TITLE>ВидеоГид(R) - ");                     // 21
const QByteArray kMainBase = W(u"Всего найдено фильмов в основной базе");        // 37
const QByteArray kVideoBase = W(u"Всего найдено фильмов в базе видеорелизов");   // 41
const QByteArray kDvdBase = W(u"Всего найдено фильмов в базе релизов DVD");      // 40
const QByteArray kDirector = W(u"Режиссер:");                                  // 9
const QByteArray kStarringFilm = W(u"В&nbsp;ролях:");                          // 13
const QByteArray kStarringRelease = W(u"В ролях:");                            // 8

// Steps 7.3 to 7.7 of ParseFilmCard: the description made readable.
QByteArray DescriptionText(QByteArray value)
{
    // 3.
    value = DecodeEntities(value);
    // 4.
    value.replace("<br>", "\r\n").replace("<BR>", "\r\n");
    // Every "<p" gets a blank line before it, so paragraphs stay apart once step 6 removes the
    // tags.
    value.replace("<p", "\r\n\r\n<p");
    // 5.
    QByteArray kept;
    kept.reserve(value.size());
    // Bytes below 16 other than CR and LF are dropped, tabs included; bytes from 128 up, where the
    // Cyrillic letters lie, are kept because the test is on the unsigned value.
    for (char ch : value)
        if (uchar(ch) > 15 || ch == '\r' || ch == '\n')
            kept.append(ch);
    value = Trim(kept);
    // 6. The tags removed as in StripTags' second step; the line breaks stay.
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] != '<') {
            out.append(value[i++]);
            continue;
        }
        const qsizetype close = value.indexOf('>', i);
        // A "<" with no ">" after it ends the text there, and the rest is dropped.
        if (close < 0)
            break;
        i = close + 1;
    }
    return out;
}

} // namespace

TSiteVideoGuide::TSiteVideoGuide(const QByteArray& baseAddress) : m_base(baseAddress)
{
    // m_base ends with "/" from here on, so the relative paths the site gives can be appended
    // directly.
    if (!m_base.endsWith('/'))
        m_base += '/';
}

QByteArray TSiteVideoGuide::SearchAddress() const
{
    return BaseAddress() + "find.asp?Search=Simple&types=film&titles=";
}

int TSiteVideoGuide::FindLine(const QByteArray& marker, const QList<QByteArray>& lines, int start)
{
    const QByteArray small = LowerCase(marker);
    // A negative start is read as 0. Marker and line both go through LowerCase, while positions
    // inside the found line are then sought with Pos, which compares exactly.
    for (qsizetype i = std::max(start, 0); i < lines.size(); ++i)
        if (LowerCase(lines[i]).contains(small))
            return int(i);
    return -1;
}

QByteArray TSiteVideoGuide::TextFrom(const QByteArray& text, const QByteArray& marker)
{
    const qsizetype at = Pos(marker, text);
    // Pos is 1-based, so at - 1 is the marker's 0-based index and the result starts with the
    // marker itself; an absent marker gives an empty text.
    return at > 0 ? text.mid(at - 1) : QByteArray();
}

void TSiteVideoGuide::ReadAddress(const QByteArray& address)
{
    // 1.
    const QByteArray page = GetPage(address);
    const QList<QByteArray> lines = PageLines(page);
    const QByteArray pageText = PageText(lines);
    // 2. A card.
    if (Pos(kSearchTitle, pageText) == 0) {
        if (Pos(kDvdTitle, pageText) > 0 || Pos(kVideoTitle, pageText) > 0)
            ParseReleaseCard(lines);
        else
            ParseFilmCard(lines);
        return;
    }
    // 3. A results page that sends the browser on.
    if (Pos(kRedirectStart, pageText) > 0) {
        // A page with the redirect script is followed before any list is read.
        FollowRedirect(pageText);
        return;
    }
    // 4. A results page. The three headings are the program's own texts, in the interface language.
    ClearFound();
    int i = FindLine(kMainBase, lines, 0);
    if (i >= 0) {
        AddFound(cp1251::fromUnicode(TR("Movies")), {});
        ParseMainList(lines, i);
    }
    // The video and DVD lists are read from their base text onward, so each table parse starts at
    // its own heading.
    QByteArray t = TextFrom(pageText, kVideoBase);
    if (!t.isEmpty()) {
        AddFound(cp1251::fromUnicode(TR("Released on video")), {});
        ParseReleaseTable(t);
    }
    t = TextFrom(pageText, kDvdBase);
    if (!t.isEmpty()) {
        AddFound(cp1251::fromUnicode(TR("Released on DVD")), {});
        ParseReleaseTable(t);
    }
    QByteArray a;
    // The picked address may itself be a card, a redirect or another list, and ReadAddress handles
    // each.
    if (PickFound(a))
        ReadAddress(a);
}

void TSiteVideoGuide::FollowRedirect(const QByteArray& pageText)
{
    // m_redirects counts across the nested ReadAddress calls, so a loop of redirects ends with an
    // Error after kMaxScriptRedirects.
    if (++m_redirects > kMaxScriptRedirects)
        throw Error(TR("The site sent the search on more than %1 times; the fetch stops here.").arg(kMaxScriptRedirects));
    // Adding 10, the length of kRedirectStart, gives the first byte inside the quotes. Example:
    // the start marker at 1 and the end marker at 31 give from 11 and a copy of 20 bytes.
    const qsizetype from = Pos(kRedirectStart, pageText) + 10;
    const qsizetype to = Pos(kRedirectEnd, pageText);
    const QByteArray target = Copy(pageText, from, to - from);
    // The target is relative and is joined to BaseAddress.
    ReadAddress(BaseAddress() + target);
}

void TSiteVideoGuide::ParseMainList(const QList<QByteArray>& lines, int& i)
{
    for (;;) {
        // 1.
        ++i;
        if (i >= lines.size())
            return;
        const QByteArray& line = lines[i];
        // 2.
        const qsizetype q = Pos(kValueStart, line);
        const qsizetype e = Pos("</OL>", line);
        // 3.
        if (q > 0 && e == 0) {
            const qsizetype g = Pos(kTagEnd, line);
            // The address lies between the 2-byte kValueStart and kTagEnd; the caption lies
            // between kTagEnd and "</a>".
            const QByteArray href = Copy(line, q + 2, g - (q + 2));
            QByteArray caption = Copy(line, g + 2, Pos("</a>", line) - (g + 2));
            const QByteArray next = i + 1 < lines.size() ? lines[i + 1] : QByteArray();
            // The text of the next line, up to "</small>", is added to the caption; at the page's
            // end an empty line is used instead.
            caption += Copy(next, 1, Pos("</small>", next) - 1);
            caption = StripTags(DecodeEntities(caption));
            AddFound(caption, BaseAddress() + href);
        }
        // 4.
        if (e > 0)
            return;
    }
}

void TSiteVideoGuide::ParseReleaseTable(const QByteArray& text)
{
    TCutText t(text);
    for (;;) {
        // 1.
        const qsizetype a = t.Pos(kReleaseCell);
        const qsizetype z = t.Pos("</table>");
        // 2.
        if (a > 0)
            t.DeleteFront(a - 1);
        // 3.
        if (a > 0 && z > a) {
            const qsizetype c = t.Pos("</td>");
            if (c == 0)
                return;
            // The caption is the cell's whole content before "</td>", with entities decoded and
            // tags removed.
            const QByteArray caption = StripTags(DecodeEntities(t.Copy(1, c - 1)));
            // 17 is one past the 16 bytes of kReleaseCell, so the address runs from there to the
            // first kTagEnd.
            const QByteArray href = t.Copy(17, t.Pos(kTagEnd) - 17);
            AddFound(caption, BaseAddress() + href);
            // Cutting up to "</td>" lets the next round find the following cell.
            t.DeleteFront(c - 1);
        }
        // 4.
        if (!(a > 0 && z >= a))
            return;
    }
}

void TSiteVideoGuide::ParseFilmCard(const QList<QByteArray>& lines)
{
    // 1. Title and year.
    const int a = FindLine("<TITLE>", lines, 0);
    if (a >= 0) {
        const QByteArray& line = lines[a];
        // 21 is kCardTitle's length; when the marker is absent, from stays 0.
        qsizetype from = Pos(kCardTitle, line);
        if (from > 0)
            from += 21;
        // Without "&nbsp;(" the title runs to the end of the line.
        qsizetype to = Pos("&nbsp;(", line);
        if (to == 0)
            to = line.size();
        // The title is lowercased, and then its first letter is raised.
        const QByteArray title = UpFirst(LowerCase(DecodeEntities(Copy(line, from, to - from))));
        ShowValue(TInfoKind::ikOriginalTitle, title);
        if (Pos("&nbsp;", line) > 0) {
            const qsizetype n = Pos("&nbsp;", line) + 6;
            const QByteArray u = Copy(line, n, line.size() - n);
            // Example: a line ending "&nbsp;(1999)</TITLE>" gives the year "1999".
            if (Pos("(", u) > 0 && Pos(")", u) > 0)
                ShowValue(TInfoKind::ikYear, Copy(u, Pos("(", u) + 1, Pos(")", u) - Pos("(", u) - 1));
        }
    }
    // 2. Director.
    const int b = FindLine(kDirector, lines, 0);
    if (b >= 0) {
        const QByteArray& line = lines[b];
        // Pos compares exactly, so the line must hold "</B> " in capitals; the value starts two
        // bytes past this five-byte marker.
        const qsizetype from = Pos("</B> ", line) + 7;
        ShowValue(TInfoKind::ikDirector, StripTags(DecodeEntities(Copy(line, from, line.size() - from))));
    }
    // 3. Actors.
    const int c = FindLine(kStarringFilm, lines, 0);
    if (c >= 0) {
        const QByteArray& line = lines[c];
        const qsizetype from = Pos("</B> ", line) + 7;
        ShowValue(TInfoKind::ikActors, StripTags(DecodeEntities(Copy(line, from, line.size() - from))));
    } else {
        // Pages without kStarringFilm may list the actors after ":</b>" followed by blanks; six is
        // the length of "</b>  ".
        const int d = FindLine(":</b>   ", lines, 0);
        if (d >= 0) {
            const QByteArray& line = lines[d];
            const qsizetype from = Pos("</b>  ", line) + 6;
            ShowValue(TInfoKind::ikActors, StripTags(DecodeEntities(Copy(line, from, line.size() - from))));
        }
    }
    // 4. Production.
    const int e = FindLine("<br /><em>", lines, 0);
    if (e >= 0) {
        const QByteArray& line = lines[e];
        const qsizetype from = Pos("<br /><em>", line) + 10;
        const qsizetype to = Pos("&nbsp;", line);
        ShowValue(TInfoKind::ikProduction, DecodeEntities(Copy(line, from, to - from)));
    }
    // 5. Genres.
    int g = FindLine("IdGenre=", lines, 0);
    if (g >= 0) {
        const QByteArray& line = lines[g];
        const qsizetype from = Pos(kTagEnd, line) + 2;
        // Only the text of the first genre link is taken, between kTagEnd and "</a>".
        ShowValue(TInfoKind::ikGenres, DecodeEntities(Copy(line, from, Pos("</a>", line) - from)));
    } else {
        g = FindLine("</small><br />", lines, 0);
        if (g >= 0) {
            const QByteArray& line = lines[g];
            const qsizetype from = Pos("</small><br />", line) + 14;
            ShowValue(TInfoKind::ikGenres, DecodeEntities(Copy(line, from, Pos("</td>", line) - from)));
        }
    }
    // 6. Year again, two lines below the genres.
    if (g >= 0 && g + 2 < lines.size()) {
        const QByteArray& line = lines[g + 2];
        ShowValue(TInfoKind::ikYear, StripTags(Copy(line, 1, Pos(";&nbsp;", line) - 1)));
    }
    // 7. Description.
    QByteArray m = kJustifyCaps;
    int f = FindLine(m, lines, 0);
    // The unquoted form is tried second; m keeps the marker that was found, so that its length is
    // skipped below.
    if (f == -1) {
        m = "<p align=justify>";
        f = FindLine(m, lines, 0);
    }
    if (f >= 0) {
        const QByteArray& line = lines[f];
        // One byte past the marker is skipped as well.
        const qsizetype from = Pos(m, line) + m.size() + 1;
        ShowValue(TInfoKind::ikDescription, DescriptionText(Copy(line, from, line.size() - from)));
    }
    // 8. Picture.
    int p = FindLine(kPictureFilmsBack, lines, 0);
    if (p == -1)
        p = FindLine(kPictureFilms, lines, 0);
    if (p >= 0)
        LoadPictureFrom(lines[p]);
}

// Step 8 of ParseFilmCard: the path between the source attribute's quotes, loaded as it stands.
void TSiteVideoGuide::LoadPictureFrom(QByteArray line)
{
    // Delete removes everything up to and including the five bytes of kSource, so the line begins
    // at the path, and the copy stops at the closing quote.
    Delete(line, 1, Pos(kSource, line) + 4);
    LoadPicture(Copy(line, 1, Pos("\"", line) - 1));
}

void TSiteVideoGuide::ParseReleaseCard(const QList<QByteArray>& lines)
{
    // 1. Title, production and year.
    int a = FindLine(kFilmLink, lines, 0);
    if (a == -1)
        a = FindLine(kNavyTitle, lines, 0);
    if (a >= 0) {
        QByteArray line = lines[a];
        // 1.1
        const qsizetype from = Pos(kTagEnd, line) + 2;
        qsizetype to = Pos("</b>", line);
        if (to == 0)
            to = line.size();
        // 1.2
        const QByteArray title = UpFirst(LowerCase(StripTags(DecodeEntities(Copy(line, from, to - from)))));
        ShowValue(TInfoKind::ikOriginalTitle, title);
        // 1.3
        if (Pos("<br><small>/", line) > 0 && Pos("/ &nbsp;", line) > 0) {
            const qsizetype s = Pos("<br><small>/", line) + 12;
            const qsizetype w = Pos("/ &nbsp;", line);
            const QByteArray second = UpWords(LowerCase(StripTags(DecodeEntities(Copy(line, s, w - s)))), " .-");
            ShowValue(TInfoKind::ikOriginalTitle, second);
            // w + 7 covers the 8 bytes of "/ &nbsp;", so the searches below see only what follows
            // it.
            Delete(line, 1, w + 7);
        }
        // 1.4
        qsizetype pFrom = Pos("<br><small>", line);
        if (pFrom == 0)
            pFrom = 1;
        const qsizetype pTo = Pos(" &nbsp;", line);
        ShowValue(TInfoKind::ikProduction, StripTags(DecodeEntities(Copy(line, pFrom, pTo - pFrom))));
        // 1.5
        Delete(line, 1, pTo + 6);
        // 1.6
        ShowValue(TInfoKind::ikYear, Copy(line, 1, Pos(" &nbsp;", line) - 1));
    }
    // 2. Genres.
    const int b = FindLine("</small><br />", lines, 0);
    if (b >= 0) {
        const QByteArray& line = lines[b];
        // Genres run from after the first "/>" to the end of the line; a count of size - from + 1
        // is the rest of the line in 1-based terms.
        const qsizetype from = Pos("/>", line) + 2;
        ShowValue(TInfoKind::ikGenres, DecodeEntities(Copy(line, from, line.size() - from + 1)));
    }
    // 3. Director.
    const int c = FindLine(kDirector, lines, 0);
    if (c >= 0) {
        const QByteArray& line = lines[c];
        // Release cards use "</b> " in small letters, and the director starts right after it.
        const qsizetype from = Pos("</b> ", line) + 5;
        ShowValue(TInfoKind::ikDirector, StripTags(DecodeEntities(Copy(line, from, line.size() - from + 1))));
    }
    // 4. Actors.
    const int d = FindLine(kStarringRelease, lines, 0);
    if (d >= 0) {
        const QByteArray& line = lines[d];
        // Six skips the five-byte marker and one more byte.
        const qsizetype from = Pos("</b> ", line) + 6;
        ShowValue(TInfoKind::ikActors, StripTags(DecodeEntities(Copy(line, from, line.size() - from))));
    }
    // 5. Description: right after the marker in small letters.
    const int e = FindLine(kJustifySmall, lines, 0);
    if (e >= 0) {
        const QByteArray& line = lines[e];
        // 19 is the marker's length; unlike the film card, no extra byte is skipped.
        const qsizetype from = Pos(kJustifySmall, line) + 19;
        ShowValue(TInfoKind::ikDescription, DescriptionText(Copy(line, from, line.size() - from)));
    }
    // 6. Picture: the first marker found, in this order.
    for (const QByteArray* marker : {&kPictureFilmsBack, &kPictureFilms, &kPictureReleasesBack, &kPictureReleases,
                                     &kPictureDvdBack, &kPictureDvd}) {
        // The markers are tried in list order, and only the first line found is loaded.
        const int p = FindLine(*marker, lines, 0);
        if (p >= 0) {
            LoadPictureFrom(lines[p]);
            break;
        }
    }
}

void TSiteVideoGuide::SaveDirector(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikDirector))
        return;
    // Everything up to and including the first ">" is dropped before AfterColonText and TrimText.
    QString text = c.values[TInfoKind::ikDirector];
    const qsizetype gt = text.indexOf(QLatin1Char('>'));
    if (gt >= 0)
        text.remove(0, gt + 1);
    // The director's text is stored in the field named Producer of the current Movies record.
    c.dm.tbMovies->setFieldValue(QStringLiteral("Producer"), TrimText(AfterColonText(text)));
}

} // namespace reelnook
