/*
 * Builds four roll-out filter panels (alphabet and substring, numeric, genre, mark) that only hold
 * the user's choice; a rolled-out panel means its filter is on. state() reads all four panels into
 * a TMoviesFilterState. Clicks report filterChanged at once, while typing in the search box or the
 * number box restarts a one-second single-shot timer that reports it later, so each keystroke does
 * not refilter. The letter buttons and the substring button share an exclusive group: a letter
 * sets m_filterLetter and empties the search box, and typing clears the letter and checks
 * substring again.
 */
#include "app/browse/moviesfilters.h"

#include "app/rolloutpanel.h"
#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// Titles of rolled-in panels are orange and those of rolled-out panels blue; showPanelState picks
// between them.
const QColor kRolledIn(221, 96, 16);
const QColor kRolledOut(Qt::blue);

// The letter buttons in their order and colours: digits, Russian, Latin and Ukrainian capitals.
struct LetterRun
{
    QString letters;
    QColor colour;
};

QList<LetterRun> letterRuns()
{
    // The runs hold 10, 30, 26 and 3 letters, so there are 69 buttons laid out in rows of ten,
    // which take 7 rows.
    return {{QStringLiteral("1234567890"), QColor(255, 0, 0)},
            {QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ"), QColor(0, 0, 255)},
            {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QColor(0, 128, 0)},
            {QStringLiteral("ІЇЄ"), QColor(128, 0, 128)}};
}

// The index in these two arrays becomes the button id, which state() turns into SearchField or
// NumericField.
const char* const kSearchFields[] = {TRN("Title"),     TRN("Original title"), TRN("Production"), TRN("Director"),
                                     TRN("Actors"),    TRN("Directory"),      TRN("Filename")};
const char* const kNumericFields[] = {TRN("Year"),          TRN("Size"),          TRN("Rating"),
                                      TRN("Video Bitrate"), TRN("Audio Bitrate"), TRN("Audio Tracks")};
// Each pair is an object name and a caption; comparisonButton and state() find a button by its
// caption.
const char* const kComparisons[][2] = {{"rbLess", "<"},    {"rbMore", ">"},      {"rbEqu", "="},
                                       {"rbNotEqu", "<>"}, {"rbMoreEqu", ">="}, {"rbLessEqu", "<="}};

} // namespace

TMoviesFilters::TMoviesFilters(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paFilterPanels"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Each start() restarts the one second, so only a pause of one second after the last change
    // reports it.
    m_timer->setInterval(1000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TMoviesFilters::filterChanged);

    createAlphaPanel(makePanel(Alpha, "paFilterAlpha", TRN("Alphabetical filter"))->body());
    createNumberPanel(makePanel(Number, "paFilterNumber", TRN("Numeric filter"))->body());
    createGenresPanel(makePanel(Genres, "paFilterGenres", TRN("Genres filter"))->body());
    createMarkPanel(makePanel(Mark, "paFilterMark", TRN("Filter on a mark"))->body());
    // The panels are added to the layout in m_panels order.
    for (TRollOutPanel* p : m_panels)
        layout->addWidget(p);

    m_captions.apply();
    // As wide as the widest panel rolled out, so that rolling one out moves nothing sideways.
    setMinimumWidth(minimumSizeHint().width());
    // Every panel starts rolled in, so every filter starts off and every title is orange.
    rollInAll();
}

TRollOutPanel* TMoviesFilters::makePanel(Panel p, const char* name, const char* title)
{
    auto* panel = new TRollOutPanel(QLatin1String(name), this);
    m_panels[p] = panel;
    m_captions.add(title, [panel](const QString& t) { panel->setTitle(t); });
    // Rolling a panel out or in switches its filter on or off, so the title is recoloured and the
    // new state passed on.
    connect(panel, &TRollOutPanel::toggled, this, [this, p](bool rolledOut) {
        showPanelState(p);
        emit panelToggled(rolledOut);
    });
    return panel;
}

void TMoviesFilters::showPanelState(Panel p)
{
    m_panels[p]->setTitleColor(m_panels[p]->isRolledOut() ? kRolledOut : kRolledIn);
}

bool TMoviesFilters::isOn(Panel p) const
{
    return m_panels[p]->isRolledOut();
}

