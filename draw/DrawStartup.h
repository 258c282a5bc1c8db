// What the drawing tools install into the folders below them when the viewer starts.
#pragma once

#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

class CCadTextStyleCacheMge;
class CMeasureNormalParamMge;

// The single-line text paste makes of plain text: the text settings copy's height and colour, its
// style from the font settings.
OdDbEntityPtr MakeSingleLineTextForPaste(OdDbDatabasePtr database,
                                         std::shared_ptr<CCadTextStyleCacheMge> styles,
                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                         const std::wstring& text);

void InstallDrawHooks();
