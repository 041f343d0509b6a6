/*
 * Checks `TSettings`, a reader and writer of sectioned name=value text files. Each test writes
 * bytes to a temporary file, loads them, then compares what the read methods answer and the exact
 * bytes a save writes. The cases cover round trips, names matched without regard to case but kept
 * in their first spelling, yes/no and number parsing chosen by the default's type, path splitting,
 * refused writes, grid column layouts and window placements. They also cover read-only, linked,
 * oversized and non-file paths, failed saves, and damaged, binary or non-UTF-8 input. Most tests
 * follow one order: load, change in memory, save, then read the file back or load it into a second
 * object.
 */
#include "catalogue/settings.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace reelnook;

namespace {

// Creates or empties the file and checks that every byte went in. A failed check records the
// failure and returns from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives a marker text instead of an empty array when the file can't be read, so a missing file
// never equals an expected empty file such as `brokenInput`'s empty rows.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Hidden and system entries are listed too, so any temporary file a save left behind would show up
// in the comparisons.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Loads bytes through a file into a fresh settings object.
void loadBytes(TSettings& s, const QTemporaryDir& dir, const QByteArray& bytes)
{
    // Always the same name inside the test's own temporary folder; later saves reach this file
    // again through `fileName()`.
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    writeFile(path, bytes);
    QVERIFY(s.load(path));
}

// Each column is name, position, width, hidden. Name, at index 2, is designed at position 2 and
// width 200, the values `gridLayoutStoredValues` falls back to.
QList<GridColumn> designedDiskColumns()
{
    return {
        {QStringLiteral("Num"), 0, 40, false},
        {QStringLiteral("LFirm"), 1, 120, false},
        {QStringLiteral("Name"), 2, 200, false},
        {QStringLiteral("Year"), 3, 60, false},
    };
}

// Lowers the largest file size this process may write for as long as it lives, so writes beyond it fail
// the way they do on a full disk.
class FileSizeLimit
{
public:
    // Keeps the old limit and `SIGXFSZ` handler, then lowers only the soft limit. Ignoring
    // `SIGXFSZ` matters: by default, a write past the limit ends the process, while with the
    // signal ignored the write fails and the code under test sees an error. `active()` is false
    // when `setrlimit` refuses.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // Puts back both the limit and the handler, so later saves in the same test run with the full
    // limit again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// Each `_data` slot feeds rows to the slot of the same name, which runs once per row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void namesIgnoreCase_data();
    void namesIgnoreCase();
    void firstSpellingKept();
    void yesNo_data();
    void yesNo();
    void numbers_data();
    void numbers();
    void readByDefaultType_data();
    void readByDefaultType();
    void splitPath_data();
    void splitPath();
    void unstorableWritesRefused_data();
    void unstorableWritesRefused();
    void gridLayoutRoundTrip();
    void gridLayoutStoredValues_data();
    void gridLayoutStoredValues();
    void gridLayoutOrderOnEqualPositions();
    void placementRoundTrip();
    void placementStoredValues_data();
    void placementStoredValues();
    void applyGeometry_data();
    void applyGeometry();
    void missingFileGivesEmptySettings();
    void readOnlyFileNeverWritten_data();
    void readOnlyFileNeverWritten();
    void saveKeepsPermissionsAndLinks();
    void failedSaveKeepsOldFile();
    void tooLargeToSaveKeepsOldFile();
    void brokenInput_data();
    void brokenInput();
    void hugeValue();
    void oversizeFileNeitherReadNorWritten();
    void notAFileNeitherReadNorWritten();
    void binaryInput();
    void foreignBytesKept_data();
    void foreignBytesKept();
};

void TestSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    TSettings s;
    QVERIFY(s.load(path));

    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("ua")));
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Base"), QStringLiteral("home.rnk")));
    // A property name's dot becomes an underscore in the key, so tbRefer.Visible is stored as
    // tbRefer_Visible, and false is written as FALSE.
    QVERIFY(s.writeProperty(QStringLiteral("fmDisks"), QStringLiteral("tbRefer.Visible"), false));
    QVERIFY(s.writeProperty(QStringLiteral("fmDisks"), QStringLiteral("paRight.Width"), 312));
    QVERIFY(s.writeValue(QStringLiteral("fmExport\\ExportItem\\FieldSort"), 5));
    QVERIFY(s.writeValue(QStringLiteral("fmExport\\ExportItem\\FieldExport"), QStringLiteral("Name;Year")));
    const QString text = QStringLiteral("Ünïcödé тест = with equals ");
    QVERIFY(s.writeProperty(QStringLiteral("fmListSites"), QStringLiteral("edProxy.Text"), text));
    // Only the maximized position and the normal rectangle are set; the minimized position keeps
    // its unset value.
    WindowPlacement p;
    p.showCmd = WindowPlacement::ShowMaximized;
    p.pixelsPerInch = 96;
    p.maxPosition = QPoint(-8, -8);
    p.normalRect = QRect(100, 50, 640, 480);
    s.writePlacement(QStringLiteral("fmGenres"), p);
    // The layout goes to a section named window, backslash, then class and grid names run
    // together. Each column is "grid.column=position,width", and the hidden LFirm's width is
    // stored as -1.
    s.saveGridLayout(QStringLiteral("fmDisks"), QStringLiteral("TfmDisks"), QStringLiteral("grDisks"),
                     {{QStringLiteral("Num"), 0, 40, false}, {QStringLiteral("LFirm"), 1, 120, true}});

    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QVERIFY(s.errorString().isEmpty());
    // Sections appear in order of first write, with a blank line between them. NormPos holds left,
    // top, right, bottom: 100+640=740 and 50+480=530. MinMaxPos gives the minimized position
    // first, -1,-1 when unset, then -8,-8. The text is written after the first =, its own " = "
    // and trailing space kept.
    const QByteArray expected = QByteArrayLiteral("[fmDisks]\n"
                                                  "Lang=ua\n"
                                                  "Base=home.rnk\n"
                                                  "tbRefer_Visible=FALSE\n"
                                                  "paRight_Width=312\n"
                                                  "\n"
                                                  "[fmExport\\ExportItem]\n"
                                                  "FieldSort=5\n"
                                                  "FieldExport=Name;Year\n"
                                                  "\n"
                                                  "[fmListSites]\n"
                                                  "edProxy_Text=") +
                                text.toUtf8() +
                                QByteArrayLiteral("\n"
                                                  "\n"
                                                  "[fmGenres]\n"
                                                  "ShowCmd=3\n"
                                                  "Flags=0\n"
                                                  "PixelsPerInch=96\n"
                                                  "MinMaxPos=-1,-1,-8,-8\n"
                                                  "NormPos=100,50,740,530\n"
                                                  "\n"
                                                  "[fmDisks\\TfmDisksgrDisks]\n"
                                                  "grDisks.Num=0,40\n"
                                                  "grDisks.LFirm=1,-1\n");
    QCOMPARE(readFile(path), expected);

    TSettings t;
    QVERIFY(t.load(path));
    QVERIFY(t.errorString().isEmpty());
    QCOMPARE(t.readValue(QStringLiteral("fmDisks\\Lang"), QString()), QVariant(QStringLiteral("ua")));
    QCOMPARE(t.readValue(QStringLiteral("fmDisks\\Base"), QString()), QVariant(QStringLiteral("home.rnk")));
    QCOMPARE(t.readProperty(QStringLiteral("fmDisks"), QStringLiteral("tbRefer.Visible"), true), QVariant(false));
    QCOMPARE(t.readProperty(QStringLiteral("fmDisks"), QStringLiteral("paRight.Width"), 200), QVariant(312));
    QCOMPARE(t.readValue(QStringLiteral("fmExport\\ExportItem\\FieldSort"), 3), QVariant(5));
    QCOMPARE(t.readValue(QStringLiteral("fmExport\\ExportItem\\FieldExport"), QString()),
             QVariant(QStringLiteral("Name;Year")));
    QCOMPARE(t.readProperty(QStringLiteral("fmListSites"), QStringLiteral("edProxy.Text"), QString()), QVariant(text));
    // The whole placement read back must compare equal to the one written.
    QCOMPARE(t.readPlacement(QStringLiteral("fmGenres")), std::optional<WindowPlacement>(p));

    // Saving what was read changes nothing.
    QCOMPARE(t.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(path), expected);
}

