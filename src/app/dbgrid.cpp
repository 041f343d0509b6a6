#include "app/dbgrid.h"

#include "app/messages.h"

#include "app/uihelpers.h"
#include "catalogue/dataset.h"
#include "catalogue/settings.h"
#include "common/errors.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>

namespace reelnook {

namespace {

// The drop-down list of a grid cell is as wide as its longest entry (with its scroll bar), however
// narrow the cell.
void fitPopupToEntries(QComboBox* box)
{
    const QFontMetrics metrics(box->view()->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
    QStyle* style = box->view()->style();
    const int frame = 2 * box->view()->frameWidth();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box->view()) + 1) + 8;
    const int scrollBar = box->count() > box->maxVisibleItems()
                              ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box->view())
                              : 0;
    box->view()->setMinimumWidth(widest + frame + margins + scrollBar);
}

} // namespace

// Editors of the grid's cells: a drop-down list for lookup columns, a width-limited line for text. It
// also draws the "..." button of a column with an edit button in the current cell.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    explicit DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect button = m_grid->editButtonRect(index);
        if (button.isEmpty()) {
            paintValue(painter, option, index);
            return;
        }
        // The value keeps the part of the cell left of the button.
        QStyleOptionViewItem value = option;
        value.rect.setRight(button.left() - 1);
        paintValue(painter, value, index);
        QStyleOptionButton opt;
        opt.initFrom(m_grid);
        opt.rect = button;
        opt.text = QStringLiteral("...");
        opt.state |= m_grid->m_editButtonDown == index ? QStyle::State_Sunken : QStyle::State_Raised;
        opt.state &= ~QStyle::State_HasFocus;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &opt, painter, m_grid);
    }

    // A cell of one line of text is drawn as the style draws it, the text by itself: the style lays the
    // text out for line breaks twice per cell (once to place it, once to draw it), which costs more than
    // the rest of a screen of cells. Anything else (an icon, a check box, lines) is left to the style.
    void paintValue(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // A cell with a colour of its own (a marked movie) keeps it when its row is selected: the
        // selection is drawn as a frame of the highlight colour along the row instead.
        if ((opt.state & QStyle::State_Selected) && opt.backgroundBrush.style() != Qt::NoBrush) {
            QStyleOptionViewItem plain = option;
            plain.state &= ~QStyle::State_Selected;
            paintValue(painter, plain, index);
            const QPalette::ColorGroup group = (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
            const int line = qMax(2, opt.rect.height() / 8);
            const QColor highlight = opt.palette.color(group, QPalette::Highlight);
            painter->fillRect(QRect(opt.rect.left(), opt.rect.top(), opt.rect.width(), line), highlight);
            painter->fillRect(QRect(opt.rect.left(), opt.rect.bottom() - line + 1, opt.rect.width(), line), highlight);
            return;
        }
        if ((opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                             QStyleOptionViewItem::WrapText)) ||
            opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QChar::LineSeparator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background, selection, focus
        if (text.isEmpty())
            return;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics metrics(opt.font);
        painter->drawText(textRect, int(QStyle::visualAlignment(opt.direction, opt.displayAlignment)) | Qt::TextSingleLine,
                          metrics.elidedText(text, opt.textElideMode, textRect.width()));
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TDataSet* ds = m_grid->m_ds;
        const GridColumnDef& col = m_grid->m_model->columns()[index.column()];
        auto lookup = m_grid->m_lookups.constFind(col.field);
        if (lookup != m_grid->m_lookups.constEnd()) {
            auto* box = new QComboBox(parent);
            // A list pop-up (not the style's menu-like one, which shows every entry) with five rows.
            box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
            box->setMaxVisibleItems(5);
            box->addItems((*lookup)());
            fitPopupToEntries(box);
            return box;
        }
        // A date is typed as text and read whole by the table object (the display form, 14.12.2025 or
        // 2025-12-14), never through a section editor that would keep the month and year of the date
        // before and take the typed day alone.
        const int dateField = ds->fieldIndex(col.field);
        if (dateField >= 0 && ds->fieldAt(dateField).type == FieldType::DateTime)
            return new QLineEdit(parent);
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            int fi = ds->fieldIndex(col.field);
            if (fi >= 0 && ds->fieldAt(fi).size > 0 && (ds->fieldAt(fi).type == FieldType::Text))
                line->setMaxLength(ds->fieldAt(fi).size);
        }
        return w;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            int i = box->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString);
            box->setCurrentIndex(i);
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(index.data(Qt::DisplayRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentText());
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, line->text());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DBGrid* m_grid;
};

