#pragma once

#include <QWidget>

class QTabWidget;
class QMenu;

namespace reelnook {

class DBGrid;
class TdmSource;
class TDataSource;

// The right half of the Disks page: the movies of the current disk (grMovies) and the movie editor
// (pcFilms) with its general and technical data, actors and roles, and description.
class TMoviePanel : public QWidget
{
    Q_OBJECT
public:
    TMoviePanel(TdmSource& dm, QWidget* parent = nullptr);

    DBGrid* grMovies() const { return m_grMovies; }
    QTabWidget* pcFilms() const { return m_pcFilms; }

    // The production, director and actor lists, rebuilt when a catalogue is opened and after the
    // reference lists were edited.
    void refillLists();
    void RefillCompanyList();
    void RefillProducerList();
    // Sort state back to its start: "Title" highlighted, the next click sorts ascending.
    void resetSort();
    // "Apply and move to "Title"" (Alt+Enter).
    void sendName();
    // The description is loaded only while its tab is shown on the Disks page.
    void setDisksPageShown(bool shown);
    void setMoviesMenu(QMenu* menu);
    void retranslate();

signals:
    // The movies grid or an editor control took the focus (dsMovies), or the roles grid did (dsRoles).
    void dataSourceFocused(TDataSource* source);
    void errorOccurred(const QString& message);

private:
    TdmSource& m_dm;
    DBGrid* m_grMovies;
    QTabWidget* m_pcFilms;
};

} // namespace reelnook
