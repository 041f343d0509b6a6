/*
 * Keeps the position, total, text line and named counters of one operation, and tells the
 * implementation through progressChanged after each change except cancel(). The cancel flag is set
 * by cancel() and read through isCancelled(), which first gives poll() a chance to take in the
 * user's cancel.
 */
#include "common/progress.h"

#include <algorithm>

namespace reelnook {

void TProgress::begin(const QString& caption, qint64 total)
{
    m_caption = caption;
    m_text.clear();
    // A negative total counts as unknown (0), so percent() then gives -1.
    m_total = std::max<qint64>(total, 0);
    m_current = 0;
    m_running = true;
    progressChanged(Change::Begin);
}

void TProgress::setTotal(qint64 total)
{
    m_total = std::max<qint64>(total, 0);
    // With no known total the position is left as it is; with one it is cut down, e.g. position
    // 300 and a new total of 250 gives 250.
    m_current = m_total > 0 ? std::min(m_current, m_total) : m_current;
    progressChanged(Change::Step);
}

void TProgress::step(qint64 current)
{
    m_current = std::max<qint64>(current, 0);
    if (m_total > 0)
        m_current = std::min(m_current, m_total);
    progressChanged(Change::Step);
}

void TProgress::step(qint64 current, const QString& text)
{
    m_text = text;
    step(current);
}

void TProgress::advance()
{
    step(m_current + 1);
}

void TProgress::advance(const QString& text)
{
    step(m_current + 1, text);
}

TProgress::Counter& TProgress::counterNamed(const QString& name)
{
    // Names are matched exactly, and an unknown name is appended, so counters keep the order they
    // first appeared in. The returned reference is used at once, before any later append.
    for (Counter& c : m_counters) {
        if (c.name == name)
            return c;
    }
    m_counters.append(Counter{name, 0});
    return m_counters.last();
}

void TProgress::setCounter(const QString& name, qint64 value)
{
    counterNamed(name).value = value;
    progressChanged(Change::Step);
}

void TProgress::addToCounter(const QString& name, qint64 delta)
{
    counterNamed(name).value += delta;
    progressChanged(Change::Step);
}

qint64 TProgress::counter(const QString& name) const
{
    for (const Counter& c : m_counters) {
        if (c.name == name)
            return c.value;
    }
    return 0;
}

void TProgress::end()
{
    // A second end() sends no second End notification.
    if (!m_running)
        return;
    m_running = false;
    progressChanged(Change::End);
}

void TProgress::cancel()
{
    m_cancelled = true;
}

bool TProgress::isCancelled()
{
    // Once cancelled, poll() is no longer called.
    if (!m_cancelled)
        poll();
    return m_cancelled;
}

void TProgress::checkCancelled()
{
    if (isCancelled())
        throw Cancelled();
}

int TProgress::percent() const
{
    if (m_total <= 0)
        return -1;
    // Truncates: 2 of 3 steps gives 66.
    return int(m_current * 100.0 / double(m_total));
}

} // namespace reelnook
