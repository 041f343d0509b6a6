#pragma once

#include "common/progress.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <signal.h>
#include <unistd.h>

namespace reelnook::cli {

// The progress of a long operation on the terminal: one line on stderr, rewritten in place (at most
// every redrawInterval) and kept as the last state at end(). When stderr is not a terminal (a script,
// a pipe, a log file) nothing at all is written.
//
// Ctrl+C cancels: while the object lives, SIGINT only sets a flag that isCancelled() reads, and the
// operation stops at its next checkCancelled(). The handler is reset by its first signal, so a second
// Ctrl+C ends the program as usual; the destructor puts back the handler that was there before. One
// object at a time: the flag is the process's.
//
// A question is put on stderr and answered with y or n on stdin when both are a terminal. Otherwise,
// or when the input ends (Ctrl+D), the answer is the default given at construction; the verb picks it
// as the safe choice for an unattended run (usually No: replace nothing, delete nothing). Ctrl+C at a
// question answers No and cancels.
class TTerminalProgress final : public TProgress
{
public:
    // out and in are the descriptors of the line and of the answers (tests pass a pseudo-terminal).
    explicit TTerminalProgress(bool defaultAnswer = false, int out = STDERR_FILENO, int in = STDIN_FILENO);
    ~TTerminalProgress() override;
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    bool ask(const QString& question) override;

    // The shortest time in milliseconds between two rewrites of the line while the operation steps.
    static constexpr int redrawInterval = 100;

    // The text of the line for the current state, before it is cut to the terminal's width.
    QString line() const;

protected:
    void progressChanged(Change what) override;
    void poll() override;

private:
    void draw(bool now);
    void eraseLine();
    void write(const QByteArray& bytes);
    int columns() const;

    int m_out;
    int m_in;
    bool m_terminal;
    bool m_defaultAnswer;
    qsizetype m_shown = 0; // characters of the line now on the screen
    QElapsedTimer m_sinceDraw;
    struct sigaction m_previous;
};

} // namespace reelnook::cli
