/*
 * Lets the user pick a disk from qwListDisks in a read-only grid and returns its Id. The first
 * show event runs FormShow, which reopens the dataset with initialSql. Each column title click
 * reopens it with sortedSql for that column, and m_sortColumn and m_sortDescending carry the order
 * from one click to the next. btOKClick runs from OK or a double click: it reads Id from the
 * dataset's current record into m_diskId and accepts. Query and grid errors go to reportError.
 */
#include "app/lists/fmlistdisk.h"

#include "app/dbgrid.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

TfmListDisks::TfmListDisks(TdmSource& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmListDisks"));
    m_captions.add(TRN("List disks"), [this](const QString& t) { setWindowTitle(t); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_grid = new DBGrid(QStringLiteral("grListDisks"), this);
    // Both statements select Id, but Id gets no column here; btOKClick reads it from the current
    // record instead.
    m_grid->bind(dm.qwListDisks, {{QStringLiteral("Number"), TRN("Number"), 42, true},
                                  {QStringLiteral("Name"), TRN("Name"), 151, true},
                                  {QStringLiteral("TypeDisk"), TRN("Type"), 45, true},
                                  {QStringLiteral("Category"), TRN("Category"), 78, true}});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &DBGrid::titleClicked, this, &TfmListDisks::grListDisksTitleClick);
    connect(m_grid, &DBGrid::errorOccurred, this, &TfmListDisks::reportError);
    // A double click on a disk chooses it.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfmListDisks::btOKClick);
    layout->addWidget(m_grid, 1);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(designedPx(this, 41));
    auto* buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    auto* btOK = new QPushButton(strip);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    m_captions.add(TRN("OK"), [btOK](const QString& t) { btOK->setText(t); });
    connect(btOK, &QPushButton::clicked, this, &TfmListDisks::btOKClick);
    auto* btCancel = new QPushButton(strip);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    m_captions.add(TRN("Cancel"), [btCancel](const QString& t) { btCancel->setText(t); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addWidget(strip);

    m_captions.apply();
    resize(designedPx(this, 372), designedPx(this, 531));
}

QString TfmListDisks::initialSql()
{
    return QStringLiteral("SELECT Id, Number, Name, TypeDisk, Category FROM Disks \nORDER BY Number DESC");
}

QString TfmListDisks::sortedSql(const QString& field, bool descending)
{
    // quotedIdentifier quotes the column's field name for ORDER BY. For example, field Name with
    // descending false ends the statement with the quoted Name followed by " ASC".
    return QStringLiteral("SELECT Id,Number,Name,TypeDisk,Category FROM Disks \nORDER BY ") + quotedIdentifier(field) +
           (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

void TfmListDisks::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_shown lets FormShow run only at the first show event of this object, so a later show event
    // does not re-read the list and drop the order set by title clicks.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmListDisks::FormShow()
{
    // Every showing starts by number, descending, whatever order was chosen before.
    m_sortColumn = 0;
    m_sortDescending = true;
    m_grid->dataModel()->setSortColumn(m_sortColumn);
    runCommand([this] {
        TDataSet* q = m_dm.qwListDisks;
        q->close();
        q->setSql(initialSql());
        q->open();
    }, [this](const QString& message) { reportError(message); });
}

void TfmListDisks::grListDisksTitleClick(int column)
{
    const auto& columns = m_grid->dataModel()->columns();
    // A column outside the four bound ones, such as -1, is ignored and the order stays as it was.
    if (column < 0 || column >= columns.size())
        return;
    // The same column turns the direction; another one is sorted in the direction last used.
    if (column == m_sortColumn)
        m_sortDescending = !m_sortDescending;
    // Trace: the list opens as Number DESC (column 0). A click on Name (1) gives Name DESC, a
    // second click on Name gives Name ASC, and a click on Category then gives Category ASC.
    m_sortColumn = column;
    m_grid->dataModel()->setSortColumn(column);
    const QString sql = sortedSql(columns[column].field, m_sortDescending);
    runCommand([this, &sql] {
        TDataSet* q = m_dm.qwListDisks;
        q->close();
        q->setSql(sql);
        q->open();
        // The current record moves to the first row of the new order, and OK would choose that
        // row.
        q->first();
    }, [this](const QString& message) { reportError(message); });
}

void TfmListDisks::btOKClick()
{
    TDataSet* q = m_dm.qwListDisks;
    // With no current record the window stays open and m_diskId keeps its earlier value, which is
    // 0 if nothing was chosen.
    if (!q->isActive() || q->recNo() < 0)
        return; // no disk to choose
    m_diskId = q->fieldValue(QStringLiteral("Id")).toLongLong();
    accept();
}

void TfmListDisks::reportError(const QString& message)
{
    Messages::error(this, message);
}

void TfmListDisks::changeEvent(QEvent* event)
{
    // A change of interface language sets every caption registered in the constructor again, in
    // the new language.
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

} // namespace reelnook