void TMoviesFilters::rollInAll()
{
    // After this, isOn() is false for every panel.
    for (Panel p : {Genres, Alpha, Number, Mark}) {
        m_panels[p]->setRolledOut(false);
        showPanelState(p);
    }
}

QWidget* TMoviesFilters::createAlphaPanel(QWidget* body)
{
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);

    auto* gbAlpha = new QGroupBox(body);
    gbAlpha->setObjectName(QStringLiteral("gbAlpha"));
    m_captions.add(TRN("Alphabet"), [gbAlpha](const QString& t) { gbAlpha->setTitle(t); });
    m_letterGroup = new QButtonGroup(this);
    m_letterGroup->setExclusive(true);
    const int cell = designedPx(this, 18);
    int i = 0;
    for (const LetterRun& run : letterRuns()) {
        for (const QChar c : run.letters) {
            auto* b = new QToolButton(gbAlpha);
            b->setObjectName(QStringLiteral("btLetter%1").arg(i));
            b->setText(QString(c));
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            // The buttons are placed by hand: x is 4 plus cell times the column (i % 10), and y is
            // 18 plus cell times the row (i / 10). For example, i = 68 lands in column 8, row 6.
            b->setGeometry(designedPx(this, 4) + cell * (i % 10), designedPx(this, 18) + cell * (i / 10), cell, cell);
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, run.colour);
            b->setPalette(p);
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            m_letterGroup->addButton(b);
            connect(b, &QToolButton::clicked, this, [this, b] { AlphabetButtonClick(b); });
            m_letters << b;
            ++i;
        }
    }
    // The size is 10 cells plus 8 wide and 7 rows plus 22 high, which holds all 69 buttons with
    // the title room above.
    gbAlpha->setFixedSize(designedPx(this, 8) + cell * 10, designedPx(this, 22) + cell * 7);
    left->addWidget(gbAlpha);

    m_btFilterSubString = new QToolButton(body);
    m_btFilterSubString->setObjectName(QStringLiteral("btFilterSubString"));
    m_btFilterSubString->setCheckable(true);
    // Substring starts checked, so no letter is chosen at first.
    m_btFilterSubString->setChecked(true);
    m_btFilterSubString->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_captions.add(TRN("Substring filter"), [this](const QString& t) { m_btFilterSubString->setText(t); });
    // Sharing the exclusive group, checking a letter unchecks substring, and checking substring
    // unchecks the letter.
    m_letterGroup->addButton(m_btFilterSubString);
    // Clicking substring drops the letter, so the search text becomes the filter.
    connect(m_btFilterSubString, &QToolButton::clicked, this, [this] {
        m_filterLetter.clear();
        emit filterChanged();
    });
    left->addWidget(m_btFilterSubString);

    m_edFind = new QLineEdit(body);
    m_edFind->setObjectName(QStringLiteral("edFind"));
    // The event filter below keeps bracket keys out of the box.
    m_edFind->installEventFilter(this);
    connect(m_edFind, &QLineEdit::textChanged, this, &TMoviesFilters::edFindChange);
    left->addWidget(m_edFind);
    left->addStretch(1);
    layout->addLayout(left);

    auto* rgChooseField = new QGroupBox(body);
    rgChooseField->setObjectName(QStringLiteral("rgChooseField"));
    m_captions.add(TRN("Field"), [rgChooseField](const QString& t) { rgChooseField->setTitle(t); });
    auto* fields = new QVBoxLayout(rgChooseField);
    fields->setSpacing(1);
    m_rgChooseField = new QButtonGroup(this);
    for (int f = 0; f < int(std::size(kSearchFields)); ++f) {
        auto* r = new QRadioButton(rgChooseField);
        m_captions.add(kSearchFields[f], [r](const QString& t) { r->setText(t); });
        m_rgChooseField->addButton(r, f);
        fields->addWidget(r);
    }
    fields->addStretch(1);
    // The first field starts checked, so checkedId() gives 0 rather than -1.
    m_rgChooseField->button(0)->setChecked(true);
    connect(m_rgChooseField, &QButtonGroup::idClicked, this, &TMoviesFilters::filterChanged);
    layout->addWidget(rgChooseField, 1);
    return body;
}

