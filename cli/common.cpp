#include "common.h"

#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "common/errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace reelnook::cli {

namespace {

QJsonValue jsonValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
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
    if (j.isDouble())
        return QString::number(qint64(j.toDouble()));
    return j.toString();
}

} // namespace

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
        io.out << QJsonDocument(arr).toJson(QJsonDocument::Indented);
        return;
    }
    io.out << fields.join(QLatin1Char('\t')) << '\n';
    for (int r = 0; r < ds->recordCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << textValue(ds->value(r, f)).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(
                         QLatin1Char('\n'), QLatin1Char(' '));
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

void applyFieldOptions(TDataSet* ds, QStringList& args)
{
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const Field& f = ds->fieldAt(i);
        if (f.lookup || f.readOnly)
            continue;
        bool present = false;
        QString v = takeOption(args, QStringLiteral("--") + f.name, &present);
        if (present)
            ds->setFieldValue(f.name, v);
    }
}

void requireDisk(TdmSource& dm, const QString& id)
{
    if (!dm.tbDisks->locate(QStringLiteral("Id"), toInt(id, QStringLiteral("the disk Id"))))
        throw Error(QStringLiteral("no disk with Id %1").arg(id));
}

} // namespace reelnook::cli
