#pragma once

#include "app/commandhandler.h"

#include <QPointer>

#include <functional>

namespace reelnook {

class TdmSource;
class TfmDuplicates;
class TfmOverview;

// The collection overview's commands of the Database menu: acFindDuplicates ("Find duplicates...") and
// acOverview ("Collection overview"). Each opens its window beside the main window (opened again, it is
// brought to the front and counts afresh); both are enabled while a catalogue is open, and their windows
// close when the catalogue does or another one is opened.
class TOverviewCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TOverviewCommands(TdmSource& dm, QWidget* window);

    QAction* acFindDuplicates() const { return m_acFindDuplicates; }
    QAction* acOverview() const { return m_acOverview; }
    QList<QAction*> menuActions() const { return {m_acFindDuplicates, m_acOverview}; }

    // The disk condition of the bottom bar's filters ("is" form), for "Only the filtered disks".
    std::function<QString()> diskCondition;
    // Makes a movie current on the Disks page (a double click in the duplicates' list).
    std::function<void(qint64 diskId, qint64 movieId)> showMovie;

    // The windows while they are open; nullptr otherwise.
    TfmDuplicates* duplicatesWindow() const;
    TfmOverview* overviewWindow() const;

    void acFindDuplicatesExecute();
    void acOverviewExecute();
    void updateActions() override;

private:
    void closeWindows();

    TdmSource& m_dm;
    QAction* m_acFindDuplicates;
    QAction* m_acOverview;
    QPointer<TfmDuplicates> m_duplicates;
    QPointer<TfmOverview> m_overview;
};

} // namespace reelnook
