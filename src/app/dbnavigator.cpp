/*
 * Builds the navigator's row of tool buttons from a fixed table, keeps their enabled states in
 * step with the bound data set, and turns each click into a data-set command. The table's order
 * matches the Button enum, so a button's index is both its Button value and its slot in
 * updateButtons' enabled array. setDataSource swaps the whole set of signal connections, so only
 * the current data set drives updateButtons. A click first writes the window's open grid editors,
 * then runs the command with its error going to errorOccurred, and finally updates the buttons
 * again.
 */
#include "app/dbnavigator.h"

#include "app/dbgrid.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/dataset.h"
#include "catalogue/datasource.h"
#include "common/i18n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace reelnook {

namespace {

struct ButtonDef
{
    const char* name;
    Glyph glyph;
    const char* hint;
};

// Entries follow the order of the Button enum: the constructor turns index i into Button(i), and
// both button() and the enabled array in updateButtons depend on it, so reordering one without the
// other mismatches buttons.
const ButtonDef kButtons[] = {
    {"nbFirst", Glyph::First, TRN("First record")},   {"nbPrior", Glyph::Prior, TRN("Prior record")},
    {"nbNext", Glyph::Next, TRN("Next record")},      {"nbLast", Glyph::Last, TRN("Last record")},
    {"nbInsert", Glyph::Add, TRN("Insert record")},   {"nbDelete", Glyph::Delete, TRN("Delete record")},
    {"nbEdit", Glyph::Edit, TRN("Edit record")},      {"nbPost", Glyph::Apply, TRN("Post edit")},
    {"nbCancel", Glyph::Cancel, TRN("Cancel edit")}, {"nbRefresh", Glyph::Refresh, TRN("Refresh data")},
};

} // namespace

TDBNavigator::TDBNavigator(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < int(std::size(kButtons)); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(kButtons[i].name));
        b->setIcon(appIcon(kButtons[i].glyph));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus); // the list keeps the focus while its navigator acts on it
        // Registering the tooltip with m_captions lets apply() set it in the current interface
        // language, here and again on each language change.
        m_captions.add(kButtons[i].hint, [b](const QString& t) { b->setToolTip(t); });
        // i is captured by value, so each button's lambda keeps its own index.
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons << b;
    }
    m_captions.apply();
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource* source)
{
    // The same source keeps its existing connections; without this return they would be dropped
    // and made again for nothing.
    if (source == m_source)
        return;
    // Connections to the previous data set go first; otherwise its signals would go on updating
    // these buttons.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    // A null source, or a source without a data set, leaves no connections, and updateButtons then
    // disables every button.
    if (TDataSet* ds = source ? source->dataSet() : nullptr) {
        m_connections << connect(ds, &TDataSet::stateChanged, this, &TDBNavigator::updateButtons)
                      << connect(ds, &TDataSet::currentChanged, this, &TDBNavigator::updateButtons)
                      << connect(ds, &TDataSet::reset, this, &TDBNavigator::updateButtons)
                      << connect(ds, &TDataSet::rowInserted, this, &TDBNavigator::updateButtons)
                      << connect(ds, &TDataSet::rowRemoved, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    TDataSet* ds = m_source ? m_source->dataSet() : nullptr;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const bool writable = active && ds->canModify();
    const bool rows = active && !ds->isEmpty();
    // One flag per button in enum order. For example, on the first row of a writable, non-empty
    // data set that is not editing, First and Prior are off, Next, Last, Insert, Delete, Edit and
    // Refresh are on, and Post and Cancel are off.
    const bool enabled[] = {
        active && !ds->bof(),          // first
        active && !ds->bof(),          // prior
        active && !ds->eof(),          // next
        active && !ds->eof(),          // last
        writable,                      // insert
        writable && rows,              // delete
        writable && rows && !editing,  // edit
        editing,                       // post
        editing,                       // cancel
        active && !editing,            // refresh
    };
    // m_buttons holds exactly one button per table entry, so its size matches the length of
    // enabled.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

void TDBNavigator::click(Button b)
{
    TDataSet* ds = m_source ? m_source->dataSet() : nullptr;
    // An unbound or inactive data set makes every click do nothing.
    if (!ds || !ds->isActive())
        return;
    // Text still open in a cell editor of the window belongs to the row the button acts on.
    if (b != Cancel && !commitGridEditors(window()))
        return;
    // Cancel skips the commit above: it would write the very text Cancel is about to drop, and a
    // refused value would stop the cancel from running.
    runCommand(
        [this, b, ds] {
            switch (b) {
            case First:
                ds->first();
                break;
            case Prior:
                ds->prior();
                break;
            case Next:
                ds->next();
                break;
            case Last:
                ds->last();
                break;
            case Insert:
                ds->insert();
                break;
            case Delete:
                // The table's own question names what goes as the catalogue stands under the delete's lock;
                // otherwise the one this bar was given.
                ds->remove([this, ds](const QString& question) {
                    return Messages::confirm(window(), ds->deleteQuestion || !deleteQuestion ? question : deleteQuestion(*ds));
                });
                break;
            case Edit:
                ds->edit();
                break;
            case Post:
                ds->post();
                break;
            case Cancel:
                ds->cancel();
                break;
            case Refresh:
                ds->refresh();
                break;
            }
        },
        [this](const QString& message) { emit errorOccurred(message); });
    // The buttons are updated directly after the command, also when it was refused.
    updateButtons();
}

void TDBNavigator::changeEvent(QEvent* event)
{
    // Tooltips take the new language before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QWidget::changeEvent(event);
}

} // namespace reelnook
