/*
 * Builds the movie part of the disk page: a grid of the current disk's movies above a tab widget
 * whose Information, Description and Picture tabs edit the current row of dm.tbMovies through
 * data-bound controls. The constructor wires the grid, the info commands and the picture commands
 * to the data set's signals, so the picture and enabled state follow every change of row, state or
 * reset. Failures are not shown here but passed on through errorOccurred, mostly via run. The
 * Information tab moves its three groups between one and two columns as its viewport resizes.
 * Focus changes decide which data source is announced through dataSourceFocused.
 */
#include "app/moviepanel.h"

#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/lists/fmgenre.h"
#include "app/media/getinfoavi.h"
#include "app/webinfo/fmfetchall.h"
#include "app/webinfo/getinfonet.h"
#include "app/media/picturebox.h"
#include "app/media/picturecommands.h"
#include "app/messages.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QColor kMarkedColor(166, 202, 240);

// Matches Ctrl+Return and Ctrl+Enter from the keypad: KeypadModifier is masked out so the keypad
// key counts, but any further modifier such as Shift makes the test fail.
bool isCtrlEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

TMoviePanel::TMoviePanel(TdmSource& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("paMovies"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("spMovies"));
    split->setChildrenCollapsible(false);

    m_grMovies = new DBGrid(QStringLiteral("grMovies"), split);
    m_grMovies->bind(dm.tbMovies, {{QStringLiteral("NameMain"), TRN("Title"), 253},
                                   {QStringLiteral("Genres"), TRN("Genres"), 183, true, {}, true}});
    // Every cell asks movieBackground for its colour, so a marked movie is highlighted across its
    // row.
    m_grMovies->dataModel()->background = [this](int row, int column) { return movieBackground(row, column); };
    connect(m_grMovies, &DBGrid::titleClicked, this, &TMoviePanel::grMoviesTitleClick);
    // The genres are chosen in the genre picker: the "..." button of the cell, or Enter on it.
    connect(m_grMovies, &DBGrid::editButtonClicked, this, [this](const QString& field) {
        if (field == QLatin1String("Genres"))
            grMoviesEditButtonClick();
    });
    // Enter on the Genres cell opens the picker and sets handled to tell the grid the key was
    // taken; Enter on other fields is left to the grid.
    connect(m_grMovies, &DBGrid::enterPressed, this, [this](const QString& field, bool& handled) {
        if (field != QLatin1String("Genres"))
            return;
        handled = true;
        grMoviesEditButtonClick();
    });
    connect(m_grMovies, &DBGrid::errorOccurred, this, &TMoviePanel::errorOccurred);

    m_pcFilms = new QTabWidget(split);
    m_pcFilms->setObjectName(QStringLiteral("pcFilms"));
    // The editor scrolls; the movies of the disk above it keep room for five rows at the default size.
    m_pcFilms->setMinimumHeight(200);
    m_tsInformation = createInformationTab();
    m_getInfo = new TGetInfoAvi(dm, this);
    m_getInfo->disksPageShown = [this] { return m_disksPageShown; };
    // m_technicalButtons is created by createTechnicalGroup, called from createInformationTab
    // above, so the tab must be built before these buttons are added.
    m_technicalButtons->addStretch(1);
    m_technicalButtons->addWidget(m_getInfo->btGetInfoAvi());
    connect(m_getInfo, &TGetInfoAvi::errorOccurred, this, &TMoviePanel::errorOccurred);
    m_getInfoNet = new TGetInfoNet(dm, this);
    m_getInfoNet->disksPageShown = [this] { return m_disksPageShown; };
    // The network and fetch-all commands get no buttons of their own; their actions are handed to
    // m_getInfo with addCommand.
    m_getInfo->addCommand(m_getInfoNet->acGetInfoNet());
    connect(m_getInfoNet, &TGetInfoNet::errorOccurred, this, &TMoviePanel::errorOccurred);
    connect(m_getInfoNet, &TGetInfoNet::movieChanged, this, &TMoviePanel::updatePicture);
    m_fetchAll = new TFetchAllCommand(dm, this);
    m_getInfo->addCommand(m_fetchAll->acFetchAll());
    connect(m_fetchAll, &TFetchAllCommand::errorOccurred, this, &TMoviePanel::errorOccurred);
    connect(m_fetchAll, &TFetchAllCommand::moviesChanged, this, &TMoviePanel::updatePicture);
    // Tabs are added with empty text; the captions registered in m_captions are applied by
    // retranslate at the end of the constructor and on each language change.
    m_pcFilms->addTab(m_tsInformation, QString());
    m_captions.add(TRN("Information"), [this](const QString& t) { m_pcFilms->setTabText(m_pcFilms->indexOf(m_tsInformation), t); });

    m_tsDescription = new QWidget;
    m_tsDescription->setObjectName(QStringLiteral("tsDescription"));
    auto* descLayout = new QVBoxLayout(m_tsDescription);
    descLayout->setContentsMargins(4, 4, 4, 4);
    m_dmInfo = new TDBMemo(QStringLiteral("dmInfo"), dm.tbMovies, QStringLiteral("Info"), m_tsDescription);
    addLink(m_dmInfo->link());
    descLayout->addWidget(m_dmInfo);
    m_pcFilms->addTab(m_tsDescription, QString());
    m_captions.add(TRN("Description"), [this](const QString& t) { m_pcFilms->setTabText(m_pcFilms->indexOf(m_tsDescription), t); });
    // Switching tabs loads or unloads the memo through updateDescription.
    connect(m_pcFilms, &QTabWidget::currentChanged, this, &TMoviePanel::updateDescription);

    m_tsPicture = createPictureTab();
    m_pcFilms->addTab(m_tsPicture, QString());
    m_captions.add(TRN("Picture"), [this](const QString& t) { m_pcFilms->setTabText(m_pcFilms->indexOf(m_tsPicture), t); });
    connect(m_pcFilms, &QTabWidget::currentChanged, this, &TMoviePanel::updatePicture);
    // The picture follows the current movie through four signals: another row becoming current, a
    // changed row, a reset of the set and a change of its editing state.
    connect(dm.tbMovies, &TDataSet::currentChanged, this, &TMoviePanel::updatePicture);
    connect(dm.tbMovies, &TDataSet::rowChanged, this, &TMoviePanel::updatePicture);
    connect(dm.tbMovies, &TDataSet::reset, this, &TMoviePanel::updatePicture);
    connect(dm.tbMovies, &TDataSet::stateChanged, this, &TMoviePanel::updatePicture);

    split->addWidget(m_grMovies);
    split->addWidget(m_pcFilms);
    // Only the grid grows with the splitter; the tabs keep their height.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layout->addWidget(split);

    // Focus is watched application-wide because the focused widget can be any child of the movie
    // grid, the roles grid or the tabs.
    connect(qApp, &QApplication::focusChanged, this, &TMoviePanel::appFocusChanged);
    connect(dm.tbMovies, &TDataSet::stateChanged, this, &TMoviePanel::updateEnabled);
    connect(&dm, &TdmSource::OnCompanyChanged, this, &TMoviePanel::RefillCompanyList);
    connect(&dm, &TdmSource::OnProducerChanged, this, &TMoviePanel::RefillProducerList);

    // Captions come first, so fitInformationWidth measures translated labels; then the unsorted
    // state, enabled controls, memo and picture are set for whatever the data set shows at start.
    retranslate();
    resetSort();
    updateEnabled();
    updateDescription();
    updatePicture();
}

