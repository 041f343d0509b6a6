/*
 * Turns a Tellico video collection, given as XML bytes or as a zip archive holding tellico.xml,
 * into an import batch. readCollection walks the document once with a stream reader. It gathers
 * the collection's title, the field that holds the original title, each entry's values, lists and
 * table rows, the embedded images (decoded) and the loans by entry id. movieOf then maps one Entry
 * onto a TImportMovie and records the first unreadable value as the entry's problem. When no
 * outside picture reader is given, ReadTellico keeps the parsed images alive inside the batch's
 * picture closure, which serves them by id.
 */
#include "import/tellico.h"

#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "import/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace reelnook::import {

namespace {

// The value the collection element's type attribute must carry; readCollection refuses any other.
constexpr auto kVideoCollection = "3";

// One entry as the document has it: single values, lists (genres/genre) and table rows
// (casts/cast/column).
struct Entry
{
    // The entry's id attribute; loans are keyed by it and the summary names the entry by it.
    QString id;
    // Text-only children by element name, trimmed; a later child of the same name replaces the
    // earlier one.
    QHash<QString, QString> values;
    // Children that hold text items, each item trimmed; empty items are kept here and dropped by
    // joined and the genre loop.
    QHash<QString, QStringList> lists;
    // Children whose items hold elements, each row being the trimmed texts of its columns in
    // order.
    QHash<QString, QList<QStringList>> tables;
};

// The date is invalid when the loanDate attribute is missing or is not an ISO date.
struct Loan
{
    QString borrower;
    QDate date;
};

// Every parse failure ends here, so the message carries the reader's error text and the line where
// it stopped.
[[noreturn]] void refuse(const QXmlStreamReader& xml)
{
    throw Error(TR("The file is not a readable collection: %1 (line %2).").arg(xml.errorString()).arg(xml.lineNumber()));
}

// The text of the current element, which holds no elements of its own.
QString textOf(QXmlStreamReader& xml)
{
    // Nested markup is skipped rather than failing the read; only the element's direct text is
    // kept.
    const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
    if (xml.hasError())
        refuse(xml);
    return text.trimmed();
}

// Reads one child of an entry: a value, a list (whose items hold text) or a table (whose rows hold
// columns).
void readEntryField(QXmlStreamReader& xml, Entry& entry)
{
    // Taken before reading on, because the reader moves past the start element.
    const QString field = xml.name().toString();
    QString text;
    // Set once any child element is seen; the field then goes to lists or tables, and its loose
    // text is dropped.
    bool container = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The first end element at this depth is the field's own, because the inner loop consumes
        // each item's end.
        if (xml.isEndElement())
            break;
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            container = true;
            // An item: text, or a row of columns.
            QStringList columns;
            QString itemText;
            // Whether the item held elements: a genre holding text is a list item, and a cast
            // holding columns is a table row.
            bool row = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement())
                    break;
                if (xml.isCharacters())
                    itemText += xml.text();
                else if (xml.isStartElement()) {
                    row = true;
                    // textOf consumes the column's end element, so the next end element the inner
                    // loop meets is the item's.
                    columns << textOf(xml);
                }
            }
            // Example: a casts element holding a cast with columns "A" and "B" adds the row {"A",
            // "B"} under "casts"; a genres element holding a genre "Drama" adds "Drama" under
            // "genres".
            if (row)
                entry.tables[field] << columns;
            else
                entry.lists[field] << itemText.trimmed();
        }
    }
    // Checked once after the loops: atEnd turns true on an error, which ends both loops.
    if (xml.hasError())
        refuse(xml);
    // Example: a title element holding " Alien " stores "Alien" under "title".
    if (!container)
        entry.values.insert(field, text.trimmed());
}

