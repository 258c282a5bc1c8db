// The measure tools driven through the editor as the view drives them, and the drawing-wide measure
// operations on a drawing with measure objects in model space, a layout and a block definition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "measure/CustomEntityType.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/MeasureClasses.h"
#include "measure/MeasureDimensions.h"
#include "measure/MeasureLengthDragger.h"
#include "measure/MeasureRadiusDragger.h"
#include "platform/core/Process.h"
#include "platform/win/TestDisplay.h"
#include "view/MeasureHooks.h"
#include "view/MeasureNormalParamMge.h"
#include "measure/tests/MeasureTestSupport.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;
using namespace measure_test;

// Drives the measure tools click by click and checks the dimensions they leave in the database,
// then runs the drawing-wide operations (delete, apply settings, colour) on a drawing that mixes
// measure objects with ordinary ones. The fixture's objects are spread over model space, paper
// space and a block definition, so each operation shows both what it reaches and what it leaves
// alone. Several tests follow a change with a single undo() to show that it forms one step. Class
// registration is shared by the whole process, so a test that removes the classes has to put them
// back.
TEST(MeasureClassesTest, ASecondRegistrationStopsWith314AndRemovingAMissingClassWith255) {
    RegisterOnce();
    OdRxClass* cls = odrxGetClass(L"CMeasureLengthDragger");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->myParent()->name(), OdString(L"CDimensionDraggerBase"));
    EXPECT_EQ(cls->myParent()->myParent()->name(), OdString(L"CQZDraggerBase"));
    try {
        // RegisterOnce has already registered the classes in this process, so this call is the
        // second one whatever order the tests run in.
        RegisterMeasureClasses();
        ADD_FAILURE() << "a second registration must throw";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), 314);
    }
    UnregisterMeasureClasses();
    EXPECT_FALSE(odrxIsClassRegistered(L"CMeasureLengthDragger"));
    try {
        UnregisterMeasureClasses();
        ADD_FAILURE() << "removing a missing class must throw";
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), 255);
    }
    // RegisterOnce runs its registration a single time per process and would not repair the
    // removal. Without this call, later tests in the same process would find no measure classes.
    RegisterMeasureClasses();
    EXPECT_TRUE(odrxIsClassRegistered(L"CMeasureLengthDragger"));
}

TEST_F(MeasureToolsTest, TwoPointsAndThePlaceMakeOneDimensionOnTheMeasureLayerInOneUndoStep) {
    m_editor->StartTool(102);
    ASSERT_TRUE(Tool());
    EXPECT_EQ(Tool()->GetPrompt(), L"测量长度：点击左键指定或输入第一点，Esc退出");
    Click(50, 60);
    // After the first click the tool is in its end-point state; the second click brings the
    // preview, and the third places the dimension and returns the tool to its first state.
    ASSERT_TRUE(Tool()->GetEndInput()) << "the second point follows the cursor with its band";
    Move(250, 60);
    Click(250, 60);
    ASSERT_TRUE(Tool()->GetPreview());
    EXPECT_TRUE(Tool()->GetPreview()->IsPreviewShown());
    EXPECT_GE(Tool()->GetPreview()->PreviewEntityCount(), 3u) << "lines, arrowheads and the text";
    EXPECT_FALSE(Tool()->GetPreview()->IsShown())
        << "the picture is shown, not the dimension that cannot draw itself";
    EXPECT_TRUE(Dimensions(ModelSpace()).empty()) << "nothing reaches the drawing while placing";
    Move(150, 120);
    Click(150, 120);
    const auto dims = Dimensions(ModelSpace());
    ASSERT_EQ(dims.size(), 1u);
    const OdGePoint3d a = WorldAt(50, 60), b = WorldAt(250, 60);
    EXPECT_TRUE(dims[0]->fieldPoint(OdDbAlignedDimension::kXLine1Point).isEqualTo(a, OdGeTol(1e-6)));
    EXPECT_TRUE(dims[0]->fieldPoint(OdDbAlignedDimension::kXLine2Point).isEqualTo(b, OdGeTol(1e-6)));
    EXPECT_NEAR(dims[0]->measurement(), a.distanceTo(b), 1e-6);
    // The dimension line passes through the placing click, parallel to the measured points.
    const OdGePoint3d line = dims[0]->fieldPoint(OdDbAlignedDimension::kDefPoint);
    // The definition point lies on the dimension line at the second measured point's extension
    // line. With points at pixels (50, 60) and (250, 60) and the placing click at (150, 120), it
    // takes x from pixel 250 and y from pixel 120; the click's own x of 150 plays no part.
    EXPECT_NEAR(line.x, b.x, 1e-6);
    EXPECT_NEAR(line.y, WorldAt(150, 120).y, 1e-6);
    EXPECT_EQ(dims[0]->layerId(), m_measureLayer);
    EXPECT_FALSE(dims[0]->dimBlockId().isNull()) << "the picture is made on creation";
    EXPECT_TRUE(IsMeasureObject(dims[0].get()));
    EXPECT_TRUE(Tool()->GetFirstInput()) << "the tool waits for the next measurement";
    m_view.database->undo();
    EXPECT_TRUE(Dimensions(ModelSpace()).empty()) << "one undo step";
}

