// The measure category manager and its list over a real drawing's view on the headless display: the
// names of new categories, the search, the delete checks, hide and show all, renaming in a row, the
// current mark, the recolour follow-up over model space and a layout, and the stored window size.
#include <gtest/gtest.h>

#include <climits>

#include "app/PVConfigMgr.h"
#include "app/windows/OperateHintBox.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/ViewToolClasses.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/measure/MeasureLayerMgeWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// Only the name is filled in, which is all that the naming and search functions tested with it
// look at here; the id and the colour keep their defaults.
MeasureLayerRecord Named(const std::wstring& name) {
    auto r = std::make_shared<TCadMeasureLayerInfoEx>();
    r->name = name;
    return r;
}

// The order of the records is kept, so a comparison with the result checks the order of the rows
// as well as which ones are there.
std::vector<std::wstring> Names(const CMeasureLayerList::Records& records) {
    std::vector<std::wstring> out;
    for (const auto& r : records) {
        out.push_back(r->name);
    }
    return out;
}

// Gives a test a main window with a copy of a drawing open in it. Categories added through
// m_layers before Run are found by the manager when it opens; the modal window itself exists only
// while Run is active, so checks on rows belong inside its body.
class MeasureLayerMgeWndTest : public ViewerTest {
protected:
    void SetUp() override {
        // The classes are registered before the base set-up and the document that follows, and
        // TearDown unregisters them in the opposite order after the base has finished, so they
        // stay known for as long as the window and the view exist.
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        // The configuration is one shared object and the manager writes its size back to it, so
        // without this reset a test would start with the size left by an earlier one.
        CPVConfigMgr::GetInstance()->measurelayerwndwidth = 380;
        CPVConfigMgr::GetInstance()->measurelayerwndheight = 414;
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        // A fatal check here makes the test framework skip the test body, while TearDown still
        // runs.
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_layers = m_view->GetLayerCacheMge();
        ASSERT_NE(m_layers, nullptr);
    }
    void TearDown() override {
        ViewerTest::TearDown();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Runs the manager; body runs inside it, then the manager is closed.
    void Run(const std::function<void(CMeasureLayerMgeWnd*)>& body) {
        bool ran = false;
        CShellBox::OnNextModalRun([&](HWND) {
            CMeasureLayerMgeWnd* wnd = CMeasureLayerMgeWnd::Current();
            ASSERT_NE(wnd, nullptr);
            // Messages still waiting from the opening are handled first, so body sees a settled
            // window.
            td::PumpUntilIdle();
            body(wnd);
            ran = true;
            // The window is looked up again because body may have closed it, and wnd would then no
            // longer be usable.
            if (CMeasureLayerMgeWnd* still = CMeasureLayerMgeWnd::Current()) {
                // Posted and not sent, so the hook can return before the close is handled.
                PostMessageW(still->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        EXPECT_EQ(CMeasureLayerMgeWnd::Show(m_frame->m_hWnd, m_view, nullptr), kModalCancel);
        // Without this flag a hook that was never called would let the test pass with no check
        // made.
        EXPECT_TRUE(ran);
    }
    // Answers the next box by its close button and keeps its title.
    void ExpectBox(std::wstring* title) {
        CShellBox::OnNextModalRun([title](HWND box) {
            if (auto* t = dynamic_cast<CXStatic*>(FindElement(box, L"stTitle"))) {
                *title = t->GetText();
            } else {
                *title = L"<a box>";
            }
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }
    static void Click(CMeasureLayerMgeWnd* wnd, const wchar_t* name) {
        // Puts time between successive clicks, so that two in a row are not taken for a double
        // click.
        td::AdvanceClock(1000);
        ClickFrame(wnd->m_hWnd, wnd->Control(name));
        td::PumpUntilIdle();
    }
    // Gives the position among the rows now listed, or -1 when the category is deleted or filtered
    // out by a search. The index is good only until the list changes, so callers ask again by id.
    int IndexOf(CMeasureLayerMgeWnd* wnd, const OdDbObjectId& id) {
        const auto& items = wnd->List()->Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]->id == id) {
                return int(i);
            }
        }
        return -1;
    }
    // Puts a dimension on the given category, which makes that category count as used. The block
    // decides whether it lands in model space or in a layout.
    OdDbObjectId AddDimension(const OdDbObjectId& blockId, const OdDbObjectId& layer) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.safeOpenObject(OdDb::kForWrite).get());
        OdDbAlignedDimensionPtr d = OdDbAlignedDimension::createObject();
        // The defaults include a layer, so they must come before setLayer; the other way round
        // they would overwrite the category.
        d->setDatabaseDefaults(block->database());
        d->setLayer(layer);
        // The measured points are 10 units apart, and the dimension line runs 5 units above them.
        d->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, 0, 0});
        d->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {10, 0, 0});
        d->setFieldPoint(OdDbAlignedDimension::kDefPoint, {10, 5, 0});
        return block->appendOdDbEntity(d.get());
    }

    // These three are plain pointers obtained in SetUp; the fixture does not delete them.
    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    std::shared_ptr<CCadLayerCacheMge> m_layers;
};

}  // namespace

