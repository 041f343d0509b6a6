// The printouts, written as PDF and read back with pdftotext -bbox: each text stands in its box.
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "print/reports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace reelnook;
using namespace reelnook::test;

namespace {

const QDate kPrinted(2026, 3, 5);
constexpr qreal kPt = 0.75;   // points per template unit
constexpr qreal kSlack = 1.5; // points a glyph's box may stand out of its text box

struct Word
{
    int page;
    QString text;
    QRectF box; // points from the page's top left
};

// The words of a PDF with their boxes, as pdftotext -bbox reads them.
struct PdfWords
{
    int pages = 0;
    QList<Word> words;

    QList<Word> onPage(int page) const
    {
        QList<Word> out;
        for (const Word& w : words)
            if (w.page == page)
                out << w;
        return out;
    }
    QStringList texts(int page) const
    {
        QStringList out;
        for (const Word& w : onPage(page))
            out << w.text;
        return out;
    }
};

// Runs pdftotext with "-" as its output so the XHTML with word boxes comes on standard output, and
// waits up to a minute for it.
PdfWords readPdf(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    PdfWords out;
    // A process that does not start, does not finish in time or exits non-zero leaves no words and
    // pages at -1, so every QCOMPARE of the page count against a real number fails.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("pdftotext failed: %s", p.readAllStandardError().constData());
        out.pages = -1;
        return out;
    }
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each page element raises the count before its words are read, so the first page is 1 and
        // every word carries the number of the page it follows.
        if (xml.name() == QLatin1String("page")) {
            ++out.pages;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            // The two corners give a rectangle in points from the page's top left, the same frame
            // that onPage() yields for a template box.
            const QPointF min(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble());
            const QPointF max(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble());
            // readElementText() consumes the element's text, so the loop resumes after the closing
            // tag of the word.
            out.words << Word{out.pages, xml.readElementText(), QRectF(min, max)};
        }
    }
    return out;
}

// A box of the template (units, relative to its band's top) on the PDF page (points).
QRectF onPage(const TPreparedReport& report, const QRectF& box, qreal bandTop)
{
    // Template boxes are measured from the printable area, so the page margins, taken in points,
    // are added after scaling. Example: box {135, 175, 58, 31} on band top 0 becomes (left margin
    // + 101.25, top margin + 131.25, 43.5, 23.25).
    const QMarginsF m = report.pageLayout().margins(QPageLayout::Point);
    // The band top and the box's y are both in units, so they are summed before the one scaling by
    // kPt.
    return QRectF(m.left() + box.x() * kPt, m.top() + (bandTop + box.y()) * kPt, box.width() * kPt, box.height() * kPt);
}

// Chooses which gap checkBox compares for each line: the left gap, the right gap, or the two
// against each other.
enum class Align { Left, Centre, Right };

// What one text box shows: its words, each line's words joined by blanks, and where it stands.
struct Expected
{
    QString text; // lines separated by "\n"
    QRectF box;   // units, relative to the band
    // Units from the top of the printable area, added to box.y by onPage().
    qreal bandTop;
    Align align;
};

