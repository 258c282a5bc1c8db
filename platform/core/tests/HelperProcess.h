// Starting the core test helper (a second program) from the tests and collecting its output.
#pragma once

#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/Process.h"

namespace np::test {

inline std::wstring HelperPath() {
    return WideFromUtf8(NP_CORE_TEST_HELPER);
}

// A started helper with its standard output on a pipe.
class HelperProcess {
public:
    explicit HelperProcess(const std::wstring& arguments, LPVOID environment = nullptr, DWORD flags = 0,
                           const wchar_t* directory = nullptr, int show = -1) {
        HANDLE outWrite = nullptr;
        CreatePipe(&m_out, &outWrite, nullptr, 0);
        HANDLE inWrite = nullptr;
        CreatePipe(&m_in, &inWrite, nullptr, 0);
        m_inWrite = inWrite;
        STARTUPINFOW si;
        si.dwFlags = STARTF_USESTDHANDLES;
        if (show >= 0) {
            si.dwFlags |= STARTF_USESHOWWINDOW;
            si.wShowWindow = static_cast<WORD>(show);
        }
        si.hStdInput = m_in;
        si.hStdOutput = outWrite;
        si.hStdError = outWrite;
        std::wstring line = QuoteArgument(HelperPath()) + L" " + arguments;
        std::vector<wchar_t> buf(line.begin(), line.end());
        buf.push_back(0);
        m_started = CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, flags, environment, directory,
                                   &si, &m_info) != FALSE;
        // Our copies of the child's ends go, so the pipe breaks when the child exits.
        CloseHandle(outWrite);
        CloseHandle(m_in);
        m_in = nullptr;
    }
    ~HelperProcess() {
        if (m_inWrite)
            CloseHandle(m_inWrite);
        if (m_out)
            CloseHandle(m_out);
        if (m_started) {
            if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_info.hProcess, 1);
            WaitForSingleObject(m_info.hProcess, 10000);
            CloseHandle(m_info.hProcess);
            CloseHandle(m_info.hThread);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return m_started; }
    HANDLE process() const { return m_info.hProcess; }
    DWORD pid() const { return m_info.dwProcessId; }
    void CloseInput() {
        CloseHandle(m_inWrite);
        m_inWrite = nullptr;
    }
    // Reads the output until the child closes it.
    std::string ReadAll() {
        std::string text;
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(m_out, buf, sizeof(buf), &n, nullptr) && n > 0)
            text.append(buf, n);
        return text;
    }
    // Waits for the end and returns the exit code (STILL_ACTIVE after a time-out).
    DWORD Wait(DWORD ms = 20000) {
        WaitForSingleObject(m_info.hProcess, ms);
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_info;
    HANDLE m_out = nullptr;
    HANDLE m_in = nullptr;
    HANDLE m_inWrite = nullptr;
};

}  // namespace np::test
