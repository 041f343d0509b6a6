#pragma once

#include "app/commandhandler.h"

#include <functional>

namespace reelnook {

class TdmSource;
class TfmListSites;

// "Get information" > "from Internet..." of the movie editor: the command acGetInfoNet (Ctrl+I) that opens
// the site dialog for the current movie.
class TGetInfoNet : public TCommandHandler
{
    Q_OBJECT
public:
    TGetInfoNet(TdmSource& dm, QWidget* window);

    QAction* acGetInfoNet() const { return m_acGetInfoNet; }
    // The command acts only while the Disks page is shown.
    std::function<bool()> disksPageShown;
    // Called with the site dialog before it is shown (the tests drive it from here).
    std::function<void(TfmListSites*)> aboutToShow;

    void updateActions() override;

signals:
    void errorOccurred(const QString& message);
    // The apply sequence wrote into the current movie.
    void movieChanged();

private:
    void acGetInfoNetExecute();

    TdmSource& m_dm;
    QAction* m_acGetInfoNet;
};

} // namespace reelnook
