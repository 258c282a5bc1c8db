/*
 * Gives each home page test its own record store and thumbnail manager, and tears them down again.
 * SetUp builds the store, starts the manager on top of it, then publishes both through the home
 * services, whose callbacks record into the fixture's members instead of opening files or showing
 * boxes. The manager and the services hold raw pointers into the fixture, so TearDown has to
 * follow a fixed order. The remaining helpers put files on disk and query the store for thumbnail
 * records.
 */
#include "viewer/tests/HomeTestSupport.h"

#include <fstream>

#include "app/StringHelpers.h"
#include "platform/core/Process.h"
#include "ui/services/UITask.h"
#include "viewer/home/LocalDirectoryMge.h"

namespace np::viewer::testing {

void HomeTest::SetUp() {
    ViewerTest::SetUp();
    // Static, so it counts across the tests of one process, while the process id separates test
    // processes running at once. The third test of process 4120 gets the suffix "4120_2", so named
    // objects don't collide.
    static int counter = 0;
    const std::string suffix = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
    std::filesystem::create_directories(m_dir / "ThumImg");
    TCadFileMgeSetup& storeSetup = m_storeSetup;
    storeSetup.dbFolder = W(m_dir / "DB");
    storeSetup.templateFolder = W(m_dir / "none");
    storeSetup.mutexName = Utf8ToWide("np_test_home_mutex_" + suffix);
    storeSetup.shareName = Utf8ToWide("np_test_home_share_" + suffix);
    m_store = std::make_unique<CCadFileMge>(storeSetup);
    m_store->SetObserver(this, [this](CadFileMgeEvent event, const std::wstring& path) {
        if (event == ThumImgRemoved) {
            m_removed.push_back(path);
        }
    });
    TThumbnailMgeSetup thumbSetup;
    thumbSetup.store = m_store.get();
    thumbSetup.folder = W(m_dir / "ThumImg") + L"/";
    thumbSetup.program = Utf8ToWide(NP_PROGRAM_PATH);
    m_thumbs = std::make_unique<CThumnailImageMge>(thumbSetup);
    m_thumbs->Start();
    THomeServices services;
    services.store = m_store.get();
    services.thumbs = m_thumbs.get();
    services.openFile = [this](const std::wstring& path) { m_opened.push_back(path); };
    // The answer is read at call time, so a test may change m_confirmAnswer between two questions.
    services.confirm = [this](HWND, const std::wstring&, const std::wstring&) {
        ++m_confirmations;
        return m_confirmAnswer;
    };
    services.message = [this](HWND, const std::wstring&, const std::wstring& text) {
        m_messages.push_back(text);
    };
    SetHomeServices(services);
}

void HomeTest::TearDown() {
    // The pages leave the store's observers before the store goes.
    CPVMainFrame::DestroyInstance();
    td::PumpUntilIdle();
    CLocalDirectoryMge::GetInstance().StopAll();
    SetLocalScanSeams({});
    // Goes before m_store, whose raw pointer it was given in SetUp.
    m_thumbs.reset();
    ClearUIAsyncTasks(true);
    SetHomeServices({});
    m_store->RemoveObserver(this);
    m_store.reset();
    ViewerTest::TearDown();
}

std::filesystem::path HomeTest::MakeFolder(const std::string& name, const std::vector<std::string>& entries) {
    const std::filesystem::path folder = m_dir / name;
    std::filesystem::create_directories(folder);
    for (const std::string& entry : entries) {
        // The empty check protects back(), which is undefined on an empty string. "sub/" creates
        // the folder "sub"; list it before "sub/a.dwg", since ofstream creates no folders and a
        // failed open is not reported.
        if (!entry.empty() && entry.back() == '/') {
            std::filesystem::create_directories(folder / entry.substr(0, entry.size() - 1));
        } else {
            std::ofstream(folder / entry) << "x";
        }
    }
    return folder;
}

std::filesystem::path HomeTest::CopyDrawing(const std::string& source, const std::filesystem::path& target) {
    std::filesystem::path from = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / source;
    if (!std::filesystem::exists(from)) {
        // With this fallback the content may differ from the named drawing.
        from = Sample();
    }
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(from, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

bool HomeTest::HasThumbnail(const std::wstring& path) {
    TCadThumImageInfos records;
    m_store->GetThumImgRecords(records);
    const std::string prefix = MakeThumbnailKeyPrefix(path);
    for (const auto& [key, info] : records) {
        // Matches only at position 0, so a record of any key that starts with the prefix counts.
        if (key.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

bool HomeTest::MakeThumbnail(const std::wstring& path) {
    bool answered = false;
    m_thumbs->RequestThumbnail(
        path, 160, 100, [&answered](std::shared_ptr<CQZGpBitmap>) { answered = true; }, &answered);
    // Waits for both the callback and the record. The callback ignores its bitmap, so an answer
    // without a record ends as false after 60 seconds.
    return td::PumpUntil([&] { return answered && HasThumbnail(path); }, 60000);
}

std::wstring HomeTest::W(const std::filesystem::path& path) {
    return Utf8ToWide(path.string());
}

std::wstring HomeTest::Location(const std::filesystem::path& folder) {
    return W(folder) + L"\\";
}

}  // namespace np::viewer::testing