TEST_F(MeasureToolsTest, TheHubsSettingsBecomeTheDimensionsOverrides) {
    std::shared_ptr<CMeasureNormalParamMge> hub = m_view.hub;
    ASSERT_TRUE(hub);
    ASSERT_GT(hub->GetMeasureTextSize(), 0.0f);
    ASSERT_GT(hub->GetMeasureArrowSize(), 0.0f);
    m_editor->StartTool(102);
    Click(40, 40);
    Click(240, 40);
    Click(140, 90);
    const auto dims = Dimensions(ModelSpace());
    ASSERT_EQ(dims.size(), 1u);
    // The effective style is the dimension style with this dimension's own overrides laid over it,
    // so these checks read what the dimension is drawn with.
    OdDbDimStyleTableRecordPtr style = dims[0]->effectiveStyle();
    EXPECT_EQ(style->dimdec(), hub->GetPrecision());
    EXPECT_NEAR(style->dimtxt(), hub->GetMeasureTextSize(), 1e-6);
    EXPECT_NEAR(style->dimasz(), hub->GetMeasureArrowSize(), 1e-6);
    EXPECT_NEAR(style->dimlfac(), hub->GetScaleRatio(), 1e-12);
}

TEST_F(MeasureToolsTest, RightClickOrTheSamePointTwiceMeasuresNothing) {
    m_editor->StartTool(102);
    Click(50, 60);
    Click(250, 60);
    // Both points are set and the dimension is being placed at this moment; the right click drops
    // it and returns the tool to its first point without leaving it.
    RightClick();
    ASSERT_TRUE(Tool());
    EXPECT_FALSE(Tool()->GetPreview());
    EXPECT_TRUE(Tool()->GetFirstInput());
    // The same pixel twice gives a length of zero. The tool refuses it at the second click, before
    // any preview exists, and waits for a first point again.
    Click(80, 80);
    Click(80, 80);
    EXPECT_FALSE(Tool()->GetPreview());
    EXPECT_TRUE(Tool()->GetFirstInput());
    EXPECT_TRUE(Dimensions(ModelSpace()).empty());
}

namespace {

// A dimension on layer, appended to the block.
OdDbObjectId AddDimension(const OdDbObjectId& blockId, const OdDbObjectId& layer, double length) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.safeOpenObject(OdDb::kForWrite).get());
    OdDbAlignedDimensionPtr d = OdDbAlignedDimension::createObject();
    // The defaults are applied before the layer because they set the layer too; in the reverse
    // order the caller's layer would be lost.
    d->setDatabaseDefaults(block->database());
    d->setDimensionStyle(block->database()->getDIMSTYLE());
    d->setLayer(layer);
    d->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, 0, 0});
    d->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {length, 0, 0});
    d->setFieldPoint(OdDbAlignedDimension::kDefPoint, {length, 5, 0});
    return block->appendOdDbEntity(d.get());
}

