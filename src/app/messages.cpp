#include "app/messages.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace reelnook {

namespace {

Messages::Handler& handler()
{
    static Messages::Handler h;
    return h;
}

QString programName()
{
    return TR("Reelnook Keeper");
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
    QMessageBox::critical(parent, programName(), text);
}

void errorLater(QWidget* parent, const QString& text)
{
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(0, [guard, parent, text] { error(guard ? parent : nullptr, text); });
}

bool confirm(QWidget* parent, const QString& question)
{
    if (handler().confirm)
        return handler().confirm(parent, question);
    return QMessageBox::question(parent, programName(), question, QMessageBox::Yes | QMessageBox::No) ==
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
    QMessageBox::warning(parent, TR("Warning"), text, QMessageBox::Ok);
}

void information(QWidget* parent, const QString& text)
{
    if (handler().information) {
        handler().information(parent, text);
        return;
    }
    QMessageBox::information(parent, programName(), text);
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
    QMessageBox box(QMessageBox::Information, programName(), text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace Messages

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
