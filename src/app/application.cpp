/*
 * Every event delivery runs inside runCommand, and a failure's text is shown over the active
 * window; result stays false unless the delivery completes.
 */
#include "app/application.h"

#include "app/messages.h"

namespace reelnook {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    runCommand([&] { result = QApplication::notify(receiver, event); },
               [](const QString& text) { Messages::error(activeWindow(), text); });
    return result;
}

} // namespace reelnook
