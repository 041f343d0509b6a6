#pragma once

#include "media/scan.h"

#include <QDialog>

class QPlainTextEdit;

namespace reelnook {

// What a scan did: files found, movies added, files skipped as already present, and the files that
// could not be read, whose bit rates are unknown or whose names were shortened, in a list the user can
// copy. Only informs; it can be closed at once.
class TfmScanSummary : public QDialog
{
    Q_OBJECT
public:
    TfmScanSummary(const TScanSummary& summary, bool wizard, QWidget* parent = nullptr);

    // The text of the counts, and the list of files with what happened to each.
    static QString countsText(const TScanSummary& summary, bool wizard);
    static QString filesText(const TScanSummary& summary);
    QPlainTextEdit* files() const { return m_files; }

private:
    QPlainTextEdit* m_files;
};

} // namespace reelnook
