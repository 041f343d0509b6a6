#include "app/fmnewbase.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

QValidator::State CatalogueNameValidator::validate(QString& input, int& pos) const
{
    auto allowed = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    };
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (allowed(input[i]))
            kept += input[i];
        else if (i < pos)
            --newPos;
    }
    const bool refused = kept.size() != input.size();
    const bool again = input == m_lastKept;
    input = kept;
    pos = newPos;
    m_lastKept = kept;
    if (checked && !again)
        checked(refused);
    return Acceptable;
}

TfmNewDataBase::TfmNewDataBase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNewDataBase"));
    m_lbName = new QLabel(this);
    m_lbName->setObjectName(QStringLiteral("lbName"));
    m_edName = new QLineEdit(this);
    m_edName->setObjectName(QStringLiteral("edName"));
    auto* validator = new CatalogueNameValidator(m_edName);
    m_edName->setValidator(validator);
    m_lbAllowed = new QLabel(this);
    m_lbAllowed->setObjectName(QStringLiteral("lbAllowed"));
    m_lbAllowed->setWordWrap(true);
    m_lbAllowed->hide();
    validator->checked = [this](bool refused) { m_lbAllowed->setVisible(refused); };
    m_edName->setMinimumWidth(designedPx(this, 220));
    m_lbName->setBuddy(m_edName);
    m_btOk = new QPushButton(this);
    m_btOk->setObjectName(QStringLiteral("btOk"));
    m_btOk->setDefault(true);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_edName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_btOk->setEnabled(!text.isEmpty()); });
    connect(m_btOk, &QPushButton::clicked, this, &TfmNewDataBase::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmNewDataBase::reject);
    retranslate();
}

QString TfmNewDataBase::name() const
{
    return m_edName->text();
}

void TfmNewDataBase::accept()
{
    if (name().isEmpty())
        return;
    if (m_create) {
        QString path;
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
    m_lbAllowed->setText(TR("A name may have the letters A to Z, the digits 0 to 9 and \"_\" only."));
    m_btOk->setText(TR("OK"));
    m_btCancel->setText(TR("Cancel"));
}

} // namespace reelnook
