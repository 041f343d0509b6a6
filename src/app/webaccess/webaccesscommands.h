#pragma once

#include "app/commandhandler.h"

#include <functional>

namespace reelnook {

class TdmSource;
class TfmWebAccess;
class TWebService;

// Settings > "Web access..." (acWebAccess): the window that starts and stops the web page of the open
// catalogue. The page is served by this handler's service, on a thread of its own, until it is stopped
// or the program ends; the address and port chosen last are kept in the settings file ([WebAccess]).
class TWebAccessCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TWebAccessCommands(TdmSource& dm, QWidget* window);
    ~TWebAccessCommands() override;

    QAction* acWebAccess() const { return m_acWebAccess; }
    TWebService& service() const { return *m_service; }

    // Shows the window and waits until it is closed; exec() by default. Tests put their own here.
    std::function<void(TfmWebAccess& window)> showWindow;

    void updateActions() override;
    void ShowWebAccess();

private:
    TdmSource& m_dm;
    QAction* m_acWebAccess;
    TWebService* m_service;
};

} // namespace reelnook