// Needs no window or drawing, since both functions work on plain lists of records.
TEST(MeasureCategoryNames, TheFirstFreeNumberIsTakenAndSearchIgnoresLatinCase) {
    // The cases in turn: with no number in use the result is 1; with 1 and 3 taken the gap at 2 is
    // filled; a name with a trailing space is a different name, so 1 is still free; and with 2
    // listed before 1 the order plays no part and 3 comes next.
    struct Case {
        std::vector<std::wstring> present;
        std::wstring expected;
    } cases[] = {
        {{L"默认分类"}, L"分类1"},
        {{L"默认分类", L"分类1", L"分类3"}, L"分类2"},
        {{L"默认分类", L"分类1 "}, L"分类1"},
        {{L"分类2", L"分类1"}, L"分类3"},
    };
    for (const Case& c : cases) {
        CMeasureLayerList::Records records;
        for (const auto& n : c.present) {
            records.push_back(Named(n));
        }
        EXPECT_EQ(FirstFreeCategoryName(records), c.expected);
    }
    const CMeasureLayerList::Records all = {Named(L"默认分类"), Named(L"AB测量"), Named(L"xAbx"), Named(L"墙体")};
    // The text may stand anywhere in the name: "ab" is found at the start of the first hit and in
    // the middle of the second, and the hits keep their order.
    EXPECT_EQ(Names(FilterCategories(all, L"ab")), (std::vector<std::wstring>{L"AB测量", L"xAbx"}));
    EXPECT_EQ(Names(FilterCategories(all, L"墙")), std::vector<std::wstring>{L"墙体"});
    EXPECT_TRUE(FilterCategories(all, L"zz").empty());
}

// Follows a drawing with no categories of its own, where the default category is the single row,
// up to the first new category.
TEST_F(MeasureLayerMgeWndTest, ADrawingWithoutCategoriesListsTheDefaultAndANewOneIsNamedSelectedAndRenamed) {
    Run([&](CMeasureLayerMgeWnd* wnd) {
        ASSERT_NE(wnd->List(), nullptr);
        ASSERT_EQ(wnd->List()->Count(), 1);
        EXPECT_EQ(wnd->List()->Items()[0]->name, L"默认分类");
        auto* current = dynamic_cast<CXStatic*>(wnd->Control(L"stCurMLayerName"));
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetText(), L"默认分类");
        CMLayerListItem* defaultRow = wnd->List()->BuiltRow(0);
        ASSERT_NE(defaultRow, nullptr);
        EXPECT_FALSE(defaultRow->DeleteButton()->Ico[0]) << "the default category's delete cell has no picture";
        EXPECT_EQ(defaultRow->NameField()->Editable, 0);
        std::wstring title;
        ExpectBox(&title);
        // A double click on a name would normally start the renaming; for the default category it
        // ends in the failure box.
        defaultRow->OnNameDoubleClick();
        td::PumpUntilIdle();
        EXPECT_EQ(title, L"修改分类名称失败");

        Click(wnd, L"btnNewMLayer");
        ASSERT_EQ(wnd->List()->Count(), 2);
        // Only the default category exists, so the first free number is 1. The new row is added
        // behind it at index 1.
        EXPECT_EQ(wnd->List()->Items()[1]->name, L"分类1");
        EXPECT_EQ(wnd->List()->SelectedIndex(), 1);
        ASSERT_NE(wnd->List()->BuiltRow(1), nullptr);
        EXPECT_TRUE(wnd->List()->BuiltRow(1)->NameField()->IsEditing()) << "the new name is being edited";
    });
}