// Case is ignored for Cyrillic and accented Latin as well as ASCII, and for each part of a
// backslash section name. Only case is ignored: "fmDisk" still misses "fmDisks".
void TestSettings::namesIgnoreCase_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii, asked in other case") << QByteArray("[fmDisks]\nLang=ru\n") << QStringLiteral("FMDISKS")
                                                << QStringLiteral("lang") << QStringLiteral("ru");
    QTest::newRow("ascii, written in odd case") << QByteArray("[FmDiSkS]\nLANG=ru\n") << QStringLiteral("fmDisks")
                                                << QStringLiteral("Lang") << QStringLiteral("ru");
    QTest::newRow("cyrillic") << QByteArray("[Окно]\nКлюч=1\n") << QStringLiteral("ОКНО") << QStringLiteral("ключ")
                              << QStringLiteral("1");
    QTest::newRow("accented latin") << QByteArray("[Été]\nÀb=2\n") << QStringLiteral("éTÉ") << QStringLiteral("àB")
                                    << QStringLiteral("2");
    QTest::newRow("section with backslash")
        << QByteArray("[fmExport\\ExportItem]\nFieldSort=7\n") << QStringLiteral("FMEXPORT\\exportitem")
        << QStringLiteral("fieldsort") << QStringLiteral("7");
    QTest::newRow("other letters differ")
        << QByteArray("[fmDisks]\nLang=ru\n") << QStringLiteral("fmDisk") << QStringLiteral("Lang") << QString();
}

void TestSettings::namesIgnoreCase()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, file);
    // A name not found reads as an empty string, and `contains()` must agree.
    QCOMPARE(s.readString(section, key), expected);
    QCOMPARE(s.contains(section, key), !expected.isEmpty());
}

void TestSettings::firstSpellingKept()
{
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, "[fmDisks]\nLang=ru\n");
    // Writing under another case changes the existing entry and keeps the file's spelling
    // [fmDisks] and Lang. A new key joins the existing section at its end. A new section takes the
    // spelling of its first write, ОКНО and Ключ, and the second write only changes the value to
    // 2.
    QVERIFY(s.writeString(QStringLiteral("FMDISKS"), QStringLiteral("LANG"), QStringLiteral("en")));
    QVERIFY(s.writeString(QStringLiteral("fmdisks"), QStringLiteral("NewKey"), QStringLiteral("x")));
    QVERIFY(s.writeString(QStringLiteral("ОКНО"), QStringLiteral("Ключ"), QStringLiteral("1")));
    QVERIFY(s.writeString(QStringLiteral("окно"), QStringLiteral("КЛЮЧ"), QStringLiteral("2")));
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(s.fileName()), QByteArray("[fmDisks]\nLang=en\nNewKey=x\n\n[ОКНО]\nКлюч=2\n"));
}

// Yes words in any case, even with spaces around, read true, and no words read false. A number
// reads true unless it is zero, so 2 and -1 are true. Anything else, such as maybe, ye or empty,
// gives the default, and maybe is checked with both defaults.
void TestSettings::yesNo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    for (const char* word : {"TRUE", "true", "TrUe", "YES", "yes", "Y", "y", " yes "})
        QTest::addRow("%s", word) << QString::fromLatin1(word) << false << true;
    for (const char* word : {"FALSE", "false", "NO", "no", "N", "n"})
        QTest::addRow("%s", word) << QString::fromLatin1(word) << true << false;
    QTest::newRow("1") << QStringLiteral("1") << false << true;
    QTest::newRow("0") << QStringLiteral("0") << true << false;
    QTest::newRow("2") << QStringLiteral("2") << false << true;
    QTest::newRow("-1") << QStringLiteral("-1") << false << true;
    QTest::newRow("maybe, default true") << QStringLiteral("maybe") << true << true;
    QTest::newRow("maybe, default false") << QStringLiteral("maybe") << false << false;
    QTest::newRow("ye") << QStringLiteral("ye") << true << true;
    QTest::newRow("empty") << QStringLiteral("") << true << true;
}

