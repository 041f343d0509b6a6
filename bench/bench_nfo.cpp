// Reading hostile movie description files: the reader stays linear in the input.
//
//   bench_nfo [ACTORS]
//
// Writes a .nfo description of ACTORS actors (default 50000, some 2.3 MB) and another of as many
// genres and directors, and times reading each (ReadNfo): the reader refuses them once they pass the
// bounds no real description reaches, without reading on through the rest. Then the same for a file of
// 1000 actors, the most that is read, and prints the times in milliseconds.
#include "media/nfo.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QByteArray description(int count, const char* element)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie><title>Crowd</title><plot>A crowd.</plot>\n";
    for (int i = 0; i < count; ++i) {
        if (qstrcmp(element, "actor") == 0)
            xml += "<actor><name>Actor number " + QByteArray::number(i) + "</name><role>Passer-by " +
                   QByteArray::number(i) + "</role></actor>\n";
        else
            xml += QByteArray("<") + element + ">" + element + " " + QByteArray::number(i) + "</" + element + ">\n";
    }
    return xml + "</movie>\n";
}

void timeRead(QTextStream& out, const QString& what, const QByteArray& bytes)
{
    QElapsedTimer t;
    t.start();
    const nfo::TNfoRead read = nfo::ReadNfo(bytes);
    const double took = ms(t);
    out << what << " (" << fmt(bytes.size() / 1048576.0, 2) << " MB): " << fmt(took) << " ms, "
        << (read.movie ? QStringLiteral("read, %1 actors").arg(read.movie->actors.size()) : read.reason) << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    QTextStream out(stdout);
    timeRead(out, QStringLiteral("%1 actors").arg(count), description(count, "actor"));
    timeRead(out, QStringLiteral("%1 genres").arg(count), description(count, "genre"));
    timeRead(out, QStringLiteral("%1 directors").arg(count), description(count, "director"));
    timeRead(out, QStringLiteral("1000 actors"), description(1000, "actor"));
    return 0;
}
