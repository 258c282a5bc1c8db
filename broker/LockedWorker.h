// Extraction of the embedded worker into a new private folder, verified byte for byte and held
// open while it runs, and the run itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "broker/Payloads.h"
#include "platform/system/System.h"

namespace np::broker {

constexpr const char* kWorkerFileName = "brightwing-worker.exe";
constexpr const char* kWorkerFolderPrefix = ".brightwing-worker-";
constexpr int kWorkerNameTries = 16;

struct TLockedWorker {
    sys::CFileHandle lock;  // read-only handle on the verified file
    std::string path;
    std::string folder;
};

sys::TResult<TLockedWorker> CreateLockedWorker(sys::ISystem& system, const TEmbeddedPayload& worker);

// Created (true), already there (false), or an error.
sys::TResult<bool> CreateWorkerDirectory(sys::ISystem& system, const std::string& path, bool isProtected);

struct TWorkerRun {
    std::uint32_t exitCode = 0;
    std::string stdoutTail;
    std::string error;
};

// Extracts, runs with `args` and the sanitized environment, forwards the child's streams to
// `stdoutFd`/`stderrFd` and removes the worker again on every way out.
TWorkerRun RunWorker(sys::ISystem& system, const TEmbeddedPayload& worker,
                     const std::vector<std::string>& args, int stdoutFd, int stderrFd);

}  // namespace np::broker
