// The sample sheet's plan viewport exploded into paper space, as a layout becomes a drawing of its own:
// the dimension keeps its picture at the sheet's scale (and its figure, were the picture made again)
// and the title block its attribute, in memory and after the entities are copied into a new drawing
// that is written as DWG or DXF and read back (our reader, and ezdxf on our DXF).
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Process.h"

#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace {

// The sheet's plan viewport shows the model at 1:100 with the model point (6000, 2200) at the sheet
// point (210, 158.5): the 12 m wall runs from x 150 to 270 on the sheet, its dimension line 12 mm below.
constexpr double kSheetLeft = 150, kSheetRight = 270, kDimLineY = 123.25;
const OdGePoint3d kTitleAttributeOnSheet(232, 112, 0);
const OdGePoint3d kTitleAttributeInModel(8200, -2450, 0);

OdDbDatabasePtr readDwg(const std::vector<std::uint8_t>& bytes) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    EXPECT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
    return db;
}

OdDbDatabasePtr readSample() {
    std::ifstream f(NP_SAMPLES_DIR "/office_plan.dwg", std::ios::binary);
    return readDwg(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {}));
}

template <class T>
OdSmartPtr<T> firstOf(const OdDbObjectId& blockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    for (const OdDbObjectId& id : block->entityIds()) {
        if (OdSmartPtr<T> e = T::cast(id.openObject()); e && !e->isErased())
            return e;
    }
    return OdSmartPtr<T>();
}

// The dimension and the title block of the sheet as every drawer sees them: the dimension's block taken
// as world coordinates, the reference's attributes where they stand.
void expectSheetPicture(const OdDbObjectId& blockId, const char* where) {
    SCOPED_TRACE(where);
    OdDbDimensionPtr dim = firstOf<OdDbDimension>(blockId);
    ASSERT_FALSE(dim.isNull());
    EXPECT_EQ(dim->measurementText(), OdString(L"12000")) << "what a picture made again would read";
    EXPECT_TRUE(dim->dimBlockTransform().isEqualTo(OdGeMatrix3d())) << "the picture is in place";
    OdDbBlockTableRecordPtr picture = OdDbBlockTableRecord::cast(dim->dimBlockId().openObject());
    ASSERT_FALSE(picture.isNull());
    OdGeExtents3d box;
    std::wstring figure;
    double figureHeight = 0;
    for (const OdDbObjectId& id : picture->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
        OdGeExtents3d one;
        if (e && e->getGeomExtents(one) == eOk && one.isValidExtents())
            box.addExt(one);
        if (OdDbMTextPtr m = OdDbMText::cast(e)) {
            figure = m->contents().c_str();
            figureHeight = m->textHeight();
        } else if (OdDbTextPtr t = OdDbText::cast(e)) {
            figure = t->textString().c_str();
            figureHeight = t->height();
        }
    }
    ASSERT_TRUE(box.isValidExtents());
    EXPECT_NEAR(box.minPoint().x, kSheetLeft, 0.5);
    EXPECT_NEAR(box.maxPoint().x, kSheetRight, 0.5);
    EXPECT_GT(box.minPoint().y, kDimLineY - 5);
    EXPECT_LT(box.maxPoint().y, kDimLineY + 15);
    EXPECT_NE(figure.find(L"12000"), std::wstring::npos) << "the plan's length, as the model showed it";
    EXPECT_NEAR(figureHeight, 2.5, 0.01) << "the model's 250 mm figure at 1:100";

    OdDbBlockReferencePtr title = firstOf<OdDbBlockReference>(blockId);
    ASSERT_FALSE(title.isNull());
    ASSERT_EQ(title->attributeIds().size(), 1u);
    OdDbAttributePtr name = OdDbAttribute::cast(title->attributeIds()[0].openObject());
    ASSERT_FALSE(name.isNull());
    EXPECT_EQ(name->textString(), OdString(L"办公室平面图"));
    EXPECT_TRUE(name->position().isEqualTo(kTitleAttributeOnSheet, OdGeTol(1e-6)));
    EXPECT_NEAR(name->height(), 3, 1e-9);
    EXPECT_EQ(name->ownerId(), title->objectId());
}

