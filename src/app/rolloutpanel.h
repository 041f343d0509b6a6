#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace reelnook {

// A panel that rolls in to its title bar and out to show its contents, by a click on the title. The
// title's colour and font are the owner's; toggled is sent after a click has changed the state.
class TRollOutPanel : public QWidget
{
    Q_OBJECT
public:
    TRollOutPanel(const QString& name, QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }
    QToolButton* titleButton() const { return m_title; }
    void setTitle(const QString& text);
    void setTitleColor(const QColor& color);
    bool isRolledOut() const { return m_rolledOut; }
    // Changes the state without sending toggled.
    void setRolledOut(bool rolledOut);

signals:
    void toggled(bool rolledOut);

private:
    void update();

    QToolButton* m_title;
    QWidget* m_body;
    bool m_rolledOut = true;
};

} // namespace reelnook
