/*
 * Lets the user pick a movie's genres from the catalogue's genre table. Genres move between the
 * left list of all genres and the right list of the movie's genres by the arrow buttons, Enter,
 * double-click or drag and drop; Up and Down reorder whichever list last had the focus. Each show
 * started by the program refills both lists from the table and SourceGenres, and OK joins the
 * right list into ResultGenres after the length check. The two TGenreList widgets only report
 * focus, Enter and drops through callbacks that the dialog installs. Placement is restored on
 * construction and saved on every close, and widgets are placed by hand on each resize.
 */
#include "app/lists/fmgenre.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/genretext.h"
#include "catalogue/settings.h"
#include "common/i18n.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

#include <functional>

namespace reelnook {

namespace {

// Settings section under which the window's placement is read and written.
const QString kSection = QStringLiteral("fmGenres");
// A genre dragged from one of the picker's lists: "<process id>:<list name>".
const QString kDragFormat = QStringLiteral("application/x-reelnook-genre-list");
// Set on a genre of the movie that the Genres list does not hold.
constexpr int kNotInList = Qt::UserRole + 1;

// Marks the items of list that the Genres list does not hold: slanted, with a hint that says why.
void markNotInList(QListWidget* list)
{
    // Only flagged items are changed; an unflagged item keeps its font and hint. Running it again
    // refreshes the translated hint after a language change.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (!item->data(kNotInList).toBool())
            continue;
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        item->setToolTip(TR("Not in the Genres list"));
    }
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

// Falls back to the primary screen, then to 96 when no screen is available.
int screenDpi(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? qRound(s->logicalDotsPerInch()) : 96;
}

// With single selection this is the one selected row, or -1 when nothing is selected.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

// A row out of range leaves nothing selected. For example, after the last of three rows is taken,
// row 2 no longer exists, so the selection and the current row are cleared.
void selectRow(QListWidget* list, int row)
{
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return;
    }
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
}

// Prefers the desktop theme's icon and falls back to the style's standard arrow.
QIcon arrowIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* w)
{
    return QIcon::fromTheme(QLatin1String(themeName), w->style()->standardIcon(fallback, nullptr, w));
}

} // namespace

