// The exports: the field lists of the export dialog, the export table built from a small catalogue,
// the text file, the workbook read back from its XML, and the SQL script, checked line by line and run
// into a MariaDB server started here.
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "export/exportwriters.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::L;
using reelnook::test::TestEnv;

namespace {

// Each character is one field code. ExportField's result is dereferenced, so only known codes may
// be passed; the captions come back joined by "; ".
QString captionsOf(const QString& codes)
{
    QStringList out;
    for (QChar c : codes)
        out << QString::fromLatin1(ExportField(c)->Caption);
    return out.join(QStringLiteral("; "));
}

// Three disks, one without movies and one lent out; movies with actors stored out of order, marks,
// lengths, a date of loan, quotes, backslashes and Cyrillic.
struct Catalogue
{
    // env is declared before db, so it is built first and destroyed last.
    TestEnv env;
    Database db;
    Catalogue()
    {
        db.open(env.newCatalogue());
        Catalogues::prepareConnection(db);
        // The genre list is emptied so that only the three genres inserted below exist. The SQL
        // script writes genre rows only for exact matches against this list.
        db.exec(QStringLiteral("DELETE FROM Genres;"));
        // The data covers the edge cases below: Info of movie 11 holds a CR LF made with char(13,
        // 10); movie 12 has length '00:00:00' and Mark 0; the roles of movie 11 are stored Bob
        // first, Alice second; disk 3 has no movie at all.
        db.exec(QStringLiteral(
            "INSERT INTO Disks (Id, Number, Name, Category, Family, DateOfLoan) VALUES "
            "(1, 10, 'First', 'DVD', NULL, NULL), (2, 20, 'Second', 'CD', 'Ann', '2024-03-05 00:00:00'),"
            "(3, 30, 'Empty', 'DVD', NULL, NULL);"
            "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, Genres, Company, YearCreate, LengthFilm, Mark, Info,"
            " FileName) VALUES "
            "(11, 1, 'Zorro', 'Der Zorro', 'Comedy', 'B-Film', 2001, '01:32:15', 1, 'a' || char(13, 10) || 'b', "
            "'z.avi'),"
            "(12, 1, 'O''Hara', NULL, 'Comedy, Drama', 'C-Film', 1999, '00:00:00', 0, 'say \"hi\" it''s', NULL),"
            "(13, 2, 'Брат\\', 'back\\slash', NULL, 'A-Film', 2002, NULL, 1, NULL, NULL),"
            "(14, 2, 'Ёжик', NULL, 'Drama', 'D-Film', NULL, '10:05:00', 0, NULL, NULL);"
            "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (11, 'Bob', 'x'), (13, 'Иван', 'y'), (11, 'Alice', 'z');"
            "INSERT INTO Genres (Name) VALUES ('Comedy'), ('Drama'), ('Horror');"));
    }
};

TExportTable build(Database& db, const QString& codes, int sort = 3, const QString& condition = {},
                   bool headings = true)
{
    TNullProgress progress;
    // Tables are built with a null progress and the C locale, so a loan date reads as "5 Mar 2024"
    // and marks read "True"/"False".
    return BuildExportTable(db, {codes, sort, condition, headings}, progress, QLocale::c());
}

QStringList column(const TExportTable& t, int c)
{
    QStringList out;
    // Row 1 is the heading row, so data start at row 2. ExportRows counts the heading row too, and
    // cells are numbered from 1.
    for (int r = 2; r <= t.ExportRows; ++r)
        out << t.cell(r, c);
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A marker is returned instead of empty bytes, so a missing file fails the compare visibly
    // rather than matching an expected empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A progress that asks the operation to stop at its first look.
class CancellingProgress final : public TProgress
{
public:
    // Every question asked of this progress is answered no.
    bool ask(const QString&) override { return false; }

protected:
    void progressChanged(Change what) override
    {
        // The cancel happens at Begin, so a writer is stopped before it writes any data and must
        // throw Cancelled.
        if (what == Change::Begin)
            cancel();
    }
};

// One part of a workbook, read with the unzip command.
QByteArray workbookPart(const QString& path, const QString& part)
{
    QProcess unzip;
    // unzip -p prints the named member of the archive to standard output. If unzip fails, the
    // output is empty and the XML reader finds no elements.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet ("A1" -> text) and the fill colour of each styled cell.
struct Sheet
{
    QHash<QString, QString> cells;
    QHash<QString, QString> fills; // cell -> fill colour (ARGB), only for cells with a solid fill
};

// Styles are read in two lists: each fill inside fills adds an entry that its fgColor rgb then
// sets, and each xf inside cellXfs records its fillId. A cell with s="2" therefore takes
// formatFill[2], say fill 3, and the colour fillColours[3].
Sheet readSheet(const QString& path)
{
    // Fill colours by fill index, then by cell format index.
    QList<QString> fillColours;
    QList<int> formatFill;
    {
        QXmlStreamReader xml(workbookPart(path, QStringLiteral("xl/styles.xml")));
        bool inFills = false, inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            const auto name = xml.name();
            if (xml.isStartElement()) {
                // The flags keep xf elements of other sections, such as cellStyleXfs, out of
                // formatFill, and keep fills apart from the rest of the styles.
                if (name == QLatin1String("fills"))
                    inFills = true;
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inFills && name == QLatin1String("fill"))
                    fillColours << QString();
                else if (inFills && name == QLatin1String("fgColor"))
                    fillColours.last() = xml.attributes().value(QLatin1String("rgb")).toString();
                else if (inCellXfs && name == QLatin1String("xf"))
                    formatFill << xml.attributes().value(QLatin1String("fillId")).toInt();
            } else if (xml.isEndElement()) {
                if (name == QLatin1String("fills"))
                    inFills = false;
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = false;
            }
        }
    }
    QStringList shared;
    {
        QXmlStreamReader xml(workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        // Shared strings are collected in file order, so a cell's index selects its text.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
                shared << xml.readElementText();
    }
    Sheet sheet;
    QXmlStreamReader xml(workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
            // A cell without s reads as style 0. An index beyond the lists gives fill 0, and a
            // fill without a colour gives an empty string, so no fill is recorded.
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            const QString colour = fillColours.value(formatFill.value(style, 0));
            if (!colour.isEmpty())
                sheet.fills[ref] = colour;
            // The entry is created even when the cell has no value, so contains() tells which
            // cells the workbook wrote at all.
            sheet.cells[ref];
        } else if (xml.name() == QLatin1String("t")) {
            // An inline string keeps its text in a t element inside the cell, which is read
            // directly.
            sheet.cells[ref] = xml.readElementText();
        } else if (xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // With t="s" the value is an index into the shared strings; otherwise the value, a
            // number for example, is kept as written.
            sheet.cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        }
    }
    return sheet;
}

QString cellName(int row, int column)
{
    // Only columns 1 to 26 are covered: column 1 gives "A", and row 4 of column 1 gives "A4".
    return QChar(u'A' + column - 1) + QString::number(row);
}

// A MariaDB server of the test's own: a scratch data folder, listening on 127.0.0.1 at a free port and
// on a socket in that folder; stopped when the object goes.
class MariaDbServer
{
public:
    ~MariaDbServer()
    {
        // The server is asked to stop first and is killed only if it has not stopped within 30
        // seconds.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(30000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // Returns an empty string once the server answers a query, and otherwise returns a message for
    // QVERIFY2.
    QString start()
    {
        const QString data = m_dir.filePath(QStringLiteral("data"));
        const QString user = qEnvironmentVariable("USER", QStringLiteral("root"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("mariadb-install-db"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                       QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db"),
                       QStringLiteral("--user=") + whoami()});
        // A failed or timed-out install stops the start with the installer's merged output.
        if (!install.waitForFinished(180000) || install.exitCode() != 0)
            return QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
        m_socket = m_dir.filePath(QStringLiteral("sock"));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // The server listens on a loopback port as well, but the client below connects through the
        // socket in the scratch folder.
        m_server.start(QStringLiteral("mariadbd"),
                       {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                        QStringLiteral("--socket=") + m_socket, QStringLiteral("--port=%1").arg(freePort()),
                        QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--user=") + whoami(),
                        QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=16M"),
                        QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("pid")),
                        QStringLiteral("--character-set-server=utf8mb4")});
        if (!m_server.waitForStarted(30000))
            return QStringLiteral("mariadbd did not start");
        // The server is polled up to 600 times at 100 ms intervals, about a minute in total. The
        // loop stops early if the process has already exited, and its output is then returned.
        for (int i = 0; i < 600; ++i) {
            if (client({QStringLiteral("-e"), QStringLiteral("SELECT 1")}).first == 0)
                return {};
            if (m_server.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
        return QStringLiteral("mariadbd did not answer: ") + QString::fromLocal8Bit(m_server.readAll());
    }

    // Runs the client with args (and input on its standard input): its exit code and output.
    std::pair<int, QByteArray> client(QStringList args, const QByteArray& input = {},
                                      const QString& characterSet = QStringLiteral("utf8mb4"))
    {
        QProcess p;
        // Each prepend puts its option in front, so the final order is --no-defaults, --socket,
        // --user, --default-character-set, then the caller's args; --no-defaults has to come first
        // for these tools.
        args.prepend(QStringLiteral("--default-character-set=") + characterSet);
        args.prepend(QStringLiteral("--user=root"));
        args.prepend(QStringLiteral("--socket=") + m_socket);
        args.prepend(QStringLiteral("--no-defaults"));
        p.start(QStringLiteral("mariadb"), args);
        p.write(input);
        // Closing the write channel gives the client end of input, so it runs the script and exits
        // instead of waiting.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {-1, {}};
        // Standard error is appended to standard output, so failure messages show up in QVERIFY2.
        return {p.exitCode(), p.readAllStandardOutput() + p.readAllStandardError()};
    }

private:
    static QString whoami()
    {
        QProcess p;
        // The name of the user running the test is passed to the install and the server as --user.
        p.start(QStringLiteral("id"), {QStringLiteral("-un")});
        p.waitForFinished();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    static int freePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // The zeroed address asks for port 0, so the kernel picks a free port, which getsockname
        // reads back before the socket is closed.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        const int port = ntohs(a.sin_port);
        close(fd);
        return port;
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};

} // namespace

// Covers the export field lists, the sort keys, cell texts, table building, the three writers,
// cancellation, a real MariaDB run of the script, and the command line.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void exportLists_data();
    void exportLists();
    void sortKeys();
    void cellTexts();
    void tableRows();
    void tableFollowsFilterAndSort_data();
    void tableFollowsFilterAndSort();
    void textFile();
    void cancelLeavesNoFile();
    void workbook();
    void scriptLines();
    void scriptRunsInMariaDb();
    void cliVerb();
};

void TestExport::exportLists_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("exported");
    // "" gives "0", because the title code is put first whenever the stored list lacks it.
    QTest::addRow("first run") << ""
                               << "0";
    QTest::addRow("a, r and the title last") << "ar0"
                                             << "ar0";
    QTest::addRow("title first when not stored") << "ra"
                                                 << "0ra";
    // Unknown codes such as ? and ! are dropped, and the second z is dropped as a repeat, leaving
    // "zq0".
    QTest::addRow("unknown and repeated codes") << "z?zq0!"
                                                << "zq0";
    QTest::addRow("actors and file size") << "3m"
                                          << "03m";
}

void TestExport::exportLists()
{
    QFETCH(QString, stored);
    QFETCH(QString, exported);
    const TExportLists lists = FillExportLists(stored);
    QCOMPARE(lists.exported, exported);
    // Every one of the 31 fields is in exactly one of the two lists.
    QCOMPARE(lists.available.size() + lists.exported.size(), 31);
    // The available fields keep the order of the field table.
    QString expected;
    for (const TBaseField& f : ExportFields())
        if (!exported.contains(f.Code))
            expected += f.Code;
    QCOMPARE(lists.available, expected);
    // The stored order a, r, 0 is kept as it is when the title is already present.
    if (stored == QLatin1String("ar0"))
        QCOMPARE(captionsOf(lists.exported), QStringLiteral("Disks - Number; Movie - Filename; Movie - Title"));
    // The genres' caption reads as it should, in the dialog and in the exported header.
    QCOMPARE(captionsOf(QStringLiteral("j")), QStringLiteral("Movie - Genres"));
}

void TestExport::sortKeys()
{
    // Ten sort keys exist; index 10 and index -1 both fall back to the main title.
    QCOMPARE(ExportSortKeys().size(), 10);
    QCOMPARE(ExportSortExpression(0), QStringLiteral("Disks.Number"));
    QCOMPARE(ExportSortExpression(6), QStringLiteral("Films.Company"));
    QCOMPARE(ExportSortExpression(7), QStringLiteral("Films.YearCreate"));
    QCOMPARE(ExportSortExpression(9), QStringLiteral("Films.Rating"));
    QCOMPARE(ExportSortExpression(10), QStringLiteral("Films.NameMain"));
    QCOMPARE(ExportSortExpression(-1), QStringLiteral("Films.NameMain"));
    // Columns follow the code order (a for Disks.Number, 0 for Films.NameMain). With an empty
    // condition the query has no WHERE, and sort key 6 orders by company.
    QCOMPARE(ExportQuery(QStringLiteral("a0"), QString(), 6),
             QStringLiteral("SELECT Disks.Number, Films.NameMain FROM disks LEFT JOIN films ON disks.id=films.iddisk "
                            "\nORDER BY Films.Company"));
}

void TestExport::cellTexts()
{
    const QLocale c = QLocale::c();
    QCOMPARE(LengthCellText(QStringLiteral("01:32:15"), c), QStringLiteral("01:32:15"));
    // A zero length and a null length both give an empty cell.
    QCOMPARE(LengthCellText(QStringLiteral("00:00:00"), c), QString());
    QCOMPARE(LengthCellText(QVariant(), c), QString());
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // A loan at midnight shows the date alone; any other time adds the time.
    QCOMPARE(LoanDateCellText(QStringLiteral("2024-03-05 00:00:00"), ru), QStringLiteral("05.03.2024"));
    QCOMPARE(LoanDateCellText(QStringLiteral("2024-03-05 14:07:09"), ru), QStringLiteral("05.03.2024 14:07:09"));
    // In a Qt format string "t" is the time zone, which must not appear in this format.
    QVERIFY(!LongTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)).contains(QLatin1Char('t')));
}

