/*
 * Tests the funcStr routines on Windows-1251 byte strings: 1-based search, copy and delete,
 * trimming, splitting a page into lines and joining them back, case mapping, HTML reference
 * decoding, tag and control removal, escaping for the SQL script, colon and separator splitting,
 * and transliteration into lower-case ASCII names. Most routines get a `_data` slot whose rows the
 * slot of the same name fetches and checks one by one. The fuzz slots take pseudo-random strings
 * from a seeded Fuzz and check properties that must hold for any input. The helper w lets expected
 * Cyrillic bytes be written as readable UTF-8 literals.
 */
#include "text/cp1251.h"
#include "text/funcstr.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <limits>

using namespace reelnook;
using namespace reelnook::funcStr;

namespace {

// Windows-1251 bytes of a text written in the source as UTF-8.
QByteArray w(const char* utf8)
{
    // QString::fromUtf8 reads the source literal, then cp1251::fromUnicode gives the single-byte
    // form the routines take. Expected values stay readable in the source but are still compared
    // byte for byte.
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

// Counts the bytes below 32 that are not in allowed. The decode fuzz test uses it to compare
// control bytes before and after decoding while ignoring tab, LF and CR, which references may add.
int countBelow32Except(const QByteArray& s, QByteArrayView allowed)
{
    int count = 0;
    for (char c : s) {
        if (uchar(c) < 32 && !allowed.contains(c))
            ++count;
    }
    return count;
}

// Random bytes leaning towards what the routines look at, so that references, tags and line breaks
// actually occur.
class Fuzz
{
public:
    // A fixed seed makes QRandomGenerator give the same sequence on every run, so a failing round
    // can be repeated exactly.
    explicit Fuzz(quint32 seed) : m_rng(seed) {}

    // Builds a string from up to maxPieces pieces. The piece table holds reference fragments, tag
    // fragments, breaks and short words, so the routines meet their special cases far more often
    // than with uniform bytes.
    QByteArray text(int maxPieces)
    {
        static const char* const pieces[] = {"&",     ";",     "#",        "x",    "X",   "<",    ">",  " ",
                                             "\r",    "\n",    "\r\n",     "\t",   "amp", "nbsp", "lt", "eacute",
                                             "laquo", "#1040", "#x41",     "#151", "#0",  "#10",  "&;", "&amp;",
                                             "<b>",   "</a>",  "\xC0\xFF", "\xA8", "9",   "F",    "_",  ":"};
        QByteArray s;
        // bounded excludes its upper limit, so adding one lets the count run from 0 to maxPieces
        // inclusive. Empty strings are therefore produced too.
        const int count = int(m_rng.bounded(maxPieces + 1));
        for (int i = 0; i < count; ++i) {
            // bounded(3) gives 0, 1 or 2. About one piece in three is a single random byte, which
            // can be NUL or any control. The other two go to the table.
            switch (m_rng.bounded(3)) {
            case 0:
                s.append(char(m_rng.bounded(256)));
                break;
            default:
                s.append(pieces[m_rng.bounded(int(std::size(pieces)))]);
            }
        }
        return s;
    }

    // Same as text, but with every byte below 32 moved up. The result holds no control byte, so
    // any control seen after decoding must come from a reference.
    QByteArray withoutControls(int maxPieces)
    {
        QByteArray s = text(maxPieces);
        for (char& c : s) {
            // Byte c becomes 32 + 7c. For example 0 goes to 32 and 31 goes to 249. Every result is
            // therefore at least 32 and still fits in one byte.
            if (uchar(c) < 32)
                c = char(32 + uchar(c) * 7);
        }
        return s;
    }

private:
    QRandomGenerator m_rng;
};

// Every fuzz slot runs this many rounds with its own seed.
constexpr int kFuzzRounds = 4000;

} // namespace

// The text routines for site pages, picture names and the SQL script, and the conventions of positions
// and cuts that the site readers are written in.
class TestFuncStr : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each `name_data` slot with the slot called name, running that slot once per
    // row added in the data slot.
    void pos_data();
    void pos();
    void copy_data();
    void copy();
    void deleteChars_data();
    void deleteChars();
    void trim_data();
    void trim();
    void pageLines_data();
    void pageLines();
    void pageTextEndsEveryLine();
    void pageLinesFuzz();

    void caseOfEveryByte();
    void upFirst_data();
    void upFirst();
    void upWords_data();
    void upWords();

    void entityNamesLayout();
    void indexOfName_data();
    void indexOfName();
    void decodeEntities_data();
    void decodeEntities();
    void decodeEntitiesFuzz();

    void dropControls_data();
    void dropControls();
    void stripTags_data();
    void stripTags();
    void stripTagsFuzz();

    void escapeText_data();
    void escapeText();
    void escapeTextKeepsUnicode();
    void afterColon_data();
    void afterColon();
    void splitText_data();
    void splitText();
    void transliterate_data();
    void transliterate();
    void transliterateUnicode_data();
    void transliterateUnicode();
    void transliterateFuzz();
};

