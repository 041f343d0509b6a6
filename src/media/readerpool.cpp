#include "media/readerpool.h"

#include "common/i18n.h"
#include "common/progress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace reelnook {

namespace {

// An answer larger than this is not a record: the worker is taken as broken.
constexpr quint32 MaxAnswer = 16u << 20;
// How often a wait looks at the user's cancel.
constexpr int CancelCheckMs = 50;

class NoValues final : public MediaValues
{
public:
    QString value(Stream, const QString&) const override { return {}; }
};

// The record of a file nothing was read from, as ReadInfoAvi gives it.
TInfoAvi nothingFrom(const QString& path)
{
    return InfoAviFromValues(path, NoValues());
}

TReadResult failure(TReadResult::Status status, const QString& path, const QString& reason)
{
    TReadResult r;
    r.info = nothingFrom(path);
    r.status = status;
    r.reason = reason;
    return r;
}

QString readerStopped()
{
    return TR("the reader stopped on this file");
}

bool sendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray framed(const QByteArray& payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 4);
    out.append(char(n & 0xff)).append(char(n >> 8 & 0xff)).append(char(n >> 16 & 0xff)).append(char(n >> 24));
    out.append(payload);
    return out;
}

} // namespace

TReadResult ReadResultOf(const TInfoAvi& info)
{
    TReadResult r;
    r.info = info;
    if (!info.Failed)
        r.status = TReadResult::Status::Read;
    else if (NothingRead(info)) {
        r.status = TReadResult::Status::Unreadable;
        r.reason = TR("nothing could be read from the file");
    } else
        r.status = TReadResult::Status::BitRatesUnknown;
    return r;
}

struct TReaderPool::Private
{
    struct Worker
    {
        pid_t pid = -1;
        int fd = -1;
        int index = -1; // the file it reads, -1 when idle
        QString shownPath;
        QDeadlineTimer deadline;
        QByteArray answer;
    };

    Options options;
    std::vector<Worker> workers;

    ~Private()
    {
        for (Worker& w : workers)
            end(w);
    }

    // Ends the worker's process and takes its exit, so that no zombie is left.
    static void end(Worker& w)
    {
        if (w.fd >= 0)
            ::close(w.fd);
        if (w.pid > 0) {
            ::kill(w.pid, SIGKILL);
            while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        w = Worker();
    }

    bool start(Worker& w)
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return false;
        const QByteArray program = QFile::encodeName(readerProgram());
        const QByteArray limit = QByteArray::number(options.memoryLimitBytes);
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        if (options.memoryLimitBytes > 0) {
            argv.push_back(const_cast<char*>("--memory-limit"));
            argv.push_back(const_cast<char*>(limit.constData()));
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, sv[1], STDOUT_FILENO);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // A group of its own: Ctrl+C in a terminal is the tool's cancel and does not reach the workers.
        // SIGPIPE and SIGINT are as by default in the worker, whatever this program set.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(sv[1]);
        if (rc != 0) {
            ::close(sv[0]);
            return false;
        }
        w.pid = pid;
        w.fd = sv[0];
        return true;
    }

    // Hands the file to the worker, starting it when it is not running. False when no worker would take it.
    bool send(Worker& w, const QByteArray& path)
    {
        const QByteArray request = framed(path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (w.pid < 0 && !start(w))
                return false;
            if (sendAll(w.fd, request))
                return true;
            end(w); // it ended between two files: a new one takes the file
        }
        return false;
    }

    // Takes in what the worker wrote. True when its answer is whole (in w.answer) or it failed (w.fd < 0
    // after end); false while the answer is still on its way.
    enum class Took { Waiting, Answer, Broken };
    Took take(Worker& w)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0)
                return Took::Broken; // the worker ended
            w.answer.append(buffer, n);
        }
        if (w.answer.size() < 4)
            return Took::Waiting;
        const auto* b = reinterpret_cast<const uchar*>(w.answer.constData());
        const quint32 size = quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
        if (size > MaxAnswer)
            return Took::Broken;
        if (quint32(w.answer.size()) < size + 4)
            return Took::Waiting;
        if (quint32(w.answer.size()) > size + 4)
            return Took::Broken; // nothing was asked for
        return Took::Answer;
    }
};

TReaderPool::TReaderPool(Options options) : d(std::make_unique<Private>())
{
    if (options.workers <= 0)
        options.workers = qMax(1, QThread::idealThreadCount());
    d->options = options;
    d->workers.resize(size_t(options.workers));
}

TReaderPool::TReaderPool() : TReaderPool(Options()) {}