void TestExport::tableRows()
{
    Catalogue cat;
    // Sorted by disk number: the movies of disk 1, of disk 2, and the disk without movies.
    const TExportTable t = build(cat.db, QStringLiteral("0abm2ph"), 0);
    // Seven codes give seven columns; six rows are the heading, four movies, and the disk without
    // movies.
    QCOMPARE(t.ExportCols, 7);
    QCOMPARE(t.ExportRows, 6);
    // MarkColumn is 4 here, while the mark text sits in cell column 5: the position of code "2"
    // counted from zero among the seven codes.
    QCOMPARE(t.MarkColumn, 4);
    QCOMPARE(t.ExportData.first(), (QStringList{QStringLiteral("Movie - Title"), QStringLiteral("Disks - Number"),
                                                QStringLiteral("Disks - Name"), QStringLiteral("Movie - Actors"),
                                                QStringLiteral("Movie - Mark"), QStringLiteral("Movie - Length"),
                                                QStringLiteral("Disks - Date of Loan")}));
    int zorro = 0, empty = 0;
    // Rows are located by their content before single cells are checked.
    for (int r = 2; r <= t.ExportRows; ++r) {
        if (t.cell(r, 1) == QLatin1String("Zorro"))
            zorro = r;
        if (t.cell(r, 3) == QLatin1String("Empty"))
            empty = r;
    }
    QVERIFY(zorro && empty);
    // Actors in the order they were stored, not by name.
    QCOMPARE(t.cell(zorro, 4), QStringLiteral("Bob, Alice"));
    QCOMPARE(t.cell(zorro, 5), QStringLiteral("True"));
    QCOMPARE(t.cell(zorro, 6), QStringLiteral("01:32:15"));
    QVERIFY(t.isMarked(zorro));
    // The disk without movies: its disk columns, its movie columns empty, not marked.
    QCOMPARE(t.ExportData[empty - 1], (QStringList{QString(), QStringLiteral("30"), QStringLiteral("Empty"), QString(),
                                                   QString(), QString(), QString()}));
    QVERIFY(!t.isMarked(empty));
    // Disk 1's movies come first, then disk 2's, then the empty disk, whose mark cell is empty
    // rather than "False".
    QCOMPARE(column(t, 5), (L({"True", "False", "True", "False", ""})));
    QCOMPARE(column(t, 4), (L({"Bob, Alice", "", "Иван", "", ""})));
    QCOMPARE(column(t, 6), (L({"01:32:15", "", "", "10:05:00", ""})));
    // Both movies on the lent disk show its loan date; in the C locale a midnight time leaves only
    // "5 Mar 2024".
    QCOMPARE(column(t, 7), (L({"", "", "5 Mar 2024", "5 Mar 2024", ""})));

    // Headings off: an empty first row; no mark column.
    const TExportTable bare = build(cat.db, QStringLiteral("0i"), 3, {}, false);
    // Without headings, row 1 still exists, with one empty string per column.
    QCOMPARE(bare.ExportData.first(), (QStringList{QString(), QString()}));
    QCOMPARE(bare.MarkColumn, -1);
    QVERIFY(!bare.isMarked(2));
}

