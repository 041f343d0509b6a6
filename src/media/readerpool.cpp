#include "media/readerpool.h"

#include "common/i18n.h"
#include "common/installdirs.h"
#include "common/progress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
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
    // How many files a worker holds at once: the one it reads and those waiting in its pipe, so that
    // it goes on without waiting for this process to take its answer and send another path. A few
    // files' worth covers the caller storing a result, committing, or not being scheduled for a while
    // on a busy machine; a file waiting behind one that stops its worker only goes to another.
    static constexpr size_t QueueDepth = 8;

    // A file handed to a worker.
    struct Job
    {
        int index = -1;
        QString shownPath;
    };
    struct Worker
    {
        pid_t pid = -1;
        int fd = -1;
        // The file it reads first, then those waiting in its pipe in order; empty when idle.
        std::deque<Job> jobs;
        QDeadlineTimer deadline; // of the file it reads
        QByteArray answer;       // what it wrote that is not yet taken
        qsizetype taken = 0;     // how much of answer the answers taken so far fill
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

    QDeadlineTimer newDeadline() const
    {
        return options.timeLimitMs > 0 ? QDeadlineTimer(options.timeLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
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

    enum class Sent { Yes, NoWorker, Later };
    // Hands the file to the worker, starting it when it is not running. An idle worker that ended
    // between two files is replaced; NoWorker when no new one would start. A busy worker that takes
    // no more has ended on its file and is about to be stopped: Later, the file goes to another.
    Sent send(Worker& w, const QByteArray& path)
    {
        const QByteArray request = framed(path);
        if (!w.jobs.empty())
            return sendAll(w.fd, request) ? Sent::Yes : Sent::Later;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (w.pid < 0 && !start(w))
                return Sent::NoWorker;
            if (sendAll(w.fd, request))
                return Sent::Yes;
            end(w); // it ended between two files: a new one takes the file
        }
        return Sent::NoWorker;
    }

    // Takes in what the worker wrote, without waiting, after the answers taken so far. False when the
    // worker ended (what it wrote before still counts).
    bool receive(Worker& w)
    {
        if (w.taken > 0) {
            w.answer.remove(0, w.taken);
            w.taken = 0;
        }
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0)
                return false; // the worker ended
            w.answer.append(buffer, n);
        }
    }

    // The next whole answer received from the worker, its payload in payload; Waiting while it is on
    // its way, Broken when what came is no answer.
    enum class Took { Waiting, Answer, Broken };
    static Took nextAnswer(Worker& w, QByteArray& payload)
    {
        const qsizetype left = w.answer.size() - w.taken;
        if (left < 4)
            return Took::Waiting;
        const auto* b = reinterpret_cast<const uchar*>(w.answer.constData() + w.taken);
        const quint32 size = quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
        if (size > MaxAnswer)
            return Took::Broken;
        if (quint64(left) < quint64(size) + 4)
            return Took::Waiting;
        if (w.jobs.empty())
            return Took::Broken; // nothing was asked for
        payload = w.answer.mid(w.taken + 4, qsizetype(size));
        w.taken += qsizetype(size) + 4;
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
    // Beside the program in the build tree, in libexec once installed.
    const QString beside = InstallDirs::programFolder() + QStringLiteral("/reelnook-reader");
    if (QFileInfo::exists(beside))
        return beside;
    return InstallDirs::libexecFolder() + QStringLiteral("/reelnook-reader");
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
    using Job = Private::Job;
    // A worker still busy here was left by a call that a throwing done ended: its answers belong to
    // no file of this call.
    for (Worker& w : d->workers)
        if (!w.jobs.empty())
            Private::end(w);

    // The files not handed out yet: first those a stopped worker had not begun, then the rest in order.
    std::deque<int> again;
    int next = 0;
    // Results taken in and not yet given to done: done is called once every worker has its next files,
    // so that the workers read while the caller handles the results.
    std::vector<std::pair<int, TReadResult>> ready;

    const auto filesLeft = [&] { return !again.empty() || next < paths.size(); };
    const auto anyBusy = [&] {
        return std::any_of(d->workers.begin(), d->workers.end(), [](const Worker& w) { return !w.jobs.empty(); });
    };
    const auto cancelled = [&] { return progress && progress->isCancelled(); };
    const auto endBusy = [&] {
        for (Worker& w : d->workers)
            if (!w.jobs.empty())
                Private::end(w);
    };
    // The worker crashed, overran its time or gave no record: it is ended (a new one starts for the
    // next file) and the file it read is ReaderStopped. The files waiting in its pipe were not begun:
    // they are handed out again, first.
    const auto stop = [&](Worker& w) {
        const std::deque<Job> jobs = std::move(w.jobs);
        Private::end(w);
        for (size_t i = jobs.size(); i-- > 1;)
            again.push_front(jobs[i].index);
        ready.emplace_back(jobs.front().index, failure(Status::ReaderStopped, jobs.front().shownPath, readerStopped()));
    };
    // Every worker takes files until it has QueueDepth of them: the idle ones first, so that the files
    // spread over all workers before one gets a second. A path that is no readable regular file is
    // answered here.
    const auto handOut = [&] {
        for (size_t depth = 1; depth <= Private::QueueDepth; ++depth) {
            for (Worker& w : d->workers) {
                bool takesMore = true;
                while (takesMore && w.jobs.size() < depth && filesLeft()) {
                    int index = next;
                    if (again.empty())
                        ++next;
                    else {
                        index = again.front();
                        again.pop_front();
                    }
                    const QByteArray& path = paths[index];
                    const QString shown = QString::fromUtf8(path);
                    struct stat st;
                    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
                        ::access(path.constData(), R_OK) != 0) {
                        ready.emplace_back(index, failure(Status::Unreadable, shown, TR("not a readable regular file")));
                        continue;
                    }
                    switch (d->send(w, path)) {
                    case Private::Sent::Yes:
                        if (w.jobs.empty())
                            w.deadline = d->newDeadline();
                        w.jobs.push_back(Job{index, shown});
                        break;
                    case Private::Sent::NoWorker:
                        ready.emplace_back(index, failure(Status::ReaderStopped, shown,
                                                          TR("the reader program %1 could not be started")
                                                              .arg(readerProgram())));
                        break;
                    case Private::Sent::Later:
                        again.push_front(index);
                        takesMore = false;
                        break;
                    }
                }
            }
        }
    };

    while (filesLeft() || anyBusy() || !ready.empty()) {
        if (cancelled()) {
            endBusy();
            return;
        }
        handOut();
        if (!ready.empty()) {
            const auto results = std::exchange(ready, {});
            for (const auto& [index, result] : results) {
                if (cancelled()) {
                    endBusy();
                    return;
                }
                done(index, result);
            }
            continue;
        }
        if (!anyBusy())
            continue;

        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        qint64 wait = progress ? CancelCheckMs : std::numeric_limits<int>::max();
        for (Worker& w : d->workers)
            if (!w.jobs.empty()) {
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
                const bool open = d->receive(w);
                // The answers that came in whole count even when the worker ended after them.
                bool broken = false;
                QByteArray payload;
                for (;;) {
                    const auto took = Private::nextAnswer(w, payload);
                    if (took == Private::Took::Waiting)
                        break;
                    const auto info = took == Private::Took::Answer ? infoavi::fromBytes(payload) : std::nullopt;
                    if (!info) {
                        broken = true;
                        break;
                    }
                    const Job job = w.jobs.front();
                    w.jobs.pop_front();
                    // The worker goes on to the file waiting in its pipe: its time starts now.
                    if (!w.jobs.empty())
                        w.deadline = d->newDeadline();
                    ready.emplace_back(job.index, ReadResultOf(*info));
                }
                if (broken || !open) {
                    if (w.jobs.empty())
                        Private::end(w); // ended with every file answered: a new one starts for the next
                    else
                        stop(w);
                    continue;
                }
            }
            if (!w.jobs.empty() && w.deadline.hasExpired())
                stop(w);
        }
    }
}

} // namespace reelnook
