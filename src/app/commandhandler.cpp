#include "app/commandhandler.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace reelnook {

TCommandHandler::TCommandHandler(QWidget* window) : QObject(window), m_window(window) {}

QAction* TCommandHandler::makeAction(const char* name, const char* text, const char* hint)
{
    auto* a = new QAction(m_window);
    a->setObjectName(QLatin1String(name));
    m_window->addAction(a);
    // A shortcut is shown in the pop-up menus too, as in the menu bar's menus.
    a->setShortcutVisibleInContextMenu(true);
    if (text)
        m_captions.action(a, text, hint);
    return a;
}

QMenu* TCommandHandler::makeMenu(const char* name, const char* title, const QList<QAction*>& actions)
{
    auto* menu = new QMenu(m_window);
    menu->setObjectName(QLatin1String(name));
    m_captions.title(menu, title);
    menu->addActions(actions);
    return menu;
}

void TCommandHandler::retranslate()
{
    m_captions.apply();
    retranslated();
}

// A language change reaches the handler with its window's children.
bool TCommandHandler::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::event(event);
}

} // namespace reelnook
