#pragma once

#include "app/captions.h"
#include "export/exporttable.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace reelnook {

class TdmSource;

// The export dialog (fmExport): the fields to export chosen from the available ones and put in order
// (buttons, double-click or dragging between the two lists), the sort key and the two options. "Export"
// builds the table of the disks and movies, through the Movies page's filter when "Use filtration"
// is checked, and closes the dialog; the command that opened it reads exportTable(). The choices are
// kept in the settings under the section fmExport.
class TfmExport : public QDialog
{
    Q_OBJECT
public:
    TfmExport(TdmSource& dm, QWidget* parent = nullptr);

    QListWidget* lbBase() const { return m_lbBase; }
    QListWidget* lbExport() const { return m_lbExport; }
    QPushButton* btAddExport() const { return m_btAddExport; }
    QPushButton* btDelExport() const { return m_btDelExport; }
    QPushButton* btUp() const { return m_btUp; }
    QPushButton* btDown() const { return m_btDown; }
    QComboBox* cbSort() const { return m_cbSort; }
    QCheckBox* chFilter() const { return m_chFilter; }
    QCheckBox* chNameColumn() const { return m_chNameColumn; }
    QPushButton* btExport() const { return m_btExport; }
    QPushButton* btCancel() const { return m_btCancel; }

    // The condition line ("WHERE ...", or empty) of the movies as the window's filters show them now;
    // "Use filtration" exports through it. Without one the export takes every movie.
    void setFilterCondition(std::function<QString()> condition) { m_filterCondition = std::move(condition); }
    // The codes of the fields of a list, in its order.
    static QString codesOf(const QListWidget* list);

    // The table built by "Export"; ExportRows is 0 until then, and when building it failed.
    const TExportTable& exportTable() const { return m_table; }
    // The field codes of the table's columns.
    QString exportCodes() const { return m_exportCodes; }

    void btAddExportClick();
    void btDelExportClick();
    void btUpClick();
    void btDownClick();
    void btExportClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FillLists();
    // Moves the current item of from to the end of to; the current position of from stays.
    void moveItem(QListWidget* from, QListWidget* to);
    void moveWithin(int delta);
    QListWidgetItem* makeItem(QChar code) const;
    void retranslateItems();
    void storeSettings();

    TdmSource& m_dm;
    TCaptions m_captions;
    QListWidget* m_lbBase;
    QListWidget* m_lbExport;
    QListWidget* m_lastFocused;
    QPushButton* m_btAddExport;
    QPushButton* m_btDelExport;
    QPushButton* m_btUp;
    QPushButton* m_btDown;
    QComboBox* m_cbSort;
    QCheckBox* m_chFilter;
    QCheckBox* m_chNameColumn;
    QPushButton* m_btExport;
    QPushButton* m_btCancel;
    TExportTable m_table;
    QString m_exportCodes;
    std::function<QString()> m_filterCondition;
    bool m_centred = false;
};

} // namespace reelnook
