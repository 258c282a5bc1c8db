// Helixes and meshes kept as proxies are bounded by their shape alone: a helix by its spline, not by its
// axis (whose base point and vector share the point codes), a mesh by its vertices; groups that give no
// shape give no extents rather than a box about the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <utility>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbKeptExtents.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/ResBuf.h"

namespace {

// A group as DXF gives it: a number (points as coordinate groups of their own) or a text.
struct Item {
    int code;
    std::variant<double, int, const wchar_t*> value;
};

OdResBufPtr chainOf(const std::vector<Item>& items) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    for (const Item& i : items) {
        OdResBufPtr rb;
        if (const double* d = std::get_if<double>(&i.value))
            rb = OdResBuf::newRb(i.code, *d);
        else if (const int* n = std::get_if<int>(&i.value))
            rb = OdResBuf::newRb(i.code, std::int64_t{*n});
        else
            rb = OdResBuf::newRb(i.code, OdString(std::get<const wchar_t*>(i.value)));
        tail = tail ? odResBufLink(tail, std::move(rb)) : (head = rb).get();
    }
    return head;
}

std::vector<Item> point(int code, double x, double y, double z) {
    return {{code, x}, {code + 10, y}, {code + 20, z}};
}

std::vector<Item> join(std::initializer_list<std::vector<Item>> parts) {
    std::vector<Item> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A cubic spline of one span from (0,0,0) to (3,0,3), its control points on the x axis and up z.
std::vector<Item> spline() {
    return join({{{100, L"AcDbSpline"}, {70, 8}, {71, 3}, {72, 8}, {73, 4}},
                 {{40, 0.0}, {40, 0.0}, {40, 0.0}, {40, 0.0}, {40, 1.0}, {40, 1.0}, {40, 1.0}, {40, 1.0}},
                 point(10, 0, 0, 0), point(10, 1, 0, 1), point(10, 2, 0, 2), point(10, 3, 0, 3)});
}

// The helix's own part: its axis base point far from the spline, its start point and axis vector.
std::vector<Item> helixPart() {
    return join({{{100, L"AcDbHelix"}, {90, 29}, {91, 63}}, point(10, 100, 100, 100), point(11, 0, 0, 0),
                 point(12, 0, 0, 1), {{40, 3.0}, {41, 1.0}, {42, 3.0}, {290, 1}, {280, 1}}});
}

std::vector<Item> mesh(std::vector<Item> vertices) {
    return join({{{100, L"AcDbSubDMesh"}, {71, 2}, {72, 0}, {91, 0}, {92, 3}}, vertices,
                 {{93, 4}, {90, 3}, {90, 0}, {90, 1}, {90, 2}, {94, 0}, {95, 0}, {90, 0}}});
}

struct Case {
    const char* what;
    const wchar_t* type;
    std::vector<Item> groups;
    bool bounded;
    OdGePoint3d low, high;
};

TEST(DbKeptExtents, HelixesAndMeshesAreBoundedByTheirShapeAlone) {
    odDbInitializeClasses();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a helix by its spline, not its axis", L"HELIX", join({spline(), helixPart()}), true, {0, 0, 0}, {3, 0, 3}},
        {"a helix of one control point", L"HELIX",
         join({{{100, L"AcDbSpline"}, {71, 3}}, point(10, 5, 5, 5), helixPart()}), false, {}, {}},
        {"a helix with a coordinate that is no number", L"HELIX",
         join({{{100, L"AcDbSpline"}, {70, 8}, {71, 1}, {40, 0.0}, {40, 0.0}, {40, 1.0}, {40, 1.0}},
               point(10, 0, 0, 0), point(10, nan, 1, 1), helixPart()}),
         false, {}, {}},
        {"a mesh by its vertices", L"MESH", mesh(join({point(10, -1, 2, 0), point(10, 4, -3, 0), point(10, 0, 0, 7)})),
         true, {-1, -3, 0}, {4, 2, 7}},
        {"a mesh passes over a vertex that is no number", L"MESH",
         mesh(join({point(10, 1, 1, 1), point(10, nan, 0, 0), point(10, 2, 3, 4)})), true, {1, 1, 1}, {2, 3, 4}},
        {"a mesh without vertices", L"MESH", mesh({}), false, {}, {}},
        {"another proxy, points or not", L"ACME_WIDGET", join({{{100, L"AcmeWidget"}}, point(10, 1, 2, 3)}), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbProxyEntityPtr e = OdDbProxyEntity::createObject();
        e->proxyData().originalDxfName = c.type;
        e->proxyData().dxfGroups = chainOf(c.groups);
        OdGeExtents3d x;
        const OdResult r = e->getGeomExtents(x);
        ASSERT_EQ(r == eOk, c.bounded);
        if (!c.bounded) {
            EXPECT_FALSE(x.isValidExtents());
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(x.minPoint()[i], c.low[i], 1e-9) << "low " << i;
            EXPECT_NEAR(x.maxPoint()[i], c.high[i], 1e-9) << "high " << i;
        }
    }
}

}  // namespace
