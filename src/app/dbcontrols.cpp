/*
 * Binds edit controls to one field of the current row of a TDataSet. Each control owns a
 * TDBFieldLink and gives it two callbacks: show, which puts the dataset's value into the control,
 * and read, which takes the typed value back. The link marks the field dirty on the user's first
 * change, puts the row into editing, and stores the value on commit, on focus out or when the
 * dataset calls its record updater. Escape gives the field back its stored value or drops the
 * row's change. TEnterMovesOn turns Return and Enter into Tab for one window.
 */
#include "app/dbcontrols.h"

#include "app/messages.h"

#include "catalogue/dataset.h"
#include "catalogue/schema.h"
#include "common/errors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTime>
#include <QTimer>

namespace reelnook {

namespace {

// Width of a text field as the catalogue declares it; 0 for other fields.
int textWidth(TDataSet* ds, const QString& field)
{
    // A column the schema does not know gives 0, the same as a field that is not text.
    const ColumnDef* c = Schema::column(ds->tableName(), field);
    return c && c->type == FieldType::Text ? c->size : 0;
}

FieldType fieldType(TDataSet* ds, const QString& field)
{
    const ColumnDef* c = Schema::column(ds->tableName(), field);
    return c ? c->type : FieldType::Unknown;
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("H:mm:ss")) : QString();
}

} // namespace

