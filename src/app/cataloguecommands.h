#pragma once

#include "app/commandhandler.h"

#include <functional>

class QActionGroup;
class QMenu;

namespace reelnook {

class TdmSource;

// The catalogue commands of the Database menu: acNewBase "New" and the "Open" menu, one checked entry
// a catalogue of the Base folder. Opening a catalogue is the window's (open is called with its path).
class TCatalogueCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TCatalogueCommands(TdmSource& dm, QWidget* window, std::function<QString()> baseFolder,
                       std::function<bool(const QString& path)> open);

    QAction* acNewBase() const { return m_new; }
    QMenu* openMenu() const { return m_miOpen; }

    // Lists the catalogues of the Base folder under "Open" again, the open one checked.
    void FillOpenMenu();
    // Checks the entry of the open catalogue (none without one).
    void syncOpenMenu();
    // "New": asks for a name, makes the catalogue from the template, lists it under "Open" and opens
    // it. A refused name changes nothing; false when nothing was opened.
    bool NewCatalogue();

private:
    QAction* addOpenEntry(const QString& fileName);
    void openEntryClicked(QAction* entry);

    TdmSource& m_dm;
    std::function<QString()> m_baseFolder;
    std::function<bool(const QString&)> m_open;
    QAction* m_new;
    QMenu* m_miOpen;
    QActionGroup* m_openGroup;
};

} // namespace reelnook
