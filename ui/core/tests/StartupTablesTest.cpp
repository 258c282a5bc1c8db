// The constants set at process start.
#include <gtest/gtest.h>

#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"

namespace np::ui {
namespace {

TEST(StartupTables, ClipboardFormatsAreRegisteredInOrder) {
    const auto& ids = AutoCadClipboardFormats();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        EXPECT_EQ(ids[i], RegisterClipboardFormatW(kAutoCadClipboardFormatNames[i])) << i;
    }
    EXPECT_EQ(std::wstring(kAutoCadClipboardFormatNames[0]), L"AutoCAD.r15");
    EXPECT_EQ(std::wstring(kAutoCadClipboardFormatNames[7]), L"AutoCAD.r22");
}

TEST(StartupTables, ConstantTexts) {
    EXPECT_EQ(kLineStylePlaceholder, std::wstring(30, L'_'));
    EXPECT_EQ(ConverterAcceptedTypes("CPdfToCadPanel"), L"*.pdf;");
    EXPECT_EQ(ConverterAcceptedTypes("CTZCadToT3Panel"), L"*.dwg;");
    EXPECT_EQ(ConverterAcceptedTypes("CCadFromDxfPanel"), L"*.dxf;");
    EXPECT_EQ(ConverterAcceptedTypes("CCadToPdfPanel"), L"*.dwg;*.dxf;");
    EXPECT_EQ(ConverterAcceptedTypes("CPVMainFrame"), L"");
    EXPECT_EQ(kRootMarker, L"%%Root%%");
    EXPECT_EQ(kWebEngineHost, L"cef\\CefView.exe");
    EXPECT_EQ(kWebEngineArchiveUrl.rfind(L"https://", 0), 0u) << "the engine is fetched over TLS";
    EXPECT_TRUE(OperatingSystemName().empty());
}

}  // namespace
}  // namespace np::ui
