// Usage events reach the installed reporter, made once, with the extra text formatted and cut.
#include "app/UsageEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TEvent {
    std::wstring action;
    std::wstring status;
    std::wstring text;
    bool sync;
};

std::vector<TEvent> g_events;
int g_made = 0;

class RecordingReporter : public IUsageEventReporter {
public:
    bool QueueEvent(const std::wstring& a, const std::wstring& s, const std::wstring& t) override {
        g_events.push_back({a, s, t, false});
        return true;
    }
    bool SendEvent(const std::wstring& a, const std::wstring& s, const std::wstring& t) override {
        g_events.push_back({a, s, t, true});
        return t != L"undeliverable";
    }
};

TEST(UsageEvents, FormattedCutAndHandedToOneReporter) {
    // Before a factory is installed nothing can be reported.
    EXPECT_FALSE(ReportEvent(L"open", L"ok", nullptr));
    SetUsageEventReporterFactory([] {
        ++g_made;
        return std::make_unique<RecordingReporter>();
    });
    EXPECT_TRUE(ReportEvent(L"open", L"ok", L"%s=%d", L"图纸", 5));
    EXPECT_TRUE(ReportEvent(L"convert", L"fail", nullptr));
    const std::wstring longText(5000, L'x');
    EXPECT_TRUE(ReportEvent(L"big", L"ok", L"%s", longText.c_str()));
    EXPECT_TRUE(ReportEventSync(L"exit", L"ok", L"%d", 0));
    EXPECT_FALSE(ReportEventSync(L"exit", L"ok", L"undeliverable"));
    EXPECT_EQ(g_made, 1);
    ASSERT_EQ(g_events.size(), 5u);
    EXPECT_EQ(g_events[0].text, L"图纸=5");
    EXPECT_EQ(g_events[0].action, L"open");
    EXPECT_FALSE(g_events[0].sync);
    EXPECT_TRUE(g_events[1].text.empty());
    EXPECT_EQ(g_events[2].text, std::wstring(kMaxEventTextChars, L'x'));
    EXPECT_TRUE(g_events[3].sync);
    EXPECT_EQ(g_events[3].text, L"0");
}

}  // namespace
