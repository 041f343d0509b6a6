#pragma once

#include "app/captions.h"

#include <QList>
#include <QTabWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace reelnook {

class DBGrid;
class TdmSource;
class TRollOutPanel;
class TPictureBox;
class TSettings;

// The details of the current all-movies row under the Movies page's filters (pcAllMovies): the disk,
// the movie, its file, video and audio in five sections that roll in and out, with the movie's actors
// under them; its description, read only while its tab shows on the Movies page; its picture's file.
class TMovieDetails : public QTabWidget
{
    Q_OBJECT
public:
    TMovieDetails(TdmSource& dm, QWidget* parent = nullptr);

    // The Movies page is (or is no longer) the page shown: the description is read only then.
    void setPageActive(bool active);
    // Shows the current row again.
    void refresh();

    TRollOutPanel* section(int i) const { return m_sections.value(i); }
    // The text a value label of a section shows, by its field ("Number", "Genres" ...).
    QString valueText(const QString& field) const;
    DBGrid* dgMovRoles() const { return m_dgMovRoles; }
    QPlainTextEdit* dmMovInfo() const { return m_dmMovInfo; }
    TPictureBox* imTwoMovie() const { return m_imTwoMovie; }
    QLineEdit* dtPicture() const { return m_dtPicture; }
    QWidget* tsMovImage() const { return m_tsMovImage; }

    void saveState(TSettings& settings, const QString& section) const;
    void restoreState(const TSettings& settings, const QString& section);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Value
    {
        QString field;
        QLabel* label;
    };
    QWidget* createInformationTab();
    void showDescription();
    // The picture of the current row, loaded while its tab shows on the Movies page.
    void showPicture();

    TdmSource& m_dm;
    QList<TRollOutPanel*> m_sections;
    QList<Value> m_values;
    DBGrid* m_dgMovRoles = nullptr;
    QWidget* m_tsMovInfo = nullptr;
    QPlainTextEdit* m_dmMovInfo = nullptr;
    QWidget* m_tsMovImage = nullptr;
    TPictureBox* m_imTwoMovie = nullptr;
    QLineEdit* m_dtPicture = nullptr;
    bool m_pageActive = false;
    qint64 m_shownInfoOf = -1;
    TCaptions m_captions;
};

} // namespace reelnook
