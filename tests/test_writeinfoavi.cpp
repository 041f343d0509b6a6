// Writing a file's technical data into the current movie.
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "media/infoaviwriter.h"

#include <QTest>
#include <QTime>

using namespace reelnook;

// Registering the record as a metatype lets QTest::addColumn and QFETCH carry whole TInfoAvi
// values in the data rows of failedRecordWritesWhatWasRead.
Q_DECLARE_METATYPE(reelnook::TInfoAvi)

class TestWriteInfoAvi : public QObject
{
    Q_OBJECT

    TInfoAvi sample() const
    {
        // A fully read record that the tests build on; each test changes only the fields it
        // checks.
        TInfoAvi i;
        i.FormatFilm = QStringLiteral("720x576");
        i.LengthFilm = QStringLiteral("01:32:15");
        i.PathFile = QStringLiteral("/media/films/");
        i.FileName = QStringLiteral("Holiday.1979.avi");
        i.FileSize = 700;
        i.CodecVideo = QStringLiteral("XviD");
        i.CodecAudio = QStringLiteral("MP3");
        i.BitRateVideo = 1234;
        i.BitRateAudio = 128;
        i.VideoAspectRatio = QStringLiteral("1.333");
        i.SamplingRate = QStringLiteral("48000");
        i.CountTrack = 1;
        return i;
    }

    // Counts the rows whose Name equals name by adding each comparison's bool (true adds 1), so a
    // test can tell a codec added once from one added twice, which a plain existence check cannot.
    int rowsNamed(TDataSet* ds, const QString& name)
    {
        int n = 0;
        for (int r = 0; r < ds->recordCount(); ++r)
            n += ds->value(r, QStringLiteral("Name")).toString() == name;
        return n;
    }

    // A catalogue with one disk holding one movie.
    void prepare(test::TestEnv& env, TdmSource& dm, const QString& title)
    {
        dm.openCatalogue(env.newCatalogue());
        dm.tbMovies->insert();
        // An empty title leaves NameMain unset, so WriteInfoAvi fills the titles from the file
        // name, as failedRecordWritesWhatWasRead later expects ("Holiday.1979").
        if (!title.isEmpty())
            dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), title);
        dm.tbMovies->post();
    }

