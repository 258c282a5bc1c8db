/*
 * Runs small helper programs and shell scripts as real child processes and checks what the
 * Win32-style calls report about them: output, exit codes, error codes and handles. Cases that go
 * through HelperProcess check that the child started, read its output where it matters and then
 * wait for the exit code. Others fill the Win32 structures themselves, and so own the handles they
 * get back and close them. Environment variables, PATH and the current folder belong to the whole
 * test process, so changes to them affect later calls and the children started meanwhile.
 */
#include "platform/core/Process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/GlobalMemory.h"
#include "platform/core/tests/HelperProcess.h"
#include "platform/core/tests/TempDir.h"

namespace {

using namespace std::string_literals;

using np::test::HelperProcess;

// The helper's arguments are a mode, a variable name and an exit code: the 7 given here is the
// value Wait() must return.
TEST(Process, HiddenChildGetsEnvironmentFolderAndRedirectedOutput) {
    np::test::TempDir dir;
    // The s suffix keeps the zeros inside the literal, where a plain pointer would stop at the
    // first. The literal's last zero ends the entry OTHER=1, and the pushed one ends the block.
    std::wstring block = L"NP_TEST_VALUE=中文 value\0OTHER=1\0"s;
    block.push_back(L'\0');
    // The name is asked for in lower case while the block holds it in upper case, so the child's
    // lookup has to ignore case.
    HelperProcess child(L"env-echo np_test_value 7", block.data(),
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, np::WidePath(dir.path()).c_str(), 0);
    ASSERT_TRUE(child.started()) << GetLastError();
    // Reading comes before waiting: a child blocked on a full pipe cannot end while nobody reads
    // from it.
    std::string out = child.ReadAll();
    EXPECT_EQ(child.Wait(), 7u);
    EXPECT_EQ(out, "value=中文 value\nshow=0\ncwd=" + dir.path() + "\nstderr line\n");
}

TEST(Process, ShowStateIsDefaultWithoutTheFlagAndAnsiBlocksConvert) {
    // Without CREATE_UNICODE_ENVIRONMENT the block is made of bytes. D6 D0 must reach the child as
    // the one character 中. The first zero ends the entry, the second the block.
    std::string block = std::string("NP_TEST_VALUE=\xD6\xD0") + '\0' + '\0';
    HelperProcess child(L"env-echo NP_TEST_VALUE 0", block.data());
    ASSERT_TRUE(child.started());
    std::string out = child.ReadAll();
    EXPECT_EQ(child.Wait(), 0u);
    // The current folder is not set in this case, so the comparison stops before the cwd line.
    EXPECT_EQ(out.substr(0, out.find("cwd=")), "value=中\nshow=default\n");
}

TEST(Process, StartFailuresReportWindowsErrors) {
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    // An array rather than a literal pointer, because CreateProcessW takes a command line it may
    // write to.
    wchar_t missing[] = L"no-such-program-np --x";
    // Cleared first, so the code checked below cannot be left over from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::wstring line = np::QuoteArgument(np::test::HelperPath()) + L" wait-stdin";
    // A writable copy of the line. Copying from begin to end leaves out the closing zero, which
    // has to be added by hand.
    std::vector<wchar_t> buf(line.begin(), line.end());
    buf.push_back(0);
    // The program exists this time, so the folder is what fails, and the error must tell the two
    // cases apart.
    EXPECT_FALSE(CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, L"/no/such/folder",
                                &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(
        CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Process, WaitTimesOutThenTerminateSetsTheExitCode) {
    HelperProcess child(L"wait-stdin");
    ASSERT_TRUE(child.started());
    // The helper blocks on its input, so 30 ms pass without an end. A timeout leaves the child
    // running and the handle usable for the calls below.
    EXPECT_EQ(WaitForSingleObject(child.process(), 30), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child.process(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(child.process(), 5));
    // TerminateProcess may return before the child has ended. Reading the exit code without this
    // wait could still give STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(child.process(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(child.process(), &code));
    EXPECT_EQ(code, 5u);
}

TEST(Process, SnapshotListsRunningProgramsByExecutableName) {
    HelperProcess child(L"wait-stdin");
    ASSERT_TRUE(child.started());
    // A snapshot is a picture of one moment, so the child must be running before it is taken.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W e;
    bool sawChild = false, sawSelf = false;
    // The loop ends when a call fails, and the last error after it must say that the list ran out
    // rather than that something broke.
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) {
        if (e.th32ProcessID == child.pid()) {
            sawChild = true;
            // The entry holds the bare program name, without folder or extension. The full path
            // takes the separate query at the end of this case.
            EXPECT_STREQ(e.szExeFile, L"platform_core_test_helper");
            EXPECT_EQ(e.th32ParentProcessID, GetCurrentProcessId());
        }
        if (e.th32ProcessID == GetCurrentProcessId())
            sawSelf = true;
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(sawChild);
    EXPECT_TRUE(sawSelf);
    // A structure size too small for the entry has to be refused instead of being written past.
    e.dwSize = 4;
    EXPECT_FALSE(Process32FirstW(snap, &e));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    CloseHandle(snap);
    // The full image path of another process, as the instance check reads it.
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.pid());
    ASSERT_NE(h, nullptr);
    wchar_t path[1024];
    // Counted in characters, not bytes.
    DWORD size = 1024;
    ASSERT_TRUE(QueryFullProcessImageNameW(h, 0, path, &size));
    EXPECT_EQ(std::wstring(path), np::test::HelperPath());
    CloseHandle(h);
}

TEST(Process, CommandLinesSplitByRuntimeRules) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    };
    // Three backslashes before a quote give one backslash and a literal quote; two give one
    // backslash, and the quote then closes the quoted part. Backslashes with no quote after them
    // stay as they are, as in C:\dir\. A doubled quote inside quotes gives one quote. Trailing
    // blanks add no argument, but an empty pair of quotes adds an empty one.
    const Case cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\Program Files\\x.exe\" --Data=\"a b\"", {L"C:\\Program Files\\x.exe", L"--Data=a b"}},
        {L"p a\\\\\\\"b \"c\\\\\" d", {L"p", L"a\\\"b", L"c\\", L"d"}},
        {L"p C:\\dir\\ \"x\"\"y\"", {L"p", L"C:\\dir\\", L"x\"y"}},
        {L"  p   \t ", {L"p"}},
        {L"p \"\"", {L"p", L""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(np::SplitCommandLine(c.line), c.args) << c.line;
    // Quoting must be undone exactly by splitting. An empty argument would vanish if left bare,
    // and a backslash at the end of a quoted argument would escape the closing quote unless it is
    // doubled.
    const std::wstring tricky[] = {L"", L"a b", L"ends\\", L"q\"uote", L"\\\\server\\share\\", L"中 文"};
    for (const std::wstring& a : tricky) {
        auto back = np::SplitCommandLine(L"p " + np::QuoteArgument(a));
        // Stops the test on a wrong count, since the next line indexes the second element.
        ASSERT_EQ(back.size(), 2u) << a;
        EXPECT_EQ(back[1], a);
    }
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(L"x \"y z\"", &argc);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], L"y z");
    // The array ends with a null pointer after its argc entries.
    EXPECT_EQ(argv[2], nullptr);
    // The pointers and their strings share one allocation, so a single LocalFree releases them.
    LocalFree(argv);
}