// Reads the size with overrides applied, so a changed value shows that an operation wrote to this
// dimension and an unchanged one that it did not, or that it was undone.
double TextSize(const OdDbObjectId& id) {
    return OdDbDimension::cast(id.openObject().get())->effectiveStyle()->dimtxt();
}

}  // namespace

// Model space: a measure dimension, a plain dimension on layer 0, a line on the measure layer and a
// block reference carrying an area record; the paper space: a measure dimension; a block definition
// inserted in model space: a dimension.
class MeasureDrawingTest : public MeasureToolsTest {
protected:
    void SetUp() override {
        MeasureToolsTest::SetUp();
        OdDbDatabase* db = m_view.database.get();
        m_msDim = AddDimension(ModelSpace(), m_measureLayer, 10);
        m_plainDim = AddDimension(ModelSpace(), db->getLayerZeroId(), 20);
        m_psDim = AddDimension(db->getPaperSpaceId(), m_measureLayer, 30);
        {
            // The inner scope lets go of the block record before AddDimension and the code below
            // open blocks for writing again.
            OdDbBlockTableRecordPtr ms =
                OdDbBlockTableRecord::cast(ModelSpace().safeOpenObject(OdDb::kForWrite).get());
            OdDbLinePtr line = OdDbLine::createObject();
            line->setDatabaseDefaults(db);
            line->setLayer(m_measureLayer);
            m_line = ms->appendOdDbEntity(line.get());
        }
        OdDbSymbolTablePtr blocks =
            OdDbSymbolTable::cast(db->getBlockTableId().safeOpenObject(OdDb::kForWrite).get());
        OdDbBlockTableRecordPtr def = OdDbBlockTableRecord::createObject();
        def->setName(L"PLAIN_BLOCK");
        const OdDbObjectId defId = blocks->add(def.get());
        // This dimension lives in the definition, not in a layout, so an operation that walks
        // layouts alone does not meet it.
        m_blockDim = AddDimension(defId, db->getLayerZeroId(), 40);
        OdDbBlockTableRecordPtr area = OdDbBlockTableRecord::createObject();
        area->setName(L"CMeasureAreaDragger_0F3A");
        const OdDbObjectId areaId = blocks->add(area.get());
        // Extended data starts with the name of the application that owns it, and the values
        // follow. Here the name heads the list and the area record, as JSON text, is chained
        // behind it.
        OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"QZPLANORA"));
        head->setNext(
            OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(CCEMeasureAreaType(40, 100).ToJsonText())));
        // The record goes on the block definition, not on the reference that inserts it, so code
        // that looks at the reference has to follow it to its definition.
        odThrowIfFailed(
            OdDbBlockTableRecord::cast(areaId.safeOpenObject(OdDb::kForWrite).get())->setXData(head.get()));
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(ModelSpace().safeOpenObject(OdDb::kForWrite).get());
        for (const OdDbObjectId& b : {defId, areaId}) {
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            // The references keep the default layer and are not moved to the measure layer. The
            // colouring test counts on this when it finds the area reference on layer 0.
            ref->setDatabaseDefaults(db);
            ref->setBlockTableRecord(b);
            (b == defId ? m_plainRef : m_areaRef) = ms->appendOdDbEntity(ref.get());
        }
    }
    // Passing true lets an erased object be opened; an ordinary open would not return it, and
    // there would be nothing to ask.
    bool Erased(const OdDbObjectId& id) const { return id.openObject(OdDb::kForRead, true)->isErased(); }

    OdDbObjectId m_msDim, m_plainDim, m_psDim, m_line, m_blockDim, m_plainRef, m_areaRef;
};

