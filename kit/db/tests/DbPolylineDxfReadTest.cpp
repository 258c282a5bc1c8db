// Reading a lightweight polyline's vertex groups from DXF: well-formed vertices, and misplaced groups
// that must end in a result rather than a read that never finishes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FakeFilers.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbPolyline.h"

namespace {

// Gives up (answers the end of the data) after far more items than any case holds, so a reader that
// keeps asking for the same item ends and the test says so instead of hanging.
class BoundedDxfFiler : public ListDxfFiler {
public:
    using ListDxfFiler::ListDxfFiler;
    int nextItem() override {
        if (++m_reads > 10000) {
            m_runaway = true;
            return -1;
        }
        return ListDxfFiler::nextItem();
    }
    bool runaway() const { return m_runaway; }

private:
    int m_reads = 0;
    bool m_runaway = false;
};

using TGroups = std::vector<std::pair<int, std::string>>;

struct TReadCase {
    const char* what;
    TGroups vertexGroups;  // after the polyline's subclass marker
    OdResult result;
    std::vector<OdGePoint2d> points;  // when the read succeeds
};

TEST(DbPolylineDxfRead, VertexGroupsInAnyOrderEndTheRead) {
    odDbInitializeClasses();
    const TReadCase cases[] = {
        {"two vertices",
         {{90, "2"}, {70, "1"}, {10, "1"}, {20, "2"}, {42, "0.5"}, {10, "3"}, {20, "4"}},
         eOk,
         {{1, 2}, {3, 4}}},
        {"a vertex with z", {{90, "1"}, {10, "1"}, {20, "2"}, {30, "7"}, {43, "0"}}, eOk, {{1, 2}}},
        {"a second y for the last vertex",
         {{90, "2"}, {10, "1"}, {20, "2"}, {20, "9"}, {10, "3"}, {20, "4"}},
         eOk,
         {{1, 9}, {3, 4}}},
        {"a y after the widths", {{90, "1"}, {10, "1"}, {20, "2"}, {40, "0.1"}, {20, "5"}}, eOk, {{1, 5}}},
        {"a y before any vertex", {{90, "1"}, {20, "2"}, {10, "1"}}, eBadDxfSequence, {}},
        {"a bulge before any vertex", {{90, "1"}, {42, "1"}, {10, "1"}}, eBadDxfSequence, {}},
    };
    for (const auto& c : cases) {
        OdDbPolylinePtr pl = OdDbPolyline::createObject();
        BoundedDxfFiler filer(OdDb::kDHL_CURRENT, nullptr);
        filer.groups() = {{100, "AcDbEntity"}, {100, "AcDbPolyline"}};
        filer.groups().insert(filer.groups().end(), c.vertexGroups.begin(), c.vertexGroups.end());
        OdResult res = pl->dxfIn(&filer);
        EXPECT_FALSE(filer.runaway()) << c.what;
        EXPECT_EQ(res, c.result) << c.what;
        if (c.result != eOk)
            continue;
        if (pl->numVerts() != c.points.size()) {
            ADD_FAILURE() << c.what << ": " << pl->numVerts() << " vertices";
            continue;
        }
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            OdGePoint2d p;
            pl->getPointAt(i, p);
            EXPECT_EQ(p, c.points[i]) << c.what << " vertex " << i;
        }
    }
}

}  // namespace
