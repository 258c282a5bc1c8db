// The aperture pick: which single entity, segment or container answers a point, on a drawing where a
// drawing unit is a pixel (so distances below are pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBuf.h"
#include "kit/gi/GiDrawOrder.h"
#include "kithost/KitViewHelpers.h"

namespace {

using edit_test::EditDrawingTest;

class AperturePickTest : public EditDrawingTest {
public:
    std::shared_ptr<CQZSMSnapEntry> Pick(double x, double y, std::uint64_t mask,
                                         const OdDbObjectIdArray* layers = nullptr) {
        return m_mgr->PickEntitiesInAperture(ViewPtr(), ViewPtr(), nullptr, World(x, y), mask, layers);
    }
    static OdDbObjectId IdOf(const std::shared_ptr<CQZSMSnapEntry>& r) {
        return r && r->entity ? r->entity->objectId() : OdDbObjectId();
    }
};

TEST_F(AperturePickTest, TheBoxNarrowsToTheOneEntityNearTheCursor) {
    SetAperture(10);
    struct Case {
        const char* name;
        double nearOffset, farOffset;  // of two horizontal lines from the cursor's row
        int expect;                    // 0 the first line, 1 the second, -1 none
    } cases[] = {
        {"one line in the box is answered at once", 0, 40, 0},
        {"of two lines in the box the one within two pixels remains", 1, 6, 0},
        {"halving loses both: the box grows back to the nearer one", 7, -8, 0},
        {"nothing in the first box", 20, -30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db = odDbCreateDatabase(true);
        m_wnd.database = m_db;
        Bind();
        SetAperture(10);
        const OdDbObjectId first = AddLine(100, 150 + c.nearOffset, 300, 150 + c.nearOffset);
        const OdDbObjectId second = AddLine(100, 150 + c.farOffset, 300, 150 + c.farOffset);
        const auto r = Pick(200, 150, kPickLine);
        if (c.expect < 0) {
            EXPECT_FALSE(r);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(IdOf(r), c.expect == 0 ? first : second);
            EXPECT_EQ(r->kind, 1);
            EXPECT_EQ(r->key, std::to_string(r->handle));
            EXPECT_FALSE(r->transform);
        }
    }
}

// A drawing of any size answers the same pick at the cursor: one unit a pixel, a billion units, or a
// millionth.
TEST_F(AperturePickTest, ALineIsPickedAtAnyScaleOfTheDrawing) {
    for (double scale : {1.0, 1e6, 1e9, 1e-6}) {
        SCOPED_TRACE(scale);
        m_db = odDbCreateDatabase(true);
        m_wnd.database = m_db;
        Bind();
        SetAperture(10);
        const OdDbObjectId line = AddLine(200 * scale, 50 * scale, 200 * scale, 250 * scale);
        View()->setView(OdGePoint3d(200 * scale, 150 * scale, 1), OdGePoint3d(200 * scale, 150 * scale, 0),
                        OdGeVector3d(0, 1, 0), 400 * scale, 300 * scale);
        // The cursor two pixels right of the line, taken into the drawing as the editor takes it.
        const OdGePoint3d cursor = DeviceToWorld(View(), OdGePoint3d(202, 150, 0));
        EXPECT_NEAR(cursor.x, 202 * scale, 1e-6 * scale);
        const auto r = m_mgr->PickEntitiesInAperture(ViewPtr(), ViewPtr(), nullptr, cursor, kPickLine, nullptr);
        EXPECT_EQ(IdOf(r), line);
    }
}

TEST_F(AperturePickTest, OfTwoCoincidentLinesTheLargerHandleWins) {
    const OdDbObjectId a = AddLine(100, 150, 300, 150);
    const OdDbObjectId b = AddLine(100, 150, 300, 150);
    ASSERT_GT(b.getHandle().value(), a.getHandle().value());
    EXPECT_EQ(IdOf(Pick(200, 150, kPickLine)), b);
    EXPECT_EQ(IdOf(Pick(200, 151, kPickLine | kPickTopEntity)), b);
}

TEST_F(AperturePickTest, ALineInsideAReferenceAnswersTheReferenceOrItselfWithItsPlacement) {
    const OdDbObjectId block = AddBlock(L"B");
    const OdDbObjectId inner = AddLine(0, 0, 100, 0, OdDbObjectId(), block);
    const OdDbObjectId ref = AddReference(block, 100, 150);

    const auto top = Pick(150, 150, kPickTopEntity);
    ASSERT_TRUE(top);
    EXPECT_EQ(IdOf(top), ref);
    EXPECT_EQ(top->kind, 8192);
    EXPECT_FALSE(top->transform);

    const auto line = Pick(150, 150, kPickLine);
    ASSERT_TRUE(line);
    EXPECT_EQ(IdOf(line), inner);
    EXPECT_EQ(line->kind, 1);
    ASSERT_TRUE(line->transform);
    const OdGePoint3d placed = *line->transform * OdGePoint3d(50, 0, 0);
    EXPECT_NEAR(placed.x, 150, 1e-9);
    EXPECT_NEAR(placed.y, 150, 1e-9);

    // The container bit finds the reference before the line's own kinds are asked.
    const auto container = Pick(150, 150, kPickContainer);
    ASSERT_TRUE(container);
    EXPECT_EQ(IdOf(container), ref);
    EXPECT_EQ(container->kind, 4096);

    // Only a whole top-level entity can be highlighted: the placed line is not.
    line->SetHighlight(1);
    EXPECT_FALSE(line->highlight);
    top->SetHighlight(1);
    EXPECT_EQ(m_wnd.highlights->Count(ref), 1);
    top->SetHighlight(1);
    EXPECT_EQ(m_wnd.highlights->Count(ref), 1);
    top->SetHighlight(0);
    EXPECT_EQ(m_wnd.highlights->Count(ref), 0);
}

TEST_F(AperturePickTest, ThePolylineSegmentNearestTheCursorWithinTheAperture) {
    const OdDbObjectId pline = AddPolyline({{100, 100}, {200, 100}, {200, 200}}, false);
    SetAperture(10);
    const auto r = Pick(197, 160, kPickPolylineLineSegment);
    ASSERT_TRUE(r);
    EXPECT_EQ(IdOf(r), pline);
    EXPECT_EQ(r->kind, 16);
    EXPECT_EQ(r->key, std::to_string(r->handle) + "_1");
    EXPECT_FALSE(r->transform);
    EXPECT_TRUE(r->lineSegment.startPoint().isEqualTo(OdGePoint3d(200, 100, 0)));
    EXPECT_TRUE(r->lineSegment.endPoint().isEqualTo(OdGePoint3d(200, 200, 0)));

    SetAperture(2);
    EXPECT_FALSE(Pick(197, 160, kPickPolylineLineSegment));
}

TEST_F(AperturePickTest, AClosedPolylineAnswersAsAWholeAnOpenOneByItsSegment) {
    AddPolyline({{100, 100}, {200, 100}, {200, 200}, {100, 100}}, false);  // closed by its ends
    const auto closed = Pick(150, 101, kPickClosedPolyline | kPickPolylineLineSegment);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, 512);

    m_db = odDbCreateDatabase(true);
    m_wnd.database = m_db;
    Bind();
    AddPolyline({{100, 100}, {200, 100}, {200, 200}}, false);
    const auto open = Pick(150, 101, kPickClosedPolyline | kPickPolylineLineSegment);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->kind, 16);
    EXPECT_EQ(open->key, std::to_string(open->handle) + "_0");
}

