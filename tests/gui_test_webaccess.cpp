// Settings > "Web access...": the page started and stopped from the window, its address and QR code
// shown, the page read over HTTP while the window runs, a port in use reported.
#include "app/webaccess/fmwebaccess.h"
#include "catalogue/settings.h"
#include "mainwindow_fixture.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Listening on port 0 makes the system pick an unused local port, which is read back before the
// probe server closes at the end of this scope. If listening fails, serverPort() gives 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Outcome of one GET: `status` stays 0 when no HTTP reply arrived (for example when the connection
// was refused), so tests check `error` in that case instead.
struct Got
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// Blocks the caller in a local event loop until the reply finishes or 20 seconds pass. Because
// that loop keeps processing events, a server running in this same process can still answer. The
// reply is deleted before the manager goes out of scope.
Got get(const QString& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    Got g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->error(), r->readAll()};
    delete r;
    return g;
}

// Walks the top-level menu bar entries to find the menu named miSettings, then the action with the
// given object name inside it. Returns nullptr when either lookup fails, so callers verify the
// result before triggering it.
QAction* settingsEntry(TfmDisks& w, const QString& name)
{
    for (QAction* menu : w.menuBar()->actions())
        if (menu->menu() && menu->menu()->objectName() == QLatin1String("miSettings"))
            for (QAction* a : menu->menu()->actions())
                if (a->objectName() == name)
                    return a;
    return nullptr;
}

} // namespace

class TestWebAccessWindow : public QObject
{
    Q_OBJECT
private slots:
    void startShowStop()
    {
        SampleRun sample;
        QVERIFY(sample.start());
        QAction* entry = settingsEntry(sample.w(), QStringLiteral("acWebAccess"));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        const quint16 port = freePort();
        QString url;
        bool checked = false;
        // The handler runs while the dialog is modal, inside entry->trigger() further down. The
        // checks are wrapped in an immediately invoked lambda so that a failing QVERIFY returns
        // only from that lambda. d->accept() then still closes the dialog, and `checked` staying
        // false reports the failure once trigger() returns.
        onNextDialog<TfmWebAccess>([&](TfmWebAccess* d) {
            [&] {
                QCOMPARE(d->cbAddress()->currentData().toString(), QStringLiteral("127.0.0.1"));
                QVERIFY(!d->btStop()->isEnabled());
                // A port found free just before this, so Start binds to a known number that the
                // URL check below can compare against.
                d->sePort()->setValue(port);
                QTest::mouseClick(d->btStart(), Qt::LeftButton);
                QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(QLatin1Char('\n'))));
                QVERIFY(!d->btStart()->isEnabled());
                QVERIFY(d->btStop()->isEnabled());
                // Takes the text between the first and second double quote of the address label.
                // For a label reading `x "A" y`, this gives A.
                url = d->laAddress()->text().section(QLatin1Char('"'), 1, 1);
                QVERIFY2(url.startsWith(QStringLiteral("http://127.0.0.1:%1/?token=").arg(port)), qPrintable(url));
                QVERIFY(d->laQrCode()->pixmap().width() > 100);
                // The address is shown on one line, whole; the code whole.
                QApplication::processEvents();
                QVERIFY(d->laAddress()->width() >= d->laAddress()->sizeHint().width());
                // A height under two line spacings means the address did not wrap onto a second
                // line.
                QVERIFY(d->laAddress()->height() < 2 * d->laAddress()->fontMetrics().lineSpacing());
                QVERIFY(d->laQrCode()->height() >= d->laQrCode()->pixmap().height());
                QVERIFY(d->laQrCode()->width() >= d->laQrCode()->pixmap().width());
                // The page answers while the window waits in its dialog.
                const Got page = get(url + QStringLiteral("&q=third"));
                QCOMPARE(page.status, 200);
                QVERIFY(page.body.contains("Third movie"));
                QVERIFY(page.body.contains("lent to Peter"));
                // The same address cut at '?' carries no token, so the page must refuse it with
                // 403.
                QCOMPARE(get(url.section(QLatin1Char('?'), 0, 0)).status, 403);
                QTest::mouseClick(d->btStop(), Qt::LeftButton);
                QVERIFY(d->btStart()->isEnabled());
                QVERIFY(d->laAddress()->text().isEmpty());
                // Once Stop is clicked, nothing listens on the port any more.
                QCOMPARE(get(url).error, QNetworkReply::ConnectionRefusedError);
                checked = true;
            }();
            d->accept();
        });
        entry->trigger();
        QVERIFY(checked);
        // The port used is stored in settings under WebAccess/Port. The default of 0 makes a
        // missing entry fail the comparison.
        QCOMPARE(sample.dm().settings().readProperty(QStringLiteral("WebAccess"), QStringLiteral("Port"), 0).toInt(),
                 int(port));
        QVERIFY(sample.stop());
    }

    // Accepting the dialog does not stop the server. Reopening the dialog finds the same address,
    // HTML-escaped as the label holds it, and only sample.stop() ends the serving.
    void keepsServingAfterTheWindowCloses()
    {
        SampleRun sample;
        QVERIFY(sample.start());
        QAction* entry = settingsEntry(sample.w(), QStringLiteral("acWebAccess"));
        QVERIFY(entry);
        QString url;
        onNextDialog<TfmWebAccess>([&](TfmWebAccess* d) {
            d->sePort()->setValue(freePort());
            QTest::mouseClick(d->btStart(), Qt::LeftButton);
            url = d->laAddress()->text().section(QLatin1Char('"'), 1, 1);
            d->accept();
        });
        entry->trigger();
        QVERIFY(!url.isEmpty());
        QCOMPARE(get(url).status, 200);
        // Shown again, the window offers Stop for the page being served.
        bool running = false;
        onNextDialog<TfmWebAccess>([&](TfmWebAccess* d) {
            running = d->btStop()->isEnabled() && d->laAddress()->text().contains(url.toHtmlEscaped());
            d->accept();
        });
        entry->trigger();
        QVERIFY(running);
        QVERIFY(sample.stop());
        QCOMPARE(get(url).error, QNetworkReply::ConnectionRefusedError);
    }

    void portInUse()
    {
        SampleRun sample;
        QVERIFY(sample.start());
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        onNextDialog<TfmWebAccess>([&](TfmWebAccess* d) {
            d->sePort()->setValue(taken.serverPort());
            QTest::mouseClick(d->btStart(), Qt::LeftButton);
            d->accept();
        });
        settingsEntry(sample.w(), QStringLiteral("acWebAccess"))->trigger();
        QCOMPARE(sample.log.errors.size(), 1);
        QVERIFY2(sample.log.errors[0].contains(QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())),
                 qPrintable(sample.log.errors[0]));
        QVERIFY(sample.stop());
    }
};

QTEST_MAIN(TestWebAccessWindow)
#include "gui_test_webaccess.moc"
