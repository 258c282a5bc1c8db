/*
 * Answers the kit's requests to its host: reading damaged drawings, finding files and substitute
 * fonts, logging warnings, reporting progress and making bitmap devices. File searches go from the
 * kit's own search to added folders and then, by file type and hint, to program folders, the font
 * manager and the registry settings of another CAD program. The registry helpers build on each
 * other: version key, profile key, then single values. An empty string is the common answer for
 * "not found". The progress methods share their counters under m_meterLock and call the progress
 * callback after releasing it.
 */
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
#include "kit/runtime/RxSystemServices.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/QZAuditInfo.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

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
            // Shapes in ordinary block definitions do not count, since they show only where a
            // layout inserts them.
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

// Tries the strict read first and recovers only when the file's content was refused. Failures to
// open the file, to access it or to get memory go straight to the caller, as a repair pass would
// not cure them. With emptyRecovered true, a recovered drawing is returned even if it holds
// nothing to show. An error thrown by the recovery itself also reaches the caller.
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
        // Kept beyond the handler for the rethrow below. Recovery is reached only through this
        // line, so refused has a value there.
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

// Either slash counts as a separator. A path that ends in one gives an empty name, which callers
// must expect.
std::wstring FileNamePart(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path) {
    // PathFileExistsW also accepts folders, hence the second test.
    return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

// This system's form of a found file: the kit hands it to libraries as it is.
OdString Native(const std::wstring& path) {
    return OdString(np::WidePath(np::ResolvePath(path)));
}

// Read access as the kit tests it, through its system services.
bool Readable(const std::wstring& path) {
    OdRxSystemServices* system = odrxSystemServices();
    return !path.empty() &&
           (system ? system->accessFile(OdString(path), OdRxSystemServices::kFileRead) : FileExists(path));
}

// The first call asks for the size, which includes the closing null; that null is cut off again at
// the end. If the size call fails, the text is returned unexpanded.
std::wstring Expanded(const std::wstring& text) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) {
        return text;
    }
    std::wstring out(needed, L'\0');
    ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
    out.resize(needed - 1);
    return out;
}

// The values other CAD programs keep in their profile folders ("\General" and "\Editor
// Configuration" of the current profile) are read at most 1024 characters long.
constexpr std::size_t kProfileTextChars = 1024;

// Adds a backslash only where one is needed: "C:\Fonts" and "C:\Fonts\" both lead to
// "C:\Fonts\a.shx". An empty folder gives the bare name.
std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || np::IsPathSeparator(folder.back())) {
        return folder + name;
    }
    return folder + L"\\" + name;
}

bool IsFontHint(OdDbHostAppServices::FindFileHint hint) {
    return hint == OdDbHostAppServices::kFontFile || hint == OdDbHostAppServices::kCompiledShapeFile ||
           hint == OdDbHostAppServices::kTrueTypeFontFile || hint == OdDbHostAppServices::kFontMapFile;
}

}  // namespace