// The number at the start of a text ("105", "105 min"); nothing when it has none.
std::optional<int> leadingNumber(const QString& text)
{
    // Counts the leading digits: "105 min" gives n = 3 and 105. "abc" or "" gives n = 0, toInt of
    // the empty text fails, and the result is nothing; a number too large for int fails too.
    qsizetype n = 0;
    while (n < text.size() && text[n].isDigit())
        ++n;
    bool ok = false;
    const int value = text.left(n).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The parsed document. originalTitleField stays empty when no field definition matched.
struct Collection
{
    QString title;
    QString originalTitleField;
    QList<Entry> entries;
    QHash<QString, QByteArray> images; // the images the document holds, decoded
    QHash<QString, Loan> loans;       // by entry id
};

// Reads in document order without building a tree. The first element must be the tellico root, and
// a second collection element is skipped along with everything inside it.
Collection readCollection(const QByteArray& bytes, TProgress* progress)
{
    Collection c;
    // The total is the document's size; steps report the reader's offset into it.
    if (progress)
        progress->begin(TR("Reading the collection"), bytes.size());
    QXmlStreamReader xml(bytes);
    // Entities the document would declare for itself are refused below; this bounds any expansion.
    xml.setEntityExpansionLimit(1024);
    bool collectionSeen = false;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The DTD token is the DOCTYPE. A declaration the reader parsed, or the text "<!ENTITY" in
        // the internal subset, refuses the file; a DOCTYPE that only names an external DTD passes.
        if (xml.tokenType() == QXmlStreamReader::DTD) {
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(QLatin1String("<!ENTITY")))
                throw Error(TR("The file declares entities of its own, which the program does not read."));
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (!rootSeen) {
            rootSeen = true;
            if (name != QLatin1String("tellico"))
                throw Error(TR("The file is not a collection of the Tellico cataloguer (its root is <%1>).").arg(name.toString()));
            continue;
        }
        if (name == QLatin1String("collection")) {
            if (collectionSeen) {
                xml.skipCurrentElement();
                continue;
            }
            collectionSeen = true;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Example: type="2" is refused, and so is a missing type attribute, which gives an
            // empty text.
            if (type != QLatin1String(kVideoCollection))
                throw Error(TR("The file holds a collection of another kind (type %1), not videos.").arg(type));
            c.title = xml.attributes().value(QLatin1String("title")).toString().trimmed();
        } else if (name == QLatin1String("field")) {
            const QString fieldName = xml.attributes().value(QLatin1String("name")).toString();
            const QString title = xml.attributes().value(QLatin1String("title")).toString();
            // The first matching field wins: the name origtitle or original-title, or the title
            // "Original Title" in any case.
            if (c.originalTitleField.isEmpty() &&
                (fieldName == QLatin1String("origtitle") || fieldName == QLatin1String("original-title") ||
                 title.compare(QLatin1String("Original Title"), Qt::CaseInsensitive) == 0))
                c.originalTitleField = fieldName;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("entry")) {
            Entry entry;
            entry.id = xml.attributes().value(QLatin1String("id")).toString();
            // readNextStartElement returns false at the entry's end element; readEntryField
            // consumes each child through its own end.
            while (xml.readNextStartElement())
                readEntryField(xml, entry);
            c.entries << entry;
            // Only every 256th entry checks for a cancel and reports the position, so a cancel
            // takes effect at the next multiple.
            if (progress && c.entries.size() % 256 == 0) {
                progress->checkCancelled();
                progress->step(xml.characterOffset());
            }
        } else if (name == QLatin1String("image")) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            // The image's base64 text; an empty one is not stored, so the default picture reader
            // reports it as missing.
            const QString data = textOf(xml);
            if (!data.isEmpty())
                c.images.insert(id, QByteArray::fromBase64(data.toLatin1()));
        } else if (name == QLatin1String("borrower")) {
            const QString borrower = xml.attributes().value(QLatin1String("name")).toString().trimmed();
            // Each loan child is recorded under its entryRef. A later loan of the same entry
            // replaces the earlier one, and a loan whose borrower name is empty is kept here but
            // ignored by movieOf.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("loan")) {
                    const QString entryRef = xml.attributes().value(QLatin1String("entryRef")).toString();
                    const QString date = xml.attributes().value(QLatin1String("loanDate")).toString();
                    // left(10) keeps the date part of an ISO date and time.
                    c.loans.insert(entryRef, Loan{borrower, QDate::fromString(date.left(10), Qt::ISODate)});
                }
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError())
        refuse(xml);
    if (!collectionSeen)
        throw Error(TR("The file holds no collection."));
    // Ended only on success; ReadTellico ends the progress when this throws.
    if (progress)
        progress->end();
    return c;
}

