/*
 * Builds the Disks page: a splitter with the disk grid on the left and, on the right, the movie
 * panel over a record tool bar. It wires the grid's title clicks, Delete key and focus loss to
 * page handlers run through runCommand, and sends grid and panel errors to Messages::errorLater.
 * Sorting goes through sortBy, which maps lookup columns to their stored columns, orders the disks
 * and records column, direction and whether a title click sorted. sortState and restoreSort turn
 * that record into the settings text and back.
 */
#include "app/diskspage.h"

#include "app/messages.h"
#include "app/dbgrid.h"
#include "app/moviepanel.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/i18n.h"

#include <QEvent>
#include <QLayout>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// Lookup columns of the disk grid and the stored column each one shows and sorts by.
struct LookupColumn
{
    // The grid field shown in the column.
    const char* lookup;
    // The disk column the lookup stands for, used for ordering and clearing.
    const char* stored;
};
constexpr LookupColumn kLookups[] = {
    {"LFirm", "Firm"},
    {"LType", "TypeDisk"},
    {"LCategory", "Category"},
    {"LFamily", "Family"},
};

// Maps a grid field to the column it stands for, for example "LType" to "TypeDisk"; a field
// outside the table, such as "Name", comes back unchanged.
QString storedColumn(const QString& field)
{
    for (const LookupColumn& c : kLookups)
        if (field == QLatin1String(c.lookup))
            return QLatin1String(c.stored);
    return field;
}

} // namespace

TDisksPage::TDisksPage(TdmSource& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("tsDisks"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_grDisks = new DBGrid(QStringLiteral("grDisks"), m_splitter);
    // Widths are 96-dpi pixels; the 0 of Date of Loan leaves it only as wide as its title needs.
    m_grDisks->bind(dm.tbDisks, {
                                    {QStringLiteral("Number"), TRN("Nr"), 21},
                                    {QStringLiteral("Name"), TRN("Name"), 141},
                                    {QStringLiteral("LFirm"), TRN("Manufacturer"), 84},
                                    {QStringLiteral("LType"), TRN("Type"), 34},
                                    {QStringLiteral("LCategory"), TRN("Category"), 62},
                                    {QStringLiteral("LFamily"), TRN("Family"), 54},
                                    {QStringLiteral("DateOfLoan"), TRN("Date of Loan"), 0, false,
                                     QStringLiteral("dd MMM yyyy")},
                                    {QStringLiteral("Label"), TRN("Label"), 40},
                                });
    // Each list is produced by a function, so its values are read from the lookup table whenever
    // the grid asks for them.
    m_grDisks->setLookupList(QStringLiteral("LFirm"),
                             [&dm] { return dm.tbFirms->columnValues(QStringLiteral("Name")); });
    m_grDisks->setLookupList(QStringLiteral("LType"),
                             [&dm] { return dm.tbType->columnValues(QStringLiteral("Name")); });
    m_grDisks->setLookupList(QStringLiteral("LCategory"),
                             [&dm] { return dm.tbCategory->columnValues(QStringLiteral("Name")); });
    m_grDisks->setLookupList(QStringLiteral("LFamily"),
                             [&dm] { return dm.tbFamily->columnValues(QStringLiteral("FIO")); });
    // The first title starts out highlighted, as after resetSort.
    m_grDisks->dataModel()->setSortColumn(0);

    m_paRight = new QWidget(m_splitter);
    m_paRight->setObjectName(QStringLiteral("paRight"));
    auto* right = new QVBoxLayout(m_paRight);
    // At least the designed width; wider where the editor or the record commands need more room.
    right->addStrut(designedPx(this, 447));
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    m_moviePanel = new TMoviePanel(dm, m_paRight);
    right->addWidget(m_moviePanel, 1);
    m_recordBar = new QToolBar(m_paRight);
    m_recordBar->setObjectName(QStringLiteral("tbDataSet"));
    m_recordBar->setIconSize(QSize(16, 16));
    m_recordBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    right->addWidget(m_recordBar);

    m_splitter->addWidget(m_grDisks);
    m_splitter->addWidget(m_paRight);
    // Extra width on a resize goes to the disk grid; the right panel keeps its size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    connect(m_grDisks, &DBGrid::titleClicked, this,
            [this](int column) { runCommand(this, [&] { grDisksTitleClick(column); }); });
    connect(m_grDisks, &DBGrid::deletePressed, this, [this](const QString& field, bool& handled) {
        // handled is set only when the handler returns; if it throws, the flag stays as the grid
        // passed it.
        runCommand(this, [&] { handled = grDisksDeleteKey(field); });
    });
    // Leaving the disk list saves the disk being edited or entered; a refused row stays in editing.
    connect(m_grDisks, &DBGrid::lostFocus, this,
            [this] { runCommand(this, [this] { m_dm.tbDisks->checkBrowseMode(); }); });
    connect(m_grDisks, &DBGrid::errorOccurred, this, [this](const QString& text) { Messages::errorLater(this, text); });
    connect(m_moviePanel, &TMoviePanel::errorOccurred, this,
            [this](const QString& text) { Messages::errorLater(this, text); });
    retranslate();
}

