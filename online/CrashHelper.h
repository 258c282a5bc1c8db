// The crash handler: a fatal signal anywhere in the process writes a dump file of our own format
// (see DumpFile.h) into the dump folder, starts the report program with the dump's path and ends
// the process by the same signal, so the parent sees 128 + the signal number.
// Everything the handler needs is prepared when the settings are made; the handler itself only
// formats into fixed buffers, writes and spawns.
#pragma once

#include <csignal>
#include <string>

#include "platform/core/CrashDump.h"
#include "platform/core/WinTypes.h"

// Called first with the caption, message text and dump path; may change the three flags.
using CrashBeforeDumpCallback = void (*)(const wchar_t* caption, const wchar_t* text, const wchar_t* dumpPath,
                                         int* messageBox, int* writeDump, int* launch);
// Called last with the same texts and the flags' values.
using CrashAfterDumpCallback = void (*)(const wchar_t* caption, const wchar_t* text, const wchar_t* dumpPath,
                                        int messageBox, int writeDump, int launch);

class CCrashHelper {
public:
    CCrashHelper();
    virtual ~CCrashHelper();
    CCrashHelper(const CCrashHelper&) = delete;
    CCrashHelper& operator=(const CCrashHelper&) = delete;

    // Takes the fatal signals (segmentation fault, bus error, arithmetic and illegal-instruction
    // faults, abort) on an alternate stack. S_OK, or E_FAIL when the handlers cannot be set.
    HRESULT Install();
    // Gives the signals back to their previous handlers.
    void Uninstall();

    void SetReportProgram(const std::wstring& path);
    void SetSwitchName(const std::wstring& name);
    void SetDumpFolder(const std::wstring& folder);
    void SetNamePrefix(const std::wstring& prefix);
    void SetNameSuffix(const std::wstring& suffix);
    void SetMessage(const std::wstring& caption, const std::wstring& text);
    void SetMessageBoxFlag(bool on) { m_messageBox = on ? 1 : 0; }
    void SetWriteDumpFlag(bool on) { m_writeDump = on ? 1 : 0; }
    void SetLaunchFlag(bool on) { m_launch = on ? 1 : 0; }
    bool WritesDumpOnCrash() const { return m_writeDump != 0; }
    bool StartsReportAfterDump() const { return m_launch != 0; }
    void SetBeforeDumpCallback(CrashBeforeDumpCallback callback) { m_before = callback; }
    void SetAfterDumpCallback(CrashAfterDumpCallback callback) { m_after = callback; }

    const std::wstring& GetDumpFolder() const { return m_dumpFolder; }
    const std::wstring& GetNamePrefix() const { return m_namePrefix; }

    // "<prefix>_YYYYMMDD-HHMMSS-mmm_<suffix>.dmp" in the dump folder, local time.
    std::wstring BuildDumpPath() const;
    // Writes a dump of this process; fault is null for a dump on request.
    bool WriteMiniDump(const np::TFatalFault* fault, const std::wstring& path);
    // Starts the report program with "/<switch>=<dump path>" (the bare path without a switch
    // name); false when the dump or the program is missing or the start failed.
    bool LaunchReporter(const std::wstring& dumpPath);

    // The body of the signal handler; public for the handler function only.
    void OnFatalSignal(const np::TFatalFault& fault);

private:
    void RefreshNarrow();
    std::size_t FormatDumpPath(char* out, std::size_t size) const;
    bool SpawnReporter(const char* dumpPath);

    std::wstring m_reportProgram;
    std::wstring m_switchName;
    std::wstring m_caption;
    std::wstring m_text;
    std::wstring m_dumpFolder;
    std::wstring m_namePrefix;
    std::wstring m_nameSuffix;
    // Narrow copies made when the settings change, so the handler allocates nothing.
    std::string m_reportProgramA;
    std::string m_switchNameA;
    std::string m_dumpFolderA;
    std::string m_namePrefixA;
    std::string m_nameSuffixA;
    std::string m_debugMarkerA;
    volatile sig_atomic_t m_messageBox = 1;
    volatile sig_atomic_t m_writeDump = 1;
    volatile sig_atomic_t m_launch = 1;
    CrashBeforeDumpCallback m_before = nullptr;
    CrashAfterDumpCallback m_after = nullptr;
    long m_utcOffsetSeconds = 0;
    bool m_installed = false;
};

// The process's one crash handler, made on first use.
CCrashHelper& GetCrashHelper();
// True while "debug.data" sits in the program folder: dumps then hold all writable memory.
bool HasDebugDataFile();

// The start-up's set-up: the report program (the program itself) with the switch "ud", the data
// folder's "Dump" folder (made when missing), no message box, then Install. Returns Install's result.
HRESULT InstallProgramCrashHandler(const std::wstring& reportProgram);
