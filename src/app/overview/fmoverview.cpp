/*
 * Counts figures of the catalogue and draws them as bar charts, one tab each, each chart built
 * when its tab is first needed. recount starts a new count: it fixes the disk condition and the
 * time of counting, clears m_figures, counts the Years part at once and marks every page unbuilt.
 * countPart counts any other part on demand, each part at most once per recount, tracked by the
 * bit mask m_figures.counted. buildChart turns a page's figures into a QChart through barChart and
 * hands it to that page's view, inside a scroll area so a long category list can grow tall. The
 * Years page goes from decades down to one decade's years through the combo box or a click on a
 * bar; saveChartAs picks a file and saveChart renders the current chart as PNG or SVG.
 */
#include "app/overview/fmoverview.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace reelnook {

namespace {

// Indexed by page number, as m_views, m_built and partOfPage in buildChart are.
const char* const kPageCaptions[TfmOverview::PageCount] = {TRN("Years"),  TRN("Genres"), TRN("Disk types"),
                                                          TRN("Disks' fill"), TRN("Actors"), TRN("Lent disks")};

// How many lent disks the chart shows: the longest lent.
constexpr int LentShown = 30;

// A bar chart of one set of counts under their categories. Horizontal bars list their categories from
// the top down.
QChart* barChart(const QString& title, QStringList categories, QVector<qint64> values, bool horizontal,
                 const QString& valueTitle)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    // The chart draws its title as rich text: its lines are parted by <br>, not by a line break.
    const auto setTitle = [chart](const QString& text) {
        // Escaping keeps a "<" or "&" in a name as text in the rich-text title.
        chart->setTitle(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    };
    setTitle(title);
    chart->legend()->hide();
    // An empty chart gets only its title and the note, with no series and no axes; yearsChart
    // checks for a series before it connects to one.
    if (categories.isEmpty()) {
        setTitle(title + QLatin1Char('\n') + TR("Nothing to show."));
        return chart;
    }
    if (horizontal) {
        std::reverse(categories.begin(), categories.end());
        // The values are reversed with their categories, so each keeps its own bar.
        std::reverse(values.begin(), values.end());
    }
    auto* set = new QBarSet(valueTitle);
    qint64 top = 0;
    for (qint64 v : values) {
        *set << double(v);
        top = std::max(top, v);
    }
    set->setLabelColor(Qt::black);
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    auto* counts = new QValueAxis;
    // Whole numbers, with room above the longest bar for its label.
    const qint64 room = std::max<qint64>(1, top + std::max<qint64>(1, top / 8));
    counts->setRange(0, double(room));
    counts->setLabelFormat(QStringLiteral("%d"));
    // Up to five, one tick per whole number: a range of 4 gives ticks 0 to 4. Above five, six
    // ticks are asked for and then rounded.
    counts->setTickCount(int(std::min<qint64>(room, 5)) + 1);
    // Round steps (0, 50, 100 ...) rather than fifths of the longest bar.
    if (room > 5)
        counts->applyNiceNumbers();
    counts->setTitleText(valueTitle);
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(counts, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(counts);
    return chart;
}

QString numberText(const QVariant& number)
{
    // A null number shows as "-".
    return number.isNull() ? QStringLiteral("-") : number.toString();
}

} // namespace

TfmOverview::TfmOverview(TdmSource& dm, QWidget* parent)
    : TToolWindow("fmOverview", TRN("Collection overview"), "lbTotals", "btSave", TRN("&Save chart..."), parent), m_dm(dm)
{
    m_chFiltered = new QCheckBox(this);
    m_chFiltered->setObjectName(QStringLiteral("chFiltered"));
    connect(m_chFiltered, &QCheckBox::toggled, this, &TfmOverview::recount);
    addChoice(m_chFiltered);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcCharts"));
    for (int p = 0; p < PageCount; ++p) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        if (p == PageYears) {
            auto* row = new QHBoxLayout;
            m_lbDecade = new QLabel(page);
            m_cbDecade = new QComboBox(page);
            m_cbDecade->setObjectName(QStringLiteral("cbDecade"));
            m_cbDecade->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            m_lbDecade->setBuddy(m_cbDecade);
            // activated comes only from the user's choice, so setting the index in fillDecades and
            // showDecade does not call showDecade again.
            connect(m_cbDecade, &QComboBox::activated, this,
                    [this](int index) { showDecade(m_cbDecade->itemData(index).toInt()); });
            row->addWidget(m_lbDecade);
            row->addWidget(m_cbDecade);
            row->addStretch(1);
            pageLayout->addLayout(row);
        }
        // A chart of many bars is as tall as its names need and scrolls, rather than cutting them to "...".
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("scrollChart%1").arg(p));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // With the scroll area resizing its widget and no horizontal bar, the view follows the
        // width and grows only in height.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* view = new QChartView(scroll);
        view->setObjectName(QStringLiteral("chart%1").arg(p));
        view->setRenderHint(QPainter::Antialiasing);
        scroll->setWidget(view);
        pageLayout->addWidget(scroll, 1);
        m_views << view;
        m_built << false;
        m_pages->addTab(page, QString());
    }
    // A page is built on its first showing after each recount.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int p) {
        if (p >= 0 && !m_built.value(p))
            buildChart(p);
    });
    setBody(m_pages);
    connect(m_btCommand, &QPushButton::clicked, this, &TfmOverview::saveChartAs);

    m_captions.add(TRN("Only the &filtered disks"), [this](const QString& t) { m_chFiltered->setText(t); });
    m_captions.add(TRN("&Decade:"), [this](const QString& t) { m_lbDecade->setText(t); });
    for (int p = 0; p < PageCount; ++p)
        m_captions.add(kPageCaptions[p], [this, p](const QString& t) { m_pages->setTabText(p, t); });
    m_captions.apply();
    resize(designedPx(this, 860), designedPx(this, 600));
}

