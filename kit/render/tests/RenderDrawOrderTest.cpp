// Draw order by the blocks' sort tables: a wipeout that the table puts over a red wall hides the wall's
// middle in model space, inside a block and on the paper, as read from the DXF ezdxf writes and from
// every file the kit writes of it; a pick at the wipeout answers it first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbRasterImage.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/render/tests/RenderTestDb.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path madeDrawings() {
    static const fs::path dir = render_test::runDrawingScript("draw_order.py", np::test::ScratchFolder("order_"));
    return dir;
}

struct Rgb {
    int r, g, b;
};

Rgb pixelOf(const OdGiRasterImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.scanLines() + std::size_t(y) * image.scanLineSize() + std::size_t(x) * 4;
    return {p[2], p[1], p[0]};
}

bool red(const Rgb& c) {
    return c.r > 160 && c.g < 80 && c.b < 80;
}

// In the columns [x0, x1) of the picture: the box of the red pixels, and whether its middle is red.
struct Wall {
    bool found = false;
    bool middleRed = false;
};

Wall wallIn(const OdGiRasterImage& image, std::uint32_t x0, std::uint32_t x1) {
    std::uint32_t lx = x1, ly = image.pixelHeight(), hx = 0, hy = 0;
    for (std::uint32_t y = 0; y < image.pixelHeight(); ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            if (red(pixelOf(image, x, y))) {
                lx = std::min(lx, x), hx = std::max(hx, x);
                ly = std::min(ly, y), hy = std::max(hy, y);
            }
    Wall w;
    w.found = hx > lx + 20 && hy > ly + 20;
    if (w.found)
        w.middleRed = red(pixelOf(image, (lx + hx) / 2, (ly + hy) / 2));
    return w;
}

TEST(RenderDrawOrder, TheSortTablePutsTheWipeoutOverTheWallInEverySpaceAndThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawings() / "walls.dxf";
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        OdRenderOptions options;
        options.block = s.db->getModelSpaceId();
        // Model space: the wall at the origin and the block's at (20, 0), 30 x 10 units in all.
        OdGiRasterImagePtr model = odRenderDatabaseToImage(s.db.get(), 600, 200, options);
        ASSERT_FALSE(model.isNull()) << s.what;
        for (auto [x0, x1, where] : {std::tuple{0u, 300u, "model space"}, std::tuple{300u, 600u, "the block"}}) {
            const Wall w = wallIn(*model, x0, x1);
            EXPECT_TRUE(w.found) << s.what << ", " << where;
            EXPECT_FALSE(w.middleRed) << s.what << ", " << where << ": the wipeout hides the wall's middle";
        }
        options.block = s.db->getPaperSpaceId();
        OdGiRasterImagePtr paper = odRenderDatabaseToImage(s.db.get(), 400, 400, options);
        ASSERT_FALSE(paper.isNull()) << s.what;
        const Wall w = wallIn(*paper, 0, 400);
        EXPECT_TRUE(w.found) << s.what << ", paper";
        EXPECT_FALSE(w.middleRed) << s.what << ", paper: the wipeout hides the wall's middle";
    }
}

TEST(RenderDrawOrder, APointPickAnswersTheTopmostFirst) {
    SKIP_WITHOUT_EZDXF();
    OdDbDatabasePtr db = render_test::loadDrawing(madeDrawings() / "walls.dxf");
    ASSERT_FALSE(db.isNull());
    OdDbObjectId wipeout;
    for (const OdDbObjectId& id : kgfx_test::openBlock(db->getModelSpaceId())->entityIds())
        if (OdDbWipeout::cast(id.openObject()))
            wipeout = id;
    ASSERT_FALSE(wipeout.isNull());
    kgfx_test::Canvas canvas(db.get());
    canvas.update();
    OdGePoint3d middle(5, 5, 0);
    middle.transformBy(canvas.view()->worldToDeviceMatrix());
    const OdGsDCPoint at(long(middle.x), long(middle.y));
    const OdDbObjectIdArray picked = canvas.view()->select(&at, 1, OdGsView::kPoint, 2);
    ASSERT_EQ(2u, picked.size()) << "the wipeout and the wall";
    EXPECT_EQ(wipeout, picked[0]);
    const std::vector<OdGsPickPath> paths = canvas.view()->selectPaths(&at, 1, OdGsView::kPoint, 2);
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ(wipeout, paths[0].ids.back());
}

}  // namespace
