/*
 * Keeps an INI settings file in memory as an ordered list of sections, each an ordered list of
 * entries, with hash indexes from case-folded names to list positions. load() checks and reads the
 * file, then parse() splits it into lines and fills sections through sectionFor(), keeping the raw
 * bytes of any name or value that is not UTF-8. save() checks the path and permissions,
 * serialize() rebuilds the text, reusing those bytes, and replaceFile() puts it in place. The
 * typed readers go through find() and the writers through set(); window placements and grid
 * layouts are stored as comma-separated numbers on top of them. The indexes hold list positions,
 * so every removal from a list is followed by rebuilding its index.
 */
#include "catalogue/settings.h"

#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <numeric>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reelnook {

namespace {

// Separates the names in a setting path, and joins a window section to a grid section.
const QLatin1Char Backslash('\\');

// Every index key passes through this function, so lookups, inserts and reindexing must all fold
// the same way or names would stop matching.
QString fold(const QString& name)
{
    return name.toCaseFolded();
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A "]" would end the header early on reading, and blanks at either end would be trimmed off by
// parse(), so the name would come back different. The empty name is allowed: it is the nameless
// section.
bool isValidSectionName(const QString& name)
{
    return !hasLineBreak(name) && !name.contains(QLatin1Char(']')) && name == name.trimmed();
}

// On reading, an "=" would split the key, a leading "[" would make the line a header, and an empty
// key would be skipped.
bool isValidKey(const QString& key)
{
    return !key.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
           !key.startsWith(QLatin1Char('[')) && key == key.trimmed();
}

// Base 10 only, with blanks allowed at either end; "12abc", "" and numbers beyond the qint64 range
// give no value.
std::optional<qint64> parseNumber(QStringView text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool fitsInt(qint64 n)
{
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

// "a,b,c,d" with exactly count whole numbers that each fit an int.
std::optional<QList<int>> parseIntList(const QString* text, int count)
{
    // A null text is a missing key and is treated like unreadable text. Each part is trimmed by
    // parseNumber, so "1, 2 ,3,4" gives 1,2,3,4, while "1,2,3" with count 4 gives nothing.
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    QList<int> out;
    for (const QString& part : parts) {
        const auto n = parseNumber(part);
        if (!n || !fitsInt(*n))
            return std::nullopt;
        out.append(int(*n));
    }
    return out;
}

// A file or folder the program must not write: no write bit at all, or no write access for this process.
// The bits are checked on their own because the superuser passes every access check.
bool isReadOnlyPath(const QString& path, bool folder)
{
    // encodeName gives the bytes that the system calls expect for this path.
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    // A path that does not exist counts as writable: a missing file is then judged by its folder
    // alone.
    if (::stat(p.constData(), &st) != 0)
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // Creating and renaming a file in a folder needs both write and search access to that folder.
    return ::access(p.constData(), folder ? (W_OK | X_OK) : W_OK) != 0;
}

// Writes bytes to a new file beside target, syncs it and renames it over target, so that target is at
// every moment either the old file or the new one. Keeps the old file's permission bits.
bool replaceFile(const QString& target, const QByteArray& bytes, QString* error)
{
    // The optional shows in the catch block whether the writer was built. If its construction
    // threw, out is empty and the exception's message is used; otherwise the writer's own error
    // text is preferred when it reports a failure.
    std::optional<TFileWriter> out;
    try {
        out.emplace(target);
        out->write(bytes);
        out->commit();
        return true;
    } catch (const Error& e) {
        *error = out && out->failed() ? out->errorString() : e.message();
        return false;
    }
}

} // namespace

// ---- file ----

void TSettings::clear()
{
    // The path and error are left alone here; load() resets them itself.
    m_sections.clear();
    m_sectionIndex.clear();
}

bool TSettings::load(const QString& path)
{
    // Clearing first means that a missing or refused file leaves empty settings rather than the
    // previous ones.
    clear();
    m_path = path;
    m_error.clear();
    m_loadFailed = false;

    // Marking the load as failed makes save() return Refused, so a file that could not be read is
    // never overwritten.
    auto refuse = [&](const QString& message) {
        m_loadFailed = true;
        m_error = message;
        return false;
    };

    const QFileInfo info(path);
    // Empty settings with no error; m_loadFailed stays false, so save() may create the file.
    if (!info.exists())
        return true;
    if (!info.isFile())
        return refuse(TR("The settings file \"%1\" is not a regular file; the program starts with its designed "
                         "settings and will not change it.")
                          .arg(path));
    // The message is built once because two checks use it: the size that the file system reports,
    // and the number of bytes actually read.
    const QString tooLarge = TR("The settings file \"%1\" is larger than %2 MiB; the program starts with its "
                                "designed settings and will not change it.")
                                 .arg(path)
                                 .arg(MaxFileSize / (1024 * 1024));
    if (info.size() > MaxFileSize)
        return refuse(tooLarge);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(TR("The settings file \"%1\" could not be read: %2").arg(path, file.errorString()));
    // Reading one byte past the limit shows whether the file is over the limit at the moment it is
    // read, even if it grew after the size check.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(TR("The settings file \"%1\" could not be read: %2").arg(path, file.errorString()));
    if (data.size() > MaxFileSize)
        return refuse(tooLarge);
    parse(data);
    return true;
}

namespace {

// A piece of a line as read: null when its text is UTF-8 (the text gives the same bytes back), else the
// bytes themselves without blanks at either end.
QByteArray bytesUnlessUtf8(QByteArrayView piece)
{
    return piece.isValidUtf8() ? QByteArray() : piece.trimmed().toByteArray();
}

} // namespace

void TSettings::parse(const QByteArray& raw)
{
    QByteArrayView bytes(raw);
    // The mark is dropped only at the very start, so it is not part of the first name, and
    // serialize() never writes it back.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);

    std::optional<qsizetype> current; // none: before any header
    bool sectionKnown = true;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView rawLine = bytes.sliced(start, end - start);
        // start moves past the LF. For a last line without an LF, end equals the size, so start
        // goes beyond it and the loop ends.
        start = end + 1;
        // Trailing CRs are removed, so CR LF lines read like LF lines, and serialize() writes them
        // back with LF alone.
        while (rawLine.endsWith('\r'))
            rawLine.chop(1);
        // The marks "[", "]" and "=" are single bytes that UTF-8 never uses inside a letter, so the first
        // of each in the text is the first of each in the bytes.
        const QString text = QString::fromUtf8(rawLine);
        const QStringView line(text);

        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Index 0 holds "[", so close > 0 means a "]" follows. A header without one makes
            // sectionKnown false until the next good header. "[]" gives the empty name, which is
            // the nameless section.
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            sectionKnown = close > 0;
            if (sectionKnown) {
                const QString name = trimmed.sliced(1, close - 1).trimmed().toString();
                // This is decided before sectionFor() creates the section. A repeated header moves
                // current back to the earlier section, so its entries join that section and only
                // keys it lacks are added.
                const bool first = !m_sectionIndex.contains(fold(name));
                sectionFor(name);
                // The position is read after sectionFor() because creating the nameless section
                // prepends it and shifts every position.
                current = m_sectionIndex.value(fold(name));
                if (first) {
                    // Only the first occurrence of a header records bytes, since the spelling
                    // first read is the one kept. "[" and "]" are found in the bytes at the same
                    // places as in the text.
                    const qsizetype open = rawLine.indexOf('[');
                    m_sections[*current].nameBytes =
                        bytesUnlessUtf8(rawLine.sliced(open + 1, rawLine.indexOf(']', open) - open - 1));
                }
            }
            continue;
        }
        if (!sectionKnown)
            continue;
        // Splitting at the first "=" lets a value contain "=". Lines without "=", and lines whose
        // key is empty, are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.first(eq).trimmed().toString();
        if (key.isEmpty())
            continue;
        // Entries before any header create the nameless section on demand.
        if (!current) {
            sectionFor(QString());
            current = m_sectionIndex.value(QString());
        }
        Section& section = m_sections[*current];
        const QString folded = fold(key);
        // For a duplicate key in the same section, the first entry is kept and later ones are
        // skipped.
        if (section.index.contains(folded))
            continue;
        // The key text and its bytes are trimmed, but the value is kept whole. "Path = x" gives
        // the key "Path" and the value " x", with its leading blank.
        const qsizetype rawEq = rawLine.indexOf('=');
        section.index.insert(folded, section.entries.size());
        section.entries.append(
            {key, line.sliced(eq + 1).toString(), bytesUnlessUtf8(rawLine.first(rawEq)),
             rawLine.sliced(rawEq + 1).isValidUtf8() ? QByteArray() : rawLine.sliced(rawEq + 1).toByteArray()});
    }
}

QByteArray TSettings::serialize() const
{
    QByteArray out;
    // Bytes kept from reading take precedence; a null array means the text is written as UTF-8.
    auto bytes = [](const QString& text, const QByteArray& read) { return read.isNull() ? text.toUtf8() : read; };
    auto append = [&](const Section& section, bool header) {
        // A blank line separates each section from the one before it, but none is written at the
        // start of the file.
        if (!out.isEmpty())
            out += '\n';
        if (header)
            out += '[' + bytes(section.name, section.nameBytes) + "]\n";
        for (const Entry& e : section.entries)
            out += bytes(e.key, e.keyBytes) + '=' + bytes(e.value, e.valueBytes) + '\n';
    };
    // The nameless section is written only when it has entries, and never with a header. Because
    // sectionFor() keeps it first, its entries come before any header and are read back into it.
    // An empty named section is written as a bare header.
    for (const Section& s : m_sections)
        if (!s.name.isEmpty() || !s.entries.isEmpty())
            append(s, !s.name.isEmpty());
    return out;
}

// Stores the message for errorString() and passes the result through, so each early return in
// save() takes one line.
TSettings::SaveResult TSettings::fail(SaveResult result, const QString& message)
{
    m_error = message;
    return result;
}

// Chooses the same target and folder as save(), so it predicts save()'s ReadOnly result. A folder
// that does not exist yet counts as writable, since save() creates it.
bool TSettings::isReadOnly() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return isReadOnlyPath(target, false) || isReadOnlyPath(QFileInfo(target).absolutePath(), true);
}