// The row indicator at the left of the grid: a triangle at the current row, "I" while it is edited and
// "*" while it is a new row; no row numbers.
class DBGridIndicator : public QHeaderView
{
public:
    explicit DBGridIndicator(DBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {}

    // The indicator has a fixed width and shows no texts: the view's own size hint would measure the
    // titles of the first and last hundred rows again after every change of the rows.
    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        painter->save(); // the style leaves its clip behind
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        TDataSet* ds = m_grid->dataSet();
        if (!ds || logicalIndex != ds->recNo())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(palette().color(QPalette::WindowText));
        painter->setBrush(palette().color(QPalette::WindowText));
        const QPointF c = QRectF(rect).center();
        if (ds->state() == DataSetState::Insert) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (ds->state() == DataSetState::Edit) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("I"));
        } else {
            const qreal h = qMin<qreal>(rect.height() / 2.0, 8.0);
            painter->drawPolygon(QPolygonF({QPointF(c.x() - h / 3, c.y() - h / 2),
                                            QPointF(c.x() - h / 3, c.y() + h / 2), QPointF(c.x() + h / 2, c.y())}));
        }
        painter->restore();
    }

private:
    DBGrid* m_grid;
};

namespace {

// A column title dragged with the right mouse button moves its column, as one dragged with the left
// does; a right click alone does nothing (a left click sorts).
class RightDragMover : public QObject
{
public:
    explicit RightDragMover(QHeaderView* header) : QObject(header), m_header(header)
    {
        header->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        QWidget* viewport = m_header->viewport();
        const auto send = [&](QEvent::Type t, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent synthetic(t, pos, viewport->mapToGlobal(pos), button, buttons, me->modifiers());
            m_forwarding = true;
            QCoreApplication::sendEvent(viewport, &synthetic);
            m_forwarding = false;
        };
        if (m_forwarding || watched != viewport)
            return false;
        if (type == QEvent::MouseButtonPress && me->button() == Qt::RightButton) {
            m_pressedAt = me->position();
            m_pressed = true;
            m_moving = false;
            return true;
        }
        if (type == QEvent::MouseMove && m_pressed && (me->buttons() & Qt::RightButton)) {
            if (!m_moving) {
                if ((me->position() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
                    return true;
                m_moving = true;
                send(QEvent::MouseButtonPress, m_pressedAt, Qt::LeftButton, Qt::LeftButton);
            }
            send(QEvent::MouseMove, me->position(), Qt::NoButton, Qt::LeftButton);
            return true;
        }
        if ((type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) &&
            me->button() == Qt::RightButton) {
            if (m_moving && type == QEvent::MouseButtonRelease)
                send(QEvent::MouseButtonRelease, me->position(), Qt::LeftButton, Qt::NoButton);
            m_pressed = m_moving = false;
            return true;
        }
        return false;
    }

private:
    QHeaderView* m_header;
    QPointF m_pressedAt;
    bool m_pressed = false;
    bool m_moving = false;
    bool m_forwarding = false;
};

} // namespace

DBGrid::DBGrid(const QString& name, QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new DBGridIndicator(this));
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new DBGridDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    new RightDragMover(horizontalHeader());
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setAlternatingRowColors(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::titleClicked);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

DBGrid::~DBGrid()
{
    // The widget's own teardown moves the focus; by then this grid is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

int DBGrid::titleWidth(const QString& title) const
{
    // The sort column's title is bold; every title must fit that way.
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    return QFontMetrics(bold).horizontalAdvance(title) + 2 * margin + 8;
}

void DBGrid::bind(TDataSet* ds, const QVector<GridColumnDef>& columns)
{
    m_ds = ds;
    m_model = new TDataSetModel(ds, columns, this);
    setModel(m_model);
    for (int i = 0; i < columns.size(); ++i) {
        int w = columns[i].width > 0 ? designedPx(this, columns[i].width) : horizontalHeader()->defaultSectionSize();
        setColumnWidth(i, qMax(w, titleWidth(m_model->title(i))));
        m_shownTitles << m_model->title(i);
        // A refused value names its field as this grid shows it.
        ds->setFieldLabel(columns[i].field, columns[i].title);
    }
    connect(m_model, &TDataSetModel::errorOccurred, this, [this](const QString& message) {
        ++m_refusedEdits;
        emit errorOccurred(message);
    });
    connect(ds, &TDataSet::currentChanged, this, &DBGrid::syncFromDataSet);
    for (auto signal : {&TDataSet::currentChanged, &TDataSet::rowChanged})
        connect(ds, signal, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    connect(ds, &TDataSet::stateChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGrid::syncFromDataSet);
}

void DBGrid::retranslate()
{
    if (!m_model)
        return;
    m_model->retranslate();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const QString title = m_model->title(i);
        if (title != m_shownTitles.value(i))
            setColumnWidth(i, qMax(columnWidth(i), titleWidth(title)));
        if (i < m_shownTitles.size())
            m_shownTitles[i] = title;
    }
}

void DBGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QTableView::changeEvent(event);
}

void DBGrid::setLookupList(const QString& field, std::function<QStringList()> values)
{
    m_lookups.insert(field, std::move(values));
}

int DBGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

QString DBGrid::currentField() const
{
    int c = currentColumn();
    return (m_model && c >= 0) ? m_model->columns()[c].field : QString();
}

bool DBGrid::commitEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    const int refusedBefore = m_refusedEdits;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return m_refusedEdits == refusedBefore;
}

QRect DBGrid::editButtonRect(const QModelIndex& index) const
{
    if (!m_model || !index.isValid() || index != currentIndex() || !m_model->columns()[index.column()].editButton)
        return {};
    if (state() == QAbstractItemView::EditingState)
        return {};
    const QRect cell = visualRect(index);
    if (cell.isEmpty())
        return {};
    const int width =
        qMin(cell.width(), qMax(cell.height(), fontMetrics().horizontalAdvance(QStringLiteral("...")) + 10));
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        if (editButtonRect(index).contains(pos)) {
            setFocus(Qt::MouseFocusReason);
            m_editButtonDown = index;
            viewport()->update(visualRect(index));
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Holding the button down selects nothing.
    if (m_editButtonDown.isValid()) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void DBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_editButtonDown.isValid() && event->button() == Qt::LeftButton) {
        const QModelIndex index = m_editButtonDown;
        m_editButtonDown = QPersistentModelIndex();
        viewport()->update(visualRect(index));
        event->accept();
        // A button is clicked when the mouse is let go over it.
        if (editButtonRect(index).contains(event->position().toPoint()))
            emit editButtonClicked(m_model->columns()[index.column()].field);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click on the button is one more click of the button.
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && editButtonRect(indexAt(pos)).contains(pos)) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    if (!editing || !m_ds || !index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
        return editing;
    // The row goes into editing as soon as a cell editor opens, as "Apply" expects.
    if (m_ds->canModify() && !m_ds->isEditing()) {
        run([&] {
            if (m_ds->recNo() != index.row())
                m_ds->moveTo(index.row());
            m_ds->edit();
        });
    }
    return editing;
}

void DBGrid::syncFromDataSet()
{
    if (!m_ds || !m_model)
        return;
    int row = m_ds->recNo();
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    if (col < 0)
        col = 0;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, col));
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_ds || !current.isValid() || current.row() == previous.row())
        return;
    if (current.row() == m_ds->recNo())
        return;
    // A move the data set refused (a pending row that cannot be saved) puts the cursor back.
    if (!run([&] { m_ds->moveTo(current.row()); }))
        QTimer::singleShot(0, this, &DBGrid::syncFromDataSet);
}

