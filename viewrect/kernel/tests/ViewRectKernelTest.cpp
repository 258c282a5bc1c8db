// The frame recognition kernel: tolerances, the frame list's operations and events, the survey, frames
// from closed chains, work items and the point grid, assembly from open chains, validation and order,
// failures of one worker, and every generated title-block drawing against its record.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <set>
#include <sstream>
#include <system_error>

#include "kit/db/DbArc.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kit/testdata/TitleBlockRecord.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

// A small drawing of our own: entities on named layers in model space or in a block.
struct Sketch {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    Sketch() { odKitInitialize(); }
    // The two flags take effect only when the layer is created; for a name already present the
    // existing layer is returned unchanged. A test that wants a hidden layer must therefore create
    // it here before drawing on it.
    OdDbObjectId layer(const wchar_t* name, bool off = false, bool frozen = false) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbObjectId id = table->getAt(name);
        if (id.isNull()) {
            OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
            rec->setName(name);
            rec->setIsOff(off);
            rec->setIsFrozen(frozen);
            id = table->add(rec.get());
        }
        return id;
    }
    // A null block id means model space. The database defaults are applied first, because they
    // would otherwise overwrite the layer chosen by the next line.
    OdDbObjectId add(OdDbEntityPtr e, const wchar_t* layerName = L"0", OdDbObjectId block = OdDbObjectId()) {
        e->setDatabaseDefaults(db.get());
        e->setLayer(layer(layerName));
        OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(
            (block.isNull() ? db->getModelSpaceId() : block).openObject(OdDb::kForWrite));
        return owner->appendOdDbEntity(e.get());
    }
    OdDbObjectId line(double x0, double y0, double x1, double y1, const wchar_t* layerName = L"0",
                      OdDbObjectId block = OdDbObjectId()) {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(OdGePoint3d(x0, y0, 0));
        l->setEndPoint(OdGePoint3d(x1, y1, 0));
        return add(l, layerName, block);
    }
    // Vertices beyond the end of the bulge list get bulge 0, a straight side, so the usual call
    // without bulges draws straight lines only.
    OdDbObjectId polyline(std::vector<std::pair<double, double>> pts, bool closed, const wchar_t* layerName = L"0",
                          OdDbObjectId block = OdDbObjectId(), std::vector<double> bulges = {}) {
        OdDbPolylinePtr p = OdDbPolyline::createObject();
        for (std::size_t i = 0; i < pts.size(); ++i)
            p->addVertexAt(unsigned(i), OdGePoint2d(pts[i].first, pts[i].second), i < bulges.size() ? bulges[i] : 0);
        p->setClosed(closed);
        return add(p, layerName, block);
    }
    // One closed polyline and so one chain of four sides, unlike four calls of line(), which give
    // four chains to be assembled.
    OdDbObjectId rect(double x0, double y0, double x1, double y1, const wchar_t* layerName = L"0",
                      OdDbObjectId block = OdDbObjectId()) {
        return polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, layerName, block);
    }
    OdDbObjectId text(double x, double y, const wchar_t* s = L"A", double height = 2, const wchar_t* layerName = L"0",
                      OdDbObjectId block = OdDbObjectId()) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setPosition(OdGePoint3d(x, y, 0));
        t->setHeight(height);
        t->setTextString(s);
        return add(t, layerName, block);
    }
    // Gives the id of the definition, which draws nothing by itself; its contents enter the survey
    // only through insert().
    OdDbObjectId block(const wchar_t* name) {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
        b->setName(name);
        return OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(b.get());
    }
    OdDbObjectId insert(OdDbObjectId block, double x, double y, const wchar_t* layerName = L"0",
                        OdDbObjectId owner = OdDbObjectId()) {
        OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
        r->setBlockTableRecord(block);
        r->setPosition(OdGePoint3d(x, y, 0));
        return add(r, layerName, owner);
    }
    // A kernel over the drawing with extents of the given size (the tolerance follows from them).
    std::unique_ptr<CViewRectDiscernKernel> kernel(double extent = 1000, unsigned processors = 1) {
        // The box passed in is independent of what was drawn, so a test picks its tolerance
        // through the extent alone: 10000 gives 0.1.
        auto k = std::make_unique<CViewRectDiscernKernel>(db, OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(extent, extent, 0)));
        k->SetProcessorCount(processors);
        return k;
    }
};

struct Rect {
    double x0, y0, x1, y1;
};

// Reads the kernel's own records, which are in view coordinates. In these sketches the view has no
// twist set, so the numbers are compared directly with the drawn ones.
std::vector<Rect> frames(const CViewRectDiscernKernel& k) {
    std::vector<Rect> out;
    for (const auto& f : k.ViewRects())
        out.push_back({f->minPoint.x, f->minPoint.y, f->maxPoint.x, f->maxPoint.y});
    return out;
}

std::vector<Rect> discern(Sketch& s, double extent = 1000, unsigned processors = 1) {
    auto k = s.kernel(extent, processors);
    EXPECT_TRUE(k->DiscernGlobal(nullptr));
    return frames(*k);
}

