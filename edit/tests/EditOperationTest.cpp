// The edit operations driven as the editor drives them: the selection step, the point and value
// steps with their popups, the commit as one recorded change, and the way back to a fresh selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/PVConfigMgr.h"
#include "edit/ops/EditOperation.h"
#include "edit/input/TransformHelpers.h"
#include "edit/ops/EntityExplode.h"
#include "edit/tests/EditTestSupport.h"
#include "view/tools/WindowPickContext.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbText.h"
#include "platform/win/Display.h"
#include "ui/services/UITask.h"
#include "view/CursorManager.h"

namespace {

using edit_test::EditDrawingTest;
namespace td = np::win::test;

// A line whose erasing fails inside the kit, as a damaged object would.
class CBrokenLine : public OdDbLine {
public:
    void subErase(bool erasing) override {
        if (erasing) {
            throw OdError(eInvalidInput);
        }
    }
};

class EditOperationTest : public EditDrawingTest {
public:
    void SetUp() override {
        // The copy tools leave their clipboard drawings in the temporary folder: the test's own.
        m_private = std::make_unique<edit_test::CPrivateHome>("np-edit-ops-");
        m_home = m_private->Path();
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        CreateUIAsyncWindow();
        EditDrawingTest::SetUp();
        CPVConfigMgr::GetInstance()->selentitymode = 0;
        m_db->disableUndoRecording(true);
    }
    void TearDown() override {
        m_op.release();
        ClearUIAsyncTasks(true);
        EditDrawingTest::TearDown();
        m_private.reset();
    }

    template <class T>
    OdSmartPtr<T> StartOp(const wchar_t* name, int toolId) {
        TQZDraggerStartArgs args;
        args.toolId = toolId;
        args.param = DrawParam();
        OdSmartPtr<T> op = odrxCreateObjectAs<T>(name);
        op->StartFromEditor(args);
        m_op = op;
        return op;
    }
    int Move(double x, double y) { return MoveTool(m_op.get(), x, y); }
    int Click(double x, double y) { return ClickTool(m_op.get(), x, y); }
    int RightClick() {
        int handled = 0;
        m_op->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
        return handled;
    }
    // Types a value into the current field of the step's popup and presses Enter.
    void TypeAndEnter(CDEditOperation* op, const std::wstring& text) {
        CDrawParamInputWndBase* wnd = op->GetStepPopup()->Wnd();
        std::shared_ptr<TEditWidget> field = wnd->CurrentField();
        ASSERT_TRUE(field);
        field->edit->SetEditText(text);
        field->edit->m_typed = 1;
        int handled = 0;
        m_op->OnKeyDown(WM_KEYDOWN, 13, 0, handled);
        EXPECT_EQ(handled, 1);
    }
    static OdGePoint3d StartOf(const OdDbObjectId& id) {
        return OdDbLine::cast(id.openObject().get())->startPoint();
    }
    int ModelCount() const {
        int n = 0;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ++n;
        }
        return n;
    }

    std::unique_ptr<edit_test::CPrivateHome> m_private;
    std::string m_home;
    OdSmartPtr<CQZDraggerBase> m_op;
};

void ExpectAt(const OdGePoint3d& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

TEST_F(EditOperationTest, MoveFromABasePointToATargetAndBackToSelecting) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(100, 200, 150, 200);
    auto op = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    ASSERT_TRUE(op->GetSelector());
    Click(120, 100);
    EXPECT_EQ(RightClick(), 1);  // finishes the selection
    EXPECT_FALSE(op->GetSelector());
    EXPECT_EQ(m_mgr->IsActive(), 1);  // points snap from here
    Click(100, 100);                  // base point
    ASSERT_TRUE(op->InTargetStep());
    ExpectAt(op->GetBasePoint(), 100, 100);
    Click(200, 150);
    ExpectAt(StartOf(a), 200, 150);
    ExpectAt(StartOf(b), 100, 200);
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    EXPECT_EQ(m_wnd.changedById[0], std::vector<OdDbObjectId>{a});
    EXPECT_TRUE(op->GetSelector());
    EXPECT_EQ(m_mgr->IsActive(), 0);
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
    // One undo step puts it back.
    m_db->undo();
    ExpectAt(StartOf(a), 100, 100);
}

