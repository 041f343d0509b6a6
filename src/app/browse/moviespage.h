#pragma once

#include <QWidget>

class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace reelnook {

class DBGrid;
class TdmSource;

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

    void setFilterColumnAvailable(bool available);
    bool isFilterColumnAvailable() const { return m_filterColumnAvailable; }
    // btVisPanel: hides the filter column when it is shown and shows it when hidden.
    void btVisPanelClick();

    // Sort state of the all-movies query: the field that orders it and the direction. A catalogue
    // opens with "Number", descending, and no title highlighted.
    QString sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAscending; }
    void resetSort();

    // Runs the all-movies query again with the disk filter's condition (the "is" form) in the sort
    // order; its first row becomes current.
    void RebuildMoviesQuery(const QString& diskCondition);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateStrip();

    TdmSource& m_dm;
    QSplitter* m_splitter;
    DBGrid* m_grAllMovie;
    QWidget* m_paFilters;
    QVBoxLayout* m_filtersLayout;
    QWidget* m_paVisible;
    QToolButton* m_btVisPanel;
    bool m_filterColumnAvailable = false;
    bool m_filtersShown = true;
    QString m_sortField = QStringLiteral("Number");
    bool m_sortAscending = false;
};

} // namespace reelnook
