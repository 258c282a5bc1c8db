// Two renderers on a revision pair of the title-block test drawings, navigated together as the compare
// views are: the second follows the first one's camera, and a drawing moved against the other is brought
// back by a base-point correction. Where the two pictures differ is where the pair's record says the
// revision changed something, and nowhere else.
#include <json/json.h>

#include "compare/tests/CompareRenderTestSupport.h"
#include "kit/testdata/TestFiles.h"
#include "kit/testdata/TitleBlockDrawings.h"

namespace {

using namespace cmp_test;

constexpr int kW = 800, kH = 560;

std::vector<bool> InkMask(const CQZImageData& image) {
    std::vector<bool> ink(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = image.Row(y) + x * 3;
            ink[std::size_t(y) * kW + x] = (p[0] | p[1] | p[2]) != 0;
        }
    }
    return ink;
}

bool InkNear(const std::vector<bool>& ink, int x, int y, int reach) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < kW && v < kH && ink[std::size_t(v) * kW + u]) {
                return true;
            }
        }
    }
    return false;
}

struct TBox {
    double x0, y0, x1, y1;
};

// The record's boxes of what the revision changed, before and after.
std::vector<TBox> DifferenceBoxes(const std::string& truth) {
    Json::Value root;
    std::istringstream in(truth);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    std::vector<TBox> boxes;
    for (const Json::Value& d : root["differences"]) {
        for (const char* side : {"before", "after"}) {
            if (d.isMember(side)) {
                const Json::Value& b = d[side];
                boxes.push_back({b[0].asDouble(), b[1].asDouble(), b[2].asDouble(), b[3].asDouble()});
            }
        }
    }
    return boxes;
}

TEST(RevisionPair, TheSecondDrawingFollowsTheFirstAndDiffersOnlyWhereTheRecordSays) {
    StartKit();
    const fs::path folder = np::test::ScratchFolder("np-compare-pairs-");
    for (const char* name : {"compare_a", "compare_b", "compare_b_shifted"}) {
        ASSERT_TRUE(odWriteTitleBlockVariant(name, folder, true)) << name;
    }
    const std::vector<TBox> boxes = DifferenceBoxes(np::test::FileBytes(folder / "compare_b.json"));
    ASSERT_EQ(boxes.size(), 8u);  // three changes with both sides, a deletion, an addition
    struct TCase {
        const char* second;
        double shift[2];
    };
    for (const TCase& c : {TCase{"compare_b", {0, 0}}, TCase{"compare_b_shifted", {1000, 500}}}) {
        SCOPED_TRACE(c.second);
        Recorder one, two;
        const std::vector<std::wstring> folders{folder.wstring()};
        CPCPCadRender first((folder / "compare_a.dxf").wstring(), folders, one.Camera(), one.Result(), kW, kH,
                            0xFFFFFF);
        CPCPCadRender second((folder / (std::string(c.second) + ".dxf")).wstring(), folders, two.Camera(),
                             two.Result(), kW, kH, 0xFFFFFF);
        first.Load(one.Done(), 96);
        second.Load(two.Done(), 96);
        ASSERT_TRUE(one.WaitFor([&] { return !one.loads.empty(); }));
        ASSERT_TRUE(two.WaitFor([&] { return !two.loads.empty(); }));
        ASSERT_EQ(one.loads[0], 1);
        ASSERT_EQ(two.loads[0], 1);
        first.RenderCurrentView(1, 0);
        ASSERT_TRUE(one.WaitFor([&] { return !one.results.empty() && !one.cameras.empty(); }));
        std::shared_ptr<TPCPViewCameraParam> camera = one.cameras.back().camera;
        ASSERT_TRUE(camera);
        if (c.shift[0] != 0 || c.shift[1] != 0) {
            // The second drawing's base point is picked at the middle of its view and set where the first
            // drawing has the same point: its own place less the shift.
            second.Render(1, camera, CPCPCadRender::kNoResult);
            second.BeginCorrectBasePoint(nullptr);
            second.SetCorrectBasePoint(POINT{kW / 2, kH / 2});
            const double bx = camera->target[0], by = camera->target[1];
            second.MoveCorrectBasePoint(bx - c.shift[0], by - c.shift[1], 0, 1, CPCPCadRender::kNoResult);
            second.EndCorrectBasePoint();
        }
        second.Render(1, camera, 0);
        ASSERT_TRUE(two.WaitFor([&] { return !two.results.empty(); }));
        ASSERT_TRUE(one.results[0]->image && two.results.back()->image);
        const std::vector<bool> a = InkMask(*one.results[0]->image);
        const std::vector<bool> b = InkMask(*two.results.back()->image);

        // The record's world boxes as pixels of the shared view (y down), widened: texts are drawn in the
        // program's own font, which runs wider than the one the record measured.
        const double left = camera->target[0] - camera->fieldWidth / 2;
        const double top = camera->target[1] + camera->fieldHeight / 2;
        const double sx = kW / camera->fieldWidth, sy = kH / camera->fieldHeight;
        auto inABox = [&](int x, int y) {
            for (const TBox& box : boxes) {
                const double x0 = (box.x0 - left) * sx - 12, x1 = (box.x1 - left) * sx + 12;
                const double y0 = (top - box.y1) * sy - 12, y1 = (top - box.y0) * sy + 12;
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
                    return true;
                }
            }
            return false;
        };
        int inked = 0, changed = 0, outside = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = std::size_t(y) * kW + x;
                inked += a[i];
                // Ink of one picture with none of the other's nearby.
                if ((a[i] && !InkNear(b, x, y, 1)) || (b[i] && !InkNear(a, x, y, 1))) {
                    inABox(x, y) ? ++changed : ++outside;
                }
            }
        }
        std::printf("[ pair ] %s: %d ink pixels, %d changed inside the record's boxes, %d outside\n",
                    c.second, inked, changed, outside);
        EXPECT_GT(inked, 2000);
        EXPECT_GT(changed, 5);
        EXPECT_LE(outside, inked / 500);
    }
}

}  // namespace
