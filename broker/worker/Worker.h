// brightwing-worker: argument rules, per-mode dispatch, the elevation request and the native
// cleanup run on the system root.
#pragma once

#include <string>
#include <vector>

#include "platform/system/System.h"

namespace np::broker::worker {

constexpr int kWorkerOk = 0;
constexpr int kWorkerPartial = 2;
constexpr int kWorkerDetected = 10;
constexpr int kWorkerBusy = 11;
constexpr int kWorkerFallbackCompleted = 20;
constexpr int kWorkerInvalidArguments = 64;
constexpr int kWorkerTimeout = 124;
constexpr int kWorkerElevationRequired = 740;

struct TWorkerStreams {
    int stdoutFd = 1;
    int stderrFd = 2;
};

// The configuration built into the worker (the shipped indicator set).
const std::string& BuiltInConfigJson();

int RunWorker(sys::ISystem& system, const std::vector<std::string>& args, const TWorkerStreams& streams);

int WorkerMain(int argc, char** argv);

}  // namespace np::broker::worker
