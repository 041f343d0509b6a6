#pragma once

#include "app/commandhandler.h"

#include <QList>

namespace reelnook {

class TdmSource;

// The commands of the reference lists: acFormFirm "Manufacturer", acFormFamily "Friends", acFormJanre
// "Genres", acFormCodec "Codec" (the audio codecs), acFormCategory "Categories", acFormActors "Actors"
// and acQuality "Quality" (the audio quality grades). Each opens "List values" on its list; the other
// lists are a tab away.
class TListCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TListCommands(TdmSource& dm, QWidget* window);

    // Settings > "Guides", in the menu's order.
    QList<QAction*> menuActions() const;
    // Settings > "Guides" (miGuides) with menuActions().
    QMenu* menu() const { return m_menu; }
    // The guide board's buttons, in its order.
    QList<QAction*> boardActions() const;

    // Opens "List values" on the tab of the list with this index and waits until it closes; then
    // listsClosed() lets the window show the lists again.
    void ShowReferenceLists(int index);

signals:
    void listsClosed();

private:
    QAction* makeListAction(const char* name, const char* text, int glyph, int tab);

    TdmSource& m_dm;
    QAction* acFormFirm;
    QAction* acFormFamily;
    QAction* acFormJanre;
    QAction* acFormCodec;
    QAction* acFormCategory;
    QAction* acFormActors;
    QAction* acQuality;
    QMenu* m_menu;
};

} // namespace reelnook
