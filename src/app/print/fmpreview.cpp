/*
 * Shows a prepared report in Qt's print preview, which emits paintRequested to draw the pages onto
 * its printer, and adds a Save as PDF action to the preview's tool bar. The printer is given the
 * report's page layout first. The file to save comes from the replaceable askPdfFile callback, and
 * errors from painting or saving go through runCommand.
 */
#include "app/print/fmpreview.h"

#include "app/messages.h"
#include "common/i18n.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QToolBar>

namespace reelnook {

TfmPreview::TfmPreview(TPreparedReport report, const QString& title, QPrinter* printer, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), m_report(std::move(report)), m_title(title)
{
    setObjectName(QStringLiteral("fmPreview"));
    // The report's page on the printer; the pages are drawn when the dialog shows.
    printer->setDocName(title);
    // A printer that cannot print as near to the edges keeps its own margins, on an A4 page turned as
    // the report is.
    const QPageLayout layout = m_report.pageLayout();
    // setPageLayout returns false when the printer refuses the layout as a whole; the size,
    // orientation and margins are then set one by one, so each part the printer accepts still
    // applies.
    if (!printer->setPageLayout(layout)) {
        printer->setPageSize(layout.pageSize());
        printer->setPageOrientation(layout.orientation());
        printer->setPageMargins(layout.margins(), layout.units());
    }
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { runCommand(this, [this, printer] { m_report.paint(*printer); }); });

    m_savePdf = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")), QString(), this);
    m_savePdf->setObjectName(QStringLiteral("acSavePdf"));
    // The tool bar is looked up among the dialog's children; without one, the action is still
    // added to the dialog itself below.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addAction(m_savePdf);
    }
    addAction(m_savePdf);
    connect(m_savePdf, &QAction::triggered, this, [this] {
        const QString file = askPdfFile ? askPdfFile(this) : QString();
        if (!file.isEmpty())
            savePdf(file);
    });
    askPdfFile = [this](QWidget* parent) {
        QString file = QFileDialog::getSaveFileName(parent, TR("Save as PDF"),
                                                    QDir::home().filePath(m_title + QStringLiteral(".pdf")),
                                                    TR("PDF files (*.pdf)"));
        // A name typed without an extension gets .pdf added; a name with any other suffix is kept
        // as typed.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        return file;
    };
    resize(900, 700);
    retranslate();
}

bool TfmPreview::savePdf(const QString& file)
{
    return runCommand(this, [this, &file] { m_report.writePdf(file, m_title); });
}

void TfmPreview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QPrintPreviewDialog::changeEvent(event);
}

void TfmPreview::retranslate()
{
    setWindowTitle(m_title);
    m_savePdf->setText(TR("Save as PDF"));
    m_savePdf->setToolTip(TR("Save as PDF"));
}

} // namespace reelnook
