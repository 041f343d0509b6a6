#pragma once

#include "app/commandhandler.h"

#include <functional>

namespace reelnook {

class TdmSource;
class TfmListDisks;

// The disk commands of the Disks page: acDiskReturn ("Disk is back"), enabled exactly while the current
// disk is lent out, and acSendName ("Apply and move to "Title"", Alt+Enter), which saves a just-typed
// disk, starts or edits its movie, gives the movie the disk's name when it has no title and puts the
// focus into the movies list; acRemoveDisk ("Move to disk...", Ctrl+M), which moves a movie to the disk
// chosen in "List disks": on the Disks page the current movie of the disk, on the Movies page the movie
// selected there; enabled while there is such a movie.
class TDiskCommands : public TCommandHandler
{
    Q_OBJECT
public:
    // moviesList is the list that takes the focus after acSendName.
    TDiskCommands(TdmSource& dm, QWidget* window, QWidget* moviesList);

    QAction* acDiskReturn() const { return m_diskReturn; }
    QAction* acSendName() const { return m_sendName; }
    QAction* acRemoveDisk() const { return m_removeDisk; }
    // Shows "List disks" and waits until it closes; true for "OK". exec() by default; tests put their own
    // here.
    std::function<bool(TfmListDisks& list)> chooseDisk;
    // Whether the Movies page is shown (the window sets it; never without it).
    std::function<bool()> moviesPageShown;
    // The commands in the order of the disk list's pop-up menu.
    QList<QAction*> menuActions() const { return {m_sendName, m_diskReturn}; }
    void updateActions() override;

private:
    bool canReturnDisk() const;
    // The Id of the movie selected on the Movies page, 0 when none is (or the page is not shown).
    qint64 moviesPageMovie() const;
    void diskReturn();
    void sendName();
    void acRemoveDiskExecute();

    TdmSource& m_dm;
    QWidget* m_moviesList;
    QAction* m_diskReturn;
    QAction* m_sendName;
    QAction* m_removeDisk;
};

} // namespace reelnook
