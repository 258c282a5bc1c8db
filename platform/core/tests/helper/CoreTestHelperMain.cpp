// The second process of the platform core's multi-process tests. Each command does one thing
// another process can observe and exits; the exit code says whether it worked.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

namespace {

void Print(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::wstring Arg(char** argv, int i) {
    return np::WideFromUtf8(argv[i]);
}

// hold-mutex <mutex> <ready event> <go event>: owns the mutex, says so, and on "go" exits
// without releasing it.
int HoldMutex(char** argv) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Arg(argv, 2).c_str());
    HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, Arg(argv, 3).c_str());
    HANDLE go = OpenEventW(EVENT_ALL_ACCESS, FALSE, Arg(argv, 4).c_str());
    if (!mutex || !ready || !go)
        return 2;
    if (WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0)
        return 3;
    SetEvent(ready);
    if (WaitForSingleObject(go, 30000) != WAIT_OBJECT_0)
        return 4;
    _exit(0);  // ends while owning the mutex
}

// swap-mapping <mapping> <reply>: prints the text found in the mapping, writes the reply.
int SwapMapping(char** argv) {
    HANDLE m = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Arg(argv, 2).c_str());
    if (!m)
        return 2;
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view)
        return 3;
    Print(std::string(view));
    std::strcpy(view, argv[3]);
    UnmapViewOfFile(view);
    CloseHandle(m);
    return 0;
}

// set-event <event>
int SetNamedEvent(char** argv) {
    HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, Arg(argv, 2).c_str());
    if (!e)
        return 2;
    return SetEvent(e) ? 0 : 3;
}

// env-echo <variable> <exit code>: prints the variable, the show state and the folder.
int EnvEcho(char** argv) {
    wchar_t value[512] = L"";
    GetEnvironmentVariableW(Arg(argv, 2).c_str(), value, 512);
    STARTUPINFOW si;
    GetStartupInfoW(&si);
    wchar_t cwd[1024] = L"";
    GetCurrentDirectoryW(1024, cwd);
    std::string show = (si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : "default";
    Print("value=" + np::Utf8FromWide(value) + "\nshow=" + show + "\ncwd=" + np::Utf8FromWide(cwd) + "\n");
    std::string err = "stderr line\n";
    ssize_t ignored = write(STDERR_FILENO, err.data(), err.size());
    (void)ignored;
    return std::atoi(argv[3]);
}

// reg-write <subkey> <prefix> <count>: sets count string values under HKCU\subkey, each in its own
// call, so that two writers interleave.
int RegWrite(char** argv) {
    std::wstring prefix = Arg(argv, 3);
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Arg(argv, 2).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            return 2;
        }
        std::wstring name = prefix + std::to_wstring(i);
        if (RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
            return 3;
        }
        RegCloseKey(key);
    }
    return 0;
}

// reg-read <subkey> <name>: prints the string value under HKCU\subkey.
int RegRead(char** argv) {
    wchar_t buf[256];
    DWORD size = sizeof(buf);
    DWORD type = 0;
    if (SHGetValueW(HKEY_CURRENT_USER, Arg(argv, 2).c_str(), Arg(argv, 3).c_str(), &type, buf, &size) !=
        ERROR_SUCCESS) {
        return 2;
    }
    Print(np::Utf8FromWide(buf));
    return 0;
}

// command-line: prints GetCommandLineW.
int CommandLine() {
    Print(np::Utf8FromWide(GetCommandLineW()));
    return 0;
}

// wait-stdin: blocks until its input ends (or the test kills it).
int WaitStdin() {
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    std::string command = argv[1];
    if (command == "hold-mutex" && argc == 5)
        return HoldMutex(argv);
    if (command == "swap-mapping" && argc == 4)
        return SwapMapping(argv);
    if (command == "set-event" && argc == 3)
        return SetNamedEvent(argv);
    if (command == "env-echo" && argc == 4)
        return EnvEcho(argv);
    if (command == "wait-stdin")
        return WaitStdin();
    if (command == "command-line")
        return CommandLine();
    if (command == "reg-write" && argc == 5)
        return RegWrite(argv);
    if (command == "reg-read" && argc == 4)
        return RegRead(argv);
    return 100;
}
