#include "app/windows/AsyncFunction.h"

#include <unordered_set>

namespace {

std::unordered_set<const void*>& LiveTasks() {
    static std::unordered_set<const void*> live;
    return live;
}

std::unordered_set<std::uint64_t>& LiveSerials() {
    static std::unordered_set<std::uint64_t> live;
    return live;
}

std::uint64_t g_nextSerial = 1;

void Noop(float) {}

}  // namespace

void AssignCallbackOrNoop(AsyncProgressCallback& target, const AsyncProgressCallback& source) {
    if (source) {
        target = source;
    } else {
        ResetCallbackToNoop(target);
    }
}

void ResetCallbackToNoop(AsyncProgressCallback& target) {
    target = Noop;
}

CAsyncFunctionBase::CAsyncFunctionBase(AsyncOwnerCallback owner)
    : m_owner(std::move(owner)), m_serial(g_nextSerial++) {
    LiveTasks().insert(this);
    LiveSerials().insert(m_serial);
    ResetCallbackToNoop(m_progress);
}

CAsyncFunctionBase::~CAsyncFunctionBase() {
    LiveTasks().erase(this);
    LiveSerials().erase(m_serial);
}

void CAsyncFunctionBase::SetProgressCallback(const AsyncProgressCallback& callback) {
    if (callback) {
        m_progress = callback;
    } else {
        ClearProgressCallback();
    }
}

void CAsyncFunctionBase::ClearProgressCallback() {
    ResetCallbackToNoop(m_progress);
}

bool CAsyncFunctionBase::QueryCancel() {
    return true;
}

void CAsyncFunctionBase::Start() {}

void CAsyncFunctionBase::Stop() {}

bool IsAsyncFunctionAliveBySerial(std::uint64_t serial) {
    return LiveSerials().count(serial) != 0;
}

bool IsAsyncFunctionAlive(const void* task) {
    return task && LiveTasks().count(task) != 0;
}
