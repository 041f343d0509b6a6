#pragma once

#include "import/importbatch.h"

namespace reelnook {
class TProgress;
}

#include <QByteArray>
#include <QString>

namespace reelnook::import {

// Collections of the cataloguer Debian ships: a .tc file (a zip archive holding tellico.xml and an
// images/ folder) or the plain XML, whose collection is of the video type (3).
//
// Each entry becomes a movie: title; original title (a field named origtitle or titled "Original
// Title" when the collection has one, else the first alternative title); year; genres; directors;
// studios, else producers; cast rows as actors and roles; plot; running time; personal rating (1 to 5,
// doubled to the catalogue's tens); the cover as the picture; the location, else the medium, as the disk.
// A borrower's loan makes the entry's disk lent to the borrower since the loan's date.

// The largest collection document read, and the largest picture.
constexpr qint64 MaxTellicoBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxTellicoPictureBytes = 32LL * 1024 * 1024;

// Reads the collection document from its bytes. pictures reads an image by its id (the images of a
// .tc file); without it, the images the document holds itself are used. Throws Error when the
// document is not well-formed XML (naming the line), is no collection, holds a collection of another
// kind, or declares entities (a DOCTYPE naming the format's DTD is allowed; nothing is ever fetched).
// With a progress, reading reports how far it is and stops with Cancelled when the user cancels.
TImportBatch ReadTellico(const QByteArray& xml, std::function<TImportPicture(const QString&)> pictures = {},
                         TProgress* progress = nullptr);

// Reads a .tc file or plain XML file; the collection's title, else the file's name, is the disk of
// entries that name none. Throws Error when the file cannot be read (a damaged archive, no
// tellico.xml in it) or ReadTellico refuses it.
TImportBatch ReadTellicoFile(const QString& path, TProgress* progress = nullptr);

} // namespace reelnook::import