// Non-empty items joined with ", "; an absent list gives an empty text.
QString joined(const Entry& e, const QString& list)
{
    QStringList items = e.lists.value(list);
    items.removeAll(QString());
    return items.join(QStringLiteral(", "));
}

// The year, running time and rating are checked in that order, and problem keeps only the first
// failure.
TImportMovie movieOf(const Entry& e, const Collection& c)
{
    TImportMovie m;
    m.entry = TR("entry %1").arg(e.id);
    m.title = e.values.value(QStringLiteral("title"));
    if (!c.originalTitleField.isEmpty())
        m.originalTitle = e.values.value(c.originalTitleField);
    // Fallback: the first alttitles row whose first column is not empty.
    if (m.originalTitle.isEmpty())
        for (const QStringList& row : e.tables.value(QStringLiteral("alttitles")))
            if (!row.isEmpty() && !row.first().isEmpty()) {
                m.originalTitle = row.first();
                break;
            }
    const QString year = e.values.value(QStringLiteral("year"));
    // Any year text that is not a whole int sets the problem, for example "1979?".
    if (!year.isEmpty()) {
        bool ok = false;
        const int value = year.toInt(&ok);
        if (ok)
            m.year = value;
        else
            m.problem = TR("The year \"%1\" is not a whole number.").arg(year);
    }
    // Duplicates are dropped ignoring case, keeping the first spelling: "Drama", "drama" gives
    // "Drama".
    for (const QString& genre : e.lists.value(QStringLiteral("genres")))
        if (!genre.isEmpty() && !m.genres.contains(genre, Qt::CaseInsensitive))
            m.genres << genre;
    m.director = joined(e, QStringLiteral("directors"));
    m.studio = joined(e, QStringLiteral("studios"));
    if (m.studio.isEmpty())
        m.studio = joined(e, QStringLiteral("producers"));
    for (const QStringList& row : e.tables.value(QStringLiteral("casts"))) {
        TImportActor actor;
        // "Name::Role" gives name "Name" and role "Role"; section from 1 on keeps a role that
        // itself holds "::" whole.
        if (row.size() == 1 && row.first().contains(QLatin1String("::"))) {
            // The value as the cataloguer's own text form writes a row: name::role.
            actor.name = row.first().section(QLatin1String("::"), 0, 0).trimmed();
            actor.role = row.first().section(QLatin1String("::"), 1).trimmed();
        } else {
            // value() gives an empty text for a missing column, so a one-column row is an actor
            // without a role; rows with no name are dropped.
            actor.name = row.value(0);
            actor.role = row.value(1);
        }
        if (!actor.name.isEmpty())
            m.actors << actor;
    }
    m.plot = e.values.value(QStringLiteral("plot"));
    const QString minutes = e.values.value(QStringLiteral("running-time"));
    if (!minutes.isEmpty()) {
        // "105 min" gives 105; "about 90" sets the problem.
        if (const auto value = leadingNumber(minutes))
            m.minutes = *value;
        else if (m.problem.isEmpty())
            m.problem = TR("The running time \"%1\" is not a number of minutes.").arg(minutes);
    }
    const QString rating = e.values.value(QStringLiteral("rating"));
    if (!rating.isEmpty()) {
        bool ok = false;
        const double stars = rating.toDouble(&ok);
        // Stars are doubled and rounded, halves away from zero: "3.5" gives 7, "4" gives 8, "2.25"
        // gives 5.
        if (ok)
            m.rating = int(std::lround(stars * 2));
        else if (m.problem.isEmpty())
            m.problem = TR("The rating \"%1\" is not a number.").arg(rating);
    }
    m.picture = e.values.value(QStringLiteral("cover"));
    // An entry is one physical item: a disk of its own, named as the entry, unless it names the place it
    // is kept, which groups the entries kept there on one disk of that name. Its medium is the disk's type.
    m.diskType = e.values.value(QStringLiteral("medium"));
    m.diskName = e.values.value(QStringLiteral("location"));
    if (m.diskName.isEmpty()) {
        m.diskOfItsOwn = true;
        // The disk is named after the title, else the original title; with both empty the name is
        // empty.
        m.diskName = m.title.isEmpty() ? m.originalTitle : m.title;
    }
    const auto loan = c.loans.constFind(e.id);
    // A loan is taken only when its borrower name is not empty.
    if (loan != c.loans.constEnd() && !loan->borrower.isEmpty()) {
        m.borrower = loan->borrower;
        m.loanDate = loan->date;
    }
    return m;
}

} // namespace

