/*
 * Wires the two Select columns actions to a column chooser, one for the disk grid and one for the
 * all-movies grid. Both are mirrored in a Columns settings menu whose entries forward their clicks
 * and copy the actions' enabled state. SelectGridColumns builds a TfmColumn on a grid, shows it
 * through showChooser, then applies it. The movies action stays disabled unless the owner sets
 * moviesPageShown and it returns true.
 */
#include "app/lists/columncommands.h"

#include "app/dbgrid.h"
#include "app/lists/fmvisiblecol.h"
#include "common/i18n.h"

#include <QAction>
#include <QMenu>

namespace reelnook {

TColumnCommands::TColumnCommands(QWidget* window, DBGrid* grDisks, DBGrid* grAllMovie)
    : TCommandHandler(window), m_grDisks(grDisks), m_grAllMovie(grAllMovie)
{
    setObjectName(QStringLiteral("ColumnCommands"));
    m_selDisks = makeAction("acSelColumnDisks", TRN("S&elect columns"));
    connect(m_selDisks, &QAction::triggered, this, [this] { SelectGridColumns(m_grDisks); });
    m_selFilms = makeAction("acSelColumnFilms", TRN("S&elect columns"));
    // The page is checked again when the action fires, so a trigger while the Movies page is
    // hidden does nothing.
    connect(m_selFilms, &QAction::triggered, this, [this] {
        if (moviesPageShown && moviesPageShown())
            SelectGridColumns(m_grAllMovie);
    });

    // The menu names the grids; its entries run the commands and follow their enabled state.
    m_miColumns = new QMenu(window);
    m_miColumns->setObjectName(QStringLiteral("miColumns"));
    m_captions.title(m_miColumns, TRN("&Columns settings"));
    auto entry = [this](const char* name, const char* text, QAction* command) {
        QAction* a = m_miColumns->addAction(QString());
        a->setObjectName(QLatin1String(name));
        m_captions.action(a, text);
        // The menu entry triggers the command action itself, so both places run the same handler.
        connect(a, &QAction::triggered, command, &QAction::trigger);
        // Enabled state flows one way, from command to entry; the copy just below covers the state
        // before any change.
        connect(command, &QAction::enabledChanged, a, &QAction::setEnabled);
        a->setEnabled(command->isEnabled());
        return a;
    };
    m_miDisks = entry("miColumnsDisks", TRN("&Disks"), m_selDisks);
    m_miMovies = entry("miColumnsMovies", TRN("&Movies"), m_selFilms);

    showChooser = [](TfmColumn& chooser) { chooser.exec(); };
    retranslate();
    updateActions();
}

void TColumnCommands::updateActions()
{
    m_selDisks->setEnabled(true);
    // An unset moviesPageShown counts as the page being hidden.
    m_selFilms->setEnabled(moviesPageShown && moviesPageShown());
}

void TColumnCommands::SelectGridColumns(DBGrid* grid)
{
    TfmColumn chooser(grid, window());
    showChooser(chooser);
    // Whichever way it was closed, the boxes are applied (a chooser that was never shown too).
    chooser.apply();
}

} // namespace reelnook
