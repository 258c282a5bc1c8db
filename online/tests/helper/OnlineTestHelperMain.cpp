// A program of its own for the tests: "machineid" prints the computed identifier; "deviceid" prints
// the machine identifier as the shell keeps it, as signed requests send it and as usage reports
// send it, one line each; "wait" runs until its
// standard input closes; "crash" installs the crash
// handler and faults (with a second thread parked, so the dump holds two threads); started again
// with "/ud=<dump>", it uploads the dump to the web API named by NP_TEST_API_BASE.

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <json/value.h>

#include "app/DeviceInfo.h"
#include "app/MachineId.h"
#include "app/ServiceCommands.h"
#include "app/Startup.h"
#include "app/StringHelpers.h"
#include "online/CrashHelper.h"
#include "online/DataReporter.h"
#include "online/DumpFile.h"
#include "online/OnlineSettings.h"
#include "online/UploadDumpMgr.h"
#include "platform/core/Path.h"

namespace {

std::string SelfPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

// A real access violation, kept out of the sanitizers' checks so that the signal is what ends us.
__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
}

int Crash(const std::string& how) {
    if (FAILED(InstallProgramCrashHandler(np::WidePath(SelfPath())))) {
        return 3;
    }
    CCrashHelper& helper = GetCrashHelper();
    if (how == "nolaunch") {
        helper.SetLaunchFlag(false);
    }
    if (how == "nodump") {
        helper.SetWriteDumpFlag(false);
    }
    std::mutex lock;
    std::condition_variable parked;
    bool ready = false;
    std::thread worker([&] {
        std::unique_lock guard(lock);
        ready = true;
        parked.notify_all();
        parked.wait(guard, [] { return false; });
    });
    {
        std::unique_lock guard(lock);
        parked.wait(guard, [&] { return ready; });
    }
    WriteThroughNull();
    worker.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "machineid") == 0) {
        std::printf("%s\n", WideToUtf8(ComputeMachineId()).c_str());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "deviceid") == 0) {
        Json::Value ext(Json::objectValue);
        AddDeviceInfo(ext);
        TReportFields fields;
        CDataReporterY::Instance().AddCommonFields(fields);
        std::printf("%s\n%s\n%s\n", WideToUtf8(GetMachineId()).c_str(), ext["device_id"].asString().c_str(),
                    fields["device_id"].c_str());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) {
        // Runs until its standard input closes.
        char c = 0;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "crash") == 0) {
        return Crash(argv[2]);
    }
    if (const char* base = std::getenv("NP_TEST_API_BASE")) {
        const std::wstring host = Utf8ToWide(base);
        SetOnlineUrlDef(std::make_shared<CQJProductUrlDef>(TUrlHosts{host, host, host, host, host}));
    }
    RegisterUsageReporter();
    RegisterDumpUploader();
    const std::wstring cmdLine = JoinCommandLine(argc, argv);
    return HandleDumpUploadSwitch(cmdLine) ? 0 : 4;
}
