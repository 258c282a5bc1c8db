// Multi-line texts in columns draw each part in its column, the columns a gutter apart: static columns
// split by column breaks, dynamic ones flowing on when a column is full; as read from the DXF ezdxf writes
// and from the DXF and DWG 2018 the kit writes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMText.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    double x0, y0, x1, y1;
};

// The boxes of the texts a text draws, relative to its location.
std::vector<Box> textBoxes(OdDbDatabase* db, const OdDbMText* text) {
    const OdGiDisplayList list = render_test::drawnEntity(db, text);
    std::vector<Box> out;
    const OdGePoint3d at = text->location();
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        double b[4];
        if (list.prims[i].kind == OdGiPrimitive::kText && list.primBox(i, b))
            out.push_back({b[0] - at.x, b[1] - at.y, b[2] - at.x, b[3] - at.y});
    }
    return out;
}

// Which of the columns (width 10, gutter 2) a line's box starts at (left aligned, a word longer than
// the column running on into the gutter); -1 when it starts elsewhere or reaches the next column.
int columnOf(const Box& b) {
    const int column = int(std::floor(b.x0 / 12 + 0.01));
    return b.x0 >= column * 12 - 0.01 && b.x0 < column * 12 + 1 && b.x1 < column * 12 + 12 ? column : -1;
}

TEST(RenderMTextColumns, EachPartIsDrawnInItsColumnThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf =
        render_test::runDrawingScript("mtext_columns.py", np::test::ScratchFolder("columns_")) / "columns.dxf";
    int sources = 0;
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        // Only the 2018 records of DWG have fields for columns.
        if (s.what.rfind("DWG", 0) == 0 && s.what != "DWG 2018")
            continue;
        ++sources;
        std::vector<OdDbMTextPtr> texts;
        for (const OdDbObjectId& id : OdDbBlockTableRecord::cast(s.db->getModelSpaceId().openObject())->entityIds())
            if (OdDbMTextPtr t = OdDbMText::cast(id.openObject()))
                texts.push_back(t);
        ASSERT_EQ(2u, texts.size()) << s.what;
        EXPECT_EQ(1, texts[0]->columnLayout().type) << s.what;
        EXPECT_EQ(2, texts[1]->columnLayout().type) << s.what;

        // Static: one part in each column, all on the first line.
        const std::vector<Box> parts = textBoxes(s.db.get(), texts[0].get());
        ASSERT_EQ(3u, parts.size()) << s.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(i, columnOf(parts[std::size_t(i)])) << s.what << ", part " << i;
            EXPECT_NEAR(parts[std::size_t(i)].y1, parts[0].y1, 1e-6) << s.what << ", part " << i;
            EXPECT_GT(parts[std::size_t(i)].y0, -5) << s.what << ", part " << i << " on the first line";
        }

        // Dynamic of manual heights: the words flow into the next column where one is full.
        std::set<int> used;
        for (const Box& b : textBoxes(s.db.get(), texts[1].get())) {
            const int column = columnOf(b);
            EXPECT_GE(column, 0) << s.what << ": a line inside a column, not from " << b.x0 << " to " << b.x1;
            used.insert(column);
            // The first two columns are 6 high (a descender's room below the line aside).
            if (column == 0 || column == 1) {
                EXPECT_GT(b.y0, -6 - 1) << s.what << ", column " << column;
            }
        }
        EXPECT_TRUE(used.count(0) && used.count(1) && used.count(2)) << s.what << ": all three columns hold text";
    }
    EXPECT_EQ(3, sources) << "the DXF, the DXF resaved and the DWG 2018";
}

}  // namespace
