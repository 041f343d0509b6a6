/*
 * Builds a tab widget over the qwMovies dataset of TdmSource. The information tab holds one
 * roll-out section per SectionDef, each with caption and value label rows keyed by field name, and
 * an actors grid bound to qwActors under them. The other two tabs hold a read-only description and
 * a picture. refresh runs whenever qwMovies moves to another row or is reset, and it writes each
 * value label and the picture's file name. The description and picture load only while
 * setPageActive(true) holds and their own tab is current, so tab switches call them too. Each
 * section's roll-out state is saved and restored under its object name.
 */
#include "app/browse/moviedetails.h"

#include "app/dbgrid.h"
#include "app/media/picturebox.h"
#include "app/messages.h"
#include "app/rolloutpanel.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "common/i18n.h"
#include "media/pictures.h"

#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// The light colour behind the values and the actors.
const QColor kValuesBackground(0xd7, 0xe4, 0xf2);

// name becomes the panel's object name and its settings key prefix; title and the labels are
// translatable texts; each field is the column refresh reads from qwMovies and also names the
// value label.
struct SectionDef
{
    const char* name;
    const char* title;
    bool rolledOut; // at first
    QList<std::pair<const char*, const char*>> values; // label, field
};

const QList<SectionDef>& sections()
{
    // Static, so the list is built once; restoreState indexes it in the same order as m_sections.
    static const QList<SectionDef> defs = {
        {"paDisks", TRN("Disk"), true,
         {{TRN("Number"), "Number"},
          {TRN("Type"), "TypeDisk"},
          {TRN("Manufacturer"), "Firm"},
          {TRN("Category"), "Category"},
          {TRN("Name"), "Name"},
          {TRN("Debtor"), "DateOfLoan"}}},
        {"paGeneral", TRN("Movie"), false,
         {{TRN("Original title"), "NameAlt"},
          {TRN("Genres"), "Genres"},
          {TRN("Production"), "Company"},
          {TRN("Director"), "Producer"},
          {TRN("Length"), "LengthFilm"},
          {TRN("Year"), "YearCreate"}}},
        {"paFile", TRN("File"), false,
         {{TRN("Directory"), "PathFile"},
          {TRN("Filename"), "FileName"},
          {TRN("File Size (Mb)"), "FileSize"},
          {TRN("Rating"), "Rating"}}},
        {"paVideo", TRN("Video"), false,
         {{TRN("Quality"), "QualityVideo"},
          {TRN("Codec"), "CodecVideo"},
          {TRN("Bitrate"), "BitRateVideo"},
          {TRN("Aspect Ratio"), "VideoAspectRatio"},
          {TRN("Resolution"), "FormatFilm"}}},
        {"paAudio", TRN("Audio"), false,
         {{TRN("Quality"), "QualityAudio"},
          {TRN("Codec"), "CodecAudio"},
          {TRN("Bitrate"), "BitRateAudio"},
          {TRN("Sampling"), "SamplingRate"},
          {TRN("Track"), "CountTrack"}}},
    };
    return defs;
}

} // namespace

TMovieDetails::TMovieDetails(TdmSource& dm, QWidget* parent) : QTabWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("pcAllMovies"));
    QWidget* info = createInformationTab();
    addTab(info, QString());
    // The tab is looked up by its widget when the caption is applied, so the setter does not
    // depend on the tab's position.
    m_captions.add(TRN("Information"), [this, info](const QString& t) { setTabText(indexOf(info), t); });

    m_tsMovInfo = new QWidget;
    m_tsMovInfo->setObjectName(QStringLiteral("tsMovInfo"));
    auto* descLayout = new QVBoxLayout(m_tsMovInfo);
    descLayout->setContentsMargins(2, 2, 2, 2);
    m_dmMovInfo = new QPlainTextEdit(m_tsMovInfo);
    m_dmMovInfo->setObjectName(QStringLiteral("dmMovInfo"));
    m_dmMovInfo->setReadOnly(true);
    m_dmMovInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    descLayout->addWidget(m_dmMovInfo);
    addTab(m_tsMovInfo, QString());
    m_captions.add(TRN("Description"), [this](const QString& t) { setTabText(indexOf(m_tsMovInfo), t); });

    m_tsMovImage = new QWidget;
    m_tsMovImage->setObjectName(QStringLiteral("tsMovImage"));
    auto* imageLayout = new QVBoxLayout(m_tsMovImage);
    imageLayout->setContentsMargins(2, 2, 2, 2);
    m_imTwoMovie = new TPictureBox(QStringLiteral("imTwoMovie"), m_tsMovImage);
    m_dtPicture = new QLineEdit(m_tsMovImage);
    m_dtPicture->setObjectName(QStringLiteral("dtPicture"));
    m_dtPicture->setReadOnly(true);
    imageLayout->addWidget(m_imTwoMovie, 1);
    imageLayout->addWidget(m_dtPicture);
    addTab(m_tsMovImage, QString());
    m_captions.add(TRN("Picture"), [this](const QString& t) { setTabText(indexOf(m_tsMovImage), t); });

    // Applied once every tab exists, because the setters look tabs up by their widget.
    m_captions.apply();
    // Both slots check for themselves whether their tab is current, so both can hang on the same
    // signal.
    connect(this, &QTabWidget::currentChanged, this, &TMovieDetails::showDescription);
    connect(this, &QTabWidget::currentChanged, this, &TMovieDetails::showPicture);
    TDataSet* q = dm.qwMovies;
    connect(q, &TDataSet::currentChanged, this, &TMovieDetails::refresh);
    connect(q, &TDataSet::reset, this, &TMovieDetails::refresh);
    // The first fill; with m_pageActive still false, the description and picture are skipped.
    refresh();
}

