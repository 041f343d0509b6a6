#include "helpers/otherprogram.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <csignal>
#include <cstring>
#include <exception>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reelnook::test {

namespace {

void writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

// SQLite's busy handler of a connection in the child: says "blocked" when a wait begins, then retries
// every few milliseconds for up to about twenty seconds, as the program's own busy timeout would.
int reportingBusyHandler(void* channel, int attempt)
{
    if (attempt == 0)
        static_cast<OtherProgram::Channel*>(channel)->say("blocked");
    if (attempt > 4000)
        return 0;
    sqlite3_sleep(5);
    return 1;
}

} // namespace

void OtherProgram::Channel::waitForGo()
{
    char c = 0;
    ssize_t n;
    do {
        n = ::read(m_in, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        ::_exit(3); // the test is gone
}

void OtherProgram::Channel::say(const QByteArray& line)
{
    writeAll(m_out, line + '\n');
}

void OtherProgram::Channel::reportWaits(Database& db)
{
    sqlite3_busy_handler(db.handle(), reportingBusyHandler, this);
}

OtherProgram::OtherProgram(const std::function<void(Channel&)>& body)
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        Channel channel;
        channel.m_in = toChild[0];
        channel.m_out = fromChild[1];
        int code = 0;
        try {
            body(channel);
        } catch (const Error& e) {
            channel.say("error: " + e.message().toUtf8());
            code = 1;
        } catch (const std::exception& e) {
            channel.say(QByteArray("error: ") + e.what());
            code = 1;
        }
        ::_exit(code);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    if (m_pid < 0) {
        ::close(m_toChild);
        ::close(m_fromChild);
        m_toChild = m_fromChild = -1;
    }
}

OtherProgram::~OtherProgram()
{
    if (m_pid > 0 && m_status == -1) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_toChild >= 0)
        ::close(m_toChild);
    if (m_fromChild >= 0)
        ::close(m_fromChild);
}

void OtherProgram::go()
{
    if (m_toChild >= 0)
        writeAll(m_toChild, "g");
}

QByteArray OtherProgram::next()
{
    QByteArray line;
    char c = 0;
    for (;;) {
        const ssize_t n = m_fromChild < 0 ? 0 : ::read(m_fromChild, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

int OtherProgram::wait()
{
    if (m_pid <= 0)
        return -1;
    if (m_status != -1)
        return m_status;
    if (m_toChild >= 0) { // a child still waiting for a go learns that the test is done
        ::close(m_toChild);
        m_toChild = -1;
    }
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    m_status = got == m_pid ? status : -2;
    return m_status;
}

bool OtherProgram::isExitCode(int status, int code)
{
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool OtherProgram::isKilled(int status)
{
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

StatementHook::StatementHook(Database& db, const QByteArray& marker, std::function<void()> fn)
    : m_db(db), m_marker(marker), m_fn(std::move(fn))
{
    sqlite3_trace_v2(m_db.handle(), SQLITE_TRACE_STMT, &StatementHook::trace, this);
}

StatementHook::~StatementHook()
{
    if (m_db.handle())
        sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr);
}

int StatementHook::trace(unsigned type, void* self, void*, void* sql)
{
    auto* hook = static_cast<StatementHook*>(self);
    const char* text = static_cast<const char*>(sql);
    if (type == SQLITE_TRACE_STMT && !hook->m_fired && text && std::strstr(text, hook->m_marker.constData())) {
        hook->m_fired = true;
        hook->m_fn();
    }
    return 0;
}

} // namespace reelnook::test
