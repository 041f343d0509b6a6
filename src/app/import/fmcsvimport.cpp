/*
 * Builds the CSV import mapping dialog from a table that has already been read. Each column gets a
 * row with its header, a field drop-down seeded from GuessFields, and its first-row value. The
 * user picks either the disks the rows name or one existing disk, and a preview runs up to
 * PreviewRows rows through CsvMovie, StoredText and CheckEntry. A drop-down change goes through
 * fieldChosen, which takes that field away from any other column and redraws the preview. Choosing
 * another encoding rereads the file, which is accepted only with the same column count, so the
 * per-column drop-downs stay valid. Captions are registered in m_captions and reapplied by
 * retranslate, which also renames the drop-down items and rebuilds the preview; mapping, diskId
 * and batch hand the result to the caller.
 */
#include "app/import/fmcsvimport.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace reelnook {

using namespace import;

namespace {

// The tooltip repeats the text so a clipped cell can still be read whole.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setToolTip(text);
    return item;
}

// Any separator other than semicolon or tab is named as comma.
QString separatorName(QChar separator)
{
    if (separator == QLatin1Char(';'))
        return TR("semicolon");
    if (separator == QLatin1Char('\t'))
        return TR("tab");
    return TR("comma");
}

// A column's field box changes only when clicked or typed in: a wheel turned over it while the list
// scrolls goes on to the list.
class TFieldBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // An ignored wheel event propagates to the parent, the table's viewport, which then scrolls.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