private slots:
    // A title already present stays, while NameAlt is still taken from the file name without its
    // extension: "Holiday.1979.avi" gives "Holiday.1979". The text "01:32:15" is stored as a time
    // value.
    void writesEverythingAndKeepsTitles()
    {
        test::TestEnv env;
        TdmSource dm;
        prepare(env, dm, QStringLiteral("Holiday"));
        WriteInfoAvi(sample(), dm);
        TDataSet* m = dm.tbMovies;
        // WriteInfoAvi leaves the movie row open, so the caller must post or cancel it.
        QCOMPARE(m->state(), DataSetState::Edit); // nothing is posted
        QCOMPARE(m->fieldText(QStringLiteral("NameMain")), QStringLiteral("Holiday"));
        QCOMPARE(m->fieldText(QStringLiteral("NameAlt")), QStringLiteral("Holiday.1979"));
        QCOMPARE(m->fieldText(QStringLiteral("FileName")), QStringLiteral("Holiday.1979.avi"));
        QCOMPARE(m->fieldText(QStringLiteral("PathFile")), QStringLiteral("/media/films/"));
        QCOMPARE(m->fieldValue(QStringLiteral("FileSize")).toInt(), 700);
        QCOMPARE(m->fieldValue(QStringLiteral("LengthFilm")).toTime(), QTime(1, 32, 15));
        QCOMPARE(m->fieldText(QStringLiteral("FormatFilm")), QStringLiteral("720x576"));
        QCOMPARE(m->fieldValue(QStringLiteral("BitRateVideo")).toInt(), 1234);
        QCOMPARE(m->fieldValue(QStringLiteral("CountTrack")).toInt(), 1);
        QCOMPARE(m->fieldText(QStringLiteral("LVCodec")), QStringLiteral("XviD"));
        // The audio codec is checked only after the row is posted.
        m->post();
        QCOMPARE(m->fieldText(QStringLiteral("CodecAudio")), QStringLiteral("MP3"));
    }

    void newCodecJoinsItsListOnce()
    {
        test::TestEnv env;
        TdmSource dm;
        prepare(env, dm, QString());
        TInfoAvi i = sample();
        i.CodecVideo = QStringLiteral("Cinepak");
        i.CodecAudio = QStringLiteral("MP3"); // in the starting list
        // The count is taken before writing, so MP3, which is already in the list, must add no
        // row.
        int audioRows = dm.tbAudio->recordCount();
        WriteInfoAvi(i, dm);
        QCOMPARE(rowsNamed(dm.tbVideo, QStringLiteral("Cinepak")), 1);
        QCOMPARE(dm.tbAudio->recordCount(), audioRows);
        // the lookup shows the new name at once
        QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("LVCodec")), QStringLiteral("Cinepak"));
        dm.tbMovies->post();
        // Writing the same record again over the posted movie must find the Cinepak row added by
        // the first write rather than add a second one.
        WriteInfoAvi(i, dm);
        QCOMPARE(rowsNamed(dm.tbVideo, QStringLiteral("Cinepak")), 1);
        QVERIFY(dm.RecordExists(QStringLiteral("CodecVideo"), QStringLiteral("Name"), QStringLiteral("Cinepak")));
    }

    // A Failed record (the bit rates, or everything, could not be read) written over a movie that
    // holds the values of another file: what was read is written, the bit rates and whatever else
    // was not read are cleared, and nothing of the other file stays.
    void failedRecordWritesWhatWasRead_data()
    {
        QTest::addColumn<TInfoAvi>("info");
        // In every data row, each checked field that is missing from expected must read back as
        // null.
        QTest::addColumn<QVariantMap>("expected"); // a field missing here must be empty

        // A failed record for another file name with both bit rates at 0: the file's name, path
        // and size are written, and the bit rates are expected to be null.
        TInfoAvi rates = sample();
        rates.Failed = true;
        rates.BitRateVideo = rates.BitRateAudio = 0;
        rates.FileName = QStringLiteral("Summer.mkv");
        const QVariantMap read{{QStringLiteral("FormatFilm"), QStringLiteral("720x576")},
                               {QStringLiteral("LengthFilm"), QTime(1, 32, 15)},
                               {QStringLiteral("CodecVideo"), QStringLiteral("XviD")},
                               {QStringLiteral("CodecAudio"), QStringLiteral("MP3")},
                               {QStringLiteral("VideoAspectRatio"), QStringLiteral("1.333")},
                               {QStringLiteral("SamplingRate"), QStringLiteral("48000")},
                               {QStringLiteral("CountTrack"), 1}};
        QTest::newRow("bit rates unknown") << rates << read;

        // With no audio stream, the empty audio strings are expected to be null, but a track count
        // of 0 is expected as 0, not null.
        TInfoAvi noAudio = rates;
        noAudio.CodecAudio.clear();
        noAudio.SamplingRate.clear();
        noAudio.CountTrack = 0;
        QVariantMap videoOnly = read;
        videoOnly.remove(QStringLiteral("CodecAudio"));
        videoOnly.remove(QStringLiteral("SamplingRate"));
        videoOnly[QStringLiteral("CountTrack")] = 0;
        QTest::newRow("no audio stream: no audio values, no tracks") << noAudio << videoOnly;

        // A frame size without a height and a running time over 24 hours are left out of this
        // failed record. The same running time in a record that did not fail throws instead
        // (runningTimeOfADayIsRefusedAndLeavesTheRowUnposted).
        TInfoAvi half = rates;
        half.FormatFilm = QStringLiteral("720x");
        half.LengthFilm = QStringLiteral("25:10:00");
        QVariantMap halfRead = read;
        halfRead.remove(QStringLiteral("FormatFilm"));
        halfRead.remove(QStringLiteral("LengthFilm"));
        QTest::newRow("frame size without height, running time of a day") << half << halfRead;

        // Only Failed, a bare "x" and the path are set, so every checked field is expected to be
        // null.
        TInfoAvi nothing;
        nothing.Failed = true;
        nothing.FormatFilm = QStringLiteral("x");
        nothing.PathFile = QStringLiteral("/media/films/");
        QTest::newRow("nothing read") << nothing << QVariantMap();
    }

    void failedRecordWritesWhatWasRead()
    {
        QFETCH(TInfoAvi, info);
        QFETCH(QVariantMap, expected);
        test::TestEnv env;
        TdmSource dm;
        prepare(env, dm, QString());
        // The first file's values differ from every data row in each checked field, so any value
        // left behind shows up as a mismatch or a non-null field.
        TInfoAvi before = sample();
        before.CodecVideo = QStringLiteral("DivX");
        before.CodecAudio = QStringLiteral("AC-3");
        before.FormatFilm = QStringLiteral("640x480");
        before.LengthFilm = QStringLiteral("02:00:00");
        before.VideoAspectRatio = QStringLiteral("1.778");
        before.SamplingRate = QStringLiteral("44100");
        before.CountTrack = 3;
        // This first write, with no title set, gives the titles from "Holiday.1979.avi"; posting
        // it makes those values the ones the second write must overwrite or clear.
        WriteInfoAvi(before, dm);
        dm.tbMovies->post();

        WriteInfoAvi(info, dm);
        TDataSet* m = dm.tbMovies;
        QCOMPARE(m->fieldText(QStringLiteral("FileName")), info.FileName);
        QCOMPARE(m->fieldText(QStringLiteral("PathFile")), info.PathFile);
        QCOMPARE(m->fieldValue(QStringLiteral("FileSize")).toInt(), info.FileSize);
        // the titles came from the first file and stay
        QCOMPARE(m->fieldText(QStringLiteral("NameMain")), QStringLiteral("Holiday.1979"));
        // Posting first means the loop reads the stored row and not the edit buffer.
        m->post();
        for (const char* f : {"FormatFilm", "LengthFilm", "CodecVideo", "CodecAudio", "BitRateVideo", "BitRateAudio",
                              "VideoAspectRatio", "SamplingRate", "CountTrack"}) {
            const QString field = QLatin1String(f);
            const QVariant v = m->fieldValue(field);
            if (!expected.contains(field)) {
                QVERIFY2(v.isNull(), f);
            } else if (expected[field].typeId() == QMetaType::QTime) {
                QCOMPARE(v.toTime(), expected[field].toTime());
            } else {
                QVERIFY2(!v.isNull(), f);
                QCOMPARE(v.toString(), expected[field].toString());
            }
        }
    }

    // With no movie on the current disk, WriteInfoAvi inserts a new row, which takes the current
    // disk's Id as its IdDisk.
    void diskWithoutMoviesStartsANewMovie()
    {
        test::TestEnv env;
        TdmSource dm;
        dm.openCatalogue(env.newCatalogue());
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Empty disk"));
        dm.tbDisks->post();
        QVERIFY(dm.tbMovies->isEmpty());
        WriteInfoAvi(sample(), dm);
        QCOMPARE(dm.tbMovies->state(), DataSetState::Insert);
        dm.tbMovies->post();
        QCOMPARE(dm.tbMovies->recordCount(), 1);
        QCOMPARE(dm.tbMovies->fieldValue(QStringLiteral("IdDisk")), dm.tbDisks->fieldValue(QStringLiteral("Id")));
    }

    // In a record that did not fail, a running time over 24 hours throws Error. Values already
    // written, such as the file name, stay in the open edit and vanish only on cancel.
    void runningTimeOfADayIsRefusedAndLeavesTheRowUnposted()
    {
        test::TestEnv env;
        TdmSource dm;
        prepare(env, dm, QString());
        TInfoAvi i = sample();
        i.LengthFilm = QStringLiteral("25:10:00");
        QVERIFY_THROWS_EXCEPTION(Error, WriteInfoAvi(i, dm));
        QCOMPARE(dm.tbMovies->state(), DataSetState::Edit);
        QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("FileName")), QStringLiteral("Holiday.1979.avi"));
        dm.tbMovies->cancel();
        QVERIFY(dm.tbMovies->fieldText(QStringLiteral("FileName")).isEmpty());
    }

    // A 140-character base name ("x" repeated 140 times plus ".avi") gives a NameMain of exactly
    // 100 characters, and the row then posts.
    void longFileNameGivesATitleCutToItsColumn()
    {
        test::TestEnv env;
        TdmSource dm;
        prepare(env, dm, QString());
        TInfoAvi i = sample();
        i.FileName = QString(140, QLatin1Char('x')) + QStringLiteral(".avi");
        WriteInfoAvi(i, dm);
        QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("NameMain")).size(), 100);
        dm.tbMovies->post();
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestWriteInfoAvi)
#include "test_writeinfoavi.moc"
