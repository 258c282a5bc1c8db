// The clipboard drawing record reader and the default selection mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "app/PVConfigMgr.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/Backend.h"
#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"
#include "view/tools/ClipboardDwgRecord.h"

namespace {

// Index into the eight formats "AutoCAD.r15" .. "AutoCAD.r22".
enum Fmt { r15, r16, r17, r18, r19, r20, r21, r22 };

// The fill byte names the format it stands for, 0x21 for r21 for example, so the bytes in the
// record show which block was read.
struct TPut {
    Fmt format;
    std::size_t size;
    std::uint8_t fill;
};

class ClipboardDwgRecordTest : public testing::Test {
protected:
    void SetUp() override {
        // The clipboard outlives a single test, so it is emptied here; a block left by the test
        // before would otherwise be found by the "nothing there" case.
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }

    // Puts blocks of the given sizes on the clipboard, each filled with its byte.
    static void Put(const std::vector<TPut>& items) {
        // All blocks go in under one opening and after one emptying, so several formats lie on the
        // clipboard together and the reader has to choose.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        for (const TPut& item : items) {
            // SetClipboardData needs a movable block and takes ownership of it when it succeeds,
            // so the block is unlocked before the call and not freed here.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, item.size);
            std::memset(GlobalLock(block), item.fill, item.size);
            GlobalUnlock(block);
            ASSERT_TRUE(SetClipboardData(np::ui::AutoCadClipboardFormats()[item.format], block));
        }
        CloseClipboard();
    }
};

}  // namespace

TEST_F(ClipboardDwgRecordTest, TakesTheNewestLongFormAndFallsBackToShortFormsOnlyWithoutLongOnes) {
    struct Case {
        const char* what;
        std::vector<TPut> put;
        bool read;
        int flag;
        std::uint8_t longByte;
        std::uint8_t shortByte;
    };
    // A present long form decides alone: r22 with 1000 bytes is refused for its size, and the good
    // r15 behind it is not tried. Sizes must match exactly, 592 for r15 and r16 and 1120 for r17
    // and later, so 591 is refused as well.
    const Case cases[] = {
        {"nothing there", {}, false, 0, 0, 0},
        {"wrong-sized r22 hides a good r15", {{r22, 1000, 0x22}, {r15, 592, 0x15}}, false, 0, 0, 0},
        {"r16 alone", {{r16, 592, 0x16}}, true, 1, 0, 0x16},
        {"r15 before r16", {{r16, 592, 0x16}, {r15, 592, 0x15}}, true, 1, 0, 0x15},
        {"r21 wins over r17", {{r17, 1120, 0x17}, {r21, 1120, 0x21}}, true, 0, 0x21, 0},
        {"long form wins over short", {{r15, 592, 0x15}, {r18, 1120, 0x18}}, true, 0, 0x18, 0},
        {"short record of the wrong size", {{r15, 591, 0x15}}, false, 0, 0, 0},
        {"long record of the short size", {{r20, 592, 0x20}}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Put(c.put);
        auto record = ReadClipboardDwgRecord();
        ASSERT_EQ(record != nullptr, c.read) << c.what;
        if (!record) {
            continue;
        }
        EXPECT_EQ(record->ShortFormFlag(), c.flag) << c.what;
        // The first and last byte of each part are checked: the short form fills 0 to 591, the
        // long form the 1120 bytes from 592 to 1711. The part that was not read stays zero.
        EXPECT_EQ(record->bytes[0], c.shortByte) << c.what;
        EXPECT_EQ(record->bytes[591], c.shortByte) << c.what;
        EXPECT_EQ(record->bytes[592], c.longByte) << c.what;
        EXPECT_EQ(record->bytes[1711], c.longByte) << c.what;
        EXPECT_EQ(record->bytes[1716], 0) << c.what << ": the tail stays zero";
    }
}

TEST_F(ClipboardDwgRecordTest, ClipboardHeldByAnotherThreadReadsNothingAndTheReaderLeavesItClosed) {
    Put({{r16, 592, 0x41}});
    std::promise<void> opened;
    std::promise<void> release;
    std::thread holder([&] {
        OpenClipboard(nullptr);
        opened.set_value();
        release.get_future().wait();
        CloseClipboard();
    });
    // Waiting here makes sure the other thread really holds the clipboard before the read; joining
    // it further down makes sure it has closed it before the next one.
    opened.get_future().wait();
    EXPECT_EQ(ReadClipboardDwgRecord(), nullptr) << "another program holds the clipboard";
    release.set_value();
    holder.join();
    ASSERT_NE(ReadClipboardDwgRecord(), nullptr);
    // A second thread asks, because the reading thread might be let in again even if its own
    // opening were still in effect.
    std::thread other([] {
        EXPECT_TRUE(OpenClipboard(nullptr)) << "the reader closed it again";
        CloseClipboard();
    });
    other.join();
}

TEST_F(ClipboardDwgRecordTest, PathsStopAtTheirFieldWhenTheRecordHasNoTerminatingZero) {
    // A foreign record filled to the brim: the path ends at its field, not in the next record.
    Put({{r16, 592, 'A'}});
    auto shortRecord = ReadClipboardDwgRecord();
    ASSERT_NE(shortRecord, nullptr);
    EXPECT_EQ(shortRecord->ShortFormPath(), std::string(592, 'A'));
    EXPECT_EQ(shortRecord->LongFormPath(), u"");

    Put({{r19, 1120, 0x41}});
    auto longRecord = ReadClipboardDwgRecord();
    ASSERT_NE(longRecord, nullptr);
    // Two bytes of 0x41 make one unit 0x4141. The path field holds 260 units, or 520 of the
    // record's 1120 bytes, so reading stops there although the fill goes on.
    EXPECT_EQ(longRecord->LongFormPath(), std::u16string(260, u'\x4141'));
    EXPECT_EQ(longRecord->ShortFormPath(), "");

    // A proper record: the path up to its zero, in UTF-16 little-endian.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // GHND gives a zeroed block, so the path ends in a zero without one being written.
    HGLOBAL block = GlobalAlloc(GHND, 1120);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
    const std::u16string path = u"C:\\临时\\a.dwg";
    for (std::size_t i = 0; i < path.size(); ++i) {
        p[2 * i] = std::uint8_t(path[i] & 0xFF);
        p[2 * i + 1] = std::uint8_t(path[i] >> 8);
    }
    p[600] = 0x7F;  // later fields of the record are not part of the path
    GlobalUnlock(block);
    SetClipboardData(np::ui::AutoCadClipboardFormats()[r22], block);
    CloseClipboard();
    auto named = ReadClipboardDwgRecord();
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->LongFormPath(), path);
    EXPECT_FALSE(named->IsShortForm());
}