TEST_F(MeasureDrawingTest, DeletingAllMeasureObjectsIsOneUndoStepAcrossLayouts) {
    // The next call reaches the delete operation through the view's hooks, so they have to be
    // installed first.
    InstallMeasureHooks();
    // The three are the measure dimensions of model space and paper space and the area reference.
    // The last counts although it is not on the measure layer.
    EXPECT_EQ(CallDeleteAllMeasureDimensions(m_view.database.get(), &m_view), 3);
    EXPECT_TRUE(Erased(m_msDim));
    EXPECT_TRUE(Erased(m_psDim));
    EXPECT_TRUE(Erased(m_areaRef));
    EXPECT_FALSE(Erased(m_plainDim)) << "a dimension off the measure layers is the drawing's own";
    EXPECT_FALSE(Erased(m_line)) << "only measure objects go";
    EXPECT_FALSE(Erased(m_plainRef));
    EXPECT_FALSE(Erased(m_blockDim));
    m_view.database->undo();
    for (const OdDbObjectId& id : {m_msDim, m_psDim, m_areaRef}) {
        EXPECT_FALSE(Erased(id)) << "one undo restores them all";
    }
    // Without a database there is nothing to delete, and the answer is a count of zero.
    EXPECT_EQ(DeleteAllMeasureDimensions(nullptr, nullptr), 0);
}

TEST_F(MeasureDrawingTest, SettingsReachEveryDimensionInOneUndoStep) {
    ASSERT_GT(m_view.hub->GetMeasureTextSize(), 0.0f);
    const double before = TextSize(m_msDim);
    // If the style already had the hub's size, the checks below would pass even when nothing was
    // written.
    ASSERT_NE(before, double(m_view.hub->GetMeasureTextSize()));
    ApplySettingsToAllMeasureDimensions(m_view.database.get(), m_view.hub, &m_view);
    // Unlike deletion, the settings also go to the plain dimension on layer 0 and to the one
    // inside the block definition.
    for (const OdDbObjectId& id : {m_msDim, m_plainDim, m_psDim, m_blockDim}) {
        EXPECT_NEAR(TextSize(id), m_view.hub->GetMeasureTextSize(), 1e-6);
    }
    m_view.database->undo();
    for (const OdDbObjectId& id : {m_msDim, m_plainDim, m_psDim, m_blockDim}) {
        EXPECT_EQ(TextSize(id), before);
    }
}

TEST_F(MeasureDrawingTest, AKitErrorChangesNoDimension) {
    const double before = TextSize(m_msDim);
    // Without the application every override write is refused by the kit.
    OdDbObjectId acad = m_view.database->symbolIdByName(OdDbField::kRegAppTable, L"ACAD");
    ASSERT_FALSE(acad.isNull());
    odThrowIfFailed(acad.safeOpenObject(OdDb::kForWrite)->erase());
    ApplySettingsToAllMeasureDimensions(m_view.database.get(), m_view.hub, &m_view);
    for (const OdDbObjectId& id : {m_msDim, m_plainDim, m_psDim, m_blockDim}) {
        EXPECT_EQ(TextSize(id), before);
        // Dimension overrides are stored as extended data under ACAD. Its absence shows that no
        // part of an override list was left behind, which the text size alone would not tell.
        EXPECT_FALSE(OdDbObjectPtr(id.openObject())->xData(L"ACAD"));
    }
}

namespace {

// Refuses the second dimension the change opens for writing, after the first one was written.
class CRefuseSecondDimension : public OdDbDatabaseReactor {
public:
    void objectOpenedForModify(const OdDbDatabase*, const OdDbObject* object) override {
        // The counter moves only for dimensions, because the cast is tested first. It throws at
        // exactly 2, so any later opening, such as one made while changes are taken back, goes
        // through. It counts openings, not distinct dimensions.
        if (OdDbDimension::cast(object) && ++m_dimensions == 2) {
            throw OdError(eNotApplicable);
        }
    }
    int m_dimensions = 0;
};

}  // namespace

