/*
 * A modal pick list of the movies a site found, grouped under headings, that hands back the
 * address of the chosen movie. Callers fill it with ClearNodes and then AddNode calls in display
 * order, then call Pick. An AddNode with an empty address adds a heading, and the movies added
 * after it go under it. Each movie item stores its 1-based position in FAddresses, so the current
 * item maps straight back to its address for the status panel, the OK button and the result of
 * Pick.
 */
#include "app/webinfo/fmtree.h"

#include "app/messages.h"
#include "common/i18n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reelnook {

namespace {
// Item data role holding a movie's 1-based position in FAddresses; headings store 0, so only
// values above zero name a pickable movie.
constexpr int kNumberRole = Qt::UserRole + 1;
}

TfmPickTree::TfmPickTree(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPickTree"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setColumnCount(1);
    layout->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btOK = new QPushButton(this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btOK->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    m_panel = new QLabel(m_status);
    m_panel->setMinimumWidth(0);
    // Stretch 1 lets the label fill the status bar; statusText reads it.
    m_status->addWidget(m_panel, 1);
    layout->addWidget(m_status);

    connect(m_btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfmPickTree::TreeView1Change);
    // Only a movie item accepts on double-click; a heading's number is 0, so double-clicking it
    // leaves the dialog open.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kNumberRole).toInt() > 0)
            accept();
    });

    // Each caption is kept with its setter, so changeEvent can reapply all of them on a language
    // change.
    m_captions.add(TRN("Info from Internet"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.add(TRN("OK"), [this](const QString& t) { m_btOK->setText(t); });
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.apply();
}

QString TfmPickTree::statusText() const
{
    return m_panel->text();
}

void TfmPickTree::ClearNodes()
{
    // Cleared before the tree deletes its items, so no pointer to a deleted heading survives to
    // parent later movies.
    FGroup = nullptr;
    FAddresses.clear();
    m_tree->clear();
}

void TfmPickTree::AddNode(const QString& caption, const QByteArray& address)
{
    // An empty address marks a heading: a top-level item with number 0 that parents the movies
    // added after it.
    if (address.isEmpty()) {
        auto* node = new QTreeWidgetItem(m_tree, QStringList{caption});
        node->setData(0, kNumberRole, 0);
        FGroup = node;
        return;
    }
    // Appending first makes the list size the new item's number. For example, the third movie gets
    // size 3, and Pick later reads FAddresses[2]. Movies added before any heading go at top level.
    FAddresses.append(address);
    auto* node = FGroup ? new QTreeWidgetItem(FGroup, QStringList{caption}) : new QTreeWidgetItem(m_tree, QStringList{caption});
    node->setData(0, kNumberRole, int(FAddresses.size()));
}

bool TfmPickTree::Pick(QByteArray& address)
{
    // 1.
    address.clear();
    // 2.
    m_foundNothing = m_tree->topLevelItemCount() == 0;
    // With an empty tree, the address stays cleared and foundNothing lets the caller report it
    // when quiet mode suppresses the message.
    if (m_foundNothing) {
        if (!m_quietWhenEmpty)
            Messages::information(parentWidget(), TR("No movie found"));
        return false;
    }
    // 3.
    m_tree->expandAll();
    // If the first item is a heading, TreeView1Change leaves OK disabled until a movie is
    // selected.
    QTreeWidgetItem* first = m_tree->topLevelItem(0);
    m_tree->setCurrentItem(first);
    m_tree->scrollToItem(first);
    // Called directly so the panel and OK match the selection even when setCurrentItem emits no
    // change.
    TreeView1Change();
    // 4. to 6.
    if (exec() != QDialog::Accepted)
        return false;
    const QTreeWidgetItem* selected = m_tree->currentItem();
    const int number = selected ? selected->data(0, kNumberRole).toInt() : 0;
    // An accepted dialog returns true even with no valid movie number; the address is then empty.
    if (number > 0 && number <= FAddresses.size())
        address = FAddresses[number - 1];
    return true;
}

void TfmPickTree::TreeView1Change()
{
    const QTreeWidgetItem* selected = m_tree->currentItem();
    const int number = selected ? selected->data(0, kNumberRole).toInt() : 0;
    // The panel shows the selected movie's AddressText, or nothing for a heading or no selection.
    m_panel->setText(number > 0 && number <= FAddresses.size() ? AddressText(FAddresses[number - 1]) : QString());
    // A heading names no movie: OK waits for one.
    m_btOK->setEnabled(number > 0 && number <= FAddresses.size());
}

void TfmPickTree::changeEvent(QEvent* event)
{
    // The captions are reapplied before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

} // namespace reelnook
