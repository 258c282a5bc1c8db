// The CAD fonts the machine has (the download folder, the program's "Fonts" folder, the system's font
// folders), the fonts the program's font server lists in "SerFontList.json", how a font named in a
// drawing resolves to a local file, and the font list the text tools show.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

struct TCadFontInfo {
    std::wstring name;
    std::wstring fontFile;
    std::wstring bigFontFile;
    int kind = 0;  // 0 an SHX font pair, 1 a TrueType face
};

class CCadFontMge {
public:
    struct TServerFontNode {
        std::wstring ServerName;
        std::wstring OriginName;
        std::wstring FaceName;
    };
    using DownloadCallback = std::function<void(std::shared_ptr<std::wstring> name, int ok)>;

    static CCadFontMge& GetInstance();

    // Scans the font folders and reads the server list; once at start-up.
    void Init();
    // The same with the folders given (tests, and programs that keep fonts elsewhere). Each folder ends
    // with a separator; an empty one is skipped.
    void InitFromFolders(const std::wstring& downloadFolder, const std::vector<std::wstring>& fontFolders,
                         const std::vector<std::wstring>& systemFontFolders,
                         const std::wstring& serverListFile);

    static bool IsTrueTypeExtension(const std::wstring& extension);
    // 1 found locally, 0 listed on the font server (originName receives the list's name), -1 unknown.
    int CheckFontSource(std::wstring name, int trueType, std::wstring& originName) const;
    // The full path of the local file that serves the font, or empty.
    std::wstring GetFontFilePath(const std::wstring& name, int trueType) const;
    // A font the server does not list is answered at once with whether it is local. A listed one is
    // downloaded into the download folder (at most ten at a time) and answered later on the UI thread
    // under the list's name: 1 when it arrived, 0 when it failed or took over ten seconds (a late
    // arrival still becomes local). Without a fetcher installed it is answered at once with 0.
    void RequestFontDownload(const std::wstring& name, const DownloadCallback& callback);
    // Downloads counted as running (tests).
    int RunningDownloads() const { return m_running; }
    // Fetches whose end has not come back to the UI thread yet, also those already reported failed
    // after ten seconds (tests: nothing arrives after this is 0).
    int FetchesInFlight() const { return m_inFlight; }
    // The list built at start-up; its first entry is the default SHX pair.
    std::vector<std::shared_ptr<TCadFontInfo>> GetFontList() const;

    static std::wstring GetDownloadFontFolder();
    // Whether a name from a drawing or the server list is a plain file name (no folder, no "..").
    static bool IsPlainFileName(const std::wstring& name);

    CCadFontMge();

private:
    struct TDownloadReqItem {
        int reported = 0;
        bool trueType = false;
        std::wstring OriginName;
        std::wstring ServerName;
        UINT_PTR timerId = 0;
        DownloadCallback callback;
    };
    void StartNextDownload();
    void OnDownloadFinished(const std::shared_ptr<TDownloadReqItem>& item, std::shared_ptr<std::wstring> path);

    using PathMap = std::map<std::wstring, std::wstring>;
    void ScanFontFolder(const std::wstring& folder, std::set<std::wstring>& seenExtensions,
                        PathMap* systemFaces, int depth);
    void BuildFontList();
    void LoadServerFontList(const std::wstring& file);
    std::vector<std::wstring> Candidates(const std::wstring& name, bool trueType) const;
    std::wstring FindLocked(const std::wstring& name, int trueType) const;
    void Clear();

    mutable std::mutex m_lock;  // lookups come from kit threads while the UI thread may update the tables
    std::map<std::wstring, std::wstring> m_substitutes;
    std::vector<std::wstring> m_otherExtensions;
    std::vector<std::wstring> m_ttfExtensions;
    std::set<std::wstring> m_ttfExtensionSet;
    PathMap m_localTtf;
    PathMap m_localOther;
    PathMap m_localFaces;
    PathMap m_systemFaces;
    std::vector<std::shared_ptr<TCadFontInfo>> m_fontList;
    std::map<std::wstring, std::shared_ptr<TServerFontNode>> m_serverTtf;
    std::map<std::wstring, std::shared_ptr<TServerFontNode>> m_serverOther;
    std::map<std::wstring, std::shared_ptr<TServerFontNode>> m_serverFaces;
    std::wstring m_downloadFolder;
    // The queue and the running count belong to the UI thread.
    std::deque<std::shared_ptr<TDownloadReqItem>> m_downloadQueue;
    int m_running = 0;
    int m_inFlight = 0;
};

// Fetches one font file from the font server (its server file name) into destPath; true only when
// every byte was written. The online services install it at start-up; until then a listed font is
// answered as not downloaded, with one log line.
using FontFileFetcher = std::function<bool(const std::wstring& serverName, const std::wstring& destPath)>;
void SetFontFileFetcher(FontFileFetcher fetcher);

// Lower case as the font tables key their names.
std::wstring FontKeyLower(const std::wstring& text);
// The second key a lower-cased face name is also known by (Chinese and English names of the common
// Chinese faces), or empty.
std::wstring FontFaceAlias(const std::wstring& lowerFace);
