#pragma once

#include "print/bandreport.h"

#include <QPrintPreviewDialog>

#include <functional>

class QAction;

namespace reelnook {

// The print preview of a prepared report: pages shown as they will be printed, zoomed and turned in
// its tool bar, printed through the printer dialogue, and saved as a PDF file with the same pages.
class TfmPreview : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    // printer is the one the pages are shown for and printed on; it outlives the dialog.
    TfmPreview(TPreparedReport report, const QString& title, QPrinter* printer, QWidget* parent = nullptr);

    QAction* acSavePdf() const { return m_savePdf; }
    const TPreparedReport& report() const { return m_report; }
    // Asks for the file to save the pages in; empty on Cancel. The save dialog by default; tests put
    // their own answer here.
    std::function<QString(QWidget* parent)> askPdfFile;

    // Writes the pages to file; an error is shown.
    bool savePdf(const QString& file);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    TPreparedReport m_report;
    QString m_title;
    QAction* m_savePdf;
};

} // namespace reelnook
