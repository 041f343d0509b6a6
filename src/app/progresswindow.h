#pragma once

#include "common/progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace reelnook {

// The progress window of a long operation: the stage's caption as its title, a text line (the file
// being read), a bar (busy while the total is not known), the named counters and a Cancel button.
//
// The operation runs on the GUI thread and calls into this window. So that the program's windows keep
// painting and Cancel keeps answering, the window handles the pending events itself whenever the
// operation reports a step or asks isCancelled(), but at most once per pumpInterval: an operation that
// reports every file pays for an event round only every 50 ms. While it is shown the window is
// application-modal, so those events cannot start another command in the main window.
//
// Cancel, Escape and the window's close button only ask the operation to stop (it stops at its next
// checkCancelled()); the window closes at end() or when it is destroyed. Questions go through
// Messages::confirm with this window as their parent.
//
//     TProgressWindow progress(this);
//     runCommand(this, [&] { scanDisk(..., progress); });
class TProgressWindow : public QDialog, public TProgress
{
    Q_OBJECT
public:
    explicit TProgressWindow(QWidget* parent = nullptr);

    bool ask(const QString& question) override;

    // The longest time in milliseconds the window goes without handling its events while the
    // operation reports.
    static constexpr int pumpInterval = 50;

    QLabel* lbText() const { return m_lbText; }
    // The stage's caption, in bold above the text ("Directory of searching:").
    QLabel* lbCaption() const { return m_lbCaption; }
    QProgressBar* pbProgress() const { return m_pbProgress; }
    QPushButton* btCancel() const { return m_btCancel; }
    // The value label of a counter, nullptr while the window has not shown it.
    QLabel* counterLabel(const QString& name) const;

protected:
    void progressChanged(Change what) override;
    void poll() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void btCancelClick();
    // Copies the state into the widgets.
    void showState();
    // Shows the state and handles the pending events when the last round is pumpInterval old, or now.
    void pump(bool now);

    QLabel* m_lbCaption;
    QLabel* m_lbText;
    QProgressBar* m_pbProgress;
    QFormLayout* m_flCounters;
    QList<QLabel*> m_counterValues;
    QPushButton* m_btCancel;
    QElapsedTimer m_sincePump;
};

} // namespace reelnook
