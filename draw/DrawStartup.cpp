/*
 * Builds the text entity that paste makes from plain text and installs that maker as the paste
 * hook. The entity is returned without being added to the drawing, and a null database gives a
 * null pointer.
 */
#include "draw/DrawStartup.h"

#include "draw/ShapeEntityHelpers.h"
#include "draw/TextStyles.h"
#include "draw/ToolParamsForCfg.h"
#include "edit/input/PasteTextHook.h"
#include "kit/db/DbText.h"

OdDbEntityPtr MakeSingleLineTextForPaste(OdDbDatabasePtr database,
                                         std::shared_ptr<CCadTextStyleCacheMge> styles,
                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                         const std::wstring& text) {
    if (!database) {
        return OdDbEntityPtr();
    }
    auto settings = std::make_shared<CDESingleTextDataForCfg>(hub);
    OdDbTextPtr entity = OdDbText::createObject();
    // The defaults go first, because they would overwrite properties set before them.
    entity->setDatabaseDefaults(database.get());
    entity->setNormal(GetCurrentUcsNormal(database.get()));
    entity->setTextString(text.c_str());
    // A settings height of 0 or less is replaced by 1.0, so the text keeps a positive height.
    entity->setHeight(settings->m_height > 0 ? settings->m_height : 1.0);
    entity->setColor(settings->m_color);
    const OdDbObjectId style = FindOrCreateTextStyle(database, styles, settings);
    if (!style.isNull()) {
        entity->setTextStyle(style);
    }
    return OdDbEntityPtr(entity.get());
}

void InstallDrawHooks() {
    InstallPasteTextMaker(&MakeSingleLineTextForPaste);
}
