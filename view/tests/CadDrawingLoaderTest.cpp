#include "view/CadDrawingLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/dwf/tests/DwfxFixture.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "view/StyleFontCheck.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

// Pumps the UI queue in real time, without moving the test clock, until pred holds (at most 20 s).
bool WaitReal(const std::function<bool()>& pred) {
    for (int i = 0; i < 4000; ++i) {
        td::PumpUntilIdle();
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A file format whose read lasts until the test lets it go, and then finds no drawing: a read that
// takes as long as the test wants. Its files start with "SLOWREAD".
class SlowFormat : public OdDbFileFormat {
public:
    OdString name() const override { return L"SLOWTEST"; }
    OdDb::SaveType saveType() const override { return OdDb::kDxb; }
    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        return size >= 8 && std::string_view(reinterpret_cast<const char*>(head), 8) == "SLOWREAD";
    }
    OdResult read(OdDbDatabase*, const OdBinaryData&, const OdString&, OdDbAuditInfo*) override {
        std::unique_lock lock(s_mutex);
        s_reading = true;
        ++s_reads;
        s_changed.notify_all();
        s_changed.wait(lock, [] { return s_released; });
        s_reading = false;
        return eNotADrawingFile;
    }
    bool canWrite(OdDb::DwgVersion) const override { return false; }
    OdResult write(const OdDbDatabase*, OdBinaryData&, OdDb::DwgVersion) override { return eNotImplementedYet; }

    // Lets any read end, without waiting for one to start.
    static void Free() {
        std::lock_guard lock(s_mutex);
        s_released = true;
        s_changed.notify_all();
    }
    static void Arm() {
        std::lock_guard lock(s_mutex);
        s_released = false;
    }
    // Waits (at most 10 s) until a read is under way, then lets it end.
    static bool Release() {
        std::unique_lock lock(s_mutex);
        const bool started = s_changed.wait_for(lock, std::chrono::seconds(10), [] { return s_reading; });
        s_released = true;
        s_changed.notify_all();
        return started;
    }

private:
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_reading = false;
    static inline bool s_released = true;

public:
    static int Reads() {
        std::lock_guard lock(s_mutex);
        return s_reads;
    }

private:
    static inline int s_reads = 0;
};

class FakePopup : public ICadProgressPopup {
public:
    SIZE GetSize() const override { return SIZE{248, 40}; }
    void SetText(const std::wstring& t) override { text = t; }
    void SetProgress(double f) override { progress = f; }
    double GetProgress() const override { return progress; }
    void Show(std::function<void()>) override {
        ++shown;
        visible = true;
    }
    void Hide() override { visible = false; }
    bool IsShown() const override { return visible; }

    std::wstring text;
    double progress = 0;
    int shown = 0;
    bool visible = false;
};

class FakeTarget : public ICadLoadTarget {
public:
    // As the view closes a drawing: the reactor leaves the database, then the database goes.
    ~FakeTarget() override {
        if (database && reactor) {
            database->removeReactor(reactor.get());
        }
        database.release();
    }
    CXFrame* GetLoadHostElement() override { return &host; }
    void TakeLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load,
                           const std::vector<std::wstring>&) override {
        database = load->database;
        services = load->services;
        reactor = load->reactor;
        ++applied;
        // As the view does once its device shows the drawing.
        if (loader) {
            loader->FinishLoad();
        }
    }
    void OnDatabaseEvent(const OdRxObject*, QZDatabaseReactorType) override {}

    CXFrame host;
    CCadDrawingLoader* loader = nullptr;
    OdDbDatabasePtr database;
    OdSmartPtr<CQZDbHostAppServices> services;
    OdSmartPtr<CQZDatabaseReactor> reactor;
    int applied = 0;
};

class DrawingLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool kit = false;
        if (!kit) {
            kit = true;
            CODAContext::Initialize(CODAContext::GetInstance());
            // Other tests of this program may have registered the program's classes already.
            for (auto reg :
                 {&CQZDbHostAppServices::rxInit, &CQZDatabaseReactor::rxInit, &CQZObjectRactor::rxInit}) {
                try {
                    reg();
                } catch (const OdError&) {
                }
            }
            CCadFontMge::GetInstance().Init();
        }
        char pattern[] = "/tmp/np-loader-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        ASSERT_TRUE(CreateUIAsyncWindow());
        TCadDocHosts hosts;
        hosts.createProgressPopup = [this](CXFrame*) {
            auto popup = std::make_shared<FakePopup>();
            m_popups.push_back(popup);
            return popup;
        };
        InstallCadDocHosts(hosts);
        CCadDrawingLoader::SetFailureBox(
            [this](HWND, const std::wstring& path) { m_failures.push_back(path); });
    }
    void TearDown() override {
        SlowFormat::Free();
        odDbUnregisterFileFormat(L"SLOWTEST");
        InstallCadDocHosts({});
        CCadDrawingLoader::SetFailureBox(nullptr);
        td::PumpUntilIdle();
        ClearUIAsyncTasks(true);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static std::wstring Sample() { return (fs::path(NP_SAMPLES_DIR) / "office_plan.dwg").wstring(); }
    // A file whose read lasts until Unblock: a read that takes as long as the test wants.
    std::wstring BlockingFile() {
        odDbRegisterFileFormat(new SlowFormat);
        SlowFormat::Arm();
        const fs::path slow = m_dir / "slow.dwg";
        std::ofstream(slow, std::ios::binary) << "SLOWREAD no drawing\n";
        return slow.wstring();
    }
    // Waits (at most 10 s) until the loader is reading the file, then lets the read find no drawing.
    bool Unblock() { return SlowFormat::Release(); }
    // Opens path with a loader of its own and waits for the outcome (1 applied, 0 not, -1 none in
    // time); a blocking file's read is let go first. The target keeps what arrived.
    int OpenAndWait(FakeTarget& target, const std::wstring& path, bool blocking) {
        CCadDrawingLoader loader(&target);
        target.loader = &loader;
        int completion = -1;
        loader.OpenDrawing(path, 0, 0, {}, [&](int ok) { completion = ok; });
        if (blocking) {
            EXPECT_TRUE(Unblock());
        }
        EXPECT_TRUE(WaitReal([&] { return completion != -1; }));
        target.loader = nullptr;
        return completion;
    }
    // How often one plain open reads the blocking file (a failed read is tried again as a recovery).
    int ReadsOfOneOpen(const std::wstring& slow) {
        const int before = SlowFormat::Reads();
        FakeTarget target;
        OpenAndWait(target, slow, true);
        SlowFormat::Arm();
        m_failures.clear();
        return SlowFormat::Reads() - before;
    }
    fs::path m_dir;
    std::vector<std::shared_ptr<FakePopup>> m_popups;
    std::vector<std::wstring> m_failures;
};

TEST_F(DrawingLoaderTest, AQuickReadShowsNoPopupAndAppliesTheDrawingWithTheProgramsApplication) {
    FakeTarget target;
    CCadDrawingLoader loader(&target);
    target.loader = &loader;
    int completion = -1;
    loader.OpenDrawing(Sample(), 0, 0, {}, [&](int ok) { completion = ok; });
    ASSERT_TRUE(WaitReal([&] { return completion != -1; }));
    td::AdvanceClock(500);
    td::PumpUntilIdle();
    EXPECT_EQ(completion, 1);
    EXPECT_EQ(target.applied, 1);
    ASSERT_EQ(m_popups.size(), 1u);
    EXPECT_EQ(m_popups[0]->shown, 0);
    ASSERT_TRUE(target.database);
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(target.database->getRegAppTableId().openObject().get());
    EXPECT_TRUE(apps->has(OdString(kProgramRegApp)));
}

TEST_F(DrawingLoaderTest, PdfAndDwfFilesAreImportedIntoEditableDrawings) {
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        bool opens;
    } cases[] = {
        {"page.pdf", np_test::MakePdf({"0 g 10 10 m 100 100 l S", "0 g 20 10 m 90 50 l S"}), CCadDrawingLoader::kImportPdf, true},
        {"sheet.dwfx", np_test::DwfxPackage(), CCadDrawingLoader::kImportDwf, true},
        {"broken.pdf", "%PDF-1.4 nothing more", CCadDrawingLoader::kImportPdf, false},
        {"broken.dwf", "(DWF V06.00)PK nothing more", CCadDrawingLoader::kImportDwf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir / c.name;
        std::ofstream(file, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        FakeTarget target;
        CCadDrawingLoader loader(&target);
        target.loader = &loader;
        int completion = -1;
        loader.OpenImportedDrawing(file.wstring(), c.kind, [&](int ok) { completion = ok; });
        ASSERT_TRUE(WaitReal([&] { return completion != -1; }));
        EXPECT_EQ(c.opens ? 1 : 0, completion);
        if (!c.opens) {
            EXPECT_FALSE(target.database);
            continue;
        }
        ASSERT_TRUE(target.database);
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(target.database->getModelSpaceId().openObject());
        EXPECT_GE(ms->entityIds().size(), 2u);
        EXPECT_FALSE(target.database->isUndoRecordingDisabled());
    }
}

TEST_F(DrawingLoaderTest, ASlowReadShowsTheOpeningPopupAfterAHundredMilliseconds) {
    FakeTarget target;
    CCadDrawingLoader loader(&target);
    target.loader = &loader;
    int completion = -1;
    const std::wstring slow = BlockingFile();
    loader.OpenDrawing(slow, 0, 0, {}, [&](int ok) { completion = ok; });
    td::AdvanceClock(90);
    td::PumpUntilIdle();
    ASSERT_EQ(m_popups.size(), 1u);
    EXPECT_EQ(m_popups[0]->shown, 0);
    td::AdvanceClock(20);
    td::PumpUntilIdle();
    EXPECT_EQ(m_popups[0]->shown, 1);
    EXPECT_EQ(m_popups[0]->text, L"正在打开");
    ASSERT_TRUE(Unblock()) << "the loader never opened the file";
    ASSERT_TRUE(WaitReal([&] { return completion != -1; }));
    // Not a drawing: the box names the path, the completion reports the failure.
    EXPECT_EQ(completion, 0);
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0], slow);
    EXPECT_FALSE(m_popups[0]->visible);
    EXPECT_EQ(target.applied, 0);
}

