#include "app/windows/FileDialogs.h"

#include <cwctype>

#include "app/PathHelpers.h"
#include "platform/core/Path.h"
#include "platform/win/CommonDialogs.h"

namespace {

constexpr size_t kOpenBufferChars = 26000;
constexpr size_t kPathChars = 260;

std::wstring FolderOf(const std::wstring& path) {
    size_t at = path.rfind(L'\\');
    if (at == std::wstring::npos) {
        at = path.rfind(L'/');
    }
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

std::wstring Upper(std::wstring s) {
    for (wchar_t& c : s) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return s;
}

}  // namespace

void ShowOpenFileDialog(HWND owner, const std::wstring& initialFolder, const wchar_t* filter,
                        std::vector<std::wstring>& paths, std::wstring& folder, bool multiSelect) {
    std::vector<wchar_t> buffer(kOpenBufferChars, L'\0');
    folder = initialFolder;
    OPENFILENAMEW ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrInitialDir = initialFolder.c_str();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = multiSelect ? (OFN_EXPLORER | OFN_ALLOWMULTISELECT)
                            : (OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (!GetOpenFileNameW(&ofn) || ofn.nFileOffset == 0) {
        return;
    }
    // A folder of any length is kept whole: the chosen files are real, their paths must be too.
    std::wstring chosenFolder(buffer.data(), ofn.nFileOffset - 1);
    chosenFolder = np::WithTrailingSeparator(chosenFolder);
    bool added = false;
    for (size_t at = ofn.nFileOffset; at < buffer.size() && buffer[at];) {
        const std::wstring name(buffer.data() + at);
        paths.push_back(chosenFolder + name);
        added = true;
        at += name.size() + 1;
    }
    if (added) {
        folder = chosenFolder;
    }
}

std::wstring SaveDialogFilter(const std::vector<std::wstring>& extensions) {
    std::wstring filter;
    for (const std::wstring& ext : extensions) {
        filter += Upper(ext) + L"文件(*." + ext + L")";
        filter.push_back(L'\0');
        filter += L"*." + ext;
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

std::wstring ShowSaveFileDialog(HWND owner, const std::wstring& proposedPath,
                                const std::wstring& proposedName, const std::vector<std::wstring>& extensions,
                                const std::wstring& title, bool askOverwrite, int* writable) {
    if (extensions.empty()) {
        return L"";
    }
    std::wstring folder;
    std::wstring name;
    if (!proposedPath.empty()) {
        folder = FolderOf(proposedPath);
        name = proposedName.empty() ? GetFileNameFromPath(proposedPath, false) : proposedName;
    } else {
        folder = np::WithTrailingSeparator(GetDocumentsPath(nullptr));
        name = proposedName.empty() ? L"未命名" : proposedName;
    }
    const std::wstring& ext = extensions.front();
    std::wstring candidate = name;
    for (int n = 1; PathFileExistsW((folder + candidate + L"." + ext).c_str()); ++n) {
        candidate = name + L"(" + std::to_wstring(n) + L")";
    }
    // The dialog's name field holds 259 characters; a longer proposal is cut, the user sees and may
    // change it.
    if (candidate.size() >= kPathChars) {
        candidate.resize(kPathChars - 1);
    }
    std::vector<wchar_t> buffer(kPathChars, L'\0');
    std::copy(candidate.begin(), candidate.end(), buffer.begin());
    const std::wstring filter = SaveDialogFilter(extensions);

    if (writable) {
        *writable = 1;
    }
    OPENFILENAMEW ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = ext.c_str();
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (askOverwrite ? OFN_OVERWRITEPROMPT : 0);
    if (!GetSaveFileNameW(&ofn)) {
        return L"";
    }
    const std::wstring chosen(buffer.data());
    const bool canWrite = IsDirectoryWritable(FolderOf(chosen));
    if (writable) {
        *writable = canWrite ? 1 : 0;
    }
    return canWrite ? chosen : L"";
}
