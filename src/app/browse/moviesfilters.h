#pragma once

#include "app/captions.h"
#include "browse/moviesfilter.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace reelnook {

class TRollOutPanel;

// The four filter panels of the Movies page: "Alphabetical filter" (a letter, or a text searched in a
// chosen field), "Numeric filter" (a field compared with a number), "Genres filter" (a genre, or its
// exclusion) and "Filter on a mark". A filter is on while its panel is rolled out. Every change of a
// control asks for the movies again (filterChanged), typing and the number box one second after the
// last change; rolling a panel in or out is announced by panelToggled.
class TMoviesFilters : public QWidget
{
    Q_OBJECT
public:
    enum Panel { Alpha, Number, Genres, Mark };

    explicit TMoviesFilters(QWidget* parent = nullptr);

    TRollOutPanel* panel(Panel p) const { return m_panels[p]; }
    bool isOn(Panel p) const;
    // Rolls every panel in (genres, alphabetical, numeric, mark), without announcing it; the controls
    // keep their settings for the next time a panel is rolled out.
    void rollInAll();
    // The genres of the genre list, the first one chosen, without announcing a change (FillGenreCombo).
    void setGenres(const QStringList& names);

    // The settings of the controls and which panels are rolled out.
    TMoviesFilterState state() const;
    QString filterLetter() const { return m_filterLetter; }
    QString findText() const;
    int searchField() const;  // 0 Title ... 6 Filename, in the order of the "Field" choices
    int numericField() const; // 0 Year ... 5 Audio Tracks
    QString comparison() const;
    QString numberText() const;
    QString genre() const;
    bool exclusion() const;
    bool marked() const;

    // The controls, for the window and its tests.
    QList<QToolButton*> letterButtons() const { return m_letters; }
    QToolButton* btFilterSubString() const { return m_btFilterSubString; }
    QLineEdit* edFind() const { return m_edFind; }
    QSpinBox* edNumber() const { return m_edNumber; }
    QComboBox* cbJanre() const { return m_cbJanre; }
    QCheckBox* chExclus() const { return m_chExclus; }
    QCheckBox* chMarked() const { return m_chMarked; }
    QAbstractButton* fieldChoice(int i) const;
    QAbstractButton* numberChoice(int i) const;
    QRadioButton* comparisonButton(const QString& caption) const;
    QTimer* timer() const { return m_timer; }
    QAction* acSortJanre() const { return m_acSortJanre; }

signals:
    void filterChanged();
    // After a click on a panel's title changed its state.
    void panelToggled(bool rolledOut);
    // The genre choice was applied: the movies' grid takes the focus.
    void genreChosen();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRollOutPanel* makePanel(Panel p, const char* name, const char* title);
    void showPanelState(Panel p);
    QWidget* createAlphaPanel(QWidget* body);
    void createNumberPanel(QWidget* body);
    void createGenresPanel(QWidget* body);
    void createMarkPanel(QWidget* body);
    void AlphabetButtonClick(QToolButton* button);
    void edFindChange();

    TRollOutPanel* m_panels[4] = {};
    QList<QToolButton*> m_letters;
    QButtonGroup* m_letterGroup = nullptr;
    QToolButton* m_btFilterSubString = nullptr;
    QLineEdit* m_edFind = nullptr;
    QButtonGroup* m_rgChooseField = nullptr;
    QButtonGroup* m_rgNumber = nullptr;
    QButtonGroup* m_comparisons = nullptr;
    QSpinBox* m_edNumber = nullptr;
    QComboBox* m_cbJanre = nullptr;
    QCheckBox* m_chExclus = nullptr;
    QCheckBox* m_chMarked = nullptr;
    QTimer* m_timer = nullptr;
    QAction* m_acSortJanre = nullptr;
    QString m_filterLetter;
    bool m_clearingFind = false;
    TCaptions m_captions;
};

} // namespace reelnook