void TestSettings::yesNo()
{
    QFETCH(QString, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    TSettings s;
    // Stored under the underscore key; `readProperty` reaches the same entry by the dotted name
    // and, given a bool default, answers a bool.
    loadBytes(s, dir, "[fmInfo]\nchActors_Checked=" + text.toUtf8() + "\n");
    QCOMPARE(s.readBool(QStringLiteral("fmInfo"), QStringLiteral("chActors_Checked"), defaultValue), expected);
    const QVariant v = s.readProperty(QStringLiteral("fmInfo"), QStringLiteral("chActors.Checked"), defaultValue);
    QCOMPARE(v.typeId(), int(QMetaType::Bool));
    QCOMPARE(v.toBool(), expected);
    QCOMPARE(s.readBool(QStringLiteral("fmInfo"), QStringLiteral("missing"), defaultValue), defaultValue);
}

// Only decimals with an optional sign and spaces around read as numbers. Hex, fractions, trailing
// letters, values past int and yes words all fall back to the default 3.
void TestSettings::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << QByteArray("42") << 42;
    QTest::newRow("spaces around") << QByteArray(" 42 ") << 42;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("word") << QByteArray("abc") << 3;
    QTest::newRow("fraction") << QByteArray("3.5") << 3;
    QTest::newRow("empty") << QByteArray("") << 3;
    QTest::newRow("hex") << QByteArray("0x10") << 3;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 3;
    QTest::newRow("too large for int") << QByteArray("99999999999") << 3;
    QTest::newRow("yes is no number") << QByteArray("TRUE") << 3;
}

void TestSettings::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, "[fmExport\\ExportItem]\nFieldSort=" + text + "\n");
    // With an int default, `readValue` answers an Int variant even when it falls back;
    // `readInteger` with the names in capitals must give the same number.
    const QVariant v = s.readValue(QStringLiteral("fmExport\\ExportItem\\FieldSort"), 3);
    QCOMPARE(v.typeId(), int(QMetaType::Int));
    QCOMPARE(v.toInt(), expected);
    QCOMPARE(s.readInteger(QStringLiteral("FMEXPORT\\EXPORTITEM"), QStringLiteral("fieldsort"), 3), expected);
    QCOMPARE(s.readInteger(QStringLiteral("fmExport\\ExportItem"), QStringLiteral("Missing"), 3), 3);
}

// The default's type picks the parse. A string default keeps the stored text as written, spaces
// and = included. An empty stored text is a value, so "dflt" loses. An int default falls back to 5
// on TRUE, and a bool default accepts 1. A qint64 default reads 99999999999, which doesn't fit an
// int. An invalid default gives text.
void TestSettings::readByDefaultType_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("text stays text") << QByteArray("123") << QVariant(QString()) << QVariant(QStringLiteral("123"));
    QTest::newRow("text kept as written")
        << QByteArray(" a=b ") << QVariant(QString()) << QVariant(QStringLiteral(" a=b "));
    QTest::newRow("empty text is a value") << QByteArray("") << QVariant(QStringLiteral("dflt")) << QVariant(QString());
    QTest::newRow("int from yes/no") << QByteArray("TRUE") << QVariant(5) << QVariant(5);
    QTest::newRow("bool from number") << QByteArray("1") << QVariant(false) << QVariant(true);
    QTest::newRow("long number") << QByteArray("99999999999") << QVariant(qint64(1)) << QVariant(qint64(99999999999));
    QTest::newRow("no default type gives text") << QByteArray("x") << QVariant() << QVariant(QStringLiteral("x"));
}

void TestSettings::readByDefaultType()
{
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, "[fmListSites]\nedPort_Text=" + stored + "\n");
    const QVariant v = s.readProperty(QStringLiteral("fmListSites"), QStringLiteral("edPort.Text"), defaultValue);
    // The type is compared on its own, so a value with the right content but the wrong type fails.
    QCOMPARE(v.typeId(), expected.typeId());
    QCOMPARE(v, expected);
    // A missing key gives the default back unchanged, type included.
    QCOMPARE(s.readProperty(QStringLiteral("fmListSites"), QStringLiteral("edUser.Text"), defaultValue), defaultValue);
}

// Splits at the last backslash: "fmExport\ExportItem\FieldSort" gives section
// "fmExport\ExportItem" and key "FieldSort". With no backslash the section is empty, and a
// trailing backslash leaves the key empty.
void TestSettings::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    QTest::newRow("one level") << QStringLiteral("fmDisks\\Lang") << QStringLiteral("fmDisks")
                               << QStringLiteral("Lang");
    QTest::newRow("two levels") << QStringLiteral("fmExport\\ExportItem\\FieldSort")
                                << QStringLiteral("fmExport\\ExportItem") << QStringLiteral("FieldSort");
    QTest::newRow("key only") << QStringLiteral("Lang") << QString() << QStringLiteral("Lang");
    QTest::newRow("trailing backslash") << QStringLiteral("fmDisks\\") << QStringLiteral("fmDisks") << QString();
}

void TestSettings::splitPath()
{
    QFETCH(QString, path);
    QFETCH(QString, section);
    QFETCH(QString, key);
    const auto [s, k] = TSettings::splitPath(path);
    QCOMPARE(s, section);
    QCOMPARE(k, key);

    // A value written by path is found under the split names.
    TSettings settings;
    // A `TSettings` never loaded still takes writes in memory; a path with an empty key is
    // refused, so written mirrors whether the key is empty.
    const bool written = settings.writeValue(path, QStringLiteral("v"));
    QCOMPARE(written, !key.isEmpty());
    if (written)
        QCOMPARE(settings.readString(section, key), QStringLiteral("v"));
}