// One of the picker's two lists: one genre selected at a time, no sorting of its own. It tells the
// picker when it takes the focus, when Enter is pressed in it and when a genre is dropped on it; a drag
// starts from its selected genre and carries only which list it came from, since the picker moves the
// genre itself.
class TGenreList : public QListWidget
{
public:
    explicit TGenreList(const QString& name, QWidget* parent) : QListWidget(parent)
    {
        setObjectName(name);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSortingEnabled(false);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // Copy is the only drop action, so Qt removes nothing from the source list; the picker
        // moves the item itself.
        setDefaultDropAction(Qt::CopyAction);
        setDropIndicatorShown(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    // Filled in by the picker and tested before each use, so an unset callback is skipped, and an
    // unset accepts refuses every drop.
    std::function<void()> entered;
    std::function<void()> enterPressed;
    std::function<bool(const QMimeData*)> accepts;
    std::function<void(const QMimeData*)> dropped;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        if (entered)
            entered();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter moves the genre; it does not reach the window's default button.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad bit is masked off so that keypad Enter counts; Enter with Shift, Ctrl or Alt
        // goes on to the list.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            if (enterPressed)
                enterPressed();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

    // Only the picker's own format is produced by these lists.
    QStringList mimeTypes() const override { return {kDragFormat}; }

    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        // No item text is carried, because the receiving side moves the source list's selected
        // item. The process id lets dragSource refuse a drag coming from another running copy.
        data->setData(kDragFormat,
                      QByteArray::number(QCoreApplication::applicationPid()) + ':' + objectName().toUtf8());
        return data;
    }

    // Replaces the list's own drag, so the source list never loses items when the drag ends.
    void startDrag(Qt::DropActions) override
    {
        const QList<QListWidgetItem*> items = selectedItems();
        QMimeData* data = mimeData(items);
        if (!data)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // The receiving list moves the genre; nothing is taken out here when the drag ends.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { acceptDrag(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptDrag(event); }

    // The base dropEvent is not called, so QListWidget inserts no item of its own.
    void dropEvent(QDropEvent* event) override
    {
        if (!accepts || !accepts(event->mimeData())) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (dropped)
            dropped(event->mimeData());
    }

private:
    void acceptDrag(QDropEvent* event)
    {
        if (accepts && accepts(event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
};

TfmGenres::TfmGenres(TdmSource& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmGenres"));
    m_captions.add(TRN("Choose genre"), [this](const QString& t) { setWindowTitle(t); });

    m_lbAllGenres = new TGenreList(QStringLiteral("lbAllGenres"), this);
    m_lbGenres = new TGenreList(QStringLiteral("lbGenres"), this);
    // Up and Down act on the all-genres list until one of the lists takes the focus.
    m_activeList = m_lbAllGenres;
    m_lbAllGenresCaption = new QLabel(this);
    m_lbAllGenresCaption->setObjectName(QStringLiteral("lbAllGenresCaption"));
    m_lbAllGenresCaption->setBuddy(m_lbAllGenres);
    m_captions.text(m_lbAllGenresCaption, TRN("All genres"));
    m_lbGenresCaption = new QLabel(this);
    m_lbGenresCaption->setObjectName(QStringLiteral("lbGenresCaption"));
    m_lbGenresCaption->setBuddy(m_lbGenres);
    m_captions.text(m_lbGenresCaption, TRN("Genres movies"));

    auto pictureButton = [this](const char* name, const QIcon& icon, const char* hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(icon);
        button->setAutoRaise(false);
        m_captions.add(hint, [button](const QString& t) { button->setToolTip(t); });
        return button;
    };
    // The arrows point the way the genre goes.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_btAdd = pictureButton(
        "btAdd", arrowIcon(rtl ? "go-previous" : "go-next", rtl ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight, this),
        TRN("Add to the movie's genres"));
    m_btDel = pictureButton(
        "btDel", arrowIcon(rtl ? "go-next" : "go-previous", rtl ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft, this),
        TRN("Back to all genres"));
    m_btUp = pictureButton("btUp", arrowIcon("go-up", QStyle::SP_ArrowUp, this), TRN("Move up"));
    m_btDown = pictureButton("btDown", arrowIcon("go-down", QStyle::SP_ArrowDown, this), TRN("Move down"));

    m_btApply = new QPushButton(this);
    m_btApply->setObjectName(QStringLiteral("btApply"));
    // OK is the default button, but Enter pressed inside a list moves a genre instead.
    m_btApply->setDefault(true);
    m_captions.add(TRN("OK"), [this](const QString& t) { m_btApply->setText(t); });
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.apply();

    // Tab goes through the left list, the four arrows, the right list, then OK and Cancel.
    setTabOrder(m_lbAllGenres, m_btAdd);
    setTabOrder(m_btAdd, m_btDel);
    setTabOrder(m_btDel, m_btUp);
    setTabOrder(m_btUp, m_btDown);
    setTabOrder(m_btDown, m_lbGenres);
    setTabOrder(m_lbGenres, m_btApply);
    setTabOrder(m_btApply, m_btCancel);

    connect(m_btAdd, &QToolButton::clicked, this, &TfmGenres::btAddClick);
    connect(m_btDel, &QToolButton::clicked, this, &TfmGenres::btDelClick);
    connect(m_btUp, &QToolButton::clicked, this, &TfmGenres::btUpClick);
    connect(m_btDown, &QToolButton::clicked, this, &TfmGenres::btDownClick);
    connect(m_btApply, &QPushButton::clicked, this, &TfmGenres::btApplyClick);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmGenres::reject);
    connect(m_lbAllGenres, &QListWidget::itemDoubleClicked, this, &TfmGenres::btAddClick);
    connect(m_lbGenres, &QListWidget::itemDoubleClicked, this, &TfmGenres::btDelClick);
    m_lbAllGenres->enterPressed = [this] { btAddClick(); };
    m_lbGenres->enterPressed = [this] { btDelClick(); };
    // Focus decides which list Up and Down reorder. Clicking those buttons does not change it,
    // since only the lists report focus.
    m_lbAllGenres->entered = [this] { m_activeList = m_lbAllGenres; };
    m_lbGenres->entered = [this] { m_activeList = m_lbGenres; };
    for (TGenreList* list : {m_lbAllGenres, m_lbGenres}) {
        list->accepts = [this](const QMimeData* data) { return dragSource(data) != nullptr; };
        // Each callback captures its own list, so listDropped knows the drop target.
        list->dropped = [this, list](const QMimeData* data) { listDropped(list, data); };
    }

    // Placement is restored once, at construction, not on each show.
    restorePlacement();
}

QListWidget* TfmGenres::lbAllGenres() const
{
    return m_lbAllGenres;
}

QListWidget* TfmGenres::lbGenres() const
{
    return m_lbGenres;
}

QListWidget* TfmGenres::ActiveList() const
{
    return m_activeList;
}

// --- filling ----------------------------------------------------------------------------------------

void TfmGenres::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown by the program, not given back by the desktop after being minimized.
    if (!event->spontaneous())
        FormShow();
}

void TfmGenres::FormShow()
{
    // Every show starts over: Up and Down return to the left list and both lists are rebuilt, so
    // moves made during an earlier cancelled showing are gone.
    m_activeList = m_lbAllGenres;
    FillAllGenres();
    LoadMovieGenres();
    m_lbAllGenres->setFocus(Qt::OtherFocusReason);
}

void TfmGenres::FillAllGenres()
{
    // Both lists are emptied, so LoadMovieGenres starts with the full table on the left and
    // nothing on the right.
    m_lbAllGenres->clear();
    m_lbGenres->clear();
    m_lbAllGenres->addItems(m_dm.tbJanre->columnValues(QStringLiteral("Name")));
}

void TfmGenres::LoadMovieGenres()
{
    // Known genres move across in SourceGenres order, which sets the order on the right. A name
    // given twice moves the first time; the second time it is no longer on the left, is found on
    // the right and is skipped.
    for (const QString& name : SplitGenres(SourceGenres)) {
        const int found = FindGenre(texts(m_lbAllGenres), name);
        if (found >= 0) {
            selectRow(m_lbAllGenres, found);
            btAddClick();
            continue;
        }
        // A genre the list no longer has (renamed or deleted there) stays the movie's, shown as such,
        // until the user takes it away; a repeated one is kept once.
        if (name.trimmed().isEmpty() || FindGenre(texts(m_lbGenres), name) >= 0)
            continue;
        auto* item = new QListWidgetItem(name);
        item->setData(kNotInList, true);
        m_lbGenres->addItem(item);
    }
    markNotInList(m_lbGenres);
}

// --- moving -----------------------------------------------------------------------------------------

void TfmGenres::moveSelected(QListWidget* from, QListWidget* to)
{
    const int row = selectedRow(from);
    if (row < 0)
        return;
    // The item itself goes, with its mark of a genre the list does not hold.
    to->addItem(from->takeItem(row));
    // Reselecting the same row picks the item that slid up into it, so pressing Add again moves
    // the next genre.
    selectRow(from, row);
}

void TfmGenres::exchange(QListWidget* list, int step)
{
    const int row = selectedRow(list);
    // Moves one step within bounds only: row 0 with step -1 gives -1 and nothing happens, and the
    // same holds when nothing is selected.
    const int to = row + step;
    if (row < 0 || to < 0 || to >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(row);
    // After takeItem the list is one shorter, so inserting at to puts the item at index to. For
    // example, row 1 moved down lands at 2, and the old row 2 is now at 1.
    list->insertItem(to, item);
    selectRow(list, to);
}

void TfmGenres::btAddClick()
{
    moveSelected(m_lbAllGenres, m_lbGenres);
}

void TfmGenres::btDelClick()
{
    moveSelected(m_lbGenres, m_lbAllGenres);
}

void TfmGenres::btUpClick()
{
    // Works on the list that last had the focus, so the left list can be reordered too.
    exchange(m_activeList, -1);
}

void TfmGenres::btDownClick()
{
    exchange(m_activeList, 1);
}

QListWidget* TfmGenres::dragSource(const QMimeData* data) const
{
    // A drag is accepted only when its payload names this process and one of the two lists;
    // anything else gives null.
    if (!data || !data->hasFormat(kDragFormat))
        return nullptr;
    const QList<QByteArray> parts = data->data(kDragFormat).split(':');
    if (parts.size() != 2 || parts[0] != QByteArray::number(QCoreApplication::applicationPid()))
        return nullptr;
    const QString name = QString::fromUtf8(parts[1]);
    for (QListWidget* list : {static_cast<QListWidget*>(m_lbAllGenres), static_cast<QListWidget*>(m_lbGenres)})
        if (list->objectName() == name)
            return list;
    return nullptr;
}

void TfmGenres::listDropped(QListWidget* target, const QMimeData* data)
{
    QListWidget* source = dragSource(data);
    // A genre dropped back on its own list stays where it was.
    if (source == m_lbAllGenres && target == m_lbGenres)
        btAddClick();
    else if (source == m_lbGenres && target == m_lbAllGenres)
        btDelClick();
}

// --- closing ----------------------------------------------------------------------------------------

void TfmGenres::btApplyClick()
{
    // Genres are joined in the order they show on the right.
    QStringList names;
    for (int row = 0; row < m_lbGenres->count(); ++row)
        names << m_lbGenres->item(row)->text();
    const QString text = JoinGenres(names);
    // Too long for the movie: the message says so and the window stays with everything in it.
    if (!runCommand(this, [&] { CheckGenresText(text); }))
        return;
    // ResultGenres is set only after the check has passed.
    ResultGenres = text;
    accept();
}

void TfmGenres::done(int result)
{
    // Every close, by OK, Cancel or Escape, passes through done(), so the placement is saved each
    // time.
    savePlacement();
    QDialog::done(result);
}

// --- layout and placement ---------------------------------------------------------------------------

// Each list takes half of the width less 21 pixels; the picture buttons stand in the column between,
// two at the top and two at the foot of the lists. "OK" and "Cancel" stand at the bottom right.
void TfmGenres::arrange()
{
    const int width = this->width();
    const int height = this->height();
    const int margin = designedPx(this, 8);
    const int gap = designedPx(this, 4);
    const int listWidth = width / 2 - designedPx(this, 21);

    // Both buttons share one size: at least 75 by 25 designed pixels, and wide enough for either
    // text.
    const QSize buttonSize = m_btApply->sizeHint()
                                 .expandedTo(QSize(designedPx(this, 75), designedPx(this, 25)))
                                 .expandedTo(m_btCancel->sizeHint());
    const int buttonTop = height - margin - buttonSize.height();
    m_btCancel->setGeometry(width - margin - buttonSize.width(), buttonTop, buttonSize.width(), buttonSize.height());
    m_btApply->setGeometry(m_btCancel->x() - gap - buttonSize.width(), buttonTop, buttonSize.width(),
                           buttonSize.height());

    const int captionHeight = qMax(m_lbAllGenresCaption->sizeHint().height(), m_lbGenresCaption->sizeHint().height());
    const int listTop = gap + captionHeight + gap / 2;
    // Clamped at 0, so a window too short for the buttons gives the lists zero height instead of a
    // negative one.
    const int listHeight = qMax(0, buttonTop - margin - listTop);
    const int rightLeft = width - listWidth;
    m_lbAllGenresCaption->setGeometry(gap, gap, qMax(0, listWidth - gap), captionHeight);
    m_lbGenresCaption->setGeometry(rightLeft + gap, gap, qMax(0, listWidth - gap), captionHeight);
    m_lbAllGenres->setGeometry(0, listTop, listWidth, listHeight);
    m_lbGenres->setGeometry(rightLeft, listTop, listWidth, listHeight);

    // column is the gap between the lists. If designedPx returns values unchanged, a width of 403
    // gives listWidth 180, rightLeft 223, column 43, side min(39, 30) = 30 and x = 180 + 6 = 186.
    const int column = rightLeft - listWidth;
    const int side = qMax(0, qMin(column - gap, designedPx(this, 30)));
    const int x = listWidth + (column - side) / 2;
    m_btAdd->setGeometry(x, listTop, side, side);
    m_btDel->setGeometry(x, listTop + side + gap, side, side);
    // Down sits at the foot of the lists, and Up one button and one gap above it.
    m_btDown->setGeometry(x, listTop + listHeight - side, side, side);
    m_btUp->setGeometry(x, listTop + listHeight - 2 * side - gap, side, side);
}

void TfmGenres::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout manager is used, so every resize places the widgets again.
    arrange();
}

void TfmGenres::restorePlacement()
{
    // The minimum and default sizes apply first, so a missing or rejected placement still leaves a
    // sized window.
    setMinimumSize(designedPx(this, 350), designedPx(this, 300));
    resize(designedPx(this, 403), designedPx(this, 389));
    const auto placement = m_dm.settings().readPlacement(kSection);
    // The saved normal rectangle is used only when it exists and shouldApplyGeometry accepts it
    // for the current screen's dpi. Otherwise the window is centred on its owner's window, or else
    // on the primary screen.
    if (placement && placement->normalRect && TSettings::shouldApplyGeometry(*placement, screenDpi(this))) {
        setGeometry(*placement->normalRect);
    } else if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        move(owner->geometry().center() - rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Maximizing is added after the normal rectangle is set, so leaving the maximized state
    // returns to that rectangle.
    if (placement && placement->showCmd == WindowPlacement::ShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmGenres::savePlacement()
{
    WindowPlacement p;
    p.showCmd = isMaximized() ? WindowPlacement::ShowMaximized : WindowPlacement::ShowNormal;
    p.pixelsPerInch = screenDpi(this);
    // A maximized window saves its normal geometry, so the next restore gets the unmaximized size.
    p.normalRect = isMaximized() ? normalGeometry() : geometry();
    m_dm.settings().writePlacement(kSection, p);
}

void TfmGenres::changeEvent(QEvent* event)
{
    // Captions, the not-in-list hint and the layout all depend on the language, since the new
    // texts change width.
    if (event->type() == QEvent::LanguageChange) {
        m_captions.apply();
        markNotInList(m_lbAllGenres);
        markNotInList(m_lbGenres);
        arrange();
    }
    QDialog::changeEvent(event);
}

} // namespace reelnook
