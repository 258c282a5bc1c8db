#include "draw/TextStyles.h"

#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/StringFormat.h"

namespace {

constexpr size_t kMaxSymbolName = 255;

std::wstring Upper(const std::wstring& s) {
    return OdString(s.c_str()).upper().c_str();
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return Upper(a) == Upper(b);
}

OdDbSymbolTablePtr OpenStyleTable(OdDbDatabase* db, OdDb::OpenMode mode) {
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject(mode).get());
    if (!table) {
        throw OdError(eNotThatKindOfClass);
    }
    return table;
}

OdDbObjectId FirstStyle(OdDbDatabase* db) {
    try {
        OdDbSymbolTablePtr table = OpenStyleTable(db, OdDb::kForRead);
        OdDbSymbolTableIteratorPtr it = table->newIterator();
        return it->done() ? OdDbObjectId() : it->getRecordId();
    } catch (const OdError& e) {
        LogDebug(L"Text style table error:%s", e.description().c_str());
        return OdDbObjectId();
    }
}

void Rebuild(CCadTextStyleCacheMge& cache) {
    cache.Clear();
    cache.Build();
}

// Adds a new style record and answers its id: name, free height, not a shape file, the font files and,
// for a TrueType font, its description.
OdDbObjectId AddStyle(OdDbSymbolTable* table, const std::wstring& name, const std::wstring& fontFile,
                      const std::wstring& bigFontFile, bool trueType, const std::wstring& face, int bold,
                      int italic) {
    OdDbTextStyleTableRecordPtr record = OdDbTextStyleTableRecord::createObject();
    record->setName(name.c_str());
    record->setTextSize(0);
    record->setIsShapeFile(false);
    record->setFileName(fontFile.c_str());
    if (!trueType) {
        record->setBigFontFileName(bigFontFile.c_str());
    }
    const OdDbObjectId id = table->add(record.get());
    if (trueType) {
        // The description lives in the record's extended data, which needs the record in the drawing.
        record->setFont(face.c_str(), bold != 0, italic != 0, 0, 0);
    }
    return id;
}

}  // namespace

std::wstring TextStyleNameFor(const std::wstring& fontName, int bold, int italic) {
    std::wstring font = Upper(fontName);
    for (wchar_t& c : font) {
        if (std::wstring(L"<>/\\\":;?*|=`").find(c) != std::wstring::npos || c < 0x20) {
            c = L'_';
        }
    }
    const std::wstring tail = np::FormatWide(L"_%d_%d", bold ? 1 : 0, italic ? 1 : 0);
    const size_t room = kMaxSymbolName - (5 + tail.size());  // "QZTS_" and the flags
    if (font.size() > room) {
        font.resize(room);
    }
    return L"QZTS_" + font + tail;
}

OdDbObjectId FindOrCreateTextStyle(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> cache,
                                   std::shared_ptr<CDETextBaseParam> record) {
    return FindOrCreateTextStyle(std::move(database), std::move(cache), std::move(record),
                                 CCadFontMge::GetInstance().GetFontList());
}

OdDbObjectId FindOrCreateTextStyle(OdDbDatabasePtr database, std::shared_ptr<CCadTextStyleCacheMge> cache,
                                   std::shared_ptr<CDETextBaseParam> record,
                                   const std::vector<std::shared_ptr<TCadFontInfo>>& fonts) {
    if (!database || !record) {
        return OdDbObjectId();
    }
    const std::wstring font = Upper(record->m_fontName);
    const std::wstring name = TextStyleNameFor(record->m_fontName, record->m_bold, record->m_italic);
    try {
        OdDbSymbolTablePtr table = OpenStyleTable(database.get(), OdDb::kForWrite);
        if (cache) {
            if (auto cached = cache->FindByName(name); cached && !cached->id.isNull()) {
                const OdDbObjectId inTable = table->getAt(name.c_str());
                if (inTable == cached->id) {
                    return cached->id;
                }
                Rebuild(*cache);
                if (!inTable.isNull()) {
                    return inTable;
                }
            }
        }
        if (const OdDbObjectId found = table->getAt(name.c_str()); !found.isNull()) {
            if (cache) {
                cache->AddTextStyle(found, name);
            }
            return found;
        }
        if (fonts.empty()) {
            return FirstStyle(database.get());
        }
        std::shared_ptr<TCadFontInfo> entry = fonts.front();
        for (const auto& candidate : fonts) {
            if (candidate && EqualNoCase(candidate->name, font)) {
                entry = candidate;
                break;
            }
        }
        const bool trueType = entry->kind == 1;
        const OdDbObjectId id = AddStyle(table.get(), name, entry->fontFile, entry->bigFontFile, trueType,
                                         font, record->m_bold, record->m_italic);
        if (cache) {
            cache->AddTextStyle(id, name);
        }
        return id;
    } catch (const OdError& e) {
        LogDebug(L"Find or create text style error:%s[%s]", name.c_str(), e.description().c_str());
    } catch (...) {
        LogDebug(L"Find or create text style error:%s Unknown exception is caught...", name.c_str());
    }
    return FirstStyle(database.get());
}

