// Files dropped on windows: the drop handle and its readers, which window takes a drop, the URI
// lists other programs send, and a real XDND drop from another X client under Xvfb.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "X11TestFixture.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <unistd.h>

#include <cstring>

#include "platform/win/FileDrop.h"
#include "platform/win/UriList.h"
#include "platform/win/X11Input.h"
#include "platform/win/testing/XdndSource.h"

namespace np::win::testing {
namespace {

// What the window's WM_DROPFILES carried, read as a program reads it.
struct Dropped {
    int count = 0;
    std::vector<std::wstring> paths;
    POINT pt{};
    bool inClient = false;
};

// The handler keeps a reference to drops, so that vector must outlive its calls. A drop is read
// completely, released, and then answered with 0.
Handler TakeDrops(std::vector<Dropped>& drops) {
    return [&drops](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
        if (msg != WM_DROPFILES) {
            return false;
        }
        auto drop = reinterpret_cast<HDROP>(wParam);
        Dropped d;
        d.count = static_cast<int>(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
        for (int i = 0; i < d.count; ++i) {
            // With a null buffer the call gives the length without the closing zero, so the buffer
            // needs one more place: "/x" gives 2, takes a buffer of 3, and the copying call must
            // again answer 2.
            const UINT length = DragQueryFileW(drop, static_cast<UINT>(i), nullptr, 0);
            std::wstring path(length + 1, L'\0');
            EXPECT_EQ(DragQueryFileW(drop, static_cast<UINT>(i), path.data(), length + 1), length);
            path.resize(length);
            d.paths.push_back(path);
        }
        d.inClient = DragQueryPoint(drop, &d.pt) != FALSE;
        // DragFinish releases the drop memory, so names and point have to be read before it and
        // the handle not used after it.
        DragFinish(drop);
        drops.push_back(d);
        result = 0;
        return true;
    };
}

using FileDrops = WinTest;

TEST_F(FileDrops, DropReachesTheNearestAcceptingWindowWithItsPaths) {
    std::vector<Dropped> drops;
    HWND frame = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    HWND view = CreateRecorder(WS_CHILD | WS_VISIBLE, 50, 40, 200, 150, frame);
    SetHandler(frame, TakeDrops(drops));
    EXPECT_FALSE(InjectFileDrop(POINT{200, 200}, {L"/tmp/a.dwg"})) << "nobody takes files yet";
    DragAcceptFiles(frame, TRUE);
    EXPECT_TRUE(GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    // Dropped on the child, which does not take files: its parent does.
    ASSERT_TRUE(InjectFileDrop(POINT{170, 160}, {L"/tmp/图纸 一.dwg", L"/tmp/b.dxf"}));
    test::PumpUntilIdle();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].count, 2);
    EXPECT_EQ(drops[0].paths, (std::vector<std::wstring>{L"/tmp/图纸 一.dwg", L"/tmp/b.dxf"}));
    EXPECT_TRUE(drops[0].inClient);
    // Client coordinates of frame, the window that took the drop: 170 - 100 = 70 and 160 - 100 =
    // 60. Measured from view they would be 20 and 20.
    EXPECT_EQ(drops[0].pt.x, 70);
    EXPECT_EQ(drops[0].pt.y, 60);
    EXPECT_TRUE(Only(WM_DROPFILES, view).empty());

    DragAcceptFiles(frame, FALSE);
    EXPECT_FALSE(InjectFileDrop(POINT{170, 160}, {L"/tmp/a.dwg"}));
    // Accepting is switched on again so that the two refusals below come from the empty list and
    // from the point, not from the missing style.
    DragAcceptFiles(frame, TRUE);
    EXPECT_FALSE(InjectFileDrop(POINT{170, 160}, {})) << "an empty list is no drop";
    EXPECT_FALSE(InjectFileDrop(POINT{20, 20}, {L"/tmp/a.dwg"})) << "outside every window";
    EXPECT_TRUE(ChangeWindowMessageFilter(WM_DROPFILES, MSGFLT_ADD));
}

TEST_F(FileDrops, QueryingCopiesWhatFitsAndAnswersOutOfRangeWithZero) {
    HDROP drop = MakeDropHandle({L"/tmp/long-name.dwg", L"/x"}, POINT{3, 4}, true);
    ASSERT_TRUE(drop);
    wchar_t small[6];
    // Room for 6 characters holds 5 and the closing zero, and the answer counts the 5 copied, not
    // the full length of the name.
    EXPECT_EQ(DragQueryFileW(drop, 0, small, 6), 5u);
    EXPECT_STREQ(small, L"/tmp/");
    EXPECT_EQ(DragQueryFileW(drop, 0, small, 0), 0u);
    EXPECT_EQ(DragQueryFileW(drop, 2, small, 6), 0u);
    POINT pt{};
    EXPECT_FALSE(DragQueryPoint(drop, &pt)) << "dropped on the frame, not the client area";
    // The point is filled in even though the answer is FALSE; that answer tells where the drop
    // landed, not whether pt is valid.
    EXPECT_EQ(pt.x, 3);
    DragFinish(drop);
    EXPECT_EQ(MakeDropHandle({}, POINT{}, false), nullptr);
}

TEST_F(FileDrops, DamagedDropMemoryIsReadOnlyWithinItsBlock) {
    // A record pointing past its block, and names without their closing zero, give no paths.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + 3 * sizeof(wchar_t));
    auto* record = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is a byte offset from the start of the record. 0x10000 lies far beyond the few bytes
    // after the header, so a reader has to check it against the block size before following it.
    record->pFiles = 0x10000;
    record->fWide = TRUE;
    GlobalUnlock(block);
    EXPECT_EQ(DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0), 0u);
    record = static_cast<DROPFILES*>(GlobalLock(block));
    // Now the offset is good, but the three letters fill the space asked for, with no zero to end
    // the name or the list. The reader has to stop at the end of the block.
    record->pFiles = sizeof(DROPFILES);
    auto* names = reinterpret_cast<wchar_t*>(record + 1);
    names[0] = L'a';
    names[1] = L'b';
    names[2] = L'c';
    GlobalUnlock(block);
    EXPECT_EQ(DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0), 0u);
    DragFinish(block);
    EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(UriList, OnlyLocalFilesBecomePaths) {
    // An empty paths means the list yields nothing. A refused line does not spoil its neighbours:
    // in the last case the http line is left out, and /a and /d still arrive in order.
    const struct {
        const char* list;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"file:///home/user/a.dwg\r\n", {L"/home/user/a.dwg"}},
        {"file://localhost/tmp/x.dxf", {L"/tmp/x.dxf"}},
        {"file://this-machine/tmp/y.dwg", {L"/tmp/y.dwg"}},
        {"FILE:///tmp/upper.dwg", {L"/tmp/upper.dwg"}},
        {"file://other-machine/tmp/z.dwg", {}},
        {"http://example.com/a.dwg\r\nhttps://example.com/b.dwg", {}},
        {"smb://server/share/a.dwg\nsftp://host/a.dwg", {}},
        {"# a comment\r\nfile:///tmp/c.dwg\r\n\r\n", {L"/tmp/c.dwg"}},
        {"file:///tmp/%E5%9B%BE%E7%BA%B8%20%E4%B8%80.dwg", {L"/tmp/图纸 一.dwg"}},
        {"file:///tmp/bad%2", {}},
        {"file:///tmp/bad%zz.dwg", {}},
        {"file:///tmp/nul%00.dwg", {}},
        {"file:relative.dwg\nfile://", {}},
        // A name is only a name: shell-looking text is kept as it stands, never run.
        {"file:///tmp/$(touch%20pwned).dwg", {L"/tmp/$(touch pwned).dwg"}},
        {"file:///tmp/q.dwg?x=1#part", {L"/tmp/q.dwg"}},
        {"file:///a\nhttp://b/c\nfile:///d\n", {L"/a", L"/d"}},
    };
    for (const auto& c : cases) {
        // The host name is passed in, so the result does not depend on the machine running the
        // test: this-machine counts as local here, other-machine does not.
        EXPECT_EQ(LocalPathsFromUriList(c.list, "this-machine"), c.paths) << c.list;
    }
}

