/*
 * A collapsible panel: a full-width bold tool button as its title, above a body widget, starting
 * rolled out. A click on the title flips m_rolledOut through setRolledOut and then emits toggled.
 * update shows or hides the body and sets the arrow to match.
 */
#include "app/rolloutpanel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

TRollOutPanel::TRollOutPanel(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QToolButton(this);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_title->setAutoRaise(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no focus policy, a click on the title does not take the focus from the panel's
    // contents.
    m_title->setFocusPolicy(Qt::NoFocus);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_body = new QWidget(this);
    m_body->setObjectName(name + QStringLiteral("Body"));
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    // The panel can be no taller than its size hint, so it shrinks to the title bar while the body
    // is hidden.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(m_title, &QToolButton::clicked, this, [this] {
        setRolledOut(!m_rolledOut);
        emit toggled(m_rolledOut);
    });
    // This is the private update, not QWidget::update. It makes the body and the arrow match the
    // initial rolled-out state.
    update();
}

void TRollOutPanel::setTitle(const QString& text)
{
    m_title->setText(text);
}

void TRollOutPanel::setTitleColor(const QColor& color)
{
    QPalette p = m_title->palette();
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::WindowText, color);
    m_title->setPalette(p);
}

void TRollOutPanel::setRolledOut(bool rolledOut)
{
    m_rolledOut = rolledOut;
    update();
}

void TRollOutPanel::update()
{
    m_body->setVisible(m_rolledOut);
    m_title->setArrowType(m_rolledOut ? Qt::DownArrow : Qt::RightArrow);
}

} // namespace reelnook
