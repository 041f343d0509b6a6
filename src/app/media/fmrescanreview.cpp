/*
 * Builds a dialog that sorts a rescan's entries into one tabbed list per kind, lets the user tick
 * what to apply, and returns a copy of the rescan holding those choices. The constructor fills
 * each list from m_rescan.entries and stores every row's index into entries under EntryRole, so
 * rescan() can map a row back to its entry. The lists sit in m_lists by the kind's integer value,
 * while the tabs follow the order of kinds(); tabOf converts a kind to its tab. Each change to a
 * row reruns updateApply, and retranslate sets all visible text, again on each language change.
 */
#include "app/media/fmrescanreview.h"

#include "common/i18n.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reelnook {

namespace {

using Kind = TRescanEntry::Kind;

// The classes in the order of the tabs.
const QList<Kind>& kinds()
{
    // The tab order, which puts Unchanged last; it is independent of the enum values that index
    // m_lists.
    static const QList<Kind> all{Kind::Moved,      Kind::Changed,     Kind::New,      Kind::Missing,
                                 Kind::Unreadable, Kind::NotLookedAt, Kind::Unchanged};
    return all;
}

const char* kindObjectName(Kind kind)
{
    switch (kind) {
    case Kind::Unchanged: return "lvUnchanged";
    case Kind::Moved: return "lvMoved";
    case Kind::Changed: return "lvChanged";
    case Kind::New: return "lvNew";
    case Kind::Missing: return "lvMissing";
    case Kind::Unreadable: return "lvUnreadable";
    case Kind::NotLookedAt: return "lvNotLookedAt";
    }
    return "";
}

QString tabTitle(Kind kind, int count)
{
    switch (kind) {
    case Kind::Unchanged: return TR("Unchanged (%1)").arg(count);
    case Kind::Moved: return TR("Moved (%1)").arg(count);
    case Kind::Changed: return TR("Changed (%1)").arg(count);
    case Kind::New: return TR("New (%1)").arg(count);
    case Kind::Missing: return TR("Missing (%1)").arg(count);
    case Kind::Unreadable: return TR("Unreadable (%1)").arg(count);
    case Kind::NotLookedAt: return TR("In folders not read (%1)").arg(count);
    }
    return {};
}

// The third column's text; New and Unchanged rows leave it empty.
QString details(const TRescanEntry& e)
{
    switch (e.kind) {
    case Kind::Moved: return TR("was in %1").arg(e.storedFolder);
    case Kind::Changed: {
        // When the two size texts are equal, the row says only that the file was modified;
        // otherwise it shows the new size text, then the stored one.
        const QString now = SizeText(e.identity.size, e.info.FileSize);
        const QString was = SizeText(e.storedIdentity.size, e.storedSize);
        if (now == was)
            return TR("%1, modified since the last scan").arg(now);
        return TR("%1, was %2").arg(now, was);
    }
    case Kind::Unreadable: return e.reason;
    case Kind::NotLookedAt: return TR("in a folder that could not be read: kept as it is");
    case Kind::Missing: return TR("kept unless ticked: a ticked movie is deleted");
    case Kind::New:
    case Kind::Unchanged: return {};
    }
    return {};
}

// Set on column 0 of each row: the row's index into m_rescan.entries, read back by rescan().
constexpr int EntryRole = Qt::UserRole + 1;

} // namespace

