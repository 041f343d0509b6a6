/*
 * Searches the catalogue for duplicates and shows the result as a two-level tree: one top row per
 * group with a caption and a copy count, and under it one row per movie. m_groups holds the last
 * result, and each tree item stores its group's index (GroupRole) and, for movie rows, the movie
 * id (MovieRole), so a chosen item leads back into m_groups. m_shownTest records the test that
 * produced the groups shown; the captions and the marking use it rather than the radio buttons.
 * search refills m_groups and calls fill, which rebuilds the tree from them; markChosenGroup
 * writes the mark and drops the group from the list without searching again.
 */
#include "app/overview/fmduplicates.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// Column indices of the tree; ColumnCount sizes the title and width arrays and sets the tree's
// column count.
enum Column { ColDisk, ColDiskName, ColTitle, ColYear, ColFile, ColSize, ColLent, ColumnCount };

// TRN only marks the titles; retranslate passes each one through TR when the header is set.
const char* const kColumnTitles[ColumnCount] = {TRN("Disk"),     TRN("Disk name"), TRN("Title"),     TRN("Year"),
                                                TRN("File"),     TRN("File Size (Mb)"), TRN("Lent to")};

// Both roles are stored on column 0 of an item.
constexpr int GroupRole = Qt::UserRole;
constexpr int MovieRole = Qt::UserRole + 1;

} // namespace

TfmDuplicates::TfmDuplicates(TdmSource& dm, QWidget* parent)
    : TToolWindow("fmDuplicates", TRN("Find duplicates"), "lbFound", "btNotDuplicate", TRN("&Not a duplicate"), parent),
      m_dm(dm)
{
    m_rbTitle = new QRadioButton(this);
    m_rbTitle->setObjectName(QStringLiteral("rbTitle"));
    m_rbTitle->setChecked(true);
    m_rbFile = new QRadioButton(this);
    m_rbFile->setObjectName(QStringLiteral("rbFile"));
    // The group keeps the two buttons exclusive; buttonToggled fires for the button turned off as
    // well as the one turned on, so acting only on "checked" runs one search per switch.
    auto* group = new QButtonGroup(this);
    group->addButton(m_rbTitle);
    group->addButton(m_rbFile);
    addChoice(m_rbTitle);
    addChoice(m_rbFile);
    connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            search();
    });

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvGroups"));
    m_tree->setColumnCount(ColumnCount);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setIndentation(designedPx(this, 14));
    // A file's path keeps its start and its name.
    m_tree->setTextElideMode(Qt::ElideMiddle);
    // Only the Title column stretches; the others take their widths from widths[], where the
    // Title's entry is not used.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    const int widths[ColumnCount] = {70, 150, 220, 50, 200, 120, 100};
    for (int c = 0; c < ColumnCount; ++c)
        if (c != ColTitle)
            m_tree->setColumnWidth(c, designedPx(this, widths[c]));
    setBody(m_tree);
    // Group rows carry no MovieRole, so only a movie row goes on; its id is looked up in its group
    // to find the disk id that showMovie needs. With showMovie unset a double click does nothing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant movie = item->data(0, MovieRole);
        const int g = groupOf(item);
        if (!movie.isValid() || g < 0 || !showMovie)
            return;
        for (const Duplicates::Movie& m : m_groups[g].movies)
            if (m.id == movie.toLongLong())
                showMovie(m.diskId, m.id);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfmDuplicates::updateButtons);

    // The button's result is not used here; a failure has already been reported by runCommand.
    connect(m_btCommand, &QPushButton::clicked, this, &TfmDuplicates::markChosenGroup);
    m_captions.add(TRN("Same &title and year"), [this](const QString& t) { m_rbTitle->setText(t); });
    m_captions.add(TRN("Same video &file on different disks"), [this](const QString& t) { m_rbFile->setText(t); });
    retranslate();
    resize(designedPx(this, 900), designedPx(this, 500));
    // The tree is still empty, so the button starts disabled.
    updateButtons();
}

Duplicates::Test TfmDuplicates::test() const
{
    return m_rbFile->isChecked() ? Duplicates::Test::File : Duplicates::Test::Title;
}

void TfmDuplicates::search()
{
    // Without a catalogue the list is emptied; m_shownTest keeps the test of the last search.
    if (!m_dm.isConnected()) {
        m_groups.clear();
        fill();
        return;
    }
    const Duplicates::Test t = test();
    // When the search fails the list is left empty rather than showing the result of the earlier
    // search.
    const bool ok = runWaiting([&] { m_groups = Duplicates::Find(m_dm.database(), t); });
    if (!ok)
        m_groups.clear();
    m_shownTest = t;
    fill();
}

