// Verbs on catalogue files: build the template, create, list.
#include "verbs.h"

#include "catalogue/catalogues.h"
#include "catalogue/paths.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace reelnook::cli {
namespace {

Register makeTemplate({.name = "make-template",
                       .summary = "build an empty catalogue with the starting reference lists into FILE",
                       .args = {{"FILE", "the catalogue file to write"}},
                       .run = [](const Args& args, Io&) {
                           // Catalogues::buildTemplate does all the work. The verb prints nothing
                           // and returns 0 when nothing is thrown.
                           Catalogues::buildTemplate(args.positional(0));
                           return 0;
                       }});

} // namespace
} // namespace reelnook::cli
