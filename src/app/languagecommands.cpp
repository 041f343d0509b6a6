/*
 * Builds the Language menu as an exclusive group of three checkable entries, and translates
 * between entries and stored language codes. A choice by the user goes out through chosen() with
 * the entry's code. select() works the other way for a stored value: it checks that value's entry
 * and switches the translation.
 */
#include "app/languagecommands.h"

#include "common/i18n.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace reelnook {

TLanguageCommands::TLanguageCommands(QWidget* window) : TCommandHandler(window)
{
    m_group = new QActionGroup(this);
    // The exclusive policy keeps exactly one entry checked; clicking the checked entry does not
    // uncheck it.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    m_english = makeEntry("LangEnglish", "&English");
    m_russian = makeEntry("LangRussian", "&\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
    m_ukrainian = makeEntry("LangUkrainian", "&\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430");
    m_english->setChecked(true);
    // Only user triggering reaches here: setChecked in select() does not emit triggered, so
    // restoring a stored language never emits chosen().
    connect(m_group, &QActionGroup::triggered, this, [this](QAction* a) { emit chosen(code(a)); });
    m_menu = makeMenu("miLanguage", TRN("&Language"), m_group->actions());
    retranslate();
}

QAction* TLanguageCommands::makeEntry(const char* name, const char* ownName)
{
    // The entry's text is its language's own name: never translated.
    QAction* a = makeAction(name, nullptr);
    a->setText(QString::fromUtf8(ownName));
    a->setCheckable(true);
    m_group->addAction(a);
    return a;
}

QAction* TLanguageCommands::entry(const QString& stored) const
{
    // fromSetting maps the stored value first, so entry() and select() agree on which language an
    // unusual value means.
    const QString code = Language::fromSetting(stored);
    if (code == QLatin1String("ru"))
        return m_russian;
    if (code == QLatin1String("ua"))
        return m_ukrainian;
    return m_english;
}

QString TLanguageCommands::code(const QAction* entry) const
{
    // Any action other than the Russian or Ukrainian entry, a null one included, counts as
    // English.
    return entry == m_russian     ? QStringLiteral("ru")
           : entry == m_ukrainian ? QStringLiteral("ua")
                                  : QStringLiteral("en");
}

void TLanguageCommands::select(const QString& stored)
{
    entry(stored)->setChecked(true); // the group unchecks the other two
    Language::select(Language::fromSetting(stored));
}

} // namespace reelnook
