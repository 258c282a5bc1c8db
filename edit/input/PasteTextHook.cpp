/*
 * Keeps one text maker for the whole program, which InstallPasteTextMaker replaces and
 * MakePasteText calls.
 */
#include "edit/input/PasteTextHook.h"

#include "kithost/KitDebugLog.h"

namespace {

// A function-local static is built on first use, so a maker installed during another file's static
// initialization is kept.
PasteTextMaker& Maker() {
    static PasteTextMaker maker;
    return maker;
}

}  // namespace

void InstallPasteTextMaker(PasteTextMaker maker) {
    Maker() = std::move(maker);
}

OdDbEntityPtr MakePasteText(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> styles,
                            std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& text) {
    if (!Maker()) {
        LogDebug(L"Paste text: the text maker of the drawing tools is not installed");
        return OdDbEntityPtr();
    }
    return Maker()(std::move(database), std::move(styles), std::move(hub), text);
}
