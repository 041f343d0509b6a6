#pragma once

#include "app/commandhandler.h"

#include <functional>

namespace reelnook {

class TdmSource;
class TfmListDisks;

// The disk commands of the Disks page: acDiskReturn ("Disk is back"), enabled exactly while the current
// disk is lent out, and acSendName ("Apply and move to "Title"", Alt+Enter), which saves a just-typed
// disk, starts or edits its movie, gives the movie the disk's name when it has no title and puts the
// focus into the movies list; acRemoveDisk ("Move to disk...", Ctrl+M), which moves the current movie of
// the disk to the disk chosen in "List disks", on either page, enabled while the disk has a movie.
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
    // The commands in the order of the disk list's pop-up menu.
    QList<QAction*> menuActions() const { return {m_sendName, m_diskReturn}; }
    void updateActions() override;

private:
    bool canReturnDisk() const;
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