// Each row would break the line format on save. A line end in a value could add a header and key
// of its own, as in the first row. An = in a key would split it, and a leading [ reads as a
// header. A ] or line end in a section ends its header early. Outer spaces are trimmed when names
// are read back.
void TestSettings::unstorableWritesRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QString sec = QStringLiteral("fmDisks");
    const QString key = QStringLiteral("Lang");
    QTest::newRow("line feed in value") << sec << key << QStringLiteral("ru\n[fmDisks]\nBase=evil.rnk");
    QTest::newRow("carriage return in value") << sec << key << QStringLiteral("ru\r");
    QTest::newRow("= in key") << sec << QStringLiteral("a=b") << QStringLiteral("x");
    QTest::newRow("empty key") << sec << QString() << QStringLiteral("x");
    QTest::newRow("key starting with [") << sec << QStringLiteral("[x") << QStringLiteral("x");
    QTest::newRow("key with outer space") << sec << QStringLiteral(" Lang") << QStringLiteral("x");
    QTest::newRow("line feed in key") << sec << QStringLiteral("a\nb") << QStringLiteral("x");
    QTest::newRow("] in section") << QStringLiteral("a]b") << key << QStringLiteral("x");
    QTest::newRow("line feed in section") << QStringLiteral("a\n[b") << key << QStringLiteral("x");
    QTest::newRow("section with outer space") << QStringLiteral("fmDisks ") << key << QStringLiteral("x");
}

void TestSettings::unstorableWritesRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QByteArray before("[fmDisks]\nLang=en\nBase=home.rnk\n");
    TSettings s;
    loadBytes(s, dir, before);
    // Both entry points must refuse, nothing changes in memory, and saving writes back exactly the
    // loaded bytes.
    QVERIFY(!s.writeString(section, key, value));
    QVERIFY(!s.writeValue(section + QLatin1Char('\\') + key, value));
    QCOMPARE(s.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), QStringLiteral("en"));
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(s.fileName()), before);
}

void TestSettings::gridLayoutRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    // A column of an older layout must not survive a save.
    writeFile(path, "[fmDisks\\TfmDisksgrDisks]\ngrDisks.Gone=4,50\n");
    const QString win = QStringLiteral("fmDisks");
    const QString cls = QStringLiteral("TfmDisks");
    const QString grid = QStringLiteral("grDisks");
    {
        TSettings s;
        QVERIFY(s.load(path));
        // The user moved Year next to Num, hid LFirm and widened Name.
        s.saveGridLayout(win, cls, grid,
                         {{QStringLiteral("Num"), 0, 40, false},
                          {QStringLiteral("Year"), 1, 60, false},
                          {QStringLiteral("Name"), 2, 250, false},
                          {QStringLiteral("LFirm"), 3, 120, true}});
        QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    }
    TSettings s;
    QVERIFY(s.load(path));
    QCOMPARE(s.keys(TSettings::gridSection(win, cls, grid)),
             QStringList({QStringLiteral("grDisks.Num"), QStringLiteral("grDisks.Year"), QStringLiteral("grDisks.Name"),
                          QStringLiteral("grDisks.LFirm")}));

    // Columns come back in designed order with their stored position, width and hidden flag; LFirm
    // keeps its designed width 120 although stored as -1. `order` lists designed indices by
    // display position: Num(0) at 0, Year(3) at 1, Name(2) at 2, LFirm(1) at 3, giving {0, 3, 2,
    // 1}.
    const GridLayout layout = s.restoreGridLayout(win, cls, grid, designedDiskColumns());
    const QList<GridColumn> expected = {
        {QStringLiteral("Num"), 0, 40, false},
        {QStringLiteral("LFirm"), 3, 120, true},
        {QStringLiteral("Name"), 2, 250, false},
        {QStringLiteral("Year"), 1, 60, false},
    };
    QCOMPARE(layout.columns, expected);
    QCOMPARE(layout.order, QList<int>({0, 3, 2, 1}));

    // Another grid of the same window is untouched by this one's layout.
    const GridLayout other = s.restoreGridLayout(win, cls, QStringLiteral("grMovies"), designedDiskColumns());
    QCOMPARE(other.columns, designedDiskColumns());
    QCOMPARE(other.order, QList<int>({0, 1, 2, 3}));
}

// Rows vary Name's value; Name is designed at position 2, width 200. Each number is read on its
// own, so a garbled position keeps the designed one while a good width still counts, and the other
// way round. Only -1 hides a column and keeps the designed width; -5 is ignored and shows it. A
// stored width shows a column hidden by design. Spaces are trimmed, a third number is ignored, and
// a width past int falls back.
void TestSettings::gridLayoutStoredValues_data()
{
    QTest::addColumn<QByteArray>("stored"); // value of grDisks.Name; "<none>" for no key
    QTest::addColumn<bool>("designedHidden");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("missing") << QByteArray("<none>") << false << 2 << 200 << false;
    QTest::newRow("moved and resized") << QByteArray("0,80") << false << 0 << 80 << false;
    QTest::newRow("hidden keeps designed width") << QByteArray("1,-1") << false << 1 << 200 << true;
    QTest::newRow("hidden by design, shown by file") << QByteArray("1,70") << true << 1 << 70 << false;
    QTest::newRow("hidden by design, width missing") << QByteArray("1") << true << 1 << 200 << true;
    QTest::newRow("position garbled") << QByteArray("x,80") << false << 2 << 80 << false;
    QTest::newRow("width garbled") << QByteArray("1,abc") << false << 1 << 200 << false;
    QTest::newRow("width missing") << QByteArray("1") << false << 1 << 200 << false;
    QTest::newRow("empty value") << QByteArray("") << false << 2 << 200 << false;
    QTest::newRow("only hidden") << QByteArray(",-1") << false << 2 << 200 << true;
    QTest::newRow("width below -1") << QByteArray("1,-5") << false << 1 << 200 << false;
    QTest::newRow("spaces") << QByteArray(" 1 , 90 ") << false << 1 << 90 << false;
    QTest::newRow("extra number ignored") << QByteArray("3,50,9") << false << 3 << 50 << false;
    QTest::newRow("width too large") << QByteArray("1,99999999999") << false << 1 << 200 << false;
}

