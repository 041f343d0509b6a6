#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace reelnook {

// A text that the readers only ever shorten at its front or at its end (a results table eaten cell by
// cell, a results line eaten link by link), with Pos, Copy and Delete as funcStr has them. The bytes
// are never copied on a cut, and each marker's search goes on from where it stopped, so a page of
// megabytes is read once, not once per cut.
class TCutText
{
public:
    explicit TCutText(QByteArray s) : m_s(std::move(s)), m_end(m_s.size()) {}

    qsizetype Length() const { return m_end - m_off; }
    // The position of M (from 1), or 0 when M does not occur or either text is empty.
    qsizetype Pos(QByteArrayView m);
    // At most n characters from position i (a start below 1 counts as 1).
    QByteArray Copy(qsizetype i, qsizetype n) const;
    // Delete(T, 1, n): the first n characters removed (all of them when n is larger).
    void DeleteFront(qsizetype n);
    // The last character removed.
    void DropLast();
    // Copy(T, i, Length - i) made the text: everything before i and the last character go.
    void KeepFrom(qsizetype i);

private:
    struct Hit
    {
        QByteArray marker;
        qsizetype at; // absolute index of the first occurrence at or after the front when found; -1: none
    };
    QByteArray m_s;
    qsizetype m_off = 0;
    qsizetype m_end;
    std::vector<Hit> m_hits;
};

inline qsizetype TCutText::Pos(QByteArrayView m)
{
    if (m.isEmpty() || Length() == 0)
        return 0;
    Hit* hit = nullptr;
    for (Hit& h : m_hits)
        if (h.marker == m)
            hit = &h;
    if (!hit) {
        m_hits.push_back({m.toByteArray(), m_s.indexOf(m, m_off)});
        hit = &m_hits.back();
    } else if (hit->at >= 0 && hit->at < m_off) {
        hit->at = m_s.indexOf(m, m_off);
    }
    if (hit->at < 0 || hit->at + m.size() > m_end)
        return 0;
    return hit->at - m_off + 1;
}

inline QByteArray TCutText::Copy(qsizetype i, qsizetype n) const
{
    const qsizetype start = std::max<qsizetype>(i, 1);
    if (start > Length() || n <= 0)
        return {};
    return m_s.mid(m_off + start - 1, std::min(n, Length() - start + 1));
}

inline void TCutText::DeleteFront(qsizetype n)
{
    if (n > 0)
        m_off += std::min(n, Length());
}

inline void TCutText::DropLast()
{
    if (Length() > 0)
        --m_end;
}

inline void TCutText::KeepFrom(qsizetype i)
{
    if (Length() - i <= 0 || i > Length()) {
        m_off = m_end;
        return;
    }
    DeleteFront(std::max<qsizetype>(i, 1) - 1);
    // Length - i characters are kept: from i to the end less the last one when i >= 1.
    if (i >= 1)
        DropLast();
}

} // namespace reelnook
