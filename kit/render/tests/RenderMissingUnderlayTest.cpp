// A PDF underlay whose file is missing and whose clip gives no frame shows a frame with the file's name
// at its insertion point, so that a drawing of nothing else still gets a picture with ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// As read from DXF, and from the DWG of every release the kit writes of it, where the underlay and its
// definition are records of their own that the drawing decodes.
TEST(RenderMissingUnderlay, AnUnclippedUnderlayOfAMissingFileShowsAFrameWithTheFileName) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dir = render_test::runDrawingScript("missing_underlay.py", np::test::ScratchFolder("ul_"));
    for (const render_test::Source& s : render_test::drawingSources(dir / "missing.dxf", dir)) {
        SCOPED_TRACE(s.what);
        OdDbDatabase* db = s.db.get();
        OdDbObjectIdArray ids = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds();
        ASSERT_EQ(1u, ids.size());
        OdDbEntityPtr underlay = OdDbEntity::cast(ids[0].openObject());
        if (s.what.rfind("DWG", 0) == 0) {
            const OdDbProxyData* kept = odDbKeptDataOf(underlay.get());
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(kept->dxfGroups.isNull()) << "a record of its own, not DXF groups carried in a proxy";
        }
        const OdGiDisplayList list = render_test::drawnEntity(db, underlay.get());
        int frames = 0, texts = 0;
        for (std::size_t i = 0; i < list.prims.size(); ++i) {
            double b[4] = {0, 0, 0, 0};
            ASSERT_TRUE(list.primBox(i, b));
            if (list.prims[i].kind == OdGiPrimitive::kText) {
                ++texts;
                // Inside the frame.
                EXPECT_GE(b[0], 10);
                EXPECT_GE(b[1], 20);
                EXPECT_LE(b[2], 20);
                EXPECT_LE(b[3], 25);
            } else if (std::fabs(b[0] - 10) < 1e-9 && std::fabs(b[1] - 20) < 1e-9 &&
                       std::fabs(b[2] - 20) < 1e-9 && std::fabs(b[3] - 25) < 1e-9) {
                ++frames;  // two by one units of the underlay, at its scale
            }
        }
        EXPECT_EQ(1, frames);
        EXPECT_GT(texts, 0) << "the file's name";
        OdGiRasterImagePtr picture = odRenderDatabaseToImage(db, 200, 150);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(kgfx_test::inkPixelsOf(*picture), 200u) << "the picture is not blank";
    }
}

}  // namespace
