// Writes the program's own sample drawing through the kit: an office floor plan with a few layers,
// walls as lines, door swings as arcs, a hatched table top, a dimension, Chinese single- and multi-line
// text in a TrueType style and in an SHX style with a big font, a title block with an attribute, and
// one paper layout. Usage: np_sample_drawing <out.dwg> <out.dxf>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/io/KitStartup.h"

namespace {

struct TSample {
    OdDbDatabasePtr db;
    OdDbBlockTableRecordPtr model;

    OdDbObjectId Layer(const wchar_t* name, std::int16_t aci) {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(db->getLayerTableId().safeOpenObject(OdDb::kForWrite).get());
        OdSmartPtr<OdDbLayerTableRecord> layer = OdDbLayerTableRecord::createObject();
        layer->setName(name);
        layer->setColor(OdCmColor::fromACI(aci));
        return table->add(layer.get());
    }

    OdDbObjectId Style(const wchar_t* name, const wchar_t* file, const wchar_t* bigFont,
                       const wchar_t* face) {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite).get());
        OdSmartPtr<OdDbTextStyleTableRecord> style = OdDbTextStyleTableRecord::createObject();
        style->setName(name);
        if (face) {
            style->setFont(face, false, false, 134, 2);
        }
        style->setFileName(file);
        if (bigFont) {
            style->setBigFontFileName(bigFont);
        }
        return table->add(style.get());
    }

    OdDbObjectId Add(OdDbBlockTableRecord* block, OdDbEntity* entity, OdDbObjectId layer) {
        entity->setDatabaseDefaults(db.get());
        entity->setLayer(layer);
        return block->appendOdDbEntity(entity);
    }

    void Line(OdDbObjectId layer, double x1, double y1, double x2, double y2) {
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(x1, y1, 0));
        line->setEndPoint(OdGePoint3d(x2, y2, 0));
        Add(model.get(), line.get(), layer);
    }

    void Arc(OdDbObjectId layer, double cx, double cy, double r, double a0, double a1) {
        OdSmartPtr<OdDbArc> arc = OdDbArc::createObject();
        arc->setCenter(OdGePoint3d(cx, cy, 0));
        arc->setRadius(r);
        arc->setStartAngle(a0);
        arc->setEndAngle(a1);
        Add(model.get(), arc.get(), layer);
    }

    void Text(OdDbBlockTableRecord* block, OdDbObjectId layer, OdDbObjectId style, const wchar_t* text,
              double x, double y, double h) {
        OdSmartPtr<OdDbText> t = OdDbText::createObject();
        t->setPosition(OdGePoint3d(x, y, 0));
        t->setHeight(h);
        t->setTextString(text);
        t->setTextStyle(style);
        Add(block, t.get(), layer);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <out.dwg> <out.dxf>\n", argv[0]);
        return 2;
    }
    odKitInitialize();
    TSample s;
    s.db = odDbCreateDatabase(true, OdDb::kMetric);
    s.model = OdDbBlockTableRecord::cast(s.db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());

    const OdDbObjectId walls = s.Layer(L"墙体", 7);
    const OdDbObjectId doors = s.Layer(L"门窗", 3);
    const OdDbObjectId furniture = s.Layer(L"家具", 5);
    const OdDbObjectId texts = s.Layer(L"文字", 2);
    const OdDbObjectId dims = s.Layer(L"标注", 1);
    const OdDbObjectId trueType = s.Style(L"宋体", L"simsun.ttf", nullptr, L"宋体");
    const OdDbObjectId shx = s.Style(L"工程字", L"txt.shx", L"gbcbig.shx", nullptr);

    // Outer walls (12 m by 8 m) and an inner wall with a door opening.
    s.Line(walls, 0, 0, 12000, 0);
    s.Line(walls, 12000, 0, 12000, 8000);
    s.Line(walls, 12000, 8000, 0, 8000);
    s.Line(walls, 0, 8000, 0, 0);
    s.Line(walls, 7000, 0, 7000, 3000);
    s.Line(walls, 7000, 4000, 7000, 8000);
    // Door leaves with their swings.
    s.Line(doors, 7000, 3000, 6000, 3000);
    s.Arc(doors, 7000, 3000, 1000, M_PI / 2, M_PI);
    s.Line(doors, 3000, 0, 3000, 900);
    s.Arc(doors, 3000, 0, 900, 0, M_PI / 2);

    // A table top as a closed polyline with rounded ends, hatched.
    OdSmartPtr<OdDbPolyline> table = OdDbPolyline::createObject();
    table->addVertexAt(0, OdGePoint2d(2000, 4500), 0);
    table->addVertexAt(1, OdGePoint2d(5000, 4500), 1);
    table->addVertexAt(2, OdGePoint2d(5000, 5700), 0);
    table->addVertexAt(3, OdGePoint2d(2000, 5700), 1);
    table->setClosed(true);
    s.Add(s.model.get(), table.get(), furniture);
    OdSmartPtr<OdDbHatch> hatch = OdDbHatch::createObject();
    hatch->setPattern(OdDbHatch::kPreDefined, L"ANSI31");
    hatch->setPatternScale(100);
    hatch->appendLoop(
        OdDbHatch::kExternal | OdDbHatch::kPolyline,
        {OdGePoint2d(2000, 4500), OdGePoint2d(5000, 4500), OdGePoint2d(5000, 5700), OdGePoint2d(2000, 5700)},
        {0, 1, 0, 1});
    s.Add(s.model.get(), hatch.get(), furniture);
    OdSmartPtr<OdDbCircle> plant = OdDbCircle::createObject();
    plant->setCenter(OdGePoint3d(10000, 6500, 0));
    plant->setRadius(500);
    s.Add(s.model.get(), plant.get(), furniture);

    // The width of the plan. A plan in millimetres at 1:100 takes the standard style's sizes a hundred
    // times, or its arrows and figure would be specks beside 12 m of wall.
    {
        OdDbDimStyleTableRecordPtr standard =
            OdDbDimStyleTableRecord::cast(s.db->getDimStyleStandardId().safeOpenObject(OdDb::kForWrite).get());
        standard->setDimscale(100);
        standard->setDimdec(0);
    }
    OdSmartPtr<OdDbRotatedDimension> dim = OdDbRotatedDimension::createObject();
    dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, OdGePoint3d(0, 0, 0));
    dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, OdGePoint3d(12000, 0, 0));
    dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, OdGePoint3d(12000, -1200, 0));
    dim->setDimensionStyle(s.db->getDimStyleStandardId());
    dim->setTextPosition(OdGePoint3d(6000, -1200, 0));
    s.Add(s.model.get(), dim.get(), dims);

    // Room names: single-line text in the TrueType style and in the SHX style, and a note in MText.
    s.Text(s.model.get(), texts, trueType, L"会议室", 2800, 6600, 450);
    s.Text(s.model.get(), texts, shx, L"经理室 ROOM 2", 8300, 4800, 400);
    OdSmartPtr<OdDbMText> note = OdDbMText::createObject();
    note->setLocation(OdGePoint3d(8000, 2600, 0));
    note->setTextHeight(250);
    note->setWidth(3500);
    note->setTextStyle(trueType);
    note->setContents(L"说明：\\P墙厚按图示，\\P尺寸单位为毫米。");
    s.Add(s.model.get(), note.get(), texts);

    // A title block with the drawing's name as an attribute.
    OdDbSymbolTablePtr blocks =
        OdDbSymbolTable::cast(s.db->getBlockTableId().safeOpenObject(OdDb::kForWrite).get());
    OdDbBlockTableRecordPtr titleBlock = OdDbBlockTableRecord::createObject();
    titleBlock->setName(L"图签");
    const OdDbObjectId titleId = blocks->add(titleBlock.get());
    OdSmartPtr<OdDbPolyline> frame = OdDbPolyline::createObject();
    frame->addVertexAt(0, OdGePoint2d(0, 0));
    frame->addVertexAt(1, OdGePoint2d(4000, 0));
    frame->addVertexAt(2, OdGePoint2d(4000, 1000));
    frame->addVertexAt(3, OdGePoint2d(0, 1000));
    frame->setClosed(true);
    s.Add(titleBlock.get(), frame.get(), walls);
    OdSmartPtr<OdDbAttributeDefinition> nameDef = OdDbAttributeDefinition::createObject();
    nameDef->setPosition(OdGePoint3d(200, 350, 0));
    nameDef->setHeight(300);
    nameDef->setTag(L"图名");
    nameDef->setPrompt(L"图名");
    nameDef->setTextString(L"图名");
    nameDef->setTextStyle(trueType);
    s.Add(titleBlock.get(), nameDef.get(), texts);
    OdSmartPtr<OdDbBlockReference> title = OdDbBlockReference::createObject();
    title->setBlockTableRecord(titleId);
    title->setPosition(OdGePoint3d(8000, -2800, 0));
    const OdDbObjectId titleRef = s.Add(s.model.get(), title.get(), walls);
    OdSmartPtr<OdDbAttribute> name = OdDbAttribute::createObject();
    name->setDatabaseDefaults(s.db.get());
    name->setLayer(texts);
    name->setPosition(OdGePoint3d(8200, -2450, 0));
    name->setHeight(300);
    name->setTag(L"图名");
    name->setTextString(L"办公室平面图");
    name->setTextStyle(trueType);
    OdDbBlockReferencePtr titleOpen =
        OdDbBlockReference::cast(titleRef.safeOpenObject(OdDb::kForWrite).get());
    titleOpen->appendAttribute(name.get());

    // The one paper layout a new drawing has: an A3 sheet in millimetres with its frame, the plan at 1:100
    // in a viewport, and a note. The sheet's own viewport comes first, as the paper's view.
    OdDbBlockTableRecordPtr paper =
        OdDbBlockTableRecord::cast(s.db->getPaperSpaceId().safeOpenObject(OdDb::kForWrite).get());
    OdDbLayoutPtr layout =
        paper ? OdDbLayout::cast(paper->getLayoutId().safeOpenObject(OdDb::kForWrite).get()) : OdDbLayoutPtr();
    if (paper && layout) {
        const double sheetW = 420, sheetH = 297;
        OdDbObjectIdArray viewports;
        OdSmartPtr<OdDbViewport> sheet = OdDbViewport::createObject();
        sheet->setCenterPoint(OdGePoint3d(sheetW / 2, sheetH / 2, 0));
        sheet->setWidth(sheetW * 1.05);
        sheet->setHeight(sheetH * 1.05);
        sheet->setViewCenter(OdGePoint2d(sheetW / 2, sheetH / 2));
        sheet->setViewHeight(sheetH * 1.05);
        sheet->setFieldInt(OdDbViewport::kNumber, 1);
        viewports.push_back(s.Add(paper.get(), sheet.get(), s.db->getLayerZeroId()));
        OdSmartPtr<OdDbPolyline> border = OdDbPolyline::createObject();
        border->addVertexAt(0, OdGePoint2d(10, 10));
        border->addVertexAt(1, OdGePoint2d(sheetW - 10, 10));
        border->addVertexAt(2, OdGePoint2d(sheetW - 10, sheetH - 10));
        border->addVertexAt(3, OdGePoint2d(10, sheetH - 10));
        border->setClosed(true);
        s.Add(paper.get(), border.get(), walls);
        // The plan spans about 12 m by 10 m: 120 mm by 100 mm on the sheet at 1:100.
        OdSmartPtr<OdDbViewport> plan = OdDbViewport::createObject();
        plan->setCenterPoint(OdGePoint3d(sheetW / 2, sheetH / 2 + 10, 0));
        plan->setWidth(200);
        plan->setHeight(160);
        plan->setViewCenter(OdGePoint2d(6000, 2200));
        plan->setViewHeight(160 * 100);
        plan->setFieldInt(OdDbViewport::kNumber, 2);
        viewports.push_back(s.Add(paper.get(), plan.get(), s.db->getLayerZeroId()));
        layout->setViewportArray(viewports);
        s.Text(paper.get(), texts, trueType, L"办公室平面图 1:100", 20, 20, 5);
    }

    // The view the drawing opens with: the whole plan, as a CAD program saves it.
    OdGeExtents3d extents;
    if (s.db->computeExtents(extents)) {
        OdDbViewportTableRecordPtr active =
            OdDbViewportTableRecord::cast(s.db->symbolIdByName(OdDbField::kViewportTable, L"*Active")
                                              .safeOpenObject(OdDb::kForWrite)
                                              .get());
        if (active) {
            const double w = extents.maxPoint().x - extents.minPoint().x;
            const double h = extents.maxPoint().y - extents.minPoint().y;
            active->setCenterPoint(OdGePoint2d((extents.minPoint().x + extents.maxPoint().x) / 2,
                                               (extents.minPoint().y + extents.maxPoint().y) / 2));
            const double height = std::max(h, w / 1.6) * 1.05;
            active->setHeight(height);
            active->setWidth(height * 1.6);
        }
    }

    const OdResult dwg = s.db->writeFile(OdString::fromUtf8(argv[1]), OdDb::kDwg, OdDb::vAC32);
    const OdResult dxf = s.db->writeFile(OdString::fromUtf8(argv[2]), OdDb::kDxf, OdDb::vAC32);
    if (dwg != eOk || dxf != eOk) {
        std::fprintf(stderr, "np_sample_drawing: writing failed (%d, %d)\n", static_cast<int>(dwg),
                     static_cast<int>(dxf));
        return 1;
    }
    return 0;
}
