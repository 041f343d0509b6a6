/*
 * Asks for a new catalogue's name and enables OK only while the box is non-empty and
 * Catalogues::nameProblem finds nothing to object to. Each edit goes through nameChanged, which
 * sets the reason label and the OK button; retranslate calls it too, so the label's text is
 * recomputed after a language change. On OK, accept checks the name again with isValidName, runs
 * the caller's create step if one was set, and closes only when that step succeeds, keeping the
 * path it returned.
 */
#include "app/fmnewbase.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/catalogues.h"
#include "common/i18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

TfmNewDataBase::TfmNewDataBase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNewDataBase"));
    m_lbName = new QLabel(this);
    m_lbName->setObjectName(QStringLiteral("lbName"));
    m_edName = new QLineEdit(this);
    m_edName->setObjectName(QStringLiteral("edName"));
    m_lbAllowed = new QLabel(this);
    m_lbAllowed->setObjectName(QStringLiteral("lbAllowed"));
    m_lbAllowed->setWordWrap(true);
    // The width cap and word wrap make a long reason wrap onto more lines instead of widening the
    // dialog.
    m_lbAllowed->setMaximumWidth(designedPx(this, 320));
    m_lbAllowed->hide();
    m_edName->setMinimumWidth(designedPx(this, 220));
    m_lbName->setBuddy(m_edName);
    m_btOk = new QPushButton(this);
    m_btOk->setObjectName(QStringLiteral("btOk"));
    m_btOk->setDefault(true);
    // Starts disabled because the box starts empty; nameChanged is what enables it.
    m_btOk->setEnabled(false);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lbName);
    layout->addWidget(m_edName);
    layout->addWidget(m_lbAllowed);
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btOk);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint, so it grows when lbAllowed appears and shrinks back
    // when it hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_edName, &QLineEdit::textChanged, this, &TfmNewDataBase::nameChanged);
    connect(m_btOk, &QPushButton::clicked, this, &TfmNewDataBase::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmNewDataBase::reject);
    retranslate();
}

QString TfmNewDataBase::name() const
{
    return m_edName->text();
}

void TfmNewDataBase::nameChanged()
{
    // Nothing typed is taken out: a character a name cannot hold is named, and OK waits for a good name.
    const QString problem = m_edName->text().isEmpty() ? QString() : Catalogues::nameProblem(name());
    m_lbAllowed->setText(problem);
    m_lbAllowed->setVisible(!problem.isEmpty());
    m_btOk->setEnabled(!m_edName->text().isEmpty() && problem.isEmpty());
}

void TfmNewDataBase::accept()
{
    // accept is a public slot, so the name is checked again here whatever the button's state.
    if (!Catalogues::isValidName(name()))
        return;
    if (m_create) {
        QString path;
        // path is filled by reference inside the command and copied to m_createdPath only on
        // success, so a refused name leaves createdPath as it was.
        if (!runCommand(this, [&] { path = m_create(name()); }))
            return; // refused: the dialog stays for another name or Cancel
        m_createdPath = path;
    }
    QDialog::accept();
}

void TfmNewDataBase::retranslate()
{
    setWindowTitle(TR("New database"));
    m_lbName->setText(TR("Name"));
    nameChanged();
    m_btOk->setText(TR("OK"));
    m_btCancel->setText(TR("Cancel"));
}

} // namespace reelnook
