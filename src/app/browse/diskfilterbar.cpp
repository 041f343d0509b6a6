/*
 * Builds a horizontal bar of three list-and-toggle pairs for disk category, type and loan state.
 * Pressing or releasing a toggle enables or disables its list and emits filterChanged, and so does
 * any index change in a list. state() packs the buttons and the current list texts into a
 * DiskFilterState. The setters block signals while they load or reset the bar, so the owner can
 * change it without a filter change being reported. The loan list holds two fixed entries whose
 * texts come from captions.
 */
#include "app/browse/diskfilterbar.h"

#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace reelnook {

TDiskFilterBar::TDiskFilterBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paDBottom"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    // Lists start disabled, matching the released toggles; an index change emits filterChanged
    // even while a list is disabled.
    auto makeList = [this](const QString& name, int designedWidth) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setMinimumWidth(designedPx(this, designedWidth));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setEnabled(false);
        connect(box, &QComboBox::currentIndexChanged, this, &TDiskFilterBar::filterChanged);
        return box;
    };

    m_cbCategory = makeList(QStringLiteral("cbCategory"), 103);
    m_chFilterCategory = makeToggle(QStringLiteral("chFilterCategory"), m_cbCategory);
    m_cbTypes = makeList(QStringLiteral("cbTypes"), 78);
    m_chFilterType = makeToggle(QStringLiteral("chFilterType"), m_cbTypes);
    m_cbPresent = makeList(QStringLiteral("cbPresent"), 78);
    m_chPresent = makeToggle(QStringLiteral("chPresent"), m_cbPresent);
    {
        // Blocked so that adding the two entries does not report a change during construction;
        // index 0 becomes "Given out" and index 1 "On hand" once the captions are applied.
        QSignalBlocker block(m_cbPresent);
        m_cbPresent->addItems({QString(), QString()});
    }

    layout->addWidget(m_cbCategory);
    layout->addWidget(m_chFilterCategory);
    layout->addSpacing(8);
    layout->addWidget(m_cbTypes);
    layout->addWidget(m_chFilterType);
    layout->addSpacing(8);
    layout->addWidget(m_cbPresent);
    layout->addWidget(m_chPresent);
    layout->addStretch(1);

    m_captions.add(TRN("Given out"), [this](const QString& t) { m_cbPresent->setItemText(0, t); });
    m_captions.add(TRN("On hand"), [this](const QString& t) { m_cbPresent->setItemText(1, t); });
    const std::pair<QWidget*, const char*> tips[] = {
        {m_cbCategory, TRN("Category of the disks to show")},
        {m_cbTypes, TRN("Type of the disks to show")},
        {m_cbPresent, TRN("Show the disks given out or the disks on hand")},
        {m_chFilterCategory, TRN("Filter the disks by category")},
        {m_chFilterType, TRN("Filter the disks by type")},
        {m_chPresent, TRN("Filter the disks by loan")},
    };
    // Copying w into the capture avoids capturing a structured binding directly, which C++17
    // lambdas do not allow.
    for (const auto& [w, tip] : tips)
        m_captions.add(tip, [w = w](const QString& t) { w->setToolTip(t); });
    m_captions.apply();
}

QToolButton* TDiskFilterBar::makeToggle(const QString& name, QComboBox* list)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setIcon(appIcon(Glyph::Filter));
    button->setAutoRaise(false);
    // toggled also fires on setChecked, which is why release and setState block each button before
    // changing it.
    connect(button, &QToolButton::toggled, this, [this, list](bool down) {
        list->setEnabled(down);
        emit filterChanged();
    });
    return button;
}

DiskFilterState TDiskFilterBar::state() const
{
    DiskFilterState s;
    s.byCategory = m_chFilterCategory->isChecked();
    // currentText is empty when the list has no entry selected (index -1).
    s.category = m_cbCategory->currentText();
    s.byType = m_chFilterType->isChecked();
    s.type = m_cbTypes->currentText();
    s.byPresence = m_chPresent->isChecked();
    // Any index other than 1 counts as given out, including -1 when nothing is selected.
    s.givenOut = m_cbPresent->currentIndex() != 1;
    return s;
}

void TDiskFilterBar::release()
{
    // With signals blocked, the toggled lambda does not run, so the lists are disabled by hand
    // below.
    for (QToolButton* b : {m_chFilterCategory, m_chFilterType, m_chPresent}) {
        QSignalBlocker block(b);
        b->setChecked(false);
    }
    for (QComboBox* box : {m_cbCategory, m_cbTypes, m_cbPresent})
        box->setEnabled(false);
}

void TDiskFilterBar::fill(QComboBox* box, const QStringList& items)
{
    QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // An empty list gets index -1, so state() then reports an empty text.
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

void TDiskFilterBar::setCategories(const QStringList& names)
{
    fill(m_cbCategory, names);
}

void TDiskFilterBar::setTypes(const QStringList& names)
{
    fill(m_cbTypes, names);
}

void TDiskFilterBar::selectGivenOut()
{
    QSignalBlocker block(m_cbPresent);
    m_cbPresent->setCurrentIndex(0);
}

void TDiskFilterBar::setState(const DiskFilterState& state)
{
    const std::pair<QToolButton*, bool> buttons[] = {
        {m_chFilterCategory, state.byCategory}, {m_chFilterType, state.byType}, {m_chPresent, state.byPresence}};
    for (const auto& [button, down] : buttons) {
        QSignalBlocker block(button);
        button->setChecked(down);
    }
    // The buttons were set with signals blocked, so each list's enabled state is set here to match
    // its button.
    m_cbCategory->setEnabled(state.byCategory);
    m_cbTypes->setEnabled(state.byType);
    m_cbPresent->setEnabled(state.byPresence);
    for (const auto& [box, text] : {std::pair{m_cbCategory, state.category}, std::pair{m_cbTypes, state.type}}) {
        QSignalBlocker block(box);
        // MatchFixedString compares without regard to case; a text that is not in the list gives
        // -1, which leaves no entry selected and an empty text in state().
        box->setCurrentIndex(box->findText(text, Qt::MatchFixedString));
    }
    QSignalBlocker block(m_cbPresent);
    // This is the inverse of state(): givenOut maps to index 0, otherwise to index 1.
    m_cbPresent->setCurrentIndex(state.givenOut ? 0 : 1);
}

void TDiskFilterBar::changeEvent(QEvent* event)
{
    // Only the captions are redone; the category and type entries are left as they were given.
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QWidget::changeEvent(event);
}

} // namespace reelnook