TEST_F(MeasureLayerMgeWndTest, RenamingChecksTheOtherNamesAndAnEmptyTextRestoresTheOld) {
    auto wall = m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    auto ab = m_layers->AddCustomMeasureLayer(L"AB测量", OdCmColor::fromACI(4));
    ASSERT_TRUE(wall && ab);
    Run([&](CMeasureLayerMgeWnd* wnd) {
        const int i = IndexOf(wnd, wall->id);
        ASSERT_GE(i, 0);
        // A row has an element only once it is built, so the layout is brought up to date before
        // BuiltRow is asked.
        wnd->List()->Relayout();
        CMLayerListItem* row = wnd->List()->BuiltRow(i);
        ASSERT_NE(row, nullptr);
        // Stands in for typing: the text is set together with the flag that marks it as the user's
        // change, and then committed as the end of editing would do.
        auto rename = [&](const std::wstring& text) {
            row->NameField()->TextValue = text;
            row->NameField()->ChangedByUser = 1;
            row->CommitRename();
            td::PumpUntilIdle();
        };
        std::wstring title;
        ExpectBox(&title);
        // The name belongs to the other category, so a box opens, and both the field and the
        // drawing keep the old name.
        rename(L"AB测量");
        EXPECT_EQ(title, L"分类名重复");
        EXPECT_EQ(row->NameField()->TextValue, L"墙体");
        EXPECT_EQ(m_layers->GetMeasureLayerName(wall->id), L"墙体");
        // No box is awaited for the empty text; the old name simply comes back.
        rename(L"");
        EXPECT_EQ(row->NameField()->TextValue, L"墙体") << "silently restored";
        // Differs from the other category only in Latin case. The duplicate check tells the two
        // apart, unlike the search, which ignores case.
        rename(L"ab测量");
        EXPECT_EQ(m_layers->GetMeasureLayerName(wall->id), L"ab测量") << "another case is another name";
        CXEdit* edit = row->NameField()->Edit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->LimitTextCount, 255);
        EXPECT_EQ(edit->RefusedChars.size(), 13u);
    });
}

namespace {

// Refuses every change of a layer record, as a drawing whose layer table cannot be written would.
class CRefuseLayerChanges : public OdDbDatabaseReactor {
public:
    // The exception comes out of the attempt to modify the record, before the new name is in
    // place. Objects that are not layer records pass, so the rest of the drawing can still be
    // changed.
    void objectOpenedForModify(const OdDbDatabase*, const OdDbObject* object) override {
        if (OdDbLayerTableRecord::cast(object)) {
            throw OdError(eNotApplicable);
        }
    }
};

}  // namespace

TEST_F(MeasureLayerMgeWndTest, ARefusedRenameShowsTheCategorysNameAgainWithTheFailureBox) {
    auto wall = m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    ASSERT_TRUE(wall);
    Run([&](CMeasureLayerMgeWnd* wnd) {
        wnd->List()->Relayout();
        CMLayerListItem* row = wnd->List()->BuiltRow(IndexOf(wnd, wall->id));
        ASSERT_NE(row, nullptr);
        // Added after the category was created, because creating one touches the layer table too,
        // and removed again while the pointer still holds the object, so the database is not left
        // with a dead reactor.
        OdSmartPtr<CRefuseLayerChanges> refuse(new CRefuseLayerChanges());
        m_view->GetDatabase()->addReactor(refuse.get());
        std::wstring title;
        ExpectBox(&title);
        row->NameField()->TextValue = L"门窗";
        row->NameField()->ChangedByUser = 1;
        row->CommitRename();
        td::PumpUntilIdle();
        m_view->GetDatabase()->removeReactor(refuse.get());
        EXPECT_EQ(title, L"更名失败");
        EXPECT_EQ(m_layers->GetMeasureLayerName(wall->id), L"墙体");
        EXPECT_EQ(row->NameField()->TextValue, L"墙体") << "the field shows the name the category kept";
        // The row's record is a separate copy of the name from the field and the drawing, so all
        // three are compared.
        EXPECT_EQ(row->Record()->name, L"墙体");
    });
}