// While rows come and go the view moves its current cell on its own; that is no move of the user's.
// Taking it for one would save the new row that the data set is just dropping.
void DBGrid::rowsInserted(const QModelIndex& parent, int start, int end)
{
    const bool syncing = m_syncing;
    m_syncing = true;
    QTableView::rowsInserted(parent, start, end);
    m_syncing = syncing;
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    const bool syncing = m_syncing;
    m_syncing = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
    m_syncing = syncing;
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState && m_model) {
        if (event->key() == Qt::Key_Down && currentIndex().row() >= m_model->rowCount() - 1) {
            event->accept(); // no new row at the end
            return;
        }
        if (event->key() == Qt::Key_Escape && m_ds && m_ds->isEditing()) {
            m_ds->cancel();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            bool handled = false;
            emit deletePressed(currentField(), handled);
            if (handled) {
                event->accept();
                return;
            }
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool handled = false;
            emit enterPressed(currentField(), handled);
            if (handled) {
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::hasFocusInside() const
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void DBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
}

void DBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
}

void DBGrid::focusMoved(QWidget* now)
{
    if (now && (now == this || isAncestorOf(now))) {
        if (!m_focused) {
            m_focused = true;
            emit gotFocus();
        }
        return;
    }
    // The focus went to another control of the same window. A dialog, a pop-up menu or another program
    // taking it for a while leaves the grid where it was.
    if (!m_focused || !now || now->window() != window())
        return;
    // Let a closing cell editor write its value first.
    QTimer::singleShot(0, this, [this] {
        if (!m_focused || hasFocusInside())
            return;
        QWidget* f = QApplication::focusWidget();
        if (!f || f->window() != window())
            return;
        m_focused = false;
        emit lostFocus();
    });
}

void DBGrid::saveLayout(TSettings& settings, const QString& windowSection, const QString& windowClass) const
{
    if (!m_model)
        return;
    QList<GridColumn> cols;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        GridColumn c;
        c.field = m_model->columns()[i].field;
        c.position = horizontalHeader()->visualIndex(i);
        c.hidden = isColumnHidden(i);
        c.width = c.hidden ? -1 : columnWidth(i);
        cols.push_back(c);
    }
    settings.saveGridLayout(windowSection, windowClass, objectName(), cols);
}