void TestSettings::gridLayoutStoredValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, designedHidden);
    QFETCH(int, position);
    QFETCH(int, width);
    QFETCH(bool, hidden);
    // Section and key are written in capitals, so the grid lookup must ignore case as well.
    QByteArray file = "[FMDISKS\\TFMDISKSGRDISKS]\ngrDisks.Num=0,45\n";
    if (stored != "<none>")
        file += "GRDISKS.NAME=" + stored + "\n";
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, file);

    QList<GridColumn> designed = designedDiskColumns();
    designed[2].hidden = designedHidden;
    const GridLayout layout =
        s.restoreGridLayout(QStringLiteral("fmDisks"), QStringLiteral("TfmDisks"), QStringLiteral("grDisks"), designed);
    QCOMPARE(layout.columns.size(), 4);
    QCOMPARE(layout.columns[0], GridColumn({QStringLiteral("Num"), 0, 45, false}));
    QCOMPARE(layout.columns[2], GridColumn({QStringLiteral("Name"), position, width, hidden}));
    // Num picks up width 45, and Year, having no key, stays exactly as designed.
    QCOMPARE(layout.columns[3], designed[3]);
}

// Columns sort by stored position, and ties keep designed order: Year at -3, Name at 0, then Num
// and LFirm, both at 2, in designed order, giving {3, 2, 0, 1}. Negative positions sort first
// rather than being refused.
void TestSettings::gridLayoutOrderOnEqualPositions()
{
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir,
              "[fmDisks\\TfmDisksgrRoles]\ngrRoles.Num=2,40\ngrRoles.LFirm=2,50\ngrRoles.Name=0,60\n"
              "grRoles.Year=-3,70\n");
    const GridLayout layout = s.restoreGridLayout(QStringLiteral("fmDisks"), QStringLiteral("TfmDisks"),
                                                  QStringLiteral("grRoles"), designedDiskColumns());
    QCOMPARE(layout.order, QList<int>({3, 2, 0, 1}));
}

void TestSettings::placementRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    WindowPlacement p;
    p.showCmd = WindowPlacement::ShowMinimized;
    p.flags = 2;
    p.pixelsPerInch = 120;
    p.minPosition = QPoint(-32000, -32000);
    p.maxPosition = QPoint(-4, -4);
    p.normalRect = QRect(-10, 20, 800, 600);
    {
        TSettings s;
        QVERIFY(s.load(path));
        s.writePlacement(QStringLiteral("fmDisks"), p);
        QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    }
    TSettings s;
    QVERIFY(s.load(path));
    // NormPos comes from -10+800=790 and 20+600=620, and the negative left edge is kept as
    // written.
    QCOMPARE(s.readString(QStringLiteral("fmDisks"), QStringLiteral("NormPos")), QStringLiteral("-10,20,790,620"));
    QCOMPARE(s.readString(QStringLiteral("fmDisks"), QStringLiteral("MinMaxPos")),
             QStringLiteral("-32000,-32000,-4,-4"));
    QCOMPARE(s.readPlacement(QStringLiteral("fmDisks")), std::optional<WindowPlacement>(p));
    // A window with no section gives no placement at all.
    QCOMPARE(s.readPlacement(QStringLiteral("fmInfo")), std::nullopt);

    // A placement without a normal rectangle does not keep an older one.
    p.normalRect.reset();
    s.writePlacement(QStringLiteral("fmDisks"), p);
    QCOMPARE(s.readPlacement(QStringLiteral("fmDisks")), std::optional<WindowPlacement>(p));
}

// ShowCmd decides: when it is missing or not a number, there is no placement. Other fields fall
// back on their own: pixels per inch to 0, the rectangle to none, the maximized position to -1,-1.
// NormPos needs four numbers that aren't turned inside out, with a width that fits an int. For the
// too-wide row, 2147483647 minus -2147483648 doesn't fit. In the complete row, 10,20,110,220 gives
// QRect(10, 20, 100, 200).
void TestSettings::placementStoredValues_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<QRect>("normalRect"); // null: none
    QTest::addColumn<QPoint>("maxPosition");

    const QRect none;
    const QPoint unset(-1, -1);
    QTest::newRow("complete") << QByteArray("ShowCmd=1\nFlags=0\nPixelsPerInch=96\nMinMaxPos=1,2,3,4\n"
                                            "NormPos=10,20,110,220\n")
                              << true << 1 << 96 << QRect(10, 20, 100, 200) << QPoint(3, 4);
    QTest::newRow("no show state") << QByteArray("PixelsPerInch=96\nNormPos=10,20,110,220\n") << false << 0 << 0 << none
                                   << unset;
    QTest::newRow("show state garbled") << QByteArray("ShowCmd=max\nNormPos=10,20,110,220\n") << false << 0 << 0 << none
                                        << unset;
    QTest::newRow("only show state") << QByteArray("ShowCmd=3\n") << true << 3 << 0 << none << unset;
    QTest::newRow("rectangle with three numbers")
        << QByteArray("ShowCmd=3\nPixelsPerInch=96\nNormPos=1,2,3\n") << true << 3 << 96 << none << unset;
    QTest::newRow("rectangle with words")
        << QByteArray("ShowCmd=1\nNormPos=a,b,c,d\n") << true << 1 << 0 << none << unset;
    QTest::newRow("rectangle turned inside out")
        << QByteArray("ShowCmd=1\nNormPos=100,100,50,50\n") << true << 1 << 0 << none << unset;
    QTest::newRow("rectangle too wide") << QByteArray("ShowCmd=1\nNormPos=-2147483648,0,2147483647,10\n") << true << 1
                                        << 0 << none << unset;
    QTest::newRow("positions garbled") << QByteArray("ShowCmd=2\nMinMaxPos=1,2\nNormPos=0,0,10,10\n") << true << 2 << 0
                                       << QRect(0, 0, 10, 10) << unset;
    QTest::newRow("dpi garbled") << QByteArray("ShowCmd=1\nPixelsPerInch=high\nNormPos=0,0,10,10\n") << true << 1 << 0
                                 << QRect(0, 0, 10, 10) << unset;
}

