#pragma once

#include <QApplication>

namespace reelnook {

// The program's application object. An exception that a command did not catch is shown in a message
// box with its text and the program goes on with the next event.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace reelnook
