#pragma once

#include "app/commandhandler.h"

class QActionGroup;

namespace reelnook {

// Settings > "Language" (miLanguage): LangEnglish, LangRussian and LangUkrainian, each by its own name
// whatever language the window shows; exactly one is checked, the language the window shows. Choosing
// one is told by chosen(); the window switches its texts.
class TLanguageCommands : public TCommandHandler
{
    Q_OBJECT
public:
    explicit TLanguageCommands(QWidget* window);

    QMenu* menu() const { return m_menu; }
    // The entry of a stored "Lang" value ("ru", "ua", anything else English).
    QAction* entry(const QString& stored) const;
    // The stored "Lang" value of an entry: "en", "ru" or "ua".
    QString code(const QAction* entry) const;
    // Checks the entry of the stored value and selects its language for every text from now on.
    void select(const QString& stored);

signals:
    // The user chose the language of this stored value.
    void chosen(const QString& code);

private:
    QAction* makeEntry(const char* name, const char* ownName);

    QActionGroup* m_group;
    QAction* m_english;
    QAction* m_russian;
    QAction* m_ukrainian;
    QMenu* m_menu;
};

} // namespace reelnook
