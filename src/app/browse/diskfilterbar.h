#pragma once

#include "app/captions.h"
#include "browse/diskfilter.h"

#include <QWidget>

class QComboBox;
class QToolButton;

namespace reelnook {

// The bar under the pages (paDBottom): the disk filters by category, by type and by whether a disk is
// lent out. Each toggle button enables its list while it is down. The bar only holds the choice; the
// main window applies it to the disks and the all-movies query.
class TDiskFilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit TDiskFilterBar(QWidget* parent = nullptr);

    QComboBox* cbCategory() const { return m_cbCategory; }
    QComboBox* cbTypes() const { return m_cbTypes; }
    QComboBox* cbPresent() const { return m_cbPresent; }
    QToolButton* chFilterCategory() const { return m_chFilterCategory; }
    QToolButton* chFilterType() const { return m_chFilterType; }
    QToolButton* chPresent() const { return m_chPresent; }

    // The buttons down and the texts chosen in their lists.
    DiskFilterState state() const;

    // Releases the three buttons and disables their lists, without announcing a change.
    void release();
    // New contents of the category and type lists, first entry selected, without announcing a change.
    void setCategories(const QStringList& names);
    void setTypes(const QStringList& names);
    // Selects "Given out" without announcing a change.
    void selectGivenOut();
    // Shows a choice again (the one the disks are filtered by), without announcing a change.
    void setState(const DiskFilterState& state);

signals:
    // A button was pressed or released, or another entry was chosen in a list.
    void filterChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* makeToggle(const QString& name, QComboBox* list);
    static void fill(QComboBox* box, const QStringList& items);

    QComboBox* m_cbCategory;
    QToolButton* m_chFilterCategory;
    QComboBox* m_cbTypes;
    QToolButton* m_chFilterType;
    QComboBox* m_cbPresent;
    QToolButton* m_chPresent;
    TCaptions m_captions;
};

} // namespace reelnook
