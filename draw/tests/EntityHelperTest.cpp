// The entity helpers: preview shown as transient drawables, kept out of snap, committed as one undo
// step, and given back untouched when the drawing refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "draw/EntityHelperBase.h"
#include "draw/ShapeEntityHelpers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;

namespace {

// Records the drawables kept out of snap and the listeners.
class CRecordingSnap : public CTestSnapManager {
public:
    // It keeps one entry per add call, so a drawable registered twice appears twice and the size
    // checks below notice it.
    std::vector<const OdGiDrawable*> excluded;
    std::vector<const void*> listeners;
    void AddTransientDrawable(const OdGiDrawable* d) override { excluded.push_back(d); }
    void RemoveTransientDrawable(const OdGiDrawable* d) override {
        // Just the first match is removed and an unknown pointer is ignored, so each removal
        // cancels one earlier add. The end check matters because erasing end() is undefined.
        auto it = std::find(excluded.begin(), excluded.end(), d);
        if (it != excluded.end()) {
            excluded.erase(it);
        }
    }
    void AddSnapListener(const void* owner, SnapListenerFn) override { listeners.push_back(owner); }
    // Unlike the drawable removal above, this drops every entry of the owner at once.
    void RemoveSnapListener(const void* owner) override { std::erase(listeners, owner); }
};

// A helper of two given lines.
class CTwoLines : public CEntityHelperBase {
public:
    using CEntityHelperBase::CEntityHelperBase;
    // BuildEntities hands this list to the helper, so a test fills it before Rebuild. Left empty,
    // it gives the case of a helper with nothing to commit.
    std::vector<OdDbEntityPtr> made;
    // It counts the OnCommitted calls, which tells a finished commit (1) from a refused one (0)
    // without looking at the drawing.
    int committed = 0;

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override { return made; }
    void OnCommitted() override { ++committed; }
};

// The line takes the database's defaults but is not appended, so it has no object id until a
// commit, or the test itself, puts it into model space.
OdDbLinePtr Line(OdDbDatabase* db, double x0, double y0, double x1, double y1) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(db);
    line->setStartPoint(OdGePoint3d(x0, y0, 0));
    line->setEndPoint(OdGePoint3d(x1, y1, 0));
    return line;
}

class EntityHelperTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_snap = OdSmartPtr<CRecordingSnap>(new CRecordingSnap());
        m_snap->view = &m_view;
        m_model = m_bitmap->createModel();
        m_model->setRenderType(OdGsModel::kUserFg1);
        m_param = std::make_shared<TQZDraggerDrawParam>();
        m_param->view = View();
        m_param->helperView = View();
        m_param->snapManager = IQZSnapManagerPtr(m_snap.get());
        m_param->database = m_view.database;
        m_param->model = m_model;
    }
    void TearDown() override {
        // The parameter block refers to the model and the snap manager, so it goes first. The snap
        // manager keeps a raw pointer to m_view, so it must go before the base fixture tears the
        // view down.
        m_param.reset();
        m_model.release();
        m_snap.release();
        EditorTest::TearDown();
    }
    std::unique_ptr<CTwoLines> MakeHelper(int viewCheck, int snapSource) {
        return std::make_unique<CTwoLines>(m_view.database, OdGsViewPtr(View()), m_model,
                                           IQZSnapManagerPtr(m_snap.get()), viewCheck, snapSource);
    }
    // It walks the model space record anew on each call, so a count taken before a change can be
    // compared with one taken after it. The undo test relies on undone appends dropping out of
    // this walk.
    size_t ModelSpaceCount() const {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForRead));
        size_t n = 0;
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ++n;
        }
        return n;
    }
    // The count is read with one probe reference added: helper 1, probe 1 and view 1 make 3, which
    // is over 2, while a hidden drawable gives 2. These numbers hold when the caller has just a
    // raw pointer, since a smart pointer of its own raises both by one.
    bool InView(OdGiDrawable* d) const {
        // A drawable in the view holds one reference besides ours.
        d->addRef();
        const long refs = d->numRefs();
        d->release();
        return refs > 2;
    }

    // It is held by its recording type so that tests can read the two lists, while the helpers get
    // the same object through the snap manager interface.
    OdSmartPtr<CRecordingSnap> m_snap;
    OdGsModelPtr m_model;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
};