// Pos takes the marker first and the text second. It answers a 1-based byte position, or 0 when
// the marker is absent or either string is empty. The match is case-sensitive.
void TestFuncStr::pos_data()
{
    QTest::addColumn<QByteArray>("m");
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("at the start") << QByteArray("ab") << QByteArray("abc") << qsizetype(1);
    QTest::newRow("first of several") << QByteArray("b") << QByteArray("abcb") << qsizetype(2);
    QTest::newRow("at the end") << QByteArray("bc") << QByteArray("abc") << qsizetype(2);
    QTest::newRow("missing") << QByteArray("x") << QByteArray("abc") << qsizetype(0);
    QTest::newRow("letter case counts") << QByteArray("B") << QByteArray("abc") << qsizetype(0);
    QTest::newRow("longer than the text") << QByteArray("abcd") << QByteArray("abc") << qsizetype(0);
    QTest::newRow("empty marker") << QByteArray() << QByteArray("abc") << qsizetype(0);
    QTest::newRow("empty text") << QByteArray("a") << QByteArray() << qsizetype(0);
    QTest::newRow("both empty") << QByteArray() << QByteArray() << qsizetype(0);
    // "<b>" takes three bytes and each Cyrillic letter is one byte in Windows-1251, so the marker
    // starts at byte 4.
    QTest::newRow("Cyrillic, counted in bytes") << w("Режиссер:") << w("<b>Режиссер:</b>") << qsizetype(4);
    QTest::newRow("Cyrillic case counts") << w("режиссер:") << w("<b>Режиссер:</b>") << qsizetype(0);
    // The search goes past an embedded NUL, because the text is measured by its size rather than
    // by a terminator.
    QTest::newRow("byte after NUL") << QByteArray("b") << QByteArray("a\0b", 3) << qsizetype(3);
}

void TestFuncStr::pos()
{
    QFETCH(QByteArray, m);
    QFETCH(QByteArray, s);
    QFETCH(qsizetype, expected);
    QCOMPARE(Pos(m, s), expected);
}

// Copy(s, i, n) takes n bytes starting at 1-based position i. The result is cut off at the end of
// s, and is empty when i is past the end or n is not positive.
void TestFuncStr::copy_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<qsizetype>("i");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray s("abcdef");
    // Rows with the largest qsizetype as start or count check that a start plus count far beyond
    // the range still gives the clipped result rather than wrapping.
    const qsizetype huge = std::numeric_limits<qsizetype>::max();
    QTest::newRow("middle") << s << qsizetype(2) << qsizetype(3) << QByteArray("bcd");
    QTest::newRow("whole") << s << qsizetype(1) << qsizetype(6) << s;
    QTest::newRow("past the end stops there") << s << qsizetype(5) << qsizetype(10) << QByteArray("ef");
    QTest::newRow("huge count") << s << qsizetype(3) << huge << QByteArray("cdef");
    QTest::newRow("last character") << s << qsizetype(6) << qsizetype(1) << QByteArray("f");
    QTest::newRow("start just beyond the end") << s << qsizetype(7) << qsizetype(1) << QByteArray();
    QTest::newRow("start far beyond the end") << s << huge << qsizetype(1) << QByteArray();
    // A start of 0 or below is moved to 1 without shortening the count, so (0, 2) gives "ab"
    // rather than "a".
    QTest::newRow("start 0 counts as 1, count kept") << s << qsizetype(0) << qsizetype(2) << QByteArray("ab");
    QTest::newRow("negative start counts as 1") << s << qsizetype(-5) << qsizetype(2) << QByteArray("ab");
    QTest::newRow("count 0") << s << qsizetype(2) << qsizetype(0) << QByteArray();
    QTest::newRow("negative count") << s << qsizetype(2) << qsizetype(-3) << QByteArray();
    QTest::newRow("empty text") << QByteArray() << qsizetype(1) << qsizetype(1) << QByteArray();
    // "Видео" is five bytes, so "Гид" starts at position 6.
    QTest::newRow("Cyrillic bytes") << w("ВидеоГид") << qsizetype(6) << qsizetype(3) << w("Гид");
}

void TestFuncStr::copy()
{
    QFETCH(QByteArray, s);
    QFETCH(qsizetype, i);
    QFETCH(qsizetype, n);
    QFETCH(QByteArray, expected);
    QCOMPARE(Copy(s, i, n), expected);
}

// Delete(s, i, n) removes up to n bytes from 1-based position i in place. The later bytes close up
// the gap.
void TestFuncStr::deleteChars_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<qsizetype>("i");
    QTest::addColumn<qsizetype>("n");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray s("abcdef");
    QTest::newRow("middle closes up") << s << qsizetype(2) << qsizetype(3) << QByteArray("aef");
    QTest::newRow("leading part") << s << qsizetype(1) << qsizetype(2) << QByteArray("cdef");
    QTest::newRow("more than is left") << s << qsizetype(4) << qsizetype(100) << QByteArray("abc");
    QTest::newRow("huge count") << s << qsizetype(2) << std::numeric_limits<qsizetype>::max() << QByteArray("a");
    QTest::newRow("last character") << s << qsizetype(6) << qsizetype(1) << QByteArray("abcde");
    // Unlike Copy, Delete leaves the text unchanged for a start of 0 or below instead of treating
    // it as 1.
    QTest::newRow("start 0 does nothing") << s << qsizetype(0) << qsizetype(2) << s;
    QTest::newRow("negative start does nothing") << s << qsizetype(-1) << qsizetype(2) << s;
    QTest::newRow("start beyond the end") << s << qsizetype(7) << qsizetype(1) << s;
    QTest::newRow("count 0") << s << qsizetype(1) << qsizetype(0) << s;
    QTest::newRow("negative count") << s << qsizetype(1) << qsizetype(-1) << s;
    QTest::newRow("empty text") << QByteArray() << qsizetype(1) << qsizetype(1) << QByteArray();
}

void TestFuncStr::deleteChars()
{
    QFETCH(QByteArray, s);
    QFETCH(qsizetype, i);
    QFETCH(qsizetype, n);
    QFETCH(QByteArray, expected);
    // Delete changes its argument and returns nothing, so the test checks s itself afterwards.
    Delete(s, i, n);
    QCOMPARE(s, expected);
}

