#pragma once

#include "app/captions.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace reelnook {

// The common ground of the windows' command handlers. A handler owns the commands of one area: it
// creates their actions under their own names in its window (so their shortcuts work wherever the
// window has the focus and a reader finds a command by its name), translates them when the interface
// language changes, keeps their enabled state in one place and runs them. A handler whose commands form
// a menu of their own builds that menu too. The window only places the actions and menus in its menu
// bar, pop-up menus and tool bars.
class TCommandHandler : public QObject
{
    Q_OBJECT
public:
    explicit TCommandHandler(QWidget* window);

    QWidget* window() const { return m_window; }
    // Sets every action's enabled state from the current state of the catalogue and the window.
    virtual void updateActions() {}

protected:
    // A new action named name, added to the window; its caption is the English text (and hint).
    QAction* makeAction(const char* name, const char* text, const char* hint = nullptr);
    // A new menu named name, titled with the English text in the interface language, holding actions.
    QMenu* makeMenu(const char* name, const char* title, const QList<QAction*>& actions);
    // Called after the captions were set again in the interface language.
    virtual void retranslated() {}
    // Sets every caption in the interface language.
    void retranslate();
    bool event(QEvent* event) override;

    TCaptions m_captions;

private:
    QWidget* m_window;
};

} // namespace reelnook
