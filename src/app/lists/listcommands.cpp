/*
 * Creates the seven reference-list actions and the Guides menu, which holds them in menuActions()
 * order. Each action opens TfmChildTable on one tab. boardActions() returns six of them in another
 * order, leaving out acFormCodec.
 */
#include "app/lists/listcommands.h"

#include "app/lists/fmlistvalues.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QAction>

namespace reelnook {

TListCommands::TListCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("ListCommands"));
    // The last argument is the tab that opens, in ReferenceLists() order: Manufacturer opens tab 1
    // and Friends opens tab 0.
    acFormFirm = makeListAction("acFormFirm", TRN("&Manufacturer"), int(Glyph::Firms), 1);
    acFormFamily = makeListAction("acFormFamily", TRN("&Friends"), int(Glyph::Friends), 0);
    acFormJanre = makeListAction("acFormJanre", TRN("&Genres"), int(Glyph::Genres), 4);
    acFormCodec = makeListAction("acFormCodec", TRN("C&odec"), -1, 6);
    acFormCategory = makeListAction("acFormCategory", TRN("&Categories"), int(Glyph::Categories), 3);
    acFormActors = makeListAction("acFormActors", TRN("&Actors"), int(Glyph::Actors), 9);
    acQuality = makeListAction("acQuality", TRN("&Quality"), int(Glyph::Quality), 8);
    m_menu = makeMenu("miGuides", TRN("&Guides"), menuActions());
    retranslate();
}

QAction* TListCommands::makeListAction(const char* name, const char* text, int glyph, int tab)
{
    QAction* a = makeAction(name, text);
    // A negative glyph, as Codec uses, leaves the action without an icon.
    if (glyph >= 0)
        a->setIcon(appIcon(Glyph(glyph)));
    connect(a, &QAction::triggered, this, [this, tab] { ShowReferenceLists(tab); });
    return a;
}

QList<QAction*> TListCommands::menuActions() const
{
    return {acFormFirm, acFormFamily, acFormJanre, acFormCodec, acFormCategory, acFormActors, acQuality};
}

QList<QAction*> TListCommands::boardActions() const
{
    return {acFormFirm, acFormCategory, acFormFamily, acFormJanre, acQuality, acFormActors};
}

void TListCommands::ShowReferenceLists(int index)
{
    {
        // The editor lives only inside this block, so it is destroyed before listsClosed is
        // emitted.
        TfmChildTable editor(m_dm, window());
        editor.showTab(index);
        editor.exec();
    }
    emit listsClosed();
}

} // namespace reelnook
