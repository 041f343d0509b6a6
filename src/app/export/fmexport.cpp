/*
 * Shows two lists of export fields, each item carrying its one-character field code under
 * kCodeRole, and lets the user move items between them and put them in order. FillLists splits the
 * codes stored in the settings into the available and the exported fields. Buttons, a queued
 * double-click and drags handled in eventFilter all move items through moveItem. Up and Down act
 * on the list that last had the focus. Export reads the codes of the export list, stores them and
 * builds the TExportTable under a progress window, then accepts, or rejects when cancelled. done()
 * stores the check boxes and sort index on every close, and texts follow language changes through
 * m_captions and retranslateItems.
 */
#include "app/export/fmexport.h"

#include "app/messages.h"
#include "app/progresswindow.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"
#include "export/exportfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QString kSection = QStringLiteral("fmExport");
// kFieldExport holds the exported field codes as one string in list order; kFieldSort holds the
// sort index.
const QString kFieldExport = QStringLiteral("fmExport\\ExportItem\\FieldExport");
const QString kFieldSort = QStringLiteral("fmExport\\ExportItem\\FieldSort");
constexpr int kCodeRole = Qt::UserRole;

QChar codeOf(const QListWidgetItem* item)
{
    // Reads the code stored by makeItem.
    return item->data(kCodeRole).toChar();
}

} // namespace

TfmExport::TfmExport(TdmSource& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmExport"));
    setMinimumSize(designedPx(this, 400), designedPx(this, 300));

    auto makeList = [this](const char* name) {
        auto* list = new QListWidget(this);
        list->setObjectName(QLatin1String(name));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The lists are drag sources and drop targets. Since eventFilter accepts every drop as a
        // copy, the dragging view leaves its rows alone and only moveItem moves the item.
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setDefaultDropAction(Qt::CopyAction);
        list->viewport()->setAcceptDrops(true);
        // The filter sits on the list for its focus and on the viewport, where the drag events
        // arrive.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        return list;
    };
    m_lbBase = makeList("lbBase");
    m_lbExport = makeList("lbExport");
    // Up and Down act on the available list until another list takes the focus.
    m_lastFocused = m_lbBase;
    // The move waits until the view has finished with the double-click: taking the item away under it
    // would leave the view with an item that is gone.
    connect(
        m_lbBase, &QListWidget::itemDoubleClicked, this, [this] { moveItem(m_lbBase, m_lbExport); },
        Qt::QueuedConnection);
    // Queued for the same reason as the double-click of the available list.
    connect(
        m_lbExport, &QListWidget::itemDoubleClicked, this, [this] { moveItem(m_lbExport, m_lbBase); },
        Qt::QueuedConnection);

    auto makeButton = [this](const char* name, const QString& glyph, const char* hint) {
        auto* b = new QPushButton(glyph, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        // The tooltip is set through m_captions, so it follows language changes.
        m_captions.add(hint, [b](const QString& t) { b->setToolTip(t); });
        return b;
    };
    m_btAddExport = makeButton("btAddExport", QStringLiteral("\u2192"), TRN("Add to the fields to export"));
    m_btDelExport = makeButton("btDelExport", QStringLiteral("\u2190"), TRN("Remove from the fields to export"));
    m_btUp = makeButton("btUp", QStringLiteral("\u2191"), TRN("Move up"));
    m_btDown = makeButton("btDown", QStringLiteral("\u2193"), TRN("Move down"));
    connect(m_btAddExport, &QPushButton::clicked, this, &TfmExport::btAddExportClick);
    connect(m_btDelExport, &QPushButton::clicked, this, &TfmExport::btDelExportClick);
    connect(m_btUp, &QPushButton::clicked, this, &TfmExport::btUpClick);
    connect(m_btDown, &QPushButton::clicked, this, &TfmExport::btDownClick);

    m_cbSort = new QComboBox(this);
    m_cbSort->setObjectName(QStringLiteral("cbSort"));
    // One empty item per sort key; the texts come from retranslateItems, and the item index is the
    // sort index sent with the request.
    for (int i = 0; i < ExportSortKeys().size(); ++i)
        m_cbSort->addItem(QString());
    m_chFilter = new QCheckBox(this);
    m_chFilter->setObjectName(QStringLiteral("chFilter"));
    m_captions.add(TRN("Use filtration from the \"Movies\" page"),
                   [this](const QString& t) { m_chFilter->setText(t); });
    m_chNameColumn = new QCheckBox(this);
    m_chNameColumn->setObjectName(QStringLiteral("chNameColumn"));
    m_captions.add(TRN("Give the names to the columns headings"),
                   [this](const QString& t) { m_chNameColumn->setText(t); });
    m_btExport = new QPushButton(this);
    m_btExport->setObjectName(QStringLiteral("btExport"));
    m_btExport->setDefault(true);
    m_captions.add(TRN("Export"), [this](const QString& t) { m_btExport->setText(t); });
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    m_btCancel->setAutoDefault(false);
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    connect(m_btExport, &QPushButton::clicked, this, &TfmExport::btExportClick);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Two lists of equal width with the column of buttons between them.
    auto* lbBaseTitle = new QLabel(this);
    m_captions.text(lbBaseTitle, TRN("Available fields:"));
    auto* lbExportTitle = new QLabel(this);
    m_captions.text(lbExportTitle, TRN("Fields to Export:"));
    auto* left = new QVBoxLayout;
    left->addWidget(lbBaseTitle);
    left->addWidget(m_lbBase);
    auto* right = new QVBoxLayout;
    right->addWidget(lbExportTitle);
    right->addWidget(m_lbExport);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_btAddExport, m_btDelExport, m_btUp, m_btDown}) {
        b->setFixedWidth(designedPx(this, 30));
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(buttons);
    lists->addLayout(right, 1);

    auto* lbSort = new QLabel(this);
    m_captions.text(lbSort, TRN("Sort by"));
    lbSort->setBuddy(m_cbSort);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(lbSort);
    sortRow->addWidget(m_cbSort, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btExport);
    bottom->addWidget(m_btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(sortRow);
    layout->addWidget(m_chFilter);
    layout->addWidget(m_chNameColumn);
    layout->addLayout(bottom);

    const TSettings& settings = m_dm.settings();
    // Both boxes default to checked and the sort to kDefaultExportSort when nothing is stored.
    m_chFilter->setChecked(settings.readProperty(kSection, QStringLiteral("chFilter.Checked"), true).toBool());
    m_chNameColumn->setChecked(settings.readProperty(kSection, QStringLiteral("chNameColumn.Checked"), true).toBool());
    m_cbSort->setCurrentIndex(
        settings.readProperty(kSection, QStringLiteral("cbSort.ItemIndex"), kDefaultExportSort).toInt());
    m_captions.apply();
    retranslateItems();
    // FillLists sets the sort index again, from kFieldSort. The change handler is connected only
    // after it, so the index set while loading is not written back.
    FillLists();
    // Each change of the sort key is kept at once.
    connect(m_cbSort, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_dm.settings().writeValue(kFieldSort, index); });
}