void TestExport::tableFollowsFilterAndSort_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("titles");
    // Company: Zorro B-Film, O'Hara C-Film, Брат A-Film, Ёжик D-Film; year: 2001, 1999, 2002 and none.
    const QString movies = QStringLiteral("WHERE Films.Id IS NOT NULL ");
    // Sort key 6 is Films.Company, so A-Film to D-Film gives this order.
    QTest::addRow("Year orders by the company") << 6 << movies << L({"Брат\\", "Zorro", "O'Hara", "Ёжик"});
    // Sort key 7 is the year; the movie without a year comes first, then 1999, 2001, 2002.
    QTest::addRow("Production orders by the year") << 7 << movies << L({"Ёжик", "O'Hara", "Zorro", "Брат\\"});
    QTest::addRow("genre filter of the Movies page")
        << 3 << QStringLiteral("WHERE ((Genres LIKE '%Comedy%')) ") << L({"O'Hara", "Zorro"});
    QTest::addRow("disk filter and mark")
        << 3 << QStringLiteral("WHERE Category = 'CD' AND ((Mark = True)) ") << L({"Брат\\"});
    // A condition that does not start with WHERE is dropped, so all five rows appear, including
    // the empty disk's row with an empty title first.
    QTest::addRow("a line without WHERE is no condition")
        << 3 << QStringLiteral("FROM disks  LEFT JOIN films  ON disks.id = films.idDisk")
        << L({"", "O'Hara", "Zorro", "Брат\\", "Ёжик"});
    // With no matching row the table keeps only its heading row, as the ExportRows check below
    // expects.
    QTest::addRow("nothing selected") << 3 << QStringLiteral("WHERE (Films.Id in (-1)) ") << QStringList{};
}

