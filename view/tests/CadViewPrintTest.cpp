// The print job of a view is named after its drawing: the file name without folder and extension.
#include <gtest/gtest.h>

#include "platform/core/Utf8.h"
#include "view/CadView.h"

namespace {

TEST(CadViewPrint, JobIsNamedAfterTheDrawingFile) {
    struct Case {
        const wchar_t* path;
        const wchar_t* job;
    } cases[] = {
        {L"C:\\drawings\\plan.dwg", L"plan"},
        {L"/home/user/drawings/plan.dwg", L"plan"},
        {L"/home/user/site.v2.dxf", L"site.v2"},
        {L"/home/user/.hidden", L".hidden"},
        {L"plan", L"plan"},
        {L"", L""},  // a drawing never saved: the engine names the job after the product
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCadView::PrintJobName(c.path), c.job) << np::Utf8FromWide(c.path);
    }
}

}  // namespace
