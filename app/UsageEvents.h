// Usage events: what the user did, handed to the usage-event reporter of the online services. The
// shell cannot depend on that layer, so the online services install a factory for their reporter
// at start-up; the reporter is made by the first report and lives until the process ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

class IUsageEventReporter {
public:
    virtual ~IUsageEventReporter() = default;
    // Queued for sending in the background.
    virtual bool QueueEvent(const std::wstring& action, const std::wstring& status,
                            const std::wstring& text) = 0;
    // Sent before returning; true when delivered.
    virtual bool SendEvent(const std::wstring& action, const std::wstring& status,
                           const std::wstring& text) = 0;
};

using UsageEventReporterFactory = std::function<std::unique_ptr<IUsageEventReporter>()>;
void SetUsageEventReporterFactory(UsageEventReporterFactory factory);

// The extra text is formatted with the Windows printf conventions and cut at 4095 characters.
// False when no reporter could be made.
bool ReportEvent(const wchar_t* action, const wchar_t* status, const wchar_t* format, ...);
bool ReportEventSync(const wchar_t* action, const wchar_t* status, const wchar_t* format, ...);

constexpr size_t kMaxEventTextChars = 4095;
