/*
 * Builds a dialog that lists the given backup entries in a five-column tree, one top-level row per
 * entry in the given order, so a row index maps straight to an index in m_backups. Captions are
 * registered with m_captions, and retranslate applies them and then refills the rows; a language
 * change runs retranslate again. Rows of entries with problems are disabled. selected() returns an
 * empty entry when there is no usable current row, and Restore is enabled only while selected()
 * has a path.
 */
#include "app/backup/fmrestorebackup.h"

#include "common/i18n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reelnook {

TfmRestoreBackup::TfmRestoreBackup(const QList<Backups::Entry>& backups, QWidget* parent)
    : QDialog(parent), m_backups(backups)
{
    setObjectName(QStringLiteral("fmRestoreBackup"));
    m_lbNone = new QLabel(this);
    m_lbNone->setObjectName(QStringLiteral("lbNone"));
    // The "none yet" label is shown only when the dialog was given no entries.
    m_lbNone->setVisible(backups.isEmpty());
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvBackups"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(460, 200);
    m_list->setColumnCount(5);
    m_btRestore = new QPushButton(this);
    m_btRestore->setObjectName(QStringLiteral("btRestore"));
    m_btRestore->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lbNone);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btRestore);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);

    // Each add pairs a translatable text with the setter that apply() calls; the five header
    // captions target columns 0 to 4, the same columns fill writes.
    m_captions.add(TRN("Restore from backup"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.text(m_lbNone, TRN("There is no backup of this catalogue yet."));
    m_captions.add(TRN("Restore"), [this](const QString& t) { m_btRestore->setText(t); });
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.add(TRN("Taken"), [this](const QString& t) { m_list->headerItem()->setText(0, t); });
    m_captions.add(TRN("Size"), [this](const QString& t) { m_list->headerItem()->setText(1, t); });
    m_captions.add(TRN("Disks"), [this](const QString& t) { m_list->headerItem()->setText(2, t); });
    m_captions.add(TRN("Movies"), [this](const QString& t) { m_list->headerItem()->setText(3, t); });
    m_captions.add(TRN("Check"), [this](const QString& t) { m_list->headerItem()->setText(4, t); });

    // Enabling follows selected(), so a cleared selection turns Restore off.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_btRestore->setEnabled(!selected().path.isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_btRestore, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // retranslate fills the rows, so the loop below picks from the filled list.
    retranslate();
    // The newest backup that can be restored is chosen.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (!m_list->topLevelItem(i)->isDisabled()) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            break;
        }
    }
    // Needed after the loop: when there are no rows or every row is disabled, no selection change
    // fires, so the button state is set here directly.
    m_btRestore->setEnabled(!selected().path.isEmpty());
}

Backups::Entry TfmRestoreBackup::selected() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    // The current item can stay set while it is deselected, so all three checks are needed before
    // it counts as chosen.
    if (!item || !item->isSelected() || item->isDisabled())
        return {};
    const int row = m_list->indexOfTopLevelItem(item);
    // The row matches m_backups because fill adds one item per entry in the same order; a row out
    // of range yields an empty entry.
    return row >= 0 && row < m_backups.size() ? m_backups[row] : Backups::Entry{};
}

void TfmRestoreBackup::fill()
{
    // The current row's index is kept across clear() so that a refill on a language change keeps
    // the choice.
    const int current = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_list->clear();
    // A default-constructed QLocale is the application's default locale, so dates and sizes follow
    // it.
    const QLocale locale;
    for (const Backups::Entry& e : std::as_const(m_backups)) {
        auto* item = new QTreeWidgetItem(m_list);
        // Seconds too: two backups may be taken within a minute (before a scan, then a delete).
        item->setText(0, locale.toString(e.taken.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             e.taken.time().toString(QStringLiteral("HH:mm:ss")));
        // The size is formatted by the locale; for example, 1536000 bytes shows as about 1.46 MiB
        // in the default IEC format.
        item->setText(1, locale.formattedDataSize(e.size));
        // A backup that cannot be read shows no counts.
        item->setText(2, e.disks < 0 ? TR("unreadable") : QString::number(e.disks));
        // A negative count means the backup could not be read; the movies column then stays empty
        // while the disks column says "unreadable".
        item->setText(3, e.movies < 0 ? QString() : QString::number(e.movies));
        item->setToolTip(0, e.path);
        // Columns 1 to 3 (size, disks, movies) are right-aligned; the date and check columns keep
        // the default alignment.
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // A backup that cannot be restored (damaged, not a catalogue) says why and cannot be chosen.
        item->setText(4, e.problems.isEmpty() ? TR("passed") : TR("failed: %1").arg(e.problems.section(QLatin1Char('\n'), 0, 0)));
        // The check column shows only the first line of problems, for example "failed: a" for
        // "a\nb"; the full text goes in the tooltip.
        if (!e.problems.isEmpty()) {
            item->setToolTip(4, e.problems);
            item->setDisabled(true);
        }
    }
    // The kept row is chosen again only if it still exists and is not disabled.
    if (current >= 0 && current < m_list->topLevelItemCount() && !m_list->topLevelItem(current)->isDisabled())
        m_list->setCurrentItem(m_list->topLevelItem(current));
    // Columns are sized after every text is set, so a new language's wider texts fit.
    for (int c = 0; c < 5; ++c)
        m_list->resizeColumnToContents(c);
}

void TfmRestoreBackup::retranslate()
{
    // Captions come first, then fill rebuilds the rows, whose texts are also translated through
    // TR.
    m_captions.apply();
    fill();
}

void TfmRestoreBackup::changeEvent(QEvent* event)
{
    // Both the captions and the row texts are translated, so retranslate redoes both.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

} // namespace reelnook
