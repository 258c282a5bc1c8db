// The move target helper: copies of the selection follow the cursor by the difference from their last
// place, stay where they were when the cursor comes back onto the base point, and go with the helper.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "edit/input/InputHelpers.h"
#include "edit/input/TransformHelpers.h"
#include "edit/input/TransientEntity.h"
#include "edit/select/SelectedEntities.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;

namespace {

// Builds the drag helpers directly, moves the cursor by calling OnMouseMove and reads where their
// preview copies went. The fixture supplies what the helpers share: a parameter block with view,
// database and graphics model, and a selection of at most two objects from model space. Each
// helper works on copies reached through GetPreviews, so the tests also reopen the database
// objects to show that these stayed put. The screen point is a constant (0,0) throughout; only the
// world point varies.
class OffsetHelperTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_model = m_bitmap->createModel();
        m_param = std::make_shared<TQZDraggerDrawParam>();
        m_param->view = View();
        m_param->helperView = View();
        m_param->database = m_view.database;
        m_param->model = m_model;
        m_selected = std::make_shared<CDSelectedEntities>(0, nullptr);
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject().get());
        // Takes the first two objects in model space order, or fewer if it ends sooner. The tests
        // rely on both being lines, the first running from (0,0) to (200,0).
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done() && m_selected->Size() < 2;
             it->step()) {
            m_selected->Add(it->objectId());
        }
    }
    void TearDown() override {
        // The parameter block holds its own references to the model and the database, so it goes
        // before the model is released, and everything goes before the base fixture is taken down.
        m_selected.reset();
        m_param.reset();
        m_model.release();
        EditorTest::TearDown();
    }
    OdGePoint3d CopyStart(const CCoordinateOffsetCalcHelper& helper, size_t i) {
        // Works only for copies of lines, as the result of the cast is used unchecked.
        return OdDbLine::cast(helper.GetPreviews().GetCopies()[i]->GetEntity().get())->startPoint();
    }

    OdGsModelPtr m_model;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::shared_ptr<CDSelectedEntities> m_selected;
};

}  // namespace

TEST_F(OffsetHelperTest, CopiesFollowTheCursorAndStayOnTheBasePoint) {
    const OdGePoint3d base(0, 0, 0);
    // Declared outside the block so that it outlives the helper and its reference count can still
    // be read afterwards.
    OdSmartPtr<CTransientEntity> first;
    {
        CCoordinateOffsetCalcHelper helper(base, POINT{0, 0}, base, L"", m_param, m_view.hub, m_selected, 1);
        EXPECT_FALSE(helper.GetPopup()) << "no label, no window";
        ASSERT_EQ(helper.GetPreviews().GetCopies().size(), 2u);
        first = helper.GetPreviews().GetCopies()[0];
        const OdGePoint3d original = CopyStart(helper, 0);
        helper.OnMouseMove(POINT{0, 0}, OdGePoint3d(30, 17, 0));
        EXPECT_TRUE(CopyStart(helper, 0).isEqualTo(original + OdGeVector3d(30, 17, 0)));
        EXPECT_TRUE(CopyStart(helper, 1).isEqualTo(
            OdDbLine::cast(m_selected->GetIds()[1].openObject().get())->startPoint() +
            OdGeVector3d(30, 17, 0)));
        // The copies keep the offset of the previous move and do not jump back to their original
        // place.
        helper.OnMouseMove(POINT{0, 0}, base);
        EXPECT_TRUE(CopyStart(helper, 0).isEqualTo(original + OdGeVector3d(30, 17, 0)))
            << "on the base nothing moves";
        helper.OnMouseMove(POINT{0, 0}, OdGePoint3d(40, 3, 0));
        // The cursor is about 4 degrees off the horizontal, so (40,3) becomes (40,0). The copies
        // stand at (30,17) and therefore move by (10,-17). Had the base point been recorded as the
        // last place, they would end at (70,17).
        EXPECT_TRUE(CopyStart(helper, 0).isEqualTo(original + OdGeVector3d(40, 0, 0)))
            << "3 off the horizontal is pulled onto it";
        ASSERT_TRUE(helper.GetTransform());
        // The transform is the whole displacement from the base, not the last step.
        EXPECT_TRUE((*helper.GetTransform() * base).isEqualTo(OdGePoint3d(40, 0, 0)));
        // Without the polar pull a 37 degree cursor stays where it is.
        const double a = 37 * std::numbers::pi / 180;
        const OdGePoint3d slanted(20 * std::cos(a), 20 * std::sin(a), 0);
        helper.OnMouseMove(POINT{0, 0}, slanted);
        EXPECT_TRUE(helper.GetCurrentPoint().isEqualTo(slanted));
        // One reference is held here and one by the list of copies, so a count above two needs a
        // further holder.
        EXPECT_GT(first->numRefs(), 2) << "shown in the view";
    }
    // What remains is the reference held by this test.
    EXPECT_EQ(first->numRefs(), 1) << "the copies leave the view with the helper";
    EXPECT_TRUE(OdDbLine::cast(m_selected->GetIds()[0].openObject().get())
                    ->startPoint()
                    .isEqualTo(OdGePoint3d(0, 0, 0)))
        << "the originals never move";
}

