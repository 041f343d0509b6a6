#pragma once

#include <QObject>

namespace reelnook {

class TDataSet;

// A data link that screens and the record commands bind to; it names one data set.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    TDataSource(TDataSet* dataSet, const QString& name, QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
        setObjectName(name);
    }
    TDataSet* dataSet() const { return m_dataSet; }

private:
    TDataSet* m_dataSet;
};

} // namespace reelnook