// Trim removes bytes 0 to 32 from both ends only. NUL and every control count as blank; 33 and
// bytes from 128 up do not.
void TestFuncStr::trim_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("spaces") << QByteArray("  a b  ") << QByteArray("a b");
    QTest::newRow("controls at both ends") << QByteArray("\r\n\t\x01 a\x1F\x0B") << QByteArray("a");
    QTest::newRow("NUL at the ends") << QByteArray("\0a\0", 3) << QByteArray("a");
    QTest::newRow("inner controls stay") << QByteArray(" a\tb ") << QByteArray("a\tb");
    QTest::newRow("33 is not blank") << QByteArray("!a!") << QByteArray("!a!");
    QTest::newRow("no-break space 0xA0 is not blank") << QByteArray("\240a") << QByteArray("\240a");
    QTest::newRow("Cyrillic not blank") << w(" я ") << w("я");
    QTest::newRow("only blanks") << QByteArray(" \t\r\n ") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::trim()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(Trim(s), expected);
}

// PageLines treats CR, LF and the pair CR LF each as one break. Any other pairing counts as two
// breaks. A break at the very end closes the last line without opening an empty one, and the first
// NUL ends the page.
void TestFuncStr::pageLines_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("CR alone") << QByteArray("a\rb") << QByteArrayList{"a", "b"};
    QTest::newRow("LF alone") << QByteArray("a\nb") << QByteArrayList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << QByteArrayList{"a", "b", "c", "d"};
    // In CR CR LF, the first CR is a break on its own and the CR LF that follows is a second one,
    // which leaves an empty line between a and b.
    QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << QByteArrayList{"a", "", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArrayList{"a", "", "b"};
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\nb") << QByteArrayList{"a", "", "", "b"};
    // One final break gives no trailing empty line, but two give one, as the next row shows.
    QTest::newRow("final break ends the last line") << QByteArray("a\n") << QByteArrayList{"a"};
    QTest::newRow("two final breaks") << QByteArray("a\n\n") << QByteArrayList{"a", ""};
    QTest::newRow("only a break") << QByteArray("\r\n") << QByteArrayList{""};
    QTest::newRow("empty page") << QByteArray() << QByteArrayList{};
    QTest::newRow("no break") << QByteArray("abc") << QByteArrayList{"abc"};
    QTest::newRow("NUL ends the page") << QByteArray("a\nb\0c\nd", 7) << QByteArrayList{"a", "b"};
    QTest::newRow("NUL first") << QByteArray("\0a", 2) << QByteArrayList{};
    // The CR closes "a". The NUL then ends the page before the LF, so b is never reached.
    QTest::newRow("NUL after CR") << QByteArray("a\r\0\nb", 5) << QByteArrayList{"a"};
    QTest::newRow("other controls stay") << QByteArray("\ta\x0B\x0C") << QByteArrayList{"\ta\x0B\x0C"};
}

void TestFuncStr::pageLines()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArrayList, lines);
    QCOMPARE(PageLines(page), lines);
}

// PageText writes CR LF after every line, including the last. Joining what PageLines produced
// therefore turns lone CR and LF breaks into CR LF.
void TestFuncStr::pageTextEndsEveryLine()
{
    QCOMPARE(PageText({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
    QCOMPARE(PageText({}), QByteArray());
    QCOMPARE(PageText(PageLines("x\ny\rz")), QByteArray("x\r\ny\r\nz\r\n"));
}

// For random pages, checks that no line holds CR, LF or NUL. It also checks that joining the lines
// loses only the breaks before the first NUL, and that splitting the joined text gives the same
// lines back.
void TestFuncStr::pageLinesFuzz()
{
    Fuzz fuzz(0x6E4C1u);
    for (int round = 0; round < kFuzzRounds; ++round) {
        const QByteArray page = fuzz.text(60);
        const QByteArrayList lines = PageLines(page);

        QByteArray joined;
        for (const QByteArray& line : lines) {
            QVERIFY(!line.contains('\r'));
            QVERIFY(!line.contains('\n'));
            QVERIFY(!line.contains('\0'));
            joined += line;
        }
        // Nothing but the breaks is lost before the first NUL.
        QByteArray expected = page.left(page.indexOf('\0') < 0 ? page.size() : page.indexOf('\0'));
        expected.replace('\r', QByteArray()).replace('\n', QByteArray());
        QCOMPARE(joined, expected);
        // The round trip holds because each line came out free of breaks and NUL. PageText then
        // ends every line with CR LF, which PageLines reads as exactly one break each.
        QCOMPARE(PageLines(PageText(lines)), lines);
    }
}

void TestFuncStr::caseOfEveryByte()
{
    // Only Latin a-z, Cyrillic а-я and ё have capitals; every other byte maps to itself both ways.
    auto hasCase = [](char16_t u) {
        // Latin letters, the Cyrillic block from U+0410 to U+044F, and Ё/ё (U+0401, U+0451) are
        // the only characters expected to change case.
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0x0410 && u <= 0x044F) || u == 0x0401 ||
               u == 0x0451;
    };
    int capitals = 0;
    int smalls = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QChar u(cp1251::unicodeOf(uchar(b)));
        // The reference comes from Qt's Unicode case mapping applied to the byte's character, then
        // mapped back to a Windows-1251 byte. That case partner is expected to have a byte in the
        // code page.
        const char upper = hasCase(u.unicode()) ? cp1251::byteOf(u.toUpper().unicode()).value() : c;
        const char lower = hasCase(u.unicode()) ? cp1251::byteOf(u.toLower().unicode()).value() : c;
        QVERIFY2(UpChar(c) == upper, qPrintable(QStringLiteral("UpChar of byte %1").arg(b, 2, 16)));
        QVERIFY2(LowChar(c) == lower, qPrintable(QStringLiteral("LowChar of byte %1").arg(b, 2, 16)));
        capitals += UpChar(c) != c;
        smalls += LowChar(c) != c;
    }
    // 26 Latin letters plus 33 Cyrillic (32 from А to Я, plus Ё) change under UpChar, and the same
    // number under LowChar. Ukrainian letters such as ї are outside the hasCase set and stay as
    // they are.
    QCOMPARE(capitals, 26 + 33);
    QCOMPARE(smalls, 26 + 33);
    // ї stays small in the upper-cased text and Ї stays capital in the lower-cased one, while
    // every letter around them changes.
    QCOMPARE(UpperCase(w("Ёжик in the Fog: їжачок")), w("ЁЖИК IN THE FOG: їЖАЧОК"));
    QCOMPARE(LowerCase(w("ЁЖИК IN THE FOG: ЇЖАЧОК")), w("ёжик in the fog: Їжачок"));
}

// UpFirst raises only the first byte, and only when it is a letter with a capital. The rest of the
// text is never touched.
void TestFuncStr::upFirst_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Latin") << QByteArray("the matrix") << QByteArray("The matrix");
    QTest::newRow("already capital") << QByteArray("The") << QByteArray("The");
    QTest::newRow("rest unchanged") << QByteArray("tHE") << QByteArray("THE");
    QTest::newRow("Cyrillic") << w("матрица") << w("Матрица");
    QTest::newRow("ё") << w("ёлка") << w("Ёлка");
    // ї has no case in these routines, so UpFirst leaves it small.
    QTest::newRow("Ukrainian letter has no case") << w("їжак") << w("їжак");
    QTest::newRow("digit first") << QByteArray("9 rota") << QByteArray("9 rota");
    QTest::newRow("blank first") << QByteArray(" a") << QByteArray(" a");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::upFirst()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(UpFirst(s), expected);
}

