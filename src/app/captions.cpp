/*
 * Keeps a list of English captions, each paired with a setter that puts the text where it belongs;
 * apply() translates each caption and hands the result to its setter. The text, title and action
 * helpers only wrap add() with setters for labels, menus and actions.
 */
#include "app/captions.h"

#include "common/i18n.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace reelnook {

void TCaptions::add(const char* english, std::function<void(const QString&)> set)
{
    // Only the pointer is stored, so the text must live as long as this object, as a string
    // literal does.
    m_captions.push_back({english, std::move(set)});
}

void TCaptions::text(QLabel* label, const char* english)
{
    add(english, [label](const QString& t) { label->setText(t); });
}

void TCaptions::title(QMenu* menu, const char* english)
{
    add(english, [menu](const QString& t) { menu->setTitle(t); });
}

void TCaptions::action(QAction* action, const char* english, const char* hint)
{
    add(english, [action](const QString& t) { action->setText(t); });
    // Without a hint no tip entry is added.
    if (hint)
        add(hint, [action](const QString& t) {
            action->setToolTip(t);
            action->setStatusTip(t);
        });
}

void TCaptions::apply() const
{
    for (const auto& [english, set] : m_captions)
        set(translate(english));
}

} // namespace reelnook
