#pragma once

#include "verbs.h"

#include <QStringList>

class QJsonDocument;

namespace reelnook {
class TDataSet;
class TdmSource;
} // namespace reelnook

namespace reelnook::cli {

// Where a text read from a catalogue, a file or the command line is printed.
enum class Shown {
    Cell,    // a value in a line of output: every control character escaped, tabs and line breaks too
    Message, // a message on stderr: line breaks and tabs kept, every other control character escaped
    Json,    // JSON text made by QJsonDocument (which escapes the characters below U+0020 itself)
};
// The one routine through which the tool prints such text. Control characters (U+0000 to U+001F,
// U+007F to U+009F) and the marks that reorder text (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) would let a stored text recolour, move or rewrite what the user's terminal
// shows; they are shown as escapes: "\x1b" (tab, line break and carriage return as "\t", "\n" and
// "\r"), "\u202e" above U+00FF, and in JSON as JSON escapes ("\u001b").
QString terminalSafe(const QString& text, Shown shown);
// Prints a JSON document through terminalSafe.
void printJson(const QJsonDocument& doc, Io& io);

// Prints the rows of a data set: a tab-separated table with a header, or a JSON array of objects.
void printRows(TDataSet* ds, const QStringList& fields, bool json, Io& io);
// The stored (not lookup) columns of a data set.
QStringList storedFields(TDataSet* ds);
// Applies the "--Column VALUE" pairs given (Args::fields()) to the current row of ds, which must be in
// edit or insert mode; the table object validates each value.
void applyFieldOptions(TDataSet* ds, const Args& args);
// Makes the disk with this Id current, or throws Error.
void requireDisk(TdmSource& dm, const QString& id);

} // namespace reelnook::cli
