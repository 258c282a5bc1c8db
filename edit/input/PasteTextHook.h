// How the paste operation turns plain clipboard text into a single-line text: with the markup text
// settings and their text style, which live above this folder. The drawing tools install the maker at
// start-up; until then a paste of text logs one line and makes nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

class CCadTextStyleCacheMge;
class CMeasureNormalParamMge;

using PasteTextMaker =
    std::function<OdDbEntityPtr(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> styles,
                                std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& text)>;

void InstallPasteTextMaker(PasteTextMaker maker);
// A text entity not yet in the drawing, or null.
OdDbEntityPtr MakePasteText(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> styles,
                            std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& text);
