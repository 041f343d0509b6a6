#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

namespace reelnook::cli {

// Output streams of one verb run: results to out, errors to err.
struct Io
{
    QTextStream& out;
    QTextStream& err;
};

// A verb of reelnook-cli. run returns the process exit code; an Error thrown by it is printed to
// stderr and gives exit code 1.
struct Verb
{
    QString name;
    QString usage;   // arguments after the verb, e.g. "CATALOGUE [--json]"
    QString summary; // one line for the help text
    std::function<int(const QStringList& args, Io& io)> run;
    // The verb draws pages, which needs the fonts of a GUI application (on the offscreen platform
    // unless another is chosen).
    bool drawsPages = false;
};

std::vector<Verb>& registry();

struct Register
{
    explicit Register(Verb v) { registry().push_back(std::move(v)); }
};

// Small argument helpers shared by the verbs.
bool takeFlag(QStringList& args, const QString& flag);
// Removes "--name VALUE" (or "--name=VALUE") from args and returns VALUE; empty when absent.
QString takeOption(QStringList& args, const QString& name, bool* present = nullptr);
// Throws Error with the verb's usage when the count of positional arguments is outside [min, max].
void expectArgs(const QStringList& args, int min, int max, const QString& usage);
// A catalogue argument: a path to a file, or the name of a catalogue in the Base folder (with or
// without its extension).
QString cataloguePath(const QString& arg);
int toInt(const QString& text, const QString& what);

} // namespace reelnook::cli
