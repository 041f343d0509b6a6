#pragma once

#include <QDialog>
#include <QValidator>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace reelnook {

// Keeps only the letters A to Z and a to z, the digits and "_" of what is typed or pasted.
class CatalogueNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // Told after each check of a new text whether a character was left out (the box checks the text it
    // was left with again; that check tells nothing).
    std::function<void(bool refused)> checked;

private:
    mutable QString m_lastKept;
};

// The new-catalogue dialog: the name of the new catalogue file. "OK" is possible while the name is not
// empty; the caller's create step runs on "OK", and a name it refuses keeps the dialog open with the
// reason shown, so the dialog closes with OK only when the catalogue was made.
class TfmNewDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewDataBase(QWidget* parent = nullptr);

    QLineEdit* edName() const { return m_edName; }
    QPushButton* btOk() const { return m_btOk; }
    QPushButton* btCancel() const { return m_btCancel; }
    // Under the box while the last key or paste was refused: which characters a name may have.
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
    QLabel* m_lbName;
    QLineEdit* m_edName;
    QLabel* m_lbAllowed;
    QPushButton* m_btOk;
    QPushButton* m_btCancel;
    std::function<QString(const QString&)> m_create;
    QString m_createdPath;
};

} // namespace reelnook