// Returns true with a null-terminated text in buffer, cut to fit capacity. On false the buffer is
// left untouched, so callers must not read it then. An empty valueName asks for the key's default
// value.
bool ReadRegistryText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, wchar_t* buffer,
                      std::size_t capacity) {
    if (!buffer || capacity == 0) {
        return false;
    }
    HKEY key = nullptr;
    // The flag selects the 64-bit registry view, so a 32-bit process reads the same keys as a
    // 64-bit one.
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::wstring text;
    bool found = false;
    BYTE data[1024 + sizeof(wchar_t)] = {};
    DWORD bytes = 1024;
    DWORD type = 0;
    if (RegQueryValueExW(key, valueName.empty() ? nullptr : valueName.c_str(), nullptr, &type, data,
                         &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The length comes from the byte count because a registry string need not end in a null;
        // any null inside it is cut off below.
        text.assign(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
        found = true;
    } else {
        // A key whose value cannot be read answers with the name of its first sub-key (a profile key
        // without a default value names its only profile this way).
        wchar_t name[256] = {};
        DWORD nameChars = 256;
        if (RegEnumKeyExW(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            text.assign(name, nameChars);
            found = true;
        }
    }
    RegCloseKey(key);
    if (!found) {
        return false;
    }
    // Stops at the first null or at capacity - 1, whichever is smaller, which leaves room for the
    // terminator: a capacity of 33 keeps at most 32 characters. When there is no null, find
    // returns npos and the capacity decides.
    text = text.substr(0, std::min(text.find(L'\0'), capacity - 1));
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return true;
}

namespace {

// "SOFTWARE\Autodesk\AutoCAD\<release>\<product>" as the user's CurVer values name it; empty when
// the other CAD program was never installed for this user.
std::wstring AcadVersionKey() {
    std::wstring key = L"SOFTWARE\\Autodesk\\AutoCAD";
    wchar_t text[33];
    // The first pass appends the release, the second the product found under that release. Where
    // CurVer cannot be read, ReadRegistryText answers with the first sub-key, which then takes its
    // place in the path.
    for (int level = 0; level < 2; ++level) {
        if (!ReadRegistryText(HKEY_CURRENT_USER, key, L"CurVer", text, 33)) {
            return std::wstring();
        }
        key += L"\\";
        key += text;
    }
    return key;
}

}  // namespace

// The default value of the Profiles key names the current profile, with its first sub-key as the
// fallback. An empty result means that no profile was found, and getFontMapFileName uses it as
// that test.
std::wstring GetAcadProfileKey() {
    std::wstring key = AcadVersionKey();
    wchar_t text[kProfileTextChars + 1];
    if (key.empty()) {
        return std::wstring();
    }
    key += L"\\Profiles";
    if (!ReadRegistryText(HKEY_CURRENT_USER, key, L"", text, kProfileTextChars + 1)) {
        return std::wstring();
    }
    return key + L"\\" + text;
}

namespace {

// A value of the current profile's key (`subKey` "\\General" or "\\Editor Configuration"),
// environment variables expanded; empty without a profile or the value.
std::wstring ProfileValue(const std::wstring& subKey, const std::wstring& valueName) {
    const std::wstring profile = GetAcadProfileKey();
    wchar_t text[kProfileTextChars + 1];
    if (profile.empty() ||
        !ReadRegistryText(HKEY_CURRENT_USER, profile + subKey, valueName, text, kProfileTextChars + 1)) {
        return std::wstring();
    }
    return Expanded(text);
}

OdString FoundOrEmpty(const std::wstring& path) {
    return path.empty() ? OdString() : Native(path);
}

// The first entry of a semicolon list of folders that holds the file readable.
std::wstring FindInFolderList(const std::wstring& folders, const std::wstring& name) {
    if (name.empty()) {
        return std::wstring();
    }
    std::size_t start = 0;
    // The comparison includes the end so that the last entry is handled without a closing
    // semicolon. For "A;;B" the entries are A, an empty one that is skipped, and B; start then
    // passes the size and the loop ends.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(L';', start), folders.size());
        const std::wstring entry = folders.substr(start, end - start);
        if (!entry.empty() && Readable(Joined(entry, name))) {
            return Joined(entry, name);
        }
        start = end + 1;
    }
    return std::wstring();
}

// The install folder of the other CAD program, from the machine's part of the registry.
std::wstring FindInAcadLocation(const std::wstring& name) {
    // The version key is worked out from the user's settings, but the same path is then read under
    // the machine's root, where AcadLocation is looked for.
    const std::wstring key = AcadVersionKey();
    wchar_t text[kProfileTextChars + 1];
    if (key.empty() ||
        !ReadRegistryText(HKEY_LOCAL_MACHINE, key, L"AcadLocation", text, kProfileTextChars + 1)) {
        return std::wstring();
    }
    const std::wstring location = text;
    // The order is the priority: the first folder with a readable file wins.
    for (const wchar_t* sub : {L"Fonts", L"Support", L"UserDataCache\\Support"}) {
        const std::wstring path = Joined(Joined(location, sub), name);
        if (Readable(path)) {
            return path;
        }
    }
    return std::wstring();
}

}  // namespace

// The value is taken as one folder and not split at semicolons, unlike the lists given to
// FindInFolderList.
std::wstring FindInAcadProfileFolder(const std::wstring& valueName, const std::wstring& fileName) {
    const std::wstring folder = ProfileValue(L"\\General", valueName);
    if (folder.empty()) {
        return std::wstring();
    }
    const std::wstring path = Joined(folder, fileName);
    return Readable(path) ? path : std::wstring();
}

// The kind is the phrase's position in the table plus one, so reordering the table changes the
// numbers passed to the progress callback. "Saving to a.dwg" gives 4; a text with none of the
// phrases gives 0. The first match in table order wins.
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

// Each stage returns as soon as it finds the file, so the order of the stages is the priority.
// Printer and plot style files and texture maps end in their own branch and do not reach the font
// search. A font request is cut to a plain file name before the first search, so no later stage
// sees the folder the drawing gave.
OdString CQZDbHostAppServices::findFile(const OdString& fileName, OdDbDatabase* db, FindFileHint hint) {
    std::wstring name = fileName.str();
    // A font named by a drawing is looked for by its file name only: the drawing never chooses a
    // folder of this machine.
    if (IsFontHint(hint) && !CCadFontMge::IsPlainFileName(name)) {
        name = FileNamePart(name);
        // The last part may still be no plain name, for example when it is empty; the search then
        // ends with nothing found.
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
        // The folders carry a trailing separator from AddSearchFolders, so plain concatenation
        // gives a valid path.
        if (!namePart.empty() && FileExists(folder + namePart)) {
            return Native(folder + namePart);
        }
    }
    const std::wstring tail = Upper(name.size() >= 4 ? name.substr(name.size() - 4) : name);
    // Printer configurations and descriptions live in the folders of another CAD program's profile,
    // when the machine has one.
    if (tail == L".PC3") {
        return FoundOrEmpty(FindInAcadProfileFolder(L"PrinterConfigDir", name));
    }
    if (tail == L".STB" || tail == L".CTB") {
        // Plot styles in the program's own PrintStyles folder go before those of the other
        // program's profile.
        const std::wstring local = CombinePath(GetExeDirPath(L"PrintStyles"), name);
        if (Readable(local)) {
            LogDebug(L"Find local printStyles file:%s", local.c_str());
            return Native(local);
        }
        LogDebug(L"Not find local printStyles file:%s", local.c_str());
        return FoundOrEmpty(FindInAcadProfileFolder(L"PrinterStyleSheetDir", name));
    }
    if (tail == L".PMP") {
        return FoundOrEmpty(FindInAcadProfileFolder(L"PrinterDescDir", name));
    }
    if (hint == kTextureMapFile) {
        std::wstring texture = name;
        std::replace(texture.begin(), texture.end(), L'/', L'\\');
        // Any folder in the texture's path is dropped; only the file name is looked for in the
        // folders of the AVEMAPS list.
        return FoundOrEmpty(FindInFolderList(ProfileValue(L"\\General", L"AVEMAPS"), FileNamePart(texture)));
    }
    // Only these hints go on to the support folders and the font manager; other requests end here
    // as not found.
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
    // Shape fonts are often named without an extension: "txt" becomes "txt.shx". The name is
    // changed for the searches below only; the final log line still shows the requested one.
    if (!name.empty() && tail != L".SHX" && tail != L".PAT" && tail != L".TTF" && tail != L".TTC" &&
        tail != L".OTF" && tail != L".LIN") {
        name += L".shx";
    }
    if (const std::wstring inProfile = FindInFolderList(ProfileValue(L"\\General", L"ACAD"), name);
        !inProfile.empty()) {
        return Native(inProfile);
    }
    // For an empty name there is no dot: npos + 1 wraps to 0 and the extension is empty.
    const std::wstring extension = Upper(name.substr(name.find_last_of(L'.') + 1));
    const bool trueType =
        hint == kTrueTypeFontFile || (hint == kFontFile && CCadFontMge::IsTrueTypeExtension(extension));
    const std::wstring path = CCadFontMge::GetInstance().GetFontFilePath(name, trueType ? 1 : 0);
    if (!path.empty()) {
        LogDebug(L"Find local font file:%s", path.c_str());
        return Native(path);
    }
    if (const std::wstring installed = FindInAcadLocation(name); !installed.empty()) {
        return Native(installed);
    }
    LogDebug(L"Not find file:%s", fileName.c_str());
    return OdString();
}

// The profile's setting is used whenever a profile exists, even if that value is missing and the
// answer is empty. The program's own map file serves only machines without a profile.
OdString CQZDbHostAppServices::getFontMapFileName() const {
    if (!GetAcadProfileKey().empty()) {
        return OdString(ProfileValue(L"\\Editor Configuration", L"FontMappingFile"));
    }
    return OdString(GetDataDirPath(nullptr) + L"\\FontMappingFile\\acad.fmp");
}

// Looks for the requested font itself first and turns to replacements only when the font manager
// has no file for it. The result is a full path, unlike that of getSubstituteFontByChar.
OdString CQZDbHostAppServices::getSubstituteFont(const OdString& fontName, FontType type) {
    const std::wstring name = fontName.str();
    const size_t dot = name.rfind(L'.');
    // The file name outweighs the requested type: "txt.shx" asked for as TrueType is searched
    // among the shape fonts.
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
            // The Latin name is compared in lower case, so "PMingLiU" matches as well. The
            // Traditional Chinese files are tried first, and the general faces added below remain
            // as fallbacks.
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
            // Big fonts and other shape fonts have separate replacements, so the type after the
            // correction above decides which one is used.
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

// Chooses by character first and by the requested font's kind only when no listed range matches. A
// listed character has a single candidate: U+AC00 asks for whgtxt.shx, and if that file is missing
// the answer is empty, with no further font tried. The result is a bare file name, not a path.
OdString CQZDbHostAppServices::getSubstituteFontByChar(const OdString& fontName, wchar_t ch, OdDbDatabase*) {
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    std::wstring path;
    const unsigned c = static_cast<unsigned>(ch);
    if (c == 0xB2 || c == 0xB3) {
        path = fonts.GetFontFilePath(L"宋体", 1);
    } else if ((c >= 0x82 && c <= 0x85) || c == 0x2082 || (c >= 0xE100 && c <= 0xE102) || c == 0x2104 ||
               c == 0x278 || c == 0xE200 || c == 0x214A) {
        // Single symbols that share one shape font, among them subscript two, the centre line and
        // the property line signs.
        path = fonts.GetFontFilePath(L"allinoneuni.shx", 0);
    } else if (c >= 0xAC00 && c <= 0xD7AF) {
        // The block of Hangul syllables.
        path = fonts.GetFontFilePath(L"whgtxt.shx", 0);
    } else if (c >= 0x3040 && c <= 0x31FF) {
        // From Hiragana through Katakana and Bopomofo up to the Katakana extensions.
        path = fonts.GetFontFilePath(L"bigfont.shx", 0);
    } else {
        const std::wstring name = fontName.str();
        const size_t dot = name.rfind(L'.');
        const bool trueType =
            dot != std::wstring::npos && CCadFontMge::IsTrueTypeExtension(name.substr(dot + 1));
        // A name without a dot counts as a shape font and gets the big font.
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

// Resets the counters for a new phase but leaves the limit to setLimit. The text is classified
// before the lock is taken, which keeps the locked part short.
void CQZDbHostAppServices::start(const OdString& displayString) {
    const int kind = PhaseKindOf(displayString.str());
    OdMutexAutoLock lock(m_meterLock);
    m_meterPos = 0;
    m_lastPercent = 0;
    m_phaseKind = kind;
}

void CQZDbHostAppServices::setLimit(int max) {
    OdMutexAutoLock lock(m_meterLock);
    // At least 1, so that meterProgress has a usable divisor even for an empty phase.
    m_meterLimit = std::max(max, 1);
}

// Counts one step and reports a percentage only when it rises. The position is used before it is
// advanced: with a limit of 4, successive calls compute 0, 25, 50, 75 and 100, and the first makes
// no report. Without a limit, as after stop, the call does nothing.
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
        // The cap keeps the counter from growing without end when the kit makes more steps than it
        // announced.
        m_meterPos = std::min(m_meterPos + 1, std::max(m_meterLimit, 100));
        oldPercent = m_lastPercent;
        // Read and replaced under the same lock, so two threads cannot both report the same rise.
        m_lastPercent = percent;
        kind = m_phaseKind;
    }
    // Outside the lock: the callback may post to windows.
    if (oldPercent < percent && m_progress) {
        m_progress(kind, percent);
    }
}

// Reports 100 whatever was reached, so a phase that ends early still completes for the listener,
// and one that had already reached 100 reports it twice. The kind is copied first because the
// reset clears it.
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

// Requests that are not for the screen get the DirectX device, whatever the other flag says. For
// the screen, kBitmapDeviceNone gives a null device; otherwise OpenGL is preferred, with DirectX
// as the fallback when its module does not load.
OdGsDevicePtr CQZDbHostAppServices::gsBitmapDevice(OdRxObject*, OdDbDatabase*, std::uint32_t flags) {
    auto fromModule = [](const wchar_t* name) -> OdGsDevicePtr {
        OdRxModulePtr module = odrxDynamicLinker()->loadModule(name, true);
        if (!module) {
            return OdGsDevicePtr();
        }
        OdSmartPtr<OdGsModule> gs = OdGsModule::cast(module.get());
        // A module that does not load gives a null device, but one that loads and is no graphics
        // module is an error.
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

// Appends to the folders already there, and findFile searches them in that order. Empty entries
// are skipped because a separator alone would point at the root of the current drive.
void CQZDbHostAppServices::AddSearchFolders(const std::vector<std::wstring>& folders) {
    for (std::wstring folder : folders) {
        if (folder.empty()) {
            continue;
        }
        m_searchFolders.push_back(np::WithTrailingSeparator(folder));
    }
}
