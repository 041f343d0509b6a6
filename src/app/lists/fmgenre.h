#pragma once

#include "app/captions.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QMimeData;
class QPushButton;
class QToolButton;

namespace reelnook {

class TdmSource;
class TGenreList;

// "Choose genre": composes a movie's genre text from the Genres list. The caller hands the movie's
// text in SourceGenres; "All genres" (lbAllGenres) shows the list's other genres, "Genres movies"
// (lbGenres) the movie's own in their order, moved between the two by the arrow buttons, Enter, a
// double click or dragging, and ordered by the up and down buttons. "OK" builds ResultGenres; a text
// too long for the movie is refused and the window stays. Its size and position are kept in the
// settings file under fmGenres.
class TfmGenres : public QDialog
{
    Q_OBJECT
public:
    explicit TfmGenres(TdmSource& dm, QWidget* parent = nullptr);

    // The genre text handed in, read when the window is shown.
    QString SourceGenres;
    // The genre text built by "OK".
    QString ResultGenres;

    QListWidget* lbAllGenres() const;
    QListWidget* lbGenres() const;
    // The list that last had the focus; the up and down buttons act on it.
    QListWidget* ActiveList() const;
    QToolButton* btAdd() const { return m_btAdd; }
    QToolButton* btDel() const { return m_btDel; }
    QToolButton* btUp() const { return m_btUp; }
    QToolButton* btDown() const { return m_btDown; }
    QPushButton* btApply() const { return m_btApply; }
    QPushButton* btCancel() const { return m_btCancel; }

    // Every name of the Genres list, in its order, into "All genres".
    void FillAllGenres();
    // The names of SourceGenres, in text order, from "All genres" into "Genres movies"; a name the list
    // does not hold, and a repeated one, is left out.
    void LoadMovieGenres();
    // The selected genre of "All genres" to the end of the movie's genres.
    void btAddClick();
    // The selected genre of the movie back to the end of "All genres".
    void btDelClick();
    // The selected genre of the active list one place up or down.
    void btUpClick();
    void btDownClick();
    // "OK": the movie's genres joined into ResultGenres, and the window closes; a text longer than
    // the movie holds is refused with a message and nothing changes.
    void btApplyClick();

    // The list a drag came from, when it came from one of this window's lists; null otherwise.
    QListWidget* dragSource(const QMimeData* data) const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The selected item of from to the end of to; from selects the item now at the same place.
    static void moveSelected(QListWidget* from, QListWidget* to);
    static void exchange(QListWidget* list, int step);
    void FormShow();
    void listDropped(QListWidget* target, const QMimeData* data);
    void arrange();
    void restorePlacement();
    void savePlacement();

    TdmSource& m_dm;
    TGenreList* m_lbAllGenres;
    TGenreList* m_lbGenres;
    QListWidget* m_activeList;
    QLabel* m_lbAllGenresCaption;
    QLabel* m_lbGenresCaption;
    QToolButton* m_btAdd;
    QToolButton* m_btDel;
    QToolButton* m_btUp;
    QToolButton* m_btDown;
    QPushButton* m_btApply;
    QPushButton* m_btCancel;
    TCaptions m_captions;
};

} // namespace reelnook
