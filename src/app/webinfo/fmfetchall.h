#pragma once

#include "app/captions.h"
#include "app/commandhandler.h"
#include "webinfo/fetchall.h"
#include "webinfo/sites.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace reelnook {

class TdmSource;
class TfmPickTree;

// "Fetch for all movies...": which movies (the current disk's or the marked ones), which reader, and
// which fields are applied. The choices are kept under fmFetchAll in the settings file.
class TfmFetchAll : public QDialog
{
    Q_OBJECT
public:
    TfmFetchAll(TSettings& settings, QWidget* parent = nullptr);
    ~TfmFetchAll() override;

    QRadioButton* rbDisk() const { return m_rbDisk; }
    QRadioButton* rbMarked() const { return m_rbMarked; }
    QComboBox* cbSite() const { return m_cbSite; }
    QCheckBox* check(TInfoKind kind) const { return m_checks[int(kind)]; }
    QCheckBox* chPicture() const { return m_chPicture; }
    // "Replace what is there" beside a field: off, a field is written only where a movie has nothing.
    QCheckBox* replaceCheck(TInfoKind kind) const { return m_replace[int(kind)]; }
    QCheckBox* chReplacePicture() const { return m_chReplacePicture; }
    QPushButton* btStart() const { return m_btStart; }
    QPushButton* btCancel() const { return m_btCancel; }

    TSiteKind site() const;
    // The fields chosen, as the check boxes of the values.
    TInfoValues fields() const;
    // Sets the batch's fields and the groups it replaces.
    void chooseFor(TFetchAll& batch) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    TSettings& m_settings;
    QGroupBox* m_grMovies;
    QGroupBox* m_grSite;
    QGroupBox* m_grFields;
    QRadioButton* m_rbDisk;
    QRadioButton* m_rbMarked;
    QComboBox* m_cbSite;
    QCheckBox* m_checks[kInfoKindCount];
    QCheckBox* m_replace[kInfoKindCount];
    QCheckBox* m_chPicture;
    QCheckBox* m_chReplacePicture;
    QPushButton* m_btStart;
    QPushButton* m_btCancel;
    TCaptions m_captions;
};

// The command acFetchAll: the dialog above, the batch with the progress window (Cancel ends it, what was
// applied stays), then the pick window for each movie on the list "to choose" (Cancel skips it), then the
// summary.
class TFetchAllCommand : public TCommandHandler
{
    Q_OBJECT
public:
    TFetchAllCommand(TdmSource& dm, QWidget* window);

    QAction* acFetchAll() const { return m_acFetchAll; }
    // The tests drive the windows from here: the dialog before it is shown, each pick window before it is.
    std::function<void(TfmFetchAll*)> aboutToShow;
    std::function<void(TfmPickTree*, const TBatchEntry&)> aboutToPick;
    // The report of the last run, for the tests.
    const TBatchReport& lastReport() const { return m_report; }

    void updateActions() override;

signals:
    void errorOccurred(const QString& message);
    // Movies were written.
    void moviesChanged();

private:
    void acFetchAllExecute();

    TdmSource& m_dm;
    QAction* m_acFetchAll;
    TBatchReport m_report;
};

} // namespace reelnook
