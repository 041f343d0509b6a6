#pragma once

#include "app/overview/toolwindow.h"
#include "overview/duplicates.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reelnook {

class TdmSource;

// "Find duplicates...": the groups of movies taken for one film by the test the user chooses (the same
// title and year, or the same video file on different disks), each group with its movies' disks, titles,
// years, files, sizes and loans. A double click on a movie makes it current on the Disks page; "Not a
// duplicate" remembers the chosen group in the catalogue and takes it off the list.
class TfmDuplicates : public TToolWindow
{
    Q_OBJECT
public:
    TfmDuplicates(TdmSource& dm, QWidget* parent = nullptr);

    // Makes a movie of a disk current on the Disks page (the main window sets it).
    std::function<void(qint64 diskId, qint64 movieId)> showMovie;

    QRadioButton* rbTitle() const { return m_rbTitle; }
    QRadioButton* rbFile() const { return m_rbFile; }
    QTreeWidget* tvGroups() const { return m_tree; }
    QPushButton* btNotDuplicate() const { return m_btCommand; }
    QLabel* lbFound() const { return m_lbCount; }
    const QVector<Duplicates::Group>& groups() const { return m_groups; }

    // Searches the catalogue again by the chosen test.
    void search();
    // Marks the group of the chosen row "Not a duplicate"; false (the reason shown) when it cannot be.
    bool markChosenGroup();

protected:
    void changeEvent(QEvent* event) override;

private:
    Duplicates::Test test() const;
    void fill();
    void retranslate();
    void updateButtons();
    // The group of an item (a group's row or one of its movies); -1 for none.
    int groupOf(QTreeWidgetItem* item) const;

    TdmSource& m_dm;
    QVector<Duplicates::Group> m_groups;
    Duplicates::Test m_shownTest = Duplicates::Test::Title;
    QRadioButton* m_rbTitle;
    QRadioButton* m_rbFile;
    QTreeWidget* m_tree;
};

} // namespace reelnook