TfmRescanReview::TfmRescanReview(const TRescan& rescan, QWidget* parent) : QDialog(parent), m_rescan(rescan)
{
    setObjectName(QStringLiteral("fmRescanReview"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbSummary"));
    m_summary->setWordWrap(true);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tcClasses"));
    // Seven slots indexed by int(kind), so each kind's integer value must be below seven.
    m_lists.resize(7);
    for (Kind kind : kinds()) {
        auto* list = new QTreeWidget(m_tabs);
        list->setObjectName(QLatin1String(kindObjectName(kind)));
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setAlternatingRowColors(true);
        list->setColumnCount(3);
        list->header()->setStretchLastSection(true);
        QList<QTreeWidgetItem*> items;
        // Entries are walked once per kind, so each list keeps the order of entries, and i is kept
        // for EntryRole.
        for (int i = 0; i < m_rescan.entries.size(); ++i) {
            const TRescanEntry& e = m_rescan.entries[i];
            if (e.kind != kind)
                continue;
            auto* item = new QTreeWidgetItem;
            item->setText(0, e.movie);
            item->setText(1, e.path);
            item->setToolTip(1, e.path);
            item->setText(2, details(e));
            item->setToolTip(2, item->text(2));
            item->setData(0, EntryRole, i);
            // Unchanged and NotLookedAt rows get no check box; their check state then reads as
            // unchecked, so they never add to tickedCount.
            if (kind != Kind::Unchanged && kind != Kind::NotLookedAt) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, e.apply ? Qt::Checked : Qt::Unchecked);
            }
            items << item;
        }
        list->addTopLevelItems(items);
        list->header()->resizeSection(0, 220);
        list->header()->resizeSection(1, 420);
        // Any change to a row, including a tick, reruns updateApply.
        connect(list, &QTreeWidget::itemChanged, this, &TfmRescanReview::updateApply);
        m_lists[int(kind)] = list;
        // The tab title is left empty here; retranslate sets it with the count.
        m_tabs->addTab(list, QString());
    }
    // The first class with something to do is shown first.
    for (Kind kind : kinds())
        if (kind != Kind::Unchanged && m_rescan.count(kind) > 0) {
            // When every class but Unchanged is empty, the loop never breaks and the first tab
            // added, Moved, stays current.
            m_tabs->setCurrentIndex(tabOf(kind));
            break;
        }
    auto* buttons = new QDialogButtonBox(this);
    // The Apply text comes from m_captions so it follows a language change.
    m_btApply = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_btApply->setObjectName(QStringLiteral("btApply"));
    m_btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_captions.add(TRN("&Apply"), [this](const QString& t) { m_btApply->setText(t); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(900, 480);
    retranslate();
    updateApply();
}

QTreeWidget* TfmRescanReview::list(TRescanEntry::Kind kind) const
{
    return m_lists.value(int(kind));
}

int TfmRescanReview::tabOf(TRescanEntry::Kind kind) const
{
    return int(kinds().indexOf(kind));
}

TRescan TfmRescanReview::rescan() const
{
    // Works on a copy, so m_rescan keeps the apply values it was built with. Unchanged entries
    // keep theirs; a NotLookedAt entry comes back with apply false, because its row has no check
    // box.
    TRescan r = m_rescan;
    for (QTreeWidget* list : m_lists)
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            TRescanEntry& e = r.entries[item->data(0, EntryRole).toInt()];
            if (e.kind != Kind::Unchanged)
                e.apply = item->checkState(0) == Qt::Checked;
        }
    return r;
}

int TfmRescanReview::tickedCount() const
{
    int n = 0;
    // Counts rows of every list; rows without a check box never count.
    for (QTreeWidget* list : m_lists)
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->checkState(0) == Qt::Checked)
                ++n;
    return n;
}

void TfmRescanReview::updateApply()
{
    // Apply stays disabled until at least one row is ticked.
    m_btApply->setEnabled(tickedCount() > 0);
}

void TfmRescanReview::retranslate()
{
    // Without a disk name, the title shows only the number.
    const QString disk = m_rescan.diskName.isEmpty()
                             ? TR("Rescan of disk %1").arg(m_rescan.diskNumber)
                             : TR("Rescan of disk %1 \"%2\"").arg(m_rescan.diskNumber).arg(m_rescan.diskName);
    setWindowTitle(disk);
    QString summary = TR("Folder: %1. Tick what Apply writes; the catalogue is backed up first. Cancel writes "
                         "nothing.")
                          .arg(m_rescan.folder);
    // What the walk could not look into: the movies there are neither missing nor deleted.
    for (const TScanSummary::File& f : m_rescan.foldersNotRead)
        summary += QLatin1Char('\n') + TR("Could not be read: %1 (%2)").arg(f.path, f.reason);
    m_summary->setText(summary);
    for (Kind kind : kinds()) {
        // The count comes from m_rescan, so a title does not change as rows are ticked.
        m_tabs->setTabText(tabOf(kind), tabTitle(kind, m_rescan.count(kind)));
        list(kind)->setHeaderLabels({TR("Movie"), TR("File"), TR("Details")});
    }
    m_captions.apply();
}

void TfmRescanReview::changeEvent(QEvent* event)
{
    // Text is rebuilt on a language change, and the event still reaches QDialog.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

} // namespace reelnook
