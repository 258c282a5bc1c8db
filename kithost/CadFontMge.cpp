/*
 * Indexes the font files on disk, answers name lookups from that index and fetches fonts that the
 * server list offers. InitFromFolders rebuilds everything in a fixed order, scan, font list,
 * server list, because the later steps look into the maps the scan fills. TrueType files, other
 * files and face names have separate maps, guarded by m_lock, and file names are keyed in lower
 * case. A download runs on a thread of its own and posts its outcome back as a UI task, which
 * moves the font from the server maps to the local ones.
 */
#include "kithost/CadFontMge.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <thread>

#include <json/json.h>

#include "app/JsonHelpers.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "kit/fonts/FontCatalog.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Path.h"
#include "platform/gdi/FontFileNames.h"
#include "ui/services/UITask.h"

namespace fs = std::filesystem;

namespace {

// Deep enough for any font package layout, shallow enough that a link loop ends.
constexpr int kMaxScanDepth = 16;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty: an empty text is found at every position and the
// loop would not end.
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The part after the last dot: "a.b.shx" gives "shx". Both "hz" and "hz." give an empty text, so
// callers treat a trailing dot as no extension.
std::wstring ExtensionOf(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

std::wstring WithSeparator(std::wstring folder) {
    return np::WithTrailingSeparator(std::move(folder));
}

// The face name of a font file: its family name, else its PostScript name. Installed fonts are named
// from fontconfig's cache; only a file it does not know (our own folders, a font added since the cache
// was made) is opened.
std::wstring FaceNameOf(const std::string& nativePath) {
    if (const OdFontFileFaceNames* cached = OdFontCatalog::instance().find(nativePath)) {
        return cached->family.empty() ? cached->postScript : cached->family;
    }
    const auto names = np::ReadFontFileNames(nativePath);
    // An empty result means no usable face name; the scan then still indexes the file under its
    // file name.
    if (!names) {
        return {};
    }
    return names->family.empty() ? names->postScript : names->family;
}

}  // namespace

// Gives the other spelling of a face and keeps the rest of the name: "microsoft yahei ui" becomes
// "微软雅黑 ui". The input has to be in lower case already, and the first matching rule decides. The
// 黑体 and simhei rules match only at the start, so "华文黑体" gets no alias, which is reported as an
// empty text.
std::wstring FontFaceAlias(const std::wstring& lowerFace) {
    static const struct {
        const wchar_t* from;
        const wchar_t* to;
        bool prefixOnly;
    } kAliases[] = {{L"微软雅黑", L"microsoft yahei", false},
                    {L"microsoft yahei", L"微软雅黑", false},
                    {L"宋体", L"simsun", false},
                    {L"simsun", L"宋体", false},
                    {L"黑体", L"simhei", true},
                    {L"simhei", L"黑体", true}};
    for (const auto& rule : kAliases) {
        const bool match = rule.prefixOnly ? lowerFace.starts_with(rule.from)
                                           : lowerFace.find(rule.from) != std::wstring::npos;
        if (match) {
            return ReplaceAll(lowerFace, rule.from, rule.to);
        }
    }
    return {};
}

std::wstring FontKeyLower(const std::wstring& text) {
    std::wstring lower = text;
    // towlower follows the C locale in force, so keys made under one locale may not match names
    // lowered under another where non-ASCII letters occur.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return lower;
}

CCadFontMge& CCadFontMge::GetInstance() {
    // Created on first use and never destroyed, so a task or timer that comes late in the
    // program's shutdown still finds a live object.
    static auto* instance = new CCadFontMge();
    return *instance;
}

CCadFontMge::CCadFontMge() {
    // Names are compared whole, so "hz.shx" and "hz" need an entry each. The bare "hz" becomes
    // "allinonebig", which still goes through the extension candidates afterwards.
    m_substitutes = {{L"hz95.shx", L"allinonebig.shx"},  {L"hz95", L"allinonebig"},
                     {L"hz129.shx", L"allinonebig.shx"}, {L"hz129", L"allinonebig"},
                     {L"hzs.shx", L"allinonebig.shx"},   {L"hzs", L"allinonebig"},
                     {L"hz.shx", L"allinonebig.shx"},    {L"hz", L"allinonebig"},
                     {L"aaa.shx", L"allinoneuni.shx"}};
    // The vector sets the order in which extensions are tried for a bare name; the set answers
    // membership during the scan. IsTrueTypeExtension holds its own copy of the list, so a new
    // extension has to go into both.
    m_ttfExtensions = {L"ttf", L"otf", L"ttc", L"fon", L"pfm", L"pfb"};
    m_ttfExtensionSet.insert(m_ttfExtensions.begin(), m_ttfExtensions.end());
}

bool CCadFontMge::IsTrueTypeExtension(const std::wstring& extension) {
    static const std::set<std::wstring> kSet = {L"ttf", L"otf", L"ttc", L"fon", L"pfm", L"pfb"};
    return kSet.count(FontKeyLower(extension)) != 0;
}

// Accepted names are appended to a folder, so anything that could point elsewhere is refused:
// "..", "a/b.shx" and "c:x.shx" fail, while "a..b.shx" passes.
bool CCadFontMge::IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(),
                        [](wchar_t c) { return np::IsPathSeparator(c) || c == L':'; });
}