// --- building ---------------------------------------------------------------------------------------

void TMoviePanel::addLink(TDBFieldLink* link)
{
    connect(link, &TDBFieldLink::errorOccurred, this, &TMoviePanel::errorOccurred);
}

QLabel* TMoviePanel::addLabel(const char* text, QWidget* buddy)
{
    // The label is created in the buddy's parent, so the buddy must already have one. It is named
    // after the buddy with the first two characters replaced by lb: deYearCreate gives
    // lbYearCreate.
    auto* label = new QLabel(buddy->parentWidget());
    label->setObjectName(QStringLiteral("lb") + buddy->objectName().mid(2));
    label->setBuddy(buddy);
    m_captions.text(label, text);
    // A refused value names its field as the editor shows it.
    if (auto* link = buddy->findChild<TDBFieldLink*>(QString(), Qt::FindDirectChildrenOnly))
        link->dataSet()->setFieldLabel(link->field(), text);
    return label;
}

QWidget* TMoviePanel::createInformationTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInformation"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The groups sit in a resizable scroll area; the viewport's resizes and the content's layout
    // requests reach eventFilter.
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("sbInformation"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("paInformation"));
    m_groups = new QGridLayout(content);
    m_groups->setContentsMargins(6, 6, 6, 6);
    m_gbGeneral = createGeneralGroup();
    m_gbTechnical = createTechnicalGroup();
    m_gbActors = createActorsGroup();
    // The groups are built without a parent and adopted by the content widget here; arrangeGroups
    // then places them in m_groups.
    for (QGroupBox* g : {m_gbGeneral, m_gbTechnical, m_gbActors})
        g->setParent(content);
    m_scroll->setWidget(content);
    m_scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    pageLayout->addWidget(m_scroll);
    // The first call finds m_groups empty, so its count check lets the groups be placed whatever
    // the width.
    arrangeGroups();
    return page;
}