void TestSettings::placementStoredValues()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, found);
    QFETCH(int, showCmd);
    QFETCH(int, pixelsPerInch);
    QFETCH(QRect, normalRect);
    QFETCH(QPoint, maxPosition);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, "[fmChooseDir]\n" + section);
    const auto p = s.readPlacement(QStringLiteral("fmChooseDir"));
    QCOMPARE(p.has_value(), found);
    if (!p)
        return;
    QCOMPARE(p->showCmd, showCmd);
    QCOMPARE(p->pixelsPerInch, pixelsPerInch);
    QCOMPARE(p->normalRect.has_value(), !normalRect.isNull());
    if (p->normalRect)
        QCOMPARE(*p->normalRect, normalRect);
    QCOMPARE(p->maxPosition, maxPosition);
}

// `shouldApplyGeometry` is true only when a rectangle was read and the stored pixels per inch
// equal the screen's. A missing value reads as 0, which doesn't match 96.
void TestSettings::applyGeometry_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("apply");

    const QByteArray at96("ShowCmd=3\nPixelsPerInch=96\nNormPos=0,0,640,480\n");
    QTest::newRow("same dpi") << at96 << 96 << true;
    QTest::newRow("other dpi") << at96 << 120 << false;
    QTest::newRow("dpi missing") << QByteArray("ShowCmd=3\nNormPos=0,0,640,480\n") << 96 << false;
    QTest::newRow("rectangle garbled") << QByteArray("ShowCmd=3\nPixelsPerInch=96\nNormPos=0,0\n") << 96 << false;
}

void TestSettings::applyGeometry()
{
    QFETCH(QByteArray, section);
    QFETCH(int, screen);
    QFETCH(bool, apply);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, "[fmDisks]\n" + section);
    const auto p = s.readPlacement(QStringLiteral("fmDisks"));
    QVERIFY(p.has_value());
    // The show state is there whether or not the geometry applies.
    QCOMPARE(p->showCmd, int(WindowPlacement::ShowMaximized));
    QCOMPARE(TSettings::shouldApplyGeometry(*p, screen), apply);
}

// The settings path lies in a folder that doesn't exist yet. A missing file is no error: load
// succeeds and reads give their defaults. The save creates the folder and writes only what was
// set.
void TestSettings::missingFileGivesEmptySettings()
{
    test::TestEnv env;
    const QString path = env.settingsFile();
    QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    TSettings s;
    QVERIFY(s.load(path));
    QVERIFY(s.errorString().isEmpty());
    QVERIFY(s.sections().isEmpty());
    QCOMPARE(s.readValue(QStringLiteral("fmDisks\\Lang"), QString()), QVariant(QString()));
    QCOMPARE(s.readValue(QStringLiteral("fmExport\\ExportItem\\FieldSort"), 3), QVariant(3));
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Base"), QStringLiteral("films.rnk")));
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(path), QByteArray("[fmDisks]\nBase=films.rnk\n"));
}

// Rows cover a file with no write bits, a file only its owner can read, and a writable file in a
// folder with no write bits; every row must load as read-only.
void TestSettings::readOnlyFileNeverWritten_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");

    QTest::newRow("file without write bits") << 0444 << 0755;
    QTest::newRow("file readable by owner only") << 0400 << 0755;
    QTest::newRow("folder without write bits") << 0644 << 0555;
}

void TestSettings::readOnlyFileNeverWritten()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("conf"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/reelnook.ini");
    const QByteArray before("[fmDisks]\nLang=ru\n");
    writeFile(path, before);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    TSettings s;
    QVERIFY(s.load(path));
    QCOMPARE(s.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), QStringLiteral("ru"));
    QVERIFY(s.isReadOnly());
    // Writes still succeed in memory; only the save refuses.
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("en")));
    // Results are taken first and permissions restored before any check, since a failed check
    // returns at once and would leave the folder without write bits for `QTemporaryDir` to remove.
    const TSettings::SaveResult result = s.save();
    const QString error = s.errorString();
    const QStringList entries = folderEntries(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0644);

    QCOMPARE(result, TSettings::SaveResult::ReadOnly);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), before);
    // No temporary file may be left beside the settings file.
    QCOMPARE(entries, QStringList({QStringLiteral("reelnook.ini")}));
}

// The save goes through the link: the link stays a link, the real file gets the new bytes and
// keeps mode 0600, and no other entry appears.
void TestSettings::saveKeepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("reelnook.ini"));
    writeFile(real, "[fmDisks]\nLang=ru\n");
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    QVERIFY(QFile::link(real, link));

    TSettings s;
    QVERIFY(s.load(link));
    QVERIFY(!s.isReadOnly());
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("ua")));
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("[fmDisks]\nLang=ua\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(folderEntries(dir.path()), QStringList({QStringLiteral("real.ini"), QStringLiteral("reelnook.ini")}));
}

void TestSettings::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    const QByteArray before("[fmDisks]\nLang=ru\nBase=home.rnk\n");
    writeFile(path, before);
    TSettings s;
    QVERIFY(s.load(path));
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("en")));
    // The 256 KiB value pushes the new file past the 64 KiB limit set below.
    QVERIFY(s.writeString(QStringLiteral("fmInfo"), QStringLiteral("Big"), QString(256 * 1024, QLatin1Char('x'))));

    TSettings::SaveResult result;
    QString error;
    {
        // The new file cannot grow past 64 KiB: the write fails part way, as on a full disk.
        FileSizeLimit limit(64 * 1024);
        if (!limit.active())
            QSKIP("cannot lower the file size limit here");
        result = s.save();
        error = s.errorString();
    }
    QCOMPARE(result, TSettings::SaveResult::Failed);
    QVERIFY(!error.isEmpty());
    // The old file keeps its bytes, and no partly written file is left in the folder.
    QCOMPARE(readFile(path), before);
    QCOMPARE(folderEntries(dir.path()), QStringList({QStringLiteral("reelnook.ini")}));

    // With room again the same settings are saved.
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    // The failed save kept the changes in memory, so a fresh object reads both the new language
    // and the 256 KiB value.
    TSettings t;
    QVERIFY(t.load(path));
    QCOMPARE(t.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), QStringLiteral("en"));
    QCOMPARE(t.readString(QStringLiteral("fmInfo"), QStringLiteral("Big")).size(), 256 * 1024);
}

