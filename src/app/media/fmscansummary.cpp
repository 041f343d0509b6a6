/*
 * Shows a scan's outcome: a label of counts above a read-only list of the files that had problems,
 * both built by the static countsText and filesText so the texts can also be had without the
 * dialog. The list is hidden when there is nothing to list, and the only button, Close, rejects
 * the dialog.
 */
#include "app/media/fmscansummary.h"

#include "common/i18n.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

TfmScanSummary::TfmScanSummary(const TScanSummary& summary, bool wizard, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmScanSummary"));
    setWindowTitle(summary.cancelled ? TR("Scan cancelled") : TR("Scan finished"));
    auto* counts = new QLabel(countsText(summary, wizard), this);
    counts->setObjectName(QStringLiteral("lbCounts"));
    counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_files = new QPlainTextEdit(this);
    m_files->setObjectName(QStringLiteral("meFiles"));
    m_files->setReadOnly(true);
    m_files->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_files->setPlainText(filesText(summary));
    // Hidden when filesText gives an empty text, that is, when all five file lists of the summary
    // are empty.
    m_files->setVisible(!m_files->toPlainText().isEmpty());
    m_files->setMinimumSize(480, 160);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(counts);
    layout->addWidget(m_files, 1);
    layout->addWidget(buttons);
}

QString TfmScanSummary::countsText(const TScanSummary& summary, bool wizard)
{
    QStringList lines;
    // After the search ended, processed files are added plus skipped: 3 added and 2 skipped of 10
    // found reads "after 5 of 10 files".
    if (summary.cancelled)
        lines << (summary.searchCompleted
                      ? TR("The scan was cancelled after %1 of %2 files; the movies added up to then are kept.")
                            .arg(summary.added + summary.skipped)
                            .arg(summary.found)
                      : TR("The scan was cancelled while looking for files; %1 found up to then, no movie added.")
                            .arg(summary.found));
    // In the wizard a new-disk line is added and the skipped line is left out.
    if (wizard)
        lines << (summary.diskName.isEmpty() ? TR("New disk %1.").arg(summary.diskNumber)
                                             : TR("New disk %1 \"%2\".").arg(summary.diskNumber).arg(summary.diskName));
    lines << TR("Files found: %1").arg(summary.found) << TR("Movies added: %1").arg(summary.added);
    if (!wizard)
        lines << TR("Skipped, already on the disk: %1").arg(summary.skipped);
    // The unreadable count is shown even at zero; the four counts after it only when non-zero.
    lines << TR("Could not be read: %1").arg(summary.unreadable.size());
    if (!summary.bitRatesUnknown.isEmpty())
        lines << TR("Bit rates unknown: %1").arg(summary.bitRatesUnknown.size());
    if (!summary.nameShortened.isEmpty())
        lines << TR("Name shortened: %1").arg(summary.nameShortened.size());
    if (!summary.descriptionNotRead.isEmpty())
        lines << TR("Description not read: %1").arg(summary.descriptionNotRead.size());
    if (!summary.foldersNotRead.isEmpty())
        lines << TR("Folders not read: %1").arg(summary.foldersNotRead.size());
    return lines.join(QLatin1Char('\n'));
}

QString TfmScanSummary::filesText(const TScanSummary& summary)
{
    // The path, then its reason after a colon and a space.
    const auto line = [](const QString& path, const QString& reason) { return path + QStringLiteral(": ") + reason; };
    QStringList lines;
    // Files come grouped in a fixed order: unreadable, unknown bit rates, shortened names,
    // descriptions not read, folders not read.
    for (const TScanSummary::File& f : summary.unreadable)
        lines << line(f.path, f.reason.isEmpty() ? TR("could not be read") : f.reason);
    for (const TScanSummary::File& f : summary.bitRatesUnknown)
        lines << line(f.path, TR("bit rates unknown"));
    for (const TScanSummary::File& f : summary.nameShortened)
        lines << line(f.path, TR("name shortened"));
    for (const TScanSummary::File& f : summary.descriptionNotRead)
        lines << line(f.path, TR("description not read: %1").arg(f.reason));
    for (const TScanSummary::File& f : summary.foldersNotRead)
        lines << line(f.path, TR("folder not read: %1").arg(f.reason));
    return lines.join(QLatin1Char('\n'));
}

} // namespace reelnook
