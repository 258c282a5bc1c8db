// Settings files: typed key access, the viewer, converter, compare and file-association tables with
// their load defaults and corrections, and the file monitor's ignore list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "app/ConfigMgrBase.h"
#include "app/ConverterConfigMgrs.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

class ConfigMgrTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
    }

    // The file's text with line ends as "\n".
    std::string ReadLines(const std::filesystem::path& p) {
        std::string text = ReadText(p);
        std::erase(text, '\r');
        return text;
    }

    static std::filesystem::path Native(const std::wstring& path) { return np::ResolvePath(path); }

    // Writes the file as a person with a text editor would.
    static void WriteIni(const std::wstring& path, const std::string& text) {
        std::filesystem::create_directories(Native(path).parent_path());
        std::ofstream(Native(path), std::ios::binary) << text;
    }
};

TEST_F(ConfigMgrTest, TypedValuesKeepTheirFileForms) {
    const std::wstring path = GetUserDataPath(L"typed.ini");
    CConfigMgrBase::WriteFloat(path, L"f", 0.126f);
    CConfigMgrBase::WriteFloat(path, L"hundred", 100.0f);
    CConfigMgrBase::WriteInt(path, L"neg", -1);
    CConfigMgrBase::WriteString(path, L"long", std::wstring(300, L'x'));
    const std::string text = ReadText(Native(path));
    EXPECT_NE(text.find("[NorvoPlanora]"), std::string::npos);
    EXPECT_NE(text.find("f=0.13"), std::string::npos) << text;
    EXPECT_NE(text.find("hundred=100.00"), std::string::npos) << text;
    EXPECT_NE(text.find("neg=-1"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(CConfigMgrBase::ReadFloat(path, L"f", 9.0f), 0.13f);
    EXPECT_EQ(CConfigMgrBase::ReadInt(path, L"neg", 7), -1);
    EXPECT_EQ(CConfigMgrBase::ReadString(path, L"long"), std::wstring(259, L'x'));
}

TEST_F(ConfigMgrTest, DamagedValuesReadAsZeroAndMissingOnesAsDefault) {
    const std::wstring path = GetUserDataPath(L"damaged.ini");
    WriteIni(path, "[NorvoPlanora]\nword=abc\nempty=\nlead=  2.5xyz\n");
    struct Case {
        const wchar_t* key;
        int intValue;
        float floatValue;
    };
    const Case cases[] = {
        {L"word", 0, 0.0f},     // no digits: zero, never the default
        {L"empty", 0, 42.0f},   // empty float: the default
        {L"lead", 2, 2.5f},     // longest number prefix
        {L"absent", 7, 42.0f},  // missing key: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::wcslen(c.key)));
        EXPECT_EQ(CConfigMgrBase::ReadInt(path, c.key, std::wstring(c.key) == L"absent" ? 7 : 0), c.intValue);
        EXPECT_FLOAT_EQ(CConfigMgrBase::ReadFloat(path, c.key, 42.0f), c.floatValue);
    }
}

TEST_F(ConfigMgrTest, FirstWriteCreatesFolderChainUnderChineseHome) {
    const std::string home = (m_dir / "用户 主目录").string();
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const std::wstring path = GetUserDataPath(L"pccConfig.ini");
    std::filesystem::remove_all(Native(path).parent_path());
    CPCConfigMgr writer;
    writer.topdfdstpath = L"D:\\图纸\\输出";
    writer.Save();
    ASSERT_TRUE(std::filesystem::exists(Native(path)));
    EXPECT_NE(Native(path).string().find("用户 主目录"), std::string::npos);
    CPCConfigMgr reader;
    reader.Load();
    EXPECT_EQ(reader.topdfdstpath, L"D:\\图纸\\输出");
    EXPECT_TRUE(reader.toimgdstpath.empty());
}

TEST_F(ConfigMgrTest, ViewerLoadOfMissingFileGivesLoadDefaults) {
    CPVConfigMgr fresh;
    // Keys whose never-loaded value differs from what a load of a missing key gives.
    EXPECT_EQ(fresh.imgfileextfortoimg, L"jpg");
    EXPECT_EQ(fresh.ismpleachsegdim, 0);
    EXPECT_EQ(fresh.printcolortype, 0);
    EXPECT_EQ(fresh.isportraitofpaper, 1);

    CPVConfigMgr loaded;
    std::filesystem::remove(Native(CPVConfigMgr::GetFilePath()));
    EXPECT_EQ(loaded.Load(), 1);
    EXPECT_TRUE(loaded.imgfileextfortoimg.empty());
    EXPECT_EQ(loaded.ismpleachsegdim, 1);
    EXPECT_EQ(loaded.printcolortype, 4);
    EXPECT_EQ(loaded.lineclrfortopdf, 2);
    EXPECT_EQ(loaded.isportraitofpaper, 0);
    EXPECT_EQ(loaded.isportraitfortopdf, 0);
    EXPECT_EQ(loaded.isautotextfontheight, 1);
    EXPECT_EQ(loaded.cloudlinetype, -1);
    EXPECT_EQ(loaded.hatchcntransp, 100);
    EXPECT_FLOAT_EQ(loaded.denominatorforcstmscale, 300.0f);
    EXPECT_EQ(loaded.m_settingData.odavdname, L"WinOpenGL.txv");
    EXPECT_EQ(loaded.m_settingData.measurelineclr, 0x00FF00);
    EXPECT_EQ(loaded.m_settingData.backupmaxcount, 20);
    EXPECT_EQ(loaded.m_settingData.backuppath, CPVConfigMgr::GetDefaultBackupFolder());
    EXPECT_TRUE(std::filesystem::is_directory(Native(loaded.m_settingData.backuppath)));
    EXPECT_EQ(loaded.openifinitialdir, GetDocumentsPath(nullptr));
}

TEST_F(ConfigMgrTest, ViewerLoadCorrectsHandEditedValues) {
    struct Case {
        const char* line;
        std::wstring (*get)(const CPVConfigMgr&);
        std::wstring expected;
    };
    const Case cases[] = {
        {"odavdname=winopengl.txv", [](const CPVConfigMgr& m) { return m.m_settingData.odavdname; },
         L"WinOpenGL.txv"},
        {"odavdname=Evil.txv", [](const CPVConfigMgr& m) { return m.m_settingData.odavdname; },
         L"WinOpenGL.txv"},
        {"odavdname=WinDirectX.txv", [](const CPVConfigMgr& m) { return m.m_settingData.odavdname; },
         L"WinDirectX.txv"},
        {"measurelineclrindex=256",
         [](const CPVConfigMgr& m) { return std::to_wstring(m.m_settingData.measurelineclrindex); }, L"0"},
        {"measurelineclrindex=-1",
         [](const CPVConfigMgr& m) { return std::to_wstring(m.m_settingData.measurelineclrindex); }, L"0"},
        {"measuretextclrindex=255",
         [](const CPVConfigMgr& m) { return std::to_wstring(m.m_settingData.measuretextclrindex); }, L"255"},
        {"measureareamode=3", [](const CPVConfigMgr& m) { return std::to_wstring(m.measureareamode); }, L"0"},
        {"measureperimetermode=-1",
         [](const CPVConfigMgr& m) { return std::to_wstring(m.measureperimetermode); }, L"0"},
        {"measureareamode=2", [](const CPVConfigMgr& m) { return std::to_wstring(m.measureareamode); }, L"2"},
        {"backuppath=/gone/folder", [](const CPVConfigMgr& m) { return m.m_settingData.backuppath; },
         L"/gone/folder"},
        {"maxmainwnd=5", [](const CPVConfigMgr& m) { return std::to_wstring(m.maxmainwnd); }, L"1"},
        {"measuretextsize=big",
         [](const CPVConfigMgr& m) { return std::to_wstring(m.m_settingData.measuretextsize); }, L"0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteIni(CPVConfigMgr::GetFilePath(), std::string("[NorvoPlanora]\n") + c.line + "\n");
        CPVConfigMgr mgr;
        mgr.Load();
        EXPECT_EQ(c.get(mgr), c.expected);
    }
}

TEST_F(ConfigMgrTest, ViewerLoadOfGarbageFileGivesLoadDefaults) {
    std::string junk;
    for (int i = 0; i < 4096; ++i) {
        junk += static_cast<char>((i * 131 + 7) & 0xFF);
    }
    junk += "\n[NorvoPlanora\nmeasurescalenum=5\n=\n[]\n";
    WriteIni(CPVConfigMgr::GetFilePath(), junk);
    CPVConfigMgr mgr;
    EXPECT_EQ(mgr.Load(), 1);
    EXPECT_EQ(mgr.m_settingData.measurescalenum, 1000);
    EXPECT_EQ(mgr.m_settingData.odavdname, L"WinOpenGL.txv");
    EXPECT_EQ(mgr.hatchcntransp, 100);
    EXPECT_TRUE(mgr.imgfileextfortoimg.empty());
    // The next save of a change puts the value where a load finds it.
    mgr.m_settingData.measurescalenum = 250;
    mgr.Save();
    CPVConfigMgr back;
    back.Load();
    EXPECT_EQ(back.m_settingData.measurescalenum, 250);
    EXPECT_NE(ReadLines(Native(CPVConfigMgr::GetFilePath())).find("[NorvoPlanora]\nmeasurescalenum=250\n"),
              std::string::npos);
}

TEST_F(ConfigMgrTest, ViewerSaveWritesTheChangedKeysWithTheirDigits) {
    CPVConfigMgr mgr;
    mgr.m_settingData.measurearrowheadsize = 12.345f;
    mgr.lastusedprintname = L"打印机 A";
    mgr.isshowgrip = 9;
    mgr.xrefwndheight = 480;
    auto data = mgr.GetSettingData();
    data->backupmaxday = 30;
    mgr.SetSettingData(data);
    // Handing the record over writes nothing until Save.
    EXPECT_FALSE(std::filesystem::exists(Native(CPVConfigMgr::GetFilePath())));
    mgr.Save();

    // Only what changed, in table order; a real with all its digits, 100 with two decimals.
    EXPECT_EQ(ReadLines(Native(CPVConfigMgr::GetFilePath())),
              "[NorvoPlanora]\nmeasurearrowheadsize=12.345\nbackupmaxday=30\nisshowgrip=1\n"
              "lastusedprintname=打印机 A\nxrefwndheight=480\n");
    mgr.m_settingData.measurearrowheadsize = 100.0f;
    mgr.Save();
    EXPECT_NE(ReadLines(Native(CPVConfigMgr::GetFilePath())).find("measurearrowheadsize=100.00\n"),
              std::string::npos);

    CPVConfigMgr back;
    back.Load();
    EXPECT_FLOAT_EQ(back.m_settingData.measurearrowheadsize, 100.0f);
    EXPECT_EQ(back.lastusedprintname, L"打印机 A");
    EXPECT_EQ(back.isshowgrip, 1);
    EXPECT_EQ(back.xrefwndheight, 480);
    EXPECT_EQ(back.m_settingData.backupmaxday, 30);
    EXPECT_TRUE(back.imgfileextfortoimg.empty()) << "a key never written loads as absent";
}

TEST_F(ConfigMgrTest, RealsKeepEveryDigitTheyNeedAndAtLeastTwoDecimals) {
    struct Case {
        float value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0.125f, L"0.125"}, {100.0f, L"100.00"}, {0.5f, L"0.50"}, {-2.25f, L"-2.25"},
        {0.0123456f, L"0.0123456"}, {1e-7f, L"0.0000001"}, {3.0e6f, L"3000000.00"},
    };
    for (const Case& c : cases) {
        const std::wstring text = CConfigMgrBase::FormatFloatText(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(CConfigMgrBase::ParseFloatText(text, 9.0f), c.value) << "reads back the same";
    }
}

TEST_F(ConfigMgrTest, ASaveOfOneChangedKeyLeavesEveryOtherByteAsItWas) {
    // Written by hand and by an older program: a folder longer than any fixed buffer, a real with three
    // decimals, comments, a line in the ANSI code page (GBK) and spacing of its own.
    const std::string longPath = [] {
        std::string p = "D:\\";
        while (p.size() < 1000) {
            p += "设计图纸\\";
        }
        return p;
    }();
    const std::wstring longWide = Utf8ToWide(longPath);
    ASSERT_GE(longWide.size(), 350u);
    const std::string before = "; 用户设置\r\n"
                               "[NorvoPlanora]\r\n"
                               "dstpathfortopdf=" + longPath + "\r\n"
                               "measuretextsize=0.125\r\n"
                               "  ; a comment inside\r\n"
                               "lastusedprintname=\xB4\xF2\xD3\xA1\xBB\xFA\r\n"
                               "  textfontheight =  2.5 \r\n"
                               "xrefwndheight=480\r\n"
                               "[other]\r\n"
                               "kept=1\r\n";
    const std::wstring path = CPVConfigMgr::GetFilePath();
    WriteIni(path, before);
    CPVConfigMgr mgr;
    mgr.Load();
    EXPECT_EQ(mgr.dstpathfortopdf, longWide) << "read whole";
    EXPECT_FLOAT_EQ(mgr.m_settingData.measuretextsize, 0.125f);
    EXPECT_EQ(mgr.lastusedprintname, L"打印机");
    EXPECT_FLOAT_EQ(mgr.textfontheight, 2.5f);

    // Nothing changed: the save leaves the file alone.
    mgr.Save();
    EXPECT_EQ(ReadText(Native(path)), before);

    mgr.xrefwndheight = 600;
    mgr.Save();
    std::string expected = before;
    expected.replace(expected.find("xrefwndheight=480"), 17, "xrefwndheight=600");
    EXPECT_EQ(ReadText(Native(path)), expected);

    // A changed value that holds characters the ANSI lines' code page lacks keeps them.
    mgr.textfontname = L"字体\U0001F600";
    mgr.Save();
    CPVConfigMgr back;
    back.Load();
    EXPECT_EQ(back.textfontname, L"字体\U0001F600");
    EXPECT_EQ(back.dstpathfortopdf, longWide);
    EXPECT_EQ(back.lastusedprintname, L"打印机");
    EXPECT_EQ(back.xrefwndheight, 600);
}

TEST_F(ConfigMgrTest, ASaveKeepsWhatAnotherInstanceWroteToOtherKeys) {
    CPVConfigMgr first;
    first.Load();
    CPVConfigMgr second;
    second.Load();
    first.layerwndwidth = 640;
    first.Save();
    second.xrefwndwidth = 320;
    second.Save();
    CPVConfigMgr back;
    back.Load();
    EXPECT_EQ(back.layerwndwidth, 640) << "the second save wrote only its own change";
    EXPECT_EQ(back.xrefwndwidth, 320);
}

TEST_F(ConfigMgrTest, ConverterFoldersAreStoredAndReadWhole) {
    CPCConfigMgr writer;
    writer.cvtfmtdstpath = std::wstring(300, L'长');
    writer.Save();
    CPCConfigMgr reader;
    reader.Load();
    EXPECT_EQ(reader.cvtfmtdstpath, std::wstring(300, L'长'));
    EXPECT_EQ(ReadLines(Native(CPCConfigMgr::GetFilePath())),
              "[NorvoPlanora]\ncvtfmtdstpath=" + WideToUtf8(std::wstring(300, L'长')) + "\n");
}

TEST_F(ConfigMgrTest, CompareColoursAreUnsetOnlyAfterLoad) {
    CPCPConfigMgr fresh;
    EXPECT_EQ(fresh.cad1color, 0);
    CPCPConfigMgr loaded;
    loaded.Load();
    EXPECT_EQ(loaded.cad1color, -1);
    EXPECT_EQ(loaded.cad2color, -1);
    EXPECT_EQ(loaded.samecolor, -1);
    EXPECT_EQ(loaded.maxmainwnd, 1);
    loaded.maxmainwnd = 0;
    loaded.Save();
    loaded.maxmainwnd = 3;
    loaded.cad2color = 0x0000FF;
    loaded.Save();
    const std::string text = ReadLines(Native(CPCPConfigMgr::GetFilePath()));
    EXPECT_NE(text.find("maxmainwnd=1\n"), std::string::npos);
    CPCPConfigMgr back;
    back.Load();
    EXPECT_EQ(back.cad2color, 0x0000FF);
}

TEST_F(ConfigMgrTest, FileAssociationRulesAndList) {
    const std::wstring path = CFileAssocAppCfgMgr::GetFilePath();
    WriteIni(path, "[app]\napplist=ALPHA;;BETA\n[rule]\nALPHA=1\nBETA=2\n[optrec]\nALPHA=seen twice\n");
    CFileAssocAppCfgMgr mgr;
    EXPECT_EQ(mgr.GetAppRule(L"alpha"), 1);
    EXPECT_EQ(mgr.GetAppRule(L"beta"), -1);
    EXPECT_EQ(mgr.GetAppRule(L"gamma"), -1);
    EXPECT_EQ(mgr.GetAppOptRecord(L"Alpha"), L"seen twice");

    std::vector<std::wstring> apps{L"untouched"};
    mgr.GetAppList(apps);
    EXPECT_EQ(apps, (std::vector<std::wstring>{L"ALPHA", L"", L"BETA"}));

    mgr.SetAppRule(L"beta", false);
    mgr.SetAppRule(L"gamma", true);
    mgr.GetAppList(apps);
    EXPECT_EQ(apps, (std::vector<std::wstring>{L"ALPHA", L"", L"BETA", L"GAMMA"}));
    EXPECT_EQ(mgr.GetAppRule(L"BETA"), 0);
    EXPECT_EQ(mgr.GetAppRule(L"Gamma"), 1);

    // An empty list text leaves the caller's vector alone.
    std::filesystem::remove(Native(path));
    std::vector<std::wstring> kept{L"x"};
    mgr.GetAppList(kept);
    EXPECT_EQ(kept, std::vector<std::wstring>{L"x"});
}

TEST_F(ConfigMgrTest, LongApplicationListSurvivesARuleChange) {
    std::wstring list;
    std::vector<std::wstring> expected;
    for (int n = 0; n < 40; ++n) {
        expected.push_back(L"PROGRAM_NUMBER_" + std::to_wstring(n));
        list += (n ? L";" : L"") + expected.back();
    }
    ASSERT_GT(list.size(), 259u);
    CConfigMgrBase::WriteSectionString(CFileAssocAppCfgMgr::GetFilePath(), L"app", L"applist", list);
    CFileAssocAppCfgMgr mgr;
    mgr.SetAppRule(L"new_one", true);
    expected.push_back(L"NEW_ONE");
    std::vector<std::wstring> apps;
    mgr.GetAppList(apps);
    EXPECT_EQ(apps, expected);
}

TEST_F(ConfigMgrTest, FileIdsFollowUpperCasedPath) {
    const std::string upper = WideToUtf8(L"C:\\图纸\\A.DWG");
    EXPECT_EQ(CFileMonitorCfgMgr::MakeFileId(L"c:\\图纸\\a.dwg"),
              Utf8ToWide(GetDataMd5Hex(upper.data(), upper.size())));
    EXPECT_EQ(CFileMonitorCfgMgr::MakeFileId(L"C:\\X\\a.dwg"),
              CFileMonitorCfgMgr::MakeFileId(L"c:\\x\\A.dwg"));
    EXPECT_NE(CFileMonitorCfgMgr::MakeFileId(L"C:/X/a.dwg"), CFileMonitorCfgMgr::MakeFileId(L"C:\\X\\a.dwg"));
    EXPECT_EQ(CFileMonitorCfgMgr::MakeFileId(L"x").size(), 32u);
}

TEST_F(ConfigMgrTest, IgnoreListLoadsOnlyNonEmptyStrings) {
    struct Case {
        const char* json;
        size_t count;
    };
    const Case cases[] = {
        {R"({"icfIDs":["a",1,"","b",null,"a"]})", 3},
        {R"({"icfIDs":"a"})", 0},
        {"not json at all", 0},
        {R"([1,2])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        WriteIni(CFileMonitorCfgMgr::GetListFilePath(), c.json);
        CFileMonitorCfgMgr mgr;
        EXPECT_EQ(mgr.GetIds().size(), c.count);
    }
}

TEST_F(ConfigMgrTest, IgnoreListKeepsAtMostItsLimitByDroppingOldest) {
    std::filesystem::remove(Native(CFileMonitorCfgMgr::GetListFilePath()));
    CFileMonitorCfgMgr mgr;
    ASSERT_TRUE(mgr.HasEvent());
    for (size_t n = 0; n < CFileMonitorCfgMgr::kMaxIds; ++n) {
        mgr.AddIgnoredFile(L"/d/" + std::to_wstring(n) + L".dwg");
    }
    const std::wstring oldest = CFileMonitorCfgMgr::MakeFileId(L"/d/0.dwg");
    ASSERT_EQ(mgr.GetIds().front(), oldest);
    mgr.AddIgnoredFile(L"/d/new.dwg");
    auto ids = mgr.GetIds();
    EXPECT_EQ(ids.size(), CFileMonitorCfgMgr::kMaxIds);
    EXPECT_EQ(ids.back(), CFileMonitorCfgMgr::MakeFileId(L"/d/new.dwg"));
    // Already listed: the oldest still goes, nothing is added.
    mgr.AddIgnoredFile(L"/D/NEW.DWG");
    EXPECT_EQ(mgr.GetIds().size(), CFileMonitorCfgMgr::kMaxIds - 1);

    Json::Value root;
    ASSERT_TRUE(LoadJsonFile(CFileMonitorCfgMgr::GetListFilePath(), root));
    ASSERT_TRUE(root["icfIDs"].isArray());
    EXPECT_EQ(root["icfIDs"].size(), CFileMonitorCfgMgr::kMaxIds - 1);
    EXPECT_EQ(root["icfIDs"][root["icfIDs"].size() - 1].asString(), WideToUtf8(ids.back()));
}

TEST_F(ConfigMgrTest, IgnoreListTakesAddsFromSeveralThreads) {
    std::filesystem::remove(Native(CFileMonitorCfgMgr::GetListFilePath()));
    CFileMonitorCfgMgr mgr;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&mgr, t] {
            for (int n = 0; n < 25; ++n) {
                mgr.AddIgnoredFile(L"/t" + std::to_wstring(t) + L"/" + std::to_wstring(n) + L".dwg");
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(mgr.GetIds().size(), 100u);
    Json::Value root;
    ASSERT_TRUE(LoadJsonFile(CFileMonitorCfgMgr::GetListFilePath(), root));
    EXPECT_EQ(root["icfIDs"].size(), 100u);
}

TEST_F(ConfigMgrTest, OversizedIgnoreListStaysAtItsSize) {
    Json::Value root(Json::objectValue);
    root["icfIDs"] = Json::Value(Json::arrayValue);
    for (int n = 0; n < 600; ++n) {
        root["icfIDs"].append("id" + std::to_string(n));
    }
    ASSERT_TRUE(SaveJsonFile(CFileMonitorCfgMgr::GetListFilePath(), root));
    CFileMonitorCfgMgr mgr;
    ASSERT_EQ(mgr.GetIds().size(), 600u);
    mgr.AddIgnoredFile(L"/d/x.dwg");
    const auto ids = mgr.GetIds();
    EXPECT_EQ(ids.size(), 600u);
    EXPECT_EQ(ids.front(), L"id1");
}

TEST_F(ConfigMgrTest, MonitorSwitchDefaultsToOn) {
    EXPECT_EQ(CConfigMgrBase::ReadInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 1), 1);
    CConfigMgrBase::WriteInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 0);
    EXPECT_EQ(CConfigMgrBase::ReadInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 1), 0);
}

}  // namespace