void TestSettings::tooLargeToSaveKeepsOldFile()
{
    // A file the next start would refuse to read is not written.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    const QByteArray before("[fmDisks]\nLang=ru\n");
    writeFile(path, before);
    TSettings s;
    QVERIFY(s.load(path));
    // The value alone is `MaxFileSize` characters, so with its section and key the file would pass
    // `MaxFileSize`, and the save fails without touching the old file.
    QVERIFY(s.writeString(QStringLiteral("fmInfo"), QStringLiteral("Big"),
                          QString(TSettings::MaxFileSize, QLatin1Char('x'))));
    QCOMPARE(s.save(), TSettings::SaveResult::Failed);
    QVERIFY(!s.errorString().isEmpty());
    QCOMPARE(readFile(path), before);
}

void TestSettings::brokenInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("written");

    // A line without = is dropped, and the lines around it are kept.
    QTest::newRow("line without =") << QByteArray("[a]\nx=1\njunk\ny=2\n") << QByteArray("[a]\nx=1\ny=2\n");
    // A header without ] is dropped along with the entries under it, so y=2 is lost until the next
    // good header.
    QTest::newRow("header without ]") << QByteArray("[a]\nx=1\n[b\ny=2\n[c]\nz=3\n")
                                      << QByteArray("[a]\nx=1\n\n[c]\nz=3\n");
    QTest::newRow("lone [") << QByteArray("[\nx=1\n[a]\ny=2\n") << QByteArray("[a]\ny=2\n");
    // Entries before any header belong to an unnamed section, which is written first and without a
    // header.
    QTest::newRow("entries before any section") << QByteArray("top=1\n[a]\nx=1\n") << QByteArray("top=1\n\n[a]\nx=1\n");
    // [] names that same unnamed section, so k=1 moves to the top of the file.
    QTest::newRow("empty section name") << QByteArray("[a]\nx=1\n[]\nk=1\n") << QByteArray("k=1\n\n[a]\nx=1\n");
    QTest::newRow("unknown sections kept") << QByteArray("[Other\\Thing]\nk=v\n[fmDisks]\nLang=ru\n")
                                           << QByteArray("[Other\\Thing]\nk=v\n\n[fmDisks]\nLang=ru\n");
    // A key that is empty, even after trimming, drops its line.
    QTest::newRow("empty key") << QByteArray("[a]\n=v\n  =w\nx=1\n") << QByteArray("[a]\nx=1\n");
    // Keys match without regard to case, and the first one read wins.
    QTest::newRow("key twice, first counts") << QByteArray("[a]\nx=1\nX=2\n") << QByteArray("[a]\nx=1\n");
    // A repeated section is merged into the first, under the first spelling: z=3 is added and the
    // later x=9 is ignored.
    QTest::newRow("section twice, merged")
        << QByteArray("[a]\nx=1\n[b]\ny=2\n[A]\nz=3\nx=9\n") << QByteArray("[a]\nx=1\nz=3\n\n[b]\ny=2\n");
    // Lines may end in CR LF on read; the save uses LF.
    QTest::newRow("CR LF") << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n") << QByteArray("[a]\nx=1\n\n[b]\ny=2\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[a]\nx=1\n") << QByteArray("[a]\nx=1\n");
    // Spaces around section and key names are trimmed, while a value keeps everything after the
    // first =.
    QTest::newRow("spaces around names") << QByteArray("  [ a ]  \n  x  =1\n") << QByteArray("[a]\nx=1\n");
    QTest::newRow("value keeps spaces and =") << QByteArray("[a]\nx= 1 = 2 \n") << QByteArray("[a]\nx= 1 = 2 \n");
    QTest::newRow("text after ]") << QByteArray("[a] ; main window\nx=1\n") << QByteArray("[a]\nx=1\n");
    QTest::newRow("no final line end") << QByteArray("[a]\nx=1") << QByteArray("[a]\nx=1\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // Blank lines and lines of only ;, ] or spaces hold nothing, and an empty file is saved.
    QTest::newRow("only junk") << QByteArray("\n\n;;;\n]]]\n   \n") << QByteArray();
    // A section with no entries is kept as a bare header.
    QTest::newRow("section without entries") << QByteArray("[a]\n[b]\nx=1\n") << QByteArray("[a]\n\n[b]\nx=1\n");
    QTest::newRow("NUL bytes in a value")
        << QByteArrayLiteral("[a]\nx=1\0\0\ny=2\n") << QByteArrayLiteral("[a]\nx=1\0\0\ny=2\n");
}

void TestSettings::brokenInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    TSettings s;
    loadBytes(s, dir, input);
    // None of these inputs counts as an error.
    QVERIFY(s.errorString().isEmpty());
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(s.fileName()), written);
}

void TestSettings::hugeValue()
{
    QTemporaryDir dir;
    const QByteArray big(10 * 1024 * 1024, 'v');
    TSettings s;
    // A 10 MiB value between ordinary entries must not disturb its neighbours in either section.
    loadBytes(s, dir, "[a]\nx=1\nbig=" + big + "\ny=2\n[b]\nz=3\n");
    QCOMPARE(s.readString(QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("1"));
    QCOMPARE(s.readString(QStringLiteral("a"), QStringLiteral("y")), QStringLiteral("2"));
    QCOMPARE(s.readString(QStringLiteral("b"), QStringLiteral("z")), QStringLiteral("3"));
    QCOMPARE(s.readString(QStringLiteral("a"), QStringLiteral("big")).toLatin1(), big);
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(s.fileName()), "[a]\nx=1\nbig=" + big + "\ny=2\n\n[b]\nz=3\n");
}