QWidget* TMovieDetails::createInformationTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsGenMovInfo"));
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    auto* scroll = new QScrollArea(tab);
    scroll->setObjectName(QStringLiteral("sbInfo"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    // Both Window and Base are set, so the section bodies and the actors grid get the same light
    // background.
    QPalette light = palette();
    light.setColor(QPalette::Window, kValuesBackground);
    light.setColor(QPalette::Base, kValuesBackground);
    for (const SectionDef& def : sections()) {
        auto* section = new TRollOutPanel(QLatin1String(def.name), inner);
        QFont titleFont = section->titleButton()->font();
        titleFont.setBold(true);
        // The title grows by 15 percent; for example, 9 pt becomes 10.35 pt.
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
        section->titleButton()->setFont(titleFont);
        section->setTitleColor(Qt::blue);
        section->titleButton()->setFixedHeight(designedPx(this, 22));
        m_captions.add(def.title, [section](const QString& t) { section->setTitle(t); });
        QWidget* body = section->body();
        body->setAutoFillBackground(true);
        body->setPalette(light);
        auto* form = new QFormLayout(body);
        form->setContentsMargins(6, 2, 6, 4);
        form->setVerticalSpacing(2);
        for (const auto& [labelText, field] : def.values) {
            auto* caption = new QLabel(body);
            m_captions.text(caption, labelText);
            auto* value = new QLabel(body);
            // For example, the field "Number" gives a label named "lbNumber".
            value->setObjectName(QStringLiteral("lb") + QLatin1String(field));
            QFont bold = value->font();
            bold.setBold(true);
            value->setFont(bold);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setWordWrap(true);
            form->addRow(caption, value);
            // m_values follows the order of the sections and rows, and refresh walks it in that
            // order.
            m_values.append({QLatin1String(field), value});
        }
        section->setRolledOut(def.rolledOut);
        layout->addWidget(section);
        // m_sections keeps the order of sections(), which restoreState relies on to find each
        // section's default.
        m_sections << section;
    }

    m_dgMovRoles = new DBGrid(QStringLiteral("dgMovRoles"), inner);
    // The actors come from qwActors, a separate dataset; this widget never refreshes the grid
    // itself.
    m_dgMovRoles->bind(m_dm.qwActors, {{QStringLiteral("NameAct"), TRN("Actor"), 155, true},
                                       {QStringLiteral("Role"), TRN("Role"), 114, true}});
    m_dgMovRoles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dgMovRoles->setFrameShape(QFrame::NoFrame);
    m_dgMovRoles->verticalHeader()->hide();
    m_dgMovRoles->setPalette(light);
    QFont headerFont = m_dgMovRoles->horizontalHeader()->font();
    headerFont.setBold(true);
    m_dgMovRoles->horizontalHeader()->setFont(headerFont);
    m_dgMovRoles->setMinimumHeight(designedPx(this, 80));
    layout->addWidget(m_dgMovRoles, 1);
    scroll->setWidget(inner);
    tabLayout->addWidget(scroll);
    return tab;
}

void TMovieDetails::setPageActive(bool active)
{
    // Both are called so that becoming active loads the shown tab, and becoming inactive clears
    // the description.
    m_pageActive = active;
    showDescription();
    showPicture();
}

void TMovieDetails::refresh()
{
    TDataSet* q = m_dm.qwMovies;
    // A row counts only when the dataset is active and positioned; a negative recNo is treated as
    // no row.
    const bool row = q->isActive() && q->recNo() >= 0;
    for (const Value& v : std::as_const(m_values)) {
        QString text;
        if (row) {
            const QVariant value = q->fieldValue(v.field);
            // The debtor row joins the loan date and the family name: both give "dd.MM.yyyy
            // Family", and either one alone shows by itself.
            if (v.field == QLatin1String("DateOfLoan")) {
                // The debtor: since when, and who.
                const QString family = q->fieldText(QStringLiteral("Family"));
                text = TDataSetModel::displayText(value, QStringLiteral("dd.MM.yyyy"));
                if (!family.isEmpty())
                    text = text.isEmpty() ? family : text + QLatin1Char(' ') + family;
            } else if (v.field == QLatin1String("LengthFilm")) {
                // The length is shown as hours and minutes.
                text = TDataSetModel::displayText(value, QStringLiteral("hh:mm"));
            } else {
                text = TDataSetModel::displayText(value, QString());
            }
        }
        // Without a row, every value label is emptied.
        v.label->setText(text);
    }
    // The picture field's text goes to m_dtPicture, which showPicture reads, so it is set before
    // the two calls below.
    const QString image = row ? q->fieldText(QStringLiteral("Image")) : QString();
    if (m_dtPicture->text() != image)
        m_dtPicture->setText(image);
    showDescription();
    showPicture();
}

void TMovieDetails::showPicture()
{
    // The picture is loaded only while the Movies page is active and the picture tab is current.
    if (!m_pageActive || currentWidget() != m_tsMovImage)
        return;
    const QString path = pictures::PicturePath(m_dm.ImagesFolder(), m_dtPicture->text());
    // A failure while loading goes through runCommand with this widget, rather than leaving the
    // method.
    runCommand(this, [this, &path] { m_imTwoMovie->showPicture(path); });
}

void TMovieDetails::showDescription()
{
    // The description is read for the current movie only, while its tab shows on the Movies page.
    if (!m_pageActive || currentWidget() != m_tsMovInfo) {
        // -1 marks that nothing is shown; leaving the tab clears the text, so the next visit reads
        // it again.
        if (m_shownInfoOf != -1) {
            m_dmMovInfo->clear();
            m_shownInfoOf = -1;
        }
        return;
    }
    TDataSet* q = m_dm.qwMovies;
    const QVariant id = q->isActive() && q->recNo() >= 0 ? q->fieldValue(QStringLiteral("Films.Id")) : QVariant();
    // No row, or a null Id, gives 0; this differs from -1, so the empty text is still set once.
    const qint64 movie = id.isNull() ? 0 : id.toLongLong();
    // The same movie is not queried twice, so switching tabs while on one row does not read the
    // description again.
    if (movie == m_shownInfoOf)
        return;
    m_shownInfoOf = movie;
    QString text;
    // Only a positive id is queried; 0 leaves the text empty.
    if (movie > 0)
        runCommand(this, [&] {
            // value(0) gives the first value of the column, or an empty string when the query
            // returns no row.
            text = m_dm.queryColumn(QStringLiteral("SELECT Info FROM Films WHERE Id = %1").arg(movie)).value(0);
        });
    m_dmMovInfo->setPlainText(text);
}

QString TMovieDetails::valueText(const QString& field) const
{
    // Every field appears once in sections(), so the first match is the only match; an unknown
    // field gives an empty text.
    for (const Value& v : m_values)
        if (v.field == field)
            return v.label->text();
    return {};
}

void TMovieDetails::saveState(TSettings& settings, const QString& section) const
{
    // The key is the panel's object name plus ".Collapsed" (for example "paDisks.Collapsed"), and
    // it stores the inverse of rolled out.
    for (const TRollOutPanel* p : m_sections)
        settings.writeProperty(section, p->objectName() + QStringLiteral(".Collapsed"), !p->isRolledOut());
}

void TMovieDetails::restoreState(const TSettings& settings, const QString& section)
{
    for (int i = 0; i < m_sections.size(); ++i) {
        TRollOutPanel* p = m_sections[i];
        // A missing key falls back to the section's starting state, so paDisks comes out rolled
        // out and the other sections rolled in.
        const bool collapsed =
            settings.readProperty(section, p->objectName() + QStringLiteral(".Collapsed"), !sections()[i].rolledOut)
                .toBool();
        p->setRolledOut(!collapsed);
    }
}

void TMovieDetails::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The captions are applied first, then refresh writes the value labels again.
        m_captions.apply();
        refresh();
    }
    QTabWidget::changeEvent(event);
}

} // namespace reelnook