void TestExport::tableFollowsFilterAndSort()
{
    QFETCH(int, sort);
    QFETCH(QString, condition);
    QFETCH(QStringList, titles);
    Catalogue cat;
    const TExportTable t = build(cat.db, QStringLiteral("0"), sort, condition);
    QCOMPARE(column(t, 1), titles);
    QCOMPARE(t.ExportRows, titles.size() + 1);
}

void TestExport::textFile()
{
    Catalogue cat;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movies.txt"));
    QFile old(path);
    // A longer file is written first, so the compare shows that the export replaces it whole
    // instead of overwriting its start.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and longer file that is replaced");
    old.close();

    TNullProgress progress;
    WriteExportText(build(cat.db, QStringLiteral("0a"), 0, QStringLiteral("WHERE Disks.Number = 10 ")), path, progress);
    // Each cell is followed by " | " and each line ends in CR LF, the heading line included.
    QCOMPARE(readAll(path), QByteArray("Movie - Title | Disks - Number | \r\nZorro | 10 | \r\nO'Hara | 10 | \r\n"));

    // Two columns without headings: the first line is the separators alone; Cyrillic as UTF-8.
    WriteExportText(build(cat.db, QStringLiteral("0i"), 3, QStringLiteral("WHERE Disks.Number = 20 "), false), path,
                    progress);
    QCOMPARE(QString::fromUtf8(readAll(path)), QStringLiteral(" |  | \r\nБрат\\ | back\\slash | \r\nЁжик |  | \r\n"));

    // No row selected: the heading line alone.
    WriteExportText(build(cat.db, QStringLiteral("0"), 3, QStringLiteral("WHERE 0 ")), path, progress);
    QCOMPARE(readAll(path), QByteArray("Movie - Title | \r\n"));

    // A description keeps its line breaks inside its cell.
    WriteExportText(build(cat.db, QStringLiteral("01"), 3, QStringLiteral("WHERE Films.Id = 11 "), false), path,
                    progress);
    // The CR LF stored in movie 11's Info is written as it is, inside the cell.
    QCOMPARE(readAll(path), QByteArray(" |  | \r\nZorro | a\r\nb | \r\n"));
    // Only the export itself is left in the folder, with no temporary or hidden file next to it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("movies.txt")});
}

