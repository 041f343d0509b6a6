#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <span>

// Text routines for text that comes from the movie sites or leaves the program (file names of pictures,
// the SQL script). They work on Windows-1251 text held in a QByteArray: one byte is one character, and
// every position and length counts bytes. The conversions to and from the program's Unicode text are
// in cp1251.h. Nothing here keeps state.
//
// Upper and lower case are those of Windows-1251 letters only: Latin a-z and A-Z, Cyrillic а-я and
// А-Я, ё and Ё. No other character has a case (the Ukrainian і, ї, є, ґ and the other letters of the
// code page stay as they are).
namespace reelnook::funcStr {

// ---- Positions and cuts, in the terms the site readers are written in. Positions count from 1. ----

// Position of the first occurrence of M in S, compared byte for byte; 0 when M does not occur or when
// either text is empty.
qsizetype Pos(QByteArrayView m, QByteArrayView s);

// At most n characters of S from position i. A start below 1 counts as 1 (n stays as given); a start
// beyond the end, n <= 0 give the empty text; a cut that runs past the end stops there.
QByteArray Copy(const QByteArray& s, qsizetype i, qsizetype n);

// Removes at most n characters of S from position i, in place. Nothing happens when i is below 1 or
// beyond the end, or when n <= 0.
void Delete(QByteArray& s, qsizetype i, qsizetype n);

// S without the characters of codes 0 to 32 at both ends.
QByteArray Trim(const QByteArray& s);

// The lines of a page: a line ends at CR LF, at a CR alone or at an LF alone; the first NUL byte ends
// the page. A line break ends the line before it, so a page that ends with a break has no empty line
// after it, and an empty page has no lines. No line holds CR, LF or NUL.
QList<QByteArray> PageLines(const QByteArray& page);

// The lines joined again, each followed by CR LF. PageLines(PageText(lines)) gives the lines back.
QByteArray PageText(const QList<QByteArray>& lines);

// ---- Letter case (Windows-1251). ----

char UpChar(char c);
char LowChar(char c);
QByteArray UpperCase(QByteArray s);
QByteArray LowerCase(QByteArray s);

// ---- The text routines. ----

// Names of the character references: the entry at index i names the character with code i + 32
// ("nbsp" is the plain space 32; the codes 161 to 255 carry their Latin-1 names, "iexcl" to "yuml").
// Unnamed codes have the empty text.
extern const std::array<QByteArrayView, 224> EntityNames;

// S with its first character made a capital.
QByteArray UpFirst(QByteArray s);

// S with each character made a capital when it is the first one or follows one of the delimiters
// (the delimiters are looked for in S as given). No character is made small.
QByteArray UpWords(QByteArray s, QByteArrayView delimiters);

// The first index from 0 to High whose entry equals Name exactly; -1 when there is none. High beyond
// the table counts as its last index.
int IndexOfName(QByteArrayView name, std::span<const QByteArrayView> table, int high);

// HTML character references decoded, left to right, in one pass ("&amp;lt;" gives "&lt;"). A reference
// is "&", a name and ";" with no space before the ";"; an "&" with fewer than two characters after it
// is copied. A named reference stands for the character of code 32 + its index in EntityNames (names
// count letter case); a name EntityNames lacks stands for the character HTML gives it ("&mdash;",
// "&hellip;", "&euro;", "&bdquo;", "&Acy;" ...); "&#" with decimal digits or "&#x"/"&#X" with hexadecimal digits stands for that
// Unicode character, and the numbers 128 to 159 for the Windows-1252 characters browsers read them as
// ("&#151;" is the em dash).
//
// A reference becomes the Windows-1251 byte of its character. It stays in the text as it was written
// when it cannot be turned into one: an unknown or empty name, a number that cannot be read or lies
// beyond U+10FFFF, a character the code page does not hold ("&eacute;" stays: the byte 233 would read
// as a Cyrillic letter), and a control character other than tab, line feed and carriage return. So the
// only control characters a reference brings in are tab, LF and CR ("&#9;", "&#10;", "&#13;").
QByteArray DecodeEntities(const QByteArray& s);

// S without the characters of codes 0 to 15 (tab, LF and CR among them), then trimmed.
QByteArray DropControls(const QByteArray& s);

// DropControls(S), then everything from a "<" through the next ">" removed; a "<" without a later ">"
// drops the rest. Blanks that end up at the ends once the tags are gone stay.
QByteArray StripTags(const QByteArray& s);

// Text for the web site's database: CR becomes "[br]", LF is dropped, a double quote becomes
// "&quot " and a single quote "&#039 " (both end in a space). A CR LF pair gives one "[br]".
QByteArray EscapeText(const QByteArray& s);
QString EscapeText(const QString& s);

// S without everything up to and including its first ":"; S itself when it has no ":". Not trimmed.
QByteArray AfterColon(const QByteArray& s);

// Appends to List the pieces of S between the occurrences of Separator, untrimmed, empty pieces
// included (an empty S gives one empty piece). An empty Separator never occurs, so S is one piece.
void SplitText(QList<QByteArray>& list, const QByteArray& s, QByteArrayView separator);

// A safe file name part: S in capitals, then digits and Latin letters made small, Cyrillic capitals
// written in Latin letters, "_" and the space made "_", every other character dropped. The result
// holds only digits, small Latin letters and "_".
QByteArray Transliterate(const QByteArray& s);
// The same for Unicode text (characters that Windows-1251 does not hold are dropped).
QString Transliterate(const QString& s);

} // namespace reelnook::funcStr
