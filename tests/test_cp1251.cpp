/*
 * Tests the Windows-1251 conversions in cp1251 and the byte case mapping in funcStr against fixed
 * letters and bytes. The rows of letters_data feed letters, which sends each character through the
 * whole-text and single-character conversions in both directions and through UpperCase and
 * LowerCase on its byte. The other slots sweep all 256 bytes for a one-to-one round trip, pin down
 * the single unassigned byte 0x98 and the '?' written for characters the page lacks, and compare
 * the table with the C library's iconv converter, skipping when it has none.
 */
#include "text/cp1251.h"
#include "text/funcstr.h"

#include <QSet>
#include <QTest>

#include <iconv.h>

#include <cerrno>

using namespace reelnook;

// The Windows-1251 table and the conversions at the edge between page bytes and the program's text.
class TestCp1251 : public QObject
{
    Q_OBJECT

private slots:
    void letters_data();
    void letters();
    void everyAssignedByteRoundTrips();
    void unassignedByte();
    void unmappable_data();
    void unmappable();
    void wholeTexts();
    void matchesSystemTable();
};

void TestCp1251::letters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("capital");
    QTest::addColumn<QString>("small");

    // Russian letters: А to Я are 0xC0 to 0xDF, а to я are 0xE0 to 0xFF, Ё and ё stand apart.
    for (char16_t u = 0x0410; u <= 0x044F; ++u) {
        const QString letter(QChar{u});
        // The 64 code points from U+0410 to U+044F run in the same order as their bytes: Б,
        // U+0411, gives 0xC0 + 1 = 0xC1, and я, U+044F, gives 0xC0 + 63 = 0xFF.
        const int byte = 0xC0 + (u - 0x0410);
        // The expected capital and small forms come from QString's own case mapping, so UpperCase
        // and LowerCase must agree with Qt on every one of these letters.
        QTest::addRow("%s", letter.toUtf8().constData()) << letter << byte << letter.toUpper() << letter.toLower();
    }
    QTest::newRow("Ё") << QStringLiteral("Ё") << 0xA8 << QStringLiteral("Ё") << QStringLiteral("ё");
    QTest::newRow("ё") << QStringLiteral("ё") << 0xB8 << QStringLiteral("Ё") << QStringLiteral("ё");

    // Ukrainian letters of the code page. They have no case in the text routines: both mappings keep them.
    const struct
    {
        const char* utf8;
        int byte;
    } ukrainian[] = {{"І", 0xB2}, {"і", 0xB3}, {"Ї", 0xAF}, {"ї", 0xBF},
                     {"Є", 0xAA}, {"є", 0xBA}, {"Ґ", 0xA5}, {"ґ", 0xB4}};
    for (const auto& row : ukrainian) {
        const QString letter = QString::fromUtf8(row.utf8);
        QTest::newRow(row.utf8) << letter << row.byte << letter << letter;
    }

    // A few other characters of the upper half, with no case either.
    QTest::newRow("Ў") << QStringLiteral("Ў") << 0xA1 << QStringLiteral("Ў") << QStringLiteral("Ў");
    QTest::newRow("№") << QStringLiteral("№") << 0xB9 << QStringLiteral("№") << QStringLiteral("№");
    QTest::newRow("«") << QStringLiteral("«") << 0xAB << QStringLiteral("«") << QStringLiteral("«");
    QTest::newRow("—") << QStringLiteral("—") << 0x97 << QStringLiteral("—") << QStringLiteral("—");
    QTest::newRow("€") << QStringLiteral("€") << 0x88 << QStringLiteral("€") << QStringLiteral("€");
    QTest::newRow("no-break space") << QStringLiteral("\u00A0") << 0xA0 << QStringLiteral("\u00A0")
                                    << QStringLiteral("\u00A0");
}

void TestCp1251::letters()
{
    QFETCH(QString, letter);
    QFETCH(int, byte);
    QFETCH(QString, capital);
    QFETCH(QString, small);

    // char(byte) keeps the bit pattern even where char is signed, so the array holds exactly that
    // byte.
    const QByteArray bytes(1, char(byte));
    QCOMPARE(cp1251::fromUnicode(letter), bytes);
    QCOMPARE(cp1251::toUnicode(bytes), letter);
    QCOMPARE(cp1251::unicodeOf(uchar(byte)), letter.at(0).unicode());
    // Comparing with an engaged optional also checks that the character is found at all, not only
    // that the byte matches.
    QCOMPARE(cp1251::byteOf(letter.at(0).unicode()), std::optional<char>(char(byte)));

    QCOMPARE(cp1251::toUnicode(funcStr::UpperCase(bytes)), capital);
    QCOMPARE(cp1251::toUnicode(funcStr::LowerCase(bytes)), small);
}

