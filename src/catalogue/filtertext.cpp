/*
 * Reads a filter of conditions of the form column, operator, value, joined by AND, into a list,
 * and throws Error on anything it cannot read. FilterParser walks the text with one cursor; each
 * reader skips leading white space and moves past what it takes. Example: "Year >= 1990 AND Title
 * = 'It''s'" gives two conditions, the second with the value It's.
 */
#include "catalogue/filtertext.h"

#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

class FilterParser
{
public:
    explicit FilterParser(const QString& text) : m_s(text) {}

    QVector<FilterCondition> parse()
    {
        QVector<FilterCondition> out;
        skipSpace();
        // Empty or all-space text gives an empty list, not an error.
        if (atEnd())
            return out;
        for (;;) {
            FilterCondition c;
            c.column = identifier();
            c.op = op();
            c.value = literal();
            out.push_back(c);
            skipSpace();
            if (atEnd())
                break;
            QString word = identifier();
            // Between conditions only the word AND, in any case, is accepted; OR or any other word
            // fails.
            if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
                fail();
        }
        return out;
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    void skipSpace()
    {
        while (!atEnd() && m_s[m_i].isSpace())
            ++m_i;
    }
    [[noreturn]] void fail() const { throw Error(TR("The filter \"%1\" cannot be read.").arg(m_s)); }
    QString identifier()
    {
        skipSpace();
        int start = m_i;
        // Letters, digits, underscores and dots all count, so "m.Title" is read as one identifier.
        while (!atEnd() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_') || m_s[m_i] == QLatin1Char('.')))
            ++m_i;
        if (start == m_i)
            fail();
        return m_s.mid(start, m_i - start);
    }
    QString op()
    {
        skipSpace();
        // Two-character operators come before their one-character prefixes, so "<=" is not read as
        // "<" followed by "=".
        static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* o : ops) {
            QLatin1String l(o);
            if (QStringView(m_s).mid(m_i).startsWith(l)) {
                m_i += int(l.size());
                return l;
            }
        }
        fail();
    }
    QVariant literal()
    {
        skipSpace();
        if (atEnd())
            fail();
        if (m_s[m_i] == QLatin1Char('\'')) {
            QString v;
            ++m_i;
            for (;;) {
                if (atEnd())
                    fail();
                if (m_s[m_i] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text, and text that ends
                    // before the closing quote fails.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    return v;
                }
                v += m_s[m_i++];
            }
        }
        int start = m_i;
        // An unquoted value runs to the next white space. It must be NULL, which gives a null
        // value, or a whole number; "3.5" or a bare word fails.
        while (!atEnd() && !m_s[m_i].isSpace())
            ++m_i;
        QString word = m_s.mid(start, m_i - start);
        if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return QVariant();
        bool ok = false;
        qint64 n = word.toLongLong(&ok);
        if (!ok)
            fail();
        return n;
    }

    QString m_s;
    int m_i = 0;
};

} // namespace

QVector<FilterCondition> ParseFilterText(const QString& text)
{
    return FilterParser(text).parse();
}

} // namespace reelnook
