// The highlight pass over many entities: what each band of a tall frame traces is what a frame
// painted in one go traces, and the trace follows the entity's current picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

// The crowd's own lines are drawn in colour index 1, red, so a pixel of exactly this yellow comes
// from the highlight trace and not from an entity.
constexpr std::uint32_t kHighlight = 0xFFFF00;  // on the black background

// Short lines in rows over the view (several cache chunks of them), with long diagonals (when asked)
// that run across many bands of rows, all thick when asked; every third entity is highlighted.
struct Crowd {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    std::vector<OdDbObjectId> lit, dark;

    Crowd(bool thick, bool diagonals) {
        db->setLWDISPLAY(thick);
        OdDbBlockTableRecordPtr space = openBlock(db->getModelSpaceId());
        int n = 0;
        auto add = [&](OdDbLinePtr line) {
            line->setColorIndex(1);
            if (thick)
                line->setLineWeight(OdDb::kLnWt211);
            // With n counting from 0, entities 0, 3, 6 and so on go to lit. Without diagonals the
            // 1500 short lines split into 500 lit and 1000 dark.
            const OdDbObjectId id = space->appendOdDbEntity(line.get());
            (n++ % 3 == 0 ? lit : dark).push_back(id);
        };
        for (int row = 0; row < 60; ++row)
            for (int col = 0; col < 25; ++col) {
                // The lines are 2.5 wide on a 4 unit column step and 1.9 high on a 2.5 unit row
                // step, so no short line touches another and a trace cannot spill onto a
                // neighbour's middle.
                const double x = 1 + col * 4, y = -48 + row * 2.5;
                add(makeLine(x, y, x + 2.5, y + 1.9));
            }
        for (int k = 0; diagonals && k < 12; ++k)
            add(makeLine(2 + k * 8, -49, 6 + k * 7, 149));
    }
};

// A 200 x 400 frame of the crowd, painted in bands or in one go.
std::vector<std::uint32_t> Frame(Crowd& crowd, bool banded, double turn) {
    Canvas canvas(crowd.db.get(), 200, 400);
    // Set before the first update, so that both the plain drawing and the highlight pass run under
    // the same thread count.
    odGsSetProperty(canvas.device.get(), L"MaxRegenThreads", std::int16_t(banded ? 8 : 1));
    if (turn != 0)
        canvas.view()->roll(turn);
    canvas.update();
    // The crowd has been drawn plain by now, so the highlight is added to a picture that already
    // exists.
    canvas.view()->highlight(crowd.lit);
    canvas.update();
    std::vector<std::uint32_t> pixels;
    // Row by row, so index i stands for the same pixel in every frame and two frames compare
    // element by element.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            pixels.push_back(canvas.pixel(x, y));
    return pixels;
}

struct BandCase {
    const char* name;
    bool thick;
    double turn;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* out) {
    *out << c.name;
}

class RenderHighlightBands : public testing::TestWithParam<BandCase> {};

TEST_P(RenderHighlightBands, ManyHighlightedEntitiesTraceAlikeInBandsAndInOneGo) {
    Crowd crowd(GetParam().thick, true);
    const std::vector<std::uint32_t> banded = Frame(crowd, true, GetParam().turn);
    const std::vector<std::uint32_t> whole = Frame(crowd, false, GetParam().turn);
    // The loop below indexes whole by banded's size, so a mismatch has to end the test here.
    ASSERT_EQ(banded.size(), whole.size());
    std::size_t differ = 0, traced = 0;
    for (std::size_t i = 0; i < banded.size(); ++i) {
        differ += banded[i] != whole[i];
        traced += whole[i] == kHighlight;
    }
    EXPECT_EQ(differ, 0u);
    // Two frames without any trace would also be equal; this bound keeps such a pair from passing.
    EXPECT_GT(traced, 2000u) << "the highlighted third of the crowd is traced";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderHighlightBands,
                         testing::Values(BandCase{"upright", false, 0}, BandCase{"thick", true, 0},
                                         BandCase{"turned", false, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderHighlight, OnlyTheHighlightedEntitiesAreTraced) {
    // No diagonals here: a highlighted one would cross dark lines and leave its trace on their
    // middles.
    Crowd crowd(false, false);
    Canvas canvas(crowd.db.get(), 200, 400);
    canvas.update();
    canvas.view()->highlight(crowd.lit);
    canvas.update();
    // The middle of each short line of the rows (the view shows world -50..150 vertically).
    auto middleTraced = [&](const OdDbObjectId& id) {
        OdDbLinePtr line = OdDbLine::cast(id.openObject());
        const OdGePoint3d mid = line->startPoint() + (line->endPoint() - line->startPoint()) * 0.5;
        int hits = 0;
        // t is a share of the line's length measured from its middle, so the samples run from a
        // tenth to nine tenths of the line and leave out its ends.
        for (double t = -0.4; t <= 0.4; t += 0.1) {
            const OdGePoint3d p = mid + (line->endPoint() - line->startPoint()) * t;
            hits += canvas.at(p.x, p.y) == kHighlight;
        }
        return hits;
    };
    int litTraced = 0, darkTraced = 0;
    // dark holds twice as many ids as lit, so lit's size is a valid bound for both.
    for (std::size_t i = 0; i < crowd.lit.size(); ++i) {
        litTraced += middleTraced(crowd.lit[i]) > 0;
        darkTraced += middleTraced(crowd.dark[i]) > 0;
    }
    // Twenty of the 500 highlighted lines may be missed by the point samples, but not one dark
    // line may show a trace.
    EXPECT_GT(litTraced, 480);
    EXPECT_EQ(darkTraced, 0);

    canvas.view()->highlight(crowd.lit, false);
    // The set is empty at once, while the pixels are expected to change only with the next update.
    EXPECT_TRUE(canvas.view()->highlighted().empty());
    canvas.update();
    int left = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            left += canvas.pixel(x, y) == kHighlight;
    EXPECT_EQ(left, 0) << "letting all of them go in one call clears the trace";
}

TEST(RenderHighlight, TheTraceFollowsAnEntityThatMoved) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    const OdDbObjectId id = openBlock(db->getModelSpaceId())->appendOdDbEntity(makeLine(10, 20, 90, 20).get());
    Canvas canvas(db.get(), 200, 400);
    canvas.update();
    canvas.view()->highlight(id);
    canvas.update();
    auto tracedAlong = [&](double y) {
        int hits = 0;
        // 152 samples along the line, of which the checks below ask for more than 40.
        for (double x = 12; x < 88; x += 0.5)
            hits += canvas.at(x, y) == kHighlight;
        return hits;
    };
    EXPECT_GT(tracedAlong(20), 40);
    {
        // The inner scope closes the line before the update, since an object reports its changes
        // when it is closed.
        OdDbLinePtr line = OdDbLine::cast(id.openObject(OdDb::kForWrite));
        line->setStartPoint(OdGePoint3d(10, 120, 0));
        line->setEndPoint(OdGePoint3d(90, 120, 0));
    }
    // highlight is not called again: the entity stays highlighted by its id, and the trace has to
    // be made from its new geometry.
    canvas.update();
    EXPECT_EQ(tracedAlong(20), 0) << "no trace where the line was";
    EXPECT_GT(tracedAlong(120), 40) << "the trace where the line is now";
}

}  // namespace