// Takes the words of expected.text out of words (in reading order) and checks that they stand inside
// their box, in the expected number of lines, aligned as designed.
void checkBox(const TPreparedReport& report, QList<Word>& words, const Expected& expected)
{
    // allowed widens the box by kSlack on every side; the alignment gaps below are still measured
    // from the unwidened box.
    const QRectF box = onPage(report, expected.box, expected.bandTop);
    const QRectF allowed = box.adjusted(-kSlack, -kSlack, kSlack, kSlack);
    // An empty expected text yields one empty line, which matches no word and is skipped, so such
    // a box only asserts that nothing of it is printed.
    const QStringList lines = expected.text.split(QLatin1Char('\n'));
    // Starts below any real top, so the first line always passes the "below the line before"
    // check.
    qreal lastTop = -1;
    for (const QString& line : lines) {
        QList<Word> lineWords;
        // Splitting on blanks mirrors how pdftotext cuts words: "Drama, Comedy" is looked for as
        // "Drama," and "Comedy".
        for (const QString& text : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Takes the first word in reading order with this text inside the box and removes it,
            // so one printed word cannot satisfy two boxes and checkPage sees only what no box
            // claimed.
            auto it = std::find_if(words.begin(), words.end(),
                                   [&](const Word& w) { return w.text == text && allowed.contains(w.box); });
            // On failure QVERIFY2 returns from checkBox only; callers look at
            // QTest::currentTestFailed() to stop.
            QVERIFY2(it != words.end(),
                     qPrintable(QStringLiteral("\"%1\" of \"%2\" not inside its box").arg(text, expected.text)));
            lineWords << *it;
            words.erase(it);
        }
        if (lineWords.isEmpty())
            continue;
        // All words of a line must have tops within 0.5 points of the first word's top to count as
        // one line.
        const qreal top = lineWords.first().box.top();
        for (const Word& w : lineWords)
            QVERIFY2(qAbs(w.box.top() - top) < 0.5, qPrintable(QStringLiteral("\"%1\" is not one line").arg(line)));
        // Strictly greater, so the lines of a wrapped text must appear top to bottom in the
        // expected order.
        QVERIFY2(top > lastTop, qPrintable(QStringLiteral("\"%1\" is not below the line before it").arg(line)));
        lastTop = top;
        // Gaps between the box edges and the line's outer words. Example: a 40-point line centred
        // in a 100-point box leaves 30 on each side, and the difference must stay under 2 points.
        const qreal left = lineWords.first().box.left() - box.left();
        const qreal right = box.right() - lineWords.last().box.right();
        switch (expected.align) {
        case Align::Left:
            QVERIFY2(left < 2, qPrintable(QStringLiteral("\"%1\" is not left-aligned (%2)").arg(line).arg(left)));
            break;
        case Align::Right:
            QVERIFY2(right < 2, qPrintable(QStringLiteral("\"%1\" is not right-aligned (%2)").arg(line).arg(right)));
            break;
        case Align::Centre:
            QVERIFY2(qAbs(left - right) < 2,
                     qPrintable(QStringLiteral("\"%1\" is not centred (%2, %3)").arg(line).arg(left).arg(right)));
            break;
        }
    }
}

// Checks every expected box of a page and that the page shows nothing else.
void checkPage(const TPreparedReport& report, const PdfWords& pdf, int page, const QList<Expected>& expected)
{
    // A copy of the page's words that checkBox consumes box by box.
    QList<Word> words = pdf.onPage(page);
    for (const Expected& e : expected) {
        checkBox(report, words, e);
        // Stops at the first failed box, because the failure inside checkBox returned from that
        // call only.
        if (QTest::currentTestFailed())
            return;
    }
    // Whatever no box took is extra text on the page, so duplicated or stray texts fail the test
    // as well.
    QStringList rest;
    for (const Word& w : words)
        rest << w.text;
    QVERIFY2(rest.isEmpty(), qPrintable(QStringLiteral("page %1 shows more: %2").arg(page).arg(rest.join(u' '))));
}

// A catalogue filled by statements, opened in a data module.
struct Catalogue
{
    // Declared before dm, so dm is destroyed first and env after it.
    TestEnv env;
    QString path;
    TdmSource dm;

    explicit Catalogue(const QStringList& statements)
    {
        path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            for (const QString& sql : statements)
                db.exec(sql);
        }
        dm.openCatalogue(path);
    }
};

QString date()
{
    // Same locale and date as the Prepare* calls get, so the expected text is what the report
    // prints.
    return QLocale::c().toString(kPrinted, QLocale::ShortFormat);
}

// Writes the report and reads it back.
PdfWords written(const TPreparedReport& report, const QTemporaryDir& dir, const QString& name)
{
    // Every test writes into the one temporary folder; the file name keeps the tests' files apart,
    // and data rows of one test overwrite each other's file.
    const QString file = dir.filePath(name);
    report.writePdf(file, name);
    return readPdf(file);
}

// Band tops of the cover: the title at 0 (and on every later page its copy), movie row k (from 0) at
// 237 + 30 k, the page footer at 756 - 296. A row's genres stay within its band.
constexpr qreal kCoverRow = 237, kCoverRowHeight = 30, kCoverFooter = 460;

