#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>

#include <functional>

namespace reelnook {

class TDataSet;

// The tie between one editor control and a field of a data set's current row. It shows the field's
// value and follows the current row; the user's first change puts the row into editing; the typed
// value is stored through the table object (which checks it) when the control commits it (the control
// is left, a list entry is chosen) and, at the latest, when the row is saved. A refused value is
// reported and stays in the control, with the row still in editing, so the user can correct it.
class TDBFieldLink : public QObject
{
    Q_OBJECT
public:
    TDBFieldLink(QWidget* control, TDataSet* dataSet, const QString& field);

    TDataSet* dataSet() const { return m_ds; }
    const QString& field() const { return m_field; }
    // The control holds a value the user changed and that is not stored yet.
    bool isDirty() const { return m_dirty; }
    bool isShowing() const { return m_showing; }
    // The field's value in the current row (what the control shows unless the user changed it).
    QVariant shownValue() const;

    // The control's value, and how to show a field value in it.
    std::function<QVariant()> read;
    std::function<void(const QVariant&)> show;

    // The control tells its link that the user changed its value.
    void userChanged();
    // Stores a changed value; a refused value is reported through errorOccurred. False when refused.
    bool commit();
    // Stores a changed value; throws Error when the table object refuses it.
    void store();
    // Shows the field's value of the current row; typed text is kept unless force is set.
    void refresh(bool force = true);
    // Escape in the control: the field gets back the value the catalogue holds; when it has it already,
    // the row's pending change is dropped. False when there was nothing to give back.
    bool escape();

signals:
    void errorOccurred(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_control;
    TDataSet* m_ds;
    QString m_field;
    bool m_dirty = false;
    bool m_showing = false;
    bool m_changing = false;
    QVariant m_stored; // the field's value when the row went into editing
};

// Whether leaving a control for this reason stores its value: not for a message box or a pop-up that
// takes the focus for a moment.
bool commitsOnFocusOut(Qt::FocusReason reason);

// A one-line edit box bound to a text, number or time field; text fields are limited to their width.
// An optional edit mask applies while the shown value fits it (a value typed elsewhere that does not
// fit is shown as it is, never cut).
class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    TDBEdit(const QString& name, TDataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }
    void setEditMask(const QString& mask, const QString& fitsPattern, int unmaskedMaxLength);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMask(const QString& text);
    void showValue(const QVariant& value);
    QVariant value() const;

    TDBFieldLink* m_link;
    QString m_mask;
    QRegularExpression m_fits;
    int m_maxLength = 32767;
};

// An editable drop-down box bound to a text field: free text, with a list of known values to choose.
class TDBComboBox : public QComboBox
{
    Q_OBJECT
public:
    TDBComboBox(const QString& name, TDataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    TDBFieldLink* m_link;
};

// A drop-down list bound to a field that holds a value of a reference table: only the reference
// table's values can be chosen, Delete clears the field, and a stored value the reference table does
// not hold shows empty.
class TDBLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    TDBLookupCombo(const QString& name, TDataSet* dataSet, const QString& field, TDataSet* reference,
                   const QString& referenceField, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refillValues();

    TDBFieldLink* m_link;
    TDataSet* m_reference;
    QString m_referenceField;
};

// A spin box bound to a whole-number field; an empty field shows 0.
class TDBSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    TDBSpinBox(const QString& name, TDataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }

private:
    TDBFieldLink* m_link;
};

// A check box bound to a yes/no field.
class TDBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    TDBCheckBox(const QString& name, TDataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }

private:
    TDBFieldLink* m_link;
};

// A multi-line box bound to a memo field. While it is not loaded it stays empty and read-only, so
// that moving through rows does not read every text.
class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    TDBMemo(const QString& name, TDataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    TDBFieldLink* link() const { return m_link; }
    bool isLoaded() const { return m_loaded; }
    // Loading stores nothing; unloading first stores what was typed, then empties the box.
    void setLoaded(bool loaded);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    TDBFieldLink* m_link;
    bool m_loaded = false;
};

// Enter in an edit box or a list of a window moves the focus on to the next control, as Tab does
// (Ctrl+Enter and Alt+Enter stay with their commands). Buttons, check boxes, grids and their cell
// editors, and multi-line texts keep their own meaning of the key.
class TEnterMovesOn : public QObject
{
public:
    explicit TEnterMovesOn(QWidget* window);
    ~TEnterMovesOn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace reelnook