TEST(UriList, PathsGoOutEscapedAndComeBack) {
    // Both # and % have a meaning in a URI. Written as they are, # would cut the path short, as in
    // the q.dwg case above, and %c. would be a broken escape.
    const std::vector<std::wstring> paths = {L"/tmp/图纸 一.dwg", L"/tmp/a#b%c.dxf"};
    const std::string list = UriListFromPaths(paths);
    EXPECT_EQ(list.substr(0, 17), "file:///tmp/%E5%9");
    EXPECT_NE(list.find("a%23b%25c.dxf\r\n"), std::string::npos);
    EXPECT_EQ(LocalPathsFromUriList(list, ""), paths);
}

using X11FileDrops = X11Fixture;

TEST_F(X11FileDrops, FileManagerDropArrivesAsLocalPathsOnly) {
    std::vector<Dropped> drops;
    HWND frame = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 300, 200);
    SetHandler(frame, TakeDrops(drops));
    DragAcceptFiles(frame, TRUE);
    test::PumpUntilIdle();
    const unsigned long xid = X11WindowOf(frame);
    ASSERT_NE(xid, 0u);
    XdndSource source(m_display);
    ASSERT_TRUE(source.Ok());
    EXPECT_EQ(source.AwareVersion(xid), 5);

    const std::string list =
        "file:///tmp/%E5%9B%BE%E7%BA%B8.dwg\r\nhttp://example.com/evil.dwg\r\nfile://elsewhere/c.dwg\r\n"
        "file:///tmp/b.dxf\r\n";
    source.Enter(xid, "text/uri-list");
    source.Position(xid, 100, 120);
    ASSERT_TRUE(test::PumpUntil([&] {
        // Source and target run in this one thread, so the source has to answer requests between
        // pumps. status stays below 0 until the target replies.
        source.Serve(list);
        return source.status >= 0;
    }));
    EXPECT_EQ(source.status, 1);
    source.Drop(xid);
    ASSERT_TRUE(test::PumpUntil([&] {
        source.Serve(list);
        return source.finished >= 0 && !drops.empty();
    }));
    EXPECT_EQ(source.finished, 1);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].paths, (std::vector<std::wstring>{L"/tmp/图纸.dwg", L"/tmp/b.dxf"}));
    // The drop position 100,120 less the frame's origin 40,40.
    EXPECT_EQ(drops[0].pt.x, 60);
    EXPECT_EQ(drops[0].pt.y, 80);
}

