#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace reelnook {

// A window's position and show state as kept in its settings section.
struct WindowPlacement
{
    // The show states as the settings file numbers them.
    enum ShowCmd { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

    int showCmd = ShowNormal;
    int flags = 0;
    // The screen's dots per inch when the placement was saved; 0 when unknown.
    int pixelsPerInch = 0;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    // The normal window rectangle. The file keeps it as left, top, right, bottom with right and bottom
    // just outside the rectangle, so right - left is the width. Empty when the file has none.
    std::optional<QRect> normalRect;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// One column of a grid: its field, its place from the left (from 0), its width and whether it is hidden.
struct GridColumn
{
    QString field;
    int position = 0;
    int width = 0;
    bool hidden = false;

    friend bool operator==(const GridColumn&, const GridColumn&) = default;
};

// A grid's restored layout: the columns in the order they were given, and the order to show them in
// (indexes into columns, left to right).
struct GridLayout
{
    QList<GridColumn> columns;
    QList<int> order;
};

// The program's settings file: an INI text of "[section]" lines and "key=value" lines, held in memory
// while the program runs and written back in one piece.
//
// Section and key names are matched without regard to letter case (any alphabet); the spelling
// first written or read is the one kept. Sections and keys keep the order they were read or added in.
// The file is UTF-8 without a byte order mark, lines end with LF; CR LF files and a leading byte order
// mark are read as well. Bytes that are not UTF-8 are read as U+FFFD, so an odd byte spoils only the
// name or value it sits in; a name or value the program does not change (writing the text that was read
// is no change) is written back with the very bytes it was read with, so a path another program wrote in
// another encoding survives. Lines that are neither a section header nor an entry are skipped; entries
// that follow a header without its closing "]" are skipped too, since their section is unknown.
// Entries before the first header belong to the section with the empty name, written first without a
// header. When a section or key appears twice, the first one counts.
class TSettings
{
public:
    enum class SaveResult {
        Saved,
        ReadOnly, // the file or its folder is read-only: nothing was written
        Refused,  // the file could not be loaded, so it is left as it is
        Failed,   // writing failed; the old file is unchanged
    };

    // Settings files larger than this are not read (nor ever overwritten).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // Reads the file into memory, replacing what was there. A missing file gives empty settings and is
    // no error. A file that cannot be read (not a regular file, too large, no permission) gives empty
    // settings, returns false with errorString() set, and is never overwritten by save().
    bool load(const QString& path);

    // Writes all settings to the file given to load(): a temporary file beside it, synced to disk, then
    // renamed over it, keeping the old file's permissions. The folder is created when missing.
    SaveResult save();

    QString fileName() const { return m_path; }
    // Text for the user about the last load() or save() that did not succeed; empty otherwise.
    QString errorString() const { return m_error; }
    // Whether save() would refuse because the file or its folder is read-only. Decided by the permission
    // bits as well as by the process's access, so a file without any write bit counts as read-only even
    // for the superuser.
    bool isReadOnly() const;

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool contains(const QString& section, const QString& key) const;
    void eraseSection(const QString& section);
    void removeKey(const QString& section, const QString& key);

    // Reads give the default when the key is missing or its text does not read as the wanted type.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // TRUE/YES/Y and FALSE/NO/N in any case; any other text as a number, non-zero meaning true.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // Decodes by the default's type: bool as yes/no, int and qlonglong as numbers, anything else as
    // text (a QString, or the invalid default when the key is missing).
    QVariant read(const QString& section, const QString& key, const QVariant& defaultValue) const;

    // Writes return false and change nothing when the name or value cannot be kept in the file: a line
    // break in any of them, an empty key, a key with "=" or one that starts with "[", a section name with
    // "]", a name with spaces at either end, or a value of a type that has no text.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, qint64 value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool write(const QString& section, const QString& key, const QVariant& value);

    // A setting path: names separated by "\", the last being the key and the rest the section
    // ("fmExport\ExportItem\FieldSort" is key "FieldSort" in section "fmExport\ExportItem").
    static std::pair<QString, QString> splitPath(const QString& path);
    QVariant readValue(const QString& path, const QVariant& defaultValue) const;
    bool writeValue(const QString& path, const QVariant& value);

    // A control property "tbRefer.Visible" is kept under the key "tbRefer_Visible".
    static QString propertyKey(const QString& property);
    QVariant readProperty(const QString& section, const QString& property, const QVariant& defaultValue) const;
    bool writeProperty(const QString& section, const QString& property, const QVariant& value);

    void writePlacement(const QString& section, const WindowPlacement& placement);
    // Empty when the section holds no readable show state.
    std::optional<WindowPlacement> readPlacement(const QString& section) const;
    // Position and size are applied only on a screen with the dots per inch they were saved at.
    static bool shouldApplyGeometry(const WindowPlacement& placement, int screenPixelsPerInch);

    // The section of a grid's columns: "fmDisks" + "\" + "TfmDisks" + "grDisks".
    static QString gridSection(const QString& windowSection, const QString& windowClass, const QString& gridName);
    // Replaces the grid's section by one key per column, "grid.Field" = "position,width" (width -1 when
    // hidden).
    void saveGridLayout(const QString& windowSection, const QString& windowClass, const QString& gridName,
                        const QList<GridColumn>& columns);
    // Takes the designed columns and gives each its stored position and width; a missing or unreadable
    // number keeps the designed one. A stored width of -1 hides the column, any other stored width shows
    // it. The order sorts the columns by position, keeping the given order among equal positions.
    GridLayout restoreGridLayout(const QString& windowSection, const QString& windowClass, const QString& gridName,
                                 const QList<GridColumn>& designed) const;

private:
    // The bytes a name or value was read with, kept where they are not UTF-8 (null otherwise).
    struct Entry
    {
        QString key;
        QString value;
        QByteArray keyBytes;
        QByteArray valueBytes;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // folded key -> entry
        QByteArray nameBytes;
    };

    void clear();
    void parse(const QByteArray& data);
    QByteArray serialize() const;
    const QString* find(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& name);
    void reindexSections();
    bool set(const QString& section, const QString& key, const QString& value);
    void clearSection(const QString& section);
    std::optional<qint64> readNumber(const QString& section, const QString& key) const;
    SaveResult fail(SaveResult result, const QString& message);

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> section
    QString m_path;
    QString m_error;
    bool m_loadFailed = false;
};

} // namespace reelnook
