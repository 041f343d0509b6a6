#include "helpers/testenv.h"

#include "catalogue/catalogues.h"
#include "catalogue/paths.h"

namespace reelnook::test {

TestEnv::TestEnv()
{
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    AppPaths::setTemplateFile(QStringLiteral(RN_TEMPLATE));
}

QString TestEnv::baseFolder() const
{
    return AppPaths::baseFolder();
}

QString TestEnv::settingsFile() const
{
    return AppPaths::settingsFile();
}

QString TestEnv::newCatalogue(const QString& name) const
{
    return Catalogues::createFromTemplate(baseFolder(), name, AppPaths::templateFile());
}

QString testDataPath(const QString& name)
{
    return QStringLiteral(RN_TEST_DATA "/") + name;
}

} // namespace reelnook::test