TEST_F(MeasureDrawingTest, AKitErrorMidwayIsAnsweredAndLeavesEveryDimensionAsItWas) {
    const double before = TextSize(m_msDim);
    ASSERT_NE(before, double(m_view.hub->GetMeasureTextSize()));
    OdSmartPtr<CRefuseSecondDimension> refuse(new CRefuseSecondDimension());
    m_view.database->addReactor(refuse.get());
    const bool ok = ApplySettingsToAllMeasureDimensions(m_view.database.get(), m_view.hub, &m_view);
    // The reactor comes off before the checks, so the repeated change below runs without it.
    m_view.database->removeReactor(refuse.get());
    EXPECT_FALSE(ok);
    EXPECT_GE(refuse->m_dimensions, 2) << "the first dimension was written before the error";
    for (const OdDbObjectId& id : {m_msDim, m_plainDim, m_psDim, m_blockDim}) {
        EXPECT_EQ(TextSize(id), before);
    }
    EXPECT_TRUE(ApplySettingsToAllMeasureDimensions(m_view.database.get(), m_view.hub, &m_view))
        << "without the error the same change succeeds";
    EXPECT_NEAR(TextSize(m_psDim), m_view.hub->GetMeasureTextSize(), 1e-6);
    // A missing database is answered with false, the same answer as a kit error.
    EXPECT_FALSE(ApplySettingsToAllMeasureDimensions(nullptr, m_view.hub, &m_view));
}

TEST_F(MeasureDrawingTest, AnIndependentReaderFindsTheMeasurementAndTheRecordInTheSavedDrawing) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with ezdxf is needed";
    }
    odKitInitialize();
    // The measure objects of the fixture leave the measure layer to the one the tool makes.
    DeleteAllMeasureDimensions(m_view.database.get(), nullptr);
    m_editor->StartTool(102);
    Click(60, 70);
    Click(310, 215);
    Click(100, 260);
    const OdGePoint3d a = WorldAt(60, 70), b = WorldAt(310, 215);
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running side by side from writing to the
    // same file.
    const fs::path dxf =
        fs::temp_directory_path() / ("measure_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    ASSERT_EQ(m_view.database->writeFile(OdString(dxf.wstring()), OdDb::kDxf, OdDb::vAC32), eOk);
    char points[200];
    // Seventeen significant digits are enough for a double to be read back exactly, so the script
    // compares against the very points clicked. A number takes at most 24 characters this way, so
    // four with three commas and the end mark need 100 of the 200 bytes.
    std::snprintf(points, sizeof points, "%.17g,%.17g,%.17g,%.17g", a.x, a.y, b.x, b.y);
    const std::string layer =
        OdDbSymbolTableRecord::cast(m_measureLayer.openObject().get())->getName().toUtf8();
    // The last three arguments repeat the block name and the two area values that SetUp stored.
    // The deletion above took the area reference, but the record sits on the block definition.
    const std::string command = "/usr/bin/python3 '" + std::string(NP_SOURCE_DIR) +
                                "/measure/tests/check_measure_dxf.py' '" + dxf.string() + "' '" + layer +
                                "' '" + points + "' CMeasureAreaDragger_0F3A 40 100";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(dxf);
}

TEST_F(MeasureDrawingTest, ColouringACategoryReachesEveryLayoutInOneUndoStep) {
    OdDbDatabase* db = m_view.database.get();
    const int msBefore = OdDbEntity::cast(m_msDim.openObject().get())->colorIndex();
    const int psBefore = OdDbEntity::cast(m_psDim.openObject().get())->colorIndex();
    // Colour 6 must be new to both dimensions; otherwise neither the change nor the undo could be
    // seen.
    ASSERT_NE(msBefore, 6);
    ASSERT_NE(psBefore, 6);
    EXPECT_EQ(SetMeasureDimensionsColor(db, m_measureLayer, OdCmColor::fromACI(6)), 2);
    EXPECT_EQ(OdDbEntity::cast(m_msDim.openObject().get())->colorIndex(), 6);
    EXPECT_EQ(OdDbEntity::cast(m_psDim.openObject().get())->colorIndex(), 6);
    db->undo();
    EXPECT_EQ(OdDbEntity::cast(m_msDim.openObject().get())->colorIndex(), msBefore) << "one undo takes both back";
    EXPECT_EQ(OdDbEntity::cast(m_psDim.openObject().get())->colorIndex(), psBefore);
}

