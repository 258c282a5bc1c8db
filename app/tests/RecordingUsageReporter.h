// Usage events recorded in the test process in place of the online reporter: "action/status/text" per
// event. The reporter is made once per process, so whether this one is in use is asked, not assumed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/UsageEvents.h"

namespace np_test {

inline std::vector<std::wstring>& RecordedUsageEvents() {
    static std::vector<std::wstring> events;
    return events;
}

class CRecordingUsageReporter : public IUsageEventReporter {
public:
    bool QueueEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        RecordedUsageEvents().push_back(action + L"/" + status + L"/" + text);
        return true;
    }
    bool SendEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        return QueueEvent(action, status, text);
    }
};

// True when this process's usage events reach RecordedUsageEvents(); false when a test that ran earlier
// in the process made another reporter first.
inline bool UsageEventsRecorded() {
    static const bool recorded = [] {
        SetUsageEventReporterFactory([] { return std::make_unique<CRecordingUsageReporter>(); });
        ReportEvent(L"probe", L"none", L"");
        return !RecordedUsageEvents().empty() && RecordedUsageEvents().back() == L"probe/none/";
    }();
    return recorded;
}

}  // namespace np_test
