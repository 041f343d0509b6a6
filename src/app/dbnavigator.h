#pragma once

#include "app/captions.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <functional>

class QToolButton;

namespace reelnook {

class TDataSet;
class TDataSource;

// A record navigator: a row of buttons (first, prior, next, last, insert, delete, edit, post, cancel,
// refresh) acting on the data set of the data link it is bound to, each enabled only where it can act.
// Unbound, every button is inactive. Delete asks "Delete record?" first. A refused operation is
// reported by errorOccurred (a rule's silent refusal, such as keeping the last disk type, says nothing).
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    explicit TDBNavigator(const QString& name, QWidget* parent = nullptr);

    void setDataSource(TDataSource* source);
    TDataSource* dataSource() const { return m_source; }
    // The question asked before Delete; "Delete record?" without one.
    std::function<QString(const TDataSet& ds)> deleteQuestion;
    QToolButton* button(Button b) const { return m_buttons.value(b); }

signals:
    void errorOccurred(const QString& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void click(Button b);
    void updateButtons();

    QList<QToolButton*> m_buttons;
    TDataSource* m_source = nullptr;
    QList<QMetaObject::Connection> m_connections;
    TCaptions m_captions;
};

} // namespace reelnook