void TestExport::cancelLeavesNoFile()
{
    Catalogue cat;
    QTemporaryDir dir;
    const TExportTable table = build(cat.db, QStringLiteral("0ab2"));
    const QStringList kinds{QStringLiteral("txt"), QStringLiteral("xlsx"), QStringLiteral("sql")};
    // Each writer is run twice: into a new path and onto an existing file.
    for (const QString& kind : kinds) {
        const QString fresh = dir.filePath(QStringLiteral("fresh.") + kind);
        const QString kept = dir.filePath(QStringLiteral("kept.") + kind);
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("before");
        f.close();
        for (const QString& path : {fresh, kept}) {
            CancellingProgress progress;
            try {
                if (kind == QLatin1String("txt"))
                    WriteExportText(table, path, progress);
                else if (kind == QLatin1String("xlsx"))
                    WriteExportXlsx(table, {}, path, progress);
                else
                    WriteSqlScript(cat.db, path, progress);
                // A writer that returns normally has ignored the cancel.
                QFAIL("the cancel was not taken");
            } catch (const Cancelled&) {
            }
        }
        QVERIFY2(!QFile::exists(fresh), qPrintable(kind));
        // A cancelled write leaves an existing file with its old bytes.
        QCOMPARE(readAll(kept), QByteArray("before"));
    }
    // Nothing else is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A folder that cannot be written: an error naming the file, no file.
    TNullProgress progress;
    // The folder does not exist, so both writers must throw Error.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
    QVERIFY_THROWS_EXCEPTION(Error, WriteExportText(table, missing, progress));
    QVERIFY_THROWS_EXCEPTION(Error, WriteExportXlsx(table, {}, missing, progress));
}

void TestExport::workbook()
{
    Catalogue cat;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movies.xlsx"));
    TNullProgress progress;

    // Sorted by disk number: Zorro (marked), O'Hara, Брат (marked), Ёжик, the empty disk.
    const QString codes = QStringLiteral("0a2m");
    const TExportTable t = build(cat.db, codes, 0);
    QList<bool> numeric;
    // Each column is flagged numeric or not from its field code, in the same order as the codes.
    for (QChar c : codes)
        numeric << IsNumericExportField(c);
    WriteExportXlsx(t, numeric, path, progress);
    const Sheet sheet = readSheet(path);
    // Every non-empty table cell must read back unchanged from the sheet.
    for (int r = 1; r <= t.ExportRows; ++r)
        for (int c = 1; c <= t.ExportCols; ++c)
            if (!t.cell(r, c).isEmpty())
                QCOMPARE(sheet.cells.value(cellName(r, c)), t.cell(r, c));
    QCOMPARE(sheet.cells.value(QStringLiteral("A1")), QStringLiteral("Movie - Title"));
    QCOMPARE(sheet.cells.value(QStringLiteral("D2")), QStringLiteral("Bob, Alice"));
    QCOMPARE(sheet.cells.value(QStringLiteral("A4")), QStringLiteral("Брат\\"));
    // Four columns end at D, so E1 must not exist; six rows end at row 6, so A7 must not exist.
    QVERIFY(!sheet.cells.contains(QStringLiteral("E1")));
    QVERIFY(!sheet.cells.contains(QStringLiteral("A7")));
    // Exactly the rows of marked movies are yellow, across all four columns, empty cells included.
    QStringList yellow;
    for (auto it = sheet.fills.begin(); it != sheet.fills.end(); ++it)
        if (it.value().endsWith(QLatin1String("FFFF00")))
            yellow << it.key();
    yellow.sort();
    // Rows 2 and 4 hold the marked movies, and all four of their cells are filled.
    QCOMPARE(yellow, (L({"A2", "A4", "B2", "B4", "C2", "C4", "D2", "D4"})));

    // Headings off: row 1 stays empty, the data start in row 2; without the mark column nothing is
    // filled.
    WriteExportXlsx(build(cat.db, QStringLiteral("0b"), 0, {}, false), {false, false}, path, progress);
    const Sheet bare = readSheet(path);
    QVERIFY(bare.cells.value(QStringLiteral("A1")).isEmpty());
    QVERIFY(bare.cells.value(QStringLiteral("B1")).isEmpty());
    QCOMPARE(bare.cells.value(QStringLiteral("A2")), QStringLiteral("Zorro"));
    QCOMPARE(bare.cells.value(QStringLiteral("B6")), QStringLiteral("Empty"));
    QVERIFY(bare.fills.isEmpty() || std::none_of(bare.fills.begin(), bare.fills.end(),
                                                 [](const QString& c) { return c.endsWith(QLatin1String("FFFF00")); }));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("movies.xlsx")});

    // Text another program stored: what XML cannot hold becomes U+FFFD, tabs and line breaks stay, and a
    // text longer than a cell holds is cut to the limit (and counted) instead of failing the workbook.
    TExportTable odd;
    // A table built by hand bypasses the catalogue, so the writer gets texts no query here would
    // produce.
    odd.ExportCols = 3;
    odd.ExportRows = 2;
    // The length 14 is passed so the embedded NUL is kept rather than ending the string.
    const QString controls = QString::fromUtf8("a\0b\x01" "c\td\ne\x1f" "f\xef\xbf\xbe", 14);
    odd.ExportData = {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                      {controls, QString(40000, QLatin1Char('x')), QString(32767, QChar(0x0416))}};
    // The return value 1 counts the cut cells: B2, at 40000 characters, is cut, while C2 is
    // exactly at the limit of 32767 and is kept.
    QCOMPARE(WriteExportXlsx(odd, {}, path, progress), 1);
    const Sheet cut = readSheet(path);
    QCOMPARE(cut.cells.value(QStringLiteral("A2")), QString::fromUtf8("a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\td\ne\xef\xbf\xbd" "f\xef\xbf\xbd"));
    QCOMPARE(cut.cells.value(QStringLiteral("B2")), QString(32767, QLatin1Char('x')));
    QCOMPARE(cut.cells.value(QStringLiteral("C2")), QString(32767, QChar(0x0416)));
    // The message for one cut cell names the limit, with a thousands separator.
    QVERIFY(CutCellsText(1).contains(QStringLiteral("32,767")));
}