TEST_F(OffsetHelperTest, TransformHelpersPreviewTheirStep) {
    auto ids = std::make_shared<std::vector<OdDbObjectId>>(m_selected->GetIds());
    const OdGePoint3d base(0, 0, 0);
    const OdGePoint3d end0 = OdDbLine::cast((*ids)[0].openObject().get())->endPoint();  // (200, 0)
    {
        TRubberBandOption options;
        CMirrorEntityHelper mirror(base, POINT{0, 0}, base, L"第一点的位移:", L"指定第二点", m_param,
                                   m_view.hub, options, ids);
        mirror.OnMouseMove(POINT{0, 0}, base);
        // A mirror line needs two distinct points, and here both would be the base.
        EXPECT_FALSE(mirror.GetTransform()) << "the cursor on the base point changes nothing";
        // A cursor 3 units off the vertical is pulled onto it: the mirror line is the Y axis.
        mirror.OnMouseMove(POINT{0, 0}, OdGePoint3d(3, 50, 0));
        const OdGePoint3d mirrored =
            OdDbLine::cast(mirror.GetPreviews().GetCopies()[0]->GetEntity().get())->endPoint();
        // (3,50) is pulled to (0,50). Reflection in the Y axis then sends the end (200,0) to
        // (-200,0).
        EXPECT_TRUE(mirrored.isEqualTo(OdGePoint3d(-end0.x, end0.y, 0))) << mirrored.x << "," << mirrored.y;
    }
    {
        CScaleEntityHelper scale(base, POINT{0, 0}, base, m_param, 10, 2, ids);
        auto* window = static_cast<CDPIScaleRatioWnd*>(scale.GetPopup());
        ASSERT_TRUE(window);
        // A factor that is zero or negative is replaced by 1. The order of the cases matters: 2.5
        // comes last and stays in the window for the move below.
        for (const auto& [typed, used] :
             std::vector<std::pair<double, double>>{{0, 1}, {-2, 1}, {2.5, 2.5}}) {
            window->m_factor->value = typed;
            EXPECT_DOUBLE_EQ(scale.Factor(), used) << typed;
        }
        scale.OnMouseMove(POINT{0, 0}, OdGePoint3d(5, 5, 0));
        const OdGePoint3d scaled =
            OdDbLine::cast(scale.GetPreviews().GetCopies()[0]->GetEntity().get())->endPoint();
        // The typed factor is applied about the base, 200 * 2.5 = 500, and the cursor at (5,5)
        // does not shift the result.
        EXPECT_TRUE(scaled.isEqualTo(OdGePoint3d(end0.x * 2.5, 0, 0)));
    }
    {
        CCopyEntityHelper copy(base, POINT{0, 0}, base, L"粘贴的位置:", m_param, ids);
        copy.OnMouseMove(POINT{0, 0}, OdGePoint3d(7, 9, 0));
        copy.OnMouseMove(POINT{0, 0}, OdGePoint3d(1, 1, 0));
        const OdGePoint3d moved =
            OdDbLine::cast(copy.GetPreviews().GetCopies()[0]->GetEntity().get())->endPoint();
        // The second move shifts the copies by (-6,-8), which leaves the end at (201,1). Adding
        // the full offsets would give (208,10).
        EXPECT_TRUE(moved.isEqualTo(end0 + OdGeVector3d(1, 1, 0))) << "each move applies only the difference";
    }
    // Checked after all three helpers are gone: none of them wrote to the database line.
    EXPECT_TRUE(OdDbLine::cast((*ids)[0].openObject().get())->endPoint().isEqualTo(end0));
}