void TfmOverview::recount()
{
    m_condition.clear();
    // The disk condition is taken only when the box is checked and diskCondition is set; otherwise
    // the whole catalogue is counted.
    if (m_chFiltered->isChecked() && diskCondition)
        m_condition = diskCondition();
    m_countedAt = QDateTime::currentDateTime();
    // The years and the totals now; each other page's figures when it is first shown.
    m_figures = TOverviewFigures{};
    countPart(TOverviewFigures::Years);
    // A chosen decade with no movies in the new figures falls back to every decade.
    if (m_decade != -1 && !m_figures.moviesByDecade().contains(m_decade))
        m_decade = -1;
    fillDecades();
    retranslate();
    // Every page is marked unbuilt, so each one is rebuilt from the new figures when it is next
    // shown; the current page is built now.
    for (int p = 0; p < PageCount; ++p)
        m_built[p] = false;
    buildChart(m_pages->currentIndex());
}

void TfmOverview::countPart(int part)
{
    // Without a catalogue the bit is not set, so a later call can count the part.
    if (!m_dm.isConnected() || (m_figures.counted & part))
        return;
    runWaiting([&] { CountOverviewParts(m_dm.database(), m_condition, m_countedAt, part, m_figures); });
    // A part that could not be counted shows nothing rather than being asked for again and again.
    m_figures.counted |= part;
}

void TfmOverview::fillDecades()
{
    m_cbDecade->clear();
    m_cbDecade->addItem(TR("Every decade"), -1);
    // Item data is the decade, -1 for every decade; with decades 1980 and 1990 and m_decade 1990
    // the index is 2. findData gives -1 for a decade missing from the list, which std::max turns
    // into 0.
    const QMap<int, qint64> decades = m_figures.moviesByDecade();
    for (auto it = decades.cbegin(); it != decades.cend(); ++it)
        m_cbDecade->addItem(TR("%1s").arg(it.key()), it.key());
    m_cbDecade->setCurrentIndex(std::max(0, m_cbDecade->findData(m_decade)));
}

void TfmOverview::showDecade(int decade)
{
    // A decade absent from the figures shows every decade.
    m_decade = m_figures.moviesByDecade().contains(decade) ? decade : -1;
    m_cbDecade->setCurrentIndex(std::max(0, m_cbDecade->findData(m_decade)));
    buildChart(PageYears);
}

