/*
 * Formats an event's printf-style text, cuts it to the limit and hands it to one reporter shared
 * by the whole process. The first report made with a factory installed creates that reporter; both
 * report calls then use it, one queuing and one sending, and return its answer.
 */
#include "app/UsageEvents.h"

#include <cstdarg>
#include <mutex>

#include "app/StringHelpers.h"

namespace {

std::mutex g_reporterLock;
UsageEventReporterFactory g_factory;
IUsageEventReporter* g_reporter = nullptr;  // never deleted: reports may come during shutdown

IUsageEventReporter* Reporter() {
    // Two threads making their first report at once still get one reporter.
    std::lock_guard<std::mutex> guard(g_reporterLock);
    // Without a factory the pointer stays null, and the next report tries again.
    if (!g_reporter && g_factory) {
        g_reporter = g_factory().release();
    }
    return g_reporter;
}

std::wstring FormatEventText(const wchar_t* format, va_list args) {
    if (!format) {
        return {};
    }
    std::wstring text = FormatWV(format, args);
    // A text of 5000 characters keeps its first 4095.
    if (text.size() > kMaxEventTextChars) {
        text.resize(kMaxEventTextChars);
    }
    return text;
}

}  // namespace

void SetUsageEventReporterFactory(UsageEventReporterFactory factory) {
    std::lock_guard<std::mutex> guard(g_reporterLock);
    g_factory = std::move(factory);
}

bool ReportEvent(const wchar_t* action, const wchar_t* status, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatEventText(format, args);
    va_end(args);
    IUsageEventReporter* reporter = Reporter();
    return reporter && reporter->QueueEvent(action ? action : L"", status ? status : L"", text);
}

bool ReportEventSync(const wchar_t* action, const wchar_t* status, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatEventText(format, args);
    va_end(args);
    IUsageEventReporter* reporter = Reporter();
    // The lock is released by now, so a slow delivery does not keep other threads waiting in
    // Reporter().
    return reporter && reporter->SendEvent(action ? action : L"", status ? status : L"", text);
}