// UpWords raises the first byte and every byte that follows a delimiter. It never lowers any byte.
void TestFuncStr::upWords_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("delimiters");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray d(" .-");
    QTest::newRow("hyphen and space") << QByteArray("jean-paul belmondo") << d << QByteArray("Jean-Paul Belmondo");
    QTest::newRow("full stops") << QByteArray("j.r.r. tolkien") << d << QByteArray("J.R.R. Tolkien");
    // "DONALD" stays capital and "'neil" keeps its small n, since the apostrophe is not among the
    // delimiters.
    QTest::newRow("nothing made small") << QByteArray("mcDONALD o'neil") << d << QByteArray("McDONALD O'neil");
    QTest::newRow("Cyrillic") << w("жан-поль бельмондо") << d << w("Жан-Поль Бельмондо");
    QTest::newRow("ё after a delimiter") << w("ёж ёлкин") << d << w("Ёж Ёлкин");
    QTest::newRow("double blanks") << QByteArray("a  b") << d << QByteArray("A  B");
    QTest::newRow("delimiter at the end") << QByteArray("ab-") << d << QByteArray("Ab-");
    // With no delimiters, only the first byte is raised.
    QTest::newRow("no delimiters: first only") << QByteArray("a b") << QByteArray() << QByteArray("A b");
    QTest::newRow("other delimiters") << QByteArray("a b/c") << QByteArray("/") << QByteArray("A b/C");
    QTest::newRow("empty") << QByteArray() << d << QByteArray();
}

void TestFuncStr::upWords()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, delimiters);
    QFETCH(QByteArray, expected);
    QCOMPARE(UpWords(s, delimiters), expected);
}

// EntityNames has one slot per code from 32 to 255, with index i standing for code i + 32. Only
// the five listed codes and 161 to 255 may have a name.
void TestFuncStr::entityNamesLayout()
{
    // Named: the space (as "nbsp"), " & < > and every code from 161 to 255; nothing else.
    QSet<int> named{32, 34, 38, 60, 62};
    for (int code = 161; code <= 255; ++code)
        named.insert(code);
    QCOMPARE(int(EntityNames.size()), 224);
    QSet<QByteArrayView> distinct;
    for (int i = 0; i < 224; ++i) {
        // An entry must be empty exactly when its code is not named. The message gives the code of
        // the first mismatch.
        QVERIFY2(EntityNames[i].isEmpty() != named.contains(i + 32), qPrintable(QString::number(i + 32)));
        if (!EntityNames[i].isEmpty())
            distinct.insert(EntityNames[i]);
    }
    // 5 + 95 = 100 named codes. Matching that count with the number of distinct names proves that
    // no two codes share a name.
    QCOMPARE(distinct.size(), named.size());
}

// IndexOfName looks up an exact, case-sensitive name among entries 0 to high and answers the
// index, or -1 if absent. A high beyond the table is cut back to its last index, 223.
void TestFuncStr::indexOfName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("expected");

    QTest::newRow("nbsp is the space") << QByteArray("nbsp") << 223 << 0;
    QTest::newRow("quot") << QByteArray("quot") << 223 << 34 - 32;
    QTest::newRow("amp") << QByteArray("amp") << 223 << 38 - 32;
    QTest::newRow("lt") << QByteArray("lt") << 223 << 60 - 32;
    QTest::newRow("gt") << QByteArray("gt") << 223 << 62 - 32;
    QTest::newRow("iexcl") << QByteArray("iexcl") << 223 << 161 - 32;
    QTest::newRow("copy") << QByteArray("copy") << 223 << 169 - 32;
    QTest::newRow("frac12") << QByteArray("frac12") << 223 << 189 - 32;
    QTest::newRow("Agrave") << QByteArray("Agrave") << 223 << 192 - 32;
    QTest::newRow("times") << QByteArray("times") << 223 << 215 - 32;
    QTest::newRow("szlig") << QByteArray("szlig") << 223 << 223 - 32;
    QTest::newRow("agrave") << QByteArray("agrave") << 223 << 224 - 32;
    QTest::newRow("divide") << QByteArray("divide") << 223 << 247 - 32;
    QTest::newRow("yuml, the last") << QByteArray("yuml") << 223 << 255 - 32;
    QTest::newRow("letter case counts") << QByteArray("AMP") << 223 << -1;
    QTest::newRow("unknown") << QByteArray("mdash") << 223 << -1;
    QTest::newRow("prefix of a name") << QByteArray("am") << 223 << -1;
    // Entry 0 is "nbsp", and entry 1 stands for code 33, which has no name. An empty name
    // therefore matches index 1.
    QTest::newRow("empty name finds the first empty entry") << QByteArray() << 223 << 1;
    QTest::newRow("beyond High") << QByteArray("yuml") << 222 << -1;
    // With high 0, only entry 0 is searched, and it holds "nbsp". A negative high searches
    // nothing.
    QTest::newRow("High 0") << QByteArray("nbsp") << 0 << 0;
    QTest::newRow("negative High") << QByteArray("nbsp") << -1 << -1;
    QTest::newRow("High beyond the table") << QByteArray("yuml") << 100000 << 223;
}

