/*
 * Derives a movie's title and year from text. TitleAndYear splits a trailing "(1999)" or "[1999]"
 * off a title. TitleFromFileName strips the path, a video extension, separators, leading bracketed
 * group names, release words and bracketed notes from a file name, using the word tests defined
 * above it. FoldTitle reduces a title to lower-case letters and digits separated by single spaces,
 * for comparison.
 */
#include "text/filetitle.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace reelnook {

namespace {

// Extensions of video files and disc images, taken off the end of a name.
bool isVideoExtension(const QString& extension)
{
    // The extension is lower-cased before the lookup, so "MKV" counts as well.
    static const QSet<QString> known{
        QStringLiteral("avi"),  QStringLiteral("mkv"),  QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
        QStringLiteral("wmv"),  QStringLiteral("mpg"),  QStringLiteral("mpeg"), QStringLiteral("m2ts"), QStringLiteral("ts"),
        QStringLiteral("vob"),  QStringLiteral("divx"), QStringLiteral("ogm"), QStringLiteral("ogv"), QStringLiteral("webm"),
        QStringLiteral("flv"),  QStringLiteral("3gp"),  QStringLiteral("iso"), QStringLiteral("rm"),  QStringLiteral("rmvb"),
        QStringLiteral("asf"),  QStringLiteral("mts"),  QStringLiteral("dat"), QStringLiteral("nfo")};
    return known.contains(extension.toLower());
}

// Words of release names that are no part of a title. Compared in small letters, as whole words.
bool isReleaseTag(const QString& word)
{
    static const QSet<QString> tags{
        // resolution
        QStringLiteral("480p"), QStringLiteral("576p"), QStringLiteral("720p"), QStringLiteral("1080p"), QStringLiteral("1080i"),
        QStringLiteral("2160p"), QStringLiteral("4k"), QStringLiteral("uhd"), QStringLiteral("hd"), QStringLiteral("fullhd"),
        // source
        QStringLiteral("bluray"), QStringLiteral("blu-ray"), QStringLiteral("bdrip"), QStringLiteral("brrip"), QStringLiteral("bdremux"),
        QStringLiteral("remux"), QStringLiteral("dvdrip"), QStringLiteral("dvd"), QStringLiteral("dvdscr"), QStringLiteral("dvd5"),
        QStringLiteral("dvd9"), QStringLiteral("dvdr"), QStringLiteral("hdrip"), QStringLiteral("webrip"), QStringLiteral("web-dl"),
        QStringLiteral("webdl"), QStringLiteral("web-rip"), QStringLiteral("hdtv"), QStringLiteral("hdtvrip"), QStringLiteral("tvrip"),
        QStringLiteral("satrip"), QStringLiteral("camrip"), QStringLiteral("hdcam"), QStringLiteral("telesync"), QStringLiteral("vhsrip"),
        QStringLiteral("hddvd"), QStringLiteral("bd"), QStringLiteral("iptvrip"),
        // codec
        QStringLiteral("x264"), QStringLiteral("x265"), QStringLiteral("h264"), QStringLiteral("h265"), QStringLiteral("hevc"),
        QStringLiteral("xvid"), QStringLiteral("divx"), QStringLiteral("avc"), QStringLiteral("10bit"), QStringLiteral("8bit"),
        QStringLiteral("hdr"), QStringLiteral("hdr10"), QStringLiteral("mpeg2"),
        // audio
        QStringLiteral("ac3"), QStringLiteral("aac"), QStringLiteral("dts"), QStringLiteral("mp3"), QStringLiteral("dd5"),
        QStringLiteral("ddp5"), QStringLiteral("dd2"), QStringLiteral("truehd"), QStringLiteral("atmos"), QStringLiteral("flac"),
        QStringLiteral("dts-hd"), QStringLiteral("eac3"),
        // edition
        QStringLiteral("extended"), QStringLiteral("unrated"), QStringLiteral("remastered"), QStringLiteral("proper"),
        QStringLiteral("repack"), QStringLiteral("limited"), QStringLiteral("internal"), QStringLiteral("uncut"),
        QStringLiteral("directors"), QStringLiteral("director's"), QStringLiteral("imax"), QStringLiteral("criterion"),
        // language and translation
        QStringLiteral("rus"), QStringLiteral("eng"), QStringLiteral("ukr"), QStringLiteral("dub"), QStringLiteral("mvo"),
        QStringLiteral("avo"), QStringLiteral("multi"), QStringLiteral("subbed"), QStringLiteral("лицензия"),
        QStringLiteral("дубляж")};
    const QString w = word.toLower();
    if (tags.contains(w))
        return true;
    // "x264-GRP", "DTS-HD", "WEB-DL": the part before the dash.
    const qsizetype dash = w.indexOf(QLatin1Char('-'));
    // "x264-GRP" counts because of "x264". A word starting with "hd-" does not: a bare "hd" before
    // a dash keeps the word as part of the title.
    return dash > 0 && tags.contains(w.left(dash)) && w.left(dash) != QLatin1String("hd");
}

// The year a word stands for ("1999", "(1999)", "[1999]"), or 0.
int yearOf(const QString& word)
{
    // The bracketed six-character forms are stripped to four characters; "1999)" (five characters)
    // gives 0. isDigit also accepts digits of other scripts, and the check against '9' keeps only
    // ASCII digits. Only years from 1880 to 2099 count.
    QString w = word;
    if (w.size() == 6 && ((w.front() == QLatin1Char('(') && w.back() == QLatin1Char(')')) ||
                          (w.front() == QLatin1Char('[') && w.back() == QLatin1Char(']'))))
        w = w.mid(1, 4);
    if (w.size() != 4)
        return 0;
    for (QChar c : w)
        if (!c.isDigit() || c.unicode() > '9')
            return 0;
    const int year = w.toInt();
    return year >= 1880 && year <= 2099 ? year : 0;
}

// Opening marks are removed from the end and closing marks from the front. For example, " Title -
// (" becomes "Title".
QString cleanEnds(QString s)
{
    s = s.simplified();
    static const QString edge = QStringLiteral("-([{,;:~");
    while (!s.isEmpty() && (edge.contains(s.back()) || s.back().isSpace()))
        s.chop(1);
    while (!s.isEmpty() && (QStringLiteral("-)]},;:~").contains(s.front()) || s.front().isSpace()))
        s.remove(0, 1);
    return s.simplified();
}

} // namespace