TEST_F(AperturePickTest, ALayerListKeepsOtherLayersOut) {
    const OdDbObjectId a = AddLayer(L"A");
    const OdDbObjectId b = AddLayer(L"B");
    const OdDbObjectId onA = AddLine(100, 150, 300, 150, a);
    AddLine(100, 152, 300, 152, b);
    OdDbObjectIdArray onlyA;
    onlyA.push_back(a);
    EXPECT_EQ(IdOf(Pick(200, 152, kPickTopEntity, &onlyA)), onA);
    OdDbObjectIdArray none;
    none.push_back(AddLayer(L"C"));
    EXPECT_FALSE(Pick(200, 152, kPickTopEntity, &none));
}

// A sort table as DXF reading keeps one: the block, then each entity with the handle it is drawn by.
void SetDrawOrder(const OdDbObjectId& blockId, const std::vector<std::pair<OdDbObjectId, std::uint64_t>>& sorts) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
    OdDbProxyObjectPtr table = OdDbProxyObject::createObject();
    OdDbProxyData& d = table->proxyData();
    d.originalDxfName = L"SORTENTSTABLE";
    d.originalClassName = L"AcDbSortentsTable";
    d.dxfGroups = OdResBuf::newRb(100, OdString(L"AcDbSortentsTable"));
    OdResBuf* tail = odResBufLink(d.dxfGroups.get(), OdResBuf::newRb(330, blockId));
    for (const auto& [entity, sort] : sorts) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(sort));
        tail = odResBufLink(tail, OdResBuf::newRb(331, entity));
        tail = odResBufLink(tail, OdResBuf::newRb(5, OdString::fromUtf8(hex)));
    }
    block->createExtensionDictionary();
    OdDbDictionaryPtr extras = OdDbDictionary::cast(block->extensionDictionary().openObject(OdDb::kForWrite));
    extras->setAt(L"ACAD_SORTENTS", table.get());
}