QGroupBox* TMoviePanel::createGeneralGroup()
{
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("gbGeneral"));
    m_captions.add(TRN("General"), [box](const QString& t) { box->setTitle(t); });
    TDataSet* movies = m_dm.tbMovies;

    auto* deNameAlt = new TDBEdit(QStringLiteral("deNameAlt"), movies, QStringLiteral("NameAlt"), box);
    auto* deYear = new TDBEdit(QStringLiteral("deYearCreate"), movies, QStringLiteral("YearCreate"), box);
    m_dcCompany = new TDBComboBox(QStringLiteral("dcCompany"), movies, QStringLiteral("Company"), box);
    m_dcProducer = new TDBComboBox(QStringLiteral("dcProducer"), movies, QStringLiteral("Producer"), box);
    auto* seRating = new TDBSpinBox(QStringLiteral("seRating"), movies, QStringLiteral("Rating"), box);
    // The rating may be negative as well as positive, down to -99.
    seRating->setRange(-99, 99);
    auto* chMark = new TDBCheckBox(QStringLiteral("chMark"), movies, QStringLiteral("Mark"), box);
    m_captions.add(TRN("Marking"), [chMark](const QString& t) { chMark->setText(t); });

    // Seven digits plus 12 pixels of margin. The year box is fixed to this width, while the rating
    // box may grow from it.
    const int numberWidth = deYear->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12;
    deYear->setFixedWidth(numberWidth);
    seRating->setMinimumWidth(numberWidth);

    auto* grid = new QGridLayout(box);
    // Text fields span columns 1 to 3, and column 3 alone stretches, so the year and rating boxes
    // stay narrow and the mark box sits beside the rating.
    grid->addWidget(addLabel(TRN("Original title"), deNameAlt), 0, 0);
    grid->addWidget(deNameAlt, 0, 1, 1, 3);
    grid->addWidget(addLabel(TRN("Year"), deYear), 1, 0);
    grid->addWidget(deYear, 1, 1);
    grid->addWidget(addLabel(TRN("Production"), m_dcCompany), 2, 0);
    grid->addWidget(m_dcCompany, 2, 1, 1, 3);
    grid->addWidget(addLabel(TRN("Director"), m_dcProducer), 3, 0);
    grid->addWidget(m_dcProducer, 3, 1, 1, 3);
    grid->addWidget(addLabel(TRN("Rating"), seRating), 4, 0);
    grid->addWidget(seRating, 4, 1);
    grid->addWidget(chMark, 4, 2);
    grid->setColumnStretch(3, 1);

    for (TDBFieldLink* l : {deNameAlt->link(), deYear->link(), m_dcCompany->link(), m_dcProducer->link(),
                            seRating->link(), chMark->link()})
        addLink(l);
    return box;
}