TEST_F(MeasureDrawingTest, ColouringTheMeasureLayersObjectsAnswersTheCount) {
    OdDbDatabase* db = m_view.database.get();
    EXPECT_EQ(SetMeasureDimensionsColor(db, m_measureLayer, OdCmColor::fromACI(1)), 2)
        << "the dimensions of model space and of the layout: the line stays";
    OdDbDimensionPtr d = OdDbDimension::cast(m_msDim.openObject().get());
    EXPECT_EQ(d->colorIndex(), 1);
    OdDbDimStyleTableRecordPtr style = d->effectiveStyle();
    // The dimension line, extension lines and text each have a colour variable of their own, so
    // the colour has to be written to all three as well as to the entity.
    EXPECT_EQ(style->fieldInt(OdDbDimStyleTableRecord::kDIMCLRD), 1);
    EXPECT_EQ(style->fieldInt(OdDbDimStyleTableRecord::kDIMCLRE), 1);
    EXPECT_EQ(style->fieldInt(OdDbDimStyleTableRecord::kDIMCLRT), 1);
    EXPECT_EQ(OdDbEntity::cast(m_psDim.openObject().get())->colorIndex(), 1) << "the layout's measure too";
    EXPECT_EQ(OdDbDimension::cast(m_psDim.openObject().get())->effectiveStyle()->fieldInt(
                  OdDbDimStyleTableRecord::kDIMCLRT),
              1);
    EXPECT_NE(OdDbEntity::cast(m_line.openObject().get())->colorIndex(), 1);
    // Earlier overrides of other variables are kept.
    ApplySettingsToAllMeasureDimensions(db, m_view.hub, nullptr);
    // Recolouring has to merge with the overrides already present. If it replaced the whole list,
    // the text size applied just before would fall back to the style's value.
    EXPECT_EQ(SetMeasureDimensionsColor(db, m_measureLayer, OdCmColor::fromACI(5)), 2);
    style = OdDbDimension::cast(m_msDim.openObject().get())->effectiveStyle();
    EXPECT_EQ(style->fieldInt(OdDbDimStyleTableRecord::kDIMCLRT), 5);
    EXPECT_NEAR(style->dimtxt(), m_view.hub->GetMeasureTextSize(), 1e-6);
    EXPECT_EQ(SetMeasureDimensionsColor(db, db->getLayerZeroId(), OdCmColor::fromACI(2)), 1)
        << "on layer 0 the area block reference counts, the plain dimension and block reference do not";
    EXPECT_NE(OdDbEntity::cast(m_plainDim.openObject().get())->colorIndex(), 2);
    // A null layer id matches no object, so the count is 0; failure has its own answer, -1, below.
    EXPECT_EQ(SetMeasureDimensionsColor(db, OdDbObjectId(), OdCmColor::fromACI(2)), 0);
    OdDbEntityPtr ref = OdDbEntity::cast(m_areaRef.safeOpenObject(OdDb::kForWrite).get());
    ref->setLayer(m_measureLayer);
    // The reference is let go here so that this test no longer holds it open for writing when the
    // next call changes it. With the area reference now on the measure layer, the count rises from
    // 2 to 3.
    ref.release();
    EXPECT_EQ(SetMeasureDimensionsColor(db, m_measureLayer, OdCmColor::fromACI(3)), 3);
    OdDbObjectId acad = db->symbolIdByName(OdDbField::kRegAppTable, L"ACAD");
    odThrowIfFailed(acad.safeOpenObject(OdDb::kForWrite)->erase());
    EXPECT_EQ(SetMeasureDimensionsColor(db, m_measureLayer, OdCmColor::fromACI(4)), -1);
    // A block reference needs no ACAD overrides and could have been coloured by itself. It keeps
    // colour 3 because the operation is all or nothing.
    EXPECT_EQ(OdDbEntity::cast(m_areaRef.openObject().get())->colorIndex(), 3) << "nothing changed";
    EXPECT_EQ(OdDbEntity::cast(m_psDim.openObject().get())->colorIndex(), 3) << "in the layout neither";
}

