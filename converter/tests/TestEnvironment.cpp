// The converter's tests read and write real drawings: the kit is set up once for the whole program, as
// the converter's run sets it up. Usage events go to a recorder of the tests' own: the reporter is made
// by the process's first report, so it is installed before any test runs.
#include <gtest/gtest.h>

#include <mutex>

#include "app/UsageEvents.h"
#include "converter/tests/ConverterTestSupport.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"

namespace np::converter::testing {
namespace {

std::mutex g_eventsLock;
std::vector<std::wstring> g_events;

class CRecordingReporter : public IUsageEventReporter {
public:
    bool QueueEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        std::lock_guard<std::mutex> g(g_eventsLock);
        g_events.push_back(action + L"|" + status + L"|" + text);
        return true;
    }
    bool SendEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        return QueueEvent(action, status, text);
    }
};

class TestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SetUsageEventReporterFactory([] { return std::make_unique<CRecordingReporter>(); });
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TestEnvironment);

}  // namespace

std::vector<std::wstring> TakeReportedEvents() {
    std::lock_guard<std::mutex> g(g_eventsLock);
    std::vector<std::wstring> out;
    out.swap(g_events);
    return out;
}

}  // namespace np::converter::testing
