#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace reelnook {

// The about box: the program's name and version.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    void retranslate();

private:
    QLabel* m_lbProduct;
    QLabel* m_lbVersion;
    QLabel* m_lbComments;
    QPushButton* m_btOk;
};

} // namespace reelnook