QGroupBox* TMoviePanel::createTechnicalGroup()
{
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("gbTechnical"));
    m_captions.add(TRN("Technical"), [box](const QString& t) { box->setTitle(t); });
    TDataSet* movies = m_dm.tbMovies;
    QList<QWidget*> controls;
    QList<TDBFieldLink*> links;
    // The helpers collect every control's link, so the final loop connects each one to
    // errorOccurred through addLink.
    auto edit = [&](const char* name, const char* field, QWidget* parent) {
        auto* e = new TDBEdit(QString::fromLatin1(name), movies, QString::fromLatin1(field), parent);
        controls << e;
        links << e->link();
        return e;
    };
    // A lookup stores the field of movies and offers refField of the reference table, for example
    // the Quality column of tbAQuality for QualityAudio.
    auto lookup = [&](const char* name, const char* field, TDataSet* reference, const char* refField,
                      QWidget* parent) {
        auto* c = new TDBLookupCombo(QString::fromLatin1(name), movies, QString::fromLatin1(field), reference,
                                     QString::fromLatin1(refField), parent);
        controls << c;
        links << c->link();
        return c;
    };

    auto* layout = new QVBoxLayout(box);
    auto* files = new QGridLayout;
    auto* dePathFile = edit("dePathFile", "PathFile", box);
    auto* deFileName = edit("deFileName", "FileName", box);
    files->addWidget(addLabel(TRN("Directory"), dePathFile), 0, 0);
    files->addWidget(dePathFile, 0, 1);
    files->addWidget(addLabel(TRN("Filename"), deFileName), 1, 0);
    files->addWidget(deFileName, 1, 1);
    layout->addLayout(files);

    // The audio and the video column.
    auto* columns = new QHBoxLayout;
    m_gbAudio = new QGroupBox(box);
    m_gbAudio->setObjectName(QStringLiteral("gbAudio"));
    m_captions.add(TRN("Audio"), [this](const QString& t) { m_gbAudio->setTitle(t); });
    auto* audio = new QFormLayout(m_gbAudio);
    auto* dcQA = lookup("dcQualityAudio", "QualityAudio", m_dm.tbAQuality, "Quality", m_gbAudio);
    auto* dcCA = lookup("dcCodecAudio", "CodecAudio", m_dm.tbAudio, "Name", m_gbAudio);
    auto* deBA = edit("deBitRateAudio", "BitRateAudio", m_gbAudio);
    auto* deSR = edit("deSamplingRate", "SamplingRate", m_gbAudio);
    auto* deCT = edit("deCountTrack", "CountTrack", m_gbAudio);
    audio->addRow(addLabel(TRN("Quality"), dcQA), dcQA);
    audio->addRow(addLabel(TRN("Codec"), dcCA), dcCA);
    audio->addRow(addLabel(TRN("Bitrate"), deBA), deBA);
    audio->addRow(addLabel(TRN("Sampling Rate"), deSR), deSR);
    audio->addRow(addLabel(TRN("Audio Tracks"), deCT), deCT);

    m_gbVideo = new QGroupBox(box);
    m_gbVideo->setObjectName(QStringLiteral("gbVideo"));
    m_captions.add(TRN("Video"), [this](const QString& t) { m_gbVideo->setTitle(t); });
    auto* video = new QFormLayout(m_gbVideo);
    auto* dcQV = lookup("dcQualityVideo", "QualityVideo", m_dm.tbVQuality, "Quality", m_gbVideo);
    auto* dcCV = lookup("dcCodecVideo", "CodecVideo", m_dm.tbVideo, "Name", m_gbVideo);
    auto* deBV = edit("deBitRateVideo", "BitRateVideo", m_gbVideo);
    auto* deAR = edit("deVideoAspectRatio", "VideoAspectRatio", m_gbVideo);
    auto* deFF = edit("deFormatFilm", "FormatFilm", m_gbVideo);
    // width "x" height, three digits each; a size typed elsewhere that does not fit shows as it is
    deFF->setEditMask(QStringLiteral("999\\x999;_"), QStringLiteral("\\d{3}x\\d{3}"), 10);
    video->addRow(addLabel(TRN("Quality"), dcQV), dcQV);
    video->addRow(addLabel(TRN("Codec"), dcCV), dcCV);
    video->addRow(addLabel(TRN("Bitrate"), deBV), deBV);
    video->addRow(addLabel(TRN("Aspect ratio"), deAR), deAR);
    video->addRow(addLabel(TRN("Resolution"), deFF), deFF);
    for (QFormLayout* f : {audio, video}) {
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        f->setContentsMargins(6, 6, 6, 6);
    }
    // Room for a value however long the labels beside it are in the chosen language.
    const int valueWidth = deBA->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12;
    for (QWidget* e : std::initializer_list<QWidget*>{deBA, deSR, deCT, deBV, deAR, deFF})
        e->setMinimumWidth(valueWidth);
    columns->addWidget(m_gbAudio, 1);
    columns->addWidget(m_gbVideo, 1);
    layout->addLayout(columns);

    // File size and running time, then the place for the group's buttons.
    auto* foot = new QHBoxLayout;
    auto* deFileSize = edit("deFileSize", "FileSize", box);
    auto* deLength = edit("deLengthFilm", "LengthFilm", box);
    // one hour digit, minutes and seconds; longer running times typed elsewhere show as they are
    deLength->setEditMask(QStringLiteral("9:99:99;_"), QStringLiteral("\\d:\\d\\d:\\d\\d"), 8);
    // File size and length are kept between the width of 00:00:00 and that of eleven digits, each
    // plus 12 pixels; the stretch after them pushes the buttons to the right.
    const int shortWidth = deLength->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) + 12;
    const int shortMinimum = deLength->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12;
    for (QWidget* e : {static_cast<QWidget*>(deFileSize), static_cast<QWidget*>(deLength)}) {
        e->setMinimumWidth(shortMinimum);
        e->setMaximumWidth(shortWidth);
    }
    foot->addWidget(addLabel(TRN("File Size (Mb)"), deFileSize));
    foot->addWidget(deFileSize);
    foot->addSpacing(12);
    foot->addWidget(addLabel(TRN("Length"), deLength));
    foot->addWidget(deLength);
    foot->addStretch(1);
    // Left empty here; the constructor fills it with the Get info button.
    m_technicalButtons = new QHBoxLayout;
    m_technicalButtons->setObjectName(QStringLiteral("laTechnicalButtons"));
    foot->addLayout(m_technicalButtons);
    layout->addLayout(foot);

    // std::as_const keeps the range loop from detaching the list.
    for (TDBFieldLink* l : std::as_const(links))
        addLink(l);
    return box;
}