std::wstring CCadFontMge::GetDownloadFontFolder() {
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
    const std::wstring folder = CombinePath(buffer, L"QZPlanoraFonts");
    std::error_code ec;
    const fs::path native = np::ResolvePath(folder);
    // Something that is not a folder but occupies the name is removed first, since
    // create_directories cannot replace a file. Errors are not reported: the path is returned
    // whether or not the folder could be made.
    if (!fs::is_directory(native, ec)) {
        fs::remove(native, ec);
        fs::create_directories(native, ec);
    }
    return WithSeparator(folder);
}

// Drops what a scan or a server list has filled in. The substitutes and the TrueType extensions
// stay, because only the constructor sets them. The caller holds m_lock.
void CCadFontMge::Clear() {
    m_otherExtensions.clear();
    m_localTtf.clear();
    m_localOther.clear();
    m_localFaces.clear();
    m_systemFaces.clear();
    m_fontList.clear();
    m_serverTtf.clear();
    m_serverOther.clear();
    m_serverFaces.clear();
}

void CCadFontMge::Init() {
    wchar_t fonts[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, fonts);
    // On this system the installed fonts live in the fontconfig folders as well as the user's folder.
    std::vector<std::wstring> systemFolders = {WithSeparator(fonts)};
    for (const char* folder : {"/usr/share/fonts/", "/usr/local/share/fonts/"}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            systemFolders.push_back(np::WidePath(folder));
        }
    }
    InitFromFolders(GetDownloadFontFolder(), {WithSeparator(GetExeDirPath(L"Fonts"))}, systemFolders,
                    GetExeDirPath(L"data\\SerFontList.json"));
}

// The lock is held through the whole rebuild, so a lookup waits rather than see a half-filled
// index. The order of the scans is a priority: a later folder overwrites the path of an equal file
// name, so system fonts win over the program's folders, and those over the downloads.
void CCadFontMge::InitFromFolders(const std::wstring& downloadFolder,
                                  const std::vector<std::wstring>& fontFolders,
                                  const std::vector<std::wstring>& systemFontFolders,
                                  const std::wstring& serverListFile) {
    std::lock_guard lock(m_lock);
    Clear();
    m_downloadFolder = downloadFolder.empty() ? std::wstring() : WithSeparator(downloadFolder);
    // Shared by all the scans, so an extension enters m_otherExtensions once, at the place where
    // it was first met.
    std::set<std::wstring> seen;
    if (!downloadFolder.empty()) {
        ScanFontFolder(WithSeparator(downloadFolder), seen, nullptr, 0);
    }
    for (const auto& folder : fontFolders) {
        if (!folder.empty()) {
            ScanFontFolder(WithSeparator(folder), seen, nullptr, 0);
        }
    }
    for (const auto& folder : systemFontFolders) {
        if (!folder.empty()) {
            ScanFontFolder(WithSeparator(folder), seen, &m_systemFaces, 0);
        }
    }
    BuildFontList();
    LoadServerFontList(serverListFile);
}

