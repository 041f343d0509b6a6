#pragma once

#include "import/importbatch.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace reelnook {

// What an import did: the counts, then every entry skipped or imported in part with its reason, in a
// list that may be long and can be copied.
class TfmImportSummary : public QDialog
{
    Q_OBJECT
public:
    TfmImportSummary(const import::TImportSummary& summary, const QString& fileName, QWidget* parent = nullptr);

    QLabel* lbCounts() const { return m_counts; }
    QPlainTextEdit* meEntries() const { return m_entries; }

private:
    QLabel* m_counts;
    QPlainTextEdit* m_entries;
};

} // namespace reelnook
