#include <gtest/gtest.h>

#include "broker/TrustedEnvironment.h"
#include "broker/tests/FakeSystem.h"
#include "broker/tests/TestSupport.h"

namespace np::broker::test {
namespace {

TEST(TrustedWindowsDirectory, ChecksTheSystemAnswer) {
    CFakeSystem sys;
    const std::vector<std::pair<sys::TResult<std::string>, std::string>> refused = {
        {sys::TResult<std::string>::Fail("boom"), "GetWindowsDirectoryW: boom"},
        {sys::TResult<std::string>::Of("/" + std::string(260, 'w')),
         "Windows directory exceeds the trusted buffer"},
        {sys::TResult<std::string>::Of("relative/Windows"), "Windows directory is not absolute"},
    };
    for (const auto& [answer, error] : refused) {
        sys.windowsDirectory = answer;
        EXPECT_EQ(TrustedWindowsDirectory(sys).error, error);
    }
    sys.windowsDirectory = sys::TResult<std::string>::Of("/" + std::string(259, 'w'));
    EXPECT_TRUE(TrustedWindowsDirectory(sys).Ok()) << "260 units fit the buffer";
    sys.windowsDirectory = sys::TResult<std::string>::Of("/root//x/./Windows/");
    EXPECT_EQ(TrustedWindowsDirectory(sys).value, "/root/x/Windows");
}

TEST(TrustedProgramDataDirectory, MustBeAnExistingAbsoluteFolder) {
    CTempRoot root;
    CFakeSystem sys;
    sys.programDataDirectory = sys::TResult<std::string>::Fail("x");
    EXPECT_EQ(TrustedProgramDataDirectory(sys).error,
              "SHGetFolderPathW(CSIDL_COMMON_APPDATA) failed with HRESULT 0x80004005");
    sys.programDataDirectory = sys::TResult<std::string>::Of("ProgramData");
    EXPECT_EQ(TrustedProgramDataDirectory(sys).error,
              "SHGetFolderPathW returned a non-absolute ProgramData path");
    sys.programDataDirectory = sys::TResult<std::string>::Of((root.Root() / "missing").string());
    EXPECT_EQ(
        TrustedProgramDataDirectory(sys).error.rfind("trusted ProgramData directory is unavailable: ", 0),
        0u);
    WriteFile(root.Root() / "file", "x");
    sys.programDataDirectory = sys::TResult<std::string>::Of((root.Root() / "file").string());
    EXPECT_EQ(TrustedProgramDataDirectory(sys).error, "trusted ProgramData path is not a directory");
    sys.programDataDirectory = sys::TResult<std::string>::Of(root.ProgramData().string() + "/");
    EXPECT_EQ(TrustedProgramDataDirectory(sys).value, root.ProgramData().string());
}

TEST(SanitizedEnvironment, DropsRedirectionsAppliesOverridesAndFixedValuesSorted) {
    CTempRoot root;
    CFakeSystem sys;
    sys.programDataDirectory = sys::TResult<std::string>::Of(root.ProgramData().string());
    sys.environment = std::vector<std::string>{"PATH=/usr/bin",
                                               "pAtH=x",
                                               "PSModulePath=x",
                                               "COMSPEC=x",
                                               "TMP=x",
                                               "windir=x",
                                               "ALLUSERSPROFILE=x",
                                               "DOTNET_gcServer=1",
                                               "CoreClr_x=1",
                                               "COR_PROFILER=x",
                                               "COMPlus_x=1",
                                               "NODE_OPTIONS=x",
                                               "Electron_Run=1",
                                               "V8_FLAGS=x",
                                               "OPENSSL_CONF=x",
                                               "SSLKEYLOGFILE=x",
                                               "__COMPAT_LAYER=x",
                                               "CHROME_LOG_FILE=x",
                                               "npm_config_node_options=x",
                                               "PSExecutionPolicyPreference=Bypass",
                                               "BRIGHTWING_MALWARE_CLEANUP=force",
                                               "=C:=C:\\x",
                                               "noequals",
                                               "USERNAME=alice",
                                               "Zeta=last",
                                               "alpha=first",
                                               "SHARED=inherited"};
    const std::string w = "/sys/Windows";
    auto env = SanitizedEnvironmentWithOverrides(sys, w,
                                                 {{"BRIGHTWING_MALWARE_CLEANUP_MODE", "cleanup"},
                                                  {"shared", "override"},
                                                  {"BAD=NAME", "x"},
                                                  {"", "x"},
                                                  {"NUL", std::string("a\0b", 3)},
                                                  {"Path", "override-loses"}});
    ASSERT_TRUE(env.Ok()) << env.error;
    const std::string p = root.ProgramData().string();
    const std::vector<std::string> expected = {
        "ALLUSERSPROFILE=" + p,
        "alpha=first",
        "BRIGHTWING_MALWARE_CLEANUP_MODE=cleanup",
        "ComSpec=/sys/Windows/System32/cmd.exe",
        "DOTNET_EnableDiagnostics=0",
        "DOTNET_EnableDiagnostics_Debugger=0",
        "DOTNET_EnableDiagnostics_IPC=0",
        "DOTNET_EnableDiagnostics_Profiler=0",
        "Path=/sys/Windows/System32;/sys/Windows;/sys/Windows/System32/Wbem;"
        "/sys/Windows/System32/WindowsPowerShell/v1.0",
        "PATHEXT=.COM;.EXE;.BAT;.CMD",
        "ProgramData=" + p,
        "PSModulePath=/sys/Windows/System32/WindowsPowerShell/v1.0/Modules",
        "shared=override",
        "SystemRoot=/sys/Windows",
        "TEMP=/sys/Windows/Temp",
        "TMP=/sys/Windows/Temp",
        "USERNAME=alice",
        "windir=/sys/Windows",
        "Zeta=last",
    };
    EXPECT_EQ(env.value, expected);
}

TEST(SanitizedEnvironment, FailsWithoutATrustedProgramData) {
    CFakeSystem sys;
    sys.programDataDirectory = sys::TResult<std::string>::Of("rel");
    auto env = SanitizedEnvironmentWithOverrides(sys, "/w", {});
    EXPECT_EQ(
        env.error,
        "resolve trusted ProgramData directory: SHGetFolderPathW returned a non-absolute ProgramData path");
}

}  // namespace
}  // namespace np::broker::test
