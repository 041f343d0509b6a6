#pragma once

#include "app/overview/toolwindow.h"
#include "overview/figures.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace reelnook {

class TdmSource;

// "Collection overview": charts of what the collection holds, one page each: movies by year of making
// (by decade, or by year within the decade chosen in the list or clicked), by genre, by disk type, the
// disks by how full they are against their type's capacity, the 20 actors in most movies and the disks
// lent with the days since. "Only the filtered disks" counts the disks the bottom bar's filters keep.
// "Save chart..." writes the chart shown as a PNG or SVG picture.
class TfmOverview : public TToolWindow
{
    Q_OBJECT
public:
    enum Page { PageYears, PageGenres, PageTypes, PageFill, PageActors, PageLent, PageCount };

    TfmOverview(TdmSource& dm, QWidget* parent = nullptr);

    // The condition of the disks the bottom bar's filters keep ("is" form); empty when none is set.
    std::function<QString()> diskCondition;
    // Asks where to save a chart: the save dialog by default; empty for Cancel. Tests put their own here.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseSaveFile;

    // Counts the figures again and draws the chart shown; the other pages count theirs when first shown.
    void recount();
    const TOverviewFigures& figures() const { return m_figures; }
    QTabWidget* pages() const { return m_pages; }
    QCheckBox* chFiltered() const { return m_chFiltered; }
    QComboBox* cbDecade() const { return m_cbDecade; }
    QPushButton* btSave() const { return m_btCommand; }
    // The chart of a page (built when first shown).
    QChart* chart(int page);
    // Shows the years of a decade (a year that is no decade start: every decade).
    void showDecade(int decade);
    // Writes the chart shown to path, as SVG when its name ends in ".svg", else as PNG; throws Error.
    void saveChart(const QString& path);
    // "Save chart...": asks for a file and saves; false when cancelled or refused (the reason shown).
    bool saveChartAs();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void buildChart(int page);
    void fillDecades();
    // Counts a part of the figures (TOverviewFigures::Part) unless it is counted already.
    void countPart(int part);
    QChart* yearsChart();

    TdmSource& m_dm;
    TOverviewFigures m_figures;
    QString m_condition;   // the disk condition of the figures counted
    QDateTime m_countedAt; // the moment the loans are counted to
    int m_decade = -1; // the decade whose years are shown; -1 for every decade
    QTabWidget* m_pages;
    QVector<QChartView*> m_views;
    QVector<bool> m_built;
    QComboBox* m_cbDecade;
    QLabel* m_lbDecade;
    QCheckBox* m_chFiltered;
    QString m_lastFolder;
};

} // namespace reelnook