void TestExport::scriptLines()
{
    TNullProgress progress;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.sql"));
    {
        TestEnv env;
        Database db;
        db.open(env.newCatalogue());
        Catalogues::prepareConnection(db);
        WriteSqlScript(db, path, progress);
        // An empty catalogue still gives the header and all four DELETE lines, so the script
        // clears the site's tables even when there is nothing to insert.
        QCOMPARE(readAll(path), QByteArray("SET NAMES utf8mb4;\r\n"
                                           "DELETE FROM /*PREFIX*/KLT_Movies;\r\n"
                                           "DELETE FROM /*PREFIX*/KLT_Starring;\r\n"
                                           "DELETE FROM /*PREFIX*/KLT_Genres;\r\n"
                                           "DELETE FROM /*PREFIX*/PN_TextContents WHERE pnt_sect=52;\r\n"));
    }
    Catalogue cat;
    WriteSqlScript(cat.db, path, progress);
    // The script ends with CR LF, so the split leaves an empty last entry, matched by the
    // QString() at the end of expected.
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    const QString movies = QStringLiteral("INSERT INTO /*PREFIX*/KLT_Movies (movie,namealt,namemain,producer,filename,"
                                          "image,lengthfilm,yearcreate,formatfilm ) VALUES (");
    const QString texts = QStringLiteral("INSERT INTO /*PREFIX*/PN_TextContents ( pnt_page,pnt_sect,pnt_contents,"
                                         "pnt_time,pnt_title ) VALUES (");
    const QStringList expected{
        QStringLiteral("SET NAMES utf8mb4;"),
        QStringLiteral("DELETE FROM /*PREFIX*/KLT_Movies;"),
        movies + QStringLiteral("11,'Der Zorro','Zorro','','z.avi','','1:32','2001','');"),
        movies + QStringLiteral("12,'','O''Hara','','','','','1999','');"),
        movies + QStringLiteral("13,'back\\\\slash','Брат\\\\','','','','','2002','');"),
        movies + QStringLiteral("14,'','Ёжик','','','','10:0','','');"),
        QStringLiteral("DELETE FROM /*PREFIX*/KLT_Starring;"),
        QStringLiteral("INSERT INTO /*PREFIX*/KLT_Starring (movie,actor) VALUES (11,'Bob');"),
        QStringLiteral("INSERT INTO /*PREFIX*/KLT_Starring (movie,actor) VALUES (13,'Иван');"),
        QStringLiteral("INSERT INTO /*PREFIX*/KLT_Starring (movie,actor) VALUES (11,'Alice');"),
        QStringLiteral("DELETE FROM /*PREFIX*/KLT_Genres;"),
        // "Comedy, Drama" matches neither name; no genre matches none.
        QStringLiteral("INSERT INTO /*PREFIX*/KLT_Genres (movie,genre) VALUES (11,'Comedy');"),
        QStringLiteral("INSERT INTO /*PREFIX*/KLT_Genres (movie,genre) VALUES (14,'Drama');"),
        QStringLiteral("DELETE FROM /*PREFIX*/PN_TextContents WHERE pnt_sect=52;"),
        texts + QStringLiteral("11,52,'a[br]b',Now(),'Zorro');"),
        texts + QStringLiteral("12,52,'say &quot hi&quot  it&#039 s',Now(),'O''Hara');"),
        texts + QStringLiteral("13,52,'',Now(),'Брат\\\\');"),
        texts + QStringLiteral("14,52,'',Now(),'Ёжик');"),
        QString(),
    };
    QCOMPARE(lines, expected);

    // A quote is doubled and a backslash is doubled, so "\'" becomes "\\''".
    QCOMPARE(ScriptQuoted(QStringLiteral("it's \\'")), QStringLiteral("'it''s \\\\'''"));
    // A null value is written as an empty quoted string.
    QCOMPARE(ScriptQuoted(QVariant()), QStringLiteral("''"));
    // Characters the database's client would stop at or take for the end of a line are escaped; other
    // control characters stay as they are, which the database reads back.
    QCOMPARE(ScriptQuoted(QString::fromUtf8("a\0b\tc\nd\re\x1a" "f\bg\x01h\x1bi", 17)),
             QString::fromUtf8("'a\\0b\\tc\\nd\\re\\Zf\\bg\x01h\x1bi'"));
    // The hours lose their leading zero and the seconds are dropped: "01:32:15" gives "1:32".
    QCOMPARE(ScriptLengthText(QStringLiteral("01:32:15")), QStringLiteral("1:32"));
    QCOMPARE(ScriptLengthText(QStringLiteral("00:00:00")), QString());
}

