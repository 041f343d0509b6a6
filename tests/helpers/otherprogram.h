#pragma once

#include <QByteArray>

#include <functional>
#include <sys/types.h>

namespace reelnook {
class Database;
}

namespace reelnook::test {

// Another program at work on the same catalogue at the same time: a child process of the test that
// runs body and talks with the test through two pipes, a line at a time. Make it before the test opens
// the catalogue itself (a connection must not be carried across fork). The child ends when body
// returns (exit code 0), throws (1, after saying "error: " and the text) or the test is gone.
class OtherProgram
{
public:
    // The child's side.
    class Channel
    {
    public:
        // Waits until the test says go on.
        void waitForGo();
        void say(const QByteArray& line);
        // From now on, each time db has to wait for another program's lock it says "blocked", then keeps
        // trying (for a bounded while) as the program would.
        void reportWaits(Database& db);

    private:
        friend class OtherProgram;
        int m_in = -1;
        int m_out = -1;
    };

    explicit OtherProgram(const std::function<void(Channel&)>& body);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Tells the child to go on.
    void go();
    // The child's next line; empty once it has ended.
    QByteArray next();
    // Waits for the child to end; its status as waitpid() gives it.
    int wait();
    // Whether the child ended with exit code 0.
    bool succeeded() { return isExitCode(wait(), 0); }
    static bool isExitCode(int status, int code);
    static bool isKilled(int status);

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    int m_status = -1;
};

// Runs fn once, the first time the connection starts a statement whose text contains marker: the moment
// between two statements of the program at which another program is let in.
class StatementHook
{
public:
    StatementHook(Database& db, const QByteArray& marker, std::function<void()> fn);
    ~StatementHook();
    StatementHook(const StatementHook&) = delete;
    StatementHook& operator=(const StatementHook&) = delete;
    bool fired() const { return m_fired; }

private:
    static int trace(unsigned type, void* self, void* statement, void* sql);

    Database& m_db;
    QByteArray m_marker;
    std::function<void()> m_fn;
    bool m_fired = false;
};

} // namespace reelnook::test
