#pragma once

#include "app/captions.h"
#include "browse/diskfilter.h"

#include <QMainWindow>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace reelnook {

class TSettings;
class TLanguageCommands;
class TdmSource;
class TDataSet;
class TDataSource;
class TDisksPage;
class TMoviesPage;
class TDiskFilterBar;
class TDiskCommands;
class TEnterMovesOn;
class TCatalogueCommands;
class TColumnCommands;
class TExportCommands;
class TListCommands;
class TOverviewCommands;
class TImportCommands;
class TWebAccessCommands;
class TRecordCommands;
class TScanCommands;

// The main window: the frame around the "Disks" and "Movies" pages with the menu, the reference tool
// bar, the disk filter bar and the status bar. It opens and creates catalogues, places the commands of
// the handlers in its menus and tool bars (binding the record commands to the list that has the
// focus), keeps the same disk and movie current when the page changes, and keeps its layout in the
// settings.
class TfmDisks : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmDisks(TdmSource& dm, QWidget* parent = nullptr);
    ~TfmDisks() override;

    TDisksPage* disksPage() const { return m_disksPage; }
    TMoviesPage* moviesPage() const { return m_moviesPage; }
    TDiskFilterBar* filterBar() const { return m_filterBar; }
    QTabWidget* pageControl() const { return m_pageControl; }
    QToolBar* tbRefer() const { return m_tbRefer; }
    QMenu* openMenu() const;
    // Later commands put their entries here (a menu shows once it has one).
    QMenu* settingsMenu() const { return m_miSettings; }
    QMenu* printMenu() const { return m_miPrint; }
    // Settings > "Language", the last entry of the Settings menu.
    QMenu* languageMenu() const;
    // The settings file's section of the window.
    static QString settingsSection() { return QStringLiteral("fmDisks"); }
    bool isMoviesPageShown() const;
    // The text of a status bar panel, 0 to 3.
    QString statusText(int panel) const;
    // The catalogue file the first showing opens instead of the stored choice (`reelnook FILE`).
    void setStartupFile(const QString& path) { m_startupFile = path; }
    // The first showing has chosen and opened the catalogue (or given up).
    bool isStarted() const { return m_started; }

    // Catalogues.
    // Saves what is pending, closes the open catalogue and opens path; false (with the error shown and
    // no catalogue open) when it cannot be opened.
    bool OpenCatalogue(const QString& path);
    // "New": asks for a name, makes the catalogue from the template, lists it under "Open" and opens
    // it. A refused name changes nothing; false when nothing was opened.
    bool NewCatalogue();
    void FillOpenMenu();
    QString baseFolder() const;
    QString imagesFolder() const;

    TRecordCommands* recordCommands() const { return m_records; }
    TCatalogueCommands* catalogueCommands() const { return m_catalogues; }
    TDiskCommands* diskCommands() const { return m_diskCommands; }
    TScanCommands* scanCommands() const { return m_scanCommands; }
    TListCommands* listCommands() const { return m_listCommands; }
    TColumnCommands* columnCommands() const { return m_columnCommands; }
    TExportCommands* exportCommands() const { return m_exportCommands; }
    TOverviewCommands* overviewCommands() const { return m_overviewCommands; }
    TImportCommands* importCommands() const { return m_importCommands; }
    // Opens "List values" on the tab of the list with this index; once it closes, the lists are shown
    // again everywhere (ReferenceListsClosed).
    void ShowReferenceLists(int index);
    // The data link the record commands act on.
    TDataSource* boundSource() const;
    void UpdateCounts();

    // The disk filter of the bottom bar.
    QString BuildDiskFilter(const QString& word) const;
    void ApplyDiskFilter();
    void ResetDiskFilters();
    void FillCategoryCombo();
    void FillTypeCombo();
    // The category, type and genre filter lists and the movie editor's lists, from the catalogue.
    void FillFilterLists();
    // After "List values" closed: the filter lists and the actor list refilled, the disks, movies and
    // roles read again with the first disk current, the disk filters released.
    void ReferenceListsClosed();
    // Runs the all-movies query again for the disk filter, the Movies page's filters and sort order.
    void RebuildMoviesQuery();
    // The condition line ("WHERE ...", or empty) of the movies that the disk filter and the Movies
    // page's filter panels let through as the window shows them now: what "Use filtration" exports.
    QString MoviesCondition() const;
    // The movie current on the Movies page shown in the movie editor of the Disks page (a double click
    // on its row); a disk without movies shows its empty list of movies.
    void ShowMovieInEditor();
    // Makes a movie of a disk current on the Disks page, its row in the disk's list of movies focused;
    // the disk filters are released when they hide the disk. False (the reason shown) when either is gone.
    bool ShowMovieOnDisksPage(qint64 diskId, qint64 movieId);
    // RebuildMoviesQuery, then the counts.
    void ApplyMoviesFilter();
    // Rolls in the four filter panels of the Movies page (their settings stay for the next time).
    void ResetMoviesFilters();
    void FillGenreCombo();

    // The choice of a language (its stored "Lang" value, or its Settings > "Language" entry): stores
    // "Lang" and shows the window in that language.
    void SwitchLanguage(const QString& code);
    void SwitchLanguage(QAction* entry);

