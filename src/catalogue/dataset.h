#pragma once

#include "catalogue/schema.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace reelnook {

class Database;
class KeyedRows;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct Field;
// Why value does not fit a text column (counted in characters, as the catalogue counts them): "<what>
// "<value>" is longer than <width> characters.", what given in English and shown translated. Empty when
// it fits. The check of values that come from a file, which are refused, never cut.
QString TooLongForColumn(const Field& column, const char* what, const QString& value);

// A column of a data set. Lookup columns are computed: they show the value of another data set's row
// whose key equals this row's key column, and are empty while no such row exists.
struct Field
{
    QString name;
    QString table; // table of origin; tells "Disks.Id" from "Films.Id" in a join
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool readOnly = false;
    // lookup columns
    bool lookup = false;
    QString keyField;        // the stored column of this data set (Firm for LFirm)
    class TDataSet* lookupDataSet = nullptr;
    QString lookupKeyField;  // column of the lookup data set matched against keyField
    QString lookupResultField;
    int keyIndex = -1;
    // The English caption under which the window shows the field (marked with TRN), or none; refusals
    // name the field by it, in the interface language.
    const char* label = nullptr;
};

// The table object: the rows of one catalogue table (or of one query) held in memory with a current
// row; browse, edit and insert states; post, cancel, delete; an order ("IdDisk;NameMain DESC"); a
// filter text ("Category = 'x' AND Family = NULL"); a master link; lookup columns; and hooks before
// and after edit, insert, post and delete in which a rule may cancel the operation by throwing Abort.
// Errors of the database and refused values are thrown as Error; a failed post keeps the pending row.
// A post is one transaction from the before-post hook to the after-post hook: the row and whatever the
// rules write around it are stored together or not at all. On a catalogue opened for reading only,
// edit, insert, post and delete are refused with an Error that says why.
class TDataSet : public QObject
{
    Q_OBJECT
public:
    using Hook = std::function<void(TDataSet&)>;

    TDataSet(Database* db, const QString& name, QObject* parent = nullptr);
    ~TDataSet() override;

    // --- configuration
    void setTableName(const QString& table);
    QString tableName() const { return m_table; }
    // A read-only query; named parameters (":ID") are set with setParam before open.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    bool isQuery() const { return m_table.isEmpty(); }
    // A query that may return many rows reads them as they are asked for: open() runs the statement
    // once for the identities of each row's tables, in order, and a row's values are read by them when
    // first asked for, a page of rows at a time; a memo column is read only for a row whose memo is
    // asked for. This takes a statement of the form "SELECT * FROM" tables and joins with any WHERE and
    // ORDER BY; a statement of another form is read whole. Takes effect at the next open.
    void setRowsOnDemand(bool onDemand) { m_rowsOnDemand = onDemand; }
    bool rowsOnDemand() const { return m_rowsOnDemand; }
    // Whether the open query holds its rows as identities (rowsOnDemand and a statement of that form).
    bool readsOnDemand() const { return m_keyed != nullptr; }

    // Column names separated by ";", " DESC" after the last for descending order. Takes effect at once
    // on an open data set (the current row is kept).
    void setOrder(const QString& order);
    QString order() const { return m_order; }
    // Filter text; empty switches filtering off. Takes effect at once on an open data set.
    void setFilterText(const QString& filter);
    QString filterText() const { return m_filter; }
    // This data set becomes the detail of master: it shows the rows whose first order column equals the
    // master's masterField, and a new row takes that value.
    void setMasterLink(TDataSet* master, const QString& masterField);
    void clearMasterLink();
    TDataSet* master() const { return m_master; }
    void addLookup(const QString& name, const QString& keyField, TDataSet* lookupDataSet,
                   const QString& lookupKeyField, const QString& lookupResultField, int size);

    // --- life
    void open();
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    // Re-reads the rows, keeping the current row when it still exists.
    void refresh();

