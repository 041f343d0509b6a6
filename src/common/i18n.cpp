#include "common/i18n.h"

#include <libintl.h>

namespace reelnook {

QString translate(const char* english)
{
    return QString::fromUtf8(dgettext("reelnook", english));
}

} // namespace reelnook
