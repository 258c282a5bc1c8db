// A circle or an arc whose radius is negative in the file is drawn with the radius's absolute value, as
// other readers draw it; the audit reports each once and fixes it to that value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbArc.h"
#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Null when the DXF does not load, which the test checks before using it. The script needs ezdxf,
// so the skip has to come before this call.
OdDbDatabasePtr madeDrawing() {
    const fs::path dir = render_test::runDrawingScript("negative_radii.py", np::test::ScratchFolder("radii_"));
    return render_test::loadDrawing(dir / "radii.dxf");
}

// The box starts inside out, so the first point sets all four sides. With no points it stays at
// 1e300 and -1e300, and every comparison with an expected side fails.
struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

// Bounds the points of the display list, not the exact curve. Points may miss the outermost spot
// of a curve slightly, hence the tolerance of 0.05 in the test.
Box drawnBox(OdDbDatabase* db, const OdDbEntity* e) {
    const OdGiDisplayList list = render_test::drawnEntity(db, e);
    Box b;
    for (const OdGePoint2d& p : list.points) {
        b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Keeps each reported error as one line, "value: validation -> fixed", in the order of the
// reports. The object is left out, so a circle and an arc with the same fault give equal lines.
class CListingAudit : public OdDbAuditInfo {
public:
    void printError(const OdDbObject*, const OdString& value, const OdString& validation,
                    const OdString& fixed) override {
        found.push_back(value.toUtf8() + ": " + validation.toUtf8() + " -> " + fixed.toUtf8());
    }
    std::vector<std::string> found;
};

TEST(RenderNegativeRadius, CirclesAndArcsDrawWithTheAbsoluteRadiusAndAuditOnce) {
    SKIP_WITHOUT_EZDXF();
    OdDbDatabasePtr db = madeDrawing();
    ASSERT_FALSE(db.isNull());
    OdDbObjectIdArray ids = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds();
    ASSERT_EQ(3u, ids.size());
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
    };
    // The circle all round the origin, the arc's upper half about (20, 0).
    const Case cases[] = {{"circle", -5, -5, 5, 5}, {"arc", 15, 0, 25, 5}};
    // Opens the entities anew at each call, so the second call sees the radii the audit has
    // stored. Taking -5 literally would turn the arc half round into y from -5 to 0, which the
    // arc's expected box rules out; the circle's box would be the same either way.
    auto expectDrawn = [&](const char* when) {
        for (std::size_t i = 0; i < 2; ++i) {
            OdDbEntityPtr e = OdDbEntity::cast(ids[i].openObject());
            const Box b = drawnBox(db.get(), e.get());
            const Case& c = cases[i];
            EXPECT_NEAR(c.x0, b.x0, 0.05) << c.what << ", " << when;
            EXPECT_NEAR(c.y0, b.y0, 0.05) << c.what << ", " << when;
            EXPECT_NEAR(c.x1, b.x1, 0.05) << c.what << ", " << when;
            EXPECT_NEAR(c.y1, b.y1, 0.05) << c.what << ", " << when;
        }
    };
    expectDrawn("as read");
    CListingAudit audit;
    // Fixing is switched on so that the audit changes the stored radii; the radius checks and the
    // empty second audit depend on it.
    audit.setFixErrors(true);
    db->auditDatabase(&audit);
    // Comparing whole vectors also fixes the number of reports: one for the circle and one for the
    // arc, none twice.
    const std::vector<std::string> lines = {"Radius -5: not negative -> 5", "Radius -5: not negative -> 5"};
    EXPECT_EQ(lines, audit.found);
    EXPECT_EQ(2, audit.numErrors());
    EXPECT_DOUBLE_EQ(5, OdDbCircle::cast(ids[0].openObject())->radius());
    EXPECT_DOUBLE_EQ(5, OdDbArc::cast(ids[1].openObject())->radius());
    expectDrawn("after the audit");
    // Audited again: nothing left to report.
    CListingAudit again;
    db->auditDatabase(&again);
    EXPECT_TRUE(again.found.empty());
}

}  // namespace
