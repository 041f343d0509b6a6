#pragma once

#include "app/captions.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace reelnook {

class DBGrid;
class TdmSource;
class TDataSource;
class TDBComboBox;
class TDBFieldLink;
class TDBMemo;
class TGetInfoAvi;
class TGetInfoNet;
class TFetchAllCommand;
class TPictureBox;
class TPictureCommands;

// The right half of the Disks page: the movies of the current disk (grMovies) and the movie editor
// (pcFilms) with its general and technical data, actors and roles, and description.
class TMoviePanel : public QWidget
{
    Q_OBJECT
public:
    TMoviePanel(TdmSource& dm, QWidget* parent = nullptr);

    DBGrid* grMovies() const { return m_grMovies; }
    QTabWidget* pcFilms() const { return m_pcFilms; }
    DBGrid* grRoles() const { return m_grRoles; }

    // The production, director and actor lists, rebuilt when a catalogue is opened and after the
    // reference lists were edited.
    void refillLists();
    void RefillCompanyList();
    void RefillProducerList();
    // Sort state back to its start: "Title" highlighted, the next click sorts ascending.
    void resetSort();
    // The order chosen by a title click ("NameMain", "NameMain DESC"); empty for the order the catalogue
    // opened in.
    QString sortState() const;
    // Sorts as sortState() gave; a state naming no column of the grid leaves the order as it is.
    void restoreSort(const QString& state);
    // The description and the picture are loaded only while their tab is shown on the Disks page.
    void setDisksPageShown(bool shown);
    void setMoviesMenu(QMenu* menu);
    // A catalogue that can only be read: the editor shows the movie but takes no changes.
    void setReadOnly(bool readOnly);

    // "Add actor" (the button, or Ctrl+Enter in cbAddActors).
    void btAddActorClick();
    // The genre picker for the current movie (the "..." button of its genres, or Enter on them);
    // after "OK" the movie holds the chosen genres, not yet saved.
    void grMoviesEditButtonClick();

    // The "Technical" group and the place at the foot of it kept for its buttons.
    QGroupBox* gbTechnical() const { return m_gbTechnical; }
    QHBoxLayout* technicalButtons() const { return m_technicalButtons; }
    // "Get information" (acGetInfoAVI, btGetInfoAvi, ppGetInfo).
    TGetInfoAvi* getInfo() const { return m_getInfo; }
    // "from Internet..." (acGetInfoNet), offered under "Get information".
    TGetInfoNet* getInfoNet() const { return m_getInfoNet; }
    TFetchAllCommand* fetchAll() const { return m_fetchAll; }
    bool disksPageShown() const { return m_disksPageShown; }
    // The "Picture" tab: btAddPicture, btDelPicture and acPlayMovie, the picture's name and the picture.
    TPictureCommands* pictures() const { return m_pictures; }
    QWidget* tsPicture() const { return m_tsPicture; }
    QLineEdit* deImage() const { return m_deImage; }
    TPictureBox* imMovie() const { return m_imMovie; }

signals:
    // The movies grid or an editor control took the focus (dsMovies), or the roles grid did (dsRoles).
    void dataSourceFocused(TDataSource* source);
    void errorOccurred(const QString& message);

private:
    enum class FocusGroup { None, Movies, Roles };

    QWidget* createInformationTab();
    QGroupBox* createGeneralGroup();
    QGroupBox* createTechnicalGroup();
    QGroupBox* createActorsGroup();
    void addLink(TDBFieldLink* link);
    QLabel* addLabel(const char* text, QWidget* buddy);
    // Runs a command; its error goes out through errorOccurred. True when it ran to its end.
    bool run(const std::function<void()>& command);
    void retranslate();
    void changeEvent(QEvent* event) override;
    void arrangeGroups();
    void fitInformationWidth();

    void FillListFromQuery(QComboBox* list, const QString& sql);
    void refillActorList(const QString& sql);
    void grMoviesTitleClick(int column);
    void sortBy(int column, bool ascending);
    void grRolesEnter();
    void grRolesExit();
    void appFocusChanged(QWidget* old, QWidget* now);
    void updateDescription();
    QWidget* createPictureTab();
    // deImage follows the movie's Image; the picture is loaded while its tab shows on the Disks page.
    void updatePicture();
    void updateEnabled();
    QVariant movieBackground(int row, int column) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TdmSource& m_dm;
    DBGrid* m_grMovies;
    QTabWidget* m_pcFilms;
    QWidget* m_tsInformation = nullptr;
    QWidget* m_tsDescription = nullptr;
    QScrollArea* m_scroll = nullptr;
    QGridLayout* m_groups = nullptr;
    bool m_wideLayout = false;
    QGroupBox* m_gbGeneral = nullptr;
    QGroupBox* m_gbTechnical = nullptr;
    QGroupBox* m_gbActors = nullptr;
    QGroupBox* m_gbAudio = nullptr;
    QGroupBox* m_gbVideo = nullptr;
    QHBoxLayout* m_technicalButtons = nullptr;
    TDBComboBox* m_dcCompany = nullptr;
    TDBComboBox* m_dcProducer = nullptr;
    QComboBox* m_cbAddActors = nullptr;
    QPushButton* m_btAddActor = nullptr;
    DBGrid* m_grRoles = nullptr;
    TDBMemo* m_dmInfo = nullptr;
    TGetInfoAvi* m_getInfo = nullptr;
    TGetInfoNet* m_getInfoNet = nullptr;
    TFetchAllCommand* m_fetchAll = nullptr;
    TPictureCommands* m_pictures = nullptr;
    QWidget* m_tsPicture = nullptr;
    QLineEdit* m_deImage = nullptr;
    TPictureBox* m_imMovie = nullptr;
    TCaptions m_captions;

    int m_sortColumn = 0;
    bool m_sortAscending = false;
    bool m_sorted = false; // by a title click since the catalogue opened
    bool m_disksPageShown = true;
    bool m_readOnly = false;
    FocusGroup m_focusGroup = FocusGroup::None;
};

} // namespace reelnook
