// The values of the table object's fields: the checks a value passes before it goes into a row, and
// the forms values are stored in.
#include "catalogue/dataset.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QDateTime>
#include <QLocale>

#include <limits>

namespace reelnook {

namespace {

// A field as the user knows it: the window's caption where it gave one, else the column's name.
QString caption(const Field& f)
{
    // A label is passed through translate; a field with no label falls back to its column name.
    return f.label ? translate(f.label) : f.name;
}

// Whether a text fits a column of a set width, counted in characters as the catalogue counts them (a
// character outside the Basic Multilingual Plane is one, not two UTF-16 units).
bool fitsWidth(const Field& f, const QString& s)
{
    // A size of zero or less means no limit. Example: a 3-character field takes "a😀b", since
    // toUcs4 counts 3 code points although the UTF-16 length is 4.
    return f.size <= 0 || s.toUcs4().size() <= f.size;
}

// toStorage writes values in these forms and fromStorage reads them back, so changing one changes
// how stored rows are read.
const QString kDateTimeStorage = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTimeStorage = QStringLiteral("HH:mm:ss");

// The stored forms above, read without the general date parser, which costs microseconds a value and
// dominates the reading of a large query. Anything else gives an invalid value, and the caller falls
// back to the parser.
int twoOrFourDigits(QStringView s, qsizetype from, int count)
{
    // Reads count decimal digits starting at from, and any non-digit gives -1. Example: "2025"
    // with a count of 4 gives 2025, and "20a5" gives -1. The callers check the length first, so
    // the digits read stay inside the view.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[from + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

QTime storedTime(QStringView s)
{
    // Only the exact 8-character layout with colons at positions 2 and 5 is read here; anything
    // else goes back to the caller as invalid.
    if (s.size() != 8 || s[2] != u':' || s[5] != u':')
        return {};
    const int h = twoOrFourDigits(s, 0, 2), m = twoOrFourDigits(s, 3, 2), sec = twoOrFourDigits(s, 6, 2);
    // QTime rejects parts out of range, so "25:00:00" gives an invalid time and the caller falls
    // back to the parser.
    return h < 0 || m < 0 || sec < 0 ? QTime() : QTime(h, m, sec);
}

QDateTime storedDateTime(QStringView s)
{
    // Needs exactly 19 characters: a 4-digit year, dashes at positions 4 and 7, a space at 10, and
    // the time from position 11.
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ')
        return {};
    const int y = twoOrFourDigits(s, 0, 4), mo = twoOrFourDigits(s, 5, 2), d = twoOrFourDigits(s, 8, 2);
    const QDate date = y < 0 || mo < 0 || d < 0 ? QDate() : QDate(y, mo, d);
    const QTime time = storedTime(s.mid(11));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

void TDataSet::checkTyped(const QString& fieldName, const QVariant& value) const
{
    const int idx = fieldIndex(fieldName);
    // Only string values are checked, and a name that matches no field is let through here.
    if (idx < 0 || value.isNull() || value.typeId() != QMetaType::QString)
        return;
    const Field& f = m_fields[idx];
    if (f.type != FieldType::Text && f.type != FieldType::Memo && f.type != FieldType::Unknown)
        return;
    checkTypedText(caption(f), value.toString());
}

void TDataSet::checkTypedText(const QString& what, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are the only control characters allowed. The code
        // point is shown in uppercase hex padded to four digits, e.g. 0x7 becomes "0007".
        if (c.category() == QChar::Other_Control && u != u'\t' && u != u'\n' && u != u'\r')
            throw Error(TR("The field \"%1\" does not take the control character U+%2: a text holds letters, tabs "
                           "and line breaks.")
                            .arg(what)
                            .arg(QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
}

QVariant TDataSet::normalize(const Field& f, const QVariant& v)
{
    // Converts a value to the field's form or throws Error; a null or invalid value gives null.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Unknown: {
        QString s = v.toString();
        // Empty text is kept as null, so a cleared cell and a never-filled one compare equal.
        if (s.isEmpty())
            return QVariant();
        // The width applies to Text only, not to Memo or Unknown. The message quotes at most 40
        // characters of the text, followed by "...".
        if (f.type == FieldType::Text && !fitsWidth(f, s))
            throw Error(TR("The text \"%1\" is too long for the field \"%2\": at most %3 characters.")
                            .arg(s.left(40) + (s.size() > 40 ? QStringLiteral("...") : QString()), caption(f))
                            .arg(f.size));
        return s;
    }
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        qint64 n = 0;
        bool ok = false;
        // Text is trimmed and read as a 64-bit integer, and blank text gives null. A floating
        // value must be whole: 3.0 gives 3, and 3.5 is refused.
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
            QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            n = s.toLongLong(&ok);
            if (!ok)
                throw Error(TR("\"%1\" is not a valid whole number for the field \"%2\".").arg(v.toString(), caption(f)));
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            double d = v.toDouble();
            if (d != double(qint64(d)))
                throw Error(TR("\"%1\" is not a valid whole number for the field \"%2\".").arg(v.toString(), caption(f)));
            n = qint64(d);
        } else {
            n = v.toLongLong(&ok);
            if (!ok)
                throw Error(TR("\"%1\" is not a valid whole number for the field \"%2\".").arg(v.toString(), caption(f)));
        }
        // The range is checked on the 64-bit value before it is narrowed to int, so 40000 in a
        // SmallInt is refused instead of wrapping. AutoInc and Integer use the 32-bit range.
        qint64 lo = f.type == FieldType::SmallInt ? -32768 : std::numeric_limits<qint32>::min();
        qint64 hi = f.type == FieldType::SmallInt ? 32767 : std::numeric_limits<qint32>::max();
        if (n < lo || n > hi)
            throw Error(TR("%1 is out of range for the field \"%2\" (%3 to %4).").arg(n).arg(caption(f)).arg(lo).arg(hi));
        return int(n);
    }
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        // Text is trimmed and lower-cased before the comparison, so " Yes " is true and "NO" is
        // false.
        QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
            return false;
        throw Error(TR("\"%1\" is not a valid yes/no value for the field \"%2\".").arg(v.toString(), caption(f)));
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else {
            QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            QLocale c = QLocale::c();
            // The fixed formats are read in the C locale, so stored and numeric forms give the
            // same result in every interface language; the first format that reads the text wins.
            const QString formats[] = {kDateTimeStorage, QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                       QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy HH:mm:ss"),
                                       QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd MMM yyyy")};
            for (const QString& fmt : formats) {
                dt = c.toDateTime(s, fmt);
                if (dt.isValid())
                    break;
            }
            // The display form in the interface language ("14 дек. 2025"), then its short form.
            const QLocale shown = Language::dateLocale();
            for (const QString& fmt : {QStringLiteral("dd MMM yyyy"), QStringLiteral("d MMM yyyy")}) {
                if (!dt.isValid())
                    dt = shown.toDateTime(s, fmt);
            }
            // As a last resort come the locale's short date-time form, then its short date form at
            // midnight.
            if (!dt.isValid())
                dt = shown.toDateTime(s, QLocale::ShortFormat);
            if (!dt.isValid()) {
                QDate d = shown.toDate(s, QLocale::ShortFormat);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
        }
        if (!dt.isValid())
            throw Error(TR("\"%1\" is not a valid date for the field \"%2\".").arg(v.toString(), caption(f)));
        QTime t = dt.time();
        // Milliseconds are dropped because the storage form keeps only whole seconds, so the value
        // compares equal to the same value once it has been stored.
        return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    case FieldType::Time: {
        QTime t;
        if (v.typeId() == QMetaType::QTime)
            t = v.toTime();
        else if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else {
            QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            // Hours may have one or two digits, and seconds may be left out: "9:05" reads as
            // 09:05:00.
            const QString formats[] = {QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm"),
                                       QStringLiteral("HH:mm")};
            for (const QString& fmt : formats) {
                t = QTime::fromString(s, fmt);
                if (t.isValid())
                    break;
            }
        }
        if (!t.isValid())
            throw Error(TR("\"%1\" is not a valid time for the field \"%2\".").arg(v.toString(), caption(f)));
        return QTime(t.hour(), t.minute(), t.second());
    }
    }
    // Reached only by a field type that no case above handles; the value passes unchanged.
    return v;
}

QVariant TDataSet::toStorage(FieldType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (t) {
    // Dates and times are written as text in the storage forms, yes/no values as 1 or 0, whole
    // numbers as 64-bit integers, and anything else as text.
    case FieldType::DateTime: return v.toDateTime().toString(kDateTimeStorage);
    case FieldType::Time: return v.toTime().toString(kTimeStorage);
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: return v.toLongLong();
    default: return v.toString();
    }
}

QVariant TDataSet::fromStorage(FieldType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (t) {
    case FieldType::DateTime: {
        QString s = v.toString();
        // The fast reader is tried first, then the general parser with the storage form, then ISO
        // 8601. A value none of them can read is returned as it came.
        QDateTime dt = storedDateTime(s);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, kDateTimeStorage);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : v;
    }
    case FieldType::Time: {
        const QString s = v.toString();
        QTime tm = storedTime(s);
        if (!tm.isValid())
            tm = QTime::fromString(s, kTimeStorage);
        return tm.isValid() ? QVariant(tm) : v;
    }
    // Any non-zero stored number reads as true.
    case FieldType::Boolean: return v.toLongLong() != 0;
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        bool ok = false;
        qint64 n = v.toLongLong(&ok);
        // A stored value that does not convert to a number is returned as it came; one that
        // converts is narrowed to int.
        return ok ? QVariant(int(n)) : v;
    }
    default: return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    }
}

QString TooLongForColumn(const Field& column, const char* what, const QString& value)
{
    // An empty result means the value fits. Otherwise the message names the translated what, the
    // value and the width.
    if (fitsWidth(column, value))
        return {};
    return TR("%1 \"%2\" is longer than %3 characters.").arg(translate(what), value).arg(column.size);
}

} // namespace reelnook
