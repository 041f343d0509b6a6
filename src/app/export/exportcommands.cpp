/*
 * Runs the three export commands of its menu, each inside runCommand. Text and Excel first go
 * through the TfmExport dialog, which returns the built TExportTable and the field codes of its
 * columns. A writer function then writes the file while a progress window is shown. MySQL skips
 * the dialog and writes the whole database as a script. askSaveFile, the openUrl hook and
 * exportDone serve all three, and the public hooks let the main window or tests replace the
 * chooser, the opener and the filter.
 */
#include "app/export/exportcommands.h"

#include "app/export/fmexport.h"
#include "app/messages.h"
#include "app/progresswindow.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "export/exportwriters.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace reelnook {

TExportCommands::TExportCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("ExportCommands"));
    m_acExportExcel = makeAction("acExportExcel", TRN("Microsoft &Excel"));
    m_acExoprtText = makeAction("acExoprtText", TRN("&Text"));
    m_acExportMySQL = makeAction("acExportMySQL", TRN("&MySQL"));
    connect(m_acExportExcel, &QAction::triggered, this, [this] { acExportExcelExecute(); });
    connect(m_acExoprtText, &QAction::triggered, this, [this] { acExoprtTextExecute(); });
    connect(m_acExportMySQL, &QAction::triggered, this, [this] { acExportMySQLExecute(); });
    m_menu = makeMenu("miExport", TRN("&Export..."), menuActions());
    // The default opener is set here; since the member is public, a caller can replace it after
    // construction.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    retranslate();
}

QString TExportCommands::askSaveFile(const QString& filter, const QString& suffix)
{
    // A chooser that is set replaces the dialog entirely, and m_lastFolder is then neither read
    // nor updated.
    if (chooseSaveFile)
        return chooseSaveFile(window(), filter, suffix);
    QFileDialog dialog(window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // The first save dialog opens in the user's Documents folder; each later one opens in the
    // folder of the file chosen last through this dialog.
    dialog.setDirectory(m_lastFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                               : m_lastFolder);
    // Cancel, or an accepted dialog with no file, gives an empty path, which every caller treats
    // as the end of the command.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

// The caption is an untranslated key, translated when the dialog is made; table and codes are
// written only when the dialog is accepted.
bool TExportCommands::runExportDialog(const char* caption, TExportTable& table, QString& codes)
{
    TfmExport dialog(m_dm, window());
    dialog.setWindowTitle(TR(caption));
    // The function itself is handed on, not its result, so the condition is read only when Export
    // is pressed.
    dialog.setFilterCondition(filterCondition);
    if (dialogShown)
        dialogShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    table = dialog.exportTable();
    codes = dialog.exportCodes();
    return true;
}

void TExportCommands::exportDone(const QString& path, qint64 movies, const QString& more)
{
    // The message has three lines, "Export successful", the file's absolute path in native
    // separators, and the number of movies, followed by more after a blank line.
    QString text = TR("Export successful") + QLatin1Char('\n') +
                   TR("File: %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) +
                   QLatin1Char('\n') + TR("Movies: %1").arg(movies);
    if (!more.isEmpty())
        text += QStringLiteral("\n\n") + more;
    Messages::information(window(), text);
}

void TExportCommands::acExoprtTextExecute()
{
    runCommand(window(), [this] {
        // The text export asks for the file first, so Cancel here skips the export dialog
        // altogether.
        const QString path = askSaveFile(TR("Text") + QStringLiteral(" (*.txt)"), QStringLiteral("txt"));
        if (path.isEmpty())
            return;
        TExportTable table;
        QString codes;
        if (!runExportDialog(TRN("Export to Text"), table, codes))
            return;
        // ExportRows is 0 when no table was built, so the dialog's Export gave nothing to write.
        if (table.ExportRows == 0) {
            Messages::information(window(), TR("Not selected strings"));
            return;
        }
        // A table of headings alone is no export: the file chosen stays as it was.
        if (table.MovieRows == 0) {
            Messages::information(window(), TR("No movie found"));
            return;
        }
        {
            TProgressWindow progress(window());
            WriteExportText(table, path, progress);
        }
        exportDone(path, table.MovieRows);
    });
}

void TExportCommands::acExportExcelExecute()
{
    // The workbook export asks for the file only after the dialog and both checks, so an empty
    // result never opens a save dialog.
    runCommand(window(), [this] {
        TExportTable table;
        QString codes;
        if (!runExportDialog(TRN("Export to Excel"), table, codes))
            return;
        if (table.ExportRows < 1) {
            Messages::information(window(), TR("Not selected strings"));
            return;
        }
        if (table.MovieRows == 0) {
            Messages::information(window(), TR("No movie found"));
            return;
        }
        const QString path = askSaveFile(TR("Excel workbook") + QStringLiteral(" (*.xlsx)"), QStringLiteral("xlsx"));
        if (path.isEmpty())
            return;
        QList<bool> numeric;
        // One flag per field code, in the column order of codes; for example, codes of three
        // fields give three flags.
        for (QChar c : codes)
            numeric << IsNumericExportField(c);
        int cutCells = 0;
        {
            TProgressWindow progress(window());
            // The writer's result is the number of cells it cut, and any count above 0 adds
            // CutCellsText to the closing message.
            cutCells = WriteExportXlsx(table, numeric, path, progress);
        }
        QString more;
        if (cutCells > 0)
            more = CutCellsText(cutCells);
        // A workbook that no application opens stays written; the failure only adds a line to the
        // message, after the cut-cells text.
        if (!openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) {
            if (!more.isEmpty())
                more += QLatin1Char('\n');
            more += TR("No application on this computer could open the workbook.");
        }
        exportDone(path, table.MovieRows, more);
    });
}

void TExportCommands::acExportMySQLExecute()
{
    runCommand(window(), [this] {
        // No dialog and no filter are used here: the whole database goes to WriteSqlScript, whose
        // returned movie count fills the message.
        const QString path = askSaveFile(TR("SQL Script") + QStringLiteral(" (*.sql)"), QStringLiteral("sql"));
        if (path.isEmpty())
            return;
        qint64 movies = 0;
        {
            TProgressWindow progress(window());
            movies = WriteSqlScript(m_dm.database(), path, progress);
        }
        exportDone(path, movies);
    });
}

} // namespace reelnook
