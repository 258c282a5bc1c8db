// A drawing as Chinese offices send it (kit/render/tests/chinese_plan.py): GBK texts in a style whose SHX
// font and big font are missing, DIMSCALE 100 dimensions (two without their blocks, one scaled by its
// own overrides), a proxy entity, a proxy object and a title block with attributes in a layout. Read as
// written and through our own DXF and DWG saves, the kit finds what ezdxf finds, and draws the
// dimensions at the scale of the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbText.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScript = fs::path(NP_SOURCE_DIR) / "kit/render/tests/chinese_plan.py";

fs::path madeDrawing() {
    static const fs::path dxf = [] {
        const fs::path dir = np::test::ScratchFolder("chinese_plan_");
        render_test::runDrawingScript("chinese_plan.py", dir);
        return dir / "chinese_plan.dxf";
    }();
    return dxf;
}

std::vector<std::string> ezdxfReads(const fs::path& dxf) {
    std::vector<std::string> out;
    const std::string cmd = "/usr/bin/python3 '" + kScript.string() + "' check '" + dxf.string() + "'";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::string text;
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            text.append(buf, n);
        ::pclose(p);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("audit ", 0) != 0)
                out.push_back(line);
    }
    return out;
}

// The same listing as the script's check, from the kit's reading: model space, then "布局1".
std::vector<std::string> kitReads(OdDbDatabase* db) {
    std::vector<std::string> out;
    std::vector<OdDbObjectId> spaces = {db->getModelSpaceId()};
    if (OdDbLayoutPtr layout = OdDbLayout::cast(db->findLayoutNamed(L"\u5E03\u5C401").openObject()))
        spaces.push_back(layout->getBlockTableRecordId());
    int proxies = 0;
    for (const OdDbObjectId& space : spaces)
        for (const OdDbObjectId& id : OdDbBlockTableRecord::cast(space.openObject())->entityIds()) {
            OdDbObjectPtr o = id.openObject();
            char line[64];
            if (OdDbMText* m = OdDbMText::cast(o.get()))
                out.push_back("MTEXT " + m->contents().toUtf8());
            else if (OdDbText* t = OdDbText::cast(o.get()))
                out.push_back("TEXT " + t->textString().toUtf8());
            else if (OdDbBlockReference* r = OdDbBlockReference::cast(o.get())) {
                for (OdDbObjectIteratorPtr it = r->attributeIterator(); !it->done(); it->step())
                    if (OdDbAttributePtr a = OdDbAttribute::cast(it->objectId().openObject()))
                        out.push_back("ATTRIB " + a->tag().toUtf8() + "=" + a->textString().toUtf8());
            } else if (OdDbDimension* d = OdDbDimension::cast(o.get())) {
                std::snprintf(line, sizeof line, "DIMENSION %g %g", d->computedMeasurement(),
                              d->effectiveStyle()->dimscale());
                out.push_back(line);
            } else if (OdDbProxyEntity::cast(o.get()))
                ++proxies;
        }
    out.push_back("proxies " + std::to_string(proxies));
    int proxyObjects = 0;
    OdDbDictionaryPtr root = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject());
    for (OdDbDictionaryIteratorPtr it = root->newIterator(); !it->done(); it->next())
        proxyObjects += !OdDbProxyObject::cast(it->objectId().openObject()).isNull();
    out.push_back("proxy objects " + std::to_string(proxyObjects));
    return out;
}

OdDbDimension* dimensionOf(OdDbDatabase* db, double length, OdDbObjectPtr& keep) {
    for (const OdDbObjectId& id :
         OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds()) {
        keep = id.openObject();
        if (OdDbDimension* d = OdDbDimension::cast(keep.get()))
            if (std::abs(d->computedMeasurement() - length) < 1e-6)
                return d;
    }
    return nullptr;
}

// The em size of the first text a dimension draws, in drawing units.
double textSize(OdDbDatabase* db, const OdDbDimension* d) {
    const OdGiDisplayList list = render_test::drawnEntity(db, d);
    if (list.texts.empty())
        return 0;
    const OdGiTextPlacement& t = list.texts.front();
    return t.run->emScale * std::hypot(t.m[0], t.m[1]);
}

// The lengths of the filled arrowheads an entity draws: each one's longer side of its box.
std::vector<double> arrowLengths(OdDbDatabase* db, const OdDbEntity* d) {
    std::vector<double> out;
    const OdGiDisplayList list = render_test::drawnEntity(db, d);
    for (const OdGiPrimitive& p : list.prims) {
        if (p.kind != OdGiPrimitive::kPolygon)
            continue;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
            x0 = std::min(x0, list.points[i].x), x1 = std::max(x1, list.points[i].x);
            y0 = std::min(y0, list.points[i].y), y1 = std::max(y1, list.points[i].y);
        }
        out.push_back(std::max(x1 - x0, y1 - y0));
    }
    return out;
}