OdDbObjectId CreateTextStyleForFont(const OdDbObjectId& baseStyle,
                                    std::shared_ptr<CCadTextStyleCacheMge> cache,
                                    std::shared_ptr<CDETextBaseParam> record) {
    if (baseStyle.isNull() || !baseStyle.isValid() || !record) {
        return OdDbObjectId();
    }
    try {
        OdDbTextStyleTableRecordPtr base =
            OdDbTextStyleTableRecord::cast(baseStyle.openObject(OdDb::kForRead).get());
        if (!base) {
            return OdDbObjectId();
        }
        OdString face;
        bool bold = false, italic = false;
        int charset = 0, pitch = 0;
        if (!base->font(face, bold, italic, charset, pitch) || face.isEmpty()) {
            return OdDbObjectId();
        }
        const bool wantBold = record->m_bold != 0;
        const bool wantItalic = record->m_italic != 0;
        std::vector<std::shared_ptr<TCadTextStyleCacheData>> styles;
        if (cache) {
            cache->GetTextStyles(styles);
        }
        for (const auto& style : styles) {
            OdDbTextStyleTableRecordPtr other =
                OdDbTextStyleTableRecord::cast(style->id.openObject(OdDb::kForRead).get());
            OdString otherFace;
            bool b = false, i = false;
            int cs = 0, pf = 0;
            if (other && other->font(otherFace, b, i, cs, pf) &&
                EqualNoCase(otherFace.c_str(), face.c_str()) && b == wantBold && i == wantItalic) {
                return style->id;
            }
        }
        OdDbDatabase* db = base->database();
        const std::wstring name = TextStyleNameFor(face.c_str(), wantBold, wantItalic);
        OdDbSymbolTablePtr table = OpenStyleTable(db, OdDb::kForWrite);
        if (const OdDbObjectId found = table->getAt(name.c_str()); !found.isNull()) {
            return found;
        }
        const OdDbObjectId id = AddStyle(table.get(), name, base->fileName().c_str(), L"", true, face.c_str(),
                                         wantBold, wantItalic);
        if (cache) {
            cache->AddTextStyle(id, name);
        }
        return id;
    } catch (const OdError& e) {
        LogDebug(L"Create text style for font error:%s", e.description().c_str());
    }
    return OdDbObjectId();
}

OdDbObjectId EffectiveTextStyle(const OdDbObjectId& own, const OdDbDatabase* database) {
    if (!own.isNull() || !database) {
        return own;
    }
    return database->getTextStyleStandardId();
}

bool LoadTextStyleToTextParam(const OdDbObjectId& style, std::shared_ptr<CDETextBaseParam> record,
                              int& windowsFont) {
    if (style.isNull() || !style.isValid() || !record) {
        return false;
    }
    OdDbTextStyleTableRecordPtr rec;
    try {
        rec = OdDbTextStyleTableRecord::cast(style.openObject(OdDb::kForRead).get());
    } catch (const OdError&) {
        return false;
    }
    if (!rec) {
        return false;
    }
    const std::wstring bigFont = rec->bigFontFileName().c_str();
    const std::wstring file = rec->fileName().c_str();
    OdString face;
    bool bold = false, italic = false;
    int charset = 0, pitch = 0;
    if (!bigFont.empty()) {
        record->SetFontName(file.empty() ? L"[" + bigFont + L"]" : L"[" + file + L"," + bigFont + L"]");
        record->SetBold(0);
        record->SetItalic(0);
        windowsFont = 0;
        return true;
    }
    if (!file.empty()) {
        record->SetFontName(L"[" + file + L"]");
        const size_t dot = file.rfind(L'.');
        windowsFont =
            dot != std::wstring::npos && CCadFontMge::IsTrueTypeExtension(file.substr(dot + 1)) ? 1 : 0;
        if (windowsFont && rec->font(face, bold, italic, charset, pitch)) {
            record->SetBold(bold ? 1 : 0);
            record->SetItalic(italic ? 1 : 0);
            if (!face.isEmpty()) {
                record->SetFontName(std::wstring(L"[") + face.c_str() + L"]");
            }
        } else {
            record->SetBold(0);
            record->SetItalic(0);
        }
        return true;
    }
    rec->font(face, bold, italic, charset, pitch);
    record->SetFontName(face.isEmpty() ? std::wstring(L"[Unknown]")
                                       : std::wstring(L"[") + face.c_str() + L"]");
    record->SetBold(bold ? 1 : 0);
    record->SetItalic(italic ? 1 : 0);
    windowsFont = 1;
    return true;
}