TEST(Process, EnvironmentLookupAndExpansion) {
    np::test::TempDir data;
    np::test::ScopedEnv dataHome("XDG_DATA_HOME", data.path());  // APPDATA falls back to it
    np::test::ScopedEnv var("NP_Mixed_Case", "值");
    wchar_t buf[64];
    // A value that fits returns its length without the closing zero, here 1. One that does not
    // returns the size with the zero, here 2, so a caller has to compare the result with its
    // buffer size.
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_MIXED_CASE", buf, 64), 1u);
    EXPECT_STREQ(buf, L"值");
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_MIXED_CASE", buf, 1), 2u);  // size needed
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_NOT_SET_ANYWHERE", buf, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    // The known name becomes one character whatever its case, while the unknown name keeps its
    // percent signs and the unpaired last one stays. The result has 26 characters, and the
    // returned 27 counts the closing zero.
    DWORD n = ExpandEnvironmentStringsW(L"a%np_mixed_case%b%NP_NOT_SET_ANYWHERE%c%", buf, 64);
    EXPECT_STREQ(buf, L"a值b%NP_NOT_SET_ANYWHERE%c%");
    EXPECT_EQ(n, wcslen(buf) + 1);
    // With no buffer the call just measures: one character and the zero.
    EXPECT_EQ(ExpandEnvironmentStringsW(L"%np_mixed_case%", nullptr, 0), 2u);
    np::test::ScopedEnv noAppData("APPDATA", "");
    // Makes the variable absent rather than empty, so the lookup below has to take the fallback.
    unsetenv("APPDATA");
    wchar_t appData[512];
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, 512), 0u);
    // The value arrives as a Windows-style path and is turned back before it is compared with the
    // folder.
    EXPECT_EQ(np::PosixPath(appData), data.path());
    EXPECT_TRUE(SetEnvironmentVariableW(L"NP_SET_HERE", L"x"));
    // A null value deletes the variable, as the failed lookup below confirms.
    EXPECT_TRUE(SetEnvironmentVariableW(L"NP_SET_HERE", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_SET_HERE", buf, 64), 0u);
}

TEST(Process, StandardHandlesAreStableAndUsable) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // Asking twice must give the same handle, so code may compare handles or fetch them again
    // freely.
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), out);
    DWORD n = 0;
    // Writing zero bytes tests the handle without putting anything into the test's output.
    EXPECT_TRUE(WriteFile(out, "", 0, &n, nullptr));
    EXPECT_EQ(GetStdHandle(7), INVALID_HANDLE_VALUE);
}