// A click on entities that lie on one another answers the one drawn on top: with no sort table the
// later one, with a table the one it draws last, whatever the handles; inside a block the reference
// placed on top.
TEST_F(AperturePickTest, TheClickAnswersTheEntityDrawnOnTop) {
    struct Case {
        const char* name;
        bool table, reverse;
        std::uint64_t mask;
    } cases[] = {
        {"no table: the later line", false, false, kPickLine},
        {"table in block order", true, false, kPickLine},
        {"table draws the first line last", true, true, kPickLine},
        {"the same through the top-entity pick", true, true, kPickLine | kPickTopEntity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db = odDbCreateDatabase(true);
        m_wnd.database = m_db;
        Bind();
        const OdDbObjectId a = AddLine(100, 150, 300, 150);
        const OdDbObjectId b = AddLine(100, 150, 300, 150);
        if (c.table) {
            const std::uint64_t ha = a.getHandle().value(), hb = b.getHandle().value();
            SetDrawOrder(m_db->getModelSpaceId(), c.reverse ? std::vector<std::pair<OdDbObjectId, std::uint64_t>>{{a, hb}, {b, ha}}
                                                            : std::vector<std::pair<OdDbObjectId, std::uint64_t>>{{a, ha}, {b, hb}});
        }
        const auto picked = Pick(200, 150, c.mask);
        EXPECT_EQ(IdOf(picked), c.reverse ? a : b);
        ASSERT_TRUE(picked);
        EXPECT_NE(picked->drawn, 0u);  // ranked by the pick itself
    }
    // What lies inside two references counts as its reference: the one drawn on top wins.
    m_db = odDbCreateDatabase(true);
    m_wnd.database = m_db;
    Bind();
    const OdDbObjectId blockA = AddBlock(L"A"), blockB = AddBlock(L"B");
    AddLine(0, 0, 100, 0, OdDbObjectId(), blockA);
    AddLine(0, 0, 100, 0, OdDbObjectId(), blockB);
    const OdDbObjectId first = AddReference(blockA, 100, 150);
    const OdDbObjectId second = AddReference(blockB, 100, 150);
    SetDrawOrder(m_db->getModelSpaceId(),
                 {{first, second.getHandle().value()}, {second, first.getHandle().value()}});
    const auto top = Pick(150, 150, kPickTopEntity);
    ASSERT_TRUE(top);
    const OdDbObjectId picked =
        top->containers.empty() ? IdOf(top) : top->containers.front()->objectId();
    EXPECT_EQ(picked, first);
}

// The ranks of a few entities, found without ordering the whole block, order them as the block's
// drawing order does: without a table, with one that names some entities (sort handles reversed, two
// equal, one past every handle), for ids asked twice, and for ids the block does not hold.
TEST_F(AperturePickTest, DrawRanksOrderEntitiesAsTheDrawingOrderDoes) {
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "with a sort table" : "without a table");
        m_db = odDbCreateDatabase(true);
        m_wnd.database = m_db;
        Bind();
        std::vector<OdDbObjectId> lines;
        for (int i = 0; i < 40; ++i) {
            lines.push_back(AddLine(i, 0, i, 10));
        }
        const OdDbObjectId elsewhere = AddLine(0, 0, 5, 5, OdDbObjectId(), AddBlock(L"ELSEWHERE"));
        if (table) {
            std::vector<std::pair<OdDbObjectId, std::uint64_t>> sorts;
            for (int i = 0; i < 10; ++i) {
                sorts.emplace_back(lines[i], lines[19 - i].getHandle().value());
            }
            sorts.emplace_back(lines[30], lines[31].getHandle().value());  // equal to 31's own
            sorts.emplace_back(lines[5 + 30], 0xFFFFFF);                    // after everything
            SetDrawOrder(m_db->getModelSpaceId(), sorts);
        }
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject());
        OdDbObjectIdArray sorted;
        const OdDbObjectIdArray& order = odGiDrawOrder(ms.get(), sorted);
        std::vector<OdDbObjectId> asked = {lines[3], lines[35], lines[30], lines[31], lines[12], lines[0],
                                           elsewhere, lines[3], OdDbObjectId(), lines[39], lines[16]};
        const std::vector<OdGiDrawRank> ranks = odGiDrawRanks(ms.get(), asked);
        ASSERT_EQ(ranks.size(), asked.size());
        const auto placeIn = [&order](const OdDbObjectId& id) {
            return std::size_t(std::find(order.begin(), order.end(), id) - order.begin());
        };
        for (std::size_t a = 0; a < asked.size(); ++a) {
            const bool held = placeIn(asked[a]) < order.size();
            EXPECT_EQ(ranks[a].found, held) << a;
            for (std::size_t b = 0; held && b < asked.size(); ++b) {
                if (ranks[b].found) {
                    EXPECT_EQ(ranks[a] < ranks[b], placeIn(asked[a]) < placeIn(asked[b])) << a << " " << b;
                }
            }
        }
        // A pick's paths tell the same order by where the view's cache draws each line, which the
        // choice of the one on top uses instead of looking through the block.
        const OdGePoint3d lo = WorldToDevice(View(), World(-1, -1)), hi = WorldToDevice(View(), World(41, 11));
        const OdGsDCPoint box[2] = {OdGsDCPoint(int(lo.x), int(lo.y)), OdGsDCPoint(int(hi.x), int(hi.y))};
        const std::vector<OdGsPickPath> paths = View()->selectPaths(box, 2, OdGsView::kCrossing);
        ASSERT_EQ(paths.size(), lines.size());
        for (const OdGsPickPath& p : paths) {
            ASSERT_NE(p.drawn, 0u);
            for (const OdGsPickPath& q : paths) {
                EXPECT_EQ(p.drawn < q.drawn, placeIn(p.entity()) < placeIn(q.entity()));
            }
        }
    }
}