void TestFuncStr::indexOfName()
{
    QFETCH(QByteArray, name);
    QFETCH(int, high);
    QFETCH(int, expected);
    QCOMPARE(IndexOfName(name, EntityNames, high), expected);
}

// DecodeEntities replaces `&name;`, `&#decimal;` and `&#xhex;` with one Windows-1251 byte. A
// reference stays as written when its name is unknown, its number is unreadable, or its character
// has no byte or is a control other than tab, LF and CR.
void TestFuncStr::decodeEntities_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("amp") << QByteArray("Tom &amp; Jerry") << QByteArray("Tom & Jerry");
    // "nbsp" is decoded to the plain space 32, not to 0xA0.
    QTest::newRow("nbsp is a plain space") << QByteArray("a&nbsp;b") << QByteArray("a b");
    QTest::newRow("lt gt quot") << QByteArray("&lt;b&gt; &quot;x&quot;") << QByteArray("<b> \"x\"");
    QTest::newRow("decimal and hex") << QByteArray("&#65;&#x42;") << QByteArray("AB");
    QTest::newRow("capital X, hex letters") << QByteArray("&#X4a;&#x4A;") << QByteArray("JJ");
    QTest::newRow("leading zeros") << QByteArray("&#00065;") << QByteArray("A");
    // "&B music;" contains a space, so it is not a reference and stays as written.
    QTest::newRow("space before the semicolon") << QByteArray("R&B music; more") << QByteArray("R&B music; more");
    // The "&" produced from "&amp;" is not read again, so "&amp;lt;" becomes "&lt;" and not "<".
    QTest::newRow("output not scanned again") << QByteArray("&amp;lt;") << QByteArray("&lt;");
    QTest::newRow("reference at the very end") << QByteArray("a&lt;") << QByteArray("a<");
    QTest::newRow("& last") << QByteArray("a&") << QByteArray("a&");
    QTest::newRow("& next-to-last") << QByteArray("a&;") << QByteArray("a&;");
    QTest::newRow("& alone") << QByteArray("&") << QByteArray("&");
    QTest::newRow("no semicolon") << QByteArray("&amp and &lt") << QByteArray("&amp and &lt");
    // The first "&" has no valid name before the next ";", so it stays, and the scan goes on to
    // decode "&amp;".
    QTest::newRow("&& then reference") << QByteArray("&&amp;") << QByteArray("&&");
    QTest::newRow("Cyrillic around") << w("Вот &laquo;Ёжик&raquo;") << w("Вот «Ёжик»");

    // Names count letter case; a name the table lacks stays as written and the scan goes on after "&".
    QTest::newRow("Amp is not amp") << QByteArray("&Amp;") << QByteArray("&Amp;");
    QTest::newRow("unknown name") << QByteArray("a &mdashx; b") << QByteArray("a &mdashx; b");
    QTest::newRow("empty name") << QByteArray("&;x") << QByteArray("&;x");
    // From the first "&", the text up to ";" is "b&amp", which is unknown. The scan resumes just
    // after that "&", finds "&amp;", and gives "a&b&c".
    QTest::newRow("unknown name swallowing a reference") << QByteArray("a&b&amp;c") << QByteArray("a&b&c");
    QTest::newRow("tab inside a name") << QByteArray("&a\tb;") << QByteArray("&a\tb;");

    // Numbers that cannot be read stay as written.
    QTest::newRow("no digits") << QByteArray("&#;") << QByteArray("&#;");
    QTest::newRow("x without digits") << QByteArray("&#x;") << QByteArray("&#x;");
    QTest::newRow("letter among decimal digits") << QByteArray("&#12a;") << QByteArray("&#12a;");
    QTest::newRow("hex digit in decimal") << QByteArray("&#4F;") << QByteArray("&#4F;");
    QTest::newRow("sign") << QByteArray("&#-65;&#+65;") << QByteArray("&#-65;&#+65;");
    // A number too large to hold is left as written rather than wrapped to a smaller code.
    QTest::newRow("overflow") << QByteArray("&#99999999999999999999999;") << QByteArray("&#99999999999999999999999;");
    QTest::newRow("beyond Unicode") << QByteArray("&#x110000;") << QByteArray("&#x110000;");

    // Control characters: only tab, LF and CR are decoded.
    QTest::newRow("NUL") << QByteArray("&#0;") << QByteArray("&#0;");
    QTest::newRow("control 1") << QByteArray("&#1;") << QByteArray("&#1;");
    QTest::newRow("control 31") << QByteArray("&#x1F;") << QByteArray("&#x1F;");
    QTest::newRow("DEL") << QByteArray("&#127;") << QByteArray("&#127;");
    // 256 is checked as a code of its own. It is not reduced to one byte, which would turn it into
    // NUL.
    QTest::newRow("256 is not NUL") << QByteArray("&#256;") << QByteArray("&#256;");
    QTest::newRow("tab LF CR") << QByteArray("a&#9;b&#10;c&#13;d") << QByteArray("a\tb\nc\rd");

    // Numbers are Unicode characters, written as their Windows-1251 bytes.
    QTest::newRow("Cyrillic capital") << QByteArray("&#1040;&#1071;") << w("АЯ");
    QTest::newRow("ё in hex") << QByteArray("&#x451;") << w("ё");
    QTest::newRow("Ukrainian") << QByteArray("&#1031;&#1108;&#1169;") << w("Їєґ");
    QTest::newRow("em dash") << QByteArray("&#8212;") << w("—");
    QTest::newRow("numero") << QByteArray("&#8470;") << w("№");
    // The number 160 gives byte 0xA0, unlike the name nbsp.
    QTest::newRow("no-break space") << QByteArray("&#160;") << QByteArray("\xA0");
    QTest::newRow("é has no byte") << QByteArray("Am&#233;lie") << QByteArray("Am&#233;lie");
    QTest::newRow("CJK has no byte") << QByteArray("&#26085;") << QByteArray("&#26085;");
    // 128 to 159 are read as Windows-1252, as browsers do.
    QTest::newRow("151 em dash") << QByteArray("&#151;") << w("—");
    QTest::newRow("133 ellipsis") << QByteArray("&#133;") << w("…");
    QTest::newRow("128 euro") << QByteArray("&#128;") << w("€");
    QTest::newRow("153 trade mark") << QByteArray("&#153;") << w("™");
    QTest::newRow("138 is Š, not Љ") << QByteArray("&#138;") << QByteArray("&#138;");
    QTest::newRow("129 is a C1 control") << QByteArray("&#129;") << QByteArray("&#129;");

    // Latin-1 names stand for Latin-1 characters: kept where Windows-1251 holds them, else left as written.
    QTest::newRow("laquo raquo") << QByteArray("&laquo;&raquo;") << w("«»");
    QTest::newRow("copy deg plusmn sect") << QByteArray("&copy;&deg;&plusmn;&sect;") << w("©°±§");
    QTest::newRow("eacute is not й") << QByteArray("Am&eacute;lie") << QByteArray("Am&eacute;lie");
    QTest::newRow("Agrave is not А") << QByteArray("&Agrave;") << QByteArray("&Agrave;");
    QTest::newRow("agrave is not а") << QByteArray("&agrave;") << QByteArray("&agrave;");
    QTest::newRow("frac12") << QByteArray("&frac12;") << QByteArray("&frac12;");
    QTest::newRow("szlig") << QByteArray("&szlig;") << QByteArray("&szlig;");
    QTest::newRow("iexcl") << QByteArray("&iexcl;") << QByteArray("&iexcl;");

    // The other names HTML defines: decoded where Windows-1251 holds the character, else left as written.
    QTest::newRow("mdash ndash") << QByteArray("a &mdash; b &ndash; c") << w("a — b – c");
    QTest::newRow("hellip") << QByteArray("wait&hellip;") << w("wait…");
    QTest::newRow("quotes") << QByteArray("&lsquo;&rsquo;&ldquo;&rdquo;&bdquo;&sbquo;") << w("‘’“”„‚");
    QTest::newRow("euro trade bull") << QByteArray("&euro;&trade;&bull;") << w("€™•");
    QTest::newRow("dagger permil numero") << QByteArray("&dagger;&Dagger;&permil;&numero;") << w("†‡‰№");
    QTest::newRow("Cyrillic names") << QByteArray("&Acy;&iocy;&YIcy;&jsercy;") << w("АёЇј");
    // These upper-case spellings are names in their own right, unlike "&Amp;" and "&MDASH;", which
    // stay as written.
    QTest::newRow("AMP is HTML's too") << QByteArray("&AMP;&QUOT;&LT;&GT;") << QByteArray("&\"<>");
    QTest::newRow("tab and newline names") << QByteArray("a&Tab;b&NewLine;c") << QByteArray("a\tb\nc");
    // "&nbsp;" still gives the plain space, while "&NonBreakingSpace;" gives 0xA0.
    QTest::newRow("nbsp stays the plain space") << QByteArray("&nbsp;&NonBreakingSpace;") << QByteArray(" \xA0");
    QTest::newRow("HTML name without a byte") << QByteArray("&alpha;&rarr;&hearts;") << QByteArray("&alpha;&rarr;&hearts;");
    // A name that stands for two characters is left as written.
    QTest::newRow("two-character reference") << QByteArray("&nvlt;") << QByteArray("&nvlt;");
    QTest::newRow("names count case") << QByteArray("&MDASH;&Hellip;") << QByteArray("&MDASH;&Hellip;");
}

