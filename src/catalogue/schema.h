#pragma once

#include <QString>
#include <QVector>

namespace reelnook {

enum class FieldType { AutoInc, Integer, SmallInt, Text, Memo, DateTime, Time, Boolean, Unknown };

// One column of a catalogue table as the program sees it: its type and, for text, its width.
struct ColumnDef
{
    QString name;
    FieldType type;
    int size = 0; // characters, for Text
};

struct TableDef
{
    QString name;
    QVector<ColumnDef> columns;
};

// The thirteen tables of a catalogue, mirroring resources/schema (the database enforces the same widths).
namespace Schema {
const QVector<TableDef>& tables();
const TableDef* table(const QString& name); // case-insensitive; nullptr when unknown
const ColumnDef* column(const QString& table, const QString& column);
} // namespace Schema

} // namespace reelnook