// The six texts of the cover's title band and page footer; every page of a long cover repeats
// them.
QList<Expected> coverHead(const QString& number, const QString& name, const QString& type, const QString& category,
                          const QString& firm)
{
    // Number, type, date and name stand in the title band at 0; category and firm stand in the
    // page footer band.
    return {{number, {135, 175, 58, 31}, 0, Align::Centre},
            {type, {162, 105, 144, 18}, 0, Align::Centre},
            {date(), {404, 129, 96, 18}, 0, Align::Right},
            {name, {214, 151, 289, 78}, 0, Align::Centre},
            {category, {110, 1, 188, 20}, kCoverFooter, Align::Left},
            {firm, {290, 26, 144, 18}, kCoverFooter, Align::Centre}};
}

QList<Expected> coverRow(int k, const QString& title, const QString& time, const QString& genres)
{
    // Example: row k = 2 starts at 237 + 60 = 297 and shows the number "3."; its genres box runs
    // from 18 to 30, the row's full height.
    const qreal top = kCoverRow + k * kCoverRowHeight;
    return {{QStringLiteral("%1.").arg(k + 1), {118, 1, 16, 18}, top, Align::Left},
            {title, {137, 1, 316, 18}, top, Align::Left},
            {time, {454, 1, 38, 18}, top, Align::Left},
            {genres, {149, 18, 306, 12}, top, Align::Right}};
}

// The list of disks: title 40, heading 25, movie line 19, page footer at 1064 - 27.
constexpr qreal kListTitle = 40, kListHeading = 25, kListRow = 19, kListFooter = 1037;

QList<Expected> listHeading(qreal top, const QString& number, const QString& type, const QString& name,
                            const QString& category)
{
    // All four boxes start 6 units into the 25-unit heading band.
    return {{number, {35, 6, 36, 18}, top, Align::Left},
            {type, {77, 6, 86, 18}, top, Align::Centre},
            {name, {166, 6, 422, 18}, top, Align::Centre},
            {category, {594, 6, 126, 18}, top, Align::Right}};
}

QList<Expected> listRow(qreal top, const QString& title, const QString& genres, const QString& time)
{
    // The three boxes lie side by side across the line: 36 to 432, 432 to 648 and 648 to 720
    // units.
    return {{title, {36, 0, 396, 17}, top, Align::Left},
            {genres, {432, 0, 216, 17}, top, Align::Right},
            {time, {648, 0, 72, 17}, top, Align::Right}};
}

QList<Expected> listPageFrame(int page)
{
    QList<Expected> out;
    // Only the first page has the title and the date; every page has its number centred in the
    // footer.
    if (page == 1)
        out << Expected{QStringLiteral("LIST DISKS"), {270, 6, 198, 22}, 0, Align::Centre}
            << Expected{date(), {620, 18, 108, 20}, 0, Align::Centre};
    out << Expected{QString::number(page), {324, 10, 108, 15}, kListFooter, Align::Centre};
    return out;
}

// Counts Line items in the prepared pages rather than in the PDF, since a drawn line carries no
// words for pdftotext.
int countLines(const TPreparedReport& report)
{
    int n = 0;
    for (int p = 0; p < report.pageCount(); ++p)
        for (const auto& placed : report.page(p).items)
            n += placed.item.kind == TReportItem::Kind::Line ? 1 : 0;
    return n;
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coverPlacesEveryText();
    void coverOfDiskWithoutMovies();
    void coverNameWrapsInsideItsBox_data();
    void coverNameWrapsInsideItsBox();
    void coverRowsFlowOntoNextPage_data();
    void coverRowsFlowOntoNextPage();
    void listHeadingPerDiskIdentity();
    void listOfEmptyCatalogue();
    void listNumbersItsPages();
    void cliWritesReports_data();
    void cliWritesReports();

private:
    // One folder for the whole test case; each test names its own file in it.
    QTemporaryDir m_dir;
};