TEST_F(ClipboardDwgRecordTest, StoredSelectionModeOutsideTheRangeIsResetAndWrittenBack) {
    // A random folder stands in for the home directory, and the variables are set before the
    // configuration path is asked for, so the user's own settings are not touched.
    const std::string home =
        (std::filesystem::temp_directory_path() / ("np-selmode-" + std::to_string(std::random_device{}())))
            .string();
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    const std::wstring path = CPVConfigMgr::GetFilePath();
    for (int stored : {0, 1, 2, 3}) {
        config->selentitymode = stored;
        EXPECT_EQ(GetDefaultSelectMode(), stored);
    }
    // A value outside the range comes from the file (a hand edit); the manager saves only what changed
    // since it read the file, so the bad value is read from there.
    for (int stored : {7, -1, 4}) {
        CConfigMgrBase::WriteInt(path, L"selentitymode", stored);
        config->Load();
        // Checks that loading passes the bad value through unchanged; only then does the reset to
        // 0 prove anything about GetDefaultSelectMode.
        ASSERT_EQ(config->selentitymode, stored);
        EXPECT_EQ(GetDefaultSelectMode(), 0) << stored;
        EXPECT_EQ(config->selentitymode, 0) << stored;
        // The fallback 99 differs from the expected 0, so a missing entry cannot pass for a saved
        // one.
        EXPECT_EQ(CConfigMgrBase::ReadInt(path, L"selentitymode", 99), 0) << stored << ": saved";
    }
    std::filesystem::remove_all(home);
}