void TestFuncStr::decodeEntities()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(DecodeEntities(s), expected);
}

// Random pages check three things: decoding never lengthens the text, adds or removes no control
// other than tab, LF and CR, and keeps the count of byte 0x98. A text with no "&" must come back
// unchanged.
void TestFuncStr::decodeEntitiesFuzz()
{
    Fuzz fuzz(0xDEC0DEu);
    for (int round = 0; round < kFuzzRounds; ++round) {
        // Whatever the page holds, references add no control character but tab, LF and CR, and
        // none goes missing.
        const QByteArray any = fuzz.text(40);
        const QByteArray decoded = DecodeEntities(any);
        // Every reference is at least three bytes long and becomes at most one byte, so the text
        // cannot grow.
        QVERIFY(decoded.size() <= any.size());
        QCOMPARE(countBelow32Except(decoded, "\t\n\r"), countBelow32Except(any, "\t\n\r"));
        // Decoding must neither create nor remove this byte.
        QCOMPARE(decoded.count('\x98'), any.count('\x98'));
        if (!any.contains('&'))
            QCOMPARE(decoded, any);

        // The input holds no control byte, so the check proves that no reference decodes to a
        // control other than tab, LF and CR.
        const QByteArray clean = fuzz.withoutControls(40);
        QCOMPARE(countBelow32Except(DecodeEntities(clean), "\t\n\r"), 0);
    }
}