// A file that cannot be opened yields an empty string, so a search in it fails the expectation
// instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(EntityHelperTest, AnEmptyHelperCommitsNothing) {
    auto helper = MakeHelper(1, 0);
    EXPECT_EQ(helper->Rebuild(), 0);
    const size_t before = ModelSpaceCount();
    EXPECT_EQ(helper->CommitToDatabase(), kCommitNothing);
    EXPECT_EQ(ModelSpaceCount(), before);
    // An empty undo step here would make the user's next undo appear to do nothing.
    EXPECT_FALSE(m_view.database->hasUndo());
}

TEST_F(EntityHelperTest, ACommitIsOneUndoStepAndEmptiesTheHelper) {
    auto helper = MakeHelper(1, 0);
    helper->made = {OdDbEntityPtr(Line(m_view.database.get(), 0, 0, 5, 5).get()),
                    OdDbEntityPtr(Line(m_view.database.get(), 5, 5, 9, 0).get())};
    ASSERT_EQ(helper->Rebuild(), 1);
    helper->ShowInView();
    EXPECT_EQ(m_snap->excluded.size(), 2u) << "shown previews are kept out of snap";
    const size_t before = ModelSpaceCount();
    EXPECT_EQ(helper->CommitToDatabase(), kCommitDone);
    EXPECT_EQ(ModelSpaceCount(), before + 2);
    // The entities belong to the drawing now. Were they still listed here, the second commit below
    // would try to append them again.
    EXPECT_TRUE(helper->GetEntities().empty());
    EXPECT_FALSE(helper->IsShown());
    EXPECT_TRUE(m_snap->excluded.empty());
    EXPECT_EQ(helper->committed, 1);
    EXPECT_EQ(helper->CommitToDatabase(), kCommitNothing);
    EXPECT_TRUE(m_view.database->isUndoRecordingDisabled()) << "recording is on only for the change";
    m_view.database->undo();
    EXPECT_EQ(ModelSpaceCount(), before) << "one undo takes both lines";
    // The helper is destroyed while its two lines are undone, so the redo shows whether its
    // destructor touched entities it had already handed over.
    helper.reset();
    m_view.database->redo();
    EXPECT_EQ(ModelSpaceCount(), before + 2) << "the helper's end erases nothing";
}

TEST_F(EntityHelperTest, AFailedAppendRollsBackAndKeepsTheFigureShown) {
    std::string log = (std::filesystem::path(m_home) / "debug.log").string();
    // The sink and the switch must both be set before the commit, which writes the message. They
    // are reset right after it, so the second commit further down logs nothing.
    np::SetDebugOutputSink(np::DebugSink::File, log);
    SetKitDebugLogOn(true);
    OdDbLinePtr first = Line(m_view.database.get(), 0, 0, 5, 5);
    OdDbLinePtr inDrawing = Line(m_view.database.get(), 5, 5, 9, 0);
    {
        // The inner scope lets go of the record opened for writing, so it is not still open when
        // the helper's commit needs model space.
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
        // This line now has an object id, so the drawing refuses a second append. As it is second
        // in the figure, the failure comes after the first line has gone in, which leaves
        // something to roll back.
        ms->appendOdDbEntity(inDrawing.get());
    }
    auto helper = MakeHelper(1, 0);
    helper->made = {OdDbEntityPtr(first.get()), OdDbEntityPtr(inDrawing.get())};
    helper->Rebuild();
    helper->ShowInView();
    // This count already includes inDrawing, which the test appended itself.
    const size_t before = ModelSpaceCount();
    EXPECT_EQ(helper->CommitToDatabase(), kCommitFailed);
    SetKitDebugLogOn(false);
    np::SetDebugOutputSink(np::DebugSink::None);
    EXPECT_EQ(ModelSpaceCount(), before) << "the first line's append is rolled back";
    ASSERT_EQ(helper->GetEntities().size(), 2u);
    // The first line's append was taken back: a fresh copy of it, outside the drawing, stands in its place.
    OdDbLinePtr back = OdDbLine::cast(helper->GetEntities()[0].get());
    ASSERT_TRUE(back);
    // A null id means the line is not in a database, which is what lets the later commit append
    // it.
    EXPECT_TRUE(back->objectId().isNull());
    EXPECT_EQ(back->startPoint(), first->startPoint());
    EXPECT_EQ(back->endPoint(), first->endPoint());
    // The refused entity was not appended by this commit, so there is nothing to take back and the
    // very same object stays in the list.
    EXPECT_EQ(helper->GetEntities()[1].get(), inDrawing.get());
    EXPECT_TRUE(helper->IsShown());
    // The replaced first line needs a drawable in the view as well, otherwise the figure would
    // lose a line on the screen after the failure.
    EXPECT_TRUE(InView(helper->DrawableOf(helper->GetEntities()[0])));
    EXPECT_EQ(m_snap->excluded.size(), 2u);
    EXPECT_EQ(helper->committed, 0);
    EXPECT_TRUE(m_view.database->isUndoRecordingDisabled());
    // A transaction left open would draw later changes into the failed one.
    EXPECT_EQ(m_view.database->numActiveTransactions(), 0);
    // The text names the class of both entities of the figure. The search ends at the bracket, so
    // what follows it may vary.
    EXPECT_NE(ReadFile(log).find("Add entity error:name:AcDbLine,AcDbLine["), std::string::npos)
        << ReadFile(log);

    // Without the culprit the same figure goes in: the rolled-back line left nothing behind.
    helper->RemoveEntity(helper->GetEntities()[1]);
    EXPECT_EQ(helper->CommitToDatabase(), kCommitDone);
    // Only the first line is new: inDrawing was counted before, and taking it out of the helper
    // does not erase it from the drawing.
    EXPECT_EQ(ModelSpaceCount(), before + 1);
}

