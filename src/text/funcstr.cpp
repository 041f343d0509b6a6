/*
 * Implements the Windows-1251 byte-string helpers declared in funcstr.h as functions that keep no
 * state, with 1-based positions where the header calls for them. Case mapping rests on
 * isUpperLetter and isLowerLetter, which UpChar, LowChar, the case-changing routines and
 * Transliterate all go through. DecodeEntities scans for "&...;" and hands each name to
 * referenceByte. referenceByte tries a numeric reference first, then EntityNames, then the sorted
 * kHtmlNames table, and turns the code point into a byte with cp1251::byteOf. EntityNames and
 * kTranslit are built at compile time from shorter lists, so lookups need no setup at run time.
 */
#include "text/funcstr.h"

#include "text/cp1251.h"

#include <algorithm>
#include <optional>

namespace reelnook::funcStr {

namespace {

// Builds the table indexed by code minus 32, so index 0 is code 32 and index 223 is code 255.
// Entries left unset stay empty views; referenceByte rejects an empty name before searching, so
// they never match.
constexpr std::array<QByteArrayView, 224> makeEntityNames()
{
    std::array<QByteArrayView, 224> names{};
    names[32 - 32] = "nbsp";
    names[34 - 32] = "quot";
    names[38 - 32] = "amp";
    names[60 - 32] = "lt";
    names[62 - 32] = "gt";
    // Codes 161 to 255, in code order.
    constexpr std::array<QByteArrayView, 95> latin1 = {
        "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",
        "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",
        "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
        "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
        "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
        "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",
        "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute",
        "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash",
        "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // The 95 Latin-1 names fill indexes 129 (161 - 32) through 223, the last slot of the table.
    for (std::size_t i = 0; i < latin1.size(); ++i)
        names[161 - 32 + i] = latin1[i];
    return names;
}

// What browsers read the numeric references 128 to 159 as: the Windows-1252 characters of those
// bytes. Zero where Windows-1252 has none (the number then stands for the C1 control itself).
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The other named references of HTML (its full list of names, those ending in ";") whose character
// Windows-1251 holds, sorted by name byte for byte. The names of EntityNames are not repeated here.
struct NamedReference
{
    QByteArrayView name;
    char32_t codePoint;
};
// Must stay sorted in the order QByteArrayView's < gives, capitals before small letters ("AMP"
// before "Acy"), because htmlNamedReference uses a binary search. An entry out of place can make
// its own lookup, and its neighbours', fail.
constexpr NamedReference kHtmlNames[] = {
{"AMP", 0x0026},
{"Acy", 0x0410},
{"Bcy", 0x0411},
{"CHcy", 0x0427},
{"COPY", 0x00A9},
{"CenterDot", 0x00B7},
{"CloseCurlyDoubleQuote", 0x201D},
{"CloseCurlyQuote", 0x2019},
{"DJcy", 0x0402},
{"DScy", 0x0405},
{"DZcy", 0x040F},
{"Dagger", 0x2021},
{"Dcy", 0x0414},
{"DiacriticalGrave", 0x0060},
{"Ecy", 0x042D},
{"Fcy", 0x0424},
{"GJcy", 0x0403},
{"GT", 0x003E},
{"Gcy", 0x0413},
{"HARDcy", 0x042A},
{"Hat", 0x005E},
{"IEcy", 0x0415},
{"IOcy", 0x0401},
{"Icy", 0x0418},
{"Iukcy", 0x0406},
{"Jcy", 0x0419},
{"Jsercy", 0x0408},
{"Jukcy", 0x0404},
{"KHcy", 0x0425},
{"KJcy", 0x040C},
{"Kcy", 0x041A},
{"LJcy", 0x0409},
{"LT", 0x003C},
{"Lcy", 0x041B},
{"Mcy", 0x041C},
{"NJcy", 0x040A},
{"Ncy", 0x041D},
{"NewLine", 0x000A},
{"NonBreakingSpace", 0x00A0},
{"Ocy", 0x041E},
{"OpenCurlyDoubleQuote", 0x201C},
{"OpenCurlyQuote", 0x2018},
{"Pcy", 0x041F},
{"PlusMinus", 0x00B1},
{"QUOT", 0x0022},
{"REG", 0x00AE},
{"Rcy", 0x0420},
{"SHCHcy", 0x0429},
{"SHcy", 0x0428},
{"SOFTcy", 0x042C},
{"Scy", 0x0421},
{"TRADE", 0x2122},
{"TSHcy", 0x040B},
{"TScy", 0x0426},
{"Tab", 0x0009},
{"Tcy", 0x0422},
{"Ubrcy", 0x040E},
{"Ucy", 0x0423},
{"UnderBar", 0x005F},
{"Vcy", 0x0412},
{"VerticalLine", 0x007C},
{"YAcy", 0x042F},
{"YIcy", 0x0407},
{"YUcy", 0x042E},
{"Ycy", 0x042B},
{"ZHcy", 0x0416},
{"Zcy", 0x0417},
{"acy", 0x0430},
{"apos", 0x0027},
{"ast", 0x002A},
{"bcy", 0x0431},
{"bdquo", 0x201E},
{"bsol", 0x005C},
{"bull", 0x2022},
{"bullet", 0x2022},
{"centerdot", 0x00B7},
{"chcy", 0x0447},
{"circledR", 0x00AE},
{"colon", 0x003A},
{"comma", 0x002C},
{"commat", 0x0040},
{"dagger", 0x2020},
{"dcy", 0x0434},
{"ddagger", 0x2021},
{"djcy", 0x0452},
{"dollar", 0x0024},
{"dscy", 0x0455},
{"dzcy", 0x045F},
{"ecy", 0x044D},
{"equals", 0x003D},
{"euro", 0x20AC},
{"excl", 0x0021},
{"fcy", 0x0444},
{"gcy", 0x0433},
{"gjcy", 0x0453},
{"grave", 0x0060},
{"hardcy", 0x044A},
{"hellip", 0x2026},
{"icy", 0x0438},
{"iecy", 0x0435},
{"iocy", 0x0451},
{"iukcy", 0x0456},
{"jcy", 0x0439},
{"jsercy", 0x0458},
{"jukcy", 0x0454},
{"kcy", 0x043A},
{"khcy", 0x0445},
{"kjcy", 0x045C},
{"lbrace", 0x007B},
{"lbrack", 0x005B},
{"lcub", 0x007B},
{"lcy", 0x043B},
{"ldquo", 0x201C},
{"ldquor", 0x201E},
{"ljcy", 0x0459},
{"lowbar", 0x005F},
{"lpar", 0x0028},
{"lsaquo", 0x2039},
{"lsqb", 0x005B},
{"lsquo", 0x2018},
{"lsquor", 0x201A},
{"mcy", 0x043C},
{"mdash", 0x2014},
{"midast", 0x002A},
{"mldr", 0x2026},
{"ncy", 0x043D},
{"ndash", 0x2013},
{"njcy", 0x045A},
{"num", 0x0023},
{"numero", 0x2116},
{"ocy", 0x043E},
{"pcy", 0x043F},
{"percnt", 0x0025},
{"period", 0x002E},
{"permil", 0x2030},
{"plus", 0x002B},
{"pm", 0x00B1},
{"quest", 0x003F},
{"rbrace", 0x007D},
{"rbrack", 0x005D},
{"rcub", 0x007D},
{"rcy", 0x0440},
{"rdquo", 0x201D},
{"rdquor", 0x201D},
{"rpar", 0x0029},
{"rsaquo", 0x203A},
{"rsqb", 0x005D},
{"rsquo", 0x2019},
{"rsquor", 0x2019},
{"sbquo", 0x201A},
{"scy", 0x0441},
{"semi", 0x003B},
{"shchcy", 0x0449},
{"shcy", 0x0448},
{"softcy", 0x044C},
{"sol", 0x002F},
{"tcy", 0x0442},
{"trade", 0x2122},
{"tscy", 0x0446},
{"tshcy", 0x045B},
{"ubrcy", 0x045E},
{"ucy", 0x0443},
{"vcy", 0x0432},
{"verbar", 0x007C},
{"vert", 0x007C},
{"yacy", 0x044F},
{"ycy", 0x044B},
{"yicy", 0x0457},
{"yucy", 0x044E},
{"zcy", 0x0437},
{"zhcy", 0x0436}};

// The code point of a name of kHtmlNames; nothing for a name HTML does not define or whose character
// Windows-1251 lacks.
std::optional<char32_t> htmlNamedReference(QByteArrayView name)
{
    // lower_bound gives the first entry not below the name. The name is known only when that entry
    // equals it exactly, so "acy" and "Acy" stay different.
    const auto it = std::lower_bound(std::begin(kHtmlNames), std::end(kHtmlNames), name,
                                     [](const NamedReference& r, QByteArrayView n) { return r.name < n; });
    if (it == std::end(kHtmlNames) || it->name != name)
        return std::nullopt;
    return it->codePoint;
}

// The last Unicode code point; numericReference rejects any value above it.
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isUpperLetter(uchar c)
{
    // Capitals are A-Z, the block 0xC0-0xDF and the single byte 0xA8. LowChar pairs each with the
    // code 0x20 higher, except 0xA8, which pairs with 0xB8.
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF) || c == 0xA8;
}

bool isLowerLetter(uchar c)
{
    // Every byte from 0xE0 up counts as small, 0xFF included. UpChar subtracts 0x20, mapping 0xE0
    // to 0xC0 and 0xFF to 0xDF.
    return (c >= 'a' && c <= 'z') || c >= 0xE0 || c == 0xB8;
}

// Returns -1 for anything that is not a digit of the base, so a hex letter in a decimal reference
// fails the whole reference.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code point of "#65" or "#x41"; nothing when the digits are missing, wrong or too large.
std::optional<char32_t> numericReference(QByteArrayView name)
{
    // Index 0 holds the "#" that referenceByte has already seen.
    qsizetype i = 1;
    int base = 10;
    if (i < name.size() && (name[i] == 'x' || name[i] == 'X')) {
        base = 16;
        ++i;
    }
    // Rejects "#" and "#x" when no digits follow.
    if (i == name.size())
        return std::nullopt;
    char32_t value = 0;
    for (; i < name.size(); ++i) {
        const int digit = digitValue(name[i], base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, so value never exceeds 0x10FFFF before the next multiply. The
        // largest step, 0x10FFFF * 16 + 15 (about 17.8 million), fits in char32_t, so an oversized
        // number cannot wrap around.
        if (value > kLastCodePoint)
            return std::nullopt;
    }
    // Remaps only the C1 numbers that Windows-1252 fills: "#x96" (150) becomes U+2013, while
    // "#129" hits a zero entry and stays 129.
    if (value >= 0x80 && value <= 0x9F && kWindows1252High[value - 0x80] != 0)
        value = kWindows1252High[value - 0x80];
    return value;
}

// The Windows-1251 byte a reference name (the text between "&" and ";") stands for.
std::optional<char> referenceByte(QByteArrayView name)
{
    // "&;" gives an empty name, and the reference is left in the text.
    if (name.isEmpty())
        return std::nullopt;
    char32_t codePoint = 0;
    if (name[0] == '#') {
        const auto number = numericReference(name);
        if (!number)
            return std::nullopt;
        codePoint = *number;
    } else {
        // EntityNames is searched first and gives code 32 + index, so "nbsp" yields the plain
        // space 32 rather than U+00A0. Only names it lacks go on to kHtmlNames.
        const int index = IndexOfName(name, EntityNames, 223);
        if (index >= 0) {
            codePoint = char32_t(32 + index);
        } else {
            const auto named = htmlNamedReference(name);
            if (!named)
                return std::nullopt;
            codePoint = *named;
        }
    }
    // Of the controls below 32, only tab, LF and CR may come out of a reference. The others, and
    // DEL, leave the reference as written.
    const bool keptControl = codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
    if ((codePoint < 32 && !keptControl) || codePoint == 0x7F)
        return std::nullopt;
    // Every accepted code point ends here, so numeric and named references share one conversion to
    // the code page.
    return cp1251::byteOf(codePoint);
}

// The appendAscii and codeOf overloads let escapeText run on both QByteArray and QString: inserts
// go in as bytes or as Latin-1 text, and each character is compared by its code.
void appendAscii(QByteArray& out, const char* text)
{
    out.append(text);
}

void appendAscii(QString& out, const char* text)
{
    out.append(QLatin1String(text));
}

// Goes through uchar so that bytes from 0x80 up give codes 128-255 instead of negative values.
char16_t codeOf(char c)
{
    return uchar(c);
}

char16_t codeOf(QChar c)
{
    return c.unicode();
}

// Example: "a\r\nb" gives "a[br]b", because CR writes the marker and the LF after it is dropped. A
// lone LF vanishes with no marker.
template <typename Text> Text escapeText(const Text& s)
{
    Text out;
    // The reserve is only a starting size: each replaced quote grows the text by five characters.
    out.reserve(s.size());
    for (const auto c : s) {
        switch (codeOf(c)) {
        case '\r':
            appendAscii(out, "[br]");
            break;
        case '\n':
            break;
        case '"':
            appendAscii(out, "&quot ");
            break;
        case '\'':
            appendAscii(out, "&#039 ");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

// Source and target alphabets of Transliterate, position by position: digits, Latin capitals, the
// Cyrillic capitals А to Я with Ё after Е, "_" and the space.
constexpr char kTranslitSource[] = "1234567890ABCDEFGHIJKLMNOPRQSTUVWYXZ"
                                   "\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                                   "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
                                   "_ ";
constexpr char kTranslitTarget[] = "1234567890abcdefghijklmnoprqstuvwyxzabvgdeejziiklmnoprstufhc4wwyyyeua__";
// Both sizes count the terminating NUL, so each string holds 71 characters, and the two must line
// up position by position.
static_assert(sizeof(kTranslitSource) == 72 && sizeof(kTranslitTarget) == 72);

constexpr std::array<char, 256> makeTranslitTable()
{
    std::array<char, 256> table{};
    // Stops before the terminating NUL. Every byte not listed keeps 0, which Transliterate treats
    // as "drop".
    for (std::size_t i = 0; i + 1 < sizeof(kTranslitSource); ++i)
        table[uchar(kTranslitSource[i])] = kTranslitTarget[i];
    return table;
}

constexpr std::array<char, 256> kTranslit = makeTranslitTable();

} // namespace

constexpr std::array<QByteArrayView, 224> EntityNames = makeEntityNames();

qsizetype Pos(QByteArrayView m, QByteArrayView s)
{
    // Empty text on either side gives 0, so an empty M is never reported at position 1.
    if (m.isEmpty() || s.isEmpty())
        return 0;
    // indexOf gives -1 on a miss, which the + 1 turns into 0; a hit at index 0 becomes position 1.
    return s.indexOf(m) + 1;
}

QByteArray Copy(const QByteArray& s, qsizetype i, qsizetype n)
{
    // Copy("abcdef", 2, 3) takes mid(1, min(3, 5)) = "bcd". Copy("abcdef", 0, 3) starts at 1 and
    // gives "abc". Copy("abcdef", 5, 10) stops at the end with "ef".
    const qsizetype start = std::max<qsizetype>(i, 1);
    if (start > s.size() || n <= 0)
        return {};
    return s.mid(start - 1, std::min(n, s.size() - start + 1));
}

void Delete(QByteArray& s, qsizetype i, qsizetype n)
{
    if (i < 1 || i > s.size() || n <= 0)
        return;
    // The count is clipped to what is left from i, so Delete(s, 5, 10) on "abcdef" leaves "abcd".
    s.remove(i - 1, std::min(n, s.size() - i + 1));
}

QByteArray Trim(const QByteArray& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    // Bytes are compared as uchar, so bytes from 0x80 up are never taken for blanks.
    while (from < to && uchar(s[from]) <= 32)
        ++from;
    while (to > from && uchar(s[to - 1]) <= 32)
        --to;
    return s.mid(from, to - from);
}

QList<QByteArray> PageLines(const QByteArray& page)
{
    QList<QByteArray> lines;
    // Everything after the first NUL is ignored, since the page ends there.
    qsizetype end = page.indexOf('\0');
    if (end < 0)
        end = page.size();
    qsizetype i = 0;
    while (i < end) {
        const qsizetype start = i;
        while (i < end && page[i] != '\r' && page[i] != '\n')
            ++i;
        lines.append(page.mid(start, i - start));
        // A CR and an LF right after it are eaten as one break. "a\r\nb\n" gives "a" and "b", with
        // no empty line after the final LF.
        if (i < end && page[i] == '\r')
            ++i;
        if (i < end && page[i] == '\n')
            ++i;
    }
    return lines;
}

QByteArray PageText(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

char UpChar(char c)
{
    const uchar u = uchar(c);
    if (!isLowerLetter(u))
        return c;
    // 0xB8 is the one small letter outside the 0xE0-0xFF block and pairs with 0xA8. Every other
    // small letter sits 0x20 above its capital.
    return char(u == 0xB8 ? 0xA8 : u - 0x20);
}

char LowChar(char c)
{
    const uchar u = uchar(c);
    if (!isUpperLetter(u))
        return c;
    return char(u == 0xA8 ? 0xB8 : u + 0x20);
}

QByteArray UpperCase(QByteArray s)
{
    for (char& c : s)
        c = UpChar(c);
    return s;
}

QByteArray LowerCase(QByteArray s)
{
    for (char& c : s)
        c = LowChar(c);
    return s;
}

QByteArray UpFirst(QByteArray s)
{
    if (!s.isEmpty())
        s[0] = UpChar(s[0]);
    return s;
}

QByteArray UpWords(QByteArray s, QByteArrayView delimiters)
{
    // before holds the character as it was before any change, so delimiters are matched against
    // the original text.
    char before = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 0 || delimiters.contains(before))
            s[i] = UpChar(c);
        before = c;
    }
    return s;
}

int IndexOfName(QByteArrayView name, std::span<const QByteArrayView> table, int high)
{
    // Clipping to the table size keeps a high beyond the table in range. An empty table gives last
    // = -1, and the loop never runs.
    const qsizetype last = std::min<qsizetype>(high, qsizetype(table.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (table[i] == name)
            return i;
    }
    return -1;
}

QByteArray DecodeEntities(const QByteArray& s)
{
    const qsizetype n = s.size();
    QByteArray out;
    out.reserve(n);
    // The first ";" and the first space at or after the current position; n when there is none. Kept
    // between references so a page full of "&" is read once, not once per "&".
    qsizetype semicolon = -1;
    qsizetype space = -1;
    qsizetype i = 0;
    while (i < n) {
        // An "&" in the last two places cannot hold both a name and a ";", so it is copied as is.
        if (s[i] != '&' || n - i - 1 < 2) {
            out.append(s[i++]);
            continue;
        }
        const qsizetype rest = i + 1;
        // The search runs again only once the cached position lies behind the current name, so
        // each ";" and each space is found once for the whole text.
        if (semicolon < rest) {
            semicolon = s.indexOf(';', rest);
            if (semicolon < 0)
                semicolon = n;
        }
        if (space < rest) {
            space = s.indexOf(' ', rest);
            if (space < 0)
                space = n;
        }
        // The name runs from after the "&" to the first ";" and must hold no space, so "& x;" is
        // copied byte by byte.
        if (semicolon < n && semicolon < space) {
            if (const auto byte = referenceByte(QByteArrayView(s).sliced(rest, semicolon - rest))) {
                out.append(*byte);
                // On success the scan resumes after the ";", so decoded output is never read
                // again. In "&amp;lt;", the "&" at index 0 decodes, the scan jumps past "amp;",
                // and "lt;" is copied as is.
                i = semicolon + 1;
                continue;
            }
        }
        // A failed reference writes only its "&"; the name's bytes are copied on the following
        // steps.
        out.append('&');
        ++i;
    }
    return out;
}

QByteArray DropControls(const QByteArray& s)
{
    QByteArray kept;
    kept.reserve(s.size());
    for (char c : s) {
        // Bytes 16 to 31 are kept; only 0 to 15 go.
        if (uchar(c) > 15)
            kept.append(c);
    }
    return Trim(kept);
}

QByteArray StripTags(const QByteArray& s)
{
    const QByteArray text = DropControls(s);
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out.append(text[i++]);
            continue;
        }
        // Tags do not nest: the first ">" after a "<" closes it, so "a<b<c>d" gives "ad".
        const qsizetype close = text.indexOf('>', i + 1);
        // An unclosed "<" ends the output there.
        if (close < 0)
            break;
        i = close + 1;
    }
    return out;
}

QByteArray EscapeText(const QByteArray& s)
{
    return escapeText(s);
}

QString EscapeText(const QString& s)
{
    return escapeText(s);
}

QByteArray AfterColon(const QByteArray& s)
{
    const qsizetype colon = s.indexOf(':');
    return colon < 0 ? s : s.mid(colon + 1);
}

void SplitText(QList<QByteArray>& list, const QByteArray& s, QByteArrayView separator)
{
    qsizetype from = 0;
    if (!separator.isEmpty()) {
        // The search resumes after each separator, so occurrences never overlap: "a,,b" split on
        // "," gives "a", "" and "b".
        for (qsizetype at = s.indexOf(separator); at >= 0; at = s.indexOf(separator, from)) {
            list.append(s.mid(from, at - from));
            from = at + separator.size();
        }
    }
    list.append(s.mid(from));
}

QByteArray Transliterate(const QByteArray& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (char c : s) {
        // UpChar runs first, so small letters use the same table entries as capitals.
        const char mapped = kTranslit[uchar(UpChar(c))];
        if (mapped != 0)
            out.append(mapped);
    }
    return out;
}

QString Transliterate(const QString& s)
{
    // The text goes through the code page first. The result holds only ASCII, so reading it as
    // Latin-1 leaves it unchanged.
    return QString::fromLatin1(Transliterate(cp1251::fromUnicode(s)));
}

} // namespace reelnook::funcStr
