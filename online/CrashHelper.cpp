#include "online/CrashHelper.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "online/DumpFile.h"
#include "platform/core/Path.h"
#include "platform/core/Utf8.h"

namespace {

constexpr std::size_t kPathChars = 4096;

CCrashHelper* g_handlerOwner = nullptr;

// Buffers of the handler: static so that a crash with a broken heap or a nearly full stack can
// still name its dump.
char g_dumpPath[kPathChars];
wchar_t g_dumpPathW[kPathChars];

void OnFault(const np::TFatalFault& fault) {
    if (g_handlerOwner) {
        g_handlerOwner->OnFatalSignal(fault);
    }
}

std::string ToNarrow(const std::wstring& text) {
    return WideToUtf8(text);
}

// UTF-8 to wide text without allocating.
void DecodeInto(const char* in, wchar_t* out, std::size_t outChars) {
    const std::string_view text(in);
    std::size_t o = 0;
    for (std::size_t pos = 0; pos < text.size() && o + 1 < outChars;)
        out[o++] = static_cast<wchar_t>(np::NextUtf8(text, pos));
    out[o] = 0;
}

}  // namespace

CCrashHelper::CCrashHelper() {
    m_dumpFolder = GetExeDirPath(L"");
    if (!m_dumpFolder.empty() && !np::IsPathSeparator(m_dumpFolder.back())) {
        m_dumpFolder += L"\\";
    }
    // Executables here carry no version resource; the product's version stands in for it.
    m_namePrefix = GetProductDef()->GetMainExeName() + L"_" + GetProductDef()->GetVersion();
    RefreshNarrow();
}

CCrashHelper::~CCrashHelper() {
    Uninstall();
}

void CCrashHelper::RefreshNarrow() {
    m_reportProgramA = m_reportProgram.empty() ? std::string() : np::ResolvePath(m_reportProgram);
    m_switchNameA = ToNarrow(m_switchName);
    m_dumpFolderA = np::ResolvePath(m_dumpFolder);
    m_namePrefixA = ToNarrow(m_namePrefix);
    m_nameSuffixA = ToNarrow(m_nameSuffix);
    m_debugMarkerA = np::ResolvePath(GetExeDirPath(L"debug.data"));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        m_utcOffsetSeconds = local.tm_gmtoff;
    }
}

void CCrashHelper::SetReportProgram(const std::wstring& path) {
    m_reportProgram = path;
    RefreshNarrow();
}
void CCrashHelper::SetSwitchName(const std::wstring& name) {
    m_switchName = name;
    RefreshNarrow();
}
void CCrashHelper::SetDumpFolder(const std::wstring& folder) {
    m_dumpFolder = folder;
    RefreshNarrow();
}
void CCrashHelper::SetNamePrefix(const std::wstring& prefix) {
    m_namePrefix = prefix;
    RefreshNarrow();
}
void CCrashHelper::SetNameSuffix(const std::wstring& suffix) {
    m_nameSuffix = suffix;
    RefreshNarrow();
}
void CCrashHelper::SetMessage(const std::wstring& caption, const std::wstring& text) {
    m_caption = caption;
    m_text = text;
}

HRESULT CCrashHelper::Install() {
    if (g_handlerOwner && g_handlerOwner != this) {
        return E_FAIL;
    }
    RefreshNarrow();
    g_handlerOwner = this;
    if (!np::InstallFatalFaultHandler(OnFault)) {
        return E_FAIL;
    }
    m_installed = true;
    return S_OK;
}

void CCrashHelper::Uninstall() {
    if (!m_installed) {
        return;
    }
    np::UninstallFatalFaultHandler(OnFault);
    m_installed = false;
    if (g_handlerOwner == this) {
        g_handlerOwner = nullptr;
    }
}