void TestExport::scriptRunsInMariaDb()
{
    // The extra movies go to disk 3, so the existing rows keep their positions.
    Catalogue cat;
    // Titles that would break out of a quoted value if a backslash were left as it is.
    cat.db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Info) VALUES "
                               "(15, 3, 'ends in \\', 'x\\'), (16, 3, '\\''', 'quote \\'' after'),"
                               "(17, 3, ''');DROP TABLE KLT_Genres;--', 'Ї ' || char(13, 10) || 'ї'),"
                               // Written by another program: a NUL and every other control character.
                               "(18, 3, 'nul' || char(0) || 'after', 'tab' || char(9) || 'x'),"
                               "(19, 3, char(1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,"
                               " 25, 26, 27, 28, 29, 30, 31, 127) || 'Ё', 'cr' || char(13) || 'lf' || char(10) || 'end')"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.sql"));
    TNullProgress progress;
    WriteSqlScript(cat.db, path, progress);

    // The server lives in this scope and is stopped by its destructor when the test ends.
    MariaDbServer server;
    const QString started = server.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The tables are created with the columns the script's INSERTs name. One row from another
    // section is added to check that the script leaves it alone.
    auto [created, createOut] = server.client(
        {}, "CREATE DATABASE site CHARACTER SET utf8mb4; USE site;"
            "CREATE TABLE KLT_Movies (movie INT, namealt VARCHAR(100), namemain VARCHAR(100), producer VARCHAR(100),"
            " filename VARCHAR(150), image VARCHAR(80), lengthfilm VARCHAR(5), yearcreate VARCHAR(6),"
            " formatfilm VARCHAR(10));"
            "CREATE TABLE KLT_Starring (movie INT, actor VARCHAR(50));"
            "CREATE TABLE KLT_Genres (movie INT, genre VARCHAR(50));"
            "CREATE TABLE PN_TextContents (pnt_page INT, pnt_sect INT, pnt_contents TEXT, pnt_time DATETIME,"
            " pnt_title VARCHAR(100));"
            "INSERT INTO PN_TextContents VALUES (1, 51, 'other section', NOW(), 'kept');");
    QVERIFY2(created == 0, createOut.constData());
    // A client whose character set is latin1 reads the script as the UTF-8 it says it is.
    auto [ran, runOut] = server.client({QStringLiteral("site")}, readAll(path), QStringLiteral("latin1"));
    QVERIFY2(ran == 0, runOut.constData());

    // Every title, description and actor reads back as the catalogue holds it (descriptions escaped).
    auto rows = [&server](const QString& sql) {
        auto [code, out] = server.client({QStringLiteral("site"), QStringLiteral("-N"), QStringLiteral("-B"),
                                          QStringLiteral("-r"), QStringLiteral("-e"), sql});
        return code == 0 ? QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                         : QStringList{QString::fromUtf8(out)};
    };
    // Text from the catalogue is compared as the upper-case hex of its UTF-8, as HEX() prints it,
    // so NUL and control characters are compared byte for byte. Null titles become '' because the
    // script writes '' for them.
    auto hexRows = [&cat](const QString& sql) {
        QStringList out;
        Statement q = cat.db.prepare(sql, false);
        while (q.step())
            out << q.text(0) + QLatin1Char('\t') + QString::fromLatin1(q.text(1).toUtf8().toHex().toUpper());
        return out;
    };
    QCOMPARE(rows(QStringLiteral("SELECT movie, HEX(namemain) FROM KLT_Movies ORDER BY movie")),
             hexRows(QStringLiteral("SELECT Id, coalesce(NameMain, '') FROM Films ORDER BY Id")));
    QCOMPARE(rows(QStringLiteral("SELECT movie, HEX(namealt) FROM KLT_Movies ORDER BY movie")),
             hexRows(QStringLiteral("SELECT Id, coalesce(NameAlt, '') FROM Films ORDER BY Id")));
    QCOMPARE(rows(QStringLiteral("SELECT movie, HEX(actor) FROM KLT_Starring ORDER BY movie, actor")),
             hexRows(QStringLiteral("SELECT IDFilms, NameAct FROM Roles ORDER BY IDFilms, NameAct")));
    QStringList titles = hexRows(QStringLiteral("SELECT Id, coalesce(NameMain, '') FROM Films ORDER BY Id"));
    // pnt_page holds the movie's Id, so each text row lines up with its movie.
    QCOMPARE(rows(QStringLiteral("SELECT pnt_page, HEX(pnt_title) FROM PN_TextContents WHERE pnt_sect = 52 "
                                 "ORDER BY pnt_page")),
             titles);
    QCOMPARE(rows(QStringLiteral("SELECT pnt_contents FROM PN_TextContents WHERE pnt_page = 16")),
             QStringList{QStringLiteral("quote \\&#039  after")});
    QCOMPARE(rows(QStringLiteral("SELECT HEX(pnt_contents) FROM PN_TextContents WHERE pnt_page = 17")),
             QStringList{QString::fromLatin1(QStringLiteral("Ї [br]ї").toUtf8().toHex().toUpper())});
    QCOMPARE(rows(QStringLiteral("SELECT movie, genre FROM KLT_Genres ORDER BY movie")),
             (QStringList{QStringLiteral("11\tComedy"), QStringLiteral("14\tDrama")}));
    // Nine movies give nine text rows; the kept row of section 51 makes ten.
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM PN_TextContents WHERE pnt_time IS NOT NULL")),
             QStringList{QStringLiteral("10")});
    // The other section of the site's texts is left alone.
    QCOMPARE(rows(QStringLiteral("SELECT pnt_title FROM PN_TextContents WHERE pnt_sect = 51")),
             QStringList{QStringLiteral("kept")});

    // Run twice, the script replaces what it wrote.
    auto [again, againOut] = server.client({QStringLiteral("site")}, readAll(path));
    QVERIFY2(again == 0, againOut.constData());
    // The DELETE lines at the top clear the earlier run, so the count stays at nine.
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM KLT_Movies")), QStringList{QStringLiteral("9")});
}

