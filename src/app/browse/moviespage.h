#pragma once

#include <QWidget>

class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace reelnook {

class DBGrid;
class TdmSource;
class TMovieDetails;
class TMoviesFilters;
class TSettings;

// The "Movies" page (tsFilms): every movie of the disks that the disk filter lets through, with its
// disk, in the read-only grid grAllMovie over the all-movies query; on the right the filter column
// paFilters behind a splitter, and a narrow strip paVisible whose button hides and shows that column.
//
// The filter column stays out of sight, strip included, until its panels are put into it and
// setFilterColumnAvailable(true) is called: an empty column would only take room.
class TMoviesPage : public QWidget
{
    Q_OBJECT
public:
    TMoviesPage(TdmSource& dm, QWidget* parent = nullptr);

    DBGrid* grAllMovie() const { return m_grAllMovie; }
    QWidget* paFilters() const { return m_paFilters; }
    QVBoxLayout* filtersLayout() const { return m_filtersLayout; }
    QWidget* paVisible() const { return m_paVisible; }
    QToolButton* btVisPanel() const { return m_btVisPanel; }
    TMoviesFilters* filters() const { return m_filters; }
    TMovieDetails* details() const { return m_details; }
    bool areFiltersShown() const { return m_filtersShown; }

    void setFilterColumnAvailable(bool available);
    bool isFilterColumnAvailable() const { return m_filterColumnAvailable; }
    // btVisPanel: hides the filter column when it is shown and shows it when hidden.
    void btVisPanelClick();

    // Sort state of the all-movies query: the field that orders it and the direction. A catalogue
    // opens with "Number", descending, and no title highlighted.
    QString sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAscending; }
    void resetSort();
    // The order chosen by a title click ("NameMain", "NameMain DESC"); empty for the order the catalogue
    // opened in.
    QString sortState() const;
    // Takes the order sortState() gave for the next reading of the rows; a state naming no column of the
    // grid is left out.
    void restoreSort(const QString& state);

    // Runs the all-movies query again with the disk filter's condition (the "is" form), the conditions
    // of the filter panels, in the sort order; its first row becomes current.
    void RebuildMoviesQuery(const QString& diskCondition);
    // The condition of the four filter panels, empty when none adds one.
    QString BuildMoviesFilter() const;
    // A click on a column title: the same column again reverses the order, another one sorts it
    // ascending; the current movie stays current. Asks for the rows again through rebuildRequested.
    void grAllMovieTitleClick(int column);

    // The genre filter's list from the genres of the catalogue, the first one chosen.
    void FillGenreCombo();

    void saveState(TSettings& settings, const QString& section) const;
    void restoreState(const TSettings& settings, const QString& section);

signals:
    // The statement must be run again (the window knows the disk filter), then the counts shown.
    void rebuildRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateStrip();
    QVariant movieBackground(int row, int column) const;
    // A filter panel was rolled in or out: the rows again; rolled in, the movie that was current stays.
    void paFilterClick(bool rolledOut);

    TdmSource& m_dm;
    QSplitter* m_splitter;
    DBGrid* m_grAllMovie;
    QWidget* m_paFilters;
    QVBoxLayout* m_filtersLayout;
    QWidget* m_paVisible;
    QToolButton* m_btVisPanel;
    TMoviesFilters* m_filters;
    TMovieDetails* m_details;
    bool m_filterColumnAvailable = false;
    int m_storedFiltersWidth = -1;
    bool m_filtersWidthApplied = false;
    bool m_filtersShown = true;
    QString m_sortField = QStringLiteral("Number");
    bool m_sortAscending = false;
    bool m_sorted = false; // by a title click since the catalogue opened
};

} // namespace reelnook
