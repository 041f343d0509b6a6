#include "webinfo/sitesharereactor.h"

#include "text/cp1251.h"
#include "text/cuttext.h"
#include "text/funcstr.h"

namespace reelnook {

using namespace funcStr;

namespace {

// "По вашему запросу отобрано" (26 characters): the line that introduces the results, and the caption
// of the one heading of the pick list.
const QByteArray kResults = cp1251::fromUnicode(u"По вашему запросу отобрано");
const QByteArray kTagEnd = "\">";

} // namespace

TSiteSharereactor::TSiteSharereactor(const QByteArray& siteAddress) : m_site(siteAddress)
{
    while (m_site.endsWith('/'))
        m_site.chop(1);
}

QByteArray TSiteSharereactor::SearchAddress() const
{
    return m_site + "/cgi-bin/mzsearch.cgi?search=";
}

int TSiteSharereactor::FindLineExact(const QByteArray& marker, const QList<QByteArray>& lines, int start)
{
    for (qsizetype i = std::max(start, 0); i < lines.size(); ++i)
        if (lines[i].contains(marker))
            return int(i);
    return -1;
}

void TSiteSharereactor::ReadAddress(const QByteArray& address)
{
    // 1.
    QList<QByteArray> lines = PageLines(GetPage(address));
    // 2.
    ClearFound();
    // 3.
    const int i = FindLineExact(kResults, lines, 0);
    if (i >= 0) {
        AddFound(kResults, {});
        ParseResults(lines, i);
    }
    // 4.
    QByteArray a;
    if (PickFound(a)) {
        lines = PageLines(GetPage(a));
        ParseCard(lines);
    }
}

void TSiteSharereactor::ParseResults(const QList<QByteArray>& lines, int i)
{
    // 1. The tenth line after the marker line.
    if (qsizetype(i) + 10 >= lines.size())
        return;
    TCutText line(lines[i + 10]);
    // 2.
    qsizetype p = line.Pos("<A");
    // 3.
    while (p > 0) {
        // 3.1 Line := the cut of Line from P + 8, (the length of Line) - (P + 8) characters.
        line.KeepFrom(p + 8);
        // 3.2
        const qsizetype g = line.Pos(kTagEnd);
        const QByteArray href = line.Copy(2, g - 2);
        // 3.3
        const QByteArray caption = DecodeEntities(line.Copy(g + 2, line.Pos("</A>") - (g + 2)));
        // 3.4
        AddFound(caption, m_site + href);
        // 3.5
        p = line.Pos("<A");
    }
}

void TSiteSharereactor::ParseCard(const QList<QByteArray>& lines)
{
    // 1. The title line (its title is not shown).
    int previous = FindLineExact("<td><H1>", lines, 0);
    // 2. Seven value lines marked "&nbsp", each searched from the line after the one found before.
    struct Value
    {
        TInfoKind kind;
        bool decode;
        bool strip;
    };
    static constexpr Value values[] = {
        {TInfoKind::ikOriginalTitle, true, false}, {TInfoKind::ikYear, false, false},
        {TInfoKind::ikGenres, true, false},        {TInfoKind::ikDirector, true, false},
        {TInfoKind::ikActors, true, true},         {TInfoKind::ikDescription, true, false},
        {TInfoKind::ikProduction, true, false},
    };
    for (const Value& v : values) {
        const int found = FindLineExact("&nbsp", lines, previous + 1);
        previous = found;
        if (found < 0)
            continue;
        const QByteArray& line = lines[found];
        qsizetype from = Pos("</B>", line);
        if (from > 0)
            from += 5;
        QByteArray value = Copy(line, from, line.size() - from + 1);
        if (v.decode)
            value = DecodeEntities(value);
        if (v.strip)
            value = StripTags(value);
        ShowValue(v.kind, value);
    }
    // 3. Picture: the first of three tries that finds a line.
    int l = FindLineExact("/covers/", lines, 0);
    if (l >= 0) {
        const QByteArray& line = lines[l];
        const qsizetype s = Pos("/covers/", line);
        const qsizetype e = Pos(".jpg", line);
        // A line without ".jpg" after the path names no picture (the cut would be empty, and the site
        // address itself would be requested as the picture).
        if (e > s)
            LoadPicture(m_site + Copy(line, s, e - s + 4));
        return;
    }
    l = FindLineExact("/images/", lines, 0);
    if (l < 0)
        l = FindLineExact("covers/", lines, 0);
    if (l >= 0) {
        const QByteArray& line = lines[l];
        const qsizetype s = Pos("http://", line);
        const qsizetype e = Pos(".jpg", line);
        // A line without a complete "http://....jpg" names no picture (the cut would be no address).
        if (s > 0 && e > s)
            LoadPicture(Copy(line, s, e - s + 4));
    }
}

} // namespace reelnook
