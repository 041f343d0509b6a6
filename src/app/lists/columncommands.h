#pragma once

#include "app/commandhandler.h"

#include <functional>

class QMenu;

namespace reelnook {

class DBGrid;
class TfmColumn;

// The column choosers: acSelColumnDisks for the disk grid (always offered) and acSelColumnFilms for the
// all-movies grid (only while the Movies page shows), both "Select columns". Each opens "Select
// columns" on its grid; the grid shows the chosen columns once it closes. Settings > "Columns
// settings" holds the two as "Disks" and "Movies".
class TColumnCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TColumnCommands(QWidget* window, DBGrid* grDisks, DBGrid* grAllMovie);

    QAction* acSelColumnDisks() const { return m_selDisks; }
    QAction* acSelColumnFilms() const { return m_selFilms; }
    // Settings > "Columns settings" with its entries "Disks" and "Movies".
    QMenu* miColumns() const { return m_miColumns; }

    // Whether the Movies page shows; never without it.
    std::function<bool()> moviesPageShown;
    // Shows the chooser and waits until it closes; exec() by default. Tests put their own here.
    std::function<void(TfmColumn& chooser)> showChooser;

    void updateActions() override;
    // Lets the user choose the visible columns of grid.
    void SelectGridColumns(DBGrid* grid);

private:
    DBGrid* m_grDisks;
    DBGrid* m_grAllMovie;
    QAction* m_selDisks;
    QAction* m_selFilms;
    QMenu* m_miColumns;
    QAction* m_miDisks;
    QAction* m_miMovies;
};

} // namespace reelnook