void DBGrid::restoreLayout(const TSettings& settings, const QString& windowSection, const QString& windowClass)
{
    if (!m_model)
        return;
    QList<GridColumn> designed;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        GridColumn c;
        c.field = m_model->columns()[i].field;
        c.position = i;
        c.width = columnWidth(i);
        designed.push_back(c);
    }
    GridLayout layout = settings.restoreGridLayout(windowSection, windowClass, objectName(), designed);
    for (int i = 0; i < layout.columns.size() && i < m_model->columnCount(); ++i) {
        const GridColumn& c = layout.columns[i];
        setColumnHidden(i, c.hidden);
        if (!c.hidden && c.width > 0)
            setColumnWidth(i, c.width);
    }
    for (int pos = 0; pos < layout.order.size(); ++pos) {
        int logical = layout.order[pos];
        int from = horizontalHeader()->visualIndex(logical);
        if (from != pos)
            horizontalHeader()->moveSection(from, pos);
    }
}

bool DBGrid::run(const std::function<void()>& command)
{
    return runCommand(command, [this](const QString& message) { emit errorOccurred(message); });
}

bool commitGridEditors(QWidget* window)
{
    const auto grids = window->findChildren<DBGrid*>();
    for (DBGrid* grid : grids)
        if (!grid->commitEditor())
            return false;
    return true;
}

QString SortText(const QString& field, bool ascending)
{
    return ascending ? field : field + QStringLiteral(" DESC");
}

std::pair<int, bool> SortOfText(const DBGrid* grid, const QString& text)
{
    const QString field = text.section(QLatin1Char(' '), 0, 0);
    const int column = field.isEmpty() || !grid->dataModel() ? -1 : grid->dataModel()->columnOfField(field);
    return {column, !text.endsWith(QLatin1String(" DESC"))};
}

} // namespace reelnook