TEST_F(X11FileDrops, DragsThatAreNoFileListsOrOverNoTargetAreRefused) {
    std::vector<Dropped> drops;
    HWND frame = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 300, 200);
    SetHandler(frame, TakeDrops(drops));
    test::PumpUntilIdle();
    const unsigned long xid = X11WindowOf(frame);
    XdndSource source(m_display);
    ASSERT_TRUE(source.Ok());

    // The window does not take files.
    source.Enter(xid, "text/uri-list");
    source.Position(xid, 100, 120);
    ASSERT_TRUE(test::PumpUntil([&] {
        source.Serve("file:///tmp/a.dwg\r\n");
        return source.status >= 0;
    }));
    EXPECT_EQ(source.status, 0);

    // It does, but the drag carries plain text.
    DragAcceptFiles(frame, TRUE);
    // The refusal above left 0 here, which would end the next wait before a new answer came.
    source.status = -1;
    source.Enter(xid, "text/plain");
    source.Position(xid, 100, 120);
    ASSERT_TRUE(test::PumpUntil([&] {
        source.Serve("file:///tmp/a.dwg\r\n");
        return source.status >= 0;
    }));
    EXPECT_EQ(source.status, 0);
    // Dropped in spite of the refusal: the target still has to report the end, with 0 for not
    // taken, or the source would wait on.
    source.Drop(xid);
    ASSERT_TRUE(test::PumpUntil([&] {
        source.Serve("file:///tmp/a.dwg\r\n");
        return source.finished >= 0;
    }));
    EXPECT_EQ(source.finished, 0);
    test::PumpUntilIdle();
    EXPECT_TRUE(drops.empty());
}

}  // namespace
}  // namespace np::win::testing