void CCadFontMge::ScanFontFolder(const std::wstring& folder, std::set<std::wstring>& seenExtensions,
                                 PathMap* systemFaces, int depth) {
    // The folder passed in is depth 0 and depth 16 is still read, so at most 17 levels are
    // visited.
    if (depth > kMaxScanDepth) {
        return;
    }
    std::error_code ec;
    fs::directory_iterator it(np::ResolvePath(folder), fs::directory_options::skip_permission_denied, ec);
    // A folder that is missing or cannot be opened counts as empty; the rest of the scan goes on.
    if (ec) {
        return;
    }
    for (const fs::directory_entry& entry : it) {
        const std::wstring name = Utf8ToWide(entry.path().filename().string());
        const std::wstring key = FontKeyLower(name);
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            if (key != L"$recycle.bin") {
                // The name is joined on directly, which is why folder has to end with a separator
                // at every level.
                ScanFontFolder(folder + name + L"\\", seenExtensions, nullptr, depth + 1);
            }
            continue;
        }
        // Paths are kept in this system's form: the kit opens them as they are.
        const std::wstring path = np::WidePath(entry.path().string());
        const std::wstring extension = FontKeyLower(ExtensionOf(name));
        if (m_ttfExtensionSet.count(extension)) {
            const std::wstring face = FaceNameOf(entry.path().string());
            if (!face.empty()) {
                if (systemFaces) {
                    // emplace keeps the first path found for a face, whereas the assignments to
                    // the local maps below let the last one win.
                    systemFaces->emplace(face, path);
                }
                const std::wstring lower = FontKeyLower(face);
                m_localFaces[lower] = path;
                const std::wstring alias = FontFaceAlias(lower);
                if (!alias.empty()) {
                    // The file answers to both spellings: one whose face is SimSun is found as
                    // "simsun" and as "宋体".
                    m_localFaces[alias] = path;
                }
            }
            m_localTtf[key] = path;
        } else {
            // Every file that is not TrueType lands here, whatever its type, and its extension
            // joins those tried for a bare name.
            if (seenExtensions.insert(extension).second) {
                m_otherExtensions.push_back(extension);
            }
            m_localOther[key] = path;
        }
    }
}

// The fixed entry comes first, then the extra SHX fonts that are on disk, then the system faces
// with five common Chinese ones ahead of the rest. It runs under the caller's lock, hence
// FindLocked rather than GetFontFilePath, which takes the lock itself.
void CCadFontMge::BuildFontList() {
    m_fontList.push_back(
        std::make_shared<TCadFontInfo>(TCadFontInfo{L"DovOvIvo", L"DovOvIvoUni.shx", L"DovOvIvoBig.shx", 0}));
    for (const wchar_t* name : {L"HZTXT", L"HZFS", L"HZST", L"extfont", L"@extfont2"}) {
        const std::wstring file = std::wstring(name) + L".shx";
        if (!FindLocked(file, 0).empty()) {
            m_fontList.push_back(std::make_shared<TCadFontInfo>(TCadFontInfo{name, L"tssdeng.shx", file, 0}));
        }
    }
    // A copy, so that faces already listed can be erased from it and are not added twice, while
    // m_systemFaces stays whole.
    PathMap faces = m_systemFaces;
    auto add = [&](const std::wstring& face, const std::wstring& path) {
        // The entry keeps only the file name: "/usr/share/fonts/simsun.ttf" is stored as
        // "simsun.ttf".
        const size_t slash = path.find_last_of(L"\\/");
        m_fontList.push_back(std::make_shared<TCadFontInfo>(
            TCadFontInfo{face, slash == std::wstring::npos ? path : path.substr(slash + 1), L"", 1}));
    };
    for (const wchar_t* face : {L"仿宋", L"宋体", L"黑体", L"微软雅黑", L"楷体"}) {
        const auto it = faces.find(face);
        if (it != faces.end()) {
            add(it->first, it->second);
            faces.erase(it);
        }
    }
    for (const auto& [face, path] : faces) {
        add(face, path);
    }
}

