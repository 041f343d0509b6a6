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
#include <QFileInfo>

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

    // The dialog opens where the last import was read from.
    chooseFile = [this](const QString& caption, const QString& filter) {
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
    if (!m_dm.isConnected())
        return;
    QString path = file;
    if (path.isEmpty())
        path = chooseFile(TR("Import a Tellico collection"),
                          TR("Tellico collections (*.tc *.xml);;All files (*)"));
    if (path.isEmpty())
        return;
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
    if (!runCommand(window(), [&] {
            TProgressWindow progress(window());
            progress.setObjectName(QStringLiteral("fmProgressBar"));
            table = ReadCsvFile(path, &progress);
        }))
        return;
    TfmCsvImport mapping(m_dm, table, path, window());
    if (!mapColumns(mapping))
        return;
    run(path, [&mapping](TProgress&) { return mapping.batch(); }, mapping.diskId());
}

void TImportCommands::run(const QString& fileName, const std::function<TImportBatch(TProgress& progress)>& read, qint64 diskId)
{
    runCommand(window(), [&] {
        if (!commitGridEditors(window()))
            return;
        TImportSummary summary;
        {
            TProgressWindow progress(window());
            progress.setObjectName(QStringLiteral("fmProgressBar"));
            const TImportBatch batch = read(progress);
            TImportOptions options;
            options.diskId = diskId;
            summary = ApplyImport(m_dm, batch, options, progress);
        }
        emit imported();
        if (summary.firstMovieId > 0 && showMovie)
            showMovie(summary.firstDiskId, summary.firstMovieId);
        showSummary(summary, fileName);
    });
}

} // namespace reelnook