// DropControls removes bytes 0 to 15 wherever they are, then trims bytes up to 32 from the ends.
// Bytes 16 to 31 survive only inside the text.
void TestFuncStr::dropControls_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("tab, CR, LF anywhere") << QByteArray("a\tb\r\nc") << QByteArray("abc");
    QTest::newRow("codes 0 to 15") << QByteArray("a\0\1\17b", 5) << QByteArray("ab");
    QTest::newRow("16 to 31 stay inside") << QByteArray("a\20\37b") << QByteArray("a\20\37b");
    QTest::newRow("then trimmed") << QByteArray(" \t a b \n ") << QByteArray("a b");
    // 0x10 and 0x1F lie in the range Trim removes, so at the ends they go along with the spaces.
    QTest::newRow("trim takes 16 to 32") << QByteArray("\x10 a\x1F") << QByteArray("a");
    QTest::newRow("Cyrillic") << w("\tРежиссер\r\n") << w("Режиссер");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::dropControls()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(DropControls(s), expected);
}

// StripTags removes each run from "<" to the next ">", together with bytes 0 to 15 anywhere.
// Blanks left at the ends stay, and references are not decoded.
void TestFuncStr::stripTags_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("label") << w("<b>Режиссер:</b> Name") << w("Режиссер: Name");
    // A "<" with no ">" after it removes everything to the end.
    QTest::newRow("unclosed tag drops the rest") << QByteArray("a <b") << QByteArray("a ");
    QTest::newRow("breaks and tabs anywhere") << QByteArray("a\r\nb\tc <b\n>d</b>") << QByteArray("abc d");
    QTest::newRow("blanks left at the ends stay") << QByteArray(" <b> x </b> ") << QByteArray(" x ");
    QTest::newRow("link") << QByteArray("<a href=\"card.asp?id=1\">Title</a>") << QByteArray("Title");
    QTest::newRow("> alone stays") << QByteArray("a > b") << QByteArray("a > b");
    // The first "<" runs to the first ">", so "<<b>" goes and the second ">" is kept, giving ">x".
    QTest::newRow("nested <") << QByteArray("<<b>>x") << QByteArray(">x");
    QTest::newRow("empty tag") << QByteArray("a<>b") << QByteArray("ab");
    QTest::newRow("several tags") << QByteArray("a<i>b</i>c<br />d") << QByteArray("abcd");
    QTest::newRow("only a tag") << QByteArray("<br>") << QByteArray();
    QTest::newRow("entities untouched") << QByteArray("<b>&amp;</b>") << QByteArray("&amp;");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::stripTags()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(StripTags(s), expected);
}

// For any input, no "<" and no byte below 16 may remain, and the text may not grow. Without "<",
// the result must match DropControls on the same input.
void TestFuncStr::stripTagsFuzz()
{
    Fuzz fuzz(0x57A1Bu);
    for (int round = 0; round < kFuzzRounds; ++round) {
        const QByteArray s = fuzz.text(40);
        const QByteArray stripped = StripTags(s);
        QVERIFY(!stripped.contains('<'));
        // uchar keeps bytes from 128 up above 15. A plain char could be negative.
        for (char c : stripped)
            QVERIFY(uchar(c) > 15);
        QVERIFY(stripped.size() <= s.size());
        if (!s.contains('<'))
            QCOMPARE(stripped, DropControls(s));
    }
}

// The rows fit a rule where each CR becomes "[br]" and each LF is dropped. A single quote becomes
// "&#039 " and a double quote "&quot ", each followed by a space and no semicolon.
void TestFuncStr::escapeText_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("CR LF is one [br]") << QByteArray("a\r\nb") << QByteArray("a[br]b");
    QTest::newRow("CR alone") << QByteArray("a\rb") << QByteArray("a[br]b");
    QTest::newRow("LF alone dropped") << QByteArray("a\nb") << QByteArray("ab");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a[br]b");
    QTest::newRow("single quote") << QByteArray("O'Neil") << QByteArray("O&#039 Neil");
    QTest::newRow("double quotes") << QByteArray("say \"hi\"") << QByteArray("say &quot hi&quot ");
    QTest::newRow("backslash and others copied") << QByteArray("a\\b;%_&") << QByteArray("a\\b;%_&");
    QTest::newRow("Cyrillic copied") << w("Ёжик\r\n«в тумане»") << w("Ёжик[br]«в тумане»");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::escapeText()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(EscapeText(s), expected);
    // Whatever the row, no single quote may survive in the escaped text.
    QVERIFY(!EscapeText(s).contains('\''));
    // The QString form must give the same result as the byte form once both are seen through
    // Windows-1251.
    QCOMPARE(EscapeText(cp1251::toUnicode(s)), cp1251::toUnicode(expected));
}

void TestFuncStr::escapeTextKeepsUnicode()
{
    // The QString form keeps characters that Windows-1251 lacks, é and the CJK character alike,
    // while still escaping the quote and the break.
    QCOMPARE(EscapeText(QStringLiteral("Am\u00E9lie's \u65E5\r\n")), QStringLiteral("Am\u00E9lie&#039 s \u65E5[br]"));
}

// AfterColon returns everything after the first colon, untrimmed. With no colon it returns the
// whole text, and with the colon last it returns an empty string.
void TestFuncStr::afterColon_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("label") << w("Режиссер: Name") << w(" Name");
    QTest::newRow("first colon only") << QByteArray("a:b:c") << QByteArray("b:c");
    QTest::newRow("no colon") << QByteArray(" USA ") << QByteArray(" USA ");
    QTest::newRow("colon last") << QByteArray("Cast:") << QByteArray();
    QTest::newRow("colon first") << QByteArray(":x") << QByteArray("x");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFuncStr::afterColon()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(AfterColon(s), expected);
}

