// The interface language: the program's texts looked up in its message catalogues under any system
// locale (also without a Russian or Ukrainian one), the stored "Lang" codes, and Qt's own texts
// following the chosen language.

#include "catalogue/dataset.h"
#include "catalogue/datasetmodel.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace reelnook;

namespace {

// Writes <folder>/<lang>/LC_MESSAGES/reelnook.mo from a small catalogue; false when it does not compile.
bool compileCatalogue(const QString& folder, const QString& lang, const QString& movies)
{
    const QString dir = folder + QLatin1Char('/') + lang + QStringLiteral("/LC_MESSAGES");
    if (!QDir().mkpath(dir))
        return false;
    const QString po = dir + QStringLiteral("/reelnook.po");
    QFile file(po);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                              "msgid \"Movies\"\nmsgstr \"%1\"\n")
                   .arg(movies)
                   .toUtf8());
    file.close();
    const QString msgfmt = QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
    if (msgfmt.isEmpty())
        return false;
    return QProcess::execute(msgfmt, {QStringLiteral("-o"), dir + QStringLiteral("/reelnook.mo"), po}) == 0;
}

const QString kRussianMovies = QStringLiteral("Фильмы");
const QString kUkrainianMovies = QStringLiteral("Фільми");

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void storedCodeStandsForLanguage_data();
    void storedCodeStandsForLanguage();
    void textsFollowSelectedLanguage_data();
    void textsFollowSelectedLanguage();
    void qtOwnTextsFollowSelectedLanguage_data();
    void qtOwnTextsFollowSelectedLanguage();
    void datesFollowSelectedLanguage_data();
    void datesFollowSelectedLanguage();

private:
    QTemporaryDir m_locale;
};

void LanguageTest::initTestCase()
{
    QVERIFY(m_locale.isValid());
    QVERIFY(compileCatalogue(m_locale.path(), QStringLiteral("ru"), kRussianMovies));
    QVERIFY(compileCatalogue(m_locale.path(), QStringLiteral("uk"), kUkrainianMovies));
}

void LanguageTest::cleanup()
{
    Language::select(QStringLiteral("en"));
}

void LanguageTest::storedCodeStandsForLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << "ru"
                             << "ru";
    QTest::newRow("Ukrainian, the program's own code") << "ua"
                                                       << "ua";
    QTest::newRow("English") << "en"
                             << "en";
    QTest::newRow("nothing stored") << ""
                                    << "en";
    QTest::newRow("code in capitals") << "UA"
                                      << "en";
    QTest::newRow("standard Ukrainian code") << "uk"
                                             << "en";
    QTest::newRow("unknown language") << "de"
                                      << "en";
    QTest::newRow("code with a space") << "ru "
                                       << "en";
}

void LanguageTest::storedCodeStandsForLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, language);
    QCOMPARE(Language::fromSetting(stored), language);
    Language::select(stored);
    QCOMPARE(Language::current(), language);
}

// The system locale the program is started under: none of them has a Russian or Ukrainian locale
// installed on the test machine, and the language is chosen by the program alone.
void LanguageTest::textsFollowSelectedLanguage_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray("C") << QByteArray();
    QTest::newRow("LANG=POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << QByteArray();
    QTest::newRow("LC_ALL=C over a UTF-8 LANG")
        << QByteArray("C") << QByteArray() << QByteArray("C.UTF-8") << QByteArray();
    QTest::newRow("LC_MESSAGES=C") << QByteArray() << QByteArray("C") << QByteArray("C.UTF-8") << QByteArray();
    QTest::newRow("LANG=C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << QByteArray();
    QTest::newRow("locale that is not installed")
        << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << QByteArray();
    QTest::newRow("the user's own LANGUAGE")
        << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << QByteArray("de:fr");
}

void LanguageTest::textsFollowSelectedLanguage()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, language);
    const auto setEnv = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    setEnv("LC_ALL", lcAll);
    setEnv("LC_MESSAGES", lcMessages);
    setEnv("LANG", lang);
    setEnv("LANGUAGE", language);
    // As a fresh process finds it: the C locale until the program asks for the user's one.
    std::setlocale(LC_ALL, "C");
    Language::initialize(m_locale.path());

    Language::select(QStringLiteral("ru"));
    QCOMPARE(TR("Movies"), kRussianMovies);
    // A text the catalogue lacks stays English.
    QCOMPARE(TR("Disks"), QStringLiteral("Disks"));
    Language::select(QStringLiteral("ua"));
    QCOMPARE(TR("Movies"), kUkrainianMovies);
    Language::select(QStringLiteral("en"));
    QCOMPARE(TR("Movies"), QStringLiteral("Movies"));
    // Back again in the same run: nothing of the earlier lookups is kept.
    Language::select(QStringLiteral("ru"));
    QCOMPARE(TR("Movies"), kRussianMovies);
}

// The standard buttons and dialogs of Qt take their texts from Qt's own translations.
void LanguageTest::qtOwnTextsFollowSelectedLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("Russian") << "ru" << QStringLiteral("&Да") << QStringLiteral("&Нет");
    QTest::newRow("Ukrainian") << "ua" << QStringLiteral("Т&ак") << QStringLiteral("&Ні");
    QTest::newRow("English") << "en" << QStringLiteral("&Yes") << QStringLiteral("&No");
}

void LanguageTest::qtOwnTextsFollowSelectedLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    // From another language, so that the translator is really replaced.
    Language::select(language == QLatin1String("ru") ? QStringLiteral("ua") : QStringLiteral("ru"));
    Language::select(language);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), no);
}

// A date shows with the interface language's month names, and the form shown is read back as that date.
void LanguageTest::datesFollowSelectedLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Russian") << "ru" << QStringLiteral("14 дек. 2025");
    QTest::newRow("Ukrainian") << "ua" << QStringLiteral("14 груд. 2025");
    QTest::newRow("English") << "en" << QStringLiteral("14 Dec 2025");
}

void LanguageTest::datesFollowSelectedLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, shown);
    Language::select(language);
    const QDateTime date(QDate(2025, 12, 14), QTime(0, 0));
    QCOMPARE(TDataSetModel::displayText(date, QStringLiteral("dd MMM yyyy")), shown);
    Field field;
    field.name = QStringLiteral("DateOfLoan");
    field.type = FieldType::DateTime;
    QCOMPARE(TDataSet::normalize(field, shown), QVariant(date));
    QCOMPARE(TDataSet::normalize(field, QStringLiteral("14.12.2025")), QVariant(date));
    QVERIFY_THROWS_EXCEPTION(Error, TDataSet::normalize(field, QStringLiteral("14 Dez 2025")));
}

QTEST_GUILESS_MAIN(LanguageTest)
#include "test_language.moc"
