#include "app/PathHelpers.h"

#include <minizip/zip.h>

#include <chrono>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/CmdLineParser.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Guid.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/Time.h"

namespace {

constexpr size_t kShellBuffer = 1024;

// The last "\" separates; only a path without any "\" falls back to the last "/".
size_t LastSeparator(const std::wstring& path) {
    const size_t back = path.rfind(L'\\');
    return back != std::wstring::npos ? back : path.rfind(L'/');
}

std::wstring ShellAppend(const std::wstring& base, const wchar_t* more) {
    std::wstring buffer(kShellBuffer, L'\0');
    base.copy(buffer.data(), std::min(base.size(), kShellBuffer - 1));
    if (more) {
        PathAppendW(buffer.data(), more);
    }
    buffer.resize(std::wcslen(buffer.c_str()));
    return buffer;
}

// A folder of our own: a file in its place goes, then the folder is made with its parents.
void EnsureOwnFolder(const std::wstring& folder) {
    if (PathIsDirectoryW(folder.c_str())) {
        return;
    }
    DeleteFileW(folder.c_str());
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

}  // namespace

std::wstring GetExeDirPath(const wchar_t* relative) {
    wchar_t module[500] = {};
    GetModuleFileNameW(nullptr, module, 500);
    PathRemoveFileSpecW(module);
    std::wstring joined = ShellAppend(module, relative);
    std::wstring full(kShellBuffer, L'\0');
    if (PathCanonicalizeW(full.data(), joined.c_str())) {
        full.resize(std::wcslen(full.c_str()));
        return full;
    }
    return joined;
}

std::wstring GetMainExePath() {
    const auto def = GetProductDef();
    return GetExeDirPath(def->GetMainExeName().c_str());
}

std::wstring GetAppDataPath(const wchar_t* sub) {
    const std::wstring appData = np::KnownFolderPath(CSIDL_APPDATA);
    SHCreateDirectoryExW(nullptr, appData.c_str(), nullptr);
    return ShellAppend(appData, sub);
}

std::wstring GetDataDirPath(const wchar_t* sub) {
    const std::wstring folder = GetAppDataPath(GetProductDef()->GetDataFolderName().c_str());
    EnsureOwnFolder(folder);
    return sub ? CombinePath(folder, sub) : folder;
}

std::wstring GetUserDataPath(const wchar_t* file) {
    const std::wstring folder = GetDataDirPath(L"UserData");
    EnsureOwnFolder(folder);
    return file ? CombinePath(folder, file) : folder;
}

std::wstring GetTempDataPath() {
    const std::wstring folder = GetDataDirPath(L"Temp");
    EnsureOwnFolder(folder);
    return folder;
}

std::wstring GetConfigIniPath() {
    const auto def = GetProductDef();
    return GetUserDataPath(def->GetConfigIniName().c_str());
}

std::wstring GetThumbnailCacheDir() {
    const std::wstring folder = GetDataDirPath(L"ThumImg") + L"\\";
    EnsureOwnFolder(folder);
    return folder;
}

std::wstring GetTempDirPath() {
    wchar_t buffer[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, buffer);
    return buffer;
}

std::wstring GetDesktopDir() {
    const std::wstring folder = np::KnownFolderPath(CSIDL_DESKTOPDIRECTORY);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}

std::wstring GetDocumentsPath(const wchar_t* sub) {
    const std::wstring folder = np::KnownFolderPath(CSIDL_PERSONAL);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return ShellAppend(folder, sub);
}

std::wstring GetFileExtension(const std::wstring& path, bool withDot) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return {};
    }
    return path.substr(withDot ? dot : dot + 1);
}

std::wstring GetFileNameFromPath(const std::wstring& path, bool withExtension) {
    const size_t sep = LastSeparator(path);
    std::wstring name = sep == std::wstring::npos ? path : path.substr(sep + 1);
    if (!withExtension) {
        const size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) {
            name.resize(dot);
        }
    }
    return name;
}

std::wstring GetDirectoryFromPath(const std::wstring& path, bool withSeparator) {
    const size_t sep = LastSeparator(path);
    if (sep == std::wstring::npos) {
        return path;
    }
    return path.substr(0, withSeparator ? sep + 1 : sep);
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& name) {
    std::wstring dir = folder;
    std::wstring file = name;
    for (auto* s : {&dir, &file}) {
        for (auto& ch : *s) {
            if (ch == L'/')
                ch = L'\\';
        }
    }
    file.erase(
        0, file.find_first_not_of(L'\\') == std::wstring::npos ? file.size() : file.find_first_not_of(L'\\'));
    std::wstring out(kShellBuffer, L'\0');
    if (!PathCombineW(out.data(), dir.c_str(), file.c_str())) {
        return dir + L"\\" + file;
    }
    out.resize(std::wcslen(out.c_str()));
    return out;
}

std::wstring GetParentFolder(const std::wstring& path) {
    std::wstring buffer = path;
    for (auto& ch : buffer) {
        if (ch == L'/')
            ch = L'\\';
    }
    buffer.push_back(L'\0');
    PathRemoveFileSpecW(buffer.data());
    buffer.resize(std::wcslen(buffer.c_str()));
    return buffer;
}