TEST_F(MeasureLayerMgeWndTest, SearchFollowsTheKeysAndShowsTheEmptyPanelWithoutHits) {
    m_layers->AddCustomMeasureLayer(L"AB测量", OdCmColor::fromACI(4));
    m_layers->AddCustomMeasureLayer(L"xAbx", OdCmColor::fromACI(5));
    m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(6));
    Run([&](CMeasureLayerMgeWnd* wnd) {
        // The default category and the three added above.
        EXPECT_EQ(wnd->List()->Count(), 4);
        Click(wnd, L"dpSearchMLayer");
        auto* edit = dynamic_cast<CXEdit*>(wnd->Control(L"edSearchMLayer"));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsVisible());
        ::SetFocus(edit->GetChildHwnd());
        td::TypeText(L"ab");
        td::PumpUntilIdle();
        EXPECT_EQ(Names(wnd->List()->Items()), (std::vector<std::wstring>{L"AB测量", L"xAbx"}));
        EXPECT_TRUE(wnd->Control(L"btnCancelSearch")->IsVisible());
        // No name contains this text, so the list panel gives way to the empty panel; both are
        // checked because they must change places together.
        td::TypeText(L"zz");
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->List()->Count(), 0);
        EXPECT_TRUE(wnd->Control(L"dpSearchEmpty")->IsVisible());
        EXPECT_FALSE(wnd->Control(L"dpList")->IsVisible());
        Click(wnd, L"btnCancelSearch");
        EXPECT_EQ(wnd->List()->Count(), 4);
        EXPECT_TRUE(wnd->Control(L"dpList")->IsVisible());
    });
}

// The three refusals each need their own state: one category holds a dimension, another is
// current, and the default must not be current, or it would get the message for the current one.
TEST_F(MeasureLayerMgeWndTest, DeleteChecksCurrentDefaultAndUseAndAnEmptyOneGoesAtOnce) {
    auto used = m_layers->AddCustomMeasureLayer(L"已用", OdCmColor::fromACI(3));
    auto empty = m_layers->AddCustomMeasureLayer(L"空的", OdCmColor::fromACI(4));
    auto current = m_layers->AddCustomMeasureLayer(L"当前", OdCmColor::fromACI(5));
    ASSERT_TRUE(used && empty && current);
    AddDimension(m_view->GetDatabase()->getModelSpaceId(), used->id);
    m_layers->SetCurrentMeasureLayer(current->id);
    Run([&](CMeasureLayerMgeWnd* wnd) {
        struct Case {
            OdDbObjectId id;
            std::wstring title;
        } cases[] = {
            {current->id, L"当前分类不能删除"},
            {m_layers->GetDefaultMeasureLayerId(), L"默认分类不能删除"},
            {used->id, L"此分类不能删除"},
        };
        for (const Case& c : cases) {
            // A new empty title for each case, so a box that fails to open cannot pass on the
            // title of the case before.
            std::wstring title;
            ExpectBox(&title);
            const int before = wnd->List()->Count();
            wnd->DeleteCategory(IndexOf(wnd, c.id));
            td::PumpUntilIdle();
            EXPECT_EQ(title, c.title);
            EXPECT_EQ(wnd->List()->Count(), before);
        }
        const int before = wnd->List()->Count();
        // No box is awaited here: an unused category that is neither current nor default is
        // deleted without a question.
        wnd->DeleteCategory(IndexOf(wnd, empty->id));
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->List()->Count(), before - 1);
        EXPECT_EQ(IndexOf(wnd, empty->id), -1);
    });
}