TfmCsvImport::TfmCsvImport(TdmSource& dm, const TCsvTable& table, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_table(table), m_fileName(fileName)
{
    setObjectName(QStringLiteral("fmCsvImport"));
    auto* layout = new QVBoxLayout(this);
    m_lbFile = new QLabel(this);
    m_lbFile->setObjectName(QStringLiteral("lbFile"));
    m_lbFile->setWordWrap(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_lbFile, 1);
    auto* encodingLabel = new QLabel(this);
    // Each caption is stored with its setter; retranslate calls m_captions.apply to set them all
    // again after a language change.
    m_captions.add(TRN("Encoding:"), [encodingLabel](const QString& t) { encodingLabel->setText(t); });
    m_cbEncoding = new QComboBox(this);
    m_cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    m_cbEncoding->addItem(QStringLiteral("UTF-8"), int(TCsvTable::Encoding::Utf8));
    m_cbEncoding->addItem(QStringLiteral("Windows-1251"), int(TCsvTable::Encoding::Windows1251));
    // Shows the encoding the table was actually read in; an encoding not in the list gives
    // findData -1 and an empty box.
    m_cbEncoding->setCurrentIndex(m_cbEncoding->findData(int(m_table.encoding)));
    encodingLabel->setBuddy(m_cbEncoding);
    // activated fires only on a user choice, so the programmatic rollback in encodingChosen does
    // not re-enter it.
    connect(m_cbEncoding, &QComboBox::activated, this, &TfmCsvImport::encodingChosen);
    fileRow->addWidget(encodingLabel);
    fileRow->addWidget(m_cbEncoding);
    layout->addLayout(fileRow);

    auto* upper = new QHBoxLayout;
    auto* columnsBox = new QGroupBox(this);
    m_captions.add(TRN("Columns"), [columnsBox](const QString& t) { columnsBox->setTitle(t); });
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    // One row per header column; its three columns are the header, the field box and the first
    // row's value.
    m_columns = new QTableWidget(int(m_table.header.size()), 3, columnsBox);
    m_columns->setObjectName(QStringLiteral("tvColumns"));
    m_columns->verticalHeader()->hide();
    m_columns->setWordWrap(false);
    m_columns->setSelectionMode(QAbstractItemView::NoSelection);
    m_columns->horizontalHeader()->setStretchLastSection(true);
    const QList<TImportField> guessed = GuessFields(m_table.header);
    for (int c = 0; c < m_table.header.size(); ++c) {
        m_columns->setItem(c, 0, readOnlyItem(m_table.header[c]));
        auto* box = new TFieldBox(m_columns);
        // A QComboBox also takes focus from the wheel by default; StrongFocus drops that, in line
        // with the ignored wheel events.
        box->setFocusPolicy(Qt::StrongFocus);
        box->setObjectName(QStringLiteral("cbField%1").arg(c));
        // The items start without text; fillFieldBoxes gives them translated captions during
        // retranslate.
        for (const TImportFieldInfo& f : ImportFields())
            box->addItem(QString(), int(f.field));
        box->setCurrentIndex(box->findData(int(guessed.value(c))));
        // Connected after the guessed index is set, so setup does not trigger fieldChosen; c is
        // captured by value, so each box reports its own column.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c] { fieldChosen(c); });
        m_columns->setCellWidget(c, 1, box);
        m_fieldBoxes << box;
        // A table without rows shows empty first-row cells.
        m_columns->setItem(c, 2, readOnlyItem(m_table.rows.isEmpty() ? QString() : m_table.rows.first().value(c)));
    }
    m_columns->setColumnWidth(0, designedPx(this, 180));
    m_columns->setColumnWidth(1, designedPx(this, 210));
    columnsLayout->addWidget(m_columns);
    upper->addWidget(columnsBox, 3);

    auto* diskBox = new QGroupBox(this);
    m_captions.add(TRN("Disk"), [diskBox](const QString& t) { diskBox->setTitle(t); });
    auto* diskLayout = new QVBoxLayout(diskBox);
    m_rbTableDisks = new QRadioButton(diskBox);
    m_rbTableDisks->setObjectName(QStringLiteral("rbTableDisks"));
    m_rbTableDisks->setChecked(true);
    m_captions.add(TRN("The disk each row names"), [this](const QString& t) { m_rbTableDisks->setText(t); });
    auto* tableDisksHint = new QLabel(diskBox);
    tableDisksHint->setWordWrap(true);
    tableDisksHint->setIndent(designedPx(this, 20));
    m_captions.add(TRN("A disk named there and not in the catalogue is made; rows that name none go on a new disk named "
                       "after the file."),
                   [tableDisksHint](const QString& t) { tableDisksHint->setText(t); });
    m_rbOneDisk = new QRadioButton(diskBox);
    m_rbOneDisk->setObjectName(QStringLiteral("rbOneDisk"));
    m_captions.add(TRN("Every movie on this disk:"), [this](const QString& t) { m_rbOneDisk->setText(t); });
    auto* group = new QButtonGroup(this);
    group->addButton(m_rbTableDisks);
    group->addButton(m_rbOneDisk);
    m_cbDisk = new QComboBox(diskBox);
    m_cbDisk->setObjectName(QStringLiteral("cbDisk"));
    // Lists every disk in the catalogue by number, then Id, with each disk's Id as the item data.
    Statement disks = m_dm.database().prepare(QStringLiteral("SELECT Id, Number, Name FROM Disks ORDER BY Number, Id"));
    while (disks.step())
        m_cbDisk->addItem(QStringLiteral("%1  %2").arg(disks.text(1), disks.text(2)), disks.int64(0));
    // With no disks, only the option of the disks the rows name stays available.
    if (m_cbDisk->count() == 0)
        m_rbOneDisk->setEnabled(false);
    // The disk the main window shows is offered first.
    if (m_dm.tbDisks->isActive() && !m_dm.tbDisks->isEmpty())
        m_cbDisk->setCurrentIndex(std::max(0, m_cbDisk->findData(m_dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong())));
    // Disabled while the table-disks option is checked; the toggled connection then keeps it in
    // step with rbOneDisk.
    m_cbDisk->setEnabled(false);
    connect(m_rbOneDisk, &QRadioButton::toggled, m_cbDisk, &QWidget::setEnabled);
    diskLayout->addWidget(m_rbTableDisks);
    diskLayout->addWidget(tableDisksHint);
    diskLayout->addWidget(m_rbOneDisk);
    diskLayout->addWidget(m_cbDisk);
    diskLayout->addStretch(1);
    upper->addWidget(diskBox, 2);
    layout->addLayout(upper, 2);

    auto* previewBox = new QGroupBox(this);
    m_captions.add(TRN("The first rows as they will be stored"), [previewBox](const QString& t) { previewBox->setTitle(t); });
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_preview = new QTableWidget(previewBox);
    m_preview->setObjectName(QStringLiteral("tvPreview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setWordWrap(false);
    m_preview->horizontalHeader()->setStretchLastSection(true);
    previewLayout->addWidget(m_preview);
    layout->addWidget(previewBox, 3);

    auto* buttons = new QDialogButtonBox(this);
    m_btImport = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_btImport->setObjectName(QStringLiteral("btImport"));
    m_btImport->setDefault(true);
    m_captions.add(TRN("&Import"), [this](const QString& t) { m_btImport->setText(t); });
    m_btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(designedPx(this, 900), designedPx(this, 640));
    retranslate();
}

QComboBox* TfmCsvImport::fieldBox(int column) const
{
    // value gives nullptr for a column out of range, so setField quietly ignores such a column.
    return m_fieldBoxes.value(column);
}

QList<TImportField> TfmCsvImport::mapping() const
{
    QList<TImportField> fields;
    for (QComboBox* box : m_fieldBoxes)
        fields << TImportField(box->currentData().toInt());
    return fields;
}

void TfmCsvImport::setField(int column, TImportField field)
{
    if (QComboBox* box = fieldBox(column))
        box->setCurrentIndex(box->findData(int(field)));
}

qint64 TfmCsvImport::diskId() const
{
    // For example, with rbTableDisks checked this is 0 whatever cbDisk shows.
    return m_rbOneDisk->isChecked() ? m_cbDisk->currentData().toLongLong() : 0;
}

TImportBatch TfmCsvImport::batch() const
{
    // Uses the table as currently read, possibly in another encoding; the disk choice is not part
    // of the batch and is read through diskId.
    return CsvBatch(m_table, mapping(), m_fileName);
}

void TfmCsvImport::fieldChosen(int column)
{
    // Resetting other boxes below emits currentIndexChanged; the flag stops those signals from
    // re-entering and redrawing the preview once per box.
    if (m_updating)
        return;
    m_updating = true;
    const int field = m_fieldBoxes[column]->currentData().toInt();
    // None may be chosen by several columns, any other field by only one. For example, with Title
    // on column 0, choosing Title on column 3 sets column 0 back to None.
    if (field != int(TImportField::None))
        for (int c = 0; c < m_fieldBoxes.size(); ++c)
            if (c != column && m_fieldBoxes[c]->currentData().toInt() == field)
                m_fieldBoxes[c]->setCurrentIndex(m_fieldBoxes[c]->findData(int(TImportField::None)));
    m_updating = false;
    updatePreview();
}

void TfmCsvImport::updatePreview()
{
    const QList<TImportField> fields = mapping();
    QList<TImportField> shown;
    // Preview columns follow the order of ImportFields, not the CSV's, and show only the fields
    // that are mapped.
    for (const TImportFieldInfo& f : ImportFields())
        if (f.field != TImportField::None && fields.contains(f.field))
            shown << f.field;
    QStringList titles;
    for (TImportField f : shown)
        titles << translate(ImportFieldInfo(f).caption);
    titles << TR("Refused because");
    // For example, a 5-row table previews 5 rows and a 300-row table previews 20.
    const int rows = int(std::min<qsizetype>(m_table.rows.size(), PreviewRows));
    // Everything is cleared and re-sized, since a new mapping can change the number of columns.
    m_preview->clear();
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setRowCount(rows);
    m_preview->setHorizontalHeaderLabels(titles);
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        const TImportMovie movie = CsvMovie(m_table, r, fields);
        // The row headers show each row's line number in the file; a row without an entry in lines
        // shows 0.
        lines << QString::number(m_table.lines.value(r));
        for (int c = 0; c < shown.size(); ++c) {
            // A text of several lines shows on one, whole in its tooltip.
            const QString text = StoredText(movie, shown[c]);
            m_preview->setItem(r, c, readOnlyItem(text.simplified()));
            m_preview->item(r, c)->setToolTip(text);
        }
        // An empty string means the row would be accepted.
        const QString refused = CheckEntry(m_dm, movie);
        m_preview->setItem(r, int(shown.size()), readOnlyItem(refused));
        // A row that will be skipped shows so across the whole row, its reason on every cell.
        if (!refused.isEmpty())
            for (int c = 0; c <= shown.size(); ++c) {
                m_preview->item(r, c)->setForeground(QColor(Qt::white));
                m_preview->item(r, c)->setBackground(QColor(0xC0, 0x39, 0x2B));
                m_preview->item(r, c)->setToolTip(refused);
            }
    }
    m_preview->setVerticalHeaderLabels(lines);
    // Import needs a title or original-title column and at least one row; the tooltip only
    // explains the missing title.
    const bool titled = fields.contains(TImportField::Title) || fields.contains(TImportField::OriginalTitle);
    m_btImport->setEnabled(titled && !m_table.rows.isEmpty());
    m_btImport->setToolTip(titled ? QString() : TR("Choose the column that holds the titles."));
}

void TfmCsvImport::encodingChosen()
{
    const auto encoding = TCsvTable::Encoding(m_cbEncoding->currentData().toInt());
    // Picking the encoding already in use does nothing.
    if (encoding == m_table.encoding)
        return;
    TCsvTable table;
    // runCommand returns false when the command fails; the thrown Error keeps a table with a
    // different column count out, since the field boxes are tied to column indexes.
    const bool read = runCommand(this, [&] {
        table = ReadCsvFile(m_fileName, nullptr, encoding);
        if (table.header.size() != m_table.header.size())
            throw Error(TR("Read as %1, the table has other columns; it is left as it was read.")
                            .arg(m_cbEncoding->currentText()));
    });
    if (!read) {
        // Puts the box back on the old encoding; m_table is left untouched.
        m_cbEncoding->setCurrentIndex(m_cbEncoding->findData(int(m_table.encoding)));
        return;
    }
    m_table = std::move(table);
    // Only header texts and first-row cells are refreshed; the field boxes keep their choices.
    for (int c = 0; c < m_table.header.size(); ++c) {
        m_columns->item(c, 0)->setText(m_table.header[c]);
        m_columns->item(c, 2)->setText(m_table.rows.isEmpty() ? QString() : m_table.rows.first().value(c));
    }
    // Rewrites the file label with the new encoding and rebuilds the preview.
    retranslate();
}

void TfmCsvImport::fillFieldBoxes()
{
    // Set so that nothing reaches fieldChosen while the item texts are being changed.
    m_updating = true;
    for (QComboBox* box : std::as_const(m_fieldBoxes))
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, translate(ImportFieldInfo(TImportField(box->itemData(i).toInt())).caption));
    m_updating = false;
}

void TfmCsvImport::retranslate()
{
    setWindowTitle(TR("Import a CSV table"));
    m_captions.apply();
    // The label reports m_table's encoding, the one actually read, not the box's.
    const QString encoding = m_table.encoding == TCsvTable::Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251");
    m_lbFile->setText(TR("%1: %2 rows; %3, separated by %4.")
                          .arg(QFileInfo(m_fileName).fileName())
                          .arg(m_table.rows.size())
                          .arg(encoding, separatorName(m_table.separator)));
    m_columns->setHorizontalHeaderLabels({TR("Column"), TR("Imported as"), TR("First row")});
    fillFieldBoxes();
    updatePreview();
}

void TfmCsvImport::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange to widgets when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

} // namespace reelnook