// Explodes the plan viewport into the sheet, empties the model as the layout's drawing is made, and
// copies the sheet's entities one by one into the model of a new drawing.
OdDbDatabasePtr sheetAsModel(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr paper = OdDbBlockTableRecord::cast(db->getPaperSpaceId().openObject(OdDb::kForWrite));
    OdDbLayoutPtr layout = OdDbLayout::cast(paper->getLayoutId().openObject());
    const OdDbObjectIdArray viewports = layout->getViewportArray();
    EXPECT_EQ(viewports.size(), 2u);
    OdDbViewportPtr plan = OdDbViewport::cast(viewports.at(1).openObject(OdDb::kForWrite));
    EXPECT_EQ(plan->explodeToBlock(paper.get()), eOk);

    // The model's own title block is untouched by the copy the sheet received.
    OdDbBlockReferencePtr original = firstOf<OdDbBlockReference>(db->getModelSpaceId());
    OdDbAttributePtr originalName = OdDbAttribute::cast(original->attributeIds().at(0).openObject());
    EXPECT_TRUE(originalName->position().isEqualTo(kTitleAttributeInModel, OdGeTol(1e-6)));
    expectSheetPicture(db->getPaperSpaceId(), "in the sheet after the explode");

    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const OdDbObjectId& id : OdDbObjectIdArray(model->entityIds())) {
        if (OdDbObjectPtr e = id.openObject(OdDb::kForWrite))
            e->erase();
    }
    OdDbDatabasePtr target = odDbCreateDatabase(true, OdDb::kMetric);
    for (const OdDbObjectId& id : paper->entityIds()) {
        if (id.isErased() || OdDbViewport::cast(id.openObject()))
            continue;
        OdDbIdMapping mapping;
        db->wblockCloneObjects(OdDbObjectIdArray{id}, target->getModelSpaceId(), mapping, OdDb::kDrcReplace,
                               false);
    }
    return target;
}

TEST(ViewportExplodeFiling, TheSheetsDimensionAndTitleBlockSurviveTheCopyAndBothFormats) {
    odDbInitializeClasses();
    OdDbDatabasePtr db = readSample();
    OdDbDatabasePtr target = sheetAsModel(db.get());
    expectSheetPicture(target->getModelSpaceId(), "copied into the new drawing");

    std::vector<std::uint8_t> dwg;
    OdString message;
    ASSERT_EQ(odDwgWriteDatabase(target.get(), OdDb::vAC32, dwg, &message), eOk) << message.toUtf8();
    OdDbDatabasePtr fromDwg = readDwg(dwg);
    expectSheetPicture(fromDwg->getModelSpaceId(), "written as DWG 2018 and read back");

    // The picture made again from the points and the style is the one the sheet showed.
    OdDbDimensionPtr regenerated = firstOf<OdDbDimension>(fromDwg->getModelSpaceId());
    regenerated->upgradeOpen();
    ASSERT_EQ(regenerated->recomputeDimBlock(), eOk);
    regenerated.release();
    expectSheetPicture(fromDwg->getModelSpaceId(), "its picture made again");

    std::string dxf, dxfMessage;
    ASSERT_EQ(dxf::DxfWriteDatabase(target.get(), OdDb::vAC32, false, dxf, dxfMessage), eOk) << dxfMessage;
    OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
    ASSERT_EQ(dxf::DxfReadDatabase(fromDxf.get(), dxf, dxfMessage), eOk) << dxfMessage;
    expectSheetPicture(fromDxf->getModelSpaceId(), "written as DXF and read back");

    // ezdxf takes the dimension's block as it stands and finds the attribute under the reference.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("np_vpx_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    std::ofstream(file, std::ios::binary) << dxf;
    const std::string seen = runPython(
        "import ezdxf\n"
        "from ezdxf import bbox\n"
        "d = ezdxf.readfile('" + file.string() + "')\n"
        "dim = d.modelspace().query('DIMENSION')[0]\n"
        "box = bbox.extents(d.blocks.get(dim.dxf.geometry))\n"
        "att = d.modelspace().query('INSERT')[0].attribs[0]\n"
        "print('%.0f %.0f %s %.0f %.0f' % (box.extmin.x, box.extmax.x, att.dxf.text, att.dxf.insert.x,"
        " att.dxf.insert.y))\n");
    std::filesystem::remove(file);
    if (seen.empty())
        GTEST_SKIP() << "python3-ezdxf is not available";
    EXPECT_EQ(seen, "150 270 办公室平面图 232 112\n");
}

}  // namespace

#endif