TEST(Process, PipeReportsBrokenWhenWriterIsGone) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    DWORD n = 0, avail = 0;
    ASSERT_TRUE(WriteFile(w, "abc", 3, &n, nullptr));
    ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
    EXPECT_EQ(avail, 3u);
    // Closing the writer does not discard what is already in the pipe: the first read still gets
    // the 3 bytes, and the next one reports the broken pipe.
    CloseHandle(w);
    char buf[8];
    ASSERT_TRUE(ReadFile(r, buf, 8, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_FALSE(ReadFile(r, buf, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    CloseHandle(r);
    // Now the other way round. With the reader gone, a write fails with a different code from the
    // one a reader gets.
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    CloseHandle(r);
    EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    CloseHandle(w);
}

}  // namespace

namespace {

TEST(Process, ShellExecuteStartsProgramsAndReportsMissingFiles) {
    np::test::TempDir dir;
    SHELLEXECUTEINFOW info;
    // Asks for the child's handle in hProcess. The caller then owns it and closes it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    std::wstring helper = np::test::HelperPath();
    info.lpFile = helper.c_str();
    info.lpParameters = L"env-echo NP_NOT_SET_ANYWHERE 3";
    // The structure holds bare pointers, so the text is kept in named strings that outlive the
    // call. A temporary would be gone before ShellExecuteExW runs.
    std::wstring folder = np::WidePath(dir.path());
    info.lpDirectory = folder.c_str();
    info.nShow = 0;
    ASSERT_TRUE(ShellExecuteExW(&info));
    // Values above 32 mean success in this field. Failures put a small SE_ERR code in the same
    // place, as the second half shows.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), 42);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 3u);
    CloseHandle(info.hProcess);
    SHELLEXECUTEINFOW missing;
    // The folder exists and the file does not, so the missing file is what the call must report.
    std::wstring none = np::WidePath(dir.path()) + L"\\none.pdf";
    missing.lpFile = none.c_str();
    EXPECT_FALSE(ShellExecuteExW(&missing));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(missing.hInstApp), SE_ERR_FNF);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

TEST(Process, ChildSeesItsCommandLineAsWritten) {
    // Quotes inside an argument, doubled blanks and a quoted value after "=" all survive.
    const std::wstring tail = L"command-line --Data=\"a  b\" --img=\"C:\\x y\\p.png\"  --rsn=qz_1";
    HelperProcess child(tail);
    ASSERT_TRUE(child.started());
    std::string out = child.ReadAll();
    EXPECT_EQ(child.Wait(), 0u);
    // Rebuilding the line from split arguments would lose the two blanks before --rsn, so equality
    // shows that the raw text got through.
    EXPECT_EQ(out, np::Utf8FromWide(np::QuoteArgument(np::test::HelperPath()) + L" " + tail));
    // Our own line, not started that way, is rebuilt from the arguments.
    std::wstring own = GetCommandLineW();
    EXPECT_FALSE(own.empty());
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(own.c_str(), &argc);
    ASSERT_GE(argc, 1);
    EXPECT_TRUE(PathFileExistsW(argv[0]));
    LocalFree(argv);
}

}  // namespace

namespace {

// A stand-in for the desktop's opener that records what it was asked to open.
class FakeOpener {
public:
    // The folder goes to the front of PATH, so the scripts here are found before any installed
    // programs of the same names. An unset PATH counts as empty, because adding a null pointer to
    // a string is undefined.
    FakeOpener() : m_path("PATH", m_dir.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")) {
        std::string script = m_dir / "xdg-open";
        // printf writes the argument without a line end, so the recorded text can be compared as
        // it is. The unnamed stream closes at the end of the statement, which completes the script
        // before it can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (m_dir / "opened") << "'\n";
        // Without the execute permission the script could not be started through PATH.
        chmod(script.c_str(), 0755);
        // No file manager service answers on the bus: a selected file's folder is opened.
        std::string bus = m_dir / "dbus-send";
        std::ofstream(bus) << "#!/bin/sh\nexit 1\n";
        chmod(bus.c_str(), 0755);
    }
    // Waits for the opener process and returns its argument.
    std::string Opened(HANDLE process) const {
        // The script writes its record while it runs. Reading before it ends could give nothing,
        // or the argument recorded by the previous call.
        WaitForSingleObject(process, 20000);
        std::ifstream in(m_dir / "opened");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    // Must stay declared before m_path: members are initialised in this order, and the PATH value
    // is built from this folder.
    np::test::TempDir m_dir;
    np::test::ScopedEnv m_path;
};

TEST(Process, DocumentsAndTheFileManagerGoToTheDesktopOpener) {
    FakeOpener opener;
    np::test::TempDir dir;
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "folder/plan.pdf") << "%PDF";
    std::wstring doc = np::WidePath(dir / "folder/plan.pdf");
    struct Case {
        std::wstring file;
        std::wstring parameters;
        std::string opened;
    };
    // A document goes to the opener itself. For explorer.exe, with or without its folder, the
    // target is taken from the parameters: a selected .../folder/plan.pdf opens .../folder, and a
    // folder opens as itself.
    const Case cases[] = {
        {doc, L"", dir / "folder/plan.pdf"},
        {L"explorer.exe", L"/n, /select, \"" + doc + L"\"", dir / "folder"},
        {L"C:\\Windows\\explorer.exe", L"\"" + np::WidePath(dir / "folder") + L"\"", dir / "folder"},
    };
    for (const Case& c : cases) {
        SHELLEXECUTEINFOW info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = L"open";
        info.lpFile = c.file.c_str();
        info.lpParameters = c.parameters.c_str();
        info.nShow = 1;
        ASSERT_TRUE(ShellExecuteExW(&info)) << c.file;
        EXPECT_EQ(opener.Opened(info.hProcess), c.opened) << c.file;
        CloseHandle(info.hProcess);
    }
    SHELLEXECUTEINFOW info;
    info.lpFile = L"explorer.exe";
    // Parameters with an option but no path leave nothing to open, which is reported as a missing
    // file.
    info.lpParameters = L"/n,";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
    info.lpFile = doc.c_str();
    // The document exists, so the verb is what fails here: printing has no handler, which is a
    // different code from a missing file.
    info.lpVerb = L"print";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_NOASSOC);
}

// The desktop's file manager shows a file selected when its bus service answers; otherwise the
// file's folder is opened.
TEST(Process, SelectingAFileAsksTheFileManagerServiceFirst) {
    FakeOpener opener;
    np::test::TempDir bus;
    // Set up after the opener, so this folder comes first in PATH and its dbus-send hides the
    // failing one there, while xdg-open is still found in the opener's folder.
    np::test::ScopedEnv path("PATH", bus.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    np::test::TempDir dir;
    std::filesystem::create_directories(dir / "my plans");
    std::ofstream(dir / "my plans/a#1.dwg") << "x";
    const std::wstring item = np::WidePath(dir / "my plans/a#1.dwg");
    // The number is the exit status of the fake dbus-send: 0 means the service showed the file, 1
    // that nobody answered.
    for (int answer : {0, 1}) {
        // Removes the record of the round before, so the second round cannot pass on the first
        // one's text. On the first round there is nothing to remove, which is no error.
        std::filesystem::remove(bus / "asked");
        std::string script = bus / "dbus-send";
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" > '" << (bus / "asked") << "'\nexit " << answer << "\n";
        chmod(script.c_str(), 0755);
        SHELLEXECUTEINFOW info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = L"explorer.exe";
        const std::wstring parameters = L"/select,\"" + item + L"\"";
        info.lpParameters = parameters.c_str();
        ASSERT_TRUE(ShellExecuteExW(&info)) << answer;
        // Read without any wait: the call must have let dbus-send finish, since its exit status
        // decides between the two outcomes.
        std::ifstream in(bus / "asked");
        std::stringstream asked;
        asked << in.rdbuf();
        EXPECT_NE(asked.str().find("org.freedesktop.FileManager1.ShowItems"), std::string::npos) << asked.str();
        // The blank becomes %20 and # becomes %23, because a bare # would start a fragment and cut
        // the file name short. Slashes stay. The temporary folder's path is inserted unescaped, so
        // it must hold no such characters.
        const std::string uri = "array:string:file://" + dir.path() + "/my%20plans/a%231.dwg";
        EXPECT_NE(asked.str().find(uri), std::string::npos) << asked.str();
        // When the service did the work there is no process to hand back, even though the mask
        // asked for one. A caller has to check for null before waiting or closing.
        if (answer == 0) {
            EXPECT_EQ(info.hProcess, nullptr);
        } else {
            ASSERT_NE(info.hProcess, nullptr);
            EXPECT_EQ(opener.Opened(info.hProcess), dir / "my plans");
            CloseHandle(info.hProcess);
        }
    }
}

}  // namespace

namespace {

TEST(Process, EnvironmentChangesAndReadsMayRunOnManyThreads) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            wchar_t buf[64];
            // One lookup and one copy of the whole block per turn cover both ways of reading the
            // table. The results go unchecked, as the variable may or may not be set yet.
            while (!stop) {
                GetEnvironmentVariableW(L"NP_RACE_1", buf, 64);
                FreeEnvironmentStringsW(GetEnvironmentStringsW());
            }
        });
    }
    // Setting many new names grows the table, which is what a reader must not see half done.
    for (int i = 0; i < 300; ++i) {
        std::wstring name = L"NP_RACE_" + std::to_wstring(i);
        ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), L"x"));
    }
    // Raised before joining, since the readers loop until they see it.
    stop = true;
    for (auto& r : readers)
        r.join();
    wchar_t buf[8];
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_RACE_299", buf, 8), 1u);
    // The variables belong to the whole process, so they are removed to keep them from later cases
    // and children.
    for (int i = 0; i < 300; ++i)
        SetEnvironmentVariableW((L"NP_RACE_" + std::to_wstring(i)).c_str(), nullptr);
    EXPECT_EQ(GetEnvironmentVariableW(L"NP_RACE_299", buf, 8), 0u);
}

}  // namespace

