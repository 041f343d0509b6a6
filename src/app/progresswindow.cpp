/*
 * Shows a TProgress operation's state in a modal dialog and keeps the GUI answering by handling
 * events from inside the operation's own calls. progressChanged(Begin) shows the window and pumps
 * at once. Step and poll pump at most once per pumpInterval, and End hides the window. pump goes
 * through showState, which copies the caption, text, bar and counters into the widgets.
 * m_sincePump is the clock shared by pump and ask. While the operation runs, Cancel, Escape and
 * closing all lead to btCancelClick.
 */
#include "app/progresswindow.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace reelnook {

namespace {
// The bar counts in thousandths, so that a total beyond the range of int still fits.
constexpr int kBarSteps = 1000;
} // namespace

TProgressWindow::TProgressWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(TR("Wait..."));

    m_lbCaption = new QLabel(this);
    m_lbCaption->setObjectName(QStringLiteral("lbCaption"));
    m_lbCaption->setTextFormat(Qt::PlainText);
    QFont bold = m_lbCaption->font();
    bold.setBold(true);
    m_lbCaption->setFont(bold);
    m_lbText = new QLabel(this);
    m_lbText->setObjectName(QStringLiteral("lbText"));
    // A long path is cut in the middle instead of widening the window.
    m_lbText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_lbText->setMinimumWidth(designedPx(this, 360));
    m_lbText->setTextFormat(Qt::PlainText);
    m_pbProgress = new QProgressBar(this);
    m_pbProgress->setObjectName(QStringLiteral("pbProgress"));
    m_pbProgress->setRange(0, kBarSteps);
    m_pbProgress->setValue(0);
    m_flCounters = new QFormLayout;
    m_btCancel = new QPushButton(TR("Cancel"), this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter pressed out of habit must not stop a long scan.
    m_btCancel->setAutoDefault(false);
    connect(m_btCancel, &QPushButton::clicked, this, &TProgressWindow::btCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lbCaption);
    layout->addWidget(m_lbText);
    layout->addWidget(m_pbProgress);
    layout->addLayout(m_flCounters);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* TProgressWindow::counterLabel(const QString& name) const
{
    // Counter rows are created only by showState, so m_counterValues can be shorter than
    // counters(). The loop stops at the shorter list, so a counter that has not been shown yet
    // gives nullptr.
    for (qsizetype i = 0; i < m_counterValues.size() && i < counters().size(); ++i) {
        if (counters()[i].name == name)
            return m_counterValues[i];
    }
    return nullptr;
}

bool TProgressWindow::ask(const QString& question)
{
    showState();
    // While the window is hidden (before Begin or after End), the question goes to the parent
    // widget instead of this dialog.
    const bool yes = Messages::confirm(isVisible() ? this : parentWidget(), question);
    // The question's own event loop has just painted everything.
    m_sincePump.restart();
    return yes;
}

void TProgressWindow::progressChanged(Change what)
{
    switch (what) {
    case Change::Begin:
        if (!isVisible())
            show();
        pump(true);
        break;
    case Change::Step:
        if (isRunning())
            pump(false);
        break;
    case Change::End:
        hide();
        break;
    }
}

void TProgressWindow::poll()
{
    if (isRunning())
        pump(false);
}

void TProgressWindow::pump(bool now)
{
    // Skipped while the last round is under pumpInterval ms old; an invalid timer (no round yet)
    // always pumps. Example: after a round at 0 ms, steps at 10, 30 and 55 ms pump only at 55.
    if (!now && m_sincePump.isValid() && !m_sincePump.hasExpired(pumpInterval))
        return;
    showState();
    QCoreApplication::processEvents();
    m_sincePump.start();
}

void TProgressWindow::showState()
{
    m_lbCaption->setText(caption());
    m_lbCaption->setVisible(!caption().isEmpty());
    // Before the layout has sized the label, its width can be below the minimum, so the larger of
    // the two bounds the elided text.
    const int width = std::max(m_lbText->width(), m_lbText->minimumWidth());
    m_lbText->setText(m_lbText->fontMetrics().elidedText(text(), Qt::ElideMiddle, width));
    if (total() > 0) {
        m_pbProgress->setRange(0, kBarSteps);
        // Example: 3 of 8 done gives 3 * 1000 / 8 = 375 of the 1000 steps.
        m_pbProgress->setValue(int(double(current()) * kBarSteps / double(total())));
    } else {
        m_pbProgress->setRange(0, 0); // busy: the count is not known yet
    }
    const QList<Counter>& list = counters();
    // Rows are only ever added: each counter beyond those already shown gets a label row. The
    // row's name is taken once, when the row is created.
    while (m_counterValues.size() < list.size()) {
        auto* value = new QLabel(this);
        m_flCounters->addRow(list[m_counterValues.size()].name, value);
        m_counterValues.append(value);
    }
    for (qsizetype i = 0; i < list.size(); ++i)
        m_counterValues[i]->setText(QString::number(list[i].value));
}

void TProgressWindow::btCancelClick()
{
    cancel();
    m_btCancel->setEnabled(false); // taken; the operation stops at its next check
}

// Escape arrives through reject. While the operation runs, it only requests cancellation and
// leaves the dialog open.
void TProgressWindow::reject()
{
    if (isRunning())
        btCancelClick();
    else
        QDialog::reject();
}

void TProgressWindow::closeEvent(QCloseEvent* event)
{
    if (isRunning()) {
        event->ignore();
        btCancelClick();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace reelnook