    // --- fields and rows
    int fieldCount() const { return int(m_fields.size()); }
    const Field& fieldAt(int i) const { return m_fields[i]; }
    int fieldIndex(const QString& name) const; // "Name", or "Table.Name" in a join; -1 when unknown
    const Field& field(const QString& name) const; // throws Error when unknown
    // The caption the window shows for a field (an English text marked with TRN). A lookup column's
    // caption also names the stored column it shows, unless that has one of its own.
    void setFieldLabel(const QString& name, const char* english);
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current; } // 0-based, -1 without rows
    // A row's value; the current row shows its pending values while it is edited.
    QVariant value(int row, int fieldIndex) const;
    QVariant value(int row, const QString& field) const { return value(row, fieldIndex(field)); }
    QVariant fieldValue(const QString& name) const; // of the current row; null without one
    // The texts of one field in every row, in the rows' order; empty while the data set is closed.
    QStringList columnValues(const QString& field) const;
    QString fieldText(const QString& name) const { return fieldValue(name).toString(); }
    qint64 rowKey(int row) const;

    // --- navigation (each first saves a pending change, as leaving a row does)
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    bool bof() const { return m_current <= 0; }
    bool eof() const { return m_current < 0 || m_current >= recordCount() - 1; }
    // Moves to the first row whose field equals value (text exactly); false, staying put, when none.
    // On a query read on demand, only an identity column ("Films.Id") can be located; another column is
    // refused with an Error, since it would read every row.
    bool locate(const QString& field, const QVariant& value);

    // --- editing
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool isModified() const { return m_modified; }
    bool canModify() const;
    void edit();
    void insert();
    // Validates and stores a value into the pending row: a text longer than its column, a number field
    // given letters or an out-of-range number, an unreadable date are refused with an Error that names
    // the value and the field. An empty text stores null.
    void setFieldValue(const QString& name, const QVariant& value);
    void clearField(const QString& name) { setFieldValue(name, QVariant()); }
    // Stores the pending row. When the database, a rule or the commit fails, nothing of it is stored, the
    // row is back in editing with the values it had before post(), and the Error is thrown.
    void post();
    void cancel();
    // Deletes the current row (an inserted one is given up). With confirm, the user is asked first:
    // confirm gets the question (deleteQuestion's, or "Delete record?") and false keeps the row. The
    // rules' beforeDelete and the delete run under one write lock; when what the question named has
    // changed before the lock was taken (another program added movies to the disk), the new question
    // is asked, so what is deleted is always what the user agreed to. False when the user said no.
    bool remove(const std::function<bool(const QString& question)>& confirm = {});
    // Saves a pending change when the row was modified, drops it otherwise; details first.
    void checkBrowseMode();

    // Editors bound to a field may hold typed text that is not stored yet. Each registers an updater
    // that stores it; post() and checkBrowseMode() run the updaters first, so a save never loses what
    // was typed, and an Error thrown by one stops the save with the row still in editing. An updater
    // is dropped when its owner is destroyed.
    void addRecordUpdater(QObject* owner, std::function<void()> update);
    void removeRecordUpdaters(QObject* owner);

    // --- hooks of the record rules
    Hook beforeEdit, afterEdit, beforeInsert, onNewRecord, afterInsert, beforePost, afterPost, beforeDelete,
        afterDelete;
    // The question asked before the current row is deleted, naming what the delete removes as the
    // catalogue stands now; unset: "Delete record?".
    std::function<QString(TDataSet&)> deleteQuestion;
    // Called while a row is being saved with the names of the columns written.
    std::function<void(TDataSet&, const QStringList&)> onFieldsWritten;

    // Lookup support: the result value of the first row whose keyField equals key (text without regard
    // to case). Cached until this data set changes.
    QVariant lookupValue(const QString& keyField, const QVariant& key, const QString& resultField) const;

    // Converts a value into the field's type, or throws Error naming the value and the field.
    static QVariant normalize(const Field& f, const QVariant& value);
    // For text typed by the user (an editor, the command line): throws Error naming the field when the
    // text of a text field holds a control character other than tab and line breaks.
    void checkTyped(const QString& fieldName, const QVariant& value) const;
    // The same for a text of a list or a name: what names it in the message.
    static void checkTypedText(const QString& what, const QString& text);
    static QVariant toStorage(FieldType t, const QVariant& value);
    static QVariant fromStorage(FieldType t, const QVariant& stored);

signals:
    void aboutToReset();
    void reset();                  // rows re-read or data set opened/closed
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);      // values of a row changed
    void currentChanged(int row);  // the current row or its key changed
    void stateChanged(DataSetState state);

private:
    struct Row
    {
        qint64 key = 0; // rowid
        QVector<QVariant> values;
    };
    struct FilterSql
    {
        QString where;
        QVariantList params;
    };

    void requireActive() const;
    void requireTable() const;
    void resolveFields();
    QString selectList() const;
    FilterSql buildFilter() const;
    QString buildOrderBy() const;
    void loadRows(qint64 keepKey);
    Row readRow(class Statement& st) const;
    void setCurrent(int row, bool force = false);
    // Whether two values are the same value (nulls alike; a text compared exactly, letter case too).
    static bool sameValue(const QVariant& a, const QVariant& b);
    // Moves the row with this key from where it was entered to its place in the order.
    void placeInOrder(qint64 key);
    void masterChanged();
    QVariant masterKey() const;
    void invalidateLookupCache();
    void setState(DataSetState s);
    QStringList storedFieldNames() const;
    void updateRecord();
    void requireWritable() const;
    // Stores the pending row; returns its rowid.
    qint64 writePending();
    // The column that holds the master's key (the first of the order) of a detail; -1 otherwise.
    int linkFieldIndex() const;
    // After a post: a detail row whose link column no longer holds the master's key leaves the rows.
    void leaveIfOtherMaster(qint64 key);
    // The edited row as it was when post() began, to go back to when the post fails.
    struct PendingSnapshot
    {
        DataSetState state;
        int row;
        Row values;
        Row original;
        bool modified;
        int loads;
    };
    void restorePending(const PendingSnapshot& snapshot);

    Database* m_db;
    QString m_table;
    QString m_sql;
    QVariantMap m_params;
    QString m_order;
    QString m_filter;
    TDataSet* m_master = nullptr;
    QString m_masterField;
    QVariant m_loadedMasterKey;
    QVector<TDataSet*> m_details;
    QVector<Field> m_fields;
    QHash<QString, const char*> m_labels; // by lower-case field name
    void applyLabels();
    QVector<Field> m_lookupDefs;
    QVector<Row> m_rows;
    bool m_rowsOnDemand = false;
    std::unique_ptr<KeyedRows> m_keyed; // the rows of a query read on demand; m_rows is empty then
    int m_current = -1;
    qint64 m_currentKey = -1;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    Row m_pending;       // the row being edited or inserted
    Row m_original;      // its values before editing
    int m_pendingRow = -1;
    int m_loads = 0; // rows read so far; tells whether they were re-read during a post
    mutable QHash<QString, QHash<QString, QVariant>> m_lookupCache;
    struct RecordUpdater
    {
        QPointer<QObject> owner;
        std::function<void()> update;
    };
    QVector<RecordUpdater> m_updaters;
};

} // namespace reelnook