void TestPrint::initTestCase()
{
    // Without pdftotext nothing can be read back, so the whole case fails here at once.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed: scripts/install-deps.sh installs it");
    // The designed fonts map to a metric-compatible one the machine has.
    QCOMPARE(reportFontFamily(QStringLiteral("Times New Roman Cyr")), QStringLiteral("Liberation Serif"));
    QCOMPARE(reportFontFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
}

void TestPrint::coverPlacesEveryText()
{
    // The movies come in file-name order, not in title order; the second has no time and no genres.
    Catalogue c({QStringLiteral("INSERT INTO Disks (Id, Number, Name, TypeDisk, Category, Firm) "
                                "VALUES (4, 7, 'Holidays', 'DVD', 'Movies', 'TDK')"),
                 QStringLiteral("INSERT INTO Films (IdDisk, NameMain, FileName, Genres, LengthFilm) VALUES "
                                "(4, 'Zeta', 'a.avi', 'Drama, Comedy', '01:32:00'), "
                                "(4, 'Alpha', 'b.avi', NULL, NULL), "
                                "(4, 'Omega', 'c.avi', 'War', '00:05:59')")});
    // The cover is asked for by the disk's Id, 4, not by its Number, 7.
    const TPreparedReport report = PrepareCover(c.dm, 4, kPrinted, QLocale::c());
    QCOMPARE(report.pageCount(), 1);
    const PdfWords pdf = written(report, m_dir, QStringLiteral("cover.pdf"));
    QCOMPARE(pdf.pages, 1);
    QList<Expected> expected = coverHead(QStringLiteral("7"), QStringLiteral("Holidays"), QStringLiteral("DVD"),
                                         QStringLiteral("Movies"), QStringLiteral("TDK"));
    // Times print as hours and minutes with the seconds dropped: "01:32:00" gives "1:32",
    // "00:05:59" gives "0:05", not rounded up.
    expected << coverRow(0, QStringLiteral("Zeta"), QStringLiteral("1:32"), QStringLiteral("Drama, Comedy"))
             << coverRow(1, QStringLiteral("Alpha"), QString(), QString())
             << coverRow(2, QStringLiteral("Omega"), QStringLiteral("0:05"), QStringLiteral("War"));
    checkPage(report, pdf, 1, expected);

    // The texts are set in the metric-compatible serif, embedded in the file.
    QProcess fonts;
    // The regular face is matched with a trailing blank, so "LiberationSerif-Bold" alone cannot
    // satisfy both conditions.
    fonts.start(QStringLiteral("pdffonts"), {m_dir.filePath(QStringLiteral("cover.pdf"))});
    QVERIFY(fonts.waitForFinished(60000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    QVERIFY2(list.contains(QLatin1String("LiberationSerif-Bold")) && list.contains(QLatin1String("LiberationSerif ")),
             qPrintable(list));
}

void TestPrint::coverOfDiskWithoutMovies()
{
    Catalogue c({QStringLiteral("INSERT INTO Disks (Id, Number, Name, TypeDisk, Category, Firm) "
                                "VALUES (1, 12, 'Empty', 'CD', 'Series', 'Maxell')")});
    const TPreparedReport report = PrepareCover(c.dm, 1, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("empty-cover.pdf"));
    QCOMPARE(pdf.pages, 1);
    QList<Expected> expected = coverHead(QStringLiteral("12"), QStringLiteral("Empty"), QStringLiteral("CD"),
                                         QStringLiteral("Series"), QStringLiteral("Maxell"));
    // A disk without movies still prints one row with its number "1." and nothing else.
    expected << coverRow(0, QString(), QString(), QString());
    checkPage(report, pdf, 1, expected);
}

void TestPrint::coverNameWrapsInsideItsBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lines"); // as the box shows them

    QTest::newRow("one line") << QStringLiteral("Summer 2004") << QStringLiteral("Summer 2004");
    QTest::newRow("wrapped at words") << QStringLiteral("The collected films of a very long summer holiday")
                                      << QStringLiteral("The collected films of a very\nlong summer holiday");
    QTest::newRow("more than the box holds")
        << QStringLiteral("One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                          "sixteen")
        << QStringLiteral("One two three four five six\nseven eight nine ten eleven\ntwelve thirteen fourteen \u2026");
}

void TestPrint::coverNameWrapsInsideItsBox()
{
    QFETCH(QString, name);
    QFETCH(QString, lines);
    QString quoted = name;
    // Single quotes are doubled so the name can sit inside the SQL string literal.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    Catalogue c({QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, '%1')").arg(quoted)});
    const TPreparedReport report = PrepareCover(c.dm, 1, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("name.pdf"));
    QList<Word> words = pdf.onPage(1);
    // Only the name's box is checked; the rest of the page is not compared here.
    checkBox(report, words, {lines, {214, 151, 289, 78}, 0, Align::Centre});
    // The lines stand centred in the box's height too.
    const QRectF box = onPage(report, {214, 151, 289, 78}, 0);
    QList<Word> all = pdf.onPage(1);
    // Start values that any word's top and bottom replace at once.
    qreal top = 1e9, bottom = -1e9;
    // The ellipsis that ends a cut name is a word of its own and counts in the height like the
    // others.
    for (const QString& text : QString(lines).replace(QLatin1Char('\n'), QLatin1Char(' ')).split(QLatin1Char(' '))) {
        for (const Word& w : all)
            if (w.text == text && box.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(w.box)) {
                top = qMin(top, w.box.top());
                bottom = qMax(bottom, w.box.bottom());
            }
    }
    // The gap above the highest word and below the lowest may differ by less than 3 points.
    QVERIFY2(qAbs((top - box.top()) - (box.bottom() - bottom)) < 3,
             qPrintable(QStringLiteral("not centred vertically: %1 above, %2 below")
                            .arg(top - box.top())
                            .arg(box.bottom() - bottom)));
}

void TestPrint::coverRowsFlowOntoNextPage_data()
{
    QTest::addColumn<int>("movies");
    QTest::addColumn<int>("pages");
    // Seven rows fit between the title and the page footer; the empty closing band after them does not
    // start a page of its own.
    QTest::newRow("seven") << 7 << 1;
    // The eighth starts the second page, which has the disk's data and the page footer again. The tenth
    // row's number is set smaller to fit its box.
    QTest::newRow("ten") << 10 << 2;
    // A long cover: every page has the sleeve and the disk's data.
    QTest::newRow("twenty-five") << 25 << 4;
}

void TestPrint::coverRowsFlowOntoNextPage()
{
    QFETCH(int, movies);
    QFETCH(int, pages);
    QStringList statements{QStringLiteral("INSERT INTO Disks (Id, Number, Name, Category, Firm) "
                                          "VALUES (1, 1, 'Many', 'Movies', 'TDK')")};
    // File names are zero-padded to two digits, so file-name order is the numeric order: f02 sorts
    // before f10, where f2 would sort after it.
    for (int i = 1; i <= movies; ++i)
        statements << QStringLiteral("INSERT INTO Films (IdDisk, NameMain, FileName) VALUES (1, 'Movie%1', 'f%2')")
                          .arg(i)
                          .arg(i, 2, 10, QLatin1Char('0'));
    Catalogue c(statements);
    const TPreparedReport report = PrepareCover(c.dm, 1, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("long-cover.pdf"));
    QCOMPARE(pdf.pages, pages);
    QList<Expected> first = coverHead(QStringLiteral("1"), QStringLiteral("Many"), QString(), QStringLiteral("Movies"),
                                      QStringLiteral("TDK"));
    // Seven rows fit on a page, as the data rows state.
    constexpr int perPage = 7;
    for (int page = 1; page <= pages; ++page) {
        QList<Expected> expected = coverHead(QStringLiteral("1"), QStringLiteral("Many"), QString(),
                                             QStringLiteral("Movies"), QStringLiteral("TDK"));
        // Example: page 2 holds rows 7 to 13; k restarts at 0, so their tops repeat from 237 while
        // their numbers run on from "8.".
        const int firstRow = (page - 1) * perPage;
        for (int k = 0; k < perPage && firstRow + k < movies; ++k)
            for (const Expected& e : coverRow(k, QStringLiteral("Movie%1").arg(firstRow + k + 1), QString(), QString()))
                expected << (e.text.endsWith(QLatin1Char('.')) ? Expected{QStringLiteral("%1.").arg(firstRow + k + 1), e.box,
                                                                          e.bandTop, e.align}
                                                               : e);
        checkPage(report, pdf, page, expected);
        if (QTest::currentTestFailed())
            return;
        // The sleeve's outline first, behind everything on the page.
        QCOMPARE(report.page(page - 1).items.first().item.kind, TReportItem::Kind::Picture);
    }
}

void TestPrint::listHeadingPerDiskIdentity()
{
    // Two disks share the number 5; disk 3 has no movies and prints one empty movie line.
    Catalogue c({QStringLiteral("INSERT INTO Disks (Id, Number, Name, TypeDisk, Category) VALUES "
                                "(1, 5, 'Left', 'DVD', 'Movies'), (2, 3, 'Lonely', 'CD', 'Series'), "
                                "(3, 5, 'Right', 'CD', 'Cartoons')"),
                 QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Genres, LengthFilm) VALUES "
                                "(1, 'First', 'Drama', '02:05:00'), (3, 'Second', NULL, NULL), "
                                "(1, 'Third', 'War, History', '00:45:00')")});
    // Disks come in Number order: "Lonely" (3) first, then the two disks numbered 5 in Id order,
    // each under its own heading.
    const TPreparedReport report = PrepareReportDisks(c.dm, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("list.pdf"));
    QCOMPARE(pdf.pages, 1);
    // Tops in units from the printable area; the first page's title band takes the first 40.
    qreal y = kListTitle;
    QList<Expected> expected = listPageFrame(1);
    expected << listHeading(y, QStringLiteral("3"), QStringLiteral("CD"), QStringLiteral("Lonely"),
                            QStringLiteral("Series"));
    // Example: the second heading stands at 40 + 25 + 19 = 84.
    y += kListHeading + kListRow; // the empty movie line
    expected << listHeading(y, QStringLiteral("5"), QStringLiteral("DVD"), QStringLiteral("Left"),
                            QStringLiteral("Movies"));
    y += kListHeading;
    // Movies of a disk follow in insertion order here: "First" before "Third".
    expected << listRow(y, QStringLiteral("First"), QStringLiteral("Drama"), QStringLiteral("2:05"));
    y += kListRow;
    expected << listRow(y, QStringLiteral("Third"), QStringLiteral("War, History"), QStringLiteral("0:45"));
    y += kListRow;
    expected << listHeading(y, QStringLiteral("5"), QStringLiteral("CD"), QStringLiteral("Right"),
                            QStringLiteral("Cartoons"));
    y += kListHeading;
    expected << listRow(y, QStringLiteral("Second"), QString(), QString());
    checkPage(report, pdf, 1, expected);
    // The closing line once, after the last movie line.
    QCOMPARE(countLines(report), 1);
    for (const auto& placed : report.page(0).items)
        if (placed.item.kind == TReportItem::Kind::Line)
            QCOMPARE(placed.item.box.top(), y + kListRow + 2);
}

void TestPrint::listOfEmptyCatalogue()
{
    // No disks: only the title, the date and the page number, and no closing line.
    Catalogue c({});
    const TPreparedReport report = PrepareReportDisks(c.dm, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("empty-list.pdf"));
    QCOMPARE(pdf.pages, 1);
    checkPage(report, pdf, 1, listPageFrame(1));
    QCOMPARE(countLines(report), 0);
}

void TestPrint::listNumbersItsPages()
{
    // 50 disks of one movie each: 22 on the first page below the title, 23 on the second, 5 on the
    // third. The 23rd heading would still fit on the first page, but not its movie: it goes over with it.
    QStringList statements;
    for (int i = 1; i <= 50; ++i)
        statements << QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (%1, %1, 'Disk%1')").arg(i)
                   << QStringLiteral("INSERT INTO Films (IdDisk, NameMain) VALUES (%1, 'Movie%1')").arg(i);
    Catalogue c(statements);
    const TPreparedReport report = PrepareReportDisks(c.dm, kPrinted, QLocale::c());
    const PdfWords pdf = written(report, m_dir, QStringLiteral("pages.pdf"));
    QCOMPARE(pdf.pages, 3);
    // Each disk takes 25 + 19 = 44 units. Page 1: 40 + 22 × 44 = 1008; a 23rd heading would end at
    // 1033, inside the footer at 1037, but its movie would end at 1052. Page 2 starts at 0: 23 ×
    // 44 = 1012 fits, a 24th would need 1056.
    const int perPage[] = {22, 23, 5};
    int disk = 1;
    for (int page = 1; page <= 3; ++page) {
        QList<Expected> expected = listPageFrame(page);
        // Later pages have no title band, so their first heading stands at 0.
        qreal y = page == 1 ? kListTitle : 0;
        for (int i = 0; i < perPage[page - 1]; ++i, ++disk) {
            expected << listHeading(y, QString::number(disk), QString(), QStringLiteral("Disk%1").arg(disk), QString());
            expected << listRow(y + kListHeading, QStringLiteral("Movie%1").arg(disk), QString(), QString());
            y += kListHeading + kListRow;
        }
        checkPage(report, pdf, page, expected);
        if (QTest::currentTestFailed())
            return;
    }
    // Over all three pages the closing line appears once.
    QCOMPARE(countLines(report), 1);
}

void TestPrint::cliWritesReports_data()
{
    QTest::addColumn<QStringList>("args"); // after "report"; FILE is the PDF of the test
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown"); // a word the PDF shows, or the error's beginning

    // The cover of disk Id 2, whose name "Beta" must show.
    QTest::newRow("cover") << QStringList{QStringLiteral("cover"), QStringLiteral("Home"),  QStringLiteral("--disk"),
                                          QStringLiteral("2"),     QStringLiteral("--pdf"), QStringLiteral("FILE")}
                           << 0 << QStringLiteral("Beta");
    // "DISKS" is the second word of the first page's title "LIST DISKS".
    QTest::newRow("disks") << QStringList{QStringLiteral("disks"), QStringLiteral("Home"), QStringLiteral("--pdf"),
                                          QStringLiteral("FILE")}
                           << 0 << QStringLiteral("DISKS");
    QTest::newRow("cover without a disk")
        << QStringList{QStringLiteral("cover"), QStringLiteral("Home"), QStringLiteral("--pdf"), QStringLiteral("FILE")}
        << 1 << QStringLiteral("reelnook-cli report: the cover needs --disk ID");
    QTest::newRow("unknown disk") << QStringList{QStringLiteral("cover"),  QStringLiteral("Home"),
                                                 QStringLiteral("--disk"), QStringLiteral("9"),
                                                 QStringLiteral("--pdf"),  QStringLiteral("FILE")}
                                  << 1 << QStringLiteral("reelnook-cli report: no disk with Id 9");
    // The folder does not exist, so the write fails; FILE is not in this row, so the path stays as
    // written.
    QTest::newRow("file in no folder") << QStringList{QStringLiteral("disks"), QStringLiteral("Home"),
                                                      QStringLiteral("--pdf"),
                                                      QStringLiteral("/no-such-folder/out.pdf")}
                                       << 1 << QStringLiteral("reelnook-cli report: Cannot write the file");
    QTest::newRow("no file") << QStringList{QStringLiteral("disks"), QStringLiteral("Home")} << 1
                             << QStringLiteral("reelnook-cli report: name the file with --pdf FILE");
    QTest::newRow("unknown report") << QStringList{QStringLiteral("poster"), QStringLiteral("Home"),
                                                   QStringLiteral("--pdf"), QStringLiteral("FILE")}
                                    << 1 << QStringLiteral("reelnook-cli report: unknown report \"poster\"");
}

void TestPrint::cliWritesReports()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, shown);
    TestEnv env;
    {
        Database db;
        // The catalogue's name "Home" is the one every data row passes.
        db.open(env.newCatalogue(QStringLiteral("Home")));
        Catalogues::prepareConnection(db);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Alpha'), (2, 2, 'Beta')"));
    }
    const QString file = QDir(env.root()).filePath(QStringLiteral("out.pdf"));
    // Puts the test's own path in place of FILE wherever a row has it.
    args.replaceInStrings(QStringLiteral("FILE"), file);
    const CliRun run = runCli(env, QStringList{QStringLiteral("report")} + args);
    QCOMPARE(run.code, code);
    if (code != 0) {
        QVERIFY2(run.err.contains(shown), qPrintable(run.err));
        // A failed run must leave no PDF at the test's path.
        QVERIFY(!QFile::exists(file));
        return;
    }
    // On success standard output is exactly the path followed by ": 1 page" and a newline.
    QCOMPARE(run.out, file + QStringLiteral(": 1 page\n"));
    // Looks for the expected word among the words pdftotext finds on page 1.
    QVERIFY2(readPdf(file).texts(1).contains(shown), qPrintable(readPdf(file).texts(1).join(u' ')));
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
