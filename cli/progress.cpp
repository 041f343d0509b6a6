/*
 * Shows a progress line and asks yes/no questions on raw file descriptors. The constructor
 * installs a SIGINT handler that only sets g_interrupted, and the destructor restores the previous
 * one. poll and ask turn that flag into cancel(). progressChanged redraws the one line built by
 * line(), rewriting it in place with a carriage return; ask erases that line before asking and
 * draws it again afterwards. When the output or input is not a terminal, nothing is drawn and
 * questions get the default answer.
 */
#include "progress.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>

namespace reelnook::cli {

namespace {

// volatile sig_atomic_t is the type a signal handler may write and normal code may then read.
volatile sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

TTerminalProgress::TTerminalProgress(bool defaultAnswer, int out, int in)
    : m_out(out), m_in(in), m_terminal(isatty(out) == 1), m_defaultAnswer(defaultAnswer)
{
    // The flag is reset so that one left over from an earlier object does not cancel this one at
    // once.
    g_interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting for its answer wakes up. SA_RESETHAND: the second Ctrl+C finds
    // the default action and ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &m_previous);
}

TTerminalProgress::~TTerminalProgress()
{
    // Ends a line still on screen, so later output starts on a fresh line.
    if (m_shown > 0)
        write("\n");
    sigaction(SIGINT, &m_previous, nullptr);
}

void TTerminalProgress::poll()
{
    if (g_interrupted)
        cancel();
}

QString TTerminalProgress::line() const
{
    QStringList parts;
    QString head = caption();
    if (total() > 0)
        head += QStringLiteral(": %1/%2 (%3%)").arg(current()).arg(total()).arg(percent());
    else if (current() > 0)
        head += QStringLiteral(": %1").arg(current());
    parts << head;
    for (const Counter& c : counters())
        parts << c.name + QLatin1Char(' ') + QString::number(c.value);
    if (!text().isEmpty())
        parts << text();
    // The head, the counters and the text are joined by two spaces, as in "CAPTION: 40/200 (P%)
    // NAME 3".
    return parts.join(QStringLiteral("  "));
}

int TTerminalProgress::columns() const
{
    struct winsize size = {};
    // TIOCGWINSZ asks the terminal for its width. On failure or a zero width, 80 columns are
    // assumed.
    if (ioctl(m_out, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void TTerminalProgress::write(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may write only part of the bytes, so the loop continues from where it stopped. An
        // EINTR caused by Ctrl+C retries the write.
        const ssize_t n = ::write(m_out, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a terminal that went away: the operation goes on without its line
        p += n;
        left -= n;
    }
}

void TTerminalProgress::draw(bool now)
{
    if (!m_terminal)
        return;
    // A Step redraws at most once per redrawInterval, while Begin, End and ask pass now to draw at
    // once.
    if (!now && m_sinceDraw.isValid() && !m_sinceDraw.hasExpired(redrawInterval))
        return;
    // One character short of the width: a line that wraps cannot be rewritten with \r.
    const QString shown = line().left(std::max(columns() - 1, 1));
    QByteArray bytes = '\r' + shown.toLocal8Bit();
    // Spaces cover the tail of a longer previous line: if 30 characters were shown and now 25 are,
    // 5 spaces are added.
    if (shown.size() < m_shown)
        bytes += QByteArray(m_shown - shown.size(), ' ');
    write(bytes);
    m_shown = shown.size();
    m_sinceDraw.start();
}

void TTerminalProgress::eraseLine()
{
    if (m_shown == 0)
        return;
    write('\r' + QByteArray(m_shown, ' ') + '\r');
    m_shown = 0;
}

void TTerminalProgress::progressChanged(Change what)
{
    switch (what) {
    case Change::Begin:
        draw(true);
        break;
    case Change::Step:
        draw(false);
        break;
    case Change::End:
        draw(true);
        // A newline keeps the finished line on screen, and m_shown is cleared so the next draw
        // starts on a fresh line.
        if (m_shown > 0)
            write("\n");
        m_shown = 0;
        break;
    }
}

bool TTerminalProgress::ask(const QString& question)
{
    // Without a terminal on both sides, the default answer is returned without asking.
    if (!m_terminal || isatty(m_in) != 1)
        return m_defaultAnswer;
    eraseLine();
    bool answer = m_defaultAnswer;
    for (bool answered = false; !answered;) {
        write((question + QStringLiteral(" [y/n] ")).toLocal8Bit());
        QByteArray reply;
        char c = 0;
        ssize_t n = 0;
        // Reading one byte at a time up to the newline leaves anything after the answer line
        // unread on the input.
        while ((n = ::read(m_in, &c, 1)) == 1 && c != '\n')
            reply += c;
        // With no SA_RESTART, Ctrl+C interrupts the blocking read. The operation is cancelled and
        // the answer is no.
        if (n < 0 && errno == EINTR && g_interrupted) {
            write("\n");
            cancel();
            answer = false;
            break;
        }
        // An EINTR from any other signal asks the question again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) { // the input ended
            write("\n");
            break;
        }
        const QString r = QString::fromLocal8Bit(reply).trimmed().toLower();
        // Any other reply, including an empty line, asks again.
        if (r == QLatin1String("y") || r == QLatin1String("yes")) {
            answer = true;
            answered = true;
        } else if (r == QLatin1String("n") || r == QLatin1String("no")) {
            answer = false;
            answered = true;
        }
    }
    // The progress line erased before the question is drawn again while the operation still runs.
    if (isRunning())
        draw(true);
    return answer;
}

} // namespace reelnook::cli