TSettings::SaveResult TSettings::save()
{
    // Cleared so that errorString() is empty after a successful save.
    m_error.clear();
    if (m_path.isEmpty())
        return fail(SaveResult::Failed, TR("No settings file has been chosen."));
    if (m_loadFailed)
        return fail(SaveResult::Refused,
                    TR("The settings file \"%1\" could not be read, so it was left unchanged.").arg(m_path));

    const QFileInfo info(m_path);
    // Writing through a symbolic link replaces the file it points to, not the link.
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // QFileInfo follows links, so a link to something that is not a regular file is refused here
    // too.
    if (info.exists() && !info.isFile())
        return fail(SaveResult::Failed, TR("The settings file \"%1\" is not a regular file.").arg(m_path));
    const QString folder = QFileInfo(target).absolutePath();
    // The folder is created before the permission check, so the check stats a folder that really
    // exists.
    if (!QDir().mkpath(folder))
        return fail(SaveResult::Failed, TR("The folder \"%1\" could not be created.").arg(folder));
    if (isReadOnlyPath(target, false) || isReadOnlyPath(folder, true))
        return fail(SaveResult::ReadOnly,
                    TR("The settings file \"%1\" is read-only; the settings were not saved.").arg(m_path));

    // Checking the size of the text to be written means save() never writes a file that load()
    // would refuse to read back.
    const QByteArray bytes = serialize();
    if (bytes.size() > MaxFileSize)
        return fail(SaveResult::Failed, TR("The settings would be larger than %1 MiB; the file \"%2\" was left "
                                           "unchanged.")
                                            .arg(MaxFileSize / (1024 * 1024))
                                            .arg(m_path));
    QString error;
    if (!replaceFile(target, bytes, &error))
        return fail(SaveResult::Failed, TR("The settings file \"%1\" could not be written: %2").arg(m_path, error));
    return SaveResult::Saved;
}