QChart* TfmOverview::yearsChart()
{
    QStringList categories;
    QVector<qint64> values;
    // keys runs parallel to the bars, so a bar's index gives its decade.
    QVector<int> keys;
    QString title;
    if (m_decade == -1) {
        const QMap<int, qint64> decades = m_figures.moviesByDecade();
        for (auto it = decades.cbegin(); it != decades.cend(); ++it) {
            categories << TR("%1s").arg(it.key());
            values << it.value();
            keys << it.key();
        }
        title = TR("Movies by decade of making");
    } else {
        const QMap<int, qint64> years = m_figures.moviesInDecade(m_decade);
        for (auto it = years.cbegin(); it != years.cend(); ++it) {
            categories << QString::number(it.key());
            values << it.value();
        }
        title = TR("Movies made in the %1s").arg(m_decade);
    }
    if (m_figures.moviesWithoutYear > 0)
        title += QLatin1Char('\n') + TR("Movies without a year: %1").arg(m_figures.moviesWithoutYear);
    QChart* chart = barChart(title, categories, values, false, TR("Movies"));
    // A click on a decade's bar shows its years.
    if (m_decade == -1 && !chart->series().isEmpty()) {
        auto* series = static_cast<QAbstractBarSeries*>(chart->series().first());
        connect(series, &QAbstractBarSeries::clicked, this, [this, keys](int index, QBarSet*) {
            if (index >= 0 && index < keys.size())
                QMetaObject::invokeMethod(this, [this, decade = keys[index]] { showDecade(decade); }, Qt::QueuedConnection);
        });
    }
    return chart;
}

void TfmOverview::buildChart(int page)
{
    if (page < 0 || page >= PageCount)
        return;
    // The disk fill page draws on the DiskTypes part, as the disk type page does.
    static const int partOfPage[PageCount] = {TOverviewFigures::Years,     TOverviewFigures::Genres,
                                              TOverviewFigures::DiskTypes, TOverviewFigures::DiskTypes,
                                              TOverviewFigures::Actors,    TOverviewFigures::Lent};
    countPart(partOfPage[page]);
    const TOverviewFigures& f = m_figures;
    QChart* chart = nullptr;
    switch (page) {
    case PageYears:
        chart = yearsChart();
        break;
    case PageGenres: {
        QStringList names;
        QVector<qint64> values;
        for (const TOverviewFigures::Count& c : f.moviesByGenre) {
            names << c.name;
            values << c.count;
        }
        if (f.moviesWithoutGenre > 0) {
            names << TR("No genre");
            values << f.moviesWithoutGenre;
        }
        chart = barChart(TR("Movies by genre"), names, values, true, TR("Movies"));
        break;
    }
    case PageTypes: {
        QStringList names;
        QVector<qint64> values;
        for (const TOverviewFigures::TypeCount& t : f.byDiskType) {
            // A disk type with no name reads, for example, "No type (disks: 3)", and its bar is
            // the number of its movies.
            names << TR("%1 (disks: %2)").arg(t.type.isEmpty() ? TR("No type") : t.type).arg(t.disks);
            values << t.movies;
        }
        chart = barChart(TR("Movies by disk type"), names, values, false, TR("Movies"));
        break;
    }
    case PageFill: {
        QStringList names;
        // Ten bands from "0–10 %" to "90–100 %", then over capacity and not known: twelve names.
        // With f.fill empty the names are dropped, and the chart says there is nothing to show.
        for (int b = 0; b < 10; ++b)
            names << QStringLiteral("%1–%2 %").arg(b * 10).arg(b * 10 + 10);
        names << TR("Over capacity") << TR("Capacity not known");
        chart = barChart(TR("Disks by fill: the size of their files against their type's capacity"),
                         f.fill.isEmpty() ? QStringList() : names, f.fillBands(), true, TR("Disks"));
        break;
    }
    case PageActors: {
        QStringList names;
        QVector<qint64> values;
        for (const TOverviewFigures::Count& c : f.topActors) {
            names << c.name;
            values << c.count;
        }
        chart = barChart(TR("The %1 actors in most movies").arg(TOverviewFigures::TopActorCount), names, values, true,
                         TR("Movies"));
        break;
    }
    case PageLent: {
        QStringList names;
        QVector<qint64> values;
        int withoutDate = 0;
        for (const TOverviewFigures::LentDisk& l : f.lent) {
            // Disks lent without a date are counted and named in the title, but get no bar.
            if (l.days < 0) {
                ++withoutDate;
                continue;
            }
            if (names.size() < LentShown) {
                names << TR("No. %1 %2: %3").arg(numberText(l.number), l.name, l.borrower);
                values << l.days;
            }
        }
        QString title = TR("Disks lent: %1").arg(f.lent.size());
        // With 40 disks lent, 5 of them without a date, 35 have dates, more than 30, so the title
        // says only the longest lent are shown.
        if (f.lent.size() - withoutDate > LentShown)
            title += QLatin1Char('\n') + TR("The %1 lent longest are shown.").arg(LentShown);
        if (withoutDate > 0)
            title += QLatin1Char('\n') + TR("Lent without a date: %1").arg(withoutDate);
        chart = barChart(title, names, values, true, TR("Days lent"));
        break;
    }
    }
    // The old chart is taken before setChart, so it can be deleted once the new one is shown.
    QChart* old = m_views[page]->chart();
    m_views[page]->setChart(chart);
    // Each bar of a horizontal chart keeps a line of its own for its name.
    int height = 0;
    // Only a horizontal chart has its category axis on the vertical side; a vertical chart leaves
    // height at 0. Each name gets one and a half lines: 20 names at a line spacing of 16 need 480
    // plus the fixed margin.
    if (auto* names = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0))) {
        const QFontMetrics metrics(names->labelsFont());
        height = names->count() * (metrics.lineSpacing() + metrics.lineSpacing() / 2) + designedPx(this, 160);
    }
    m_views[page]->setMinimumHeight(height);
    // The view owned the chart it showed before; a chart made by the view itself is its own.
    delete old;
    m_built[page] = true;
}