TFileTitle TitleAndYear(const QString& title)
{
    // The title part must end in a non-space, so "(1979)" alone does not match and comes back
    // whole with year 0. "Alien (1979)" gives "Alien" and 1979. Here the upper year bound is 2100.
    static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s*(?:\\((\\d{4})\\)|\\[(\\d{4})\\])\\s*$"));
    const QRegularExpressionMatch m = re.match(title);
    if (m.hasMatch()) {
        const int year = (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toInt();
        if (year >= 1880 && year <= 2100)
            return {m.captured(1), year};
    }
    return {title, 0};
}

TFileTitle TitleFromFileName(const QString& fileName)
{
    QString name = fileName.trimmed();
    // A path: its last part.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Requiring dot > 0 keeps a name that starts with its only dot. Only known extensions are
    // removed, so in "Mr. Smith" the text after the dot stays.
    if (dot > 0 && isVideoExtension(name.mid(dot + 1)))
        name.truncate(dot);
    name.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    // A release group in brackets before the title.
    name = name.trimmed();
    // Leading bracketed groups are dropped one by one. The loop stops at a bracketed year such as
    // "[1999]" and at a '[' that is never closed.
    while (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0 || yearOf(name.left(close + 1)) > 0)
            break;
        name = name.mid(close + 1).trimmed();
    }
    // Brackets stand apart from the words next to them: "Title(1999)" reads as "Title (1999)".
    QString spaced;
    for (QChar c : name) {
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            spaced += QLatin1Char(' ');
        spaced += c;
        if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            spaced += QLatin1Char(' ');
    }
    const QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    // The first release tag ends the search for a year.
    qsizetype firstTag = words.size();
    // The search starts at index 1, so the first word always belongs to the title, even when it
    // looks like a tag.
    for (qsizetype i = 1; i < words.size(); ++i) {
        QString w = words[i];
        while (!w.isEmpty() && QStringLiteral("([").contains(w.front()))
            w.remove(0, 1);
        while (!w.isEmpty() && QStringLiteral(")]").contains(w.back()))
            w.chop(1);
        if (isReleaseTag(w)) {
            firstTag = i;
            break;
        }
    }
    // The last year before it; a year that opens the name is the title.
    qsizetype yearAt = -1;
    // The search also starts at index 1, so a year that opens the name stays in the title. "1917
    // 2019 1080p" gives firstTag 2 and yearAt 1, so the title is "1917" and the year 2019. "2001 A
    // Space Odyssey 1968 720p" gives "2001 A Space Odyssey" and 1968.
    for (qsizetype i = 1; i < firstTag; ++i)
        if (yearOf(words[i]) > 0)
            yearAt = i;
    TFileTitle result;
    // Without a year, the title runs up to the first tag, or to the last word when there is no
    // tag.
    const qsizetype end = yearAt >= 0 ? yearAt : firstTag;
    if (yearAt >= 0)
        result.year = yearOf(words[yearAt]);
    result.title = cleanEnds(words.mid(0, end).join(QLatin1Char(' ')));
    // Text in brackets left inside the title ("Title [Director's Cut]") is no part of it.
    for (const auto& [open, close] : {std::pair{QLatin1Char('['), QLatin1Char(']')}}) {
        qsizetype at;
        while ((at = result.title.indexOf(open)) >= 0) {
            const qsizetype to = result.title.indexOf(close, at);
            result.title = cleanEnds(result.title.left(at) + (to < 0 ? QString() : QLatin1Char(' ') + result.title.mid(to + 1)));
        }
    }
    return result;
}

// NFKD decomposition followed by dropping non-spacing marks strips accents, so "Amélie" becomes
// "amelie". A run of other characters becomes one space, added only between two letters or digits:
// "Alien: Resurrection!" becomes "alien resurrection".
QString FoldTitle(const QString& title)
{
    const QString decomposed = title.normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    out.reserve(decomposed.size());
    bool gap = false;
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty())
                out += QLatin1Char(' ');
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

} // namespace reelnook
