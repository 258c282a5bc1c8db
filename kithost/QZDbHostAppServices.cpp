#include "kithost/QZDbHostAppServices.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxModule.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/QZAuditInfo.h"
#include "platform/core/Path.h"

ODRX_CONS_DEFINE_MEMBERS(CQZDbHostAppServices, ExHostAppServices)

OdSmartPtr<CQZDbHostAppServices> CQZDbHostAppServices::CreateObject() {
    return odrxCreateObjectAs<CQZDbHostAppServices>(L"CQZDbHostAppServices");
}

namespace {

// Whether a layout of the drawing holds anything to show: its viewports alone are not a drawing.
bool HoldsAnyShape(OdDbDatabase* db) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForRead).get());
    if (!blocks) {
        return false;
    }
    for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(it->getRecord().get());
        if (!block || !block->isLayout()) {
            continue;
        }
        for (OdDbObjectIteratorPtr entity = block->newIterator(); !entity->done(); entity->step()) {
            OdDbEntityPtr shape = entity->entity();
            if (shape && !shape->isKindOf(OdDbViewport::desc())) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

OdDbDatabasePtr CQZDbHostAppServices::ReadOrRecoverFile(const OdString& path, bool emptyRecovered) {
    std::optional<OdError> refused;
    try {
        return readFile(path);
    } catch (const OdError& error) {
        const OdResult code = error.code();
        if (code == eCantOpenFile || code == eFileAccessErr || code == eOutOfMemory) {
            throw;
        }
        LogDebug(L"Load cad error:%s", error.description().c_str());
        refused = error;
    }
    std::shared_ptr<CQZAuditInfo> audit = CreateAuditInfo();
    OdDbDatabasePtr db = recoverFile(path, audit.get());
    LogDebug(L"Drawing recovered with %d repairs: %s", audit->numFixes(), path.c_str());
    // A damaged file of which nothing to show is left would open as an empty view that looks like a
    // sound empty drawing, and saving it would put that emptiness over what the file still had: the
    // strict read's failure stands instead.
    if (db && !emptyRecovered && !HoldsAnyShape(db.get())) {
        LogDebug(L"Recovered drawing holds nothing to show: %s", path.c_str());
        throw *refused;
    }
    return db;
}

namespace {

std::wstring Upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return wchar_t(std::towupper(c)); });
    return text;
}

std::wstring FileNamePart(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path) {
    return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

// This system's form of a found file: the kit hands it to libraries as it is.
OdString Native(const std::wstring& path) {
    return OdString(np::WidePath(np::ResolvePath(path)));
}

bool IsFontHint(OdDbHostAppServices::FindFileHint hint) {
    return hint == OdDbHostAppServices::kFontFile || hint == OdDbHostAppServices::kCompiledShapeFile ||
           hint == OdDbHostAppServices::kTrueTypeFontFile || hint == OdDbHostAppServices::kFontMapFile;
}

}  // namespace

int CQZDbHostAppServices::PhaseKindOf(const std::wstring& text) {
    const std::wstring upper = Upper(text);
    static const wchar_t* const kPhases[] = {L"LOADING HANDLES", L"LOADING FROM",  L"DATABASE CONVERSION",
                                             L"SAVING TO",       L"IMPORTING PDF", L"DWF PACKAGE LOADING"};
    for (int i = 0; i < 6; ++i) {
        if (upper.find(kPhases[i]) != std::wstring::npos) {
            return i + 1;
        }
    }
    return 0;
}