void TMoviesFilters::createNumberPanel(QWidget* body)
{
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* rgNumber = new QGroupBox(body);
    rgNumber->setObjectName(QStringLiteral("rgNumber"));
    m_captions.add(TRN("Field"), [rgNumber](const QString& t) { rgNumber->setTitle(t); });
    auto* grid = new QGridLayout(rgNumber);
    grid->setVerticalSpacing(1);
    m_rgNumber = new QButtonGroup(this);
    for (int f = 0; f < int(std::size(kNumericFields)); ++f) {
        auto* r = new QRadioButton(rgNumber);
        m_captions.add(kNumericFields[f], [r](const QString& t) { r->setText(t); });
        m_rgNumber->addButton(r, f);
        // Two columns, filled down first.
        grid->addWidget(r, f % 3, f / 3);
    }
    m_rgNumber->button(0)->setChecked(true);
    connect(m_rgNumber, &QButtonGroup::idClicked, this, &TMoviesFilters::filterChanged);
    layout->addWidget(rgNumber);

    auto* row = new QHBoxLayout;
    m_comparisons = new QButtonGroup(this);
    for (const auto& c : kComparisons) {
        auto* r = new QRadioButton(QLatin1String(c[1]), body);
        r->setObjectName(QLatin1String(c[0]));
        m_comparisons->addButton(r);
        row->addWidget(r);
    }
    // "=" is the starting comparison.
    comparisonButton(QStringLiteral("="))->setChecked(true);
    connect(m_comparisons, &QButtonGroup::buttonClicked, this, &TMoviesFilters::filterChanged);
    m_edNumber = new QSpinBox(body);
    m_edNumber->setObjectName(QStringLiteral("edNumber"));
    // The range is -99 to 9999; the box starts at 0.
    m_edNumber->setRange(-99, 9999);
    m_edNumber->setValue(0);
    // The box always holds a number: a text it cannot read goes back to the last number on leaving it.
    m_edNumber->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_edNumber->setKeyboardTracking(true);
    // With keyboard tracking, every digit changes the value, and each change only restarts the
    // timer; typing "2010" reports once, a second after the last digit.
    connect(m_edNumber, &QSpinBox::valueChanged, this, [this] { m_timer->start(); });
    row->addWidget(m_edNumber, 1);
    layout->addLayout(row);
}

void TMoviesFilters::createGenresPanel(QWidget* body)
{
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_cbJanre = new QComboBox(body);
    m_cbJanre->setObjectName(QStringLiteral("cbJanre"));
    // A list pop-up of at most 20 rows under any style (a style's menu-like pop-up shows every entry).
    m_cbJanre->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_cbJanre->setMaxVisibleItems(20);
    m_acSortJanre = new QAction(this);
    m_acSortJanre->setObjectName(QStringLiteral("acSortJanre"));
    m_captions.add(TRN("Sort"), [this](const QString& t) { m_acSortJanre->setText(t); });
    connect(m_acSortJanre, &QAction::triggered, this, &TMoviesFilters::filterChanged);
    // Choosing a genre triggers the sort action, which emits filterChanged, and then emits
    // genreChosen; setGenres blocks this while it refills the list.
    connect(m_cbJanre, &QComboBox::currentIndexChanged, this, [this] {
        m_acSortJanre->trigger();
        emit genreChosen();
    });
    layout->addWidget(m_cbJanre, 1);
    m_chExclus = new QCheckBox(body);
    m_chExclus->setObjectName(QStringLiteral("chExclus"));
    m_captions.add(TRN("Exclusion"), [this](const QString& t) { m_chExclus->setText(t); });
    connect(m_chExclus, &QCheckBox::clicked, this, &TMoviesFilters::filterChanged);
    layout->addWidget(m_chExclus);
}

void TMoviesFilters::createMarkPanel(QWidget* body)
{
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_chMarked = new QCheckBox(body);
    m_chMarked->setObjectName(QStringLiteral("chMarked"));
    m_chMarked->setChecked(true);
    m_captions.add(TRN("Marked"), [this](const QString& t) { m_chMarked->setText(t); });
    connect(m_chMarked, &QCheckBox::clicked, this, &TMoviesFilters::filterChanged);
    layout->addWidget(m_chMarked);
    layout->addStretch(1);
}

