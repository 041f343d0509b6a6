/*
 * Routes the program's messages through one replaceable Handler. Each Messages function calls the
 * matching member of the stored Handler when it is set; otherwise it opens a modal box through
 * show. runCommand wraps a command so that an Error, an Abort or any other std::exception never
 * leaves it. The texts go to a report callback or to Messages::error.
 */
#include "app/messages.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace reelnook {

namespace {

// A function-local static, so the handler exists on first use whatever the order of static
// initialisation; setHandler overwrites it in place.
Messages::Handler& handler()
{
    static Messages::Handler h;
    return h;
}

QString programName()
{
    return TR("Reelnook Keeper");
}

// A message box wide enough for its whole title: a short message would otherwise make a box whose
// title bar the window manager cuts ("Ree...per").
int show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons, const QString& details = {})
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // When the box's layout is a grid, a fixed-height spacer in a new bottom row, spanning every
    // column, sets the box's minimum width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The title's width with room for the title bar's icon and buttons.
        const int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) +
                          box.fontMetrics().averageCharWidth() * 24;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box.exec();
}

QString describe(const std::exception& e)
{
    return TR("Unexpected error: %1").arg(QString::fromLocal8Bit(e.what()));
}

} // namespace

namespace Messages {

void error(QWidget* parent, const QString& text)
{
    if (handler().error) {
        handler().error(parent, text);
        return;
    }
    show(parent, QMessageBox::Critical, programName(), text, QMessageBox::Ok);
}

void errorLater(QWidget* parent, const QString& text)
{
    QPointer<QWidget> guard(parent);
    // The timer fires once control is back in the event loop. The guard turns a parent deleted in
    // the meantime into nullptr, so the box then opens without a parent.
    QTimer::singleShot(0, [guard, parent, text] { error(guard ? parent : nullptr, text); });
}

bool confirm(QWidget* parent, const QString& question)
{
    if (handler().confirm)
        return handler().confirm(parent, question);
    return show(parent, QMessageBox::Question, programName(), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void warning(QWidget* parent, const QString& text)
{
    if (handler().warning) {
        handler().warning(parent, text);
        return;
    }
    if (handler().error) {
        handler().error(parent, text);
        return;
    }
    show(parent, QMessageBox::Warning, TR("Warning"), text, QMessageBox::Ok);
}

void information(QWidget* parent, const QString& text)
{
    if (handler().information) {
        handler().information(parent, text);
        return;
    }
    show(parent, QMessageBox::Information, programName(), text, QMessageBox::Ok);
}

void information(QWidget* parent, const QString& text, const QString& details)
{
    if (details.isEmpty()) {
        information(parent, text);
        return;
    }
    if (handler().information) {
        handler().information(parent, text + QStringLiteral("\n\n") + details);
        return;
    }
    show(parent, QMessageBox::Information, programName(), text, QMessageBox::Ok, details);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace Messages

// An Error's own message is reported as it is, and other std::exception types get the "Unexpected
// error" prefix from describe. An Abort is swallowed without a report, so the caller only sees
// false.
bool runCommand(const std::function<void()>& command, const std::function<void(const QString&)>& report)
{
    try {
        command();
        return true;
    } catch (const Error& e) {
        report(e.message());
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        report(describe(e));
    }
    return false;
}

bool runCommand(QWidget* parent, const std::function<void()>& command)
{
    return runCommand(command, [parent](const QString& text) { Messages::error(parent, text); });
}

} // namespace reelnook