OdString CQZDbHostAppServices::findFile(const OdString& fileName, OdDbDatabase* db, FindFileHint hint) {
    std::wstring name = fileName.str();
    // A font named by a drawing is looked for by its file name only: the drawing never chooses a
    // folder of this machine.
    if (IsFontHint(hint) && !CCadFontMge::IsPlainFileName(name)) {
        name = FileNamePart(name);
        if (!CCadFontMge::IsPlainFileName(name)) {
            return OdString();
        }
    }
    const OdString stock = ExHostAppServices::findFile(OdString(name), db, hint);
    if (!stock.isEmpty()) {
        return stock;
    }
    const std::wstring namePart = FileNamePart(name);
    for (const auto& folder : m_searchFolders) {
        if (!namePart.empty() && FileExists(folder + namePart)) {
            return Native(folder + namePart);
        }
    }
    const std::wstring tail = Upper(name.size() >= 4 ? name.substr(name.size() - 4) : name);
    if (tail == L".PC3" || tail == L".PMP") {
        // Printer configurations live only in AutoCAD's profile folders, which this system has none of.
        return OdString();
    }
    if (tail == L".STB" || tail == L".CTB") {
        const std::wstring local = CombinePath(GetExeDirPath(L"PrintStyles"), name);
        if (FileExists(local)) {
            LogDebug(L"Find local printStyles file:%s", local.c_str());
            return Native(local);
        }
        LogDebug(L"Not find local printStyles file:%s", local.c_str());
        return OdString();
    }
    switch (hint) {
        case kFontFile:
        case kCompiledShapeFile:
        case kTrueTypeFontFile:
        case kEmbeddedImageFile:
        case kPatternFile:
        case kFontMapFile:
            break;
        default:
            return OdString();
    }
    if (!name.empty() && tail != L".SHX" && tail != L".PAT" && tail != L".TTF" && tail != L".TTC" &&
        tail != L".OTF" && tail != L".LIN") {
        name += L".shx";
    }
    const std::wstring extension = Upper(name.substr(name.find_last_of(L'.') + 1));
    const bool trueType =
        hint == kTrueTypeFontFile || (hint == kFontFile && CCadFontMge::IsTrueTypeExtension(extension));
    const std::wstring path = CCadFontMge::GetInstance().GetFontFilePath(name, trueType ? 1 : 0);
    if (!path.empty()) {
        LogDebug(L"Find local font file:%s", path.c_str());
        return Native(path);
    }
    LogDebug(L"Not find file:%s", fileName.c_str());
    return OdString();
}

OdString CQZDbHostAppServices::getFontMapFileName() const {
    return OdString(GetDataDirPath(nullptr) + L"\\FontMappingFile\\acad.fmp");
}

OdString CQZDbHostAppServices::getSubstituteFont(const OdString& fontName, FontType type) {
    const std::wstring name = fontName.str();
    const size_t dot = name.rfind(L'.');
    if (type == kFontTypeTrueType && dot != std::wstring::npos && Upper(name.substr(dot + 1)) == L"SHX") {
        type = kFontTypeShx;
    }
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    std::wstring path = fonts.GetFontFilePath(name, type == kFontTypeTrueType ? 1 : 0);
    if (path.empty()) {
        if (type == kFontTypeTrueType) {
            std::vector<std::wstring> tries;
            std::wstring lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](wchar_t c) { return wchar_t(std::towlower(c)); });
            if (lower.find(L"mingliu") != std::wstring::npos ||
                name.find(L"新細明體") != std::wstring::npos) {
                tries = {L"msjhl.ttc", L"msjh.ttc"};
            }
            for (const wchar_t* face : {L"宋体", L"仿宋", L"楷体", L"微软雅黑", L"黑体"}) {
                tries.emplace_back(face);
            }
            for (const auto& candidate : tries) {
                path = fonts.GetFontFilePath(candidate, 1);
                if (!path.empty()) {
                    break;
                }
            }
        } else {
            path = fonts.GetFontFilePath(type == kFontTypeBig ? L"allinonebig.shx" : L"allinoneuni.shx", 0);
        }
    }
    if (path.empty()) {
        LogDebug(L"SubstituteFont:%s--Not find", name.c_str());
        return OdString();
    }
    LogDebug(L"SubstituteFont:%s--Find local file:%s", name.c_str(), path.c_str());
    return Native(path);
}