// Compares position by position, so the order of the frames is checked too. The fatal size check
// comes first because it leaves this function before an index could run past the shorter list.
void expectRects(const std::vector<Rect>& got, const std::vector<Rect>& want, double tol = 1e-6) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(want[i].x0, got[i].x0, tol);
        EXPECT_NEAR(want[i].y0, got[i].y0, tol);
        EXPECT_NEAR(want[i].x1, got[i].x1, tol);
        EXPECT_NEAR(want[i].y1, got[i].y1, tol);
    }
}

TEST(ViewRectKernel, ToleranceFollowsTheDrawingsSize) {
    Sketch s;
    // From 95000 to 100000 the tolerance is a hundred-thousandth of the extent (0.95 and 1.0). The
    // outer cases leave that line: 200000 gives 0.9 instead of 2, and 0.5 gives 1e-5 instead of
    // 5e-6.
    const struct {
        double extent, tolerance;
    } cases[] = {{200000, 0.9}, {100000, 1.0}, {95000, 0.95}, {0.5, 1e-5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.tolerance, s.kernel(c.extent)->Tolerance()) << c.extent;
}

// ---------------------------------------------------------------------------------------------------
// The frame list.

// Five frames in a row, each with a text inside.
Sketch fiveFrames() {
    Sketch s;
    // The frames span x = 0 to 150, 200 to 350 and so on up to 950, so they neither touch nor
    // leave the default extents of 1000. All tops are at 100, which makes the list order the order
    // from left to right.
    for (int i = 0; i < 5; ++i) {
        s.rect(i * 200, 0, i * 200 + 150, 100, L"FRAME");
        s.text(i * 200 + 20, 20);
    }
    return s;
}

TEST(ViewRectKernel, RemovalsAndResetsTellTheirObservers) {
    Sketch s = fiveFrames();
    auto k = s.kernel();
    std::vector<std::pair<VRDiscernKernelEvent, std::wstring>> events;
    // The address of the vector serves as the observer's identity; the same address is needed to
    // remove it at the end.
    k->AddObserver(&events, [&](VRDiscernKernelEvent e, const std::wstring& text) { events.emplace_back(e, text); });
    k->DiscernInRect({OdGePoint2d(0, 0), OdGePoint2d(2000, 2000)});
    EXPECT_TRUE(events.empty()) << "a window before the global recognition does nothing";
    EXPECT_EQ(0u, k->GetViewRectCount());
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    ASSERT_EQ(5u, k->GetViewRectCount());
    EXPECT_TRUE(events.empty()) << "the global recognition sends nothing";
    k->ResetViewRects();
    EXPECT_TRUE(events.empty()) << "a reset with nothing removed sends nothing";
    // Both ids are fetched before the removal, because the indices shift: the third frame moves
    // from index 2 to index 1.
    const std::wstring second = k->GetViewRectInfo(1)->id, third = k->GetViewRectInfo(2)->id;
    EXPECT_EQ(36u, second.size());
    k->RemoveViewRect(1);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(vrke_remove, events[0].first);
    EXPECT_EQ(second, events[0].second);
    EXPECT_EQ(third, k->GetViewRectInfo(1)->id);
    EXPECT_EQ(4u, k->GetViewRectCount());
    // The two counts part here: the list is down to four, while the number of recognised frames
    // stays at five.
    EXPECT_EQ(5u, k->GetDiscernCount());
    // An index past the end is ignored and sends no event.
    k->RemoveViewRect(99);
    EXPECT_EQ(1u, events.size());
    // Index 4 was the last frame and now lies just past the end, which gives a null result.
    EXPECT_FALSE(k->GetViewRectInfo(4));
    // With a frame missing, the same reset that was silent before brings all five back and sends a
    // single event with an empty text.
    k->ResetViewRects();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(vrke_rediscern, events[1].first);
    EXPECT_EQ(L"", events[1].second);
    EXPECT_EQ(5u, k->GetViewRectCount());
    // A second global recognition reuses the survey.
    const auto survey = k->GlobalViewRect();
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    // The pointers themselves are compared: a new walk would have made a new record, even with
    // equal contents.
    EXPECT_EQ(survey, k->GlobalViewRect());
    EXPECT_EQ(5u, k->GetViewRectCount());
    // An observer that goes is never called again.
    k->RemoveObserver(&events);
    k->RemoveViewRect(0);
    EXPECT_EQ(2u, events.size());
}

TEST(ViewRectKernel, AWindowListsTheFramesInsideItButNotTheFrameItCoincidesWith) {
    Sketch s;
    s.rect(0, 0, 1000, 500, L"FRAME");
    s.rect(100, 100, 400, 400, L"FRAME");
    s.rect(500, 100, 900, 400, L"FRAME");
    s.text(150, 150);
    s.text(550, 150);
    auto k = s.kernel(1000);
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    // Only the enclosing frame is listed after the global recognition, although all three
    // rectangles qualify; the two inner ones come up only through the window below.
    expectRects(frames(*k), {{0, 0, 1000, 500}});
    int rediscerned = 0;
    // The comparison adds 1 for a rediscern event and 0 for a removal, so the counter ignores
    // removals.
    k->AddObserver(&rediscerned, [&](VRDiscernKernelEvent e, const std::wstring&) { rediscerned += e == vrke_rediscern; });
    // The corners are given in reverse to show that their order does not matter. The window equals
    // the outer frame exactly, so that frame is left out and the two inside it are listed.
    k->DiscernInRect({OdGePoint2d(1000, 500), OdGePoint2d(0, 0)});
    expectRects(frames(*k), {{100, 100, 400, 400}, {500, 100, 900, 400}});
    EXPECT_EQ(1, rediscerned);
    k->ResetViewRects();
    expectRects(frames(*k), {{0, 0, 1000, 500}});
}

// ---------------------------------------------------------------------------------------------------
// The survey.

TEST(ViewRectSurvey, AnOpenPolylineIsStretchedClosedOnlyWhenItStopsShortByLessThanAFifth) {
    // The last side runs down from (0, 50) and would need 50 to close. Ending at 5 it covers 45,
    // which is 90 percent, and is stretched; ending at 15 it covers 35, which is 70 percent, and
    // the border stays open.
    for (const auto& [endY, closes] : {std::pair{5.0, true}, {15.0, false}}) {
        Sketch s;
        s.polyline({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, endY}}, false, L"FRAME");
        s.text(20, 20);
        auto k = s.kernel();
        ASSERT_TRUE(k->DiscernGlobal(nullptr));
        EXPECT_EQ(closes ? 1u : 0u, k->GetViewRectCount()) << "ending at (0, " << endY << ")";
    }
}