// SplitText appends the pieces of s to the list without clearing it. Pieces are not trimmed, and n
// separators always yield n + 1 pieces, so an empty text gives one empty piece.
void TestFuncStr::splitText_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArrayList>("after");

    const QByteArray comma(",");
    QTest::newRow("trailing separator") << QByteArrayList{} << QByteArray("a,b,") << comma
                                        << QByteArrayList{"a", "b", ""};
    QTest::newRow("empty text") << QByteArrayList{} << QByteArray() << comma << QByteArrayList{""};
    QTest::newRow("no separator") << QByteArrayList{} << QByteArray("a") << comma << QByteArrayList{"a"};
    QTest::newRow("items not trimmed") << QByteArrayList{} << QByteArray(" a , b ") << comma
                                       << QByteArrayList{" a ", " b "};
    QTest::newRow("only separators") << QByteArrayList{} << QByteArray(",,") << comma << QByteArrayList{"", "", ""};
    QTest::newRow("appends, does not clear")
        << QByteArrayList{"x"} << QByteArray("a,b") << comma << QByteArrayList{"x", "a", "b"};
    QTest::newRow("longer separator") << QByteArrayList{} << QByteArray("a, b,c, d") << QByteArray(", ")
                                      << QByteArrayList{"a", "b,c", "d"};
    // The match at the start consumes "aa", and the search resumes after it. The leftover "a" is
    // the second piece, and there is no second match starting at byte 2.
    QTest::newRow("overlapping separator")
        << QByteArrayList{} << QByteArray("aaa") << QByteArray("aa") << QByteArrayList{"", "a"};
    // An empty separator does not split, so the whole text becomes one piece.
    QTest::newRow("empty separator") << QByteArrayList{} << QByteArray("a,b") << QByteArray() << QByteArrayList{"a,b"};
    QTest::newRow("Cyrillic") << QByteArrayList{} << w("Драма,Комедия") << comma
                              << QByteArrayList{w("Драма"), w("Комедия")};
}

void TestFuncStr::splitText()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArrayList, after);
    // The list starts as the row's before value, so the append-only behaviour can be checked.
    QByteArrayList list = before;
    SplitText(list, s, separator);
    QCOMPARE(list, after);
}

// Transliterate lowers Latin letters, keeps digits and underscores, turns each space into "_" and
// drops everything else. Each Russian letter of either case maps to at most one ASCII letter or
// digit.
void TestFuncStr::transliterate_data()
{
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Cyrillic title") << w("Ёжик в тумане") << QByteArray("ejik_v_tumane");
    QTest::newRow("Latin title") << QByteArray("Terminator 2: Judgment Day") << QByteArray("terminator_2_judgment_day");
    QTest::newRow("punctuation only") << QByteArray("!?.,:;-'\"()") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("every Cyrillic capital")
        << w("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ") << QByteArray("abvgdeejziiklmnoprstufhc4wwyyyeua");
    QTest::newRow("every Cyrillic small letter")
        << w("абвгдеёжзийклмнопрстуфхцчшщъыьэюя") << QByteArray("abvgdeejziiklmnoprstufhc4wwyyyeua");
    QTest::newRow("every Latin letter") << QByteArray("AbCdEfGhIjKlMnOpQrStUvWxYz")
                                        << QByteArray("abcdefghijklmnopqrstuvwxyz");
    QTest::newRow("digits") << QByteArray("0123456789") << QByteArray("0123456789");
    QTest::newRow("underscore and space") << QByteArray("a_b c  d") << QByteArray("a_b_c__d");
    QTest::newRow("tab and line break dropped") << QByteArray("a\tb\r\n") << QByteArray("ab");
    // Ї, і and Ґ are dropped while both spaces stay as "_", so "Їжак і Ґава" gives "jak" + "__" +
    // "ava".
    QTest::newRow("Ukrainian letters dropped") << w("Їжак і Ґава") << QByteArray("jak__ava");
    // № and ™ vanish, 1 stays, "Щит" gives "wit", and the guillemets and the em dash are dropped.
    // That leaves three spaces as underscores: "1_wit__".
    QTest::newRow("other symbols dropped") << w("№1 «Щит» — ™") << QByteArray("1_wit__");
}

void TestFuncStr::transliterate()
{
    QFETCH(QByteArray, s);
    QFETCH(QByteArray, expected);
    QCOMPARE(Transliterate(s), expected);
}

void TestFuncStr::transliterateUnicode_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Cyrillic title") << QStringLiteral("Ёжик в тумане") << QStringLiteral("ejik_v_tumane");
    QTest::newRow("Chapaev") << QStringLiteral("Чапаев") << QStringLiteral("4apaev");
    QTest::newRow("accented letter dropped") << QStringLiteral("Am\u00E9lie") << QStringLiteral("amlie");
    // The UTF-8 bytes form one character outside the BMP, stored in the QString as two UTF-16
    // units. Neither unit may leave a trace in the name.
    QTest::newRow("outside the BMP dropped") << QString::fromUtf8("a\360\237\216\254b") << QStringLiteral("ab");
    QTest::newRow("question mark dropped") << QStringLiteral("Why?") << QStringLiteral("why");
}

void TestFuncStr::transliterateUnicode()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(Transliterate(s), expected);
}

// For any input, the name may hold only digits, lower-case Latin letters and "_", and may not be
// longer than the input.
void TestFuncStr::transliterateFuzz()
{
    Fuzz fuzz(0x7124u);
    for (int round = 0; round < kFuzzRounds; ++round) {
        const QByteArray s = fuzz.text(40);
        const QByteArray name = Transliterate(s);
        for (char c : name)
            QVERIFY((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_');
        // Each input byte gives at most one output byte.
        QVERIFY(name.size() <= s.size());
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestFuncStr)
#include "test_funcstr.moc"