void TestSettings::oversizeFileNeitherReadNorWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    QByteArray content("[fmDisks]\nLang=ru\nPad=");
    // Pads so that the 22-byte head plus padding is exactly `MaxFileSize` + 1 bytes.
    content += QByteArray(TSettings::MaxFileSize + 1 - content.size(), 'p');
    writeFile(path, content);

    TSettings s;
    // An oversize file is refused whole: nothing is loaded and reads give defaults.
    QVERIFY(!s.load(path));
    QVERIFY(!s.errorString().isEmpty());
    QVERIFY(s.sections().isEmpty());
    QCOMPARE(s.readValue(QStringLiteral("fmDisks\\Lang"), QString()), QVariant(QString()));
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("en")));
    // Refused, unlike Failed, means the save never tries: a file that wasn't read is not
    // overwritten.
    QCOMPARE(s.save(), TSettings::SaveResult::Refused);
    QVERIFY(!s.errorString().isEmpty());
    QVERIFY(readFile(path) == content);

    // One byte less is read.
    content.chop(1);
    writeFile(path, content);
    // A file of exactly `MaxFileSize` bytes loads, here into the same object.
    QVERIFY(s.load(path));
    QCOMPARE(s.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), QStringLiteral("ru"));
}

void TestSettings::notAFileNeitherReadNorWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reelnook.ini"));
    // The settings path is a folder with an entry in it, so load fails, the save is refused, and
    // the folder keeps its entry.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    TSettings s;
    QVERIFY(!s.load(path));
    QVERIFY(!s.errorString().isEmpty());
    QVERIFY(s.writeValue(QStringLiteral("fmDisks\\Lang"), QStringLiteral("en")));
    QCOMPARE(s.save(), TSettings::SaveResult::Refused);
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(folderEntries(path), QStringList({QStringLiteral("inside")}));
}

void TestSettings::binaryInput()
{
    QTemporaryDir dir;
    // 64 KiB of random bytes from a fixed seed, the same each run. The noise may hold NULs, line
    // ends, brackets and = signs that form lines of any kind.
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator gen(20240611);
    for (char& c : noise)
        c = char(gen.bounded(256));
    // The name and last values hold bytes that are not valid UTF-8, and the sections on both sides
    // of the noise must still parse.
    const QByteArray input = "[before]\nk=1\nname=caf\xE9 cr\xC3\n" + noise + "\n[after]\nk=2\nlast=\xFF\xFE\n";
    TSettings s;
    loadBytes(s, dir, input);
    QVERIFY(s.errorString().isEmpty());
    QCOMPARE(s.readString(QStringLiteral("before"), QStringLiteral("k")), QStringLiteral("1"));
    QCOMPARE(s.readString(QStringLiteral("after"), QStringLiteral("k")), QStringLiteral("2"));
    // Bytes that are not UTF-8 read as replacement characters, each spoiling only its own value.
    QCOMPARE(s.readString(QStringLiteral("before"), QStringLiteral("name")), QStringLiteral("caf\uFFFD cr\uFFFD"));
    QCOMPARE(s.readString(QStringLiteral("after"), QStringLiteral("last")), QStringLiteral("\uFFFD\uFFFD"));

    // Saved and loaded again, every section, key and text must come back the same.
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    TSettings t;
    QVERIFY(t.load(s.fileName()));
    QCOMPARE(t.sections(), s.sections());
    for (const QString& section : s.sections()) {
        QCOMPARE(t.keys(section), s.keys(section));
        for (const QString& key : s.keys(section))
            QCOMPARE(t.readString(section, key), s.readString(section, key));
    }
    QCOMPARE(t.readString(QStringLiteral("after"), QStringLiteral("k")), QStringLiteral("2"));
}

// The same input runs with LF and with CR LF line ends.
void TestSettings::foreignBytesKept_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

// Paths another program wrote in Latin-1 are not UTF-8. Whatever the program leaves as it was, or writes
// back with the text it read, keeps its bytes; only what it changes is written anew.
void TestSettings::foreignBytesKept()
{
    QFETCH(QByteArray, lineEnd);
    QTemporaryDir dir;
    QByteArray input = "[fmDisks]\nBase=caf\xE9.rnk\nLang=ru\n"
                       "[Paths]\nImages=/home/j\xF6rg/Bilder\nExport=/tmp/\xE9t\xE9\nVideo=/m\xFCnchen\n"
                       "[Se\xE7\xE3o]\nch\xE4ve=v\xE4lue \n";
    // Every line end is replaced, so the CR LF row uses CR LF throughout; the saved file has LF
    // either way.
    input.replace("\n", lineEnd);
    TSettings s;
    loadBytes(s, dir, input);
    const QString images = s.readString(QStringLiteral("Paths"), QStringLiteral("Images"));
    // The foreign byte reads as the replacement character.
    QCOMPARE(images, QStringLiteral("/home/j\uFFFDrg/Bilder"));

    QVERIFY(s.writeString(QStringLiteral("fmDisks"), QStringLiteral("Lang"), QStringLiteral("ua")));
    QVERIFY(s.writeString(QStringLiteral("fmDisks"), QStringLiteral("Width"), QStringLiteral("3")));
    // Writing back the text just read, even under other spelling, keeps the file's bytes and
    // spelling. Export changes, so it is written as UTF-8. Width is added to fmDisks. Video and
    // the section with a foreign name stay as they were.
    QVERIFY(s.writeString(QStringLiteral("PATHS"), QStringLiteral("images"), images));
    QVERIFY(s.writeString(QStringLiteral("Paths"), QStringLiteral("Export"), QStringLiteral("/tmp/été")));
    QCOMPARE(s.save(), TSettings::SaveResult::Saved);
    QCOMPARE(readFile(s.fileName()), QByteArray("[fmDisks]\nBase=caf\xE9.rnk\nLang=ua\nWidth=3\n\n"
                                                "[Paths]\nImages=/home/j\xF6rg/Bilder\nExport=/tmp/\xC3\xA9t\xC3\xA9\n"
                                                "Video=/m\xFCnchen\n\n"
                                                "[Se\xE7\xE3o]\nch\xE4ve=v\xE4lue \n"));

    // Read again, the kept bytes give the same texts as the first time.
    TSettings t;
    QVERIFY(t.load(s.fileName()));
    QCOMPARE(t.sections(), s.sections());
    for (const QString& section : s.sections())
        for (const QString& key : s.keys(section))
            QCOMPARE(t.readString(section, key), s.readString(section, key));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