std::size_t CCrashHelper::FormatDumpPath(char* out, std::size_t size) const {
    timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    const std::time_t local = static_cast<std::time_t>(ts.tv_sec + m_utcOffsetSeconds);
    std::tm tm{};
    gmtime_r(&local, &tm);
    const char* folder = m_dumpFolderA.c_str();
    const std::size_t folderLength = m_dumpFolderA.size();
    const char* sep = folderLength && folder[folderLength - 1] != '/' ? "/" : "";
    const int n =
        std::snprintf(out, size, "%s%s%s_%04d%02d%02d-%02d%02d%02d-%03d_%s.dmp", folder, sep,
                      m_namePrefixA.c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                      tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), m_nameSuffixA.c_str());
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

std::wstring CCrashHelper::BuildDumpPath() const {
    char path[kPathChars];
    return FormatDumpPath(path, sizeof path) ? np::WidePath(path) : std::wstring();
}

bool CCrashHelper::WriteMiniDump(const np::TFatalFault* fault, const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    return np::WriteCrashDump(np::ResolvePath(path).c_str(), fault, HasDebugDataFile());
}

bool CCrashHelper::SpawnReporter(const char* dumpPath) {
    if (!np::CrashPathExists(dumpPath) || m_reportProgramA.empty()) {
        return false;
    }
    char argument[kPathChars + 300];
    if (m_switchNameA.empty()) {
        std::snprintf(argument, sizeof argument, "%s", dumpPath);
    } else {
        std::snprintf(argument, sizeof argument, "/%s=%s", m_switchNameA.c_str(), dumpPath);
    }
    return np::StartDetachedProgram(m_reportProgramA.c_str(), argument);
}

bool CCrashHelper::LaunchReporter(const std::wstring& dumpPath) {
    return !dumpPath.empty() && SpawnReporter(np::ResolvePath(dumpPath).c_str());
}

void CCrashHelper::OnFatalSignal(const np::TFatalFault& fault) {
    int messageBox = m_messageBox;
    int writeDump = m_writeDump;
    int launch = m_launch;
    if (!FormatDumpPath(g_dumpPath, sizeof g_dumpPath)) {
        g_dumpPath[0] = 0;
    }
    DecodeInto(g_dumpPath, g_dumpPathW, kPathChars);
    if (m_before) {
        m_before(m_caption.c_str(), m_text.c_str(), g_dumpPathW, &messageBox, &writeDump, &launch);
    }
    bool written = false;
    if (writeDump && g_dumpPath[0]) {
        written = np::WriteCrashDump(g_dumpPath, &fault, np::CrashPathExists(m_debugMarkerA.c_str()));
    }
    if (messageBox) {
        // No desktop to show a box on from a dying process: the text goes to standard error.
        char line[2200];
        const int n = std::snprintf(line, sizeof line, "%ls: %ls\n", m_caption.c_str(), m_text.c_str());
        if (n > 0) {
            np::WriteStandardError(
                line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
        }
    }
    if (written && launch) {
        SpawnReporter(g_dumpPath);
    }
    if (m_after) {
        m_after(m_caption.c_str(), m_text.c_str(), g_dumpPathW, messageBox, writeDump, launch);
    }
}

CCrashHelper& GetCrashHelper() {
    static CCrashHelper helper;
    return helper;
}

bool HasDebugDataFile() {
    return PathFileExistsW(GetExeDirPath(L"debug.data").c_str()) != FALSE;
}

HRESULT InstallProgramCrashHandler(const std::wstring& reportProgram) {
    CCrashHelper& helper = GetCrashHelper();
    if (PathFileExistsW(reportProgram.c_str())) {
        helper.SetReportProgram(reportProgram);
    }
    helper.SetSwitchName(L"ud");
    const std::wstring dumpFolder = GetDataDirPath(L"Dump");
    // Only this user's folder takes the dumps: whatever else stands at its place goes first.
    const std::filesystem::path native(np::ResolvePath(dumpFolder));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(native, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        std::filesystem::remove(native, error);
    }
    if (std::filesystem::create_directory(native, error)) {
        std::filesystem::permissions(native, std::filesystem::perms::owner_all, error);
    }
    if (dumpFolder.size() < MAX_PATH) {
        helper.SetDumpFolder(dumpFolder);
    }
    helper.SetMessageBoxFlag(false);
    return helper.Install();
}
