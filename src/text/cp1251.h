#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Conversions between Windows-1251 bytes (the pages of the movie sites and the text routines of
// funcstr.h) and the Unicode text the rest of the program holds. The table is written out here, so the
// conversion works the same whether or not Qt was built with ICU.
//
// - Bytes to text: every byte is one character. Byte 0x98, which Windows-1251 leaves unassigned,
//   becomes U+FFFD (the replacement character), so a stray byte shows instead of hiding as a control.
// - Text to bytes: a character that Windows-1251 cannot hold becomes one '?' (a character outside the
//   Basic Multilingual Plane, written as a surrogate pair, becomes one '?' as well, and so does a lone
//   surrogate). U+FFFD has no byte either, so a 0x98 read from a page comes back as '?'.
//
// Every other byte survives the round trip bytes -> text -> bytes unchanged.
namespace reelnook::cp1251 {

inline constexpr char kNoByte = '?';

// The character that one Windows-1251 byte stands for (U+FFFD for the unassigned 0x98).
char16_t unicodeOf(uchar byte);

// The Windows-1251 byte of a Unicode code point, or nothing when the code page has none.
std::optional<char> byteOf(char32_t codePoint);

QString toUnicode(const QByteArray& bytes);
QByteArray fromUnicode(QStringView text);

} // namespace reelnook::cp1251
