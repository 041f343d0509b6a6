#include "common/i18n.h"

#include "common/installdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

// glibc's counter of loaded catalogues: bumping it makes gettext drop its cache after LANGUAGE changed.
extern "C" int _nl_msg_cat_cntr;

namespace reelnook {

namespace {
const char* const kDomain = "reelnook";
QString g_language = QStringLiteral("en");
QTranslator* g_qtTranslator = nullptr;
} // namespace

QString translate(const char* english)
{
    return QString::fromUtf8(dgettext(kDomain, english));
}

namespace Language {

QString localeFolder()
{
    return InstallDirs::localeFolder();
}

void initialize()
{
    initialize(localeFolder());
}

void initialize(const QString& folder)
{
    std::setlocale(LC_ALL, "");
    // gettext ignores LANGUAGE under the C locale; C.UTF-8 exists on every current system and lets
    // the program pick its language without a Russian or Ukrainian system locale.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    bindtextdomain(kDomain, QFile::encodeName(folder).constData());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

QString fromSetting(const QString& stored)
{
    if (stored == QLatin1String("ru") || stored == QLatin1String("ua"))
        return stored;
    return QStringLiteral("en");
}

namespace {

QLocale dateLocaleOf(const QString& language)
{
    if (language == QLatin1String("ru"))
        return QLocale(QLocale::Russian, QLocale::Russia);
    if (language == QLatin1String("ua"))
        return QLocale(QLocale::Ukrainian, QLocale::Ukraine);
    const QLocale system;
    return system.language() == QLocale::English || system.language() == QLocale::C
               ? system
               : QLocale(QLocale::English, system.territory());
}

// Made once per language choice: a grid asks for it at every date it paints.
QLocale& dateLocaleSlot()
{
    static QLocale locale = dateLocaleOf(g_language);
    return locale;
}

} // namespace

void select(const QString& code)
{
    g_language = fromSetting(code);
    dateLocaleSlot() = dateLocaleOf(g_language);
    QString gettextCode = g_language == QLatin1String("ua") ? QStringLiteral("uk") : g_language;
    qputenv("LANGUAGE", gettextCode.toUtf8());
    ++_nl_msg_cat_cntr;

    if (auto* app = QCoreApplication::instance()) {
        if (g_qtTranslator) {
            app->removeTranslator(g_qtTranslator);
            delete g_qtTranslator;
            g_qtTranslator = nullptr;
        }
        if (g_language != QLatin1String("en")) {
            auto* t = new QTranslator(app);
            if (t->load(QStringLiteral("qt_") + gettextCode, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                app->installTranslator(t);
                g_qtTranslator = t;
            } else {
                delete t;
            }
        }
    }
}

QString current()
{
    return g_language;
}

QLocale dateLocale()
{
    return dateLocaleSlot();
}

} // namespace Language
} // namespace reelnook