// Keeps the fonts the scan did not find, so it has to run after the scan. A list that is absent,
// unreadable or not an object adds nothing, and a single bad entry is skipped without dropping the
// others.
void CCadFontMge::LoadServerFontList(const std::wstring& file) {
    Json::Value root;
    if (file.empty() || !LoadJsonFile(file, root) || !(root.isObject() || root.isNull())) {
        return;
    }
    for (const std::string& member : root.getMemberNames()) {
        const Json::Value& item = root[member];
        if (!(item.isObject() || item.isNull())) {
            continue;
        }
        int32_t isTtf = 0;
        JsonGetInt(item["IsTTF"], isTtf);
        auto node = std::make_shared<TServerFontNode>();
        JsonGetWString(item["OriginName"], node->OriginName);
        JsonGetWString(item["ServerName"], node->ServerName);
        JsonGetWString(item["FaceName"], node->FaceName);
        // The list's names become a local file name and part of an address: only plain names count.
        if (!IsPlainFileName(node->OriginName) || !IsPlainFileName(node->ServerName)) {
            continue;
        }
        const std::wstring key = FontKeyLower(node->OriginName);
        if (isTtf != 0) {
            // A listed TrueType font counts as present when its file is known and its face, if one
            // is given, is known too. A local file of the same name with another face therefore
            // does not hide the server's font.
            if (m_localTtf.count(key) && (node->FaceName.empty() || m_localFaces.count(node->FaceName))) {
                continue;
            }
            m_serverTtf[key] = node;
            if (!node->FaceName.empty()) {
                m_serverFaces[node->FaceName] = node;
            }
        } else {
            if (m_localOther.count(key)) {
                continue;
            }
            m_serverOther[key] = node;
        }
    }
}

// A name with an extension stands for itself. A bare one is tried with each known extension in
// order: with "shx" and "lin" scanned, "hz" gives "hz.shx" and "hz.lin". The list is empty for a
// bare name when the scan met no other extension.
std::vector<std::wstring> CCadFontMge::Candidates(const std::wstring& name, bool trueType) const {
    if (!ExtensionOf(name).empty()) {
        return {name};
    }
    std::vector<std::wstring> out;
    for (const auto& extension : trueType ? m_ttfExtensions : m_otherExtensions) {
        out.push_back(name + L"." + extension);
    }
    return out;
}

namespace {
// The result is in lower case, as the map keys are, also when no entry matches. The table is
// applied once; a substitute is not looked up again.
std::wstring Substituted(const std::map<std::wstring, std::wstring>& table, const std::wstring& name) {
    std::wstring lower = FontKeyLower(name);
    const auto it = table.find(lower);
    return it == table.end() ? lower : it->second;
}
}  // namespace

// The caller holds m_lock; an empty result means not found. A bare TrueType name is tried as a
// face before it is tried as a file, so "simsun" goes to the face map first and only then to
// "simsun.ttf" and the other extensions. A name with an extension skips the faces.
std::wstring CCadFontMge::FindLocked(const std::wstring& rawName, int trueType) const {
    const std::wstring name = Substituted(m_substitutes, rawName);
    if (!IsPlainFileName(name)) {
        return {};
    }
    const bool noExtension = ExtensionOf(name).empty();
    if (trueType) {
        if (noExtension) {
            const auto face = m_localFaces.find(name);
            if (face != m_localFaces.end()) {
                return face->second;
            }
        }
        for (const auto& candidate : Candidates(name, true)) {
            const auto it = m_localTtf.find(candidate);
            if (it != m_localTtf.end()) {
                return it->second;
            }
        }
        return {};
    }
    for (const auto& candidate : Candidates(name, false)) {
        const auto it = m_localOther.find(candidate);
        if (it != m_localOther.end()) {
            return it->second;
        }
    }
    return {};
}

std::wstring CCadFontMge::GetFontFilePath(const std::wstring& name, int trueType) const {
    std::lock_guard lock(m_lock);
    return FindLocked(name, trueType);
}

