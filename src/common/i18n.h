#pragma once

#include <QString>

namespace reelnook {

// Translates an English text of the program into the current interface language. The English text
// is the key of the message catalogues; extraction looks for TR("...") and TRN("...").
QString translate(const char* english);

} // namespace reelnook

#define TR(text) ::reelnook::translate(text)
// Marks a text for extraction where it is stored untranslated (tables of captions) and translated later.
#define TRN(text) text