QChart* TfmOverview::chart(int page)
{
    if (page < 0 || page >= PageCount)
        return nullptr;
    // A page asked for before it was shown is built first.
    if (!m_built[page])
        buildChart(page);
    return m_views[page]->chart();
}

void TfmOverview::saveChart(const QString& path)
{
    QChartView* view = m_views.value(m_pages->currentIndex());
    if (!view)
        return;
    // The current page may not have been built yet, for example after a language change.
    if (!m_built[m_pages->currentIndex()])
        buildChart(m_pages->currentIndex());
    // A view not laid out yet (the window hidden) is drawn at the window's size.
    QSize size = view->size();
    // The fallback size is used when the view is hidden or narrower or lower than 100 on either
    // side; only a hidden view is resized to it.
    if (!view->isVisible() || size.width() < 100 || size.height() < 100)
        size = QSize(designedPx(this, 800), designedPx(this, 500));
    if (!view->isVisible())
        view->resize(size);
    // Drawing goes to memory first, so the file is opened only after the chart was drawn; a throw
    // leaves no file begun.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format follows the extension, whatever its case; any name not ending in ".svg" is saved
    // as PNG.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(m_pages->tabText(m_pages->currentIndex()));
        QPainter painter;
        if (!painter.begin(&svg))
            throw Error(TR("The chart cannot be drawn as SVG."));
        view->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRect(QPoint(0, 0), size));
        painter.end();
    } else {
        // The image is made in device pixels with its ratio set, so the view paints at its logical
        // size and stays sharp.
        QImage image(size * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRect(QPoint(0, 0), size));
        painter.end();
        if (!image.save(&buffer, "PNG"))
            throw Error(TR("The chart cannot be drawn as PNG."));
    }
    TFileWriter out(path);
    out.write(bytes);
    out.commit();
}

bool TfmOverview::saveChartAs()
{
    // Mnemonic "&" marks are removed so the tab caption can serve as a file name.
    const QString name = m_pages->tabText(m_pages->currentIndex()).remove(QLatin1Char('&'));
    const QString suggested =
        (m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder) + QLatin1Char('/') + name + QStringLiteral(".png");
    QString path;
    // When chooseSaveFile is set it replaces the dialog, and its path is used as it is returned,
    // with no extension added.
    if (chooseSaveFile) {
        path = chooseSaveFile(this, suggested);
    } else {
        QString filter;
        path = QFileDialog::getSaveFileName(this, TR("Save chart"), suggested,
                                            TR("PNG picture (*.png)") + QStringLiteral(";;") + TR("SVG picture (*.svg)"),
                                            &filter);
        // The suffix follows the chosen filter and is added only when the name has none.
        const QString suffix = filter.contains(QLatin1String("*.svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += suffix;
    }
    if (path.isEmpty())
        return false;
    // The folder is kept for the next suggestion even when the save then fails.
    m_lastFolder = QFileInfo(path).absolutePath();
    return runCommand(this, [&] { saveChart(path); });
}

void TfmOverview::retranslate()
{
    m_captions.apply();
    const QLocale locale;
    // The totals use the locale's digit grouping.
    m_lbCount->setText(TR("Disks: %1, movies: %2").arg(locale.toString(m_figures.disks), locale.toString(m_figures.movies)));
    if (m_cbDecade->count() > 0)
        m_cbDecade->setItemText(0, TR("Every decade"));
}

void TfmOverview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        fillDecades();
        // The charts carry translated titles and names, so each one is rebuilt in the new
        // language, the current page at once.
        for (int p = 0; p < PageCount; ++p)
            m_built[p] = false;
        buildChart(m_pages->currentIndex());
    }
    QDialog::changeEvent(event);
}

} // namespace reelnook