// ---- sections and keys ----

const QString* TSettings::find(const QString& section, const QString& key) const
{
    // Both names are folded for the lookup. The pointer returned points into m_sections and holds
    // only until the sections or their entries change.
    const auto s = m_sectionIndex.constFind(fold(section));
    if (s == m_sectionIndex.cend())
        return nullptr;
    const Section& sec = m_sections[*s];
    const auto e = sec.index.constFind(fold(key));
    return e == sec.index.cend() ? nullptr : &sec.entries[*e].value;
}

// Returns the existing section for any spelling of the name. A new named section goes at the end
// and needs only its own index entry; the returned reference holds until the next insert or
// removal.
TSettings::Section& TSettings::sectionFor(const QString& name)
{
    const QString folded = fold(name);
    const auto it = m_sectionIndex.constFind(folded);
    if (it != m_sectionIndex.cend())
        return m_sections[*it];
    if (name.isEmpty()) {
        // The nameless section is written before every header, so it is kept first in memory too.
        m_sections.prepend({name, {}, {}, {}});
        reindexSections();
        return m_sections.first();
    }
    m_sectionIndex.insert(folded, m_sections.size());
    m_sections.append({name, {}, {}, {}});
    return m_sections.last();
}

bool TSettings::set(const QString& section, const QString& key, const QString& value)
{
    // Validated before sectionFor(), so a refused write does not create an empty section.
    if (!isValidSectionName(section) || !isValidKey(key) || hasLineBreak(value))
        return false;
    Section& s = sectionFor(section);
    const QString folded = fold(key);
    const auto it = s.index.constFind(folded);
    if (it != s.index.cend()) {
        Entry& e = s.entries[*it];
        // An existing key keeps its first spelling and its read bytes; a changed value drops its
        // bytes so that the new text is written as UTF-8.
        if (e.value != value) { // the same text keeps the bytes it was read with
            e.value = value;
            e.valueBytes = QByteArray();
        }
    } else {
        s.index.insert(folded, s.entries.size());
        s.entries.append({key, value, {}, {}});
    }
    return true;
}