TReaderPool::~TReaderPool() = default;

QString TReaderPool::readerProgram()
{
    const QString set = qEnvironmentVariable("REELNOOK_READER");
    if (!set.isEmpty())
        return set;
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return folder + QStringLiteral("/reelnook-reader");
}

QList<qint64> TReaderPool::workerIds() const
{
    QList<qint64> ids;
    for (const auto& w : d->workers)
        if (w.pid > 0)
            ids << qint64(w.pid);
    return ids;
}

TReadResult TReaderPool::readOne(const QString& path)
{
    return readOneFile(QFile::encodeName(path));
}

TReadResult TReaderPool::readOneFile(const QByteArray& path)
{
    TReadResult result = failure(TReadResult::Status::ReaderStopped, QString::fromUtf8(path), readerStopped());
    readFiles({path}, [&](int, const TReadResult& r) { result = r; });
    return result;
}

void TReaderPool::read(const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                       TProgress* progress)
{
    QList<QByteArray> files;
    files.reserve(paths.size());
    for (const QString& p : paths)
        files << QFile::encodeName(p);
    readFiles(files, done, progress);
}

void TReaderPool::readFiles(const QList<QByteArray>& paths, const std::function<void(int, const TReadResult&)>& done,
                            TProgress* progress)
{
    using Status = TReadResult::Status;
    using Worker = Private::Worker;
    // A worker still busy here was left by a call that a throwing done ended: its answer belongs to
    // no file of this call.
    for (Worker& w : d->workers)
        if (w.index >= 0)
            Private::end(w);
    int next = 0;
    int busy = 0;

    const auto finish = [&](Worker& w, const TReadResult& r) {
        const int index = w.index;
        w.index = -1;
        w.answer.clear();
        --busy;
        done(index, r);
    };
    // The worker crashed, overran its time or gave no record: it is ended (a new one starts for the
    // next file) and its file is ReaderStopped.
    const auto stop = [&](Worker& w) {
        const int index = w.index;
        const QString shown = w.shownPath;
        Private::end(w);
        --busy;
        done(index, failure(Status::ReaderStopped, shown, readerStopped()));
    };
    const auto cancelled = [&] { return progress && progress->isCancelled(); };

    while (next < paths.size() || busy > 0) {
        if (cancelled()) {
            for (Worker& w : d->workers)
                if (w.index >= 0) {
                    Private::end(w);
                    --busy;
                }
            return;
        }
        // Every idle worker takes the next file; a path that is no readable regular file is answered here.
        for (Worker& w : d->workers) {
            while (w.index < 0 && next < paths.size()) {
                const int index = next++;
                const QByteArray& path = paths[index];
                const QString shown = QString::fromUtf8(path);
                struct stat st;
                if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.constData(), R_OK) != 0) {
                    done(index, failure(Status::Unreadable, shown, TR("not a readable regular file")));
                    continue;
                }
                if (!d->send(w, path)) {
                    done(index, failure(Status::ReaderStopped, shown,
                                        TR("the reader program %1 could not be started").arg(readerProgram())));
                    continue;
                }
                w.index = index;
                w.shownPath = shown;
                w.answer.clear();
                w.deadline = d->options.timeLimitMs > 0 ? QDeadlineTimer(d->options.timeLimitMs)
                                                         : QDeadlineTimer(QDeadlineTimer::Forever);
                ++busy;
            }
        }
        if (busy == 0)
            continue;

        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        qint64 wait = progress ? CancelCheckMs : std::numeric_limits<int>::max();
        for (Worker& w : d->workers)
            if (w.index >= 0) {
                fds.push_back({w.fd, POLLIN, 0});
                polled.push_back(&w);
                if (!w.deadline.isForever())
                    wait = qMin(wait, qMax<qint64>(0, w.deadline.remainingTime()));
            }
        const int n = ::poll(fds.data(), nfds_t(fds.size()), int(wait));
        if (n < 0 && errno != EINTR)
            qFatal("poll on the reader processes failed: %s", strerror(errno));
        for (size_t i = 0; i < polled.size(); ++i) {
            Worker& w = *polled[i];
            if (n > 0 && fds[i].revents != 0) {
                const auto took = d->take(w);
                if (took == Private::Took::Answer) {
                    const auto info = infoavi::fromBytes(w.answer.mid(4));
                    if (info) {
                        finish(w, ReadResultOf(*info));
                        continue;
                    }
                }
                if (took != Private::Took::Waiting) {
                    stop(w);
                    continue;
                }
            }
            if (w.deadline.hasExpired())
                stop(w);
        }
    }
}

} // namespace reelnook
