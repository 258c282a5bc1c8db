// What the two text windows share: the size list, the saved text colour, the font looked up by name,
// the font of a text style, colour normalisation of an edited text and bounded steps of a value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbObjectId.h"
#include "kithost/CadFontMge.h"
#include "view/TextCfgResult.h"

inline constexpr const wchar_t* kTextSizeAuto = L"自动";
// The size list: "自动" first, then the preset heights.
const std::vector<std::wstring>& TextSizeList();
// The colour saved as "textclr": 0 or no colour method behind the value means by layer.
OdCmColor TextColorFromConfig(int packed);
// The edited text's font when its name matches, else the font manager's entry of that name, else a
// new non-TrueType entry named so.
std::shared_ptr<TCadFontInfo> FindTextFont(const std::wstring& name, const std::shared_ptr<TCadFontInfo>& edited);
// The style's font into the record (its face or its files in square brackets, bold and italic of a
// TrueType face) and the edited font's TrueType flag; false when the style cannot be opened.
bool LoadTextStyleToTextParam(const OdDbObjectId& style, TQZTextCfgResult& record, TCadFontInfo& font);
// An edited text's colour as the windows show it: by block becomes the block colour (or by layer,
// or ACI 7 where the caller says so), foreground and none ACI 7, any other method by layer.
OdCmColor NormaliseTextColor(const OdCmColor& color, const std::shared_ptr<OdCmColor>& blockColor,
                             bool byBlockFallbackAci7);
// value + delta within [low, high]; false (value unchanged) when it already stands at the bound the
// step goes to.
bool StepWithin(double& value, double delta, double low, double high);
