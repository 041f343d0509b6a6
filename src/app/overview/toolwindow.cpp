/*
 * Lays out the frame shared by the tool windows. The top row takes the choices that subclasses
 * insert to the left of a stretch and the count label, the body goes between the rows, and the
 * bottom row holds the window's command and Close. Each caption is registered with m_captions
 * under its English text, so that it is set again in the interface language.
 */
#include "app/overview/toolwindow.h"

#include "app/messages.h"
#include "common/i18n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

TToolWindow::TToolWindow(const char* name, const char* title, const char* countName, const char* commandName,
                         const char* commandText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    m_layout = new QVBoxLayout(this);

    m_choices = new QHBoxLayout;
    m_choices->addStretch(1);
    m_lbCount = new QLabel(this);
    m_lbCount->setObjectName(QLatin1String(countName));
    m_choices->addWidget(m_lbCount);
    m_layout->addLayout(m_choices);

    auto* bottom = new QHBoxLayout;
    m_btCommand = new QPushButton(this);
    m_btCommand->setObjectName(QLatin1String(commandName));
    // With autoDefault off, neither button becomes the dialog's default on focus, so Enter does
    // not press it.
    m_btCommand->setAutoDefault(false);
    bottom->addWidget(m_btCommand);
    bottom->addStretch(1);
    m_btClose = new QPushButton(this);
    m_btClose->setObjectName(QStringLiteral("btClose"));
    m_btClose->setAutoDefault(false);
    connect(m_btClose, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_btClose);
    m_layout->addLayout(bottom);

    m_captions.add(title, [this](const QString& t) { setWindowTitle(t); });
    m_captions.add(commandText, [this](const QString& t) { m_btCommand->setText(t); });
    m_captions.add(TRN("Close"), [this](const QString& t) { m_btClose->setText(t); });
}

void TToolWindow::addChoice(QWidget* choice)
{
    // Inserting at the running count keeps the choices in the order they were added, all of them
    // before the stretch and the count label.
    m_choices->insertWidget(m_choiceCount++, choice);
}

void TToolWindow::setBody(QWidget* body)
{
    m_layout->insertWidget(1, body, 1);
}

bool TToolWindow::runWaiting(const std::function<void()>& command)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = runCommand(this, command);
    QApplication::restoreOverrideCursor();
    return ok;
}

} // namespace reelnook