TEST(ViewRectSurvey, WhatGivesNoChainAndWhatGivesNoContent) {
    {
        // An arc side: no chain, but content of the frame around it.
        Sketch s;
        s.rect(0, 0, 500, 500, L"FRAME");
        // The bulge on the second vertex turns the right side into an arc. This shape is the only
        // thing inside the outer rectangle, so the outer frame is found only if the shape still
        // counts as content.
        s.polyline({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true, L"A", OdDbObjectId(), {0, 0.3, 0, 0});
        expectRects(discern(s), {{0, 0, 500, 500}});
    }
    {
        // A line 0.5 degrees off horizontal closes no rectangle.
        Sketch s;
        s.line(0, 0, 100, 0);
        s.line(100, 0, 100, 50);
        // The top rises by about 0.87 over its length of 100, far more than the tolerance for
        // extents of 1000. It gives no chain, and three sides are left.
        s.line(100, 50, 0, 50 + 100 * std::tan(0.5 * 3.14159265358979 / 180));
        s.line(0, 50, 0, 0);
        s.text(20, 20);
        EXPECT_TRUE(discern(s).empty());
    }
    // Hidden content: a frame around nothing visible is no frame.
    const struct {
        const char* what;
        // Each entry adds content that must not be seen. The flagged layers are created before the
        // text is drawn, since layer() ignores the flags for a name that already exists.
        std::function<void(Sketch&)> hide;
    } hidden[] = {
        {"Defpoints", [](Sketch& s) { s.text(20, 20, L"A", 2, L"Defpoints"); }},
        {"an off layer", [](Sketch& s) { s.layer(L"OFF", true); s.text(20, 20, L"A", 2, L"OFF"); }},
        {"a frozen layer", [](Sketch& s) { s.layer(L"ICE", false, true); s.text(20, 20, L"A", 2, L"ICE"); }},
        {"an invisible text", [](Sketch& s) {
             OdDbEntityPtr(OdDbEntity::cast(s.text(20, 20).openObject(OdDb::kForWrite)))->setVisibility(OdDb::kInvisible);
         }},
        {"an attribute definition", [](Sketch& s) {
             // Placed at the same point as the texts of the other cases, so its class is the only
             // reason for its being passed over.
             OdDbAttributeDefinitionPtr d = OdDbAttributeDefinition::createObject();
             d->setPosition(OdGePoint3d(20, 20, 0));
             d->setHeight(2);
             d->setTag(L"T");
             s.add(d);
         }},
        {"a block on an off layer", [](Sketch& s) {
             s.layer(L"OFF", true);
             const OdDbObjectId b = s.block(L"B");
             // The text itself is on the visible layer 0; only the reference is on the hidden
             // layer, which shows that the layer of a reference hides everything below it.
             s.text(0, 0, L"A", 2, L"0", b);
             s.insert(b, 20, 20, L"OFF");
         }},
    };
    for (const auto& h : hidden) {
        Sketch s;
        s.rect(0, 0, 100, 50, L"FRAME");
        h.hide(s);
        // The same rectangle with a visible text at (20, 20) is a frame, so an empty result here
        // comes from the hiding alone.
        EXPECT_TRUE(discern(s).empty()) << h.what;
    }
}

TEST(ViewRectSurvey, ABlockInsertedTwiceIsTwoOccurrencesWithKeysOfTheirPaths) {
    Sketch s;
    const OdDbObjectId sheet = s.block(L"SHEET");
    s.rect(0, 0, 100, 50, L"FRAME", sheet);
    s.text(20, 20, L"A", 2, L"0", sheet);
    const OdDbObjectId outer = s.block(L"OUTER");
    // This reference exists once, inside OUTER, so its handle is the same in both occurrences.
    // Only the outer reference's handle tells the two keys apart.
    const OdDbObjectId inner = s.insert(sheet, 0, 0, L"0", outer);
    const OdDbObjectId a = s.insert(outer, 0, 0), b = s.insert(outer, 500, 0);
    auto k = s.kernel();
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    std::set<std::wstring> keys;
    for (const auto& f : k->ViewRects())
        keys.insert(f->btrKey);
    // The key is put together by hand here rather than by BuildBtrPathKey, so that the test fixes
    // its format: decimal handles, outermost first.
    auto key = [](OdDbObjectId ref, OdDbObjectId in) {
        return std::to_wstring(std::int64_t(ref.getHandle().value())) + L"->" +
               std::to_wstring(std::int64_t(in.getHandle().value()));
    };
    EXPECT_EQ((std::set<std::wstring>{key(a, inner), key(b, inner)}), keys);
    // The survey files its extents under the very keys that the frames carry, which is how a
    // frame's block occurrence can be looked up.
    EXPECT_TRUE(k->GlobalViewRect()->btrExtents.count(key(a, inner)));
    EXPECT_TRUE(k->GlobalViewRect()->btrExtents.count(key(b, inner)));
    EXPECT_TRUE(CViewRectDiscernKernel::BuildBtrPathKey({}).empty()) << "the layout's own key";
}

// ---------------------------------------------------------------------------------------------------
// Closed chains, work items and the grid.

TEST(ViewRectChains, MergingKeepsFiveSegmentsOfAClosedRunAndReducesCollinearOnes) {
    Sketch s;
    auto k = s.kernel();
    std::vector<OdGeLineSeg3d> out;
    auto seg = [](double x0, double y0, double x1, double y1) {
        return OdGeLineSeg3d(OdGePoint3d(x0, y0, 0), OdGePoint3d(x1, y1, 0));
    };
    // Closed, first and last collinear: merged only with successors, so five stay.
    ASSERT_TRUE(k->MergeCollinearSegments({seg(50, 0, 100, 0), seg(100, 0, 100, 50), seg(100, 50, 0, 50),
                                           seg(0, 50, 0, 0), seg(0, 0, 50, 0)}, out));
    // The run starts in the middle of the bottom side, so its first and last segments lie on one
    // line. They are not joined across the ends, and nothing else is collinear.
    EXPECT_EQ(5u, out.size());
    // Right, right, up, left: three sides.
    ASSERT_TRUE(k->MergeCollinearSegments({seg(0, 0, 50, 0), seg(50, 0, 100, 0), seg(100, 0, 100, 50), seg(100, 50, 0, 50)}, out));
    // The two halves of the bottom side become one. The output vector still held five segments
    // from the call before, so a size of three also shows that its old contents are replaced.
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(OdGePoint3d(100, 0, 0), out[0].endPoint());
}

TEST(ViewRectChains, WorkItemsAreBalancedByChainCount) {
    Sketch s;
    auto k = s.kernel();
    auto occurrences = [](std::vector<int> counts) {
        std::vector<TPolylineInfoForBTRPtr> chains;
        for (int n : counts) {
            // The chains are left blank, because the distribution depends only on how many there
            // are.
            auto btr = std::make_shared<TPolylineInfoForBTR>();
            for (int i = 0; i < n; ++i)
                btr->polylines.push_back(std::make_shared<TPolylineInfo>());
            chains.push_back(btr);
        }
        return chains;
    };
    const struct {
        std::vector<int> counts;
        unsigned processors;
        // The first case splits into loads of 300 and 200, the last into 200 and 200. Occurrences
        // are taken by falling chain count, with ties in their original order: counts 50, 300,
        // 100, 50 rank as 1, 2, 0, 3.
        std::vector<std::vector<int>> items;  // positions of the occurrences in each item
    } cases[] = {
        {{300, 100, 50, 50}, 4, {{0}, {1, 2, 3}}},
        {{50, 300, 100, 50}, 4, {{1}, {2, 0, 3}}},
        {{10, 20, 30}, 1, {{2, 1, 0}}},
        {{100, 100, 100, 100}, 2, {{0, 1}, {2, 3}}},
    };
    for (const auto& c : cases) {
        k->SetProcessorCount(c.processors);
        auto chains = occurrences(c.counts);
        std::vector<std::pair<int, int>> ranked;
        // The ranking has to run first: it supplies both the ranked list and the total that the
        // distribution works with. It leaves the order of the chains themselves alone, so
        // positions in them remain meaningful below.
        const unsigned total = CViewRectDiscernKernel::SortBtrByChainCount(chains, ranked);
        std::vector<std::shared_ptr<TMergeVRThreadData>> items;
        k->CreateMergeThreadData(chains, ranked, total, nullptr, items);
        std::vector<std::vector<int>> got;
        for (const auto& item : items) {
            got.emplace_back();
            // Each occurrence is turned back into its position by comparing pointers, as the blank
            // records could not be told apart by content.
            for (const auto& btr : item->btrPolylines)
                got.back().push_back(int(std::find(chains.begin(), chains.end(), btr) - chains.begin()));
        }
        EXPECT_EQ(c.items, got) << c.counts.size() << " occurrences on " << c.processors << " processors";
    }
}

TEST(ViewRectChains, ThePointGridHasAboutFiftyChainsPerAxisAndOneCellForALine) {
    // The chains step diagonally from (i, i) to (i + 1, i + 1), or along y = 0 when collinear; the
    // second form gives a box without height.
    auto occurrence = [](int n, bool collinear) {
        TPolylineInfoForBTR btr;
        for (int i = 0; i < n; ++i) {
            auto c = std::make_shared<TPolylineInfo>();
            c->startPoint = OdGePoint3d(i, collinear ? 0 : i, 0);
            c->endPoint = OdGePoint3d(i + 1, collinear ? 0 : i + 1, 0);
            btr.polylines.push_back(c);
        }
        btr.extents = OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(n + 1, collinear ? 0 : n + 1, 0));
        return btr;
    };
    // At fifty chains a step, 120 chains give 120 / 50 = 2 steps. For 30000 the same division
    // gives 600, so the expected 500 is a ceiling, and the box without height falls back to a
    // single cell.
    EXPECT_EQ(2u, CreatePointGrid(occurrence(120, false))->GridCount());
    EXPECT_EQ(500u, CreatePointGrid(occurrence(30000, false))->GridCount());
    EXPECT_EQ(1u, CreatePointGrid(occurrence(120, true))->GridCount());
    TPolylineInfoForBTR btr = occurrence(120, false);
    auto grid = CreatePointGrid(btr);
    // The helper above never sets an index, so the value 119 shows that building the grid numbers
    // the chains.
    EXPECT_EQ(119, btr.polylines[119]->index);
    const auto& cell = grid->GetCellPolylines(OdGePoint3d(0.5, 0.5, 0));
    EXPECT_FALSE(cell.empty());
    // The point (0.5, 0.5) lies in the first cell, and chains within a cell keep their order, so
    // the first chain comes first.
    EXPECT_EQ(btr.polylines[0], cell.front());
    EXPECT_FALSE(grid->GetCellPolylines(OdGePoint3d(-50, 1e9, 0)).empty() &&
                 grid->GetCellPolylines(OdGePoint3d(0, 0, 0)).empty());
}