// Answers 1 for a font on disk, 0 for one the server list offers and -1 for neither. originName is
// written only with 0 and keeps its old value otherwise.
int CCadFontMge::CheckFontSource(std::wstring rawName, int trueType, std::wstring& originName) const {
    std::lock_guard lock(m_lock);
    if (!FindLocked(rawName, trueType).empty()) {
        return 1;
    }
    const std::wstring name = Substituted(m_substitutes, rawName);
    if (!IsPlainFileName(name)) {
        return -1;
    }
    const bool noExtension = ExtensionOf(name).empty();
    int result = -1;
    if (trueType) {
        if (noExtension) {
            const auto face = m_serverFaces.find(name);
            if (face != m_serverFaces.end()) {
                originName = face->second->OriginName;
                return 0;
            }
        }
        for (const auto& candidate : Candidates(name, true)) {
            const auto it = m_serverTtf.find(candidate);
            if (it != m_serverTtf.end()) {
                originName = it->second->OriginName;
                return 0;
            }
        }
        return -1;
    }
    // Every candidate is looked at: the last one the server lists wins.
    for (const auto& candidate : Candidates(name, false)) {
        const auto it = m_serverOther.find(candidate);
        if (it != m_serverOther.end()) {
            originName = it->second->OriginName;
            result = 0;
        }
    }
    return result;
}

namespace {

// Limits the downloads not yet reported, not the threads: one that is still fetching after 10000
// ms is reported as failed and gives up its place, while its thread runs on.
constexpr int kMaxRunningDownloads = 10;
constexpr UINT kDownloadReportMs = 10000;

std::mutex g_fetcherLock;
FontFileFetcher& Fetcher() {
    static FontFileFetcher fetcher;
    return fetcher;
}

// Hands out a copy, so the lock is not held during a fetch and a fetcher replaced meanwhile stays
// usable for the thread that has it.
FontFileFetcher CurrentFetcher() {
    std::lock_guard lock(g_fetcherLock);
    return Fetcher();
}

}  // namespace

void SetFontFileFetcher(FontFileFetcher fetcher) {
    std::lock_guard lock(g_fetcherLock);
    Fetcher() = std::move(fetcher);
}

// The name is matched as a whole file name; neither substitutes nor extension candidates are
// tried. A name the server list does not have is answered at once, with 1 if a local file bears
// it, and without a fetcher the answer is 0. Otherwise the callback comes later, from
// OnDownloadFinished.
void CCadFontMge::RequestFontDownload(const std::wstring& name, const DownloadCallback& callback) {
    const std::wstring key = FontKeyLower(name);
    std::shared_ptr<TServerFontNode> node;
    bool trueType = false;
    int localOk = 0;
    {
        std::lock_guard lock(m_lock);
        if (const auto it = m_serverOther.find(key); it != m_serverOther.end()) {
            node = it->second;
        } else if (const auto tt = m_serverTtf.find(key); tt != m_serverTtf.end()) {
            node = tt->second;
            trueType = true;
        } else {
            localOk = (m_localOther.count(key) || m_localTtf.count(key)) ? 1 : 0;
        }
    }
    // Outside the lock: the callback may look fonts up again.
    if (!node) {
        if (callback) {
            callback(std::make_shared<std::wstring>(name), localOk);
        }
        return;
    }
    if (!CurrentFetcher()) {
        LogDebug(L"Font download of %s: no font server is installed in this program", node->OriginName.c_str());
        if (callback) {
            callback(std::make_shared<std::wstring>(node->OriginName), 0);
        }
        return;
    }
    auto item = std::make_shared<TDownloadReqItem>();
    item->trueType = trueType;
    item->OriginName = node->OriginName;
    item->ServerName = node->ServerName;
    item->callback = callback;
    // The queue, the counters and the item's timer are used outside m_lock. They rely on requests
    // coming from the thread that runs the UI tasks and timers.
    m_downloadQueue.push_back(item);
    StartNextDownload();
}