TEST_F(DrawingLoaderTest, ASecondOpenGivesTheFirstUpAndItsCompletionGetsZero) {
    FakeTarget target;
    CCadDrawingLoader loader(&target);
    target.loader = &loader;
    int first = -1, second = -1;
    loader.OpenDrawing(BlockingFile(), 0, 0, {}, [&](int ok) { first = ok; });
    ASSERT_TRUE(Unblock()) << "the loader never opened the file";
    loader.OpenDrawing(Sample(), 0, 0, {}, [&](int ok) { second = ok; });
    ASSERT_TRUE(WaitReal([&] { return first != -1 && second != -1; }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(m_failures.empty()) << "a load given up shows no failure box";
    EXPECT_EQ(target.applied, 1);
}

TEST_F(DrawingLoaderTest, ALoaderDestroyedDuringTheReadIsNeverCalledBack) {
    int completion = -1;
    {
        FakeTarget target;
        CCadDrawingLoader loader(&target);
        target.loader = &loader;
        loader.OpenDrawing(Sample(), 0, 0, {}, [&](int ok) { completion = ok; });
    }
    td::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    td::PumpUntilIdle();
    EXPECT_EQ(completion, -1);
}

// A drawing read ahead (named on the command line, read while the window is made) is taken over by
// the first plain open of its path: one read in all, and the open's completion and failure box as for
// a read of its own; the drawing itself arrives the same way.
TEST_F(DrawingLoaderTest, TheFirstOpenOfAPathReadAheadTakesTheReadOver) {
    const std::wstring slow = BlockingFile();
    const int perOpen = ReadsOfOneOpen(slow);
    ASSERT_GE(perOpen, 1);
    const int before = SlowFormat::Reads();
    CCadDrawingLoader::ReadAhead(slow);
    FakeTarget target;
    EXPECT_EQ(OpenAndWait(target, slow, true), 0);
    EXPECT_EQ(SlowFormat::Reads(), before + perOpen) << "the open read the file again";
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0], slow);

    CCadDrawingLoader::ReadAhead(Sample());
    td::PumpUntilIdle();
    FakeTarget second;
    EXPECT_EQ(OpenAndWait(second, Sample(), false), 1);
    EXPECT_EQ(second.applied, 1);
    ASSERT_TRUE(second.database);
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(second.database->getRegAppTableId().openObject().get());
    EXPECT_TRUE(apps->has(OdString(kProgramRegApp)));
    CCadDrawingLoader::DropReadAhead();
}

// A first open of another file gives the read ahead up: a later open of its path reads the file anew.
// An untaken read is waited for and dropped at the end.
TEST_F(DrawingLoaderTest, AReadAheadNobodyTakesIsGivenUpAndDroppedAtTheEnd) {
    const std::wstring slow = BlockingFile();
    const int perOpen = ReadsOfOneOpen(slow);
    const int before = SlowFormat::Reads();
    CCadDrawingLoader::ReadAhead(slow);
    {
        FakeTarget other;
        EXPECT_EQ(OpenAndWait(other, Sample(), false), 1);
    }
    ASSERT_TRUE(Unblock());
    SlowFormat::Arm();
    FakeTarget target;
    OpenAndWait(target, slow, true);
    // The read given up goes on unseen on its own thread (its second try too): waited for, it must
    // have read no more than once.
    WaitReal([&] { return SlowFormat::Reads() >= before + 2 * perOpen; });
    EXPECT_EQ(SlowFormat::Reads(), before + 2 * perOpen);

    // Never opened: the end of the program waits for the read and frees what it read.
    SlowFormat::Arm();
    CCadDrawingLoader::ReadAhead(slow);
    std::thread later([] { SlowFormat::Release(); });
    CCadDrawingLoader::DropReadAhead();
    later.join();
    EXPECT_EQ(SlowFormat::Reads(), before + 3 * perOpen);
    // The slot is free again for the next program start.
    CCadDrawingLoader::ReadAhead(Sample());
    CCadDrawingLoader::DropReadAhead();
    td::PumpUntilIdle();
}

TEST(StyleFontCheck, KnownSingleByteBigFontsAreReplaced) {
    const struct {
        const wchar_t* bigFont;
        const wchar_t* replacement;
    } cases[] = {
        {L"c:\\cad\\Fonts\\TXT.SHX", L"allinonebig.SHX"},
        {L"tssdeng2.shx", L"tssdchn.shx"},
        {L"TSSDENG", L"tssdchn"},
        {L"simplex.shx", L"allinonebig.shx"},
        {L"c:\\my.fonts\\txt", L"allinonebig"},
        {L"gbcbig.shx", L""},
        {L"hztxt.shx", L""},
        {L"TXT2.shx", L""},
        {L"/usr/share/fonts/SIMPLEX8.shx", L"allinonebig.shx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplacementBigFont(c.bigFont), c.replacement)
            << std::string(c.bigFont, c.bigFont + wcslen(c.bigFont));
    }
}

}  // namespace
