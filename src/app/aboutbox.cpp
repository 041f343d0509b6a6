/*
 * Builds the About dialog: the application icon on the left, product name, version and a
 * word-wrapped description stacked beside it, and an OK button that accepts it. The layout fixes
 * the window to its contents. All texts are set in retranslate, which the constructor calls last
 * and which can be called again to change the language.
 */
#include "app/aboutbox.h"

#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reelnook {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    auto* picture = new QLabel(this);
    picture->setPixmap(appIcon(Glyph::DiskBack).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    m_lbProduct = new QLabel(this);
    m_lbProduct->setObjectName(QStringLiteral("lbProduct"));
    QFont big = m_lbProduct->font();
    big.setBold(true);
    // The product name is bold and 1.4 times the label's normal size.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    m_lbProduct->setFont(big);
    m_lbVersion = new QLabel(this);
    m_lbVersion->setObjectName(QStringLiteral("lbVersion"));
    m_lbComments = new QLabel(this);
    m_lbComments->setWordWrap(true);
    m_btOk = new QPushButton(this);
    m_btOk->setDefault(true);
    connect(m_btOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_lbProduct);
    texts->addWidget(m_lbVersion);
    texts->addSpacing(6);
    texts->addWidget(m_lbComments);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(10);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A minimum width keeps the wrapped description from folding into a narrow column.
    m_lbComments->setMinimumWidth(designedPx(this, 240));
    retranslate();
}

void TAboutBox::retranslate()
{
    setWindowTitle(TR("About"));
    m_lbProduct->setText(TR("Reelnook Keeper"));
    // The version comes from the RN_VERSION macro, set when the program is built.
    m_lbVersion->setText(TR("Version %1").arg(QStringLiteral(RN_VERSION)));
    m_lbComments->setText(TR("A catalogue of home movies kept on disks."));
    m_btOk->setText(TR("OK"));
}

} // namespace reelnook
