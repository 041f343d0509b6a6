// Verb on the web page: serves a catalogue, read only, to browsers until Ctrl+C.
#include "common.h"
#include "verbs.h"

#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "serve/webserver.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace reelnook::cli {
namespace {

// Loopback only, so the page is reachable from this computer alone unless --listen names another
// address such as 0.0.0.0.
const QString kDefaultListen = QStringLiteral("127.0.0.1:8642");

// The stop pipe: the signal handler writes to end 1, and the event loop watches end 0. Both stay
// -1 until pipe2 fills them in, which happens before any handler is installed.
int g_stopPipe[2] = {-1, -1};

// Runs as a signal handler, so it only writes one byte, which is allowed there; quitting Qt from
// here is not. A failed write is ignored: the pipe is non-blocking, and if it is full a byte is
// already waiting, so the loop still wakes.
void onStopSignal(int)
{
    const char c = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &c, 1);
}

Register serve(
    {.name = "serve",
     .summary = QStringLiteral("serve the catalogue, read only, as a web page for a browser (also on a phone on the home "
                               "network) until Ctrl+C; prints the address to open, with its access token. Changes made "
                               "meanwhile by the program are shown at the next request"),
     .args = {{"CATALOGUE", kCatalogueHelp}},
     .options = {{"listen", "ADDRESS:PORT",
                  QStringLiteral("the address and port to listen on, %1 unless given (0.0.0.0 for every network of "
                                 "this computer; port 0 for any free port)")
                      .arg(kDefaultListen)}},
     .run = [](const Args& args, Io& io) {
         const bool given = args.isSet("listen");
         const QString listen = args.value("listen");
         QHostAddress address;
         quint16 port = 0;
         // Without --listen the default is parsed; with it, the text given is parsed, and even an
         // empty value goes through the same check and error.
         if (!TWebServer::parseListen(given ? listen : kDefaultListen, &address, &port))
             args.fail(QStringLiteral("\"%1\" is not an ADDRESS:PORT to listen on (for example 127.0.0.1:8642 or "
                                      "[::1]:8642)")
                           .arg(terminalSafe(listen, Shown::Message)));
         TWebServer server(cataloguePath(args.positional(0)), AppPaths::imagesFolder(), Language::localeFolder());
         server.start(address, port);

         // O_NONBLOCK keeps the handler's write from blocking and lets the drain loop below stop
         // at an empty pipe. O_CLOEXEC keeps both ends out of any child process.
         if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
             throw Error(QStringLiteral("cannot wait for Ctrl+C"));
         QSocketNotifier notifier(g_stopPipe[0], QSocketNotifier::Read);
         QObject::connect(&notifier, &QSocketNotifier::activated, qApp, [] {
             char buffer[16];
             // Reads until the pipe is empty, so several Ctrl+C presses wake the loop only once
             // and the notifier does not fire again for bytes already seen.
             while (::read(g_stopPipe[0], buffer, sizeof buffer) > 0) {
             }
             QCoreApplication::quit();
         });
         struct sigaction action = {};
         action.sa_handler = onStopSignal;
         sigemptyset(&action.sa_mask);
         struct sigaction oldInt = {}, oldTerm = {};
         // The previous handlers are saved so they can be put back once the loop ends.
         sigaction(SIGINT, &action, &oldInt);
         sigaction(SIGTERM, &action, &oldTerm);

         // Only the URL goes to standard output and is flushed before exec blocks, so a script can
         // read it while the server runs; messages go to stderr.
         io.out << server.url() << '\n';
         io.out.flush();
         io.err << "Serving " << terminalSafe(cataloguePath(args.positional(0)), Shown::Message)
                << " read only; stop with Ctrl+C.\n";
         io.err.flush();
         QCoreApplication::exec();

         // The old handlers are restored before the pipe is closed, so a late signal cannot write
         // to a closed descriptor.
         sigaction(SIGINT, &oldInt, nullptr);
         sigaction(SIGTERM, &oldTerm, nullptr);
         ::close(g_stopPipe[0]);
         ::close(g_stopPipe[1]);
         io.err << "Stopped.\n";
         return 0;
     }});

} // namespace
} // namespace reelnook::cli