TEST(RenderChinesePlan, TheMultileaderDrawsItsArrowAtItsScaleThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing();
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        int leaders = 0;
        for (const OdDbObjectId& id :
             OdDbBlockTableRecord::cast(s.db->getModelSpaceId().openObject())->entityIds()) {
            OdDbMLeaderPtr leader = OdDbMLeader::cast(id.openObject());
            if (leader.isNull())
                continue;
            ++leaders;
            // The leader slants: its arrow's box is a little shorter than the arrow.
            const std::vector<double> arrows = arrowLengths(s.db.get(), leader.get());
            ASSERT_EQ(1u, arrows.size()) << s.what;
            EXPECT_NEAR(250, arrows[0], 12.5) << s.what;
        }
        EXPECT_EQ(1, leaders) << s.what;
    }
}

// The texts a title block's reference draws (and its extents hold): a constant attribute shows its
// definition's text, an invisible one nothing, a multi-line one (DXF 2018) all its lines, unmirrored
// and unstretched (a DWG before 2018 has no room for the lines: its single-line value); the
// definitions' tags never show.
TEST(RenderChinesePlan, TitleBlockAttributesShowAsTheirFlagsSay) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing().parent_path() / "title_attributes.dxf";
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        std::vector<std::string> shown;
        for (const OdDbObjectId& id :
             OdDbBlockTableRecord::cast(s.db->getModelSpaceId().openObject())->entityIds()) {
            OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
            // The constant text above the frame is part of the reference's extents.
            OdGeExtents3d extents;
            ASSERT_EQ(eOk, e->getGeomExtents(extents)) << s.what;
            EXPECT_GT(extents.maxPoint().y, 45) << s.what;
            const OdGiDisplayList list = render_test::drawnEntity(s.db.get(), e.get());
            for (const OdGiTextPlacement& t : list.texts) {
                shown.push_back(t.run->utf8);
                // Left to right at its own size: no mirror (m0 < 0), no stretch to a fit width.
                EXPECT_GT(t.m[0], 0) << s.what << " " << t.run->utf8;
                EXPECT_NEAR(t.m[0], std::abs(t.m[3]), std::abs(t.m[3]) * 0.01)
                    << s.what << " " << t.run->utf8;
            }
        }
        std::sort(shown.begin(), shown.end());
        const bool lines = s.what.rfind("DWG", 0) != 0 || s.what == "DWG 2018";
        const std::vector<std::string> wanted =
            lines ? std::vector<std::string>{"某某设计院", "第一行", "第二行"}
                  : std::vector<std::string>{"某某设计院", "第一行"};
        EXPECT_EQ(wanted, shown) << s.what;
    }
}

TEST(RenderChinesePlan, KitReadsWhatEzdxfReadsThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing();
    const std::vector<std::string> wanted = ezdxfReads(dxf);
    ASSERT_EQ(11u, wanted.size());
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path()))
        EXPECT_EQ(wanted, kitReads(s.db.get())) << s.what;
}

TEST(RenderChinesePlan, DimensionsDrawAtTheirScaleWithOrWithoutTheirBlock) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing();
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path())) {
        OdDbObjectPtr a, b;
        const OdDbDimension* withBlock = dimensionOf(s.db.get(), 6000, a);
        const OdDbDimension* bare = dimensionOf(s.db.get(), 3000, b);
        OdDbObjectPtr c;
        const OdDbDimension* overridden = dimensionOf(s.db.get(), 2500, c);
        ASSERT_TRUE(withBlock && bare && overridden) << s.what;
        const double blockText = textSize(s.db.get(), withBlock), bareText = textSize(s.db.get(), bare);
        const double overriddenText = textSize(s.db.get(), overridden);
        std::printf("%s: dimension text %g (block) %g (no block) %g (overrides)\n", s.what.c_str(), blockText,
                    bareText, overriddenText);
        EXPECT_GT(blockText, 300) << s.what;
        EXPECT_NEAR(blockText, bareText, blockText * 0.1) << s.what;
        EXPECT_NEAR(blockText, overriddenText, blockText * 0.1) << s.what;
        // Arrowheads 2.5 at 1:100, however the dimension is drawn.
        for (const OdDbDimension* d : {withBlock, bare, overridden}) {
            const std::vector<double> arrows = arrowLengths(s.db.get(), d);
            EXPECT_EQ(2u, arrows.size()) << s.what << " " << d->computedMeasurement();
            for (double length : arrows)
                EXPECT_NEAR(250, length, 5) << s.what << " " << d->computedMeasurement();
        }
        // The bare one's picture: extension lines from 100 off the room to 100 past the dimension line.
        const OdGiDisplayList list = render_test::drawnEntity(s.db.get(), bare);
        bool offset = false;
        double y1 = -1e300;
        for (const OdGePoint2d& p : list.points)
            if (std::abs(p.x - 3000) < 1e-6) {
                offset |= std::abs(p.y - 4100) < 1e-6;
                y1 = std::max(y1, p.y);
            }
        EXPECT_TRUE(offset) << s.what;
        EXPECT_NEAR(4900, y1, 1e-6) << s.what;
    }
}

}  // namespace