TEST_F(AperturePickTest, NewestOfEqualHandlesIsTheFirst) {
    auto a = std::make_shared<CQZSMSnapEntry>();
    a->handle = 5;
    auto b = std::make_shared<CQZSMSnapEntry>();
    b->handle = 9;
    auto c = std::make_shared<CQZSMSnapEntry>();
    c->handle = 9;
    EXPECT_EQ(CQZSnapManager::PickNewestEntity({a, b, c}), b);
    EXPECT_FALSE(CQZSnapManager::PickNewestEntity({}));
}

}  // namespace

namespace {

TEST_F(AperturePickTest, AClickInAPaperViewportAnswersTheModelEntityWithItsPlacement) {
    const OdDbObjectId line = AddLine(0, 50, 100, 50);
    const OdDbObjectId viewport = MakePaperLayout();
    OdGePoint3d probe = WorldToDevice(View(), World(200, 150));
    ASSERT_NEAR(probe.x, 200, 1e-6);  // the paper lies 1:1 over the device
    // The paper's own pick sees no model entity; the viewport search finds it.
    EXPECT_FALSE(Pick(200, 150, kPickLine));
    const auto r = m_mgr->PickEntityAtPoint(ViewPtr(), World(200, 150), kPickLine, 1, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(IdOf(r), line);
    ASSERT_TRUE(r->transform);
    const OdGePoint3d paper = *r->transform * OdGePoint3d(50, 50, 0);
    EXPECT_NEAR(paper.x, 200, 1e-6);
    EXPECT_NEAR(paper.y, 150, 1e-6);
    EXPECT_FALSE(m_mgr->PickEntityAtPoint(ViewPtr(), World(200, 150), kPickLine, 0, nullptr));
    // Outside the viewport there is nothing to search.
    std::shared_ptr<OdGeMatrix3d> transform;
    EXPECT_FALSE(m_mgr->FindViewportAtPoint(ViewPtr(), World(50, 50), transform));
    EXPECT_FALSE(transform);
    OdGsViewPtr found = m_mgr->FindViewportAtPoint(ViewPtr(), World(200, 150), transform);
    ASSERT_TRUE(found);
    OdGsClientViewInfo info;
    found->clientViewInfo(info);
    EXPECT_EQ(info.viewportObjectId, viewport);
}

}  // namespace

namespace {

// The snap in a paper layout meets model entities through the paper's own view: the end of a model
// line seen in a viewport snaps at its place on the paper.
TEST_F(AperturePickTest, ThePaperSnapMeetsModelEndsThroughTheViewport) {
    AddLine(0, 50, 100, 50);
    MakePaperLayout();
    const TSnapSettings settings{1, 0, 1, 0};
    m_mgr->PushSnapContext(this, ViewPtr(), ViewPtr(), m_model, &settings);
    m_mgr->UpdateSnap(World(152, 151));
    std::int32_t kind = 0;
    const OdGePoint3d p = m_mgr->GetSnapPoint(ViewPtr(), &kind);
    EXPECT_EQ(kind, 1);
    EXPECT_NEAR(p.x, 150, 1e-6);  // model (0, 50) lies at paper (150, 150)
    EXPECT_NEAR(p.y, 150, 1e-6);
    m_mgr->PopSnapContext(this);
}

}  // namespace