// The nameless section appears as an empty string, in its place at the front.
QStringList TSettings::sections() const
{
    QStringList out;
    for (const Section& s : m_sections)
        out.append(s.name);
    return out;
}

QStringList TSettings::keys(const QString& section) const
{
    QStringList out;
    const auto s = m_sectionIndex.constFind(fold(section));
    if (s != m_sectionIndex.cend())
        for (const Entry& e : m_sections[*s].entries)
            out.append(e.key);
    return out;
}

bool TSettings::contains(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

void TSettings::eraseSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.cend())
        return;
    // Removing a section shifts every later position down, so the whole index is rebuilt.
    m_sections.removeAt(*it);
    reindexSections();
}

void TSettings::reindexSections()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(fold(m_sections[i].name), i);
}

void TSettings::clearSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(fold(section));
    if (it == m_sectionIndex.cend())
        return;
    // The section itself stays: it is written as a bare header, or left out if it is the nameless
    // one.
    m_sections[*it].entries.clear();
    m_sections[*it].index.clear();
}

void TSettings::removeKey(const QString& section, const QString& key)
{
    const auto s = m_sectionIndex.constFind(fold(section));
    if (s == m_sectionIndex.cend())
        return;
    Section& sec = m_sections[*s];
    const auto e = sec.index.constFind(fold(key));
    if (e == sec.index.cend())
        return;
    // Entries after the removed one shift down by one, so the key index is rebuilt from the list.
    sec.entries.removeAt(*e);
    sec.index.clear();
    for (qsizetype i = 0; i < sec.entries.size(); ++i)
        sec.index.insert(fold(sec.entries[i].key), i);
}

// ---- typed values ----

std::optional<qint64> TSettings::readNumber(const QString& section, const QString& key) const
{
    const QString* v = find(section, key);
    return v ? parseNumber(*v) : std::nullopt;
}

QString TSettings::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString* v = find(section, key);
    return v ? *v : defaultValue;
}

int TSettings::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto n = readNumber(section, key);
    // A number outside the int range gives the default rather than a wrapped value: "3000000000"
    // gives the default.
    return n && fitsInt(*n) ? int(*n) : defaultValue;
}

bool TSettings::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const QString* v = find(section, key);
    if (!v)
        return defaultValue;
    // The words are checked before numbers. " yes " reads true, "2" reads true, "0" reads false,
    // and "maybe" gives the default.
    const QString text = v->trimmed();
    auto is = [&](const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("TRUE") || is("YES") || is("Y"))
        return true;
    if (is("FALSE") || is("NO") || is("N"))
        return false;
    const auto n = parseNumber(text);
    return n ? *n != 0 : defaultValue;
}

