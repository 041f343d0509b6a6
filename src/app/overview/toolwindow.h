#pragma once

#include "app/captions.h"

#include <QDialog>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace reelnook {

// The frame of the windows that look over the whole collection ("Find duplicates...", "Collection
// overview"): a row of the window's choices with a count at its right, the body under it, and a row with
// the window's own command at the left and Close at the right.
class TToolWindow : public QDialog
{
    Q_OBJECT
protected:
    // name: the window's object name; title: its title (English, shown in the interface language);
    // countName: the object name of the count; commandName, commandText: the command's button.
    TToolWindow(const char* name, const char* title, const char* countName, const char* commandName,
                const char* commandText, QWidget* parent);

    // A choice at the left of the top row, after those added before.
    void addChoice(QWidget* choice);
    // The body: between the two rows, taking the room there is.
    void setBody(QWidget* body);
    // Runs a long command under the wait cursor; an error is shown. False when it failed.
    bool runWaiting(const std::function<void()>& command);

    QLabel* m_lbCount;
    QPushButton* m_btCommand;
    QPushButton* m_btClose;
    TCaptions m_captions;

private:
    QVBoxLayout* m_layout;
    QHBoxLayout* m_choices;
    int m_choiceCount = 0;
};

} // namespace reelnook