TEST_F(EditOperationTest, ATypedOffsetMovesByIt) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    Click(120, 100);
    RightClick();
    Click(100, 100);
    ASSERT_TRUE(op->InTargetStep());
    auto* offset = op->GetStepPopup()->As<CDPICoordinateOffsetWnd>();
    ASSERT_TRUE(offset);
    Move(300, 100);  // the angle follows the cursor: along x
    TypeAndEnter(op.get(), L"100");
    ExpectAt(StartOf(a), 200, 100);
}

TEST_F(EditOperationTest, AMoveOntoItsBasePointChangesAndTellsNothing) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    Click(120, 100);
    RightClick();
    Click(100, 100);
    Click(100, 100);
    ExpectAt(StartOf(a), 100, 100);
    EXPECT_TRUE(m_wnd.changedById.empty());
    EXPECT_TRUE(op->GetSelector());
}

TEST_F(EditOperationTest, SingleShapeMoveAsksNoBasePoint) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    CPVConfigMgr::GetInstance()->selentitymode = 1;
    auto op = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    EXPECT_EQ(op->GetSelector()->GetSelectMode(), 1);
    Click(120, 100);  // one pick ends the selection
    ASSERT_TRUE(op->InTargetStep());
    ExpectAt(op->GetBasePoint(), 125, 100);
    Click(125, 150);
    ExpectAt(StartOf(a), 100, 150);
    EXPECT_EQ(op->GetSelector()->GetSelectMode(), 1);  // the next cycle starts in the same mode
}

TEST_F(EditOperationTest, ARightClickInALaterStepReturnsToAFreshSelection) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    Click(120, 100);
    RightClick();
    Click(100, 100);
    EXPECT_EQ(RightClick(), 1);
    ASSERT_TRUE(op->GetSelector());
    EXPECT_TRUE(op->GetSelector()->GetSelection()->IsEmpty());
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
    // With nothing selected the right button stays unhandled: the editor then ends the tool.
    EXPECT_EQ(RightClick(), 0);
}

// Where the last step of each tool would put the selection, its copies stand while the cursor moves;
// the drawing keeps the original until the click, and a cancel takes the copies and the band away.
TEST_F(EditOperationTest, TheLastStepShowsTheSelectionWhereTheClickWouldPutIt) {
    struct Case {
        const wchar_t* name;
        int toolId;
        std::vector<std::pair<double, double>> steps;  // clicks after the selection is finished
        std::pair<double, double> cursor;
        OdGePoint3d start, end;  // of the line's copy
    };
    const Case cases[] = {
        {L"CDEntityMove", 130, {{100, 100}}, {200, 150}, {200, 150, 0}, {250, 150, 0}},
        {L"CDEntityCopy", 133, {}, {225, 150}, {200, 150, 0}, {250, 150, 0}},
        {L"CDEntityRotate", 140, {{100, 100}}, {100, 200}, {100, 100, 0}, {100, 150, 0}},
        {L"CDEntityMirror", 142, {{200, 50}}, {200, 250}, {300, 100, 0}, {250, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolId);
        const OdDbObjectId a = AddLine(100, 100, 150, 100);
        const unsigned drawn = View()->numDrawables();
        OdSmartPtr<CDEditOperation> op = odrxCreateObjectAs<CDEditOperation>(c.name);
        TQZDraggerStartArgs args;
        args.toolId = c.toolId;
        args.param = DrawParam();
        op->StartFromEditor(args);
        m_op = op;
        Click(120, 100);
        RightClick();
        for (const auto& [x, y] : c.steps) {
            Click(x, y);
        }
        Move(c.cursor.first, c.cursor.second);
        ASSERT_TRUE(op->GetStepPopup());
        const CPreviewCopies* previews = nullptr;
        if (auto* offset = op->GetStepPopup()->HelperAs<CCoordinateOffsetCalcHelper>()) {
            previews = &offset->GetPreviews();
        } else if (auto* transform = op->GetStepPopup()->HelperAs<CTransformHelperBase>()) {
            previews = &transform->GetPreviews();
            EXPECT_TRUE(transform->GetBand() || c.toolId == 133);
        }
        ASSERT_TRUE(previews);
        ASSERT_EQ(previews->GetCopies().size(), 1u);
        const OdDbLinePtr copy = OdDbLine::cast(previews->GetCopies()[0]->GetEntity().get());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->startPoint().isEqualTo(c.start)) << copy->startPoint().x << " " << copy->startPoint().y;
        EXPECT_TRUE(copy->endPoint().isEqualTo(c.end)) << copy->endPoint().x << " " << copy->endPoint().y;
        ExpectAt(StartOf(a), 100, 100);
        EXPECT_GT(View()->numDrawables(), drawn);
        EXPECT_EQ(RightClick(), 1);
        EXPECT_FALSE(op->GetStepPopup());
        EXPECT_EQ(View()->numDrawables(), drawn);
        ASSERT_TRUE(op->GetSelector());  // a fresh selection
        EXPECT_TRUE(op->GetSelector()->GetSelection()->IsEmpty());
        m_op.release();
        op.release();
        OdDbEntity::cast(a.openObject(OdDb::kForWrite).get())->erase();
    }
}