QVariant TSettings::read(const QString& section, const QString& key, const QVariant& defaultValue) const
{
    // Any other type, double included, gets the stored text as a QString rather than a value of
    // the default's type.
    switch (defaultValue.typeId()) {
    case QMetaType::Bool:
        return readBool(section, key, defaultValue.toBool());
    case QMetaType::Int:
        return readInteger(section, key, defaultValue.toInt());
    case QMetaType::LongLong: {
        const auto n = readNumber(section, key);
        return n ? QVariant(*n) : defaultValue;
    }
    default: {
        const QString* v = find(section, key);
        return v ? QVariant(*v) : defaultValue;
    }
    }
}

bool TSettings::writeString(const QString& section, const QString& key, const QString& value)
{
    return set(section, key, value);
}

bool TSettings::writeInteger(const QString& section, const QString& key, qint64 value)
{
    // A value beyond the int range is stored in full, but readInteger() then gives its default for
    // it.
    return set(section, key, QString::number(value));
}

bool TSettings::writeBool(const QString& section, const QString& key, bool value)
{
    // Writes words that readBool() reads back.
    return set(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool TSettings::write(const QString& section, const QString& key, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return writeBool(section, key, value.toBool());
    case QMetaType::QString:
        return writeString(section, key, value.toString());
    default:
        // Numbers and other types with a text form are stored as that text; an invalid variant is
        // refused.
        if (!value.isValid() || !value.canConvert<QString>())
            return false;
        return writeString(section, key, value.toString());
    }
}

// ---- paths and properties ----

std::pair<QString, QString> TSettings::splitPath(const QString& path)
{
    // Splits at the last backslash. "a\b\c" gives ("a\b", "c"), and a path without a backslash
    // names a key in the nameless section. A trailing backslash gives an empty key, which set()
    // refuses.
    const qsizetype last = path.lastIndexOf(Backslash);
    if (last < 0)
        return {QString(), path};
    return {path.first(last), path.sliced(last + 1)};
}

QVariant TSettings::readValue(const QString& path, const QVariant& defaultValue) const
{
    const auto [section, key] = splitPath(path);
    return read(section, key, defaultValue);
}

bool TSettings::writeValue(const QString& path, const QVariant& value)
{
    const auto [section, key] = splitPath(path);
    return write(section, key, value);
}

QString TSettings::propertyKey(const QString& property)
{
    QString key = property;
    // Only the first dot is replaced: "a.b.c" becomes "a_b.c".
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        key[dot] = QLatin1Char('_');
    return key;
}

QVariant TSettings::readProperty(const QString& section, const QString& property, const QVariant& defaultValue) const
{
    return read(section, propertyKey(property), defaultValue);
}

bool TSettings::writeProperty(const QString& section, const QString& property, const QVariant& value)
{
    return write(section, propertyKey(property), value);
}

// ---- window placement ----

void TSettings::writePlacement(const QString& section, const WindowPlacement& p)
{
    writeInteger(section, QStringLiteral("ShowCmd"), p.showCmd);
    writeInteger(section, QStringLiteral("Flags"), p.flags);
    writeInteger(section, QStringLiteral("PixelsPerInch"), p.pixelsPerInch);
    writeString(section, QStringLiteral("MinMaxPos"),
                QStringLiteral("%1,%2,%3,%4")
                    .arg(p.minPosition.x())
                    .arg(p.minPosition.y())
                    .arg(p.maxPosition.x())
                    .arg(p.maxPosition.y()));
    if (p.normalRect) {
        const QRect& r = *p.normalRect;
        // right and bottom are computed in qint64, so an edge near the int limit does not
        // overflow. Left 10 and width 100 give right 110, and readPlacement() takes 110 - 10 as
        // the width again.
        writeString(section, QStringLiteral("NormPos"),
                    QStringLiteral("%1,%2,%3,%4")
                        .arg(r.left())
                        .arg(r.top())
                        .arg(qint64(r.left()) + r.width())
                        .arg(qint64(r.top()) + r.height()));
    } else {
        // Removing the key keeps an older rectangle from being read back as current.
        removeKey(section, QStringLiteral("NormPos"));
    }
}

std::optional<WindowPlacement> TSettings::readPlacement(const QString& section) const
{
    // The show state alone decides whether a placement exists. The other fields fall back to 0, or
    // to the points -1,-1.
    const auto show = readNumber(section, QStringLiteral("ShowCmd"));
    if (!show || !fitsInt(*show))
        return std::nullopt;
    WindowPlacement p;
    p.showCmd = int(*show);
    p.flags = readInteger(section, QStringLiteral("Flags"), 0);
    p.pixelsPerInch = readInteger(section, QStringLiteral("PixelsPerInch"), 0);
    // A MinMaxPos with the wrong count or a bad number leaves both points at -1,-1.
    if (const auto mm = parseIntList(find(section, QStringLiteral("MinMaxPos")), 4)) {
        p.minPosition = QPoint((*mm)[0], (*mm)[1]);
        p.maxPosition = QPoint((*mm)[2], (*mm)[3]);
    }
    if (const auto n = parseIntList(find(section, QStringLiteral("NormPos")), 4)) {
        // "10,20,110,70" gives QRect(10, 20, 100, 50). A negative width or height, or one beyond
        // the int range, leaves no rectangle.
        const qint64 width = qint64((*n)[2]) - (*n)[0];
        const qint64 height = qint64((*n)[3]) - (*n)[1];
        if (width >= 0 && height >= 0 && fitsInt(width) && fitsInt(height))
            p.normalRect = QRect((*n)[0], (*n)[1], int(width), int(height));
    }
    return p;
}

bool TSettings::shouldApplyGeometry(const WindowPlacement& placement, int screenPixelsPerInch)
{
    // A pixelsPerInch of 0 means unknown, so such a placement never applies its geometry.
    return placement.normalRect.has_value() && placement.pixelsPerInch > 0 &&
           placement.pixelsPerInch == screenPixelsPerInch;
}

// ---- grid layouts ----

QString TSettings::gridSection(const QString& windowSection, const QString& windowClass, const QString& gridName)
{
    // No separator goes between the class and the grid name.
    return windowSection + Backslash + windowClass + gridName;
}

void TSettings::saveGridLayout(const QString& windowSection, const QString& windowClass, const QString& gridName,
                               const QList<GridColumn>& columns)
{
    const QString section = gridSection(windowSection, windowClass, gridName);
    // Clearing first drops the keys of columns that are no longer given.
    clearSection(section);
    for (const GridColumn& c : columns)
        writeString(section, gridName + QLatin1Char('.') + c.field,
                    QStringLiteral("%1,%2").arg(c.position).arg(c.hidden ? -1 : c.width));
}

GridLayout TSettings::restoreGridLayout(const QString& windowSection, const QString& windowClass,
                                        const QString& gridName, const QList<GridColumn>& designed) const
{
    const QString section = gridSection(windowSection, windowClass, gridName);
    GridLayout layout;
    layout.columns = designed;
    for (GridColumn& c : layout.columns) {
        const QString* v = find(section, gridName + QLatin1Char('.') + c.field);
        if (!v)
            continue;
        const QStringList parts = v->split(QLatin1Char(','));
        // parts.value() gives an empty string for a missing part, which parseNumber() rejects. "3"
        // alone changes only the position, "3,-1" hides the column and keeps its designed width,
        // and "3,-5" changes only the position.
        if (const auto pos = parseNumber(parts.value(0)); pos && fitsInt(*pos))
            c.position = int(*pos);
        if (const auto width = parseNumber(parts.value(1)); width && fitsInt(*width) && *width >= -1) {
            c.hidden = *width == -1;
            if (!c.hidden)
                c.width = int(*width);
        }
    }
    // The indexes 0..n-1 are stable-sorted by position: positions 2,0,0 give the order 1,2,0.
    layout.order.resize(layout.columns.size());
    std::iota(layout.order.begin(), layout.order.end(), 0);
    std::stable_sort(layout.order.begin(), layout.order.end(),
                     [&](int a, int b) { return layout.columns[a].position < layout.columns[b].position; });
    return layout;
}

} // namespace reelnook