TEST(ViewRectChains, OneProcessorRunsOneItemOnTheCallingThread) {
    Sketch s = fiveFrames();
    auto k = s.kernel(1000, 1);
    int started = 0;
    // Replaces the way the kernel starts threads by one that counts them. The five frames are
    // found although the counter stays at zero, so the work ran on the calling thread.
    k->SetThreadFactory([&](std::function<void()> run) {
        ++started;
        return std::thread(std::move(run));
    });
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    EXPECT_EQ(5u, k->GetViewRectCount());
    EXPECT_EQ(0, started);
}

// ---------------------------------------------------------------------------------------------------
// Open chains.

TEST(ViewRectAssembly, FourLinesMakeOneFrameListedFromTheFirst) {
    Sketch s;
    // The id is kept because the frame must list its entities starting from the line that was
    // drawn first.
    const OdDbObjectId first = s.line(0, 0, 100, 0, L"FRAME");
    s.line(100, 0, 100, 50, L"FRAME");
    s.line(100, 50, 0, 50, L"FRAME");
    s.line(0, 50, 0, 0, L"FRAME");
    s.text(20, 20);
    auto k = s.kernel();
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    ASSERT_EQ(1u, k->GetViewRectCount());
    EXPECT_EQ(4u, k->ViewRects()[0]->entityIds.size());
    EXPECT_EQ(first, k->ViewRects()[0]->entityIds[0]);
    expectRects(frames(*k), {{0, 0, 100, 50}});
}

