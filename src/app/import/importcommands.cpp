/*
 * Builds the Import submenu and runs its two imports against the open catalogue. Each command
 * takes a file, either passed in or chosen in the file dialog, and turns it into an import batch.
 * It then hands the batch to run(), which stores it with ApplyImport under a progress window,
 * emits imported(), may make the first imported movie current and shows the summary. The CSV path
 * reads the table first, may ask to reread it as Windows-1251, and lets the user map its columns
 * before run(). The file dialog, the mapping window and the summary go through function members,
 * which the constructor fills with the real dialogs.
 */
#include "app/import/importcommands.h"

#include "app/dbgrid.h"
#include "app/import/fmcsvimport.h"
#include "app/import/fmimportsummary.h"
#include "app/messages.h"
#include "app/progresswindow.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"
#include "import/csvtable.h"
#include "import/tellico.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QFileInfo>

#include <optional>

namespace reelnook {

using namespace import;

TImportCommands::TImportCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    m_acImportTellico = makeAction("acImportTellico", TRN("&Tellico collection..."),
                                   TRN("Import the movies of a Tellico collection file (.tc or .xml)"));
    connect(m_acImportTellico, &QAction::triggered, this, [this] { importTellico(); });
    m_acImportCsv = makeAction("acImportCsv", TRN("&CSV table..."),
                               TRN("Import the movies of a table of text, its columns mapped to fields"));
    connect(m_acImportCsv, &QAction::triggered, this, [this] { importCsv(); });
    m_menu = makeMenu("miImport", TRN("I&mport"), menuActions());

    // The dialog opens where the last import was read from.
    chooseFile = [this](const QString& caption, const QString& filter) {
        // The last folder is kept in the Import section under Folder. The home folder is used
        // until a file has been chosen, and a cancelled dialog leaves the setting alone.
        TSettings& settings = m_dm.settings();
        const QString folder = settings.readString(QStringLiteral("Import"), QStringLiteral("Folder"), QDir::homePath());
        const QString file = QFileDialog::getOpenFileName(this->window(), caption, folder, filter);
        if (!file.isEmpty())
            settings.writeString(QStringLiteral("Import"), QStringLiteral("Folder"), QFileInfo(file).absolutePath());
        return file;
    };
    mapColumns = [](TfmCsvImport& window) { return window.exec() == QDialog::Accepted; };
    showSummary = [this](const TImportSummary& summary, const QString& fileName) {
        TfmImportSummary window(summary, fileName, this->window());
        window.exec();
    };
    // Opening a catalogue or changing its read-only state can change whether importing is allowed,
    // so both re-evaluate the actions.
    connect(&dm, &TdmSource::catalogueOpened, this, &TImportCommands::updateActions);
    connect(&dm, &TdmSource::readOnlyChanged, this, &TImportCommands::updateActions);
    retranslate();
    updateActions();
}

void TImportCommands::updateActions()
{
    const bool can = m_dm.isConnected() && !m_dm.isReadOnly();
    m_acImportTellico->setEnabled(can);
    m_acImportCsv->setEnabled(can);
}

void TImportCommands::importTellico(const QString& file)
{
    // A call with a file bypasses the action's enabled state, so the connection is checked here
    // too.
    if (!m_dm.isConnected())
        return;
    QString path = file;
    if (path.isEmpty())
        path = chooseFile(TR("Import a Tellico collection"),
                          TR("Tellico collections (*.tc *.xml);;All files (*)"));
    if (path.isEmpty())
        return;
    // The Tellico reader gets the progress window. Disk id 0 is passed, where the CSV import
    // passes the disk chosen in its mapping window.
    run(path, [path](TProgress& progress) { return ReadTellicoFile(path, &progress); }, 0);
}

void TImportCommands::importCsv(const QString& file)
{
    if (!m_dm.isConnected())
        return;
    QString path = file;
    if (path.isEmpty())
        path = chooseFile(TR("Import a CSV table"), TR("Tables of text (*.csv *.tsv *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    TCsvTable table;
    std::optional<TCsvTable::Encoding> encoding;
    // Both reads go through this one lambda. It captures encoding by reference, so the second call
    // sees the Windows-1251 choice made below.
    const auto read = [&] {
        TProgressWindow progress(window());
        progress.setObjectName(QStringLiteral("fmProgressBar"));
        table = ReadCsvFile(path, &progress, encoding);
    };
    QString mixed;
    // The encoding error is caught inside the command, so it does not end as a failure; only its
    // message is kept to ask the user.
    if (!runCommand(window(), [&] {
            try {
                read();
            } catch (const TCsvEncodingError& e) {
                mixed = e.message();
            }
        }))
        return;
    // A table that is not UTF-8 throughout is read as Windows-1251 only when the user says so: its UTF-8
    // lines would be garbled.
    if (!mixed.isEmpty()) {
        if (!Messages::confirm(window(), mixed + QStringLiteral("\n\n") +
                                             TR("Read the whole table as Windows-1251 (Cyrillic)? Its UTF-8 lines "
                                                "will not read right; saving the file in one encoding is better.")))
            return;
        encoding = TCsvTable::Encoding::Windows1251;
        // The reread replaces table, this time without catching the encoding error.
        if (!runCommand(window(), read))
            return;
    }
    TfmCsvImport mapping(m_dm, table, path, window());
    if (!mapColumns(mapping))
        return;
    // The batch is already built by the mapping window, so the progress window passed in is not
    // used by this reader.
    run(path, [&mapping](TProgress&) { return mapping.batch(); }, mapping.diskId());
}

void TImportCommands::run(const QString& fileName, const std::function<TImportBatch(TProgress& progress)>& read, qint64 diskId)
{
    runCommand(window(), [&] {
        // If committing the grids' open editors fails, nothing is read or imported.
        if (!commitGridEditors(window()))
            return;
        TImportSummary summary;
        {
            // This inner scope closes the progress window before imported() is emitted and the
            // summary dialog opens.
            TProgressWindow progress(window());
            progress.setObjectName(QStringLiteral("fmProgressBar"));
            const TImportBatch batch = read(progress);
            TImportOptions options;
            options.diskId = diskId;
            summary = ApplyImport(m_dm, batch, options, progress);
        }
        emit imported();
        // The movie is shown only when firstMovieId is positive and a showMovie handler has been
        // set.
        if (summary.firstMovieId > 0 && showMovie)
            showMovie(summary.firstDiskId, summary.firstMovieId);
        showSummary(summary, fileName);
    });
}

} // namespace reelnook
