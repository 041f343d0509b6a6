/*
 * Shows the result of one import in a dialog: selectable count lines from SummaryCountLines on
 * top, then a read-only, unwrapped text box of SummaryEntryLines, then an OK button that accepts.
 */
#include "app/import/fmimportsummary.h"

#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace reelnook {

TfmImportSummary::TfmImportSummary(const import::TImportSummary& summary, const QString& fileName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmImportSummary"));
    setWindowTitle(TR("Import of %1").arg(QFileInfo(fileName).fileName()));
    auto* layout = new QVBoxLayout(this);
    m_counts = new QLabel(import::SummaryCountLines(summary).join(QLatin1Char('\n')), this);
    m_counts->setObjectName(QStringLiteral("lbCounts"));
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_counts);
    const QStringList entries = import::SummaryEntryLines(summary);
    m_entries = new QPlainTextEdit(entries.join(QLatin1Char('\n')), this);
    m_entries->setObjectName(QStringLiteral("meEntries"));
    m_entries->setReadOnly(true);
    m_entries->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The entry box is hidden when there are no entry lines, so an import with nothing to report
    // shows only the counts.
    m_entries->setVisible(!entries.isEmpty());
    // The stretch of 1 gives the text box all the spare height of the layout.
    layout->addWidget(m_entries, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The height follows the same choice as the box: 480 designed pixels with entries, 260
    // without.
    resize(designedPx(this, 640), designedPx(this, entries.isEmpty() ? 260 : 480));
}

} // namespace reelnook