TEST_F(EditOperationTest, ThreeCopyClicksGiveThreeSetsFromOneBasePoint) {
    AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityCopy>(L"CDEntityCopy", 133);
    Click(120, 100);
    RightClick();
    ExpectAt(op->GetBasePoint(), 125, 100);
    Click(125, 150);
    Click(125, 200);
    Click(225, 200);
    EXPECT_EQ(ModelCount(), 4);
    ASSERT_EQ(m_wnd.changedById.size(), 3u);
    ExpectAt(StartOf(m_wnd.changedById[2].front()), 200, 200);
    EXPECT_FALSE(op->GetSelector());  // still placing
}

TEST_F(EditOperationTest, DeleteErasesEachPickAsOneUndoStep) {
    const OdDbObjectId layer = AddLayer(L"L");
    const OdDbObjectId a = AddLine(100, 100, 150, 100, layer);
    const OdDbObjectId b = AddLine(100, 200, 150, 200, layer);
    CPVConfigMgr::GetInstance()->selentitymode = 1;  // delete offers no single shape
    auto op = StartOp<CDEntityDelete>(L"CDEntityDelete", 132);
    EXPECT_EQ(op->GetSelector()->GetSelectMode(), 0);
    op->GetSelector()->SetSelectMode(2);
    Click(120, 100);
    EXPECT_TRUE(a.isErased());
    EXPECT_TRUE(b.isErased());
    EXPECT_EQ(m_wnd.changed, 1);
    EXPECT_TRUE(op->GetSelector()->GetSelection()->IsEmpty());
    EXPECT_EQ(RightClick(), 0);  // the right button always ends delete
    m_db->undo();
    EXPECT_FALSE(a.isErased());
    EXPECT_FALSE(b.isErased());
}

TEST_F(EditOperationTest, AKitErrorInDeleteChangesNothing) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    OdSmartPtr<CBrokenLine> broken(new CBrokenLine());
    broken->setStartPoint(OdGePoint3d(100, 250, 0));
    broken->setEndPoint(OdGePoint3d(150, 250, 0));
    const OdDbObjectId b = Append(broken);
    broken.release();
    auto op = StartOp<CDEntityDelete>(L"CDEntityDelete", 132);
    Click(60, 60);
    Click(300, 290);  // a window over both
    EXPECT_FALSE(a.isErased());
    EXPECT_FALSE(b.isErased());
    EXPECT_EQ(m_wnd.changed, 0);
    EXPECT_TRUE(op->GetSelector());  // the tool goes on
}

