// bench_serve CATALOGUE [--runs N] [--clients N] [--requests N] [--seconds S]
//
// What the web page costs on CATALOGUE (make a large one with gen_catalogue):
//  1. the search: the first one (which reads the texts it compares), then for each of a set of texts, the time of the search as the page runs it (best and
//     median of N runs, default 5), straight on the catalogue and as a whole HTTP request on 127.0.0.1;
//  2. the load: the server on a thread of its own, as the window runs it, and CLIENTS clients (default 50)
//     on 127.0.0.1, each making REQUESTS requests (default 1000) one after another: the page, searches,
//     movies' and disks' cards, the style sheet and the script in turn. The loop stops after SECONDS
//     (default 300) whatever it has done. Printed: requests answered, errors (any answer but 200, any
//     failed connection), requests a second, and the times of the answers (median, 99th percentile,
//     slowest).
#include "benchutil.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "serve/catalogueview.h"
#include "serve/webpages.h"
#include "serve/webservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

const char* const kQueries[] = {"summer", "ёжик", "Тихий берег", "smirnov", "ковалёв", "e", "а", "1234",
                                "no such movie at all"};

// Processor time of this thread so far, in ms: on a busy machine the wall time also counts the waits for
// a processor.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

int takeInt(QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const int v = args[at + 1].toInt();
    args.remove(at, 2);
    return v > 0 ? v : fallback;
}

struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

Answer fetch(QNetworkAccessManager& nam, const QString& url)
{
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->error(), r->readAll()};
    r->deleteLater();
    return a;
}

// One client of the load: its requests one after another, each sent when the last one is answered.
struct Client
{
    QStringList paths;
    int left = 0;
    int next = 0;
    int errors = 0;
    int done = 0;
    QString firstError;
    std::vector<double>* times = nullptr;
    std::function<void()> finished;
    // Last, so that it goes first: a request it drops on the way out still finds the rest.
    QNetworkAccessManager nam;

