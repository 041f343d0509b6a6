#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace reelnook {

// Runs one command of a window. The catalogue layer reports failures as exceptions, and Qt lets none
// travel through its event loop, so every handler that reaches the core goes through here: an Error is
// shown in a message box with its text, an Abort (a rule that refused the operation, or the user's
// cancel) is swallowed, and any other exception is shown with its description. Returns true when the
// command ran to its end.
bool runCommand(QWidget* parent, const std::function<void()>& command);
// The same, with the message handed to report instead of a message box: for parts of a window that
// pass their errors on to their owner (a grid, a bound control, the movie editor).
bool runCommand(const std::function<void()>& command, const std::function<void(const QString&)>& report);

// The program's messages. The windows call these instead of QMessageBox so that a test can take the
// messages without a modal box waiting for a click.
namespace Messages {

struct Handler
{
    std::function<void(QWidget* parent, const QString& text)> error;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget* parent, const QString& text)> confirm;
    // A warning (caption "Warning"); without it, warnings go to error.
    std::function<void(QWidget* parent, const QString& text)> warning;
    // A message that reports an outcome ("Export successful").
    std::function<void(QWidget* parent, const QString& text)> information;
};

void error(QWidget* parent, const QString& text);
// Shows the error once the current event is done: for errors reported from inside a view's editing,
// where a modal box at once would take the focus from the editor that is being closed.
void errorLater(QWidget* parent, const QString& text);
bool confirm(QWidget* parent, const QString& question);
// A short warning in a box captioned "Warning" with an OK button.
void warning(QWidget* parent, const QString& text);
void information(QWidget* parent, const QString& text);
// The same with details the box shows on "Show Details..." (a handler gets the text, a blank line and
// the details).
void information(QWidget* parent, const QString& text, const QString& details);
// Replaces the message boxes; an empty handler brings them back.
void setHandler(Handler handler);

} // namespace Messages

} // namespace reelnook
