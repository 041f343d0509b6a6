#pragma once

#include "app/captions.h"
#include "import/csvtable.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace reelnook {

class TdmSource;

// The mapping window of a CSV import: each column of the table with a drop-down of the field it is
// imported as (guessed from its header), the disk the movies go on (the one the table's disk column
// names, or one disk for all rows), and the first rows as they will be stored, with the reason of
// each row that would be refused.
class TfmCsvImport : public QDialog
{
    Q_OBJECT
public:
    TfmCsvImport(TdmSource& dm, const import::TCsvTable& table, const QString& fileName, QWidget* parent = nullptr);

    // The rows the preview shows at most.
    static constexpr int PreviewRows = 20;

    // A field for each column, as the drop-downs say.
    QList<import::TImportField> mapping() const;
    void setField(int column, import::TImportField field);
    // The disk every movie goes on, 0 for the disks the table names.
    qint64 diskId() const;
    // The import's batch under the chosen mapping.
    import::TImportBatch batch() const;

    QTableWidget* tvColumns() const { return m_columns; }
    QTableWidget* tvPreview() const { return m_preview; }
    QComboBox* fieldBox(int column) const;
    QRadioButton* rbTableDisks() const { return m_rbTableDisks; }
    QRadioButton* rbOneDisk() const { return m_rbOneDisk; }
    QComboBox* cbDisk() const { return m_cbDisk; }
    QPushButton* btImport() const { return m_btImport; }
    // The encoding the table is read in: another one read it again, the mapping kept, the preview anew.
    QComboBox* cbEncoding() const { return m_cbEncoding; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fillFieldBoxes();
    // A field chosen for one column is taken from any other; then the preview follows.
    void fieldChosen(int column);
    void updatePreview();
    void encodingChosen();

    TdmSource& m_dm;
    import::TCsvTable m_table;
    QString m_fileName;
    QLabel* m_lbFile;
    QComboBox* m_cbEncoding;
    QTableWidget* m_columns;
    QTableWidget* m_preview;
    QRadioButton* m_rbTableDisks;
    QRadioButton* m_rbOneDisk;
    QComboBox* m_cbDisk;
    QPushButton* m_btImport;
    QPushButton* m_btCancel;
    QList<QComboBox*> m_fieldBoxes;
    bool m_updating = false;
    TCaptions m_captions;
};

} // namespace reelnook
