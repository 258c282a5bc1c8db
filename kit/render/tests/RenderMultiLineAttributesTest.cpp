// Multi-line attributes and attribute definitions draw all their lines, as a multi-line text would, as
// read from the DXF ezdxf writes and from the DXF and DWG 2018 the kit writes of it; the DXF the kit
// writes gives ezdxf the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    double x0, y0, x1, y1;
};

// The boxes of the texts an entity draws, top line first.
std::vector<Box> textBoxes(OdDbDatabase* db, const OdDbEntity* e) {
    const OdGiDisplayList list = render_test::drawnEntity(db, e);
    std::vector<Box> out;
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        double b[4];
        if (list.prims[i].kind == OdGiPrimitive::kText && list.primBox(i, b))
            out.push_back({b[0], b[1], b[2], b[3]});
    }
    std::sort(out.begin(), out.end(), [](const Box& a, const Box& b) { return a.y1 > b.y1; });
    return out;
}

OdDbBlockReferencePtr theReference(OdDbDatabase* db) {
    for (const OdDbObjectId& id : OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds())
        if (OdDbBlockReferencePtr r = OdDbBlockReference::cast(id.openObject()))
            return r;
    return OdDbBlockReferencePtr();
}

OdString definitionText(const OdDbBlockReference* ref, const OdString& tag) {
    for (const OdDbObjectId& id :
         OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject())->entityIds())
        if (OdDbAttributeDefinitionPtr d = OdDbAttributeDefinition::cast(id.openObject());
            d && d->tag() == tag)
            return d->isMTextAttributeDefinition() ? d->mtextAttributeDefinition()->contents()
                                                   : OdString(L"-");
    return OdString(L"missing");
}

const fs::path& madeDrawing() {
    static const fs::path dxf =
        render_test::runDrawingScript("multiline_attributes.py", np::test::ScratchFolder("mlattrib_")) /
        "attributes.dxf";
    return dxf;
}

TEST(RenderMultiLineAttributes, AllLinesAreKeptAndDrawnThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path& dxf = madeDrawing();
    int multiLine = 0;
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        SCOPED_TRACE(s.what);
        OdDbBlockReferencePtr ref = theReference(s.db.get());
        ASSERT_TRUE(ref);
        ASSERT_EQ(1u, ref->attributeIds().size());
        OdDbAttributePtr att = OdDbAttribute::cast(ref->attributeIds()[0].openObject());
        ASSERT_TRUE(att);
        EXPECT_EQ(OdString(L"NOTE"), att->tag());
        const std::vector<Box> lines = textBoxes(s.db.get(), att.get());
        // Only the 2018 records of DWG hold the multi-line text: older ones keep the single line.
        if (s.what.rfind("DWG", 0) == 0 && s.what != "DWG 2018") {
            EXPECT_FALSE(att->isMTextAttribute());
            EXPECT_EQ(OdString(L"alpha"), att->textString());
            EXPECT_EQ(1u, lines.size());
            continue;
        }
        ++multiLine;
        ASSERT_TRUE(att->isMTextAttribute());
        EXPECT_EQ(OdString(L"alpha\\Pbeta\\Pgamma"), att->mtextAttribute()->contents());
        EXPECT_EQ(OdString(L"one\\Ptwo"), definitionText(ref.get(), L"FIXED"));
        EXPECT_EQ(OdString(L"d1\\Pd2"), definitionText(ref.get(), L"NOTE"));

        // Three lines down from the top left corner at (100, 50), each line's box (the font's cell) less
        // than two text heights high.
        ASSERT_EQ(3u, lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(100, lines[i].x0, 0.5) << "line " << i;
            EXPECT_LT(lines[i].y1 - lines[i].y0, 5.0) << "line " << i;
            if (i > 0) {
                EXPECT_LT(lines[i].y1, lines[i - 1].y0 + 0.5) << "line " << i << " below the one above";
            }
        }
        EXPECT_NEAR(50, lines[0].y1, 1.5);
        EXPECT_GT(lines[2].y0, 50 - 3 * 2.5 * 1.667 - 1);

        // The reference shows its attribute's three lines and the constant definition's two, 20 below.
        const std::vector<Box> all = textBoxes(s.db.get(), ref.get());
        ASSERT_EQ(5u, all.size());
        EXPECT_NEAR(30 - 2.5, all[3].y0, 1.5);
        EXPECT_LT(all[4].y1, all[3].y0 + 0.5);
    }
    EXPECT_EQ(3, multiLine) << "the DXF, the DXF resaved and the DWG 2018";
}

// What ezdxf reads of the DXF 2018 the kit writes, from the DXF and from the DWG 2018.
TEST(RenderMultiLineAttributes, OtherReadersGetAllLinesOfOurDxf) {
    SKIP_WITHOUT_EZDXF();
    const fs::path& dxf = madeDrawing();
    const fs::path dwg = dxf.parent_path() / "ezdxf_check.dwg";
    OdDbDatabasePtr db = render_test::loadDrawing(dxf);
    ASSERT_TRUE(db);
    ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, OdDb::vAC32));
    OdDbDatabasePtr fromDwg = render_test::loadDrawing(dwg);
    ASSERT_TRUE(fromDwg);
    const fs::path script = fs::path(NP_SOURCE_DIR) / "kit/render/tests/multiline_attributes.py";
    for (auto [what, source] : {std::pair{"DXF", db.get()}, std::pair{"DWG", fromDwg.get()}}) {
        SCOPED_TRACE(what);
        const fs::path out = dxf.parent_path() / (std::string("ours_from_") + what + ".dxf");
        ASSERT_EQ(eOk, source->writeFile(OdString::fromUtf8(out.string()), OdDb::kDxf, OdDb::vAC32));
        const std::string read =
            np::test::CommandOutput("/usr/bin/python3 '" + script.string() + "' '" + out.string() + "' 2>&1");
        EXPECT_EQ(
            "ATTRIB NOTE alpha\\Pbeta\\Pgamma\n"
            "ATTDEF FIXED one\\Ptwo\n"
            "ATTDEF NOTE d1\\Pd2\n"
            "audit errors 0\n",
            read);
    }
}

}  // namespace