TEST_F(EntityHelperTest, SnapSourceHelpersListenAndStayOffTheExclusionList) {
    {
        auto helper = MakeHelper(1, 1);
        // The listener is registered by the constructor, before anything is built or shown.
        EXPECT_EQ(m_snap->listeners.size(), 1u);
        helper->made = {OdDbEntityPtr(Line(m_view.database.get(), 0, 0, 1, 1).get())};
        helper->Rebuild();
        helper->ShowInView();
        EXPECT_TRUE(m_snap->excluded.empty());
    }
    // The helper ended with the scope above, and its destructor must take the listener off, or the
    // snap manager would keep a dead owner.
    EXPECT_TRUE(m_snap->listeners.empty());
}

TEST_F(EntityHelperTest, RemoveEntityErasesOnlyThatOneFromTheView) {
    auto helper = MakeHelper(1, 0);
    OdDbEntityPtr a(Line(m_view.database.get(), 0, 0, 1, 1).get());
    OdDbEntityPtr b(Line(m_view.database.get(), 1, 1, 2, 0).get());
    helper->made = {a, b};
    helper->Rebuild();
    helper->ShowInView();
    // This one stays a raw pointer so that InView's count is right, while the smart pointer on the
    // next line keeps the other drawable alive after its removal, so its count can still be read.
    CTransientEntity* da = helper->DrawableOf(a);
    CTransientEntityPtr db(helper->DrawableOf(b));
    helper->RemoveEntity(b);
    // The one reference left is the test's own, so both the view and the helper have let go.
    EXPECT_EQ(db->numRefs(), 1);
    EXPECT_EQ(helper->GetEntities(), std::vector<OdDbEntityPtr>{a});
    EXPECT_TRUE(InView(da));
    EXPECT_EQ(m_snap->excluded, std::vector<const OdGiDrawable*>{da});
    helper->HideFromView();
    // Hiding does not destroy: the helper still holds the drawable, so the raw pointer is valid
    // and the count is 1 plus the probe, which is 2.
    EXPECT_FALSE(InView(da));
    EXPECT_TRUE(m_snap->excluded.empty());
}

