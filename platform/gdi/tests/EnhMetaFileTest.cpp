// Metafile DCs: GDI's drawing recorded in the published EMF layout (a record walk of our own reads it
// back), the recorder calls of vector painters, the file written at close, and the DC's answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gdi/EnhMetaFile.h"
#include "platform/gdi/GdiPrinter.h"
#include "platform/gdi/tests/EmfRecordWalk.h"

namespace {

// Each test draws through a metafile DC, closes it to get the metafile, and has WalkEmf parse the
// resulting bytes. The constants here are EMF record types, used as keys into the walk's counts,
// so the tests check which records were written and how many rather than how the picture looks. A
// type that never occurred reads as zero.
enum : std::uint32_t {
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kIntersectClip = 30,
    kSaveDc = 33,
    kRestoreDc = 34,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kMoveToEx = 27,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kStretchDiBits = 81,
    kExtCreatePen = 95
};

// Asks for the size with a null buffer, then fetches the bytes; both calls must report the same
// count.
std::vector<std::uint8_t> BitsOf(HENHMETAFILE mf) {
    std::vector<std::uint8_t> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
    EXPECT_EQ(bytes.size(), GetEnhMetaFileBits(mf, UINT(bytes.size()), bytes.data()));
    return bytes;
}

TEST(EnhMetaFile, GdiDrawingIsRecordedAsTheLayoutSays) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, L"Metafile");
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(OBJ_ENHMETADC, GetObjectType(dc));
    EXPECT_TRUE(GdiIsEnhMetaDC(dc));
    EXPECT_NE(DT_METAFILE, GetDeviceCaps(dc, TECHNOLOGY)) << "the reference device's technology";
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 10, 10, nullptr);
    EXPECT_TRUE(LineTo(dc, 110, 10));
    const POINT tri[3] = {{10, 20}, {60, 80}, {110, 20}};
    EXPECT_TRUE(Polygon(dc, tri, 3));
    const POINT zig[4] = {{0, 100}, {20, 120}, {40, 100}, {60, 120}};
    EXPECT_TRUE(Polyline(dc, zig, 4));
    EXPECT_EQ(1, SaveDC(dc));
    IntersectClipRect(dc, 0, 0, 50, 50);
    EXPECT_TRUE(Rectangle(dc, 5, 5, 45, 45));
    // Undoes the 50 x 50 clip. The FillRect below lies wholly outside that clip, and the expected
    // bounds of 260 and 190 depend on it being drawn unclipped.
    EXPECT_TRUE(RestoreDC(dc, -1));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT r{200, 150, 260, 190};
    EXPECT_EQ(1, FillRect(dc, &r, blue));
    // The pen is deselected before it is deleted, while the DC is still open.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DeleteObject(blue);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(0u, GetObjectType(dc)) << "the DC is gone once closed";

    np::test::EmfWalk w = np::test::WalkEmf(BitsOf(mf));
    // The walk returns early on an error with its counts only partly filled, so the checks below
    // mean something only once it succeeded.
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(u"Metafile", w.description);
    EXPECT_EQ(2, w.counts[kPolyline]) << "the line and the zigzag";
    EXPECT_EQ(3, w.counts[kPolygon]) << "triangle, rectangle and the filled rectangle";
    // Line, triangle, zigzag and rectangle make four, although only one pen was created and
    // selected by the test; FillRect draws no outline.
    EXPECT_EQ(4, w.counts[kExtCreatePen]) << "a pen for each outlined shape";
    EXPECT_EQ(w.counts[kExtCreatePen] + w.counts[kCreateBrush], w.counts[kDeleteObject]) << "every object deleted";
    EXPECT_EQ(1, w.counts[kIntersectClip]);
    EXPECT_EQ(1, w.counts[kSaveDc]);
    EXPECT_EQ(1, w.counts[kRestoreDc]);
    // Bounds hold everything drawn: from (0, 5) to (260, 190).
    EXPECT_EQ(0, w.bounds[0]);
    EXPECT_EQ(5, w.bounds[1]);
    EXPECT_EQ(260, w.bounds[2]);
    EXPECT_EQ(190, w.bounds[3]);
    EXPECT_EQ(0, w.frame[0]);
    // Bounds are inclusive, so 0 to 260 is 261 pixels: 261 * 2540 / 96 = 6905.6, rounded to 6906.
    EXPECT_EQ(6906, w.frame[2]) << "261 pixels at 96 dpi in 0.01 mm";
    EXPECT_GE(w.handles, 3u);
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
    // The first call ended the handle, so a second delete has to report failure.
    EXPECT_FALSE(DeleteEnhMetaFile(mf));
}