TEST_F(MeasureToolsTest, TheAngleMeasureTakesTheVertexAndOnePointOnEachArm) {
    m_editor->StartTool(105);
    auto* tool = dynamic_cast<CMeasureAngularDragger*>(m_editor->GetActiveDragger());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetPrompt(), L"测量角度：点击左键指定或输入角的顶点，Esc退出");
    // Both arms on one line measure nothing: the tool starts over.
    Click(100, 150);
    Click(300, 150);
    Click(20, 150);
    EXPECT_FALSE(tool->GetPreview());
    EXPECT_TRUE(tool->GetFirstInput());
    Click(100, 150);
    Click(300, 150);
    EXPECT_EQ(tool->GetPrompt(), L"测量角度：点击左键指定第二条边上的点，右键取消，Esc退出");
    Click(100, 40);
    ASSERT_TRUE(tool->GetPreview());
    Click(160, 100);
    std::vector<OdDb3PointAngularDimensionPtr> dims;
    for (const OdDbObjectId& id : Ids(ModelSpace())) {
        if (auto d = OdDb3PointAngularDimension::cast(id.openObject().get())) {
            dims.push_back(d);
        }
    }
    ASSERT_EQ(dims.size(), 1u);
    // The arms run 200 pixels along x and 110 along y from the vertex, so the expected angle is a
    // right one. It is compared in radians, about 1.5708.
    const OdGeVector3d a = WorldAt(300, 150) - WorldAt(100, 150), b = WorldAt(100, 40) - WorldAt(100, 150);
    EXPECT_NEAR(dims[0]->computedMeasurement(), a.angleTo(b), 1e-9);
    EXPECT_NEAR(dims[0]->measurement(), a.angleTo(b), 1e-9);
    EXPECT_EQ(dims[0]->layerId(), m_measureLayer);
    // Angular dimensions take their number of decimals from DIMADEC, not from DIMDEC, which the
    // length test checks.
    EXPECT_EQ(dims[0]->effectiveStyle()->fieldInt(OdDbDimStyleTableRecord::kDIMADEC),
              m_view.hub->GetPrecision());
    EXPECT_TRUE(dims[0]
                    ->fieldPoint(OdDb3PointAngularDimension::kDefPoint)
                    .isEqualTo(WorldAt(160, 100), OdGeTol(1e-6)));
}

TEST_F(MeasureToolsTest, TheRadiusMeasurePicksTheCircleUnderTheClick) {
    const OdGePoint3d centre = WorldAt(200, 150);
    // The radius is the world distance covered by 60 pixels, from 200 to 260 on the same row.
    const double radius = centre.distanceTo(WorldAt(260, 150));
    {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(ModelSpace().safeOpenObject(OdDb::kForWrite).get());
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setDatabaseDefaults(m_view.database.get());
        circle->setCenter(centre);
        circle->setRadius(radius);
        ms->appendOdDbEntity(circle.get());
    }
    m_editor->StartTool(103);
    auto* tool = dynamic_cast<CMeasureRadiusDragger*>(m_editor->GetActiveDragger());
    ASSERT_TRUE(tool);
    // This point is 30 pixels from the centre, halfway to the curve, so it is far outside the pick
    // distance although it lies within the circle.
    Click(230, 150);
    EXPECT_FALSE(tool->GetPreview()) << "a click inside, off the curve, picks nothing";
    // This point is about 61.01 pixels from the centre, roughly one pixel outside the curve: near
    // enough to be picked without being exactly on it.
    Click(261, 151);
    ASSERT_TRUE(tool->GetPreview());
    Click(200, 60);
    std::vector<OdDbRadialDimensionPtr> dims;
    for (const OdDbObjectId& id : Ids(ModelSpace())) {
        if (auto d = OdDbRadialDimension::cast(id.openObject().get())) {
            dims.push_back(d);
        }
    }
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0]->measurement(), radius, 1e-9);
    const OdGePoint3d chord = dims[0]->fieldPoint(OdDbRadialDimension::kChordPoint);
    EXPECT_NEAR(chord.distanceTo(centre), radius, 1e-9);
    // The placing click (200, 60) is straight above the centre (200, 150), so the chord point is
    // where that direction meets the circle, at pixel (200, 90), and shares the centre's x.
    EXPECT_NEAR(chord.x, centre.x, 1e-9) << "toward the placing click";
    EXPECT_EQ(dims[0]->layerId(), m_measureLayer);
}
