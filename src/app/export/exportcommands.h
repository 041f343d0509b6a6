#pragma once

#include "app/commandhandler.h"

#include <functional>

class QMenu;
class QUrl;

namespace reelnook {

class TdmSource;
class TfmExport;

// The export commands of the Database menu's "Export..." entry: acExportExcel ("Microsoft Excel"), the
// chosen columns as a workbook opened with the desktop's application for it; acExoprtText ("Text"), the
// same as a text table; acExportMySQL ("MySQL"), the whole catalogue as an SQL script for the web
// site's database. Always enabled.
class TExportCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TExportCommands(TdmSource& dm, QWidget* window);

    QAction* acExportExcel() const { return m_acExportExcel; }
    QAction* acExoprtText() const { return m_acExoprtText; }
    QAction* acExportMySQL() const { return m_acExportMySQL; }
    // The commands in the order of the "Export..." menu.
    QList<QAction*> menuActions() const { return {m_acExportExcel, m_acExoprtText, m_acExportMySQL}; }
    // Database > "Export..." (miExport) with the three exports.
    QMenu* menu() const { return m_menu; }

    // Asks where to save: the save dialog by default (caption, filter as "Text (*.txt)", the suffix
    // added to a name without one); empty for Cancel. Tests put their own chooser here.
    std::function<QString(QWidget* parent, const QString& filter, const QString& suffix)> chooseSaveFile;
    // Opens a file with the desktop's application for it; QDesktopServices::openUrl by default.
    std::function<bool(const QUrl& url)> openUrl;
    // Called with the export dialog before it is shown (tests drive it from here).
    std::function<void(TfmExport* dialog)> dialogShown;
    // The condition line of the movies as the window's filters show them at the moment of the export
    // (the main window sets it); none exports every movie.
    std::function<QString()> filterCondition;

    void acExoprtTextExecute();
    void acExportExcelExecute();
    void acExportMySQLExecute();

private:
    QString askSaveFile(const QString& filter, const QString& suffix);
    // Shows the export dialog with this caption; false when the user cancelled. The table is taken
    // into table.
    bool runExportDialog(const char* caption, struct TExportTable& table, QString& codes);
    // The message that ends an export: the file and the number of movies, and what else there is to say.
    void exportDone(const QString& path, qint64 movies, const QString& more = {});

    TdmSource& m_dm;
    QAction* m_acExportExcel;
    QAction* m_acExoprtText;
    QAction* m_acExportMySQL;
    QMenu* m_menu;
    QString m_lastFolder;
};

} // namespace reelnook