QGroupBox* TMoviePanel::createActorsGroup()
{
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("gbActors"));
    m_captions.add(TRN("Actors"), [box](const QString& t) { box->setTitle(t); });
    auto* layout = new QVBoxLayout(box);

    auto* row = new QHBoxLayout;
    m_cbAddActors = new QComboBox(box);
    m_cbAddActors->setObjectName(QStringLiteral("cbAddActors"));
    m_cbAddActors->setEditable(true);
    // NoInsert keeps typed names out of the drop-down, so only refillActorList changes its items.
    m_cbAddActors->setInsertPolicy(QComboBox::NoInsert);
    m_cbAddActors->setMaxVisibleItems(12);
    m_cbAddActors->lineEdit()->setMaxLength(50); // Actors.Name
    // The filter is on both the box and its line edit, because the key events reach the line edit
    // that holds the focus.
    m_cbAddActors->installEventFilter(this);
    m_cbAddActors->lineEdit()->installEventFilter(this);
    m_btAddActor = new QPushButton(box);
    m_btAddActor->setObjectName(QStringLiteral("btAddActor"));
    // Not an auto-default button, so Enter elsewhere in the panel does not press it.
    m_btAddActor->setAutoDefault(false);
    m_captions.add(TRN("Add actor"), [this](const QString& t) { m_btAddActor->setText(t); });
    m_captions.add(TRN("Add actor (Ctrl+Enter)"), [this](const QString& t) { m_btAddActor->setToolTip(t); });
    connect(m_btAddActor, &QPushButton::clicked, this, &TMoviePanel::btAddActorClick);
    row->addWidget(m_cbAddActors, 1);
    row->addWidget(m_btAddActor);
    layout->addLayout(row);

    m_grRoles = new DBGrid(QStringLiteral("grRoles"), box);
    m_grRoles->bind(m_dm.tbRoles, {{QStringLiteral("LName"), TRN("Actor"), 280},
                                   {QStringLiteral("Role"), TRN("Role"), 118}});
    // The Actor column's choices are read from tbActors at each call. An inactive table gives an
    // empty list, and empty names are skipped.
    m_grRoles->setLookupList(QStringLiteral("LName"), [this] {
        QStringList names;
        TDataSet* actors = m_dm.tbActors;
        if (actors->isActive())
            for (int r = 0; r < actors->recordCount(); ++r)
                if (QString n = actors->value(r, QStringLiteral("Name")).toString(); !n.isEmpty())
                    names << n;
        return names;
    });
    // Actor and role share the width of the group, so neither is cut whatever the window's width.
    m_grRoles->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Five rows of the default height plus the header and 4 pixels: 30-pixel rows and a 25-pixel
    // header give 179 pixels.
    m_grRoles->setMinimumHeight(m_grRoles->verticalHeader()->defaultSectionSize() * 5 +
                                m_grRoles->horizontalHeader()->sizeHint().height() + 4);
    connect(m_grRoles, &DBGrid::gotFocus, this, &TMoviePanel::grRolesEnter);
    connect(m_grRoles, &DBGrid::lostFocus, this, &TMoviePanel::grRolesExit);
    connect(m_grRoles, &DBGrid::errorOccurred, this, &TMoviePanel::errorOccurred);
    layout->addWidget(m_grRoles, 1);
    return box;
}

// Narrow: the three groups one under the other. Wide: "General" over "Actors" on the left, "Technical"
// on the right.
void TMoviePanel::arrangeGroups()
{
    // A negative spacing means the style decides; 6 is assumed then.
    const int spacing = m_groups->spacing() < 0 ? 6 : m_groups->spacing();
    const int needed = m_gbGeneral->minimumSizeHint().width() + m_gbTechnical->minimumSizeHint().width() +
                       spacing + 12;
    // Two columns are used only with a quarter to spare. With groups of 300 and 400 pixels and a
    // spacing of 6, needed is 718, and the viewport must be at least 897 pixels wide.
    const bool wide = m_scroll->viewport()->width() >= needed * 5 / 4;
    // Nothing moves unless the mode changed, so repeated resizes within one mode cost no relayout.
    if (wide == m_wideLayout && m_groups->count() > 0)
        return;
    m_wideLayout = wide;
    for (QGroupBox* g : {m_gbGeneral, m_gbTechnical, m_gbActors})
        m_groups->removeWidget(g);
    // The stretches of the previous mode are cleared first; rows 0 to 3 and columns 0 and 1 cover
    // both modes.
    for (int r = 0; r < 4; ++r)
        m_groups->setRowStretch(r, 0);
    for (int c = 0; c < 2; ++c)
        m_groups->setColumnStretch(c, 0);
    if (wide) {
        m_groups->addWidget(m_gbGeneral, 0, 0);
        m_groups->addWidget(m_gbActors, 1, 0);
        // Technical spans both rows on the right, aligned to the top, while Actors below General
        // takes the spare height.
        m_groups->addWidget(m_gbTechnical, 0, 1, 2, 1, Qt::AlignTop);
        m_groups->setRowStretch(1, 1);
        m_groups->setColumnStretch(0, 1);
        m_groups->setColumnStretch(1, 1);
    } else {
        m_groups->addWidget(m_gbGeneral, 0, 0);
        m_groups->addWidget(m_gbTechnical, 1, 0);
        m_groups->addWidget(m_gbActors, 2, 0);
        m_groups->setRowStretch(2, 1);
        m_groups->setColumnStretch(0, 1);
    }
}

