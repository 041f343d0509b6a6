#pragma once

#include "app/commandhandler.h"
#include "import/importbatch.h"

#include <functional>

class QMenu;

namespace reelnook {

class TdmSource;
class TfmCsvImport;
class TProgress;

// The imports of the Database menu's "Import" submenu: acImportTellico ("Tellico collection...")
// reads a collection file of the cataloguer Debian ships, acImportCsv ("CSV table...") a table of
// text through the column mapping window (TfmCsvImport). Each import runs with the progress window
// (Cancel writes nothing), then shows its summary and the disk of the first movie imported. Both are
// enabled while a catalogue that may be changed is open.
class TImportCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TImportCommands(TdmSource& dm, QWidget* window);

    QAction* acImportTellico() const { return m_acImportTellico; }
    QAction* acImportCsv() const { return m_acImportCsv; }
    QList<QAction*> menuActions() const { return {m_acImportTellico, m_acImportCsv}; }
    // Database > "Import" (miImport) with the two imports.
    QMenu* menu() const { return m_menu; }

    // The file to import (the file dialog); empty when the user cancelled. Tests replace it.
    std::function<QString(const QString& caption, const QString& filter)> chooseFile;
    // Shows the mapping window; true when the user chose Import. Tests replace it.
    std::function<bool(TfmCsvImport& window)> mapColumns;
    // Shows what an import did (the summary window). Tests replace it.
    std::function<void(const import::TImportSummary& summary, const QString& fileName)> showSummary;
    // Makes a movie current on the Disks page (the first one imported).
    std::function<void(qint64 diskId, qint64 movieId)> showMovie;

    // The commands; a file given is imported without the file dialog.
    void importTellico(const QString& file = {});
    void importCsv(const QString& file = {});
    void updateActions() override;

signals:
    // Movies were imported.
    void imported();

private:
    // Reads the batch and stores it, both under one progress window.
    void run(const QString& fileName, const std::function<import::TImportBatch(TProgress& progress)>& read, qint64 diskId);

    TdmSource& m_dm;
    QAction* m_acImportTellico;
    QAction* m_acImportCsv;
    QMenu* m_menu;
};

} // namespace reelnook
