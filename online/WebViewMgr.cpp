#include "online/WebViewMgr.h"

#include <algorithm>
#include <deque>
#include <set>
#include <thread>

#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "online/ArchiveCheck.h"
#include "online/HttpDownloader.h"
#include "online/HttpRequest.h"
#include "online/OnlineSettings.h"
#include "platform/core/CrtString.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/win/WaitSource.h"

namespace {

constexpr wchar_t kManagerClass[] = L"NpWebViewMgrWnd";

LRESULT CALLBACK ManagerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kWebEngineReadyMessage) {
        return CWebViewMgr::GetInstance()->OnEngineMessage(wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool IsFolder(const std::wstring& path) {
    return PathIsDirectoryW(path.c_str()) != FALSE;
}

bool SameDigest(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && _stricmp(a.c_str(), b.c_str()) == 0;
}

// The engine module's own event sources, served by the UI thread's message wait from the first load
// on; a module is never unloaded, so neither is its source.
class CEngineWaitSource final : public np::win::IWaitSource {
public:
    explicit CEngineWaitSource(VrnWebView::IWebViewEventSource* source) : m_source(source) {}
    int Prepare(np::win::TWaitFd* fds, int room, int* timeoutMs) override {
        static_assert(sizeof(np::win::TWaitFd) == sizeof(VrnWebView::TWaitDescriptor));
        return m_source->Prepare(reinterpret_cast<VrnWebView::TWaitDescriptor*>(fds), room, timeoutMs);
    }
    void Dispatch(np::win::TWaitFd* fds, int count) override {
        m_source->Dispatch(reinterpret_cast<VrnWebView::TWaitDescriptor*>(fds), count);
    }

private:
    VrnWebView::IWebViewEventSource* m_source;
};

void ServeEngineEvents(HMODULE module) {
    static std::set<VrnWebView::IWebViewEventSource*> served;
    auto get = reinterpret_cast<PFN_GetWebViewEventSource>(GetProcAddress(module, "GetWebViewEventSource"));
    VrnWebView::IWebViewEventSource* source = get ? get() : nullptr;
    if (source && served.insert(source).second) {
        np::win::AddWaitSource(new CEngineWaitSource(source));
    }
}

}  // namespace

bool TWebViewEngineDll::Load(const std::wstring& path) {
    Clear();
    module = LoadLibraryW(path.c_str());
    if (!module) {
        return false;
    }
    ServeEngineEvents(module);
    auto get = reinterpret_cast<PFN_GetWebViewFactory>(GetProcAddress(module, "GetWebViewFactory"));
    factory = get ? get() : nullptr;
    toEx = reinterpret_cast<PFN_IWebViewToIWebViewEx>(GetProcAddress(module, "IWebViewToIWebViewEx"));
    isSupported = reinterpret_cast<PFN_IsSupportedWebViewEngine>(GetProcAddress(module, "IsSupportedWebViewEngine"));
    return factory != nullptr;
}

class CWebViewMgr::CDownloadSink final : public IHttpDownloadEvent {
public:
    explicit CDownloadSink(CWebViewMgr* owner) : m_owner(owner) {}
    void OnProgress(std::uint32_t, CHttpRequest*, CHttpResponse*, const std::wstring&, void*,
                    const THttpProgressQueue&) override {}
    void OnFileComplete(std::uint32_t, int success, CHttpRequest*, CHttpResponse*, const std::wstring& path,
                        void* context) override {
        if (context == m_owner) {
            m_owner->OnDownloadComplete(success, path);
        }
    }
    void OnDataComplete(std::uint32_t, int, CHttpRequest*, CHttpResponse*, const std::uint8_t*, std::uint32_t,
                        void*) override {}

private:
    CWebViewMgr* m_owner;
};

CWebViewMgr::CWebViewMgr() : m_sink(std::make_shared<CDownloadSink>(this)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ManagerWndProc;
    wc.lpszClassName = kManagerClass;
    RegisterClassExW(&wc);
    m_window = CreateWindowExW(0, kManagerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

CWebViewMgr::~CWebViewMgr() {
    if (m_window) {
        DestroyWindow(m_window);
    }
}

void CWebViewMgr::Register(CWebViewMgrCallback* element) {
    if (element && std::find(m_elements.begin(), m_elements.end(), element) == m_elements.end()) {
        m_elements.push_back(element);
    }
}

void CWebViewMgr::Unregister(CWebViewMgrCallback* element) {
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it != m_elements.end()) {
        m_elements.erase(it);
    }
}

void CWebViewMgr::NotifyEngineReady(int ok) {
    // An element may go away while it hears the news: each one is looked up again.
    const std::vector<CWebViewMgrCallback*> elements = m_elements;
    for (CWebViewMgrCallback* element : elements) {
        if (std::find(m_elements.begin(), m_elements.end(), element) != m_elements.end()) {
            element->OnEngineReady(ok);
        }
    }
}

std::wstring CWebViewMgr::ProgramWebviewFolder() {
    const std::wstring configured = GetWebEngineSettings().programWebviewFolder;
    return configured.empty() ? GetExeDirPath(L"webview") : configured;
}

std::wstring CWebViewMgr::EnsureEngineFolders() {
    const std::wstring folder = GetDataDirPath(L"webview");
    SHCreateDirectoryExW(nullptr, CombinePath(folder, L"cef").c_str(), nullptr);
    return folder;
}

std::wstring CWebViewMgr::GetEngineDllPath() {
    if (!m_edgeDllPath.empty()) {
        return m_edgeDllPath;
    }
    return CombinePath(EnsureEngineFolders(), kUserEngineFile);
}

int CWebViewMgr::PrepareEngine(const std::function<void()>& attach) {
    if (m_busy) {
        return 1;
    }
    m_busy = true;
    if (m_edgeDllPath.empty()) {
        const std::wstring path = CombinePath(ProgramWebviewFolder(), kSystemEngineFile);
        TWebViewEngineDll probe;
        if (PathFileExistsW(path.c_str()) && probe.Load(path) && probe.isSupported &&
            probe.isSupported(kWebViewEngineType, 0) != 0) {
            m_edgeDllPath = path;
        }
    }
    if (!m_edgeDllPath.empty()) {
        m_busy = false;
        attach();
        return 0;
    }
    if (SyncEngineHostFiles()) {
        if (IsCefEngineInstalled()) {
            m_busy = false;
            attach();
            return 0;
        }
        if (FindSiblingEngine() || StartEngineDownload()) {
            return 1;
        }
    }
    m_busy = false;
    return E_FAIL;
}

bool CWebViewMgr::SyncEngineHostFiles() {
    // Only the module: the desktop's web toolkit brings its own helper processes.
    const std::wstring folder = EnsureEngineFolders();
    if (!IsFolder(folder)) {
        return false;
    }
    const std::wstring source = CombinePath(ProgramWebviewFolder(), kUserEngineFile);
    const std::wstring target = CombinePath(folder, kUserEngineFile);
    if (PathFileExistsW(target.c_str())) {
        const std::string a = GetFileMd5Hex(source);
        if (SameDigest(a, GetFileMd5Hex(target))) {
            return true;
        }
    }
    return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

bool CWebViewMgr::IsCefEngineInstalled() {
    const std::wstring folder = GetDataDirPath(L"webview");
    if (!IsFolder(folder)) {
        return false;
    }
    for (const wchar_t* name : kUserEngineFiles) {
        if (!PathFileExistsW(CombinePath(folder, name).c_str())) {
            return false;
        }
    }
    return SameDigest(GetFileSampledMd5Hex(CombinePath(folder, kUserEngineFiles[0]), kEngineDigestSampleBytes),
                      GetWebEngineSettings().expectedDigest);
}

bool CWebViewMgr::FindSiblingEngine() {
    const std::wstring target = CombinePath(GetDataDirPath(L"webview"), L"cef");
    if (!IsFolder(target)) {
        return false;
    }
    const std::string expected = GetWebEngineSettings().expectedDigest;
    for (const std::wstring& name : GetWebEngineSettings().siblingDataFolders) {
        const std::wstring candidate = CombinePath(CombinePath(GetAppDataPath(name.c_str()), L"webview"), L"cef");
        if (candidate == target) {
            continue;
        }
        const std::wstring library = CombinePath(candidate, L"libwebengine.so");
        if (!PathFileExistsW(library.c_str()) ||
            !SameDigest(GetFileSampledMd5Hex(library, kEngineDigestSampleBytes), expected)) {
            continue;
        }
        HWND window = m_window;
        std::thread([window, candidate, target] {
            const bool copied = CopyFolderTree(candidate, target);
            if (copied) {
                SyncEngineHostFiles();
            }
            SendMessageW(window, kWebEngineReadyMessage, copied ? 1 : 0, 1);
        }).detach();
        return true;
    }
    return false;
}

bool CWebViewMgr::CopyFolderTree(const std::wstring& source, const std::wstring& target) {
    bool ok = true;
    std::deque<std::pair<std::wstring, std::wstring>> folders{{source, target}};
    while (!folders.empty()) {
        const auto [from, to] = folders.front();
        folders.pop_front();
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(CombinePath(from, L"*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            const std::wstring name = data.cFileName;
            if (name.empty() || name[0] == L'.') {
                continue;
            }
            const std::wstring inner = CombinePath(from, name);
            const std::wstring outer = CombinePath(to, name);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                CreateDirectoryW(outer.c_str(), nullptr);
                folders.emplace_back(inner, outer);
            } else if (_wcsicmp(name.c_str(), L"VrnCefView.exe") == 0 ||
                       _wcsicmp(name.c_str(), L"VrnCefView.exe.manifest") == 0) {
                // The sibling's own host program stays with the sibling.
                continue;
            } else if (!CopyFileW(inner.c_str(), outer.c_str(), FALSE)) {
                ok = false;
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return ok;
}

bool CWebViewMgr::StartEngineDownload() {
    m_archivePath = CombinePath(EnsureEngineFolders(), kEngineArchiveName);
    auto request = CreateHttpRequest(GetWebEngineSettings().archiveUrl, L"GET", L"", L"");
    const std::uint32_t id =
        request ? GetHttpDownloader().AddFileDownload(request, m_archivePath, m_sink, this) : 0;
    if (id == 0) {
        NotifyEngineReady(0);
        return false;
    }
    return true;
}

void CWebViewMgr::OnDownloadComplete(int success, const std::wstring& path) {
    const bool have = success && PathFileExistsW(path.c_str());
    if (have && path == m_archivePath) {
        // The archive is there: its signed statement comes next, from beside it.
        auto request = CreateHttpRequest(GetWebEngineSettings().archiveUrl + L".sig", L"GET", L"", L"");
        if (request && GetHttpDownloader().AddFileDownload(request, m_archivePath + L".sig", m_sink, this)) {
            return;
        }
    } else if (have && path == m_archivePath + L".sig") {
        const std::wstring archive = m_archivePath;
        const std::wstring folder = EnsureEngineFolders();
        HWND window = m_window;
        std::thread([window, archive, folder] {
            // Nothing of an archive that does not match its signed statement is unpacked.
            const bool ok = ExtractSignedArchive(archive, archive + L".sig", folder) == 0;
            SendMessageW(window, kWebEngineReadyMessage, ok ? 1 : 0, 0);
        }).detach();
        return;
    }
    DeleteFileW(m_archivePath.c_str());
    DeleteFileW((m_archivePath + L".sig").c_str());
    m_archivePath.clear();
    // Every end of a preparation clears the busy flag, a failed download too: later elements prepare
    // again instead of waiting for news that never comes.
    m_busy = false;
    NotifyEngineReady(0);
}

LRESULT CWebViewMgr::OnEngineMessage(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) {
        m_archivePath.clear();
    }
    if (wParam) {
        m_busy = false;
        NotifyEngineReady(1);
    } else if (lParam) {
        // The sibling's copy failed: the download takes over and the preparation stays busy, so no
        // second download writes the same archive; a download that cannot start has told the elements.
        if (StartEngineDownload()) {
            return 0;
        }
        m_busy = false;
    } else {
        m_busy = false;
        NotifyEngineReady(0);
    }
    return 0;
}

void CWebViewMgr::ResetForTests() {
    m_busy = false;
    m_edgeDllPath.clear();
    m_archivePath.clear();
}