// Starts at most one download per call. The first report of each item calls it again, which keeps
// the queue moving.
void CCadFontMge::StartNextDownload() {
    if (m_running >= kMaxRunningDownloads || m_downloadQueue.empty()) {
        return;
    }
    std::shared_ptr<TDownloadReqItem> item = m_downloadQueue.front();
    m_downloadQueue.pop_front();
    // m_running falls at the first report, be it a result or the timeout; m_inFlight falls only
    // when the thread's own task arrives.
    ++m_running;
    ++m_inFlight;
    std::wstring folder;
    {
        // Copied under the lock because a rebuild can change the folder; the thread then works on
        // its own copies alone.
        std::lock_guard lock(m_lock);
        folder = m_downloadFolder;
    }
    std::thread([item, folder, fetch = CurrentFetcher()] {
        const std::wstring final = folder + item->OriginName;
        // The fetch goes to a unique name in the same folder, so the final name does not show a
        // half-written file and the move stays a rename.
        const std::wstring temporary = MakeUniqueFilePath(folder, GetFileExtension(item->OriginName, false));
        std::shared_ptr<std::wstring> path;
        if (fetch && fetch(item->ServerName, temporary)) {
            // One rename replaces an earlier copy in a single step: a download of the same font ending at
            // the same moment never finds the name missing.
            MoveFileExW(temporary.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING);
            if (PathFileExistsW(final.c_str())) {
                path = std::make_shared<std::wstring>(final);
            }
        }
        // A failed or short fetch leaves nothing behind under a made-up name.
        DeleteFileW(temporary.c_str());
        PostUITask([item, path] {
            CCadFontMge& fonts = CCadFontMge::GetInstance();
            --fonts.m_inFlight;
            fonts.OnDownloadFinished(item, path);
        });
    }).detach();
    // Set after the thread has started. On the UI thread the posted task cannot run before this
    // function returns, so timerId is in place when OnDownloadFinished reads it.
    item->timerId = SetUITimer(kDownloadReportMs, [item] { CCadFontMge::GetInstance().OnDownloadFinished(item, nullptr); });
}

// Can run twice for one item: at the timeout without a path, and later with the thread's result.
// The maps are updated whenever a path arrives, but the report is made once. A font that takes 14
// seconds is reported as 0 after 10, then registered without a second callback, and later lookups
// find it.
void CCadFontMge::OnDownloadFinished(const std::shared_ptr<TDownloadReqItem>& item,
                                     std::shared_ptr<std::wstring> path) {
    if (path) {
        std::lock_guard lock(m_lock);
        const std::wstring key = FontKeyLower(item->OriginName);
        if (item->trueType) {
            if (const auto it = m_serverTtf.find(key); it != m_serverTtf.end()) {
                const std::shared_ptr<TServerFontNode> node = it->second;
                if (!node->FaceName.empty()) {
                    // Several listed files may carry the same face; all their face entries go,
                    // since the new file now provides it.
                    std::erase_if(m_serverFaces, [&](const auto& entry) { return entry.second->FaceName == node->FaceName; });
                    m_localFaces[node->FaceName] = *path;
                }
                m_serverTtf.erase(it);
            }
            m_localTtf[key] = *path;
        } else {
            m_serverOther.erase(key);
            m_localOther[key] = *path;
        }
    }
    if (item->timerId != 0) {
        RemoveUITimerEntry(item->timerId);
        KillUITimer(item->timerId);
        // Zeroed so that a second pass for the same item does not touch a timer that is gone.
        item->timerId = 0;
    }
    if (!item->reported) {
        // Marked and counted before the callback, which may itself request another font. m_lock
        // has been released by then, so it may look fonts up too.
        item->reported = 1;
        --m_running;
        StartNextDownload();
        if (item->callback) {
            item->callback(std::make_shared<std::wstring>(item->OriginName), path ? 1 : 0);
        }
    }
}

std::vector<std::shared_ptr<TCadFontInfo>> CCadFontMge::GetFontList() const {
    std::lock_guard lock(m_lock);
    // The list is copied but its entries are shared, so a caller's copy outlives a rebuild, and a
    // change made to an entry is seen by all holders.
    return m_fontList;
}
