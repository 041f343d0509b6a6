#pragma once

#include <QLocale>
#include <QString>

namespace reelnook {

// Translates an English text of the program into the current interface language. The English text
// is the key of the message catalogues; extraction looks for TR("...") and TRN("...").
QString translate(const char* english);

// Interface languages: "en", "ru" and "ua" (the program's own code for Ukrainian, whose catalogue is
// the standard "uk" one).
namespace Language {
// Binds the program's message catalogues; call once at start, before any text is shown.
void initialize();
// The same with the catalogues of another folder (<folder>/<lang>/LC_MESSAGES/reelnook.mo).
void initialize(const QString& folder);
// The language a stored "Lang" value stands for: "ru" and "ua" as they are, anything else "en"
// (compared exactly, so "UA" is English).
QString fromSetting(const QString& stored);
// Selects the language of every translation from now on, Qt's own texts included. Works whether or
// not the system has a locale for that language.
void select(const QString& code);
QString current();
// The locale dates are shown and read in: the interface language's, so that month names follow it
// ("14 дек. 2025" in Russian), with the system's region for English.
QLocale dateLocale();
// Folder of the compiled catalogues (<locale>/<lang>/LC_MESSAGES/reelnook.mo).
QString localeFolder();
} // namespace Language

} // namespace reelnook

#define TR(text) ::reelnook::translate(text)
// Marks a text for extraction where it is stored untranslated (tables of captions) and translated later.
#define TRN(text) text