TEST_F(MeasureLayerMgeWndTest, HideAllClosesEveryEyeAndShowAllOpensThem) {
    m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    Run([&](CMeasureLayerMgeWnd* wnd) {
        wnd->List()->Relayout();
        Click(wnd, L"btnHideAllMLayer");
        std::vector<OdDbObjectId> ids;
        m_layers->GetMeasureLayerIds(ids);
        ASSERT_FALSE(ids.empty());
        // Looks at the layer data and not at the rows, so categories without a built row are
        // covered, the default one included.
        for (const OdDbObjectId& id : ids) {
            EXPECT_TRUE(m_layers->GetLayerData(id) && m_layers->GetLayerData(id)->isOff);
        }
        // Rows holds just the built rows, keyed by their index. Face 1 is the closed eye and face
        // 2, checked further down, the open one.
        for (const auto& [i, row] : wnd->List()->Rows()) {
            EXPECT_EQ(row->EyeButton()->Face, 1) << "row " << i;
            EXPECT_EQ(row->EyeButton()->GetToolTip(), L"关");
        }
        ASSERT_NE(COperateHintBox::Current(), nullptr);
        EXPECT_EQ(COperateHintBox::Current()->Text, L"全部隐藏成功");
        Click(wnd, L"btnShowAllMLayer");
        for (const auto& [i, row] : wnd->List()->Rows()) {
            EXPECT_EQ(row->EyeButton()->Face, 2) << "row " << i;
        }
    });
}

TEST_F(MeasureLayerMgeWndTest, MakingARowCurrentMovesTheMarkAndTheName) {
    auto wall = m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    Run([&](CMeasureLayerMgeWnd* wnd) {
        wnd->List()->Relayout();
        // Row 0 is the default category, which is current as long as no other has been chosen.
        CMLayerListItem* first = wnd->List()->BuiltRow(0);
        CMLayerListItem* row = wnd->List()->BuiltRow(IndexOf(wnd, wall->id));
        ASSERT_TRUE(first && row);
        EXPECT_TRUE(first->ShowsCurrentMark());
        row->MakeCurrent();
        td::PumpUntilIdle();
        EXPECT_TRUE(row->ShowsCurrentMark());
        EXPECT_FALSE(first->ShowsCurrentMark()) << "the mark left the previous row";
        EXPECT_EQ(dynamic_cast<CXStatic*>(wnd->Control(L"stCurMLayerName"))->GetText(), L"墙体");
    });
}

