#pragma once

#include "common/errors.h"

#include <QList>
#include <QString>

namespace reelnook {

// The user stopped a long operation (the progress window's Cancel button, Ctrl+C in the command-line
// tool). It is an Abort, so every handler that swallows a refused operation also ends a cancelled one
// without a message; code that must tell the two apart catches Cancelled first.
class Cancelled : public Abort
{
public:
    const char* what() const noexcept override { return "cancelled by the user"; }
};

// How a long operation (scanning a folder tree, fetching pages, exporting) reports its progress, learns
// that the user cancelled and asks a yes/no question. The operation takes a TProgress& and knows
// nothing of who shows it: the window shows a progress window (TProgressWindow), the command-line tool
// a terminal line (cli::TTerminalProgress), and callers that do not care pass a TNullProgress.
//
// One progress object serves one operation, on the thread that runs it:
//
//     progress.begin(TR("Scanning the disk"), files.size());
//     for (...) {
//         progress.checkCancelled();          // where stopping leaves nothing half-done
//         ...
//         progress.addToCounter(TR("Files found:"));
//         progress.advance(fileName);
//     }
//     progress.end();
//
// The class keeps the state; an implementation shows it when told that it changed, at a rate of its
// own choosing, so an operation may report every file without slowing down.
class TProgress
{
public:
    // A named count shown beside the bar ("Files found:" 120).
    struct Counter
    {
        QString name;
        qint64 value = 0;
    };

    virtual ~TProgress() = default;

    // Starts a stage: its caption ("Scanning the disk") and its count of steps, 0 when not known. The
    // position goes back to 0 and the text line is emptied; the counters and a cancel stay.
    void begin(const QString& caption, qint64 total = 0);
    // The count of steps once it is known (0: not known). The position is kept within it.
    void setTotal(qint64 total);
    // Moves to step `current` of the stage (kept within 0..total when the total is known), with a new
    // text line (a file name) or keeping the one shown.
    void step(qint64 current);
    void step(qint64 current, const QString& text);
    // One step further.
    void advance();
    void advance(const QString& text);
    // Sets or adds to a named counter; a new name is shown after the ones already there. The caller
    // gives the name as it is shown, translated.
    void setCounter(const QString& name, qint64 value);
    void addToCounter(const QString& name, qint64 delta = 1);
    // The operation is over, whichever way; the window closes, the terminal line is finished.
    void end();

    // Asks the operation to stop; the implementations call it for the user.
    void cancel();
    // True once the operation was asked to stop. The implementations take in what the user did first
    // (the window handles its pending events, the terminal line looks at Ctrl+C). Checking is the
    // operation's business: nothing stops it by itself.
    bool isCancelled();
    // Throws Cancelled when isCancelled().
    void checkCancelled();

    // A yes/no question to the user; true for Yes.
    virtual bool ask(const QString& question) = 0;

    const QString& caption() const { return m_caption; }
    const QString& text() const { return m_text; }
    qint64 current() const { return m_current; }
    qint64 total() const { return m_total; }
    // 0..100, or -1 while the total is not known.
    int percent() const;
    const QList<Counter>& counters() const { return m_counters; }
    // The value of a counter, 0 when it was never set.
    qint64 counter(const QString& name) const;
    // Between begin() and end().
    bool isRunning() const { return m_running; }

protected:
    enum class Change { Begin, Step, End };
    // The state changed: a stage began (show it at once), moved on or a counter changed (show it when
    // it suits), or the operation ended.
    virtual void progressChanged(Change what) = 0;
    // Called by isCancelled() before it answers; the place to take in the user's cancel.
    virtual void poll() {}

private:
    Counter& counterNamed(const QString& name);

    QString m_caption;
    QString m_text;
    qint64 m_current = 0;
    qint64 m_total = 0;
    QList<Counter> m_counters;
    bool m_running = false;
    bool m_cancelled = false;
};

// A progress that shows nothing and is never cancelled (unless its owner calls cancel()); every
// question gets the answer given at construction, No by default.
class TNullProgress final : public TProgress
{
public:
    explicit TNullProgress(bool answer = false) : m_answer(answer) {}
    bool ask(const QString&) override { return m_answer; }

protected:
    void progressChanged(Change) override {}

private:
    bool m_answer;
};

} // namespace reelnook