namespace {

TEST(Process, BareNamesAreNotTakenFromTheCurrentFolder) {
    np::test::TempDir dir;
    // A runnable program in the current folder, so a wrong lookup would really start it and not
    // fail for another reason.
    std::string planted = dir / "np-planted-tool";
    std::ofstream(planted) << "#!/bin/sh\nexit 0\n";
    chmod(planted.c_str(), 0755);
    wchar_t old[4096];
    // The current folder is shared by the whole process. It is remembered here and put back before
    // the results are checked.
    GetCurrentDirectoryW(4096, old);
    ASSERT_TRUE(SetCurrentDirectoryW(np::WidePath(dir.path()).c_str()));
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    wchar_t line[] = L"np-planted-tool";
    SetLastError(0);
    BOOL started = CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    // Saved at once, because restoring the folder is another call that may change the last error.
    DWORD error = GetLastError();
    SetCurrentDirectoryW(old);
    EXPECT_FALSE(started);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // The same file named with its folder starts.
    std::wstring full = np::WidePath(planted);
    std::vector<wchar_t> buf(full.begin(), full.end());
    buf.push_back(0);
    ASSERT_TRUE(CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}


// Whether the process is gone for good: reaped, not left as a defunct entry of the process table.
bool Reaped(DWORD pid) {
    // A running child and a defunct one both keep their entry; only a reaped one has none.
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Polls every 20 ms and looks once more after the last sleep, so an end during that sleep still
// counts. With ms = 50 it checks at 0, 20 and 40 and a last time at about 60; with 0 it checks
// once.
bool ReapedWithin(DWORD pid, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (Reaped(pid)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Reaped(pid);
}

// A child that ends leaves no defunct process behind, whether its starter closed the handles at once
// (as a launcher does), keeps them and never waits, or waits later: the exit code is still there.
TEST(Process, EveryChildIsReapedWhenItEndsWhoeverHoldsItsHandle) {
    enum Holder { kClosedAtOnce, kKeptNoWait, kKeptThenWaited };
    for (Holder holder : {kClosedAtOnce, kKeptNoWait, kKeptThenWaited}) {
        SCOPED_TRACE(int(holder));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        wchar_t line[] = L"/bin/sh -c \"exit 7\"";
        ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        if (holder == kClosedAtOnce) {
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        // The process number is a plain value, so it stays usable after both handles are closed.
        EXPECT_TRUE(ReapedWithin(pi.dwProcessId, 20000)) << "child " << pi.dwProcessId << " left defunct";
        if (holder != kClosedAtOnce) {
            if (holder == kKeptThenWaited) {
                // The child is already reaped here, and a late wait must still succeed instead of
                // failing on a process that is gone.
                EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
            }
            DWORD code = 0;
            // By now the process table has no entry for the child, so the code must come from what
            // was stored when it was reaped.
            ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
            EXPECT_EQ(code, 7u) << "the reaper keeps the exit code for the holder";
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
}

}  // namespace