// c is shared so that the default picture closure can hold the images after return. A parse
// failure ends the progress before rethrowing. Entries are cleared once copied into movies,
// leaving only the images held.
TImportBatch ReadTellico(const QByteArray& xml, std::function<TImportPicture(const QString&)> pictures, TProgress* progress)
{
    std::shared_ptr<Collection> c;
    try {
        c = std::make_shared<Collection>(readCollection(xml, progress));
    } catch (...) {
        if (progress)
            progress->end();
        throw;
    }
    TImportBatch batch;
    batch.defaultDiskName = c->title;
    batch.movies.reserve(c->entries.size());
    for (const Entry& e : std::as_const(c->entries))
        batch.movies << movieOf(e, *c);
    c->entries.clear();
    if (pictures) {
        // With an outside reader, nothing captures c, so the parsed collection is freed on return.
        batch.readPicture = std::move(pictures);
    } else {
        batch.readPicture = [c](const QString& id) {
            const auto it = c->images.constFind(id);
            // A missing or empty image gives a problem naming its id instead of bytes.
            if (it == c->images.constEnd() || it->isEmpty())
                return TImportPicture{{}, TR("The picture \"%1\" is not in the file.").arg(id)};
            return TImportPicture{*it, {}};
        };
    }
    return batch;
}

TImportBatch ReadTellicoFile(const QString& path, TProgress* progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TR("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // Peeking leaves the read position at the start for readAll below; a zip archive begins with
    // "PK".
    const QByteArray head = file.peek(4);
    TImportBatch batch;
    if (head.startsWith("PK")) {
        file.close();
        // Shared and captured by the picture closure, so the archive stays open for as long as the
        // batch's readPicture lives.
        auto zip = std::make_shared<TZipArchive>(path);
        if (!zip->contains(QStringLiteral("tellico.xml")))
            throw Error(TR("The archive \"%1\" holds no tellico.xml: it is not a Tellico collection.").arg(QDir::toNativeSeparators(path)));
        const QByteArray xml = zip->read(QStringLiteral("tellico.xml"), MaxTellicoBytes);
        batch = ReadTellico(xml, [zip](const QString& id) {
            // An image id is a file name of the images folder; anything else names no image.
            const QString member = QStringLiteral("images/") + id;
            // Only members directly inside images/ are read; an id holding a slash or an empty id
            // names no image.
            if (id.isEmpty() || id.contains(QLatin1Char('/')) || !zip->contains(member))
                return TImportPicture{{}, TR("The picture \"%1\" is not in the file.").arg(id)};
            try {
                // A read failure becomes the picture's problem instead of aborting the whole
                // batch.
                return TImportPicture{zip->read(member, MaxTellicoPictureBytes), {}};
            } catch (const Error& e) {
                return TImportPicture{{}, e.message()};
            }
        }, progress);
    } else {
        // The plain file's size is checked before readAll; the zip branch bounds tellico.xml
        // inside read.
        if (file.size() > MaxTellicoBytes)
            throw Error(TR("The file \"%1\" is larger than %2 MB.").arg(QDir::toNativeSeparators(path)).arg(MaxTellicoBytes / (1024 * 1024)));
        batch = ReadTellico(file.readAll(), {}, progress);
    }
    // Example: "collection.tc" with no title gives "collection"; "a.b.xml" gives "a.b".
    if (batch.defaultDiskName.isEmpty())
        batch.defaultDiskName = QFileInfo(path).completeBaseName();
    return batch;
}

} // namespace reelnook::import
