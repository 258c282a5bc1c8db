#include "platform/win/CommonDialogs.h"

#include <cwchar>
#include <deque>
#include <mutex>

#include "platform/core/Com.h"
#include "platform/core/Path.h"

namespace np::win {
namespace {

struct DialogState {
    std::mutex mutex;
    FileDialogProvider provider;
    std::deque<TFileDialogAnswer> scripted;
    std::vector<TFileDialogRequest> answered;
};

DialogState& State() {
    static DialogState state;
    return state;
}

thread_local DWORD t_lastError = 0;

}  // namespace

void SetCommDlgExtendedError(DWORD error) {
    t_lastError = error;
}

namespace {

TFileDialogAnswer Ask(const TFileDialogRequest& request) {
    FileDialogProvider provider;
    {
        DialogState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.scripted.empty()) {
            TFileDialogAnswer answer = std::move(s.scripted.front());
            s.scripted.pop_front();
            s.answered.push_back(request);
            return answer;
        }
        provider = s.provider;
    }
    // The provider runs a modal window: no lock is held while it does.
    return provider ? provider(request) : TFileDialogAnswer{};
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) {
        return name;
    }
    return np::WithTrailingSeparator(folder) + name;
}

TFileDialogRequest RequestOf(FileDialogKind kind, const OPENFILENAMEW& ofn) {
    TFileDialogRequest r;
    r.kind = kind;
    r.owner = ofn.hwndOwner;
    r.title = ofn.lpstrTitle ? ofn.lpstrTitle : L"";
    r.initialFolder = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : L"";
    if (ofn.lpstrFile && ofn.nMaxFile) {
        r.fileName.assign(ofn.lpstrFile, wcsnlen(ofn.lpstrFile, ofn.nMaxFile));
    }
    r.filters = ParseDialogFilter(ofn.lpstrFilter);
    r.filterIndex = ofn.nFilterIndex ? static_cast<int>(ofn.nFilterIndex) : 1;
    r.defaultExtension = ofn.lpstrDefExt ? ofn.lpstrDefExt : L"";
    r.flags = ofn.Flags;
    return r;
}

// Writes the answer into the caller's buffer the way the system dialog does.
BOOL Deliver(OPENFILENAMEW& ofn, TFileDialogAnswer answer, bool save) {
    if (!answer.ok || answer.names.empty()) {
        t_lastError = 0;
        return FALSE;
    }
    std::vector<std::wstring>& names = answer.names;
    if (save && !ofn.lpstrDefExt) {
        names.resize(1);
    } else if (save) {
        names.resize(1);
        // A name typed without an extension gets the default one.
        const std::wstring& n = names[0];
        if (*ofn.lpstrDefExt && n.find(L'.') == std::wstring::npos) {
            names[0] = n + L"." + ofn.lpstrDefExt;
        }
    }
    std::wstring out;
    WORD offset = 0;
    const bool multi = (ofn.Flags & OFN_ALLOWMULTISELECT) && names.size() > 1;
    if (multi) {
        std::wstring folder = answer.folder;
        while (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != L':') {
            folder.pop_back();
        }
        out = folder;
        out.push_back(L'\0');
        offset = static_cast<WORD>(out.size());
        for (const std::wstring& n : names) {
            out += n;
            out.push_back(L'\0');
        }
    } else {
        out = JoinFolder(answer.folder, names[0]);
        const size_t slash = out.find_last_of(L"\\/");
        offset = static_cast<WORD>(slash == std::wstring::npos ? 0 : slash + 1);
    }
    out.push_back(L'\0');
    if (!ofn.lpstrFile || out.size() > ofn.nMaxFile) {
        t_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
            // As the system does: the first two characters tell the size the buffer needs.
            const size_t need = out.size();
            ofn.lpstrFile[0] = static_cast<wchar_t>(need & 0xFFFF);
            ofn.lpstrFile[1] = static_cast<wchar_t>((need >> 16) & 0xFFFF);
        }
        return FALSE;
    }
    std::wmemcpy(ofn.lpstrFile, out.data(), out.size());
    ofn.nFileOffset = offset;
    ofn.nFileExtension = 0;
    if (!multi) {
        const size_t dot = out.find_last_of(L'.');
        if (dot != std::wstring::npos && dot >= offset) {
            ofn.nFileExtension = static_cast<WORD>(dot + 1);
        }
    }
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
        const std::wstring& title = names[0];
        const size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
        std::wmemcpy(ofn.lpstrFileTitle, title.data(), n);
        ofn.lpstrFileTitle[n] = L'\0';
    }
    ofn.nFilterIndex = static_cast<DWORD>(answer.filterIndex);
    t_lastError = 0;
    return TRUE;
}

}  // namespace

void SetFileDialogProvider(FileDialogProvider provider) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().provider = std::move(provider);
}

bool HasFileDialogProvider() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return static_cast<bool>(State().provider);
}

void PushScriptedFileDialogAnswer(TFileDialogAnswer answer) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().scripted.push_back(std::move(answer));
}

void ClearScriptedFileDialogAnswers() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().scripted.clear();
    State().answered.clear();
}

std::vector<TFileDialogRequest> TakeAnsweredFileDialogRequests() {
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<TFileDialogRequest> out;
    out.swap(State().answered);
    return out;
}

std::vector<std::pair<std::wstring, std::wstring>> ParseDialogFilter(LPCWSTR filter) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    if (!filter) {
        return out;
    }
    for (const wchar_t* p = filter; *p;) {
        std::wstring description = p;
        p += description.size() + 1;
        if (!*p) {
            break;
        }
        std::wstring pattern = p;
        p += pattern.size() + 1;
        out.emplace_back(std::move(description), std::move(pattern));
    }
    return out;
}

}  // namespace np::win

using namespace np::win;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    return Deliver(*ofn, Ask(RequestOf(FileDialogKind::Open, *ofn)), false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    return Deliver(*ofn, Ask(RequestOf(FileDialogKind::Save, *ofn)), true);
}

DWORD CommDlgExtendedError() {
    return t_lastError;
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
    if (!info) {
        return nullptr;
    }
    TFileDialogRequest r;
    r.kind = FileDialogKind::Folder;
    r.owner = info->hwndOwner;
    r.title = info->lpszTitle ? info->lpszTitle : L"";
    const TFileDialogAnswer answer = Ask(r);
    if (!answer.ok || answer.folder.empty()) {
        return nullptr;
    }
    std::wstring folder = answer.folder;
    const size_t bytes = (folder.size() + 1) * sizeof(wchar_t);
    auto* block = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!block) {
        return nullptr;
    }
    std::wmemcpy(block, folder.c_str(), folder.size() + 1);
    if (info->pszDisplayName) {
        while (folder.size() > 1 && np::IsPathSeparator(folder.back())) {
            folder.pop_back();
        }
        const size_t slash = folder.find_last_of(L"\\/");
        const std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::wmemcpy(info->pszDisplayName, name.data(), n);
        info->pszDisplayName[n] = L'\0';
    }
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
    if (!pidl || !path) {
        return FALSE;
    }
    const auto* folder = reinterpret_cast<const wchar_t*>(pidl);
    const size_t n = wcsnlen(folder, MAX_PATH);
    if (n >= MAX_PATH) {
        path[0] = L'\0';
        return FALSE;
    }
    std::wmemcpy(path, folder, n + 1);
    return TRUE;
}