// The information tab is at least as wide as the groups need one under the other, so that it never
// scrolls sideways, whatever the length of the captions in the chosen language.
void TMoviePanel::fitInformationWidth()
{
    int groups = 0;
    for (QGroupBox* g : {m_gbGeneral, m_gbTechnical, m_gbActors})
        groups = qMax(groups, g->minimumSizeHint().width());
    const QMargins margins = m_groups->contentsMargins();
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    // The widest group plus the grid's side margins, the vertical scroll bar and the frame on both
    // sides.
    m_scroll->setMinimumWidth(groups + margins.left() + margins.right() + scrollBar + 2 * m_scroll->frameWidth());
}

bool TMoviePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the viewport and the content handle the events as usual; the filter
    // only reacts to them.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        arrangeGroups();
        return false;
    }
    // The groups' sizes have settled after their captions changed.
    if (m_scroll && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest) {
        fitInformationWidth();
        return false;
    }
    if (m_cbAddActors && (watched == m_cbAddActors || watched == m_cbAddActors->lineEdit())) {
        // Ctrl+Enter belongs to "Add actor" here, not to the window's "Apply".
        if (event->type() == QEvent::ShortcutOverride && isCtrlEnter(static_cast<QKeyEvent*>(event))) {
            // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress to the box
            // instead of triggering a shortcut; that KeyPress is taken just below.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isCtrlEnter(static_cast<QKeyEvent*>(event))) {
            btAddActorClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- lists ------------------------------------------------------------------------------------------

void TMoviePanel::FillListFromQuery(QComboBox* list, const QString& sql)
{
    // queryColumn may throw, which is why each caller wraps this in run.
    const QStringList values = m_dm.queryColumn(sql);
    // The text in the box is what the user typed or the movie holds: it stays.
    const QString text = list->currentText();
    // Signals are blocked while the items are replaced, so clearing and refilling emit no change
    // signals; the earlier blocking state is restored rather than simply turned off.
    const bool blocked = list->blockSignals(true);
    list->clear();
    list->addItems(values);
    // No item is selected afterwards; the remembered text goes back into the edit field.
    list->setCurrentIndex(-1);
    list->setEditText(text);
    list->blockSignals(blocked);
}

bool TMoviePanel::run(const std::function<void()>& command)
{
    return runCommand(command, [this](const QString& message) { emit errorOccurred(message); });
}

void TMoviePanel::RefillCompanyList()
{
    run([this] { FillListFromQuery(m_dcCompany, CompanyListSql()); });
}

void TMoviePanel::RefillProducerList()
{
    run([this] { FillListFromQuery(m_dcProducer, ProducerListSql()); });
}

void TMoviePanel::refillActorList(const QString& sql)
{
    // sql is captured by reference, which holds because run executes the lambda before it returns.
    run([this, &sql] { FillListFromQuery(m_cbAddActors, sql); });
}

void TMoviePanel::refillLists()
{
    RefillCompanyList();
    RefillProducerList();
    refillActorList(ActorListSql());
}

// --- commands ---------------------------------------------------------------------------------------

void TMoviePanel::btAddActorClick()
{
    const QString name = m_cbAddActors->currentText();
    // A blank or whitespace-only name does nothing.
    if (name.trimmed().isEmpty())
        return;
    QString refused;
    // cancelled stays true unless AddActor returns normally. An Abort leaves refused empty, so the
    // method ends without refilling; an Error or another exception fills refused.
    bool cancelled = true;
    runCommand(
        [&] {
            AddActor(m_dm, name);
            cancelled = false;
        },
        [&](const QString& message) { refused = message; });
    if (cancelled && refused.isEmpty())
        return;
    // The actor may be in the list already when it failed; the box then keeps the name.
    refillActorList(ActorListSortedSql());
    if (!refused.isEmpty()) {
        emit errorOccurred(refused);
        return;
    }
    // The new role takes its place in the sorted list, and stays the current one.
    run([this] {
        if (m_dm.tbRoles->isActive())
            m_dm.tbRoles->refresh();
    });
    // The box is cleared only after a successful add; on failure it keeps the typed name.
    m_cbAddActors->setEditText(QString());
}

void TMoviePanel::grMoviesEditButtonClick()
{
    TDataSet* movies = m_dm.tbMovies;
    // A catalogue that can only be read takes no genres.
    if (!movies->isActive() || !movies->canModify())
        return;
    TfmGenres picker(m_dm, window());
    // The picker starts from the movie's current genres text and hands its choice back in
    // ResultGenres.
    picker.SourceGenres = movies->fieldText(QStringLiteral("Genres"));
    if (picker.exec() != QDialog::Accepted)
        return;
    // The movie keeps the change pending; it is saved with the movie.
    run([&] {
        // On a disk without movies the genres start a new movie.
        if (!movies->isEditing()) {
            // A negative recNo means there is no current movie, so insert starts a new one;
            // otherwise the current movie is put into editing.
            if (movies->recNo() < 0)
                movies->insert();
            else
                movies->edit();
        }
        movies->setFieldValue(QStringLiteral("Genres"), picker.ResultGenres);
    });
}

void TMoviePanel::resetSort()
{
    // Only the panel's state and the grid's indicator are reset, not the data set's order. Because
    // m_sortAscending is false, a first click on Title then sorts ascending.
    m_sortColumn = 0;
    m_sortAscending = false;
    m_sorted = false;
    m_grMovies->dataModel()->setSortColumn(0);
}

QString TMoviePanel::sortState() const
{
    // Empty while the user has chosen no order.
    if (!m_sorted)
        return {};
    return SortText(m_grMovies->dataModel()->columns().value(m_sortColumn).field, m_sortAscending);
}

void TMoviePanel::restoreSort(const QString& state)
{
    // A negative column from SortOfText means the state could not be matched, and the order is
    // left as it is.
    const auto [column, ascending] = SortOfText(m_grMovies, state);
    if (column >= 0)
        sortBy(column, ascending);
}

void TMoviePanel::grMoviesTitleClick(int column)
{
    // A click on the sorted column flips its direction, and any other column starts ascending.
    sortBy(column, column == m_sortColumn ? !m_sortAscending : true);
}

void TMoviePanel::sortBy(int column, bool ascending)
{
    const auto& columns = m_grMovies->dataModel()->columns();
    if (column < 0 || column >= columns.size())
        return;
    TDataSet* movies = m_dm.tbMovies;
    const bool sorted = run([&] {
        // checkBrowseMode runs before the order changes. The current movie's Id is remembered so
        // that locate can make it current again after the reorder.
        movies->checkBrowseMode();
        const QVariant current = movies->recNo() >= 0 ? movies->fieldValue(QStringLiteral("Id")) : QVariant();
        // The link to the current disk is matched against the first column of the order.
        movies->setOrder(QStringLiteral("IdDisk;") + columns[column].field +
                         (ascending ? QString() : QStringLiteral(" DESC")));
        if (!current.isNull())
            movies->locate(QStringLiteral("Id"), current);
    });
    // On failure, the panel's sort state and the grid's indicator stay as they were.
    if (!sorted)
        return;
    m_sortColumn = column;
    m_sortAscending = ascending;
    m_sorted = true;
    m_grMovies->dataModel()->setSortColumn(column);
}

void TMoviePanel::setMoviesMenu(QMenu* menu)
{
    menu->addSeparator();
    m_getInfo->addTo(menu);
    menu->addAction(m_pictures->acPlayMovie());
    m_grMovies->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pops up at the click mapped from viewport to screen coordinates; with menu as the
    // context, the connection ends when the menu is destroyed.
    connect(m_grMovies, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& p) { menu->popup(m_grMovies->viewport()->mapToGlobal(p)); });
}

// --- focus and saving -------------------------------------------------------------------------------

void TMoviePanel::grRolesEnter()
{
    m_focusGroup = FocusGroup::Roles;
    // A new movie gets its Id before its first role.
    run([this] { SaveMovie(m_dm); });
    emit dataSourceFocused(m_dm.dsRoles);
}

void TMoviePanel::grRolesExit()
{
    // Leaving the roles grid calls checkBrowseMode on tbRoles; a failure is reported through
    // errorOccurred.
    run([this] { m_dm.tbRoles->checkBrowseMode(); });
}

void TMoviePanel::appFocusChanged(QWidget*, QWidget* now)
{
    if (!now || now->window() != window())
        return; // a dialog or a drop-down list took the focus for a while
    if (now == m_grRoles || m_grRoles->isAncestorOf(now))
        return; // grRolesEnter
    // Focus anywhere in the movie grid or the tabs counts as the movie group. Any other place
    // resets the group, so coming back announces dsMovies again.
    const bool movies = now == m_grMovies || m_grMovies->isAncestorOf(now) || m_pcFilms->isAncestorOf(now);
    if (!movies) {
        m_focusGroup = FocusGroup::None;
        return;
    }
    // dataSourceFocused is emitted only when the group changes, not on each focus move inside it.
    if (m_focusGroup != FocusGroup::Movies) {
        m_focusGroup = FocusGroup::Movies;
        emit dataSourceFocused(m_dm.dsMovies);
    }
}

// --- state ------------------------------------------------------------------------------------------

void TMoviePanel::setDisksPageShown(bool shown)
{
    m_disksPageShown = shown;
    updateDescription();
    updatePicture();
}

void TMoviePanel::updateDescription()
{
    // The memo is loaded only while it can be seen: the disks page is shown and the Description
    // tab is current.
    m_dmInfo->setLoaded(m_disksPageShown && m_pcFilms->currentWidget() == m_tsDescription);
}

QWidget* TMoviePanel::createPictureTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPicture"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    m_deImage = new QLineEdit(page);
    m_deImage->setObjectName(QStringLiteral("deImage"));
    m_deImage->setReadOnly(true);
    m_pictures = new TPictureCommands(m_dm, this);
    m_pictures->disksPageShown = [this] { return m_disksPageShown; };
    connect(m_pictures, &TPictureCommands::errorOccurred, this, &TMoviePanel::errorOccurred);
    connect(m_pictures, &TPictureCommands::pictureChanged, this, [this] {
        m_deImage->setFocus(Qt::OtherFocusReason);
        updatePicture();
    });
    top->addWidget(m_deImage, 1);
    top->addWidget(m_pictures->btAddPicture());
    top->addWidget(m_pictures->btDelPicture());
    layout->addLayout(top);
    m_imMovie = new TPictureBox(QStringLiteral("imMovie"), page);
    layout->addWidget(m_imMovie, 1);
    return page;
}