OdString CQZDbHostAppServices::getSubstituteFontByChar(const OdString& fontName, wchar_t ch, OdDbDatabase*) {
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    std::wstring path;
    const unsigned c = static_cast<unsigned>(ch);
    if (c == 0xB2 || c == 0xB3) {
        path = fonts.GetFontFilePath(L"宋体", 1);
    } else if ((c >= 0x82 && c <= 0x85) || c == 0x2082 || (c >= 0xE100 && c <= 0xE102) || c == 0x2104 ||
               c == 0x278 || c == 0xE200 || c == 0x214A) {
        path = fonts.GetFontFilePath(L"allinoneuni.shx", 0);
    } else if (c >= 0xAC00 && c <= 0xD7AF) {
        path = fonts.GetFontFilePath(L"whgtxt.shx", 0);
    } else if (c >= 0x3040 && c <= 0x31FF) {
        path = fonts.GetFontFilePath(L"bigfont.shx", 0);
    } else {
        const std::wstring name = fontName.str();
        const size_t dot = name.rfind(L'.');
        const bool trueType =
            dot != std::wstring::npos && CCadFontMge::IsTrueTypeExtension(name.substr(dot + 1));
        if (!trueType) {
            path = fonts.GetFontFilePath(L"allinonebig.shx", 0);
        } else {
            for (const wchar_t* face : {L"宋体", L"仿宋", L"楷体", L"微软雅黑", L"黑体"}) {
                path = fonts.GetFontFilePath(face, 1);
                if (!path.empty()) {
                    break;
                }
            }
        }
    }
    if (path.empty()) {
        const wchar_t text[2] = {ch, 0};
        LogDebug(L"SubstituteFontByChar:%s--Not find font file", text);
        return OdString();
    }
    return OdString(FileNamePart(path));
}

void CQZDbHostAppServices::warning(const char* warnVisGroup, const OdString& message) {
    const std::wstring group = Utf8ToWide(warnVisGroup ? warnVisGroup : "");
    LogDebug(L"WarnVisGroup:%s Msg:%s\r\n", group.c_str(), message.c_str());
}

void CQZDbHostAppServices::start(const OdString& displayString) {
    const int kind = PhaseKindOf(displayString.str());
    OdMutexAutoLock lock(m_meterLock);
    m_meterPos = 0;
    m_lastPercent = 0;
    m_phaseKind = kind;
}

void CQZDbHostAppServices::setLimit(int max) {
    OdMutexAutoLock lock(m_meterLock);
    m_meterLimit = std::max(max, 1);
}

void CQZDbHostAppServices::meterProgress() {
    int oldPercent = 0;
    int percent = 0;
    int kind = 0;
    {
        OdMutexAutoLock lock(m_meterLock);
        if (m_meterLimit < 1) {
            return;
        }
        percent = std::min(100, static_cast<int>(static_cast<double>(m_meterPos) / m_meterLimit * 100));
        m_meterPos = std::min(m_meterPos + 1, std::max(m_meterLimit, 100));
        oldPercent = m_lastPercent;
        m_lastPercent = percent;
        kind = m_phaseKind;
    }
    // Outside the lock: the callback may post to windows.
    if (oldPercent < percent && m_progress) {
        m_progress(kind, percent);
    }
}

void CQZDbHostAppServices::stop() {
    int kind = 0;
    {
        OdMutexAutoLock lock(m_meterLock);
        kind = m_phaseKind;
        m_meterLimit = m_meterPos = m_lastPercent = m_phaseKind = 0;
    }
    if (m_progress) {
        m_progress(kind, 100);
    }
}

OdGsDevicePtr CQZDbHostAppServices::gsBitmapDevice(OdRxObject*, OdDbDatabase*, std::uint32_t flags) {
    auto fromModule = [](const wchar_t* name) -> OdGsDevicePtr {
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(name, true);
        if (!module) {
            return OdGsDevicePtr();
        }
        OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
        if (!gs) {
            throw OdError(eNotThatKindOfClass);
        }
        return gs->createBitmapDevice();
    };
    if (!(flags & kBitmapDeviceForScreen)) {
        return fromModule(L"WinDirectX.txv");
    }
    if (flags & kBitmapDeviceNone) {
        return OdGsDevicePtr();
    }
    if (odrxDynamicLinker()->loadModule(L"WinOpenGL.txv", true)) {
        return fromModule(L"WinOpenGL.txv");
    }
    return fromModule(L"WinDirectX.txv");
}

void CQZDbHostAppServices::AddSearchFolders(const std::vector<std::wstring>& folders) {
    for (std::wstring folder : folders) {
        if (folder.empty()) {
            continue;
        }
        m_searchFolders.push_back(np::WithTrailingSeparator(folder));
    }
}