TEST_F(EditOperationTest, ScaleRatiosThatChangeNothing) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityScale>(L"CDEntityScale", 139);
    // (A negative ratio never reaches the tool: the ratio popup takes its absolute value.)
    for (const wchar_t* ratio : {L"1", L"0"}) {
        SCOPED_TRACE(std::string(ratio, ratio + std::wcslen(ratio)));
        Click(120, 100);
        RightClick();
        Click(100, 100);
        ASSERT_TRUE(op->InValueStep());
        EXPECT_EQ(m_mgr->IsActive(), 0);  // the ratio does not snap
        TypeAndEnter(op.get(), ratio);
        ExpectAt(StartOf(a), 100, 100);
        EXPECT_TRUE(m_wnd.changedById.empty());
        ASSERT_TRUE(op->GetSelector());
    }
    Click(120, 100);
    RightClick();
    Click(100, 100);
    TypeAndEnter(op.get(), L"2");
    EXPECT_NEAR(OdDbLine::cast(a.openObject().get())->endPoint().x, 200, 1e-9);
    EXPECT_EQ(m_wnd.changedById.size(), 1u);
}

TEST_F(EditOperationTest, RotateByATypedAngleAboutTheBasePointAndZeroChangesNothing) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    auto op = StartOp<CDEntityRotate>(L"CDEntityRotate", 140);
    Click(120, 100);
    RightClick();
    Click(100, 100);
    ASSERT_TRUE(op->InValueStep());
    EXPECT_EQ(m_mgr->IsActive(), 1);
    TypeAndEnter(op.get(), L"0");
    EXPECT_TRUE(m_wnd.changedById.empty());
    Click(120, 100);
    RightClick();
    Click(100, 100);
    Move(100, 200);  // above the base point: counter-clockwise
    TypeAndEnter(op.get(), L"90");
    const OdDbLinePtr line = OdDbLine::cast(a.openObject().get());
    ExpectAt(line->startPoint(), 100, 100);
    ExpectAt(line->endPoint(), 100, 150);
}

TEST_F(EditOperationTest, MirrorAddsCopiesAndKeepsTheOriginals) {
    const OdDbObjectId a = AddLine(100, 100, 150, 120);
    auto op = StartOp<CDEntityMirror>(L"CDEntityMirror", 142);
    Click(120, 108);
    RightClick();
    Click(200, 50);  // first point of the mirror line
    Click(200, 50);  // second point on the first: nothing
    EXPECT_EQ(ModelCount(), 1);
    Click(120, 108);
    RightClick();
    Click(200, 50);
    Click(200, 250);  // a vertical mirror line at x = 200
    EXPECT_EQ(ModelCount(), 2);
    ExpectAt(StartOf(a), 100, 100);
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    const OdDbLinePtr copy = OdDbLine::cast(m_wnd.changedById[0].front().openObject().get());
    ExpectAt(copy->startPoint(), 300, 100);
    ExpectAt(copy->endPoint(), 250, 120);
}

}  // namespace

namespace {

TEST_F(EditOperationTest, ExplodeHoversOnlyWhatCanBeExploded) {
    const OdDbObjectId line = AddLine(100, 250, 300, 250);
    const OdDbObjectId block = AddBlock(L"B");
    AddLine(0, 0, 40, 0, OdDbObjectId(), block);
    const OdDbObjectId ref = AddReference(block, 100, 100);
    auto op = StartOp<CDEntityExplode>(L"CDEntityExplode", 141);
    Move(200, 250);
    EXPECT_FALSE(op->GetHover());
    EXPECT_EQ(m_wnd.highlights->Count(line), 0);
    EXPECT_EQ(op->GetCursor(), CrossCursor());
    Move(120, 100);
    ASSERT_TRUE(op->GetHover());
    EXPECT_EQ(m_wnd.highlights->Count(ref), 1);
    // A click on the line starts a window instead; the window over nothing explodable says nothing.
    Move(200, 250);
    Click(200, 250);
    EXPECT_EQ(op->IsBusy(), 1);
    Click(210, 290);
    EXPECT_EQ(op->IsBusy(), 0);
    EXPECT_TRUE(m_wnd.hintBoxes.empty());
    EXPECT_TRUE(m_wnd.messageBoxes.empty());
    EXPECT_FALSE(line.isErased());
}

TEST_F(EditOperationTest, OneFailureInThreeIsReportedAndTheDrawingCountsAsChanged) {
    const OdDbObjectId block = AddBlock(L"B");
    AddLine(0, 0, 40, 0, OdDbObjectId(), block);
    const OdDbObjectId empty = AddBlock(L"Empty");
    const OdDbObjectId r1 = AddReference(block, 100, 100);
    const OdDbObjectId r2 = AddReference(block, 100, 150);
    const OdDbObjectId r3 = AddReference(empty, 100, 200);
    auto op = StartOp<CDEntityExplode>(L"CDEntityExplode", 141);
    EXPECT_EQ(op->ExplodeEntities({r1, r2, r3}), 2);
    ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.hintBoxes[0].first, L"[2]个图型已打散，[1]个图型打散失败");
    EXPECT_TRUE(r1.isErased());
    EXPECT_FALSE(r3.isErased());
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    EXPECT_EQ(ModelCount(), 3);  // two lines and the reference that stayed
    m_db->undo();
    EXPECT_FALSE(r1.isErased());
    EXPECT_EQ(ModelCount(), 3);