// Focus lost to another window or to a popup does not commit, since the user has not left the
// field; Tab, a click elsewhere and other reasons do.
bool commitsOnFocusOut(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// ---------------------------------------------------------------------------------------------------

TDBFieldLink::TDBFieldLink(QWidget* control, TDataSet* ds, const QString& field)
    : QObject(control), m_control(control), m_ds(ds), m_field(field)
{
    // A new current row or a reset is shown even over unsaved typing, as that typing belonged to
    // the row that was left.
    connect(ds, &TDataSet::currentChanged, this, [this] { refresh(true); });
    connect(ds, &TDataSet::reset, this, [this] { refresh(true); });
    connect(ds, &TDataSet::stateChanged, this, [this](DataSetState s) {
        // saved or dropped: show what the row holds now
        if (s == DataSetState::Browse || s == DataSetState::Inactive)
            refresh(true);
        // the value the catalogue holds, which Escape gives back
        if (s == DataSetState::Edit || s == DataSetState::Insert)
            m_stored = shownValue();
    });
    control->installEventFilter(this);
    // A change to the current row made elsewhere is shown only when the user has typed nothing
    // (refresh(false) skips a dirty field).
    connect(ds, &TDataSet::rowChanged, this, [this](int row) {
        if (row == m_ds->recNo())
            refresh(false);
    });
    // Lets the dataset pull this field's pending typed value into the row through store().
    ds->addRecordUpdater(this, [this] { store(); });
}

void TDBFieldLink::refresh(bool force)
{
    // m_changing stops the signals raised while store or userChanged change the dataset from
    // overwriting the control; without force, a dirty field keeps what the user typed.
    if (m_changing || !show || (m_dirty && !force))
        return;
    m_dirty = false;
    // m_showing tells userChanged and the controls that this change of the control comes from the
    // dataset, not from the user.
    m_showing = true;
    show(shownValue());
    m_showing = false;
}

bool TDBFieldLink::eventFilter(QObject* watched, QEvent* event)
{
    // Only a plain Escape on the control itself; the key is swallowed only when escape() undid
    // something.
    if (watched == m_control && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
        return escape();
    return QObject::eventFilter(watched, event);
}

bool TDBFieldLink::escape()
{
    // Outside editing the key goes on to the control as usual.
    if (!m_ds->isActive() || !m_ds->isEditing())
        return false;
    // Values compare as text, a null only with a null: 5 and "5" are the same, null and "" are
    // not.
    auto same = [](const QVariant& a, const QVariant& b) {
        return (a.isNull() && b.isNull()) || (!a.isNull() && !b.isNull() && a.toString() == b.toString());
    };
    if (m_dirty || !same(shownValue(), m_stored)) {
        // The field gets back the value the catalogue holds; the rest of the row stays as it is.
        m_dirty = false;
        // An error while writing is reported through errorOccurred; refresh(true) then shows what
        // the row holds.
        runCommand([this] { m_ds->setFieldValue(m_field, m_stored); },
                   [this](const QString& message) { emit errorOccurred(message); });
        refresh(true);
    } else {
        // Nothing of this field to give back: the whole pending change of the row is dropped.
        m_ds->cancel();
    }
    return true;
}

QVariant TDBFieldLink::shownValue() const
{
    // No active dataset or no current row (recNo below 0) gives a null value.
    return m_ds->isActive() && m_ds->recNo() >= 0 ? m_ds->fieldValue(m_field) : QVariant();
}

void TDBFieldLink::userChanged()
{
    if (m_showing)
        return;
    m_dirty = true;
    // The row is already in editing: marking the field dirty is all there is to do.
    if (m_ds->isEditing())
        return;
    // The first change puts the row into editing (on an empty list it starts a new row); the control
    // keeps what the user typed meanwhile.
    m_changing = true;
    // If edit() fails, the error handler shows the row's value again, dropping the typing, and
    // clears m_changing first so that refresh is not skipped.
    const bool editing = runCommand([this] { m_ds->edit(); }, [this](const QString& message) {
        m_changing = false;
        refresh(true);
        emit errorOccurred(message);
    });
    // A failure that did not run the handler still puts the control back to the row's value.
    if (!editing && m_changing)
        refresh(true);
    m_changing = false;
}

void TDBFieldLink::store()
{
    // Nothing typed, or a control without a read callback: nothing to store.
    if (!m_dirty || !read)
        return;
    m_changing = true;
    try {
        const QVariant typed = read();
        // The value is checked before edit() so that a refused value leaves the row's state as it
        // was; the exception goes on to the caller with m_changing cleared and the field still
        // dirty, so the typed text stays.
        m_ds->checkTyped(m_field, typed);
        if (!m_ds->isEditing())
            m_ds->edit();
        m_ds->setFieldValue(m_field, typed);
    } catch (...) {
        m_changing = false;
        throw;
    }
    m_changing = false;
    m_dirty = false;
    // Now that the field is clean, this shows the value as the dataset holds it after setting it.
    refresh(false);
}

bool TDBFieldLink::commit()
{
    // True only when the value was stored without an error, which was then reported through
    // errorOccurred.
    return runCommand([this] { store(); }, [this](const QString& message) { emit errorOccurred(message); });
}

// ---------------------------------------------------------------------------------------------------

TDBEdit::TDBEdit(const QString& name, TDataSet* ds, const QString& field, QWidget* parent)
    : QLineEdit(parent), m_link(new TDBFieldLink(this, ds, field))
{
    setObjectName(name);
    // A text field is limited to its declared size, an integer field to its widest value with the
    // sign; other fields keep m_maxLength as it was.
    const int width = textWidth(ds, field);
    const FieldType type = fieldType(ds, field);
    if (width > 0)
        m_maxLength = width;
    else if (type == FieldType::SmallInt)
        m_maxLength = 6; // -32768
    else if (type == FieldType::Integer)
        m_maxLength = 11; // -2147483648
    setMaxLength(m_maxLength);
    m_link->read = [this] { return value(); };
    m_link->show = [this](const QVariant& v) { showValue(v); };
    // textEdited comes only from the user, not from setText in showValue, so showing a value never
    // marks the field dirty.
    connect(this, &QLineEdit::textEdited, m_link, &TDBFieldLink::userChanged);
    m_link->refresh();
}

void TDBEdit::setEditMask(const QString& mask, const QString& fitsPattern, int unmaskedMaxLength)
{
    m_mask = mask;
    // The pattern must match the whole text for the mask to be used; unmaskedMaxLength is the
    // limit once the mask is taken off.
    m_fits = QRegularExpression(QRegularExpression::anchoredPattern(fitsPattern));
    m_maxLength = unmaskedMaxLength;
    m_link->refresh();
}

void TDBEdit::updateMask(const QString& text)
{
    if (m_mask.isEmpty())
        return;
    // The mask helps while a value that fits it is shown or typed; an empty box shows its mask
    // characters only while the user is in it.
    const bool masked = text.isEmpty() ? hasFocus() : m_fits.match(text).hasMatch();
    // The mask is set or cleared only when it has to change, not on every value shown.
    if (masked && inputMask() != m_mask) {
        setInputMask(m_mask);
    } else if (!masked && !inputMask().isEmpty()) {
        setInputMask(QString());
        // The length limit that held while the mask was on is replaced by the field's own again.
        setMaxLength(m_maxLength);
    }
}

void TDBEdit::showValue(const QVariant& v)
{
    QString text = v.typeId() == QMetaType::QTime ? timeText(v.toTime()) : v.toString();
    // The mask is chosen before setText so that the text goes into the box under the mask it fits.
    updateMask(text);
    setText(text);
    setCursorPosition(0);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Entering an empty masked box shows the mask's characters, with the cursor at their start.
    if (!m_mask.isEmpty() && value().toString().isEmpty()) {
        updateMask(QString());
        setCursorPosition(0);
    }
}

QVariant TDBEdit::value() const
{
    QString t = text();
    // A mask's literals alone are an empty value.
    if (!inputMask().isEmpty() && !hasAcceptableInput()) {
        QString literals;
        // The part before ';' is the mask itself; a backslash makes the next character a literal,
        // and any character outside the placeholder and case set is a literal. With mask "99:99",
        // the text " : " holds only literals and spaces and reads as empty.
        const QString mask = inputMask().section(QLatin1Char(';'), 0, 0);
        for (int i = 0; i < mask.size(); ++i) {
            if (mask[i] == QLatin1Char('\\') && i + 1 < mask.size())
                literals += mask[++i];
            else if (!QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]").contains(mask[i]))
                literals += mask[i];
        }
        bool onlyLiterals = true;
        for (QChar c : std::as_const(t))
            if (!literals.contains(c) && !c.isSpace())
                onlyLiterals = false;
        if (onlyLiterals)
            t.clear();
    }
    return t;
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving an empty box that the user has not changed takes its mask off again, as it no longer
    // has the focus.
    if (!m_link->isDirty() && value().toString().isEmpty())
        updateMask(QString());
    if (!commitsOnFocusOut(event->reason()) || !m_link->isDirty())
        return;
    if (!m_link->commit()) {
        // Back to the refused value, as a refused value keeps the user in its box.
        QPointer<TDBEdit> self(this);
        // The focus is given back on the next event loop pass, once the running focus change is
        // done; the QPointer covers a box deleted before then, and a hidden box is left alone.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---------------------------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(const QString& name, TDataSet* ds, const QString& field, QWidget* parent)
    : QComboBox(parent), m_link(new TDBFieldLink(this, ds, field))
{
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    // Only a text field limits the length typed into the box.
    if (int width = textWidth(ds, field); width > 0)
        lineEdit()->setMaxLength(width);
    m_link->read = [this] { return QVariant(currentText()); };
    m_link->show = [this](const QVariant& v) {
        setEditText(v.toString());
        lineEdit()->setCursorPosition(0);
    };
    connect(lineEdit(), &QLineEdit::textEdited, m_link, &TDBFieldLink::userChanged);
    // Also raised when the box is left with a text that equals an entry: only a new value counts.
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_link->isDirty() && currentText() == m_link->shownValue().toString())
            return;
        m_link->userChanged();
        m_link->commit();
    });
    m_link->refresh();
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (commitsOnFocusOut(event->reason()) && m_link->isDirty())
        m_link->commit();
}

// ---------------------------------------------------------------------------------------------------

TDBLookupCombo::TDBLookupCombo(const QString& name, TDataSet* ds, const QString& field, TDataSet* reference,
                               const QString& referenceField, QWidget* parent)
    : QComboBox(parent), m_link(new TDBFieldLink(this, ds, field)), m_reference(reference),
      m_referenceField(referenceField)
{
    setObjectName(name);
    setEditable(false);
    setMaxVisibleItems(12);
    // as wide as the layout allows, not as the longest entry
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(3);
    // No entry chosen reads as null, so the field can be emptied.
    m_link->read = [this] { return currentIndex() < 0 ? QVariant() : QVariant(currentText()); };
    m_link->show = [this](const QVariant& v) {
        // A null value shows no entry; a value missing from the list, compared without regard to
        // case, shows none either.
        setCurrentIndex(v.isNull() ? -1 : findText(v.toString(), Qt::MatchFixedString));
    };
    connect(this, &QComboBox::activated, this, [this] {
        // Choosing the entry already shown changes nothing.
        if (currentText() == m_link->shownValue().toString())
            return;
        m_link->userChanged();
        m_link->commit();
    });
    // The reference lists editor may change the table at any time.
    connect(reference, &TDataSet::reset, this, &TDBLookupCombo::refillValues);
    connect(reference, &TDataSet::rowInserted, this, &TDBLookupCombo::refillValues);
    connect(reference, &TDataSet::rowRemoved, this, &TDBLookupCombo::refillValues);
    connect(reference, &TDataSet::rowChanged, this, &TDBLookupCombo::refillValues);
    refillValues();
}

void TDBLookupCombo::refillValues()
{
    // An inactive reference table gives an empty list; empty values are not listed.
    QStringList values;
    if (m_reference->isActive()) {
        const int col = m_reference->fieldIndex(m_referenceField);
        for (int r = 0; r < m_reference->recordCount(); ++r) {
            QString v = m_reference->value(r, col).toString();
            if (!v.isEmpty())
                values << v;
        }
    }
    QStringList current;
    for (int i = 0; i < count(); ++i)
        current << itemText(i);
    // An unchanged list is not rebuilt, so the chosen entry stays as it is.
    if (current == values)
        return;
    // The rebuild's own signals are blocked; refresh(false) then chooses the field's value again
    // unless the user has changed it.
    const bool blocked = blockSignals(true);
    clear();
    addItems(values);
    blockSignals(blocked);
    m_link->refresh(false);
}

void TDBLookupCombo::keyPressEvent(QKeyEvent* event)
{
    // Delete empties the field; the key is consumed even when there was nothing to empty.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        TDataSet* ds = m_link->dataSet();
        const bool hasValue = ds->isActive() && ds->recNo() >= 0 && !ds->fieldValue(m_link->field()).isNull();
        if (currentIndex() >= 0 || hasValue) {
            setCurrentIndex(-1);
            m_link->userChanged();
            m_link->commit();
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------------

TDBSpinBox::TDBSpinBox(const QString& name, TDataSet* ds, const QString& field, QWidget* parent)
    : QSpinBox(parent), m_link(new TDBFieldLink(this, ds, field))
{
    setObjectName(name);
    m_link->read = [this] { return QVariant(value()); };
    m_link->show = [this](const QVariant& v) { setValue(v.toInt()); };
    // valueChanged is also raised when show sets the value; only a change by the user is stored,
    // each one at once.
    connect(this, &QSpinBox::valueChanged, this, [this] {
        if (m_link->isShowing())
            return;
        m_link->userChanged();
        m_link->commit();
    });
    m_link->refresh();
}

// ---------------------------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(const QString& name, TDataSet* ds, const QString& field, QWidget* parent)
    : QCheckBox(parent), m_link(new TDBFieldLink(this, ds, field))
{
    setObjectName(name);
    m_link->read = [this] { return QVariant(isChecked()); };
    m_link->show = [this](const QVariant& v) { setChecked(v.toBool()); };
    // clicked comes only from the user; each click is stored at once.
    connect(this, &QCheckBox::clicked, this, [this] {
        m_link->userChanged();
        m_link->commit();
    });
    m_link->refresh();
}

// ---------------------------------------------------------------------------------------------------

TDBMemo::TDBMemo(const QString& name, TDataSet* ds, const QString& field, QWidget* parent)
    : QPlainTextEdit(parent), m_link(new TDBFieldLink(this, ds, field))
{
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The box stays read-only and empty until setLoaded(true); show keeps it so.
    setReadOnly(true);
    m_link->read = [this] { return QVariant(toPlainText()); };
    m_link->show = [this](const QVariant& v) {
        setPlainText(m_loaded ? v.toString() : QString());
        setReadOnly(!m_loaded);
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loaded && !m_link->isShowing())
            m_link->userChanged();
    });
    m_link->refresh();
}

void TDBMemo::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    // Unloading stores pending text first; a failed store leaves the field dirty, so
    // refresh(false) keeps the text.
    if (!loaded)
        m_link->commit();
    m_loaded = loaded;
    m_link->refresh(!m_link->isDirty());
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (commitsOnFocusOut(event->reason()) && m_link->isDirty())
        m_link->commit();
}

// ---------------------------------------------------------------------------------------------------

TEnterMovesOn::TEnterMovesOn(QWidget* window) : QObject(window), m_window(window)
{
    // An application-wide filter sees the key at the widget that has the focus, which for a combo
    // or spin box is the line inside it; the destructor removes it.
    qApp->installEventFilter(this);
}

TEnterMovesOn::~TEnterMovesOn()
{
    qApp->removeEventFilter(this);
}

namespace {

bool movesOnEnter(const QWidget* w)
{
    // Inside an item view, such as an editor in a cell, Enter keeps its own meaning.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

} // namespace

bool TEnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    // Return, or Enter with or without the keypad flag, without other modifiers, on the focused
    // widget of this window only.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && w && w->hasFocus() &&
        w->window() == m_window && movesOnEnter(w)) {
        // A combo box or spin box owns the line inside it; the key goes on as a Tab.
        QWidget* control = w;
        if (QWidget* p = w->parentWidget(); p && (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)))
            control = p;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The Tab is sent at once to the control, and the Enter itself is swallowed.
        QCoreApplication::sendEvent(control, &tab);
        return true;
    }
    return false;
}

} // namespace reelnook
