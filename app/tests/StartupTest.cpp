#include "app/Startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/ProjectBase.h"
#include "app/tests/ShellUiTest.h"
#include "app/tests/TempFolder.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "ui/services/SkinFiles.h"

namespace {

TEST(UiScale, StepsOfTheSystemDpi) {
    const struct {
        int dpi;
        int percent;
    } cases[] = {{72, 100}, {96, 100}, {120, 150}, {144, 150}, {168, 150}, {192, 200}, {240, 200}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeUiScalePercent(c.dpi), c.percent) << c.dpi;
    }
}

TEST(JoinCommandLine, QuotesValuesWithBlanksTheWayTheParserReadsThem) {
    const char* argv[] = {"NorvoPlanora", "--WorkMode=start", "--Sub=to pdf", "/tmp/My Drawings/a.dwg",
                          "plain"};
    EXPECT_EQ(JoinCommandLine(5, argv),
              L"--WorkMode=start --Sub=\"to pdf\" \"/tmp/My Drawings/a.dwg\" plain");
}

TEST(JoinCommandLine, KeepsEveryByteOfANameThatIsNotUtf8) {
    // "一层" in GBK, as names unpacked from Windows archives come.
    const char* argv[] = {"NorvoPlanora", "--Path=/tmp/\xD2\xBB\xB2\xE3 a.dxf", "/tmp/\xD2\xBB\xB2\xE3.dwg"};
    const std::wstring line = JoinCommandLine(3, argv);
    EXPECT_EQ(np::PathBytesFromWide(line), "--Path=\"/tmp/\xD2\xBB\xB2\xE3 a.dxf\" /tmp/\xD2\xBB\xB2\xE3.dwg");
}

TEST(ProjectFactory, NamesOfEachWorkModeAndTheViewerDefault) {
    const struct {
        const wchar_t* cmdLine;
        const wchar_t* windowClass;
        bool hasUI;
        bool singleInstance;
    } cases[] = {
        {L"--WorkMode=start --Project=convert", L"NorvoCadConverter_Cls_Qev", true, true},
        {L"--WorkMode=start --Project=COMPARE", L"NorvoCadCompare_Cls_Qev", true, true},
        {L"--WorkMode=start --Project=ThumImg", L"", false, true},
        {L"--WorkMode=start --Project=nonsense", L"NorvoPlanoraQev_Cls", true, false},
        {L"--WorkMode=start", L"NorvoPlanoraQev_Cls", true,
         false},  // a viewer without a drawing never forwards
    };
    for (const auto& c : cases) {
        const auto project = CreateProject(c.cmdLine);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->GetWindowClass(), c.windowClass);
        EXPECT_EQ(project->HasUI(), c.hasUI);
        EXPECT_EQ(project->IsSingleInstance(), c.singleInstance);
    }
    EXPECT_EQ(GetProjectNames(L"Convert").windowTitle, L"Pictora--转换器");
    EXPECT_TRUE(GetProjectNames(L"Compare").mutexName.empty());
}

using StartupRuns = TempFolderTest;

TEST_F(StartupRuns, TheSkinOpensFromEitherFormAndADamagedPackageIsRefused) {
    const std::filesystem::path built = np::app::testing::BuiltSkinFolder();
    ASSERT_TRUE(std::filesystem::exists(built.string() + ".skn"));
    const std::filesystem::path skin = m_dir / "Skin" / "NorvoPlanoraQev";
    const std::filesystem::path package = skin.string() + ".skn";
    std::filesystem::create_directories(skin.parent_path());
    std::wstring message;
    // Nothing there: a message naming the place.
    EXPECT_FALSE(OpenSkinAt(skin.wstring(), message));
    EXPECT_NE(message.find(L"no skin at"), std::wstring::npos);
    // The folder alone is a skin.
    std::filesystem::copy(built, skin, std::filesystem::copy_options::recursive);
    EXPECT_TRUE(OpenSkinAt(skin.wstring(), message)) << message;
    // A package beside it is used; one of random bytes is refused even though the folder is there.
    std::filesystem::copy_file(built.string() + ".skn", package);
    EXPECT_TRUE(OpenSkinAt(skin.wstring(), message)) << message;
    std::filesystem::remove(package);
    std::string junk(4096, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    std::ofstream(package, std::ios::binary) << junk;
    message.clear();
    EXPECT_FALSE(OpenSkinAt(skin.wstring(), message));
    EXPECT_NE(message.find(L"damaged"), std::wstring::npos);
    // After the retries the intact folder stands in for the damaged package, and the log line says so
    // with the paths as this system writes them.
    const std::wstring windowsStyle = ShownPath(skin.wstring());
    std::wstring asked = windowsStyle;
    std::replace(asked.begin(), asked.end(), L'/', L'\\');
    EXPECT_TRUE(SkinFolderStandsIn(asked, message));
    EXPECT_NE(message.find(L"damaged"), std::wstring::npos) << message;
    EXPECT_NE(message.find(windowsStyle + L" is used"), std::wstring::npos) << message;
    EXPECT_EQ(message.find(L'\\'), std::wstring::npos) << message;
    // Without the folder nothing stands in.
    std::filesystem::remove_all(skin);
    EXPECT_FALSE(SkinFolderStandsIn(skin.wstring(), message));
    GetSkinFileManager()->Source().Open(built.wstring());
}

TEST_F(StartupRuns, ServiceCommandsEndBeforeAnyWorkModeAndUnbuiltModesSaySo) {
    UseTempHome();
    EXPECT_EQ(RunNorvoPlanora(L"", 1), -1);
    EXPECT_EQ(RunNorvoPlanora(L"--WorkMode=inst", 1), 0);
    EXPECT_EQ(RunNorvoPlanora(L"--WorkMode=start --Project=Compare", 1), kWorkModeUnavailable);
    // Whatever failed is named on standard error as the caller wrote it, the debug marker or not.
    const struct {
        const wchar_t* cmdLine;
        const char* line;
    } unbuilt[] = {
        {L"--WorkMode=start --Project=compare", "Work mode [compare] is not part of this build"},
        {L"--WorkMode=start --Project=Thumbimgx",
         "Work mode [Thumbimgx] is not a work mode, and its fallback [View] is not part of this build"},
    };
    for (const auto& c : unbuilt) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunNorvoPlanora(c.cmdLine, 1), kWorkModeUnavailable);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.line), std::string::npos) << c.line;
    }
    int runs = 0;
    // The work mode finds the rich-edit library loaded and its window class there before it runs.
    bool richEditLoaded = false, richEditClass = false;
    RegisterProjectRunner(L"Compare", [&](CProjectBase& project, const std::wstring&, int) {
        richEditLoaded = project.GetRichEditModule() != nullptr;
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        richEditClass = GetClassInfoExW(nullptr, L"RichEdit20W", &info) != FALSE;
        return ++runs, 42;
    });
    // A normal end is 0 whatever the work mode returned.
    EXPECT_EQ(RunNorvoPlanora(L"--WorkMode=start --Project=Compare", 1), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(richEditLoaded);
    EXPECT_TRUE(richEditClass);
    RegisterProjectRunner(L"Compare", nullptr);
}

}  // namespace
