#include "app/application.h"
#include "app/messages.h"
#include "app/fmmain.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "common/i18n.h"

#include <QCommandLineParser>

int main(int argc, char** argv)
{
    reelnook::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("reelnook"));
    QApplication::setApplicationVersion(QStringLiteral(RN_VERSION));
    // The desktop matches the windows to the menu entry (org.reelnook.Keeper.desktop) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.reelnook.Keeper"));
    // English until the main window switches to the stored language.
    reelnook::Language::initialize();
    reelnook::Language::select(QStringLiteral("en"));

    // `reelnook FILE` opens that catalogue file (a double click on it in the file manager does this).
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reelnook Keeper, a cataloguer of a movie collection on disks"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The catalogue file (*.rnk) to open."),
                                 QStringLiteral("[file]"));
    parser.process(app);

    reelnook::TdmSource dm;
    reelnook::TSettings& settings = dm.settings();
    if (!settings.load(reelnook::AppPaths::settingsFile()))
        reelnook::Messages::error(nullptr, settings.errorString());

    int result = 0;
    {
        reelnook::TfmDisks window(dm);
        if (!parser.positionalArguments().isEmpty())
            window.setStartupFile(parser.positionalArguments().constFirst());
        window.show();
        result = app.exec();
    }
    // A read-only file, or one that could not be read at start, is left alone without a word.
    if (settings.save() == reelnook::TSettings::SaveResult::Failed)
        reelnook::Messages::error(nullptr, settings.errorString());
    return result;
}