QListWidgetItem* TfmExport::makeItem(QChar code) const
{
    // The caption is translated when the item is made; retranslateItems renames it later from its
    // code.
    auto* item = new QListWidgetItem(TR(ExportField(code)->Caption));
    item->setData(kCodeRole, code);
    return item;
}

void TfmExport::FillLists()
{
    m_lbBase->clear();
    m_lbExport->clear();
    // The stored code string, empty when none is stored, is split into the available and the
    // exported fields.
    const TExportLists lists = FillExportLists(m_dm.settings().readValue(kFieldExport, QString()).toString());
    for (QChar c : lists.available)
        m_lbBase->addItem(makeItem(c));
    for (QChar c : lists.exported)
        m_lbExport->addItem(makeItem(c));
    const int sort = m_dm.settings().readValue(kFieldSort, kDefaultExportSort).toInt();
    // A stored index outside the combo's items falls back. For example, a stored 7 with five keys
    // gives kDefaultExportSort.
    m_cbSort->setCurrentIndex(sort >= 0 && sort < m_cbSort->count() ? sort : kDefaultExportSort);
    // Each list starts with its first row current, so a button works before any click.
    m_lbBase->setCurrentRow(0);
    m_lbExport->setCurrentRow(0);
}

QString TfmExport::codesOf(const QListWidget* list)
{
    QString codes;
    // The codes follow the rows; for example, rows with codes A then C give "AC".
    for (int i = 0; i < list->count(); ++i)
        codes += codeOf(list->item(i));
    return codes;
}

void TfmExport::moveItem(QListWidget* from, QListWidget* to)
{
    const int row = from->currentRow();
    // With no current row, nothing moves.
    if (row < 0)
        return;
    // The field with kTitleCode never leaves the export list through moveItem, whether by button,
    // double-click or drag.
    if (from == m_lbExport && codeOf(from->item(row)) == QChar(kTitleCode))
        return;
    QListWidgetItem* item = from->takeItem(row);
    to->addItem(item);
    // The current row stays at the same position, or moves to the new last row. For example,
    // taking row 3 from four items leaves row 2 current.
    if (from->count() > 0)
        from->setCurrentRow(qMin(row, from->count() - 1));
}