TEST(ViewRectAssembly, WhatClosesAndWhatDoesNot) {
    const double t = 0.1;  // extents of 10 000
    const struct {
        const char* what;
        std::function<void(Sketch&)> draw;
        // The second number is how many entities the frame is made of, which is the number of
        // chains joined: two for the L shapes, although they have four sides between them.
        std::size_t frames, ids;
    } cases[] = {
        {"a gap of twice the tolerance at one corner", [t](Sketch& s) {
             // The bottom starts at (0.2, 0) while the left side ends at (0, 0); a gap of 0.2
             // against a tolerance of 0.1 leaves the corner open.
             s.line(2 * t, 0, 100, 0);
             s.line(100, 0, 100, 50);
             s.line(100, 50, 0, 50);
             s.line(0, 50, 0, 0);
         }, 0, 0},
        {"two L-shaped polylines", [](Sketch& s) {
             s.polyline({{0, 0}, {100, 0}, {100, 50}}, false);
             s.polyline({{100, 50}, {0, 50}, {0, 0}}, false);
         }, 1, 2},
        {"a top 100 long over a bottom 100.5 long", [](Sketch& s) {
             s.line(0, 0, 100.5, 0);
             s.line(100.5, 0, 100.5, 50);
             // The right side ends at (100.5, 50) and the top starts at (100, 50): a gap of 0.5,
             // five times the tolerance.
             s.line(100, 50, 0, 50);
             s.line(0, 50, 0, 0);
         }, 0, 0},
    };
    for (const auto& c : cases) {
        Sketch s;
        c.draw(s);
        s.text(20, 20);
        auto k = s.kernel(10000);
        // Confirms that the gaps above were drawn against the tolerance the kernel really uses;
        // otherwise the cases would test nothing.
        ASSERT_DOUBLE_EQ(t, k->Tolerance());
        ASSERT_TRUE(k->DiscernGlobal(nullptr));
        ASSERT_EQ(c.frames, k->GetViewRectCount()) << c.what;
        // The first frame may be read only where one is expected, since the list is empty in the
        // other cases.
        if (c.frames) {
            EXPECT_EQ(c.ids, k->ViewRects()[0]->entityIds.size()) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Validation and order.

TEST(ViewRectValidation, ContentAndCrossings) {
    const struct {
        const char* what;
        // Each case draws something in or around a rectangle from (0, 0) to (100, 50) on layer
        // FRAME. A line breaks the frame only when it is on the frame's own layer: the same line
        // from (50, -20) to (50, 80) rejects it on FRAME and not on OTHER.
        std::function<void(Sketch&)> draw;
        bool frame;
    } cases[] = {
        {"nothing inside", [](Sketch&) {}, false},
        {"a text inside", [](Sketch& s) { s.text(20, 20); }, true},
        {"a text sticking out", [](Sketch& s) { s.text(20, 20); s.text(90, 40, L"ABCDEFGH", 8); }, true},
        {"a FRAME line crossing", [](Sketch& s) { s.text(20, 20); s.line(50, -20, 50, 80, L"FRAME"); }, false},
        {"another layer's line crossing", [](Sketch& s) { s.text(20, 20); s.line(50, -20, 50, 80, L"OTHER"); }, true},
        {"a FRAME line outward at mid-height", [](Sketch& s) { s.text(20, 20); s.line(100, 25, 200, 25, L"FRAME"); }, false},
        {"a FRAME circle-like box around it", [](Sketch& s) {
             s.text(20, 20);
             OdDbArcPtr a = OdDbArc::createObject();
             a->setCenter(OdGePoint3d(50, 25, 0));
             // The arc's box reaches 200 in each direction from the frame's centre and so encloses
             // the frame completely. It is on the frame's own layer, yet enclosing is not
             // crossing.
             a->setRadius(200);
             a->setStartAngle(0);
             a->setEndAngle(6.28);
             s.add(a, L"FRAME");
         }, true},
    };
    for (const auto& c : cases) {
        Sketch s;
        s.rect(0, 0, 100, 50, L"FRAME");
        c.draw(s);
        EXPECT_EQ(c.frame ? 1u : 0u, discern(s).size()) << c.what;
    }
}

TEST(ViewRectValidation, AFrameCoveringMostOfItsBlockIgnoresTheBlocksCrossings) {
    // The line inside the block reaches from y = -1 to y = 100 and passes through the frame's top
    // and bottom on the frame's own layer. At a height of 75 the frame covers about three quarters
    // of the block and is kept; at 50 it covers about half, and the crossing counts.
    for (const auto& [share, kept] : {std::pair{0.75, true}, {0.5, false}}) {
        Sketch s;
        const OdDbObjectId b = s.block(L"SHEET");
        // The block's extents: 100 x 100; the frame 100 wide and share x 100 high, crossed by a line.
        s.rect(0, 0, 100, 100 * share, L"FRAME", b);
        s.text(10, 10, L"A", 2, L"0", b);
        s.line(50, -1, 50, 100, L"FRAME", b);
        // Inserted at the origin, so the block's coordinates are also those of the drawing.
        s.insert(b, 0, 0);
        EXPECT_EQ(kept ? 1u : 0u, discern(s).size()) << share;
    }
}

TEST(ViewRectValidation, FramesReadFromTheTopThenFromTheLeft) {
    auto frame = [](double x0, double y1) {
        auto f = std::make_shared<TDViewRectInfoEx>();
        f->minPoint = OdGePoint2d(x0, y1 - 10);
        f->maxPoint = OdGePoint2d(x0 + 5, y1);
        return f;
    };
    // The two frames with their top at 100 come first, the one at x = 0 before the one at x = 10,
    // and the one with its top at 50 is last although it is as far left.
    TDViewRectList list = {frame(10, 100), frame(0, 50), frame(0, 100)};
    CViewRectDiscernKernel::SortViewRects(list);
    EXPECT_EQ(0, list[0]->minPoint.x);
    EXPECT_EQ(100, list[0]->maxPoint.y);
    EXPECT_EQ(10, list[1]->minPoint.x);
    EXPECT_EQ(50, list[2]->maxPoint.y);
    // A difference of 0.001 in the tops is enough to put the left frame second: the comparison has
    // no tolerance.
    list = {frame(0, 99.999), frame(10, 100.0)};
    CViewRectDiscernKernel::SortViewRects(list);
    EXPECT_EQ(100.0, list[0]->maxPoint.y) << "the top alone decides when tops differ";
}

TEST(ViewRectValidation, AnOuterCandidateLeavesOnlyItselfAndDuplicatesOne) {
    Sketch s;
    s.rect(0, 0, 1000, 500, L"FRAME");
    s.rect(100, 100, 400, 400, L"FRAME");
    s.rect(100, 100, 400, 400, L"FRAME");
    s.text(150, 150);
    // The enclosing frame displaces both rectangles inside it, whether or not they are duplicates
    // of each other.
    expectRects(discern(s), {{0, 0, 1000, 500}});
    Sketch twins;
    twins.rect(0, 0, 100, 50, L"FRAME");
    twins.rect(0, 0, 100, 50, L"FRAME");
    twins.text(20, 20);
    // Two identical rectangles do not displace each other both ways: one of them remains.
    expectRects(discern(twins), {{0, 0, 100, 50}});
}

// ---------------------------------------------------------------------------------------------------
// Failures.

TEST(ViewRectFailures, AKitErrorInOneMergeItemLosesOnlyThatItemsFrames) {
    // Two block occurrences of four lines each: two merge items on two processors.
    Sketch s;
    for (const wchar_t* name : {L"A", L"B"}) {
        const OdDbObjectId b = s.block(name);
        s.line(0, 0, 100, 0, L"FRAME", b);
        s.line(100, 0, 100, 50, L"FRAME", b);
        s.line(100, 50, 0, 50, L"FRAME", b);
        s.line(0, 50, 0, 0, L"FRAME", b);
        s.text(20, 20, L"A", 2, L"0", b);
        // The inserts are 500 apart, so the two frames cannot be taken for duplicates.
        s.insert(b, name[0] == L'A' ? 0 : 500, 0);
    }
    {
        // The run without a hook sets the baseline of two frames, so the loss below can only come
        // from the error thrown in the hook.
        auto k = s.kernel(1000, 2);
        ASSERT_TRUE(k->DiscernGlobal(nullptr));
        EXPECT_EQ(2u, k->GetViewRectCount());
    }
    auto k = s.kernel(1000, 2);
    k->SetMergeItemHook([](std::size_t item) {
        if (item == 1)
            throw OdError(eInvalidInput);
    });
    // The recognition as a whole still succeeds: an OdError ends its own item, and the frame of
    // the other item is kept.
    ASSERT_TRUE(k->DiscernGlobal(nullptr));
    EXPECT_EQ(1u, k->GetViewRectCount());
}

TEST(ViewRectFailures, AThreadThatCannotStartReachesTheCaller) {
    Sketch s = fiveFrames();
    // Several processors are asked for because with a single one the thread factory is never
    // called.
    auto k = s.kernel(1000, 4);
    // The return type has to be written out: a lambda that only throws would be deduced as
    // returning void and would not fit the factory's signature.
    k->SetThreadFactory([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_THROW(k->DiscernGlobal(nullptr), std::system_error);
}

// ---------------------------------------------------------------------------------------------------
// The generated title-block drawings: exactly their records' frames, on one worker and on all.

class ViewRectVariant : public ::testing::TestWithParam<std::string> {};

TEST_P(ViewRectVariant, FindsTheFramesItsRecordNames) {
    odKitInitialize();
    const OdTitleBlockDrawing d = odGenerateTitleBlockDrawing(GetParam());
    ASSERT_TRUE(d.db);
    const Json::Value truth = np::test::ParseRecord(d.truthJson);
    for (const Json::Value& layout : truth["layouts"]) {
        const std::string name = layout["name"].asString();
        SCOPED_TRACE(name);
        // The layout is made current before the extents are computed and the kernel runs, because
        // the survey walks whichever layout is active.
        ASSERT_EQ(eOk, d.db->setCurrentLayout(OdString::fromUtf8(name)));
        OdGeExtents3d ext;
        ASSERT_TRUE(d.db->computeExtents(ext, name != "Model"));
        for (unsigned processors : {1u, 0u}) {
            SCOPED_TRACE(processors ? "one worker" : "every processor");
            // A new kernel for each count, since a kernel reuses its survey and the second run
            // would otherwise not repeat the walk.
            CViewRectDiscernKernel k(d.db, ext);
            k.SetProcessorCount(processors);
            ASSERT_TRUE(k.DiscernGlobal(nullptr));
            const Json::Value& want = layout["frames"];
            std::ostringstream found;
            for (const Rect& r : frames(k))
                found << " (" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ")";
            // Fatal on purpose: the loop below indexes the found frames by the recorded count. The
            // collected text is shown only when the counts differ.
            ASSERT_EQ(want.size(), k.GetViewRectCount()) << "found" << found.str();
            for (unsigned i = 0; i < want.size(); ++i) {
                const Json::Value& w = want[i];
                // A record with "viewRect" is given in view coordinates and is compared with the
                // kernel's own frame; otherwise "rect" is in world coordinates and is compared
                // with what GetViewRectInfo returns.
                const bool inView = w.isMember("viewRect");
                const Json::Value& r = inView ? w["viewRect"] : w["rect"];
                const TDViewRectInfoEx& f = *k.ViewRects()[i];
                const auto info = k.GetViewRectInfo(i);
                const OdGePoint2d lo = inView ? f.minPoint : info->minPoint, hi = inView ? f.maxPoint : info->maxPoint;
                // The allowance grows with the right edge and serves all four sides: a right edge
                // at 84100 allows 0.0841, and below 1 it stays at 1e-6.
                const double tol = 1e-6 * std::max(1.0, std::fabs(r[2].asDouble()));
                EXPECT_NEAR(r[0].asDouble(), lo.x, tol) << i;
                EXPECT_NEAR(r[1].asDouble(), lo.y, tol) << i;
                EXPECT_NEAR(r[2].asDouble(), hi.x, tol) << i;
                EXPECT_NEAR(r[3].asDouble(), hi.y, tol) << i;
                if (w.isMember("occurrence")) {
                    EXPECT_EQ(w["occurrence"].asString(), OdString(f.btrKey.c_str()).toUtf8());
                }
            }
        }
    }
}

// Every variant that is a drawing (the compare pair's non-drawing has no frames to find).
std::vector<std::string> drawingVariants() {
    std::vector<std::string> out;
    for (const std::string& name : odTitleBlockVariantNames())
        if (name.find("not_a_drawing") == std::string::npos)
            out.push_back(name);
    return out;
}

// The variant's name becomes the last part of the test's name, so it has to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(TitleBlockDrawings, ViewRectVariant, ::testing::ValuesIn(drawingVariants()),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

// Every shared drawing, DWG and DXF: recognition ends without error, and the frames of each are kept as
// a golden record (rewritten with NP_UPDATE_GOLDEN=1).
TEST(ViewRectSharedDrawings, RecognitionEndsOnEveryDrawingWithItsRecordedFrames) {
    odKitInitialize();
    const std::filesystem::path folder = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "shared drawings missing";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".dwg" || ext == ".dxf")
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order, and the record is compared as one text, so the
    // files must be sorted first.
    std::sort(files.begin(), files.end());
    // Keeps a nearly empty folder from passing, or from being written out as a new golden record.
    ASSERT_GT(files.size(), 20u);
    std::ostringstream record;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(path.string())));
        OdGeExtents3d ext;
        // A drawing without extents is still run, with a box of no size at the origin, so that it
        // too must end without an error.
        if (!db->computeExtents(ext, !db->getTILEMODE()))
            ext = OdGeExtents3d(OdGePoint3d::kOrigin, OdGePoint3d::kOrigin);
        CViewRectDiscernKernel k(db, ext);
        // Stays false if the call throws, so the record line below is written in that case as well
        // and the remaining drawings are still visited.
        bool ok = false;
        EXPECT_NO_THROW(ok = k.DiscernGlobal(nullptr));
        char line[200];
        // The path is written relative to the data folder, so the record does not depend on where
        // the sources lie.
        record << std::filesystem::relative(path, folder).string() << ": " << (ok ? "" : "no layout, ")
               << k.GetViewRectCount() << " frames\n";
        for (unsigned i = 0; i < k.GetViewRectCount(); ++i) {
            const auto f = k.GetViewRectInfo(i);
            // Three decimals keep tiny differences in the last digits out of the text comparison.
            std::snprintf(line, sizeof line, "  (%.3f, %.3f)-(%.3f, %.3f)\n", f->minPoint.x, f->minPoint.y,
                          f->maxPoint.x, f->maxPoint.y);
            record << line;
        }
    }
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewrect/kernel/tests/golden/shared_frames.txt";
    // It is enough that the variable is set; its value is not read, so "0" rewrites the record
    // too. This branch returns without comparing anything.
    if (std::getenv("NP_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden) << record.str();
        return;
    }
    std::ifstream in(golden);
    std::stringstream kept;
    kept << in.rdbuf();
    // If the golden file cannot be read the kept text is empty, and the comparison fails, since
    // more than twenty drawings have each written a line.
    EXPECT_EQ(kept.str(), record.str());
}

}  // namespace