TEST(EnhMetaFile, RecorderCallsMakePathsImagesAndClips) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(GdiEmfBeginPath(dc));
    GdiEmfMoveTo(dc, 10.4, 10.6);
    GdiEmfLineTo(dc, 100, 10);
    GdiEmfBezierTo(dc, 120, 20, 120, 60, 100, 80);
    GdiEmfCloseFigure(dc);
    GdiEmfEndPath(dc);
    EXPECT_TRUE(GdiEmfFillPath(dc, RGB(0, 128, 0), true));
    GdiEmfBeginPath(dc);
    GdiEmfMoveTo(dc, 0, 0);
    GdiEmfLineTo(dc, 50, 50);
    GdiEmfEndPath(dc);
    EXPECT_TRUE(GdiEmfStrokePath(dc, RGB(0, 0, 0), 2));
    std::vector<std::uint32_t> px(4 * 3, 0xFFFF0000u);
    // Scale by 2, then move to (300, 200): the 4 x 3 image ends at 300 + 4 * 2 = 308 and 200 + 3 *
    // 2 = 206, the bounds expected below.
    const double place[6] = {2, 0, 0, 2, 300, 200};
    EXPECT_TRUE(GdiEmfImage(dc, reinterpret_cast<const BYTE*>(px.data()), 4, 3, 16, place));
    // Four pixels of 4 bytes need a stride of 16. The refused call must also leave no trace, since
    // one image record is expected in all.
    EXPECT_FALSE(GdiEmfImage(dc, reinterpret_cast<const BYTE*>(px.data()), 4, 3, 8, place)) << "stride too short";
    GdiEmfBeginPath(dc);
    GdiEmfMoveTo(dc, 0, 0);
    GdiEmfLineTo(dc, 30, 0);
    GdiEmfLineTo(dc, 30, 30);
    GdiEmfEndPath(dc);
    // The clip is the triangle (0, 0), (30, 0), (30, 30), and it stays in force for the stroke
    // that follows.
    EXPECT_TRUE(GdiEmfClipPath(dc));
    // Clipped away: it leaves the bounds as they are.
    GdiEmfBeginPath(dc);
    GdiEmfMoveTo(dc, 500, 500);
    GdiEmfLineTo(dc, 600, 600);
    GdiEmfEndPath(dc);
    GdiEmfStrokePath(dc, RGB(0, 0, 0), 1);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    np::test::EmfWalk w = np::test::WalkEmf(BitsOf(mf));
    ASSERT_TRUE(w.ok) << w.error;
    // The filled, stroked, clipping and clipped-away paths; the last is still recorded although it
    // does not widen the bounds.
    EXPECT_EQ(4, w.counts[kBeginPath]);
    EXPECT_EQ(4, w.counts[kEndPath]);
    EXPECT_EQ(1, w.counts[kCloseFigure]);
    EXPECT_EQ(1, w.counts[kPolyBezierTo]);
    // One record per GdiEmfLineTo call: 1 + 1 + 2 + 1 over the four paths.
    EXPECT_EQ(5, w.counts[kPolylineTo]);
    EXPECT_EQ(4, w.counts[kMoveToEx]);
    EXPECT_EQ(1, w.counts[kFillPath]);
    EXPECT_EQ(2, w.counts[kStrokePath]);
    EXPECT_EQ(1, w.counts[kSelectClipPath]);
    EXPECT_EQ(1, w.counts[kStretchDiBits]);
    EXPECT_EQ(1, w.counts[kModifyWorldTransform]);
    // The image record keeps the unscaled 4 x 3 size; the doubling is carried by the world
    // transform record counted above.
    EXPECT_EQ(4, w.largestImage[0]);
    EXPECT_EQ(3, w.largestImage[1]);
    EXPECT_EQ(308, w.bounds[2]) << "the image's right edge";
    EXPECT_EQ(206, w.bounds[3]);
    DeleteEnhMetaFile(mf);
}

TEST(EnhMetaFile, FileIsWrittenAtCloseAndRefusedWhereItCannotBe) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("np_emf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "drawing.emf";
    const std::wstring wide = path.wstring();
    // Frame units are 0.01 mm, so this is 210 x 297 mm.
    const RECT frame{0, 0, 21000, 29700};
    HDC dc = CreateEnhMetaFileW(nullptr, wide.c_str(), &frame, L"Metafile");
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path)) << "made when the DC is";
    const POINT line[2] = {{0, 0}, {100, 100}};
    Polyline(dc, line, 2);
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(BitsOf(mf), bytes);
    np::test::EmfWalk w = np::test::WalkEmf(bytes);
    ASSERT_TRUE(w.ok) << w.error;
    // A frame given at creation is kept as it is, where the first test, passing none, got one
    // derived from the bounds.
    EXPECT_EQ(21000, w.frame[2]) << "the frame asked for";
    EXPECT_EQ(29700, w.frame[3]);
    DeleteEnhMetaFile(mf);

    EXPECT_EQ(nullptr, CreateEnhMetaFileW(nullptr, L"/nonexistent-folder/x.emf", nullptr, nullptr));
    EXPECT_EQ(nullptr, CloseEnhMetaFile(nullptr));
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(nullptr, CloseEnhMetaFile(memory)) << "a memory DC is no metafile";
    EXPECT_FALSE(GdiIsEnhMetaDC(memory));
    // Recorder calls also report failure on a DC that is not a metafile's.
    EXPECT_FALSE(GdiEmfBeginPath(memory));
    DeleteDC(memory);
    std::filesystem::remove_all(dir);
}

}  // namespace