// Goes through the follow-up twice with the same colour, first declined and then accepted. One
// dimension lies in model space and one in a layout, so the accepted run has to count 2.
TEST_F(MeasureLayerMgeWndTest, RecolouringTheCurrentCategoryTakesItsColourAndTogetherReachesEveryLayout) {
    auto wall = m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(3));
    ASSERT_TRUE(wall);
    m_layers->SetCurrentMeasureLayer(wall->id);
    OdDbDatabasePtr db = m_view->GetDatabase();
    const OdDbObjectId inModel = AddDimension(db->getModelSpaceId(), wall->id);
    const OdDbObjectId inLayout = AddDimension(db->getPaperSpaceId(), wall->id);
    std::shared_ptr<CMeasureNormalParamMge> hub = m_view->GetMeasureParamMge();
    ASSERT_NE(hub, nullptr);
    std::vector<int> notices;
    // The callback writes to a local vector, so it must be unsubscribed before the test returns. A
    // failed check inside Run does not skip that, since it leaves only the body.
    hub->Subscribe(this, [&](int id) { notices.push_back(id); });
    Run([&](CMeasureLayerMgeWnd* wnd) {
        const int i = IndexOf(wnd, wall->id);
        // Declined: the colours of new measures still follow the current category.
        m_layers->SetLayerColor(wall->id, OdCmColor::fromACI(1));
        // The follow-up expects the colour to be changed already, so the test sets it both in the
        // layer and in the listed record before calling it.
        wnd->List()->Items()[std::size_t(i)]->color = OdCmColor::fromACI(1);
        // The answer is prepared first, because the question opens inside the call that follows.
        ClickInNextBox(L"btnCancel");
        wnd->OnCategoryColorChanged(i);
        td::PumpUntilIdle();
        EXPECT_EQ(notices, (std::vector<int>{kMNPMeasureLineColor, kMNPMeasureTextColor}));
        EXPECT_NE(OdDbEntity::cast(inModel.openObject().get())->colorIndex(), 1);
        // "一起修改": model space and the layout, both counted.
        ClickInNextBox(L"btnOK");
        // An earlier hint is removed so that the one read below can only come from this second
        // call.
        COperateHintBox::CloseCurrent();
        wnd->OnCategoryColorChanged(i);
        td::PumpUntilIdle();
        EXPECT_EQ(OdDbEntity::cast(inModel.openObject().get())->colorIndex(), 1);
        EXPECT_EQ(OdDbEntity::cast(inLayout.openObject().get())->colorIndex(), 1);
        ASSERT_NE(COperateHintBox::Current(), nullptr);
        EXPECT_EQ(COperateHintBox::Current()->Text, L"共[2]测量图形已修改为新颜色");
    });
    hub->Unsubscribe(this);
}

TEST_F(MeasureLayerMgeWndTest, ASmallStoredSizeIsReplacedAndEachResizeIsStored) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // Only the width is below the skin's 380, while the height is above its 414. Both are replaced
    // all the same: one side that is too small discards the whole stored size.
    config->measurelayerwndwidth = 300;
    config->measurelayerwndheight = 500;
    Run([&](CMeasureLayerMgeWnd* wnd) {
        RECT r{};
        GetWindowRect(wnd->m_hWnd, &r);
        EXPECT_EQ(r.right - r.left, 380) << "the skin's size";
        EXPECT_EQ(r.bottom - r.top, 414);
        EXPECT_EQ(config->measurelayerwndwidth, 380);
        EXPECT_EQ(config->measurelayerwndheight, 414);
        const int nameBefore = wnd->Control(L"dpLTName")->GetWidth();
        const int listBefore = wnd->ScrollFrame()->GetHeight();
        // SWP_NOMOVE makes the two zeros count for nothing. The window grows by 100 in both
        // directions, which is the difference expected below.
        SetWindowPos(wnd->m_hWnd, nullptr, 0, 0, 480, 514, SWP_NOMOVE | SWP_NOZORDER);
        td::PumpUntilIdle();
        EXPECT_EQ(config->measurelayerwndwidth, 480);
        EXPECT_EQ(config->measurelayerwndheight, 514);
        EXPECT_EQ(wnd->Control(L"dpLTName")->GetWidth(), nameBefore + 100) << "only the name column stretches";
        EXPECT_EQ(wnd->ScrollFrame()->GetHeight(), listBefore + 100);
    });
}

TEST_F(MeasureLayerMgeWndTest, OnlyTheVisibleRowsPlusOneAreBuilt) {
    // Forty categories and the default make 41 rows, more than the window can show at once.
    for (int i = 0; i < 40; ++i) {
        m_layers->AddCustomMeasureLayer(L"分类" + std::to_wstring(i + 1), OdCmColor::fromACI(3));
    }
    Run([&](CMeasureLayerMgeWnd* wnd) {
        wnd->List()->Relayout();
        const int rowHeight = wnd->List()->Layout().rowHeight;
        const int view = wnd->ScrollFrame()->GetHeight();
        // The visible height is divided by the row height and rounded up, and one row is added.
        // For example, a height of 300 with rows of 32 gives 331 / 32 = 10, so 11 rows.
        const int expected = (view + rowHeight - 1) / rowHeight + 1;
        EXPECT_EQ(int(wnd->List()->Rows().size()), expected);
        EXPECT_EQ(wnd->List()->Count(), 41);
        // At the end the last row is built and shows fully inside the visible area.
        wnd->ScrollFrame()->SetVScrollPos(INT_MAX);
        td::PumpUntilIdle();
        wnd->List()->Relayout();
        CMLayerListItem* last = wnd->List()->BuiltRow(40);
        ASSERT_NE(last, nullptr);
        // Not an exact match, because at the end there may be no further row below to build.
        EXPECT_LE(int(wnd->List()->Rows().size()), expected);
        // The row's rectangle is relative to the list, and the list's top moves up as it scrolls.
        // Their sum is the position in the visible area, from 0 to the viewport's height.
        const int bottom = last->GetRect().bottom + wnd->List()->GetRect().top;
        EXPECT_LE(bottom, wnd->ScrollFrame()->GetViewport()->GetHeight());
        EXPECT_GE(last->GetRect().top + wnd->List()->GetRect().top, 0);
    });
}