void TfmExport::moveWithin(int delta)
{
    QListWidget* list = m_lastFocused;
    const int row = list->currentRow();
    const int target = row + delta;
    // A move past either end does nothing. For example, Up on row 0 gives target -1.
    if (row < 0 || target < 0 || target >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(target, item);
    list->setCurrentRow(target);
}

void TfmExport::btAddExportClick()
{
    moveItem(m_lbBase, m_lbExport);
}

void TfmExport::btDelExportClick()
{
    moveItem(m_lbExport, m_lbBase);
}

void TfmExport::btUpClick()
{
    moveWithin(-1);
}

void TfmExport::btDownClick()
{
    moveWithin(1);
}

void TfmExport::btExportClick()
{
    m_exportCodes = codesOf(m_lbExport);
    // The codes are stored before the table is built, so they are kept even when the build is
    // cancelled.
    m_dm.settings().writeValue(kFieldExport, m_exportCodes);
    TExportRequest request;
    request.codes = m_exportCodes;
    request.sortIndex = m_cbSort->currentIndex();
    request.headings = m_chNameColumn->isChecked();
    // The table is emptied first, so a build that does not finish leaves ExportRows at 0.
    m_table = {};
    bool cancelled = false;
    {
        // The progress window lives only in this block, so it closes before the dialog does.
        TProgressWindow progress(this);
        runCommand(this, [&] {
            // Unchecked, the box means what it says: the export takes no filter of the window. Checked, it
            // takes the filters as the window shows them now, never a statement run earlier.
            if (m_chFilter->isChecked() && m_filterCondition)
                request.conditionLine = m_filterCondition();
            try {
                m_table = BuildExportTable(m_dm.database(), request, progress);
            } catch (const Cancelled&) {
                cancelled = true;
            }
        });
    }
    // Cancelling during the build closes the dialog as Cancel does, so the calling command stops
    // without a message.
    if (cancelled)
        reject();
    else
        accept();
}

void TfmExport::storeSettings()
{
    TSettings& settings = m_dm.settings();
    settings.writeProperty(kSection, QStringLiteral("chFilter.Checked"), m_chFilter->isChecked());
    settings.writeProperty(kSection, QStringLiteral("chNameColumn.Checked"), m_chNameColumn->isChecked());
    settings.writeProperty(kSection, QStringLiteral("cbSort.ItemIndex"), m_cbSort->currentIndex());
}

void TfmExport::done(int result)
{
    // accept, reject, the Cancel button and closing the window all end in done, so the options are
    // stored on every close.
    storeSettings();
    QDialog::done(result);
}

void TfmExport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is centred once, on its parent's top-level window; later showings keep where it
    // is. For example, an owner centred at (500,400) and a dialog rect centred at (200,150) give a
    // position of (300,250).
    if (!m_centred && parentWidget()) {
        m_centred = true;
        const QWidget* owner = parentWidget()->window();
        move(owner->geometry().center() - rect().center());
    }
}

bool TfmExport::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QListWidget*>(watched);
    // The focus of the list itself, not of its viewport, decides which list Up and Down act on.
    if (list && event->type() == QEvent::FocusIn)
        m_lastFocused = list;
    // A field dragged from one list onto the other moves there; any other drop is refused.
    QListWidget* target = watched == m_lbBase->viewport()     ? m_lbBase
                          : watched == m_lbExport->viewport() ? m_lbExport
                                                              : nullptr;
    if (target) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QListWidget* source = qobject_cast<QListWidget*>(drop->source());
            // Drags from outside the two lists and drops back onto the same list are refused, so
            // order within a list changes only through Up and Down.
            if (!source || source == target || (source != m_lbBase && source != m_lbExport)) {
                drop->ignore();
                // Returning true keeps the view from handling the drag itself, whether it is
                // accepted or refused.
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Enter and move only accept; the item moves on the drop.
            if (type == QEvent::Drop)
                moveItem(source, target);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmExport::retranslateItems()
{
    const auto& keys = ExportSortKeys();
    for (int i = 0; i < keys.size(); ++i)
        m_cbSort->setItemText(i, TR(keys[i].Caption));
    // Every item's text is rebuilt from its code, so a language change renames the fields without
    // changing their order.
    for (QListWidget* list : {m_lbBase, m_lbExport})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(TR(ExportField(codeOf(list->item(i)))->Caption));
}

void TfmExport::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Captions and tooltips first, then the sort keys and field names.
        m_captions.apply();
        retranslateItems();
    }
    QDialog::changeEvent(event);
}

} // namespace reelnook
