/*
 * Turns compiled message catalogues (.mo) into one hash per language and picks a visitor's
 * language from an Accept-Language header. The constructor loads the catalogues once, and text()
 * then only reads those hashes, falling back to the English text. A catalogue that is too big, of
 * another format or pointing outside itself gives an empty hash.
 */
#include "serve/pagetexts.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace reelnook {

namespace {

// The largest catalogue read: far more than the program's messages take.
constexpr qint64 MaxCatalogueBytes = 16 * 1024 * 1024;

// Reads the 32-bit word at byte at, little-endian unless swapped: bytes 01 02 03 04 give
// 0x04030201, or 0x01020304 when swapped. A read past the end gives 0, so callers check bounds
// themselves.
quint32 word(const QByteArray& data, qint64 at, bool swapped)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    const quint32 little = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    const quint32 big = quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24;
    return swapped ? big : little;
}

} // namespace

QHash<QByteArray, QString> TPageTexts::readCatalogue(const QString& file)
{
    QHash<QByteArray, QString> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxCatalogueBytes)
        return out;
    const QByteArray data = f.readAll();
    // A catalogue starts with the magic number in the byte order it was written in, the format revision,
    // the count of messages and the offsets of the two tables of (length, offset) pairs.
    const quint32 magic = word(data, 0, false);
    bool swapped = false;
    // When the file was written big-endian, its magic read little-endian comes out byte-reversed,
    // and every later word is then read swapped.
    if (magic == 0xde120495u)
        swapped = true;
    else if (magic != 0x950412deu)
        return out;
    const quint32 count = word(data, 8, swapped);
    const quint32 originals = word(data, 12, swapped);
    const quint32 translations = word(data, 16, swapped);
    // Each table entry takes 8 bytes, so a count the file cannot hold is refused before the loop.
    // The product is taken in 64 bits so that a huge count cannot wrap.
    if (qint64(count) * 8 > data.size())
        return out;
    auto text = [&](quint32 table, quint32 i, QByteArray* into) {
        const qint64 entry = qint64(table) + qint64(i) * 8;
        const quint32 length = word(data, entry, swapped);
        const quint32 offset = word(data, entry + 4, swapped);
        // Both sums are 64-bit, so a length or offset near 2^32 cannot wrap past the size check.
        if (entry + 8 > data.size() || qint64(offset) + length > data.size())
            return false;
        *into = data.mid(offset, length);
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        QByteArray original, translation;
        // One bad entry throws away the whole catalogue rather than keeping part of it.
        if (!text(originals, i, &original) || !text(translations, i, &translation))
            return {};
        // The header (empty message), texts with a context and plural forms are not the page's.
        if (original.isEmpty() || original.contains('\x04') || original.contains('\0') || translation.isEmpty())
            continue;
        out.insert(original, QString::fromUtf8(translation));
    }
    return out;
}

TPageTexts::TPageTexts(const QString& localeFolder)
{
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("uk")})
        m_languages.insert(lang, readCatalogue(localeFolder + QLatin1Char('/') + lang +
                                               QStringLiteral("/LC_MESSAGES/reelnook.mo")));
}

QString TPageTexts::chooseLanguage(const QByteArray& acceptLanguage)
{
    struct Wish
    {
        QString language;
        double q;
        int order;
    };
    QList<Wish> wishes;
    const QList<QByteArray> items = acceptLanguage.split(',');
    // Only the first 64 items are looked at. For example, "uk-UA;q=0.5, ru;q=0.9, de" keeps uk
    // (0.5) and ru (0.9), drops de and gives ru. A q that does not parse counts as 0 and drops its
    // item.
    for (int i = 0; i < items.size() && i < 64; ++i) {
        const QList<QByteArray> parts = items[i].split(';');
        const QString tag = QString::fromLatin1(parts.first().trimmed()).toLower();
        const QString primary = tag.section(QLatin1Char('-'), 0, 0);
        double q = 1.0;
        for (int p = 1; p < parts.size(); ++p) {
            const QByteArray param = parts[p].trimmed();
            if (param.startsWith("q=")) {
                bool ok = false;
                q = param.mid(2).toDouble(&ok);
                if (!ok)
                    q = 0;
            }
        }
        if (q > 0 && (primary == QLatin1String("en") || primary == QLatin1String("ru") || primary == QLatin1String("uk")))
            wishes << Wish{primary, q, i};
    }
    if (wishes.isEmpty())
        return QStringLiteral("en");
    // The stable sort keeps header order among equal q values, so "ru, uk" gives ru.
    std::stable_sort(wishes.begin(), wishes.end(), [](const Wish& a, const Wish& b) { return a.q > b.q; });
    return wishes.first().language;
}

QString TPageTexts::text(const QString& language, const char* english) const
{
    // An unknown language such as "en", or an English text the catalogue lacks, falls through to
    // the English text itself.
    const auto lang = m_languages.constFind(language);
    if (lang != m_languages.cend()) {
        const auto found = lang->constFind(QByteArray(english));
        if (found != lang->cend())
            return *found;
    }
    return QString::fromUtf8(english);
}

} // namespace reelnook
