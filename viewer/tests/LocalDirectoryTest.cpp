// Folder scans of the local drawings browser: what is listed, how batches arrive on the UI thread, the
// cache of scans, a refresh while the old worker still lists, and folders that cannot be listed.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "viewer/home/LocalDirectoryMge.h"
#include "viewer/tests/HomeTestSupport.h"

namespace np::viewer::testing {
namespace {

using LocalDirectoryTest = HomeTest;

struct TDeliveries {
    std::vector<std::size_t> sizes;  // entries carried by each notification (all merged so far)
    int calls = 0;
};

void Observe(const CLocalDirectotyPtr& scan, TDeliveries& out) {
    scan->AddObserver(&out,
                      [&out](CLocalDirectoty*, const TLocalCadFiles& folders, const TLocalCadFiles& files) {
                          ++out.calls;
                          out.sizes.push_back(folders.size() + files.size());
                      });
}

std::set<std::wstring> Names(const TLocalCadFiles& entries) {
    std::set<std::wstring> names;
    for (const auto& e : entries) {
        names.insert(e->name);
    }
    return names;
}

TEST_F(LocalDirectoryTest, ListsDrawingsAndFoldersButNotOtherFilesNorTheRecycleBin) {
    const auto folder =
        MakeFolder("mixed", {"PLAN.DWG", "a.Dxf", "b.dwfx", ".dwg", "c.dwgx", "d.dw", "e.pdf", "noext",
                             "f.DWF", "$RECYCLE.BIN/", "$Recycle.Bin/", "$recycle.bin.old/", "sub/"});
    auto scan = CLocalDirectoryMge::GetInstance().GetDirectory(Location(folder));
    ASSERT_TRUE(td::PumpUntil([&] { return scan->Finished(); }));
    EXPECT_EQ(Names(scan->Data().files),
              (std::set<std::wstring>{L"PLAN.DWG", L"a.Dxf", L"b.dwfx", L".dwg", L"f.DWF"}));
    EXPECT_EQ(Names(scan->Data().folders), (std::set<std::wstring>{L"$recycle.bin.old", L"sub"}));
    for (const auto& f : scan->Data().folders) {
        EXPECT_EQ(f->type, LCFT_FOLDER);
        EXPECT_EQ(f->path, Location(folder) + f->name + L"\\");
        EXPECT_EQ(f->typeName, L"文件夹");
    }
    for (const auto& f : scan->Data().files) {
        EXPECT_EQ(f->type, LCFT_DRAWING);
        EXPECT_EQ(f->typeName, L"本地图纸");
        EXPECT_EQ(f->size, 1u) << f->name;
        EXPECT_NE(f->modifyTime, 0u) << f->name;
    }
}

TEST_F(LocalDirectoryTest, ManyFilesArriveInBatchesOfAtMostOneHundredAndOne) {
    std::vector<std::string> names;
    for (int i = 0; i < 250; ++i) {
        names.push_back("d" + std::to_string(i) + ".dwg");
    }
    const auto folder = MakeFolder("many", names);
    // The clock stands still: only the count can make a batch.
    SetLocalScanSeams({[] { return ULONGLONG{1000}; }, nullptr});
    auto scan = CLocalDirectoryMge::GetInstance().GetDirectory(Location(folder));
    TDeliveries got;
    Observe(scan, got);
    ASSERT_TRUE(td::PumpUntil([&] { return scan->Finished(); }));
    ASSERT_GE(got.calls, 3);
    EXPECT_EQ(got.sizes.front(), 101u);
    EXPECT_EQ(got.sizes.back(), 250u);
    EXPECT_TRUE(std::is_sorted(got.sizes.begin(), got.sizes.end()));
}

TEST_F(LocalDirectoryTest, AnEmptyFolderDeliversOnceAndFinishes) {
    const auto folder = MakeFolder("empty", {});
    auto scan = CLocalDirectoryMge::GetInstance().GetDirectory(Location(folder));
    TDeliveries got;
    Observe(scan, got);
    ASSERT_TRUE(td::PumpUntil([&] { return scan->Finished(); }));
    td::PumpUntilIdle();
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.sizes, std::vector<std::size_t>{0});
}

TEST_F(LocalDirectoryTest, AFolderThatCannotBeListedStillFinishesEmpty) {
    auto scan = CLocalDirectoryMge::GetInstance().GetDirectory(Location(m_dir / "gone"));
    TDeliveries got;
    Observe(scan, got);
    ASSERT_TRUE(td::PumpUntil([&] { return scan->Finished(); }));
    EXPECT_EQ(got.calls, 1);
    EXPECT_TRUE(scan->Data().files.empty());
    EXPECT_TRUE(scan->Data().folders.empty());
}

TEST_F(LocalDirectoryTest, TheCacheKeepsOneScanPerPathAsSpelled) {
    const auto folder = MakeFolder("Cached", {"a.dwg"});
    auto& mge = CLocalDirectoryMge::GetInstance();
    auto first = mge.GetDirectory(Location(folder));
    EXPECT_EQ(mge.GetDirectory(Location(folder)), first);
    EXPECT_NE(mge.GetDirectory(W(m_dir / "CACHED") + L"\\"), first);
    ASSERT_TRUE(td::PumpUntil([&] { return first->Finished(); }));
    EXPECT_EQ(mge.GetDirectory(Location(folder)), first);
}

TEST_F(LocalDirectoryTest, ARefreshOfARunningScanGetsNoneOfTheOldWorkersEntries) {
    const auto folder = MakeFolder("slow", {"a.dwg", "b.dwg", "c.dwg", "d.dwg"});
    // The first worker waits before each entry until the test lets it go; the fresh one runs freely.
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    std::atomic<int> firstWorker{0};
    SetLocalScanSeams({nullptr, [&](const std::wstring&) {
                           firstWorker = 1;
                           std::unique_lock<std::mutex> l(lock);
                           changed.wait(l, [&] { return release; });
                       }});
    auto& mge = CLocalDirectoryMge::GetInstance();
    auto old = mge.GetDirectory(Location(folder));
    ASSERT_TRUE(td::PumpUntil([&] { return firstWorker.load() == 1; }));
    std::weak_ptr<CLocalDirectoty> oldWeak = old;
    SetLocalScanSeams({});
    auto fresh = mge.RefreshDirectory(old);
    old.reset();
    EXPECT_TRUE(oldWeak.expired());
    ASSERT_TRUE(td::PumpUntil([&] { return fresh->Finished(); }));
    const auto freshFiles = fresh->Data().files;
    {
        std::lock_guard<std::mutex> l(lock);
        release = true;
    }
    changed.notify_all();
    // Whatever the old worker still posts is dropped: the fresh lists keep exactly their own entries.
    td::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(fresh->Data().files, freshFiles);
    EXPECT_EQ(Names(fresh->Data().files), (std::set<std::wstring>{L"a.dwg", L"b.dwg", L"c.dwg", L"d.dwg"}));
}

TEST_F(LocalDirectoryTest, RootEntriesAreTheDrivesThenDocumentsThenDesktop) {
    TLocalCadFiles roots;
    CLocalDirectoryMge::GetLocalDisks(roots);
    ASSERT_FALSE(roots.empty());
    wchar_t previous = 0;
    for (const auto& d : roots) {
        EXPECT_EQ(d->type, LCFT_DISK);
        ASSERT_EQ(d->path.size(), 3u);
        EXPECT_EQ(d->path.substr(1), L":\\");
        EXPECT_GT(d->path[0], previous);
        previous = d->path[0];
        EXPECT_EQ(d->name, d->typeName + L"(" + d->path.substr(0, 2) + L")");
        EXPECT_FALSE(d->typeName.empty());
    }
    const auto docs = CLocalDirectoryMge::GetMyDocumentsItem();
    EXPECT_EQ(docs->name, L"我的文档");
    EXPECT_EQ(docs->typeName, L"系统文件夹");
    EXPECT_EQ(docs->path, Location(m_dir / "Documents"));
    const auto desk = CLocalDirectoryMge::GetMyDesktopItem();
    EXPECT_EQ(desk->name, L"我的桌面");
    EXPECT_EQ(desk->path.back(), L'\\');
}

}  // namespace
}  // namespace np::viewer::testing