void TfmDuplicates::fill()
{
    m_tree->clear();
    QList<QTreeWidgetItem*> items;
    for (int g = 0; g < m_groups.size(); ++g) {
        const Duplicates::Group& group = m_groups[g];
        const Duplicates::Movie& first = group.movies.first();
        auto* top = new QTreeWidgetItem;
        // The caption comes from the group's first movie: by title, "Nomad" of 1999 with three
        // copies gives "Nomad (1999): 3 copies"; by file, it is the file name and size, such as
        // "movie.avi, 700 Mb: 3 copies".
        QString caption = m_shownTest == Duplicates::Test::Title
                              ? (first.year.isNull() ? first.title
                                                     : QStringLiteral("%1 (%2)").arg(first.title, first.year.toString()))
                              : QStringLiteral("%1, %2 Mb").arg(first.fileName, first.fileSize.toString());
        top->setText(0, TR("%1: %2 copies").arg(caption).arg(group.movies.size()));
        top->setData(0, GroupRole, g);
        for (const Duplicates::Movie& m : group.movies) {
            auto* row = new QTreeWidgetItem(top);
            row->setText(ColDisk, m.diskNumber.toString());
            row->setText(ColDiskName, m.diskName);
            row->setText(ColTitle, m.originalTitle.isEmpty() ? m.title
                                                             : QStringLiteral("%1 / %2").arg(m.title, m.originalTitle));
            row->setText(ColYear, m.year.toString());
            // Path and file name are joined as stored, with no separator added between them.
            row->setText(ColFile, m.path + m.fileName);
            row->setText(ColSize, m.fileSize.toString());
            row->setText(ColLent, m.borrower);
            row->setTextAlignment(ColDisk, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
            // Movie rows carry their group's index too, so groupOf finds the group from either
            // level of the tree.
            row->setData(0, GroupRole, g);
            row->setData(0, MovieRole, m.id);
        }
        items << top;
    }
    m_tree->addTopLevelItems(items);
    // Spanning the first column and expanding both act through the tree an item belongs to, so
    // they follow addTopLevelItems.
    for (QTreeWidgetItem* top : std::as_const(items)) {
        top->setFirstColumnSpanned(true);
        top->setExpanded(true);
    }
    // The first group becomes current, so "Not a duplicate" acts on it at once.
    if (!items.isEmpty())
        m_tree->setCurrentItem(items.first());
    // Refreshes the count label for the new list.
    retranslate();
    updateButtons();
}

int TfmDuplicates::groupOf(QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    const int g = item->data(0, GroupRole).toInt();
    // An index outside m_groups, from an item that outlived a shorter list, counts as no group.
    return g >= 0 && g < m_groups.size() ? g : -1;
}

bool TfmDuplicates::markChosenGroup()
{
    const int g = groupOf(m_tree->currentItem());
    if (g < 0)
        return false;
    const bool ok = runCommand(this, [&] {
        // A read-only catalogue fails here, inside the command, so its message goes out through
        // runCommand like any other error.
        m_dm.database().requireWritable();
        Duplicates::MarkNotDuplicate(m_dm.database(), m_shownTest, m_groups[g]);
    });
    if (!ok) {
        // A movie of the group may be gone: the list shows the catalogue as it is now.
        search();
        return false;
    }
    // The next group takes the place of the one marked.
    m_groups.removeAt(g);
    fill();
    if (QTreeWidgetItem* next = m_tree->topLevelItem(std::min<int>(g, m_tree->topLevelItemCount() - 1)))
        m_tree->setCurrentItem(next);
    return true;
}

void TfmDuplicates::updateButtons()
{
    // Enabled only for a chosen row of a connected catalogue that can be written.
    m_btCommand->setEnabled(groupOf(m_tree->currentItem()) >= 0 && m_dm.isConnected() && !m_dm.isReadOnly());
}

void TfmDuplicates::retranslate()
{
    m_captions.apply();
    QStringList titles;
    for (const char* t : kColumnTitles)
        titles << TR(t);
    m_tree->setHeaderLabels(titles);
    m_lbCount->setText(m_groups.isEmpty() ? TR("No duplicates found.") : TR("Groups found: %1").arg(m_groups.size()));
}

void TfmDuplicates::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // fill rebuilds the group captions, whose "copies" text was translated when each row was
        // made.
        fill();
    }
    QDialog::changeEvent(event);
}

} // namespace reelnook