    // Nothing exploded: the message box, and no change told.
    EXPECT_EQ(op->ExplodeEntities({r3}), 0);
    ASSERT_EQ(m_wnd.messageBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.messageBoxes[0].second, L"所有图型都打散失败！");
    EXPECT_EQ(m_wnd.changedById.size(), 1u);
}

}  // namespace

namespace {

// Arc-aligned and remote texts explode into single-line texts: one a character, one for the contents.
TEST_F(EditOperationTest, ArcAndRemoteTextsExplodeIntoTheirTexts) {
    RTextPtr remote = RText::createObject();
    remote->setDatabaseDefaults(m_db.get());
    remote->setPoint(OdGePoint3d(100, 100, 0));
    remote->setHeight(10);
    remote->setContents(L"$(getvar,dwgname)");
    remote->setToExpression(true);
    OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::createObject();
    arc->setDatabaseDefaults(m_db.get());
    arc->setTextString(L"AB C");
    arc->setCenter(OdGePoint3d(200, 100, 0));
    arc->setRadius(50);
    arc->setTextSize(10);
    EXPECT_TRUE(IsExplodableEntity(remote.get()));
    EXPECT_TRUE(IsExplodableEntity(arc.get()));
    const OdDbObjectId r = Append(remote), a = Append(arc);
    remote.release();
    arc.release();
    auto op = StartOp<CDEntityExplode>(L"CDEntityExplode", 141);
    EXPECT_EQ(op->ExplodeEntities({r, a}), 2);
    EXPECT_TRUE(r.isErased());
    EXPECT_TRUE(a.isErased());
    std::vector<std::string> texts;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbTextPtr text = OdDbText::cast(it->entity().get());
        ASSERT_TRUE(text) << "a part is no single-line text";
        texts.push_back(text->textString().toUtf8());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"$(getvar,dwgname)", "A", "B", "C"}));
}

TEST_F(EditOperationTest, MarkupMoveShowsHiddenMarkupsFirstAndPicksOnlyOnTheirLayers) {
    const OdDbObjectId markups = AddLayer(L"M");
    AddLine(100, 100, 150, 100);
    const OdDbObjectId markup = AddLine(100, 200, 150, 200, markups);
    m_wnd.markupsVisible = false;
    TQZDraggerStartArgs args;
    args.toolId = 131;
    args.param = DrawParam();
    args.layerIds = {markups};
    OdSmartPtr<CDEntityMove> op = odrxCreateObjectAs<CDEntityMove>(L"CDEntityMove");
    op->StartFromEditor(args);
    m_op = op;
    EXPECT_EQ(m_wnd.showMarkupsCalls, 1);
    Click(60, 60);
    Click(300, 250);  // a window over both lines
    EXPECT_EQ(op->GetSelector()->GetSelection()->GetIds(), std::vector<OdDbObjectId>{markup});

    // The plain move leaves the markups as they are.
    m_wnd.markupsVisible = false;
    StartOp<CDEntityMove>(L"CDEntityMove", 130);
    EXPECT_EQ(m_wnd.showMarkupsCalls, 1);
}

}  // namespace

