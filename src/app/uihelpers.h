#pragma once

#include <QIcon>

class QWidget;

namespace reelnook {

// Pictures of the window's commands. The desktop's icon theme supplies them where it has one of the
// name; otherwise the program draws its own.
enum class Glyph {
    First,
    Last,
    Add,
    Delete,
    Apply,
    Refresh,
    Filter,
    NewBase,
    Exit,
    About,
    DiskBack,
    SendName,
    PanelShow,
    PanelHide,
    Prior,
    Next,
    Edit,
    Cancel,
    // The reference lists of the guide board.
    Firms,
    Categories,
    Friends,
    Genres,
    Quality,
    Actors,
};

QIcon appIcon(Glyph glyph);
// The program's icon (resources/desktop/reelnook.svg) in the sizes rendered from it, from the hicolor
// folder of the install or the build tree; the drawn disk when none is found.
QIcon programIcon();
// The program's own drawing of a glyph, without the theme.
QIcon drawnIcon(Glyph glyph);

// A size laid out for a 96 dots-per-inch screen, on the screen of w.
int designedPx(const QWidget* w, int designed);

} // namespace reelnook