void TMoviePanel::updatePicture()
{
    TDataSet* movies = m_dm.tbMovies;
    // An inactive set or no current row gives an empty file name.
    const QString image = movies->isActive() && movies->recNo() >= 0 ? movies->fieldText(QStringLiteral("Image")) : QString();
    if (m_deImage->text() != image)
        m_deImage->setText(image);
    // The file name field is always kept up to date, but the picture is loaded only when the
    // Picture tab is visible on the disks page.
    if (!m_disksPageShown || m_pcFilms->currentWidget() != m_tsPicture)
        return;
    // The path joins dm's images folder and the Image field; showPicture may throw, which run
    // reports.
    const QString path = pictures::PicturePath(m_dm.ImagesFolder(), image);
    run([this, &path] { m_imMovie->showPicture(path); });
}

void TMoviePanel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateEnabled();
}

void TMoviePanel::updateEnabled()
{
    const bool open = m_dm.tbMovies->isActive();
    m_tsInformation->setEnabled(open);
    m_tsDescription->setEnabled(open);
    m_tsPicture->setEnabled(open);
    // Values stay readable (and can be copied); the boxes take no typing.
    for (QLineEdit* box : m_tsInformation->findChildren<QLineEdit*>())
        box->setReadOnly(m_readOnly);
    for (QComboBox* list : m_tsInformation->findChildren<QComboBox*>())
        list->setEnabled(!m_readOnly);
    // Every button on the tab follows m_readOnly except the Get info button.
    for (QAbstractButton* button : m_tsInformation->findChildren<QAbstractButton*>())
        if (button != m_getInfo->btGetInfoAvi())
            button->setEnabled(!m_readOnly);
    m_dmInfo->setReadOnly(m_readOnly);
}

QVariant TMoviePanel::movieBackground(int row, int column) const
{
    const auto& columns = m_grMovies->dataModel()->columns();
    // The Mark column itself gets no colour, and neither does a column index outside the grid's
    // list.
    if (column < 0 || column >= columns.size() || columns[column].field.compare(QLatin1String("Mark"), Qt::CaseInsensitive) == 0)
        return {};
    // Every other cell of a marked movie gets kMarkedColor; an empty QVariant leaves the grid's
    // default background.
    if (m_dm.tbMovies->value(row, QStringLiteral("Mark")).toBool())
        return kMarkedColor;
    return {};
}

void TMoviePanel::retranslate()
{
    m_captions.apply();
    // Translated captions change the groups' widths, so the minimum width is worked out again
    // after they are applied.
    fitInformationWidth();
}

void TMoviePanel::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange when a translator is installed or removed, and every registered
    // caption is then reapplied.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace reelnook