namespace {

TEST_F(EditOperationTest, AModeChosenInOneToolIsWhereTheNextStarts) {
    AddLine(100, 100, 150, 100);
    auto move = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    move->GetSelector()->SetSelectMode(3);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->selentitymode, 3);
    auto rotate = StartOp<CDEntityRotate>(L"CDEntityRotate", 140);
    EXPECT_EQ(rotate->GetSelector()->GetSelectMode(), 3);
    CPVConfigMgr::GetInstance()->selentitymode = 7;  // out of range: read back as free
    auto copy = StartOp<CDEntityCopy>(L"CDEntityCopy", 133);
    EXPECT_EQ(copy->GetSelector()->GetSelectMode(), 0);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->selentitymode, 0);
}

}  // namespace

namespace {

// On the shared drawing: a window selection moved by (100, 50), then turned by 90 degrees about a
// point; the drawing saved as DXF, with the moved handles and the turn's centre, for the check against
// ezdxf's reading of the original (edit_ops_vs_ezdxf). Without NP_EDIT_REFERENCE_OUT only the moves'
// bookkeeping is checked here.
TEST_F(EditOperationTest, MoveAndRotateOnTheSharedDrawing) {
    const std::filesystem::path file = std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "missing " << file;
    }
    m_db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, m_db->readFile(OdString::fromUtf8(file.string())));
    m_wnd.database = m_db;
    m_wnd.layoutBlock = m_db->getModelSpaceId();
    Bind();
    // Four drawing units a pixel around a whole-numbered point among the parts, so that clicks on
    // whole pixels are exact drawing points.
    const OdGePoint3d centre(9200, -200, 0);
    View()->setView(centre + OdGeVector3d(0, 0, 1), centre, OdGeVector3d(0, 1, 0), 1600, 1200);
    m_db->disableUndoRecording(true);
    const OdGePoint3d lo(centre.x - 796, centre.y - 596, 0), hi(centre.x + 796, centre.y + 596, 0);
    const std::vector<OdDbObjectId> inWindow = SelectEntitiesInWindow(View(), lo, hi, false, nullptr);
    ASSERT_GT(inWindow.size(), 2u);

    auto move = StartOp<CDEntityMove>(L"CDEntityMove", 130);
    ClickTool(move.get(), lo.x, lo.y);
    ClickTool(move.get(), hi.x, hi.y);
    ASSERT_EQ(move->GetSelector()->GetSelection()->GetIds(), inWindow);
    RightClick();
    const OdGePoint3d base(centre.x - 400, centre.y, 0), target(centre.x - 300, centre.y + 52, 0);
    Click(base.x, base.y);
    Click(target.x, target.y);
    ASSERT_EQ(m_wnd.changedById.size(), 1u);

    auto rotate = StartOp<CDEntityRotate>(L"CDEntityRotate", 140);
    ClickTool(rotate.get(), lo.x, lo.y);
    ClickTool(rotate.get(), hi.x, hi.y);
    // What the same window still holds of the moved entities is turned.
    const std::vector<OdDbObjectId> turned = rotate->GetSelector()->GetSelection()->GetIds();
    ASSERT_FALSE(turned.empty());
    RightClick();
    Click(centre.x, centre.y);       // the turn's centre
    Move(centre.x, centre.y + 200);  // above it: counter-clockwise
    TypeAndEnter(rotate.get(), L"90");
    ASSERT_EQ(m_wnd.changedById.size(), 2u);

    const char* out = std::getenv("NP_EDIT_REFERENCE_OUT");
    if (!out) {
        return;
    }
    const std::string dxf = std::string(out) + ".dxf";
    ASSERT_EQ(eOk, m_db->writeFile(OdString::fromUtf8(dxf), OdDb::kDxf, OdDb::kDHL_CURRENT));
    std::ofstream list(std::string(out) + ".txt");
    list << "offset " << target.x - base.x << " " << target.y - base.y << "\n";
    list << "centre " << centre.x << " " << centre.y << "\n";
    for (const OdDbObjectId& id : inWindow) {
        const bool wasTurned = std::find(turned.begin(), turned.end(), id) != turned.end();
        list << (wasTurned ? "moved-turned " : "moved ") << std::hex << id.getHandle().value() << std::dec << "\n";
    }
}

}  // namespace