    void send(const QString& base, const QString& token)
    {
        if (left <= 0) {
            finished();
            return;
        }
        --left;
        const QString path = paths[next++ % paths.size()];
        const QString url = base + path + (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                            QStringLiteral("token=") + token;
        auto* timer = new QElapsedTimer;
        timer->start();
        QNetworkReply* r = nam.get(QNetworkRequest(QUrl(url)));
        QObject::connect(r, &QNetworkReply::finished, r, [this, r, timer, base, token, path] {
            times->push_back(ms(*timer));
            delete timer;
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r->readAll();
            if (r->error() != QNetworkReply::NoError || status != 200) {
                ++errors;
                if (firstError.isEmpty())
                    firstError = path + QStringLiteral(": ") + QString::number(status) + QLatin1Char(' ') + r->errorString();
            }
            ++done;
            r->deleteLater();
            send(base, token);
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int runs = takeInt(args, QStringLiteral("--runs"), 5);
    const int clients = takeInt(args, QStringLiteral("--clients"), 50);
    const int requests = takeInt(args, QStringLiteral("--requests"), 1000);
    const int seconds = takeInt(args, QStringLiteral("--seconds"), 300);
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_serve CATALOGUE [--runs N] [--clients N] [--requests N] [--seconds S]\n";
        return 2;
    }
    const QString path = args[0];
    try {
        QTemporaryDir images;
        TCatalogueView view(path, images.path());
        qint64 movies = 0, disks = 0;
        {
            Database db;
            db.open(path, Database::OpenMode::ReadOnly);
            Statement m = db.prepare(QStringLiteral("SELECT (SELECT count(*) FROM Films), (SELECT count(*) FROM Disks)"));
            if (m.step()) {
                movies = m.int64(0);
                disks = m.int64(1);
            }
        }
        out << "catalogue: " << path << " (" << movies << " movies, " << disks << " disks)\n\n";

        {
            // What the first search costs: the folded texts are read then, and again after each change.
            QElapsedTimer t;
            const double cpu0 = threadCpuMs();
            t.start();
            TCatalogueView fresh(path, images.path());
            fresh.search(QStringLiteral("summer"), TWebPages::SearchLimit);
            out << "first search (the texts read and folded, also after each change): " << fmt(ms(t)) << " ms, cpu "
                << fmt(threadCpuMs() - cpu0) << " ms\n\n";
        }

        TWebService service;
        service.start(path, images.path(), Language::localeFolder(), QHostAddress::LocalHost, 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
        const QString token = service.url().section(QStringLiteral("token="), 1);
        QNetworkAccessManager nam;

        out << "1. Search (best and median of " << runs << " runs, ms; at most " << TWebPages::SearchLimit
            << " movies shown)\n";
        out << "(best and median: wall time of the search on the catalogue; cpu: its processor time, best run)\n";
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(QStringLiteral("text"), -24)
                   .arg(QStringLiteral("movies"), 8)
                   .arg(QStringLiteral("cpu"), 8)
                   .arg(QStringLiteral("best"), 8)
                   .arg(QStringLiteral("median"), 8)
                   .arg(QStringLiteral("HTTP best"), 10)
                   .arg(QStringLiteral("HTTP median"), 12);
        double worstMedian = 0;
        for (const char* q : kQueries) {
            const QString text = QString::fromUtf8(q);
            std::vector<double> direct, http, cpu;
            int found = 0;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                const double cpu0 = threadCpuMs();
                t.start();
                const auto f = view.search(text, TWebPages::SearchLimit);
                direct.push_back(ms(t));
                cpu.push_back(threadCpuMs() - cpu0);
                found = int(f.movies.size());
                t.restart();
                const Answer a = fetch(nam, base + QStringLiteral("/results?q=") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(text)) +
                                                QStringLiteral("&token=") + token);
                http.push_back(ms(t));
                if (a.status != 200)
                    throw Error(QStringLiteral("the search for \"%1\" was answered with %2").arg(text).arg(a.status));
            }
            worstMedian = std::max(worstMedian, percentile(http, 0.5));
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(text, -24)
                       .arg(found == TWebPages::SearchLimit ? QStringLiteral("%1+").arg(found) : QString::number(found), 8)
                       .arg(fmt(*std::min_element(cpu.begin(), cpu.end())), 8)
                       .arg(fmt(*std::min_element(direct.begin(), direct.end())), 8)
                       .arg(fmt(percentile(direct, 0.5)), 8)
                       .arg(fmt(*std::min_element(http.begin(), http.end())), 10)
                       .arg(fmt(percentile(http, 0.5)), 12);
            out.flush();
        }
        out << "slowest median of a whole search request: " << fmt(worstMedian) << " ms\n\n";

        // The paths the clients ask for in turn: a spread of movies and disks, and the searches above.
        QStringList paths{QStringLiteral("/"), QStringLiteral("/page.css"), QStringLiteral("/page.js")};
        for (int i = 0; i < 20; ++i) {
            paths << QStringLiteral("/movie/%1").arg(1 + (qint64(i) * 7919) % std::max<qint64>(movies, 1));
            paths << QStringLiteral("/disk/%1").arg(1 + (qint64(i) * 104729) % std::max<qint64>(disks, 1));
        }
        for (const char* q : {"summer", "ёжик", "smirnov", "1234"})
            paths << QStringLiteral("/results?q=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(q)));

        out << "2. Load: " << clients << " clients x " << requests << " requests on 127.0.0.1, at most " << seconds
            << " s\n";
        out.flush();
        std::vector<double> times;
        times.reserve(size_t(clients) * size_t(requests));
        std::vector<std::unique_ptr<Client>> all;
        int running = clients;
        QEventLoop loop;
        for (int c = 0; c < clients; ++c) {
            auto client = std::make_unique<Client>();
            client->paths = paths;
            client->next = c * 7;
            client->left = requests;
            client->times = &times;
            client->finished = [&running, &loop] {
                if (--running == 0)
                    loop.quit();
            };
            all.push_back(std::move(client));
        }
        QElapsedTimer wall;
        wall.start();
        for (auto& c : all)
            c->send(base, token);
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = ms(wall);
        int done = 0, errors = 0;
        QString firstError;
        for (auto& c : all) {
            done += c->done;
            errors += c->errors;
            if (firstError.isEmpty())
                firstError = c->firstError;
            c->left = 0; // requests still on their way are not followed further
        }
        out << "answered: " << done << " of " << qint64(clients) * requests
            << (running > 0 ? "  (stopped by the time bound)" : "") << '\n';
        out << "errors: " << errors << (firstError.isEmpty() ? QString() : QStringLiteral(" (first: ") + firstError + QLatin1Char(')'))
            << '\n';
        out << "time: " << fmt(elapsed / 1000.0) << " s, " << fmt(done / (elapsed / 1000.0), 0) << " requests/s\n";
        out << "answer times (ms): median " << fmt(percentile(times, 0.5)) << ", 99th percentile "
            << fmt(percentile(times, 0.99)) << ", slowest " << fmt(times.empty() ? 0 : *std::max_element(times.begin(), times.end()))
            << '\n';
        out << "peak memory: " << fmt(peakRssMb(), 0) << " MB\n";
        out.flush();
        // Requests still under way when the time ran out are dropped with their clients.
        all.clear();
        return errors == 0 ? 0 : 1;
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_serve: " << e.message() << '\n';
        return 1;
    }
}
