/*
 * Turns catalogue values into printed text or JSON, and holds small helpers the verbs share.
 * jsonValue maps a QVariant to JSON by its type, and textValue builds the plain-text form on top
 * of it. Both output paths of printRows end in terminalSafe, which escapes control characters and
 * the marks that reorder text according to where the text is shown. The remaining helpers resolve
 * a catalogue argument to a path, read whole numbers and make a disk current, each throwing Error
 * for main to print.
 */
#include "common.h"

#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "catalogue/paths.h"
#include "common/errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace reelnook::cli {

namespace {

QJsonValue jsonValue(const QVariant& v)
{
    // Invalid and null variants both become JSON null, which textValue turns into an empty cell.
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    // Int and LongLong become JSON numbers. Other types, including other numeric ones, fall to the
    // default case and become strings.
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return v.toString();
    }
}

QString textValue(const QVariant& v)
{
    QJsonValue j = jsonValue(v);
    if (j.isNull())
        return {};
    if (j.isBool())
        return j.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    // A JSON number is a double, and QString::number would print 1234567.0 as "1.23457e+06".
    // Casting back to qint64 prints "1234567".
    if (j.isDouble())
        return QString::number(qint64(j.toDouble()));
    return j.toString();
}

bool reordersText(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString terminalSafe(const QString& text, Shown shown)
{
    QString out;
    out.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character above U+FFFF is tested and copied as one code
    // point.
    for (const char32_t c : QStringView(text).toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control && !reordersText(c)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        if (shown == Shown::Json) {
            // QJsonDocument has escaped every character below U+0020 inside strings; what is left of them
            // is its own layout.
            if (c < 0x20)
                out += QChar(char16_t(c));
            else
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            continue;
        }
        // The Message test comes first, so only a tab and a line break pass through in a message.
        // A carriage return is escaped even there, and in a cell all three become "\t", "\n" and
        // "\r".
        if (shown == Shown::Message && (c == '\n' || c == '\t'))
            out += QChar(char16_t(c));
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c <= 0xFF)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

void printJson(const QJsonDocument& doc, Io& io)
{
    // Indented JSON's own line breaks and indentation are below U+0020, so the Json mode passes
    // them through unchanged.
    io.out << terminalSafe(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)), Shown::Json);
}

void printRows(TDataSet* ds, const QStringList& fields, bool json, Io& io)
{
    if (json) {
        QJsonArray arr;
        for (int r = 0; r < ds->recordCount(); ++r) {
            QJsonObject o;
            for (const QString& f : fields)
                o.insert(f, jsonValue(ds->value(r, f)));
            arr.append(o);
        }
        printJson(QJsonDocument(arr), io);
        return;
    }
    io.out << fields.join(QLatin1Char('\t')) << '\n';
    for (int r = 0; r < ds->recordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << terminalSafe(textValue(ds->value(r, f)), Shown::Cell);
        io.out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

QStringList storedFields(TDataSet* ds)
{
    QStringList names;
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (!ds->fieldAt(i).lookup)
            names << ds->fieldAt(i).name;
    return names;
}

void applyFieldOptions(TDataSet* ds, const Args& args)
{
    // The pairs are applied in the order given on the command line, each checked by checkTyped
    // before it is set.
    for (const auto& [name, value] : args.fields()) {
        ds->checkTyped(name, value);
        ds->setFieldValue(name, value);
    }
}

QString cataloguePath(const QString& arg)
{
    // An argument holding a slash, or naming an existing file, is a path. Otherwise it is a name
    // in the base folder, with ".rnk" added when missing: "Home" becomes baseFolder plus
    // "Home.rnk".
    if (arg.contains(QLatin1Char('/')) || QFileInfo::exists(arg))
        return QFileInfo(arg).absoluteFilePath();
    QString name = arg.endsWith(QLatin1String(".rnk")) ? arg : arg + QStringLiteral(".rnk");
    return AppPaths::baseFolder() + name;
}

int toInt(const QString& text, const QString& what)
{
    bool ok = false;
    // QString::toInt rejects trailing text and out-of-range values, so both "12a" and
    // "99999999999" give the Error.
    int v = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a valid whole number for %2").arg(text, what));
    return v;
}

void requireDisk(TdmSource& dm, const QString& id)
{
    // A disk Id that is not a whole number throws toInt's Error before any lookup is made.
    if (!dm.tbDisks->locate(QStringLiteral("Id"), toInt(id, QStringLiteral("the disk Id"))))
        throw Error(QStringLiteral("no disk with Id %1").arg(id));
}

} // namespace reelnook::cli
