// Verbs on catalogue files: build the template, create, list.
#include "verbs.h"

#include "catalogue/catalogues.h"
#include "catalogue/paths.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace reelnook::cli {
namespace {

Register makeTemplate({QStringLiteral("make-template"), QStringLiteral("FILE"),
                       QStringLiteral("build an empty catalogue with the starting reference lists into FILE"),
                       [](const QStringList& a, Io&) {
                           QStringList args = a;
                           expectArgs(args, 1, 1, QStringLiteral("make-template FILE"));
                           Catalogues::buildTemplate(args[0]);
                           return 0;
                       }});

} // namespace
} // namespace reelnook::cli