void TestExport::cliVerb()
{
    Catalogue cat;
    QTemporaryDir dir;
    const QString path = cat.db.path();
    const QString text = dir.filePath(QStringLiteral("movies.txt"));
    // The Movies page's genre filter, the fields by their codes, sorted by disk number, headings off.
    auto run = test::runCli(cat.env, {QStringLiteral("export"), QStringLiteral("text"), path, text,
                                      QStringLiteral("--fields"), QStringLiteral("a0m"), QStringLiteral("--genre"),
                                      QStringLiteral("Comedy"), QStringLiteral("--sort-key"), QStringLiteral("0"),
                                      QStringLiteral("--no-headings")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The columns follow the code order a0m, and the Comedy filter keeps only Zorro and O'Hara
    // from disk 10.
    QCOMPARE(readAll(text), QByteArray(" |  |  | \r\n10 | Zorro | Bob, Alice | \r\n10 | O'Hara |  | \r\n"));
    // --no-filter exports every disk whatever the filter options say.
    run = test::runCli(cat.env, {QStringLiteral("export"), QStringLiteral("text"), path, text,
                                 QStringLiteral("--genre"), QStringLiteral("Comedy"), QStringLiteral("--no-filter")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Six line ends are the heading plus all five rows, the movieless disk included.
    QCOMPARE(readAll(text).count("\r\n"), 6);

    const QString book = dir.filePath(QStringLiteral("movies.xlsx"));
    run = test::runCli(cat.env, {QStringLiteral("export"), QStringLiteral("xlsx"), path, book, QStringLiteral("--fields"),
                                 QStringLiteral("n")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The year is a number in the workbook.
    QCOMPARE(readSheet(book).cells.value(QStringLiteral("B3")), QStringLiteral("1999"));

    const QString script = dir.filePath(QStringLiteral("site.sql"));
    run = test::runCli(cat.env, {QStringLiteral("export"), QStringLiteral("sql"), path, script});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY(readAll(script).startsWith("SET NAMES utf8mb4;\r\nDELETE FROM /*PREFIX*/KLT_Movies;\r\n"));

    // Refused: an unknown field code, a sort key out of range, an unknown kind; nothing is written.
    const QString none = dir.filePath(QStringLiteral("none.txt"));
    const QList<QStringList> refused{
        {QStringLiteral("export"), QStringLiteral("text"), path, none, QStringLiteral("--fields"), QStringLiteral("a#")},
        {QStringLiteral("export"), QStringLiteral("text"), path, none, QStringLiteral("--sort-key"), QStringLiteral("10")},
        {QStringLiteral("export"), QStringLiteral("csv"), path, none},
    };
    // Each refused call must exit with 1, write a message to standard error, and leave none.txt
    // uncreated.
    for (const QStringList& args : refused) {
        run = test::runCli(cat.env, args);
        QVERIFY2(run.code == 1, qPrintable(args.join(u' ')));
        QVERIFY(!run.err.isEmpty());
    }
    QVERIFY(!QFile::exists(none));
}

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
