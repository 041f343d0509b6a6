#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace reelnook {

// One condition of a table object's filter text.
struct FilterCondition
{
    QString column;
    QString op;     // =, <>, <, <=, >, >=
    QVariant value; // invalid for NULL
};

// Reads a filter text: conditions "Column op value" joined by AND, values quoted with single quotes
// (doubled inside), whole numbers or NULL. Throws Error when the text cannot be read. The table object
// binds the values as parameters, so a filter text never changes what a statement does.
QVector<FilterCondition> ParseFilterText(const QString& text);

} // namespace reelnook