signals:
    // The first showing is over: a catalogue is open, or the user cancelled the new one.
    void started();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createPages();
    void createStatusBar();
    QAction* makeAction(const char* name, const char* text, const char* hint = nullptr);
    // Checks the language's entry, selects the language and translates every text of the window again.
    void applyLanguage(const QString& stored);
    void retranslate();

    void FormShow();
    void PageControlChange();
    // The page, the grids' orders and the current disk, kept with the catalogue they were left on and
    // shown again when the program starts on it.
    void saveView(TSettings& s) const;
    void restoreView();
    void enterDisksPage(bool fromMoviesPage);
    bool enterMoviesPage();
    void afterFailedOpen();

    void BindDatasetActions(TDataSource* source);
    // The data link of the list or editor that holds w (none for other controls).
    TDataSource* sourceOfFocus(QWidget* w) const;
    void followFocus(QWidget* now);
    void updateActions();
    // The status bar's notice and the editors follow whether the catalogue can only be read.
    void showReadOnly(bool readOnly, const QString& reason);
    void updateReferBar();
    void updateMenuVisibility();
    bool commitEditors();

    void restoreSettings();
    void restoreSplitters();
    QSplitter* moviesSplitter() const;
    void saveSettings();

    TdmSource& m_dm;
    TDisksPage* m_disksPage = nullptr;
    TMoviesPage* m_moviesPage = nullptr;
    TDiskFilterBar* m_filterBar = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QToolBar* m_tbRefer = nullptr;
    QMenu* m_miDatabase = nullptr;
    QMenu* m_miSettings = nullptr;
    QMenu* m_miPrint = nullptr;
    QMenu* m_miHelp = nullptr;
    QMenu* m_pmDisks = nullptr;
    QMenu* m_pmMovies = nullptr;
    QMenu* m_pmQwMovies = nullptr;
    QLabel* m_stCaption = nullptr;
    QLabel* m_stCount = nullptr;
    QLabel* m_stDatabase = nullptr;
    QLabel* m_stPath = nullptr;
    QLabel* m_stReadOnly = nullptr;

    QAction* acExit = nullptr;
    QAction* acShowRefer = nullptr;
    QAction* acAbout = nullptr;

    TRecordCommands* m_records = nullptr;
    TCatalogueCommands* m_catalogues = nullptr;
    TDiskCommands* m_diskCommands = nullptr;
    TScanCommands* m_scanCommands = nullptr;
    TListCommands* m_listCommands = nullptr;
    TColumnCommands* m_columnCommands = nullptr;
    TWebAccessCommands* m_webAccessCommands = nullptr;
    TExportCommands* m_exportCommands = nullptr;
    TOverviewCommands* m_overviewCommands = nullptr;
    TImportCommands* m_importCommands = nullptr;
    TLanguageCommands* m_language = nullptr;
    TEnterMovesOn* m_enterMovesOn = nullptr;
    TCaptions m_captions;
    // The disk filter the disks are filtered by; the bar shows it again when a new one cannot be applied.
    DiskFilterState m_appliedFilter;
    QString m_baseFolder;
    QString m_imagesFolder;
    QString m_startupFile;
    // Stored values; "Lang" is written back as it was read unless the user chose a language.
    QString m_lang;
    QString m_base;
    // The splitter positions the user chose: stored sizes applied when the window is first laid out
    // (-1: the designed one), then the sizes the user drags them to.
    int m_paRightWidth = -1;
    int m_pcFilmsHeight = -1;
    bool m_moviesPageActive = false;
    bool m_splittersPending = false;
    bool m_splittersRestored = false;
    bool m_shown = false;
    bool m_started = false;
    bool m_settingsSaved = false;
    // The application's focus changes reach followFocus() through this; it is broken first thing in the
    // destructor, before the window's parts are destroyed (which moves the focus).
    QMetaObject::Connection m_focusFollower;
};

} // namespace reelnook
