#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace reelnook {

// The new-catalogue dialog: the name of the new catalogue file, kept as typed. "OK" is possible while the
// name is one a catalogue can have (Catalogues::nameProblem); otherwise the reason shows under the box; the caller's create step runs on "OK", and a name it refuses keeps the dialog open with the
// reason shown, so the dialog closes with OK only when the catalogue was made.
class TfmNewDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewDataBase(QWidget* parent = nullptr);

    QLineEdit* edName() const { return m_edName; }
    QPushButton* btOk() const { return m_btOk; }
    QPushButton* btCancel() const { return m_btCancel; }
    // Under the box while the name typed cannot be a catalogue's: why, naming the characters refused.
    QLabel* lbAllowed() const { return m_lbAllowed; }
    QString name() const;

    // Makes the catalogue of the given name and returns its path; throws Error to refuse the name.
    void setCreate(std::function<QString(const QString& name)> create) { m_create = std::move(create); }
    // The path returned by the create step.
    QString createdPath() const { return m_createdPath; }

    void retranslate();

public slots:
    void accept() override;

private:
    void nameChanged();

    QLabel* m_lbName;
    QLineEdit* m_edName;
    QLabel* m_lbAllowed;
    QPushButton* m_btOk;
    QPushButton* m_btCancel;
    std::function<QString(const QString&)> m_create;
    QString m_createdPath;
};

} // namespace reelnook
