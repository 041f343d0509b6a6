#pragma once

#include "app/captions.h"
#include "webinfo/site.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

namespace reelnook {

class TSettings;

// "Info from Internet", the info window: the fetched values, each with a check
// box, the picture in its frame and the description. The user may edit them before "Save". The check boxes
// and the left panel's width are kept in the settings file under fmInfo.
class TfmInfo : public QDialog, public TInfoTarget
{
    Q_OBJECT
public:
    explicit TfmInfo(TSettings& settings, QWidget* parent = nullptr);
    ~TfmInfo() override;

    // TInfoTarget
    void ShowValue(TInfoKind kind, const QString& value) override;
    void ShowPicture(const QImage& picture) override;
    void ShowPictureProblem(const QString& reason) override;

    // The movie has a picture already (its file name): the window says so above the picture, and "Save
    // picture" starts unticked whatever was stored, so that nothing replaces it unless the user asks.
    // The stored state of the box is changed only when the user ticks or clears it.
    void setExistingPicture(const QString& fileName);
    QLabel* lbExistingPicture() const { return m_lbExistingPicture; }
    // Whether the reader showed anything: a value, a picture or why the picture is missing.
    bool anythingShown() const { return m_shown; }

    // What the apply sequence reads: the fields as they are now, with their check boxes.
    TInfoValues values() const;

    QLineEdit* edit(TInfoKind kind) const; // edOriginalTitle ... (mmDescription is not a line edit)
    QCheckBox* check(TInfoKind kind) const;
    QLineEdit* edOriginalTitle() const { return m_edits[0]; }
    QLineEdit* edYear() const { return m_edits[1]; }
    QLineEdit* edDirector() const { return m_edits[2]; }
    QLineEdit* edActors() const { return m_edits[3]; }
    QLineEdit* edCountry() const { return m_edits[4]; }
    QLineEdit* edCategory() const { return m_edits[5]; }
    QPlainTextEdit* mmDescription() const { return m_mmDescription; }
    QCheckBox* chPicture() const { return m_chPicture; }
    QLabel* imPicture() const { return m_imPicture; }
    QPushButton* btOK() const { return m_btOK; }
    QPushButton* btCancel() const { return m_btCancel; }
    QWidget* paLeft() const { return m_paLeft; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void showScaledPicture();
    void restoreSettings();
    void saveSettings();

    TSettings& m_settings;
    // In the order of TInfoKind: original title, year, director, actors, production, genres, description.
    QLineEdit* m_edits[6];
    QCheckBox* m_checks[7];
    QPlainTextEdit* m_mmDescription;
    QCheckBox* m_chPicture;
    QLabel* m_imPicture;
    QGroupBox* m_frPicture;
    QWidget* m_paLeft;
    QSplitter* m_splitter;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
    QImage m_picture;
    QString m_pictureProblem;
    QLabel* m_lbExistingPicture;
    QString m_existingPicture;
    bool m_pictureBoxTouched = false;
    bool m_storedPictureChecked = true;
    bool m_shown = false;
    bool m_saved = false;
    TCaptions m_captions;
};

} // namespace reelnook