TEST_F(EntityHelperTest, LineHelperSegments) {
    CLineEntityHelper helper(m_param, OdGePoint3d(5, 5, 0), 1, 1);
    EXPECT_EQ(helper.GetLastEndPoint(), OdGePoint3d(0, 0, 0)) << "no segment yet";
    helper.Rebuild();
    helper.ShowInView();
    EXPECT_EQ(helper.GetLastStartPoint(), OdGePoint3d(5, 5, 0));
    // Rebuild gives the first segment a length of one unit along x, from (5, 5) to (6, 5), until a
    // real end point is set.
    EXPECT_EQ(helper.GetLastEndPoint(), OdGePoint3d(6, 5, 0));
    helper.RemoveLastSegment();
    EXPECT_EQ(helper.SegmentCount(), 1u) << "the only segment stays";
    // The end is moved to (10, 5) first, so the segment added next starts where this one stops.
    helper.SetLastEndPoint(OdGePoint3d(10, 5, 0));
    helper.AddSegment(OdGePoint3d(10, 5, 0), OdGePoint3d(10, 9, 0));
    helper.AddSegment(OdGePoint3d(10, 9, 0), OdGePoint3d(12, 9, 0));
    OdDbEntityPtr third = helper.GetEntities().back();
    // This reference keeps the drawable alive after its segment is removed, so the count can be
    // read below.
    CTransientEntityPtr drawable(helper.DrawableOf(third));
    EXPECT_TRUE(InView(drawable.get()));
    helper.RemoveLastSegment();
    EXPECT_EQ(helper.SegmentCount(), 2u);
    EXPECT_EQ(drawable->numRefs(), 1) << "neither the view nor the helper holds the removed segment";
    // The last end falls back from (12, 9) to the end of the second segment.
    EXPECT_EQ(helper.GetLastEndPoint(), OdGePoint3d(10, 9, 0));
}

TEST_F(EntityHelperTest, ShapeHelpersSetTheirEntities) {
    CCircleEntityHelper circle(m_param, 1, 0);
    // The setters report 0 while there is no entity to change and 1 once Rebuild has made one.
    EXPECT_EQ(circle.SetCircle(OdGePoint3d(1, 2, 0), 3), 0) << "no circle before it is built";
    circle.Rebuild();
    EXPECT_EQ(circle.SetCircle(OdGePoint3d(1, 2, 0), 3), 1);
    EXPECT_DOUBLE_EQ(circle.m_entity->radius(), 3);
    EXPECT_EQ(circle.m_entity->layerId(), m_view.database->getCLAYER());

    // Through (10, 0), (0, 10) and (-10, 0): the upper half of a circle of radius 10.
    CArcEntityHelper arc(m_param, 1, 0);
    arc.Rebuild();
    ASSERT_EQ(arc.SetFromGeCurve(
                  OdGeCircArc3d(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 10, 0), OdGePoint3d(-10, 0, 0))),
              1);
    OdGePoint3d start, end;
    arc.m_entity->getStartPoint(start);
    arc.m_entity->getEndPoint(end);
    EXPECT_TRUE(start.isEqualTo(OdGePoint3d(10, 0, 0), OdGeTol(1e-9))) << start.x << "," << start.y;
    EXPECT_TRUE(end.isEqualTo(OdGePoint3d(-10, 0, 0), OdGeTol(1e-9))) << end.x << "," << end.y;
    // The start of -π/2 lies below zero and is stored as -π/2 + 2π = 1.5π. The end of 7 is also
    // beyond a full turn (about 6.283), but just the start is checked.
    ASSERT_EQ(arc.SetArc(OdGePoint3d(0, 0, 0), 5, -std::numbers::pi / 2, 7), 1);
    EXPECT_NEAR(arc.m_entity->startAngle(), 1.5 * std::numbers::pi, 1e-12) << "angles come into a full turn";

    CEllipseEntityHelper ellipse(m_param, OdDbObjectId(), 1, 0);
    ellipse.Rebuild();
    ellipse.ShowInView();
    // A major axis of length 4 with ratio 0.5 gives a minor radius of 2. The ellipse is already
    // shown here, so the setter is tried on a figure in the view.
    EXPECT_EQ(ellipse.SetEllipse(OdGePoint3d(0, 0, 0), OdGeVector3d(4, 0, 0), 0.5), 1);
    EXPECT_DOUBLE_EQ(ellipse.m_entity->radiusRatio(), 0.5);

    CHatchEntityHelper hatch(m_param, OdDbObjectId(), 1, 0);
    hatch.Rebuild();
    EXPECT_EQ(hatch.m_entity->patternName(), OdString(L"SOLID"));
    // The hatch is built with its pattern but without a boundary; loops have to be added before it
    // can fill anything.
    EXPECT_EQ(hatch.m_entity->numLoops(), 0);
    EXPECT_FALSE(hatch.m_entity->isGradient());
}