void TMoviesFilters::setGenres(const QStringList& names)
{
    QSignalBlocker block(m_cbJanre);
    m_cbJanre->clear();
    m_cbJanre->addItems(names);
    // An empty list gets index -1, so genre() gives an empty text.
    m_cbJanre->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void TMoviesFilters::AlphabetButtonClick(QToolButton* button)
{
    // The button's text is its letter, and it becomes the letter filter.
    m_filterLetter = button->text();
    // Emptying the search box here is no change of the search text: the letter stays the filter.
    m_clearingFind = true;
    m_edFind->clear();
    m_clearingFind = false;
    emit filterChanged();
}

void TMoviesFilters::edFindChange()
{
    // Skips the change made by AlphabetButtonClick's clear, so the letter stays the filter and the
    // timer is not started.
    if (m_clearingFind)
        return;
    // Pasted text loses its brackets too; setting the text again comes back here.
    QString text = m_edFind->text();
    if (text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']'))) {
        text.remove(QLatin1Char('['));
        text.remove(QLatin1Char(']'));
        m_edFind->setText(text);
        return;
    }
    // Typing switches to substring mode; the exclusive group unchecks any letter, and the timer
    // reports the change later.
    m_btFilterSubString->setChecked(true);
    m_filterLetter.clear();
    m_timer->start();
}

bool TMoviesFilters::eventFilter(QObject* watched, QEvent* event)
{
    // "[" and "]" are never taken into the search text.
    if (watched == m_edFind && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Returning true swallows the key press, so the bracket never reaches the box.
        if (text == QLatin1String("[") || text == QLatin1String("]"))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

TMoviesFilterState TMoviesFilters::state() const
{
    TMoviesFilterState st;
    st.alphaOn = isOn(Alpha);
    st.numberOn = isOn(Number);
    st.genresOn = isOn(Genres);
    st.markOn = isOn(Mark);
    st.FilterLetter = m_filterLetter;
    st.findText = findText();
    // qMax turns -1 (no button checked) into the first field.
    st.searchField = SearchField(qMax(0, searchField()));
    st.numericField = NumericField(qMax(0, numericField()));
    // ">" unless another comparison button is checked.
    st.comparison = Comparison::More;
    // The caption of the checked button is matched against each comparison's text; ">" is missing
    // from the list because it is already the default.
    for (Comparison c : {Comparison::Less, Comparison::Equal, Comparison::NotEqual, Comparison::MoreEqual,
                         Comparison::LessEqual})
        if (comparison() == ComparisonText(c))
            st.comparison = c;
    // The spin box keeps its value inside -99 to 9999.
    st.number = m_edNumber->value();
    st.genre = genre();
    st.exclusion = exclusion();
    st.marked = marked();
    return st;
}

QString TMoviesFilters::findText() const
{
    return m_edFind->text();
}

int TMoviesFilters::searchField() const
{
    return m_rgChooseField->checkedId();
}

int TMoviesFilters::numericField() const
{
    return m_rgNumber->checkedId();
}

QString TMoviesFilters::comparison() const
{
    QAbstractButton* b = m_comparisons->checkedButton();
    // ">" is returned when nothing is checked, the same default state() uses.
    return b ? b->text() : QStringLiteral(">");
}

QString TMoviesFilters::numberText() const
{
    return QString::number(m_edNumber->value());
}

QString TMoviesFilters::genre() const
{
    return m_cbJanre->currentText();
}

bool TMoviesFilters::exclusion() const
{
    return m_chExclus->isChecked();
}

bool TMoviesFilters::marked() const
{
    return m_chMarked->isChecked();
}

QAbstractButton* TMoviesFilters::fieldChoice(int i) const
{
    return m_rgChooseField->button(i);
}

QAbstractButton* TMoviesFilters::numberChoice(int i) const
{
    return m_rgNumber->button(i);
}

QRadioButton* TMoviesFilters::comparisonButton(const QString& caption) const
{
    // Buttons are found by caption; the cast holds because only radio buttons are added to
    // m_comparisons, and nullptr means no caption matched.
    for (QAbstractButton* b : m_comparisons->buttons())
        if (b->text() == caption)
            return static_cast<QRadioButton*>(b);
    return nullptr;
}

void TMoviesFilters::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QWidget::changeEvent(event);
}

} // namespace reelnook
