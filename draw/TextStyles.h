// The text styles of the markup texts. Every text the tools make points to a style of its own named
// "QZTS_<FONT>_<bold>_<italic>", found in the view's style cache or the drawing, or made from the font
// manager's list of text fonts; the other way round, a style is read back into a text record for the
// settings windows that edit an existing text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/ToolParams.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"
#include "kithost/CadFontMge.h"
#include "kithost/CadTextStyleCacheMge.h"

// The style name of a record: the font name upper-cased, made a valid table name (characters a table
// name may not hold become "_", the whole name kept within 255 characters).
std::wstring TextStyleNameFor(const std::wstring& fontName, int bold, int italic);

// The style for the record's font, bold and italic; never null while the drawing has a text style. A
// kit error is logged and answers the drawing's first style.
OdDbObjectId FindOrCreateTextStyle(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> cache,
                                   std::shared_ptr<CDETextBaseParam> record);
// The same with the font list given (the font manager's by default).
OdDbObjectId FindOrCreateTextStyle(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> cache,
                                   std::shared_ptr<CDETextBaseParam> record,
                                   const std::vector<std::shared_ptr<TCadFontInfo>>& fonts);

// A bold or italic variant of the TrueType font of a style; null for an SHX style or an invalid id.
OdDbObjectId CreateTextStyleForFont(const OdDbObjectId& baseStyle,
                                    std::shared_ptr<CCadTextStyleCacheMge> cache,
                                    std::shared_ptr<CDETextBaseParam> record);

// The style a text is drawn with: its own, or the drawing's Standard style when it names none (a DXF
// text without a style group).
OdDbObjectId EffectiveTextStyle(const OdDbObjectId& own, const OdDbDatabase* database);

// Reads a style's font into the record as a label ("[file,bigfont]", "[file]", "[face]" or
// "[Unknown]") with its bold and italic; windowsFont tells whether the font is a Windows font. False,
// and the record unchanged, for an id that does not open as a style.
bool LoadTextStyleToTextParam(const OdDbObjectId& style, std::shared_ptr<CDETextBaseParam> record,
                              int& windowsFont);
