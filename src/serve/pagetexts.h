#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace reelnook {

// The texts of the web page in the language each visitor's browser asks for, whatever language the
// window shows: read straight from the program's compiled message catalogues, so that visitors in
// different languages can be served at the same time.
class TPageTexts
{
public:
    // The catalogues of localeFolder (<folder>/<lang>/LC_MESSAGES/reelnook.mo); a missing or damaged
    // one leaves its language in English.
    explicit TPageTexts(const QString& localeFolder);

    // "en", "ru" or "uk": the first of the three that an Accept-Language header prefers (its q values
    // honoured), English when it names none of them.
    static QString chooseLanguage(const QByteArray& acceptLanguage);

    // The translation of an English text of the program, the English text itself when there is none.
    QString text(const QString& language, const char* english) const;

    // The messages of one compiled catalogue (.mo), by their English text; empty when the file cannot be
    // read or is not a message catalogue.
    static QHash<QByteArray, QString> readCatalogue(const QString& file);

private:
    QHash<QString, QHash<QByteArray, QString>> m_languages;
};

} // namespace reelnook