void TestCp1251::everyAssignedByteRoundTrips()
{
    QSet<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        // 0x98 is skipped because it has no character of its own; unassignedByte checks it apart.
        if (b == 0x98)
            continue;
        const QByteArray bytes(1, char(b));
        const QString text = cp1251::toUnicode(bytes);
        QCOMPARE(text.size(), 1);
        // A code unit seen twice would mean two bytes decode alike; the row name shows the byte in
        // hex.
        QVERIFY2(!seen.contains(text.at(0).unicode()), qPrintable(QStringLiteral("byte %1").arg(b, 2, 16)));
        seen.insert(text.at(0).unicode());
        QCOMPARE(cp1251::fromUnicode(text), bytes);
    }
    QCOMPARE(seen.size(), 255);
}

void TestCp1251::unassignedByte()
{
    QCOMPARE(cp1251::unicodeOf(0x98), char16_t(0xFFFD));
    QCOMPARE(cp1251::toUnicode(QByteArray("a\x98z")), QStringLiteral("a\uFFFDz"));
    // U+FFFD has no byte of its own, so it becomes '?', and an input 0x98 does not survive a round
    // trip.
    QCOMPARE(cp1251::fromUnicode(QStringLiteral("a\uFFFDz")), QByteArray("a?z"));
    QVERIFY(!cp1251::byteOf(0xFFFD));
    QVERIFY(!cp1251::byteOf(0x98));
}

void TestCp1251::unmappable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Latin letter with accent") << QStringLiteral("Am\u00E9lie") << QByteArray("Am?lie");
    QTest::newRow("Latin-1 symbol outside the code page") << QStringLiteral("\u00BD") << QByteArray("?");
    QTest::newRow("C1 control") << QStringLiteral("a\u0098b") << QByteArray("a?b");
    QTest::newRow("CJK") << QStringLiteral("\u65E5\u672C") << QByteArray("??");
    // The UTF-8 bytes make a surrogate pair in QString, and the pair must give one '?', not two.
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("x\360\237\216\254y") << QByteArray("x?y");
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b"))
                                         << QByteArray("a?b");
    // A lone surrogate, low or high, and one left at the very end, still gives exactly one '?'.
    QTest::newRow("lone low surrogate") << (QStringLiteral("a") + QChar(0xDFAC)) << QByteArray("a?");
    QTest::newRow("high surrogate at the end") << (QStringLiteral("a") + QChar(0xD83C)) << QByteArray("a?");
}

void TestCp1251::unmappable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1251::fromUnicode(text), bytes);
}

void TestCp1251::wholeTexts()
{
    const QString text = QStringLiteral("Ёжик в тумане, 1975 — «Їжачок у тумані»\r\n");
    const QByteArray bytes = cp1251::fromUnicode(text);
    // Equal sizes show one byte per character, which holds because this text has no surrogate
    // pairs and nothing unmappable.
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(cp1251::toUnicode(bytes), text);
    QCOMPARE(bytes.left(5), QByteArray("\xA8\xE6\xE8\xEA "));
    // The length 3 is passed explicitly because the char* constructor would stop at the NUL; the
    // NUL must come through as a character rather than end the text.
    QCOMPARE(cp1251::toUnicode(QByteArray("a\0b", 3)), QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QVERIFY(cp1251::toUnicode(QByteArray()).isEmpty());
    QVERIFY(cp1251::fromUnicode(QString()).isEmpty());
}

// The C library's own Windows-1251 converter is an independent reading of the code page.
void TestCp1251::matchesSystemTable()
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    if (cd == iconv_t(-1))
        QSKIP("the C library has no Windows-1251 converter");
    int compared = 0;
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;
        char in = char(b);
        char16_t out[2] = {};
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        // Calling iconv with null buffers resets the converter's state, so each byte is converted
        // independently of the previous one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // size_t(-1) is iconv's failure value, so errno is added to the message.
        QVERIFY2(done != size_t(-1), qPrintable(QStringLiteral("byte %1, errno %2").arg(b, 2, 16).arg(errno)));
        // Exactly one UTF-16 unit must be written for each byte before out[0] is compared.
        QCOMPARE(sizeof(out) - outLeft, sizeof(char16_t));
        QCOMPARE(cp1251::unicodeOf(uchar(b)), out[0]);
        ++compared;
    }
    iconv_close(cd);
    QCOMPARE(compared, 255);
}

QTEST_APPLESS_MAIN(TestCp1251)
#include "test_cp1251.moc"
