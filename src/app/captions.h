#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QLabel;
class QMenu;

namespace reelnook {

// The captions of a window part, each written once in English (marked with TRN) together with where it
// goes. apply() sets every one of them in the interface language; the part calls it when it is built
// and on every language change.
class TCaptions
{
public:
    void add(const char* english, std::function<void(const QString&)> set);
    // The usual targets.
    void text(QLabel* label, const char* english);
    void title(QMenu* menu, const char* english);
    // An action's text, and its hint both as tool tip and status tip (no hint: the text is the tip).
    void action(QAction* action, const char* english, const char* hint = nullptr);
    void apply() const;

private:
    QList<std::pair<const char*, std::function<void(const QString&)>>> m_captions;
};

} // namespace reelnook