void TDisksPage::resetSort()
{
    // Cleared m_sorted makes sortState empty again; the order of tbDisks is not touched.
    m_sortColumn = 0;
    m_sortAscending = false;
    m_sorted = false;
    m_grDisks->dataModel()->setSortColumn(0);
}

QString TDisksPage::sortState() const
{
    if (!m_sorted)
        return {};
    // For example, column 1 sorted descending gives SortText("Name", false).
    return SortText(m_grDisks->dataModel()->columns().value(m_sortColumn).field, m_sortAscending);
}

void TDisksPage::restoreSort(const QString& state)
{
    const auto [column, ascending] = SortOfText(m_grDisks, state);
    // A column of -1 means the text names none of the grid's columns, and the current order stays.
    if (column >= 0)
        sortBy(column, ascending);
}

void TDisksPage::grDisksTitleClick(int column)
{
    // After resetSort the flag is false, so a first click on column 0 sorts ascending; clicking
    // column 1 twice sorts by Name ascending, then descending; a different column always starts
    // ascending.
    sortBy(column, column == m_sortColumn ? !m_sortAscending : true);
}

void TDisksPage::sortBy(int column, bool ascending)
{
    const auto& columns = m_grDisks->dataModel()->columns();
    // An index outside the grid's columns leaves both the order and the recorded sort state
    // unchanged.
    if (column < 0 || column >= columns.size())
        return;
    const QString name = storedColumn(columns[column].field);
    // setOrder keeps the current disk.
    m_dm.tbDisks->setOrder(ascending ? name : name + QStringLiteral(" DESC"));
    // The state is recorded only after setOrder returned, so a throwing setOrder keeps the
    // previous highlight and sortState.
    m_sortColumn = column;
    m_sortAscending = ascending;
    m_sorted = true;
    m_grDisks->dataModel()->setSortColumn(column);
}

bool TDisksPage::grDisksDeleteKey(const QString& field)
{
    TDataSet* disks = m_dm.tbDisks;
    // The disk goes into editing before the column is checked, so it is in editing even when false
    // is returned.
    disks->edit();
    if (field == QLatin1String("LFamily")) {
        // Clearing the borrower also clears the loan date; with Family empty, the disk no longer
        // counts as lent out.
        disks->clearField(QStringLiteral("Family"));
        disks->clearField(QStringLiteral("DateOfLoan"));
        return true;
    }
    if (field == QLatin1String("LCategory") || field == QLatin1String("LFirm") || field == QLatin1String("LType")) {
        // For example, "LCategory" clears "Category".
        disks->clearField(storedColumn(field));
        return true;
    }
    // False lets the grid give the Delete key its normal effect.
    return false;
}

void TDisksPage::retranslate()
{
    m_recordBar->setWindowTitle(TR("Record"));
    // All five record commands stay in sight, none behind the bar's extension button. Their buttons
    // know their new size at once; the bar's own size hint only after its layout ran again.
    QLayout* bar = m_recordBar->layout();
    // For example, margins of 2 and 2 with three buttons 60 pixels wide and a spacing of 4 give 4
    // + 3 × 64 = 196, before the handle and the two frame widths are added.
    int width = bar->contentsMargins().left() + bar->contentsMargins().right();
    for (QAction* a : m_recordBar->actions())
        if (QWidget* button = m_recordBar->widgetForAction(a))
            width += button->sizeHint().width() + bar->spacing();
    const int handle = m_recordBar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_recordBar);
    m_recordBar->setMinimumWidth(width + handle + 2 * m_recordBar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth));
}

void TDisksPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The record commands were given their new texts before the page hears of the change.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace reelnook