TEST_F(MeasureLayerMgeWndTest, GoldenPictures) {
    m_layers->AddCustomMeasureLayer(L"墙体", OdCmColor::fromACI(1));
    m_layers->AddCustomMeasureLayer(L"门窗", OdCmColor::fromACI(5));
    const std::filesystem::path golden = std::filesystem::path(NP_SOURCE_DIR) / "viewer/panels/tests/golden";
    for (int scale : {100, 150}) {
        SetScale(scale);
        // A width of 0 is too small to be kept, so the window opens at the skin's size for this
        // scale and not at the size stored by the round before.
        CPVConfigMgr::GetInstance()->measurelayerwndwidth = 0;
        Run([&](CMeasureLayerMgeWnd* wnd) {
            td::PumpUntilIdle();
            const std::string name = "measurelayermgewnd_" + std::to_string(scale);
            np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd, golden / (name + ".png"), name);
            // The second picture shows the row at index 1 with its name being edited.
            wnd->List()->BeginRename(1);
            td::PumpUntilIdle();
            const std::string renaming = "measurelayermgewnd_renaming_" + std::to_string(scale);
            np::ui::testing::ExpectWindowGoldenPicture(wnd->m_hWnd, golden / (renaming + ".png"), renaming);
        });
    }
}

// The default category fits two refusals at once here; the check for the current category comes
// first and decides the message.
TEST_F(MeasureLayerMgeWndTest, TheCurrentDefaultCategoryGivesTheCurrentCategoryMessage) {
    Run([&](CMeasureLayerMgeWnd* wnd) {
        ASSERT_EQ(m_layers->GetCurrentMeasureLayerId(), m_layers->GetDefaultMeasureLayerId());
        std::wstring title;
        ExpectBox(&title);
        wnd->DeleteCategory(IndexOf(wnd, m_layers->GetDefaultMeasureLayerId()));
        td::PumpUntilIdle();
        EXPECT_EQ(title, L"当前分类不能删除");
        EXPECT_EQ(wnd->List()->Count(), 1);
    });
}

TEST_F(MeasureLayerMgeWndTest, ASearchTextChangedOnlyInCaseDoesNotSearchAgain) {
    m_layers->AddCustomMeasureLayer(L"AB测量", OdCmColor::fromACI(4));
    Run([&](CMeasureLayerMgeWnd* wnd) {
        Click(wnd, L"dpSearchMLayer");
        auto* edit = dynamic_cast<CXEdit*>(wnd->Control(L"edSearchMLayer"));
        ASSERT_NE(edit, nullptr);
        ::SetFocus(edit->GetChildHwnd());
        td::TypeText(L"ab");
        td::PumpUntilIdle();
        ASSERT_EQ(wnd->List()->Count(), 1);
        // A list changed behind the search's back stays as it is when only the case of the text changes.
        wnd->List()->Clear();
        edit->SetText(L"AB");
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->List()->Count(), 0) << "no new search ran";
        // Differs from the last text by more than case, so the search runs, and "A" finds the one
        // category again.
        edit->SetText(L"A");
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->List()->Count(), 1) << "another text searches again";
    });
}