std::wstring NormalizeLongPath(const std::wstring& path) {
    std::wstring canonical(kShellBuffer, L'\0');
    if (!PathCanonicalizeW(canonical.data(), path.c_str())) {
        canonical = path;
    }
    canonical.resize(std::wcslen(canonical.c_str()));
    std::wstring longForm(kShellBuffer, L'\0');
    const DWORD n = GetLongPathNameW(canonical.c_str(), longForm.data(), kShellBuffer);
    if (n == 0 || n >= kShellBuffer) {
        return canonical;
    }
    longForm.resize(n);
    return longForm;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
    auto trimmed = [](std::wstring p) {
        while (p.size() > 1 && np::IsPathSeparator(p.back()))
            p.pop_back();
        return p;
    };
    const std::wstring na = trimmed(NormalizeLongPath(a));
    const std::wstring nb = trimmed(NormalizeLongPath(b));
    return PathIsPrefixW(na.c_str(), nb.c_str()) && PathIsPrefixW(nb.c_str(), na.c_str());
}

std::uint8_t RandomByte() {
    std::random_device device;
    std::mt19937 twister(device());
    return static_cast<std::uint8_t>(twister() & 0xFF);
}

std::wstring MakeRandomGuidString() {
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += L'-';
        const std::uint8_t b = RandomByte();
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::wstring CreateGuidString() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) {
        return ToUpperW(MakeRandomGuidString());
    }
    return FormatW(L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2, guid.Data3,
                   guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                   guid.Data4[6], guid.Data4[7]);
}

std::wstring MakeUniqueFilePath(const std::wstring& folder, const std::wstring& extension) {
    for (;;) {
        const std::wstring candidate = folder + CreateGuidString() + L"." + extension;
        if (!PathFileExistsW(candidate.c_str())) {
            return candidate;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::wstring MakeNumberedFileName(const std::wstring& folder, const std::wstring& name,
                                  const std::wstring& extension, int start) {
    for (int number = start > 0 ? start : 0;; ++number) {
        const std::wstring base = number > 0 ? FormatW(L"%s(%d)", name.c_str(), number) : name;
        const std::wstring candidate = folder + base + L"." + extension;
        if (!PathFileExistsW(candidate.c_str())) {
            return candidate;
        }
    }
}

std::string ToNativePath(const std::wstring& path) {
    return np::ResolvePath(path);
}

bool ReadWholeFile(const std::wstring& path, std::vector<std::uint8_t>& data) {
    data.clear();
    // Only a regular file of 1 byte up to 4 GiB - 2 is read whole.
    const std::filesystem::path native(ToNativePath(path));
    std::error_code error;
    const auto size = std::filesystem::is_regular_file(native, error) ? std::filesystem::file_size(native, error)
                                                                      : std::uintmax_t{0};
    if (error || size < 1 || size > 4294967294ull) {
        return false;
    }
    std::ifstream in(native, std::ios::binary);
    data.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        data.clear();
        return false;
    }
    return true;
}

bool IsDirectoryWritable(const std::wstring& folder) {
    int probeVariable = 0;
    const std::wstring probe = folder + std::to_wstring(reinterpret_cast<std::uintptr_t>(&probeVariable)) +
                               L"_35FE1FA5-78AB-429C-AD4A-" + std::to_wstring(GetTickCount64()) + L".temp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    DeleteFileW(probe.c_str());
    return true;
}

bool DeleteFolderTree(const std::wstring& path) {
    std::wstring folder = path;
    while (!folder.empty() && std::iswspace(static_cast<wint_t>(folder.back()))) {
        folder.pop_back();
    }
    if (folder.empty()) {
        return false;
    }
    if (!np::IsPathSeparator(folder.back())) {
        folder += L'\\';
    }
    {
        std::wstring root = folder;
        root.push_back(L'\0');
        PathRemoveBackslashW(root.data());
        if (PathIsRootW(folder.c_str()) || np::PosixPath(folder) == "/") {
            return false;
        }
    }
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring full = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(full);
            } else {
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

bool ZipSingleFile(const std::wstring& zipPath, const std::wstring& sourcePath, const std::wstring& prefix) {
    DeleteFileW(zipPath.c_str());
    zip_fileinfo info{};
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (GetFileAttributesExW(sourcePath.c_str(), GetFileExInfoStandard, &attributes)) {
        FILETIME local{};
        SYSTEMTIME st{};
        FileTimeToLocalFileTime(&attributes.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        info.tmz_date = {st.wSecond, st.wMinute, st.wHour, st.wDay, static_cast<uInt>(st.wMonth - 1),
                         st.wYear};
    }
    std::wstring entry;
    if (!prefix.empty() && sourcePath.size() > prefix.size() &&
        ToLowerW(sourcePath.substr(0, prefix.size())) == ToLowerW(prefix)) {
        entry = sourcePath.substr(prefix.size());
    } else {
        entry = GetFileNameFromPath(sourcePath, true);
    }
    std::string entryName = WideToAnsi(entry);
    if (entryName.size() > 259) {
        entryName.resize(259);
    }
    std::vector<std::uint8_t> data;
    bool ok = false;
    if (zipFile zip = zipOpen(ToNativePath(zipPath).c_str(), APPEND_STATUS_CREATE)) {
        if (zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK) {
            ok = ReadWholeFile(sourcePath, data) &&
                 zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
            zipCloseFileInZip(zip);
        }
        ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    }
    if (!ok) {
        DeleteFileW(zipPath.c_str());
    }
    return ok;
}
