/*
 * Edits every reference list in one dialog, with one tab for each entry of ReferenceLists(). Each
 * tab holds a grid bound to that list's data source, and the actors' tab adds a splitter with a
 * memo for the Info field. The single navigator follows the focus: when a grid takes it, or the
 * memo takes it through eventFilter, the navigator is pointed at that data source. Closing goes
 * through done, which calls savePending. savePending commits open cell editors, then the memo,
 * then each list still in editing, one after another. The first refusal shows that list's tab and
 * keeps the dialog open.
 */
#include "app/lists/fmlistvalues.h"

#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/recordtexts.h"
#include "app/dbnavigator.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/referencelists.h"
#include "common/i18n.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace reelnook {

TfmChildTable::TfmChildTable(TdmSource& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmChildTable"));
    m_captions.add(TRN("List values"), [this](const QString& t) { setWindowTitle(t); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    // The tab strip holds the focus when the window opens, so no list is chosen yet.
    m_tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_tabs, 1);

    m_navigator = new TDBNavigator(QStringLiteral("DBNavigator"), this);
    connect(m_navigator, &TDBNavigator::errorOccurred, this, &TfmChildTable::showError);
    // The navigator gets its delete question from DeleteQuestion, given the catalogue and the
    // dataset the navigator acts on.
    m_navigator->deleteQuestion = [this](const TDataSet& ds) { return DeleteQuestion(m_dm, ds); };

    for (const TReferenceList& list : ReferenceLists()) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(list.tab));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* gridParent = page;
        QSplitter* split = nullptr;
        // The actors' tab also edits the comments of the current actor.
        const bool withComments = list.key == QByteArrayView("actors");
        if (withComments) {
            split = new QSplitter(Qt::Vertical, page);
            split->setObjectName(QStringLiteral("spActors"));
            split->setChildrenCollapsible(false);
            gridParent = split;
        }
        auto* grid = new DBGrid(QLatin1String(list.grid), gridParent);
        QVector<GridColumnDef> columns;
        for (const TReferenceColumn& c : list.columns) {
            GridColumnDef def;
            def.field = QLatin1String(c.field);
            def.title = c.title;
            def.width = c.width;
            // BirthDay shows as day.month.year, so 5 March 1970 appears as 05.03.1970.
            if (def.field == QLatin1String("BirthDay"))
                def.displayFormat = QStringLiteral("dd.MM.yyyy");
            columns << def;
        }
        TDataSource* source = list.source(dm);
        grid->bind(source->dataSet(), columns);
        // Each lambda captures its own loop's source, so focus in any grid points the navigator at
        // that grid's list.
        connect(grid, &DBGrid::gotFocus, this, [this, source] { m_navigator->setDataSource(source); });
        connect(grid, &DBGrid::errorOccurred, this, &TfmChildTable::showError);
        // m_grids is filled in ReferenceLists() order, while savePending and the tab captions look
        // things up by list.index. Each list's index must therefore equal its position, or the
        // wrong grid and tab are used.
        m_grids << grid;
        if (split) {
            auto* panel = new QWidget(split);
            panel->setObjectName(QStringLiteral("paActorInfo"));
            auto* panelLayout = new QVBoxLayout(panel);
            panelLayout->setContentsMargins(0, 2, 0, 0);
            auto* label = new QLabel(panel);
            m_captions.text(label, TRN("Comments"));
            m_dmInfo = new TDBMemo(QStringLiteral("dmInfo"), source->dataSet(), QStringLiteral("Info"), panel);
            m_dmInfo->setLoaded(true);
            m_dmInfoSource = source;
            // This filter lets focus on the memo point the navigator at the actors' list, just as
            // a grid's gotFocus does.
            m_dmInfo->installEventFilter(this);
            connect(m_dmInfo->link(), &TDBFieldLink::errorOccurred, this, &TfmChildTable::showError);
            label->setBuddy(m_dmInfo);
            panelLayout->addWidget(label);
            panelLayout->addWidget(m_dmInfo, 1);
            split->addWidget(grid);
            split->addWidget(panel);
            // Extra height goes to the grid; the initial split is 200 to 100 design units.
            split->setStretchFactor(0, 1);
            split->setSizes({designedPx(this, 200), designedPx(this, 100)});
            pageLayout->addWidget(split);
        } else {
            pageLayout->addWidget(grid);
        }
        // The tab starts with empty text; the caption registered on the next line fills it in the
        // interface language.
        m_tabs->addTab(page, QString());
        const int tab = list.index;
        m_captions.add(list.caption, [this, tab](const QString& t) { m_tabs->setTabText(tab, t); });
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_navigator);
    bottom->addStretch(1);
    m_btClose = new QPushButton(this);
    m_btClose->setObjectName(QStringLiteral("btClose"));
    m_btClose->setFlat(true);
    // Close is not an auto-default button, so pressing Enter in a grid or in the memo does not
    // press Close.
    m_btClose->setAutoDefault(false);
    m_btClose->setMinimumWidth(designedPx(this, 95));
    m_captions.add(TRN("Close"), [this](const QString& t) { m_btClose->setText(t); });
    connect(m_btClose, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_btClose);
    layout->addLayout(bottom);

    m_captions.apply();
    setMinimumSize(designedPx(this, 310), designedPx(this, 130));
    resize(designedPx(this, 431), designedPx(this, 366));
}

void TfmChildTable::showTab(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void TfmChildTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Every showing puts the focus on the tab strip, so no grid holds it and the navigator has no
    // list until the user enters one.
    m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
}

bool TfmChildTable::eventFilter(QObject* watched, QEvent* event)
{
    // The comments box edits the current actor: it serves the actors' list.
    if (watched == m_dmInfo && event->type() == QEvent::FocusIn)
        m_navigator->setDataSource(m_dmInfoSource);
    return QDialog::eventFilter(watched, event);
}

void TfmChildTable::showError(const QString& message)
{
    Messages::errorLater(this, message);
}

bool TfmChildTable::savePending()
{
    // Open cell editors are committed first, so typed text reaches the datasets before their
    // editing state is checked.
    if (!commitGridEditors(this))
        return false;
    if (m_dmInfo && !m_dmInfo->link()->commit())
        return false;
    for (const TReferenceList& list : ReferenceLists()) {
        TDataSet* ds = list.table(m_dm);
        // A list that is closed, or not being edited, has nothing to save.
        if (!ds->isActive() || !ds->isEditing())
            continue;
        // The first list whose pending row fails stops the loop. Its tab is shown and its grid
        // gets the focus, and the lists after it are not checked.
        if (!runCommand(this, [ds] { ds->checkBrowseMode(); })) {
            showTab(list.index);
            m_grids[list.index]->setFocus();
            return false;
        }
    }
    return true;
}

void TfmChildTable::done(int result)
{
    // What was typed into a list is kept: the window closes once it is saved.
    if (!savePending())
        return;
    // Close, Escape and the close box all reach done, so each of them closes the window only once
    // everything is saved.
    QDialog::done(result);
}

void TfmChildTable::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

} // namespace reelnook
