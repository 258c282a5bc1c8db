/*
 * Builds small drawings in memory, copies parts of them, and checks what the copies refer to
 * afterwards. Two kinds of copying are covered. Database-level copying (wblockCloneObjects,
 * deepCloneObjects, wblock, insert) creates resident objects, and the first two report
 * source-to-copy ids through an OdDbIdMapping. Entity-level copying (clone, getTransformedCopy)
 * gives an entity outside the database, which holds its attributes or vertices itself until it is
 * appended and they get ids. Most tests start from a Source of their own, so no state passes
 * between them. One further test follows the current layout as it switches between model and paper
 * space.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/db/DbTextStyleTableRecord.h"

namespace {

// Returns the id because rec goes out of scope here. A caller that wants to set more on the
// record, as Source does, reopens it through that id.
template <class Record>
OdDbObjectId addRecord(OdDbDatabase* db, OdDbField::Table table, const OdString& name) {
    // The table must be open for writing because add() below changes it.
    OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getSymbolTableId(table).openObject(OdDb::kForWrite));
    OdSmartPtr<Record> rec = Record::createObject();
    rec->setName(name);
    return t->add(rec);
}

// The temporary pointer to model space lives until the end of the full expression, so the block
// stays open until the append has returned. Callers keep their own pointer to ent and may go on
// changing it, as Source does when it sets layers afterwards.
OdDbObjectId addToModel(OdDbDatabase* db, OdDbEntity* ent) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))
        ->appendOdDbEntity(ent);
}

// The drawing most tests copy from: a line and a text on layer Walls, plus a reference to block
// Door, which contains one circle. Expected counts depend on this content: three entities in model
// space, one in the block. Adding an entity here means changing those numbers in the tests.
struct Source {
    // Initialised before the constructor body runs, so the addRecord calls there already have a
    // database. The ids below name objects in it, so a Source has to stay alive while they are
    // used.
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId dashed, walls, notes, lineId, textId, refId;

    Source() {
        // The linetype comes first because the layer needs its id. This gives a chain from line to
        // layer to linetype, which a copy has to follow.
        dashed = addRecord<OdDbLinetypeTableRecord>(db, OdDbField::kLinetypeTable, L"DASHED");
        OdDbLinetypeTableRecord::cast(dashed.openObject(OdDb::kForWrite))->setComments(L"__ __");
        walls = addRecord<OdDbLayerTableRecord>(db, OdDbField::kLayerTable, L"Walls");
        {
            OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::cast(walls.openObject(OdDb::kForWrite));
            // Colour 1 differs from the 7 that a newly added layer reads, so the tests can tell
            // from the colour whether a target layer was kept or overwritten.
            l->setColor(OdCmColor::fromACI(1));
            l->setLinetypeObjectId(dashed);
        }
        notes = addRecord<OdDbTextStyleTableRecord>(db, OdDbField::kTextStyleTable, L"Notes");
        OdDbTextStyleTableRecord::cast(notes.openObject(OdDb::kForWrite))->setFileName(L"simsun.ttf");

        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(3, 4, 0));
        lineId = addToModel(db, line);
        line->setLayer(walls);
        OdDbTextPtr text = OdDbText::createObject();
        text->setTextString(L"门");
        textId = addToModel(db, text);
        text->setTextStyle(notes);
        text->setLayer(walls);

        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"Door");
        // The id is needed twice: the reference below points at the block through it, and the
        // circle goes into a block that already belongs to the database.
        OdDbObjectId blockId = blocks->add(block);
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setRadius(1);
        block->appendOdDbEntity(c);
        // Puts a layer reference inside the block definition too, so a copy that translated only
        // the model space entities would be noticed.
        c->setLayer(walls);
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(blockId);
        refId = addToModel(db, ref);
    }
};

// Only three entities are requested; the style, block and circle must follow because those
// entities refer to them. The layer names differ in case, "Walls" against "WALLS", and still count
// as the same name.
TEST(DbClone, WblockCloneKeepsLayersStylesAndBlocksInTheTarget) {
    Source src;
    OdDbDatabasePtr target = odDbCreateDatabase();
    // The target already has a layer "WALLS" of its own: the clones use it and it is left as it is.
    OdDbObjectId targetWalls = addRecord<OdDbLayerTableRecord>(target, OdDbField::kLayerTable, L"WALLS");
    // Filled by the clone call. Afterwards lookup() turns a source id into the id of its copy.
    OdDbIdMapping idMap;
    OdDbObjectIdArray ids{src.lineId, src.textId, src.refId};
    src.db->wblockCloneObjects(ids, target->getModelSpaceId(), idMap, OdDb::kDrcIgnore);

    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(target->getModelSpaceId().openObject());
    // Three and not four: the circle belongs in the copied Door block, not loose in model space.
    ASSERT_EQ(ms->entityIds().size(), 3u);
    OdDbLinePtr line = OdDbLine::cast(idMap.lookup(src.lineId).openObject());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->database(), target.get());
    EXPECT_EQ(line->endPoint(), OdGePoint3d(3, 4, 0));
    EXPECT_EQ(line->layerId(), targetWalls);
    // The source layer has colour 1, so reading 7 here shows that the ignore rule wrote nothing
    // into the target's record.
    EXPECT_EQ(OdDbLayerTableRecord::cast(targetWalls.openObject())->color().colorIndex(), 7);

    // The text style did not exist: it was copied, and the text points at the copy.
    OdDbTextPtr text = OdDbText::cast(idMap.lookup(src.textId).openObject());
    OdDbObjectId style = text->textStyle();
    EXPECT_EQ(style.database(), target.get());
    // Compared by name, since the copied style has an id of its own in the target.
    EXPECT_EQ(target->symbolName(style), OdString(L"Notes"));
    EXPECT_EQ(OdDbTextStyleTableRecord::cast(style.openObject())->fileName(), OdString(L"simsun.ttf"));

    // The block came along with its entity, and that entity's layer is the target's.
    OdDbBlockReferencePtr ref = OdDbBlockReference::cast(idMap.lookup(src.refId).openObject());
    OdDbBlockTableRecordPtr door = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject());
    ASSERT_TRUE(door);
    EXPECT_EQ(door->database(), target.get());
    EXPECT_EQ(door->getName(), OdString(L"Door"));
    ASSERT_EQ(door->entityIds().size(), 1u);
    EXPECT_EQ(OdDbEntity::cast(door->entityIds()[0].openObject())->layerId(), targetWalls);
    EXPECT_EQ(door->entityIds()[0].database(), target.get());

    // Nothing in the target points back into the source.
    target->forEachObject([&](const OdDbObjectId& id) {
        // The walk also meets objects that are not entities, such as table records. The cast gives
        // null for those and they are passed over.
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        if (ent) {
            EXPECT_TRUE(ent->layerId().isNull() || ent->layerId().database() == target.get());
            // The owner is checked as well as the layer: a copy still owned by a source block
            // would tie the two databases together.
            EXPECT_TRUE(ent->ownerId().database() == target.get());
        }
    });
}

// Only the line is requested, so the layer is reached through it. The target's Walls starts with
// colour 7 and must end with the source's 1.
TEST(DbClone, ReplaceRuleOverwritesTheTargetRecord) {
    Source src;
    // Gives the source layer something that must not be carried over when its values replace those
    // of the target's record.
    OdDbLayerTableRecord::cast(src.walls.openObject(OdDb::kForWrite))->createExtensionDictionary();
    OdDbDatabasePtr target = odDbCreateDatabase();
    OdDbObjectId targetWalls = addRecord<OdDbLayerTableRecord>(target, OdDbField::kLayerTable, L"Walls");
    OdDbIdMapping idMap;
    src.db->wblockCloneObjects(OdDbObjectIdArray{src.lineId}, target->getModelSpaceId(), idMap,
                               OdDb::kDrcReplace);
    // Reopened through the id taken before the clone, so the test also requires that the record is
    // overwritten in place and keeps its id.
    OdDbLayerTableRecordPtr walls = OdDbLayerTableRecord::cast(targetWalls.openObject());
    EXPECT_EQ(walls->color().colorIndex(), 1);
    // The replaced layer's linetype was copied as well.
    EXPECT_EQ(target->symbolName(walls->linetypeObjectId()), OdString(L"DASHED"));
    EXPECT_EQ(walls->linetypeObjectId().database(), target.get());
    // The source layer's extension dictionary is an object of the source: the target keeps its own.
    EXPECT_TRUE(walls->extensionDictionary().isNull() || walls->extensionDictionary().database() == target.get());
}

// Entities copied one at a time under the replace rule, two of them inserting the same block: the
// block the target keeps holds copies of its entities in the target, and both references use it.
TEST(DbClone, ReplacingABlockCopiesItsEntitiesIntoTheTarget) {
    Source src;
    OdDbBlockReferencePtr second = OdDbBlockReference::createObject();
    // Reads the block id from the first reference, so both references insert the same Door.
    second->setBlockTableRecord(OdDbBlockReference::cast(src.refId.openObject())->blockTableRecord());
    second->setPosition(OdGePoint3d(5, 0, 0));
    const OdDbObjectId secondId = addToModel(src.db, second);
    OdDbDatabasePtr target = odDbCreateDatabase();
    OdDbObjectIdArray refs;
    // Two separate calls, so the second pass finds the Door that the first one brought and has to
    // replace it.
    for (const OdDbObjectId& id : {src.refId, secondId}) {
        // A new map for each pass keeps the second call from knowing what the first one copied.
        // The result is looked up before the map goes out of scope.
        OdDbIdMapping idMap;
        src.db->wblockCloneObjects(OdDbObjectIdArray{id}, target->getModelSpaceId(), idMap, OdDb::kDrcReplace);
        refs.push_back(idMap.lookup(id));
    }
    OdDbObjectId blocks[2];
    for (int i = 0; i < 2; ++i) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(refs[i].openObject());
        ASSERT_TRUE(ref);
        blocks[i] = ref->blockTableRecord();
    }
    // Equal ids mean the second pass reused the block rather than adding another Door and leaving
    // the first reference on the old one.
    EXPECT_EQ(blocks[0], blocks[1]);
    OdDbBlockTableRecordPtr door = OdDbBlockTableRecord::cast(blocks[0].openObject());
    ASSERT_TRUE(door);
    EXPECT_EQ(door->database(), target.get());
    // Counts circles that are not erased, since a replaced block may still list erased entities.
    // One is expected, as in the source: 0 would mean the replacement emptied the block, 2 that
    // old and new contents piled up.
    std::size_t live = 0;
    for (const OdDbObjectId& id : door->entityIds()) {
        // Checked before the filter below, so an erased entry must also belong to the target.
        EXPECT_EQ(id.database(), target.get());
        OdDbCirclePtr circle = OdDbCircle::cast(id.openObject());
        if (circle && !circle->isErased()) {
            ++live;
            EXPECT_EQ(circle->ownerId(), door->objectId());
            EXPECT_EQ(target->symbolName(circle->layerId()), OdString(L"Walls"));
        }
    }
    EXPECT_EQ(live, 1u);
}

// Two drawings name their dimensions' pictures alike (*D...): a dimension copied from one into the
// other brings its own picture along instead of taking the other drawing's block of that name.
TEST(DbClone, ADimensionBringsItsOwnPictureWhateverItsName) {
    auto drawingWithDimension = [](double length, OdDbObjectId& dimId) {
        OdDbDatabasePtr db = odDbCreateDatabase();
        OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
        dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, OdGePoint3d(0, 0, 0));
        dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, OdGePoint3d(length, 0, 0));
        dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, OdGePoint3d(length, -10, 0));
        dim->setDimensionStyle(db->getDimStyleStandardId());
        dimId = addToModel(db, dim);
        return db;
    };
    OdDbObjectId sourceDim, ownDim;
    // Lengths 100 and 40 make the pictures distinguishable by width alone, even though their
    // blocks share a name.
    OdDbDatabasePtr source = drawingWithDimension(100, sourceDim);
    OdDbDatabasePtr target = drawingWithDimension(40, ownDim);
    const OdDbObjectId ownPicture = OdDbDimension::cast(ownDim.openObject())->dimBlockId();
    const OdString pictureName = OdDbBlockTableRecord::cast(ownPicture.openObject())->getName();
    // The precondition of the whole test: if the two names differed there would be no clash, and
    // the checks below would prove nothing.
    ASSERT_EQ(OdDbBlockTableRecord::cast(OdDbDimension::cast(sourceDim.openObject())->dimBlockId().openObject())
                  ->getName(),
              pictureName);
    // Both passes copy into the same target, so the replace pass runs with the copy from the
    // ignore pass already there. The target's own dimension is measured after each.
    for (OdDb::DuplicateRecordCloning rule : {OdDb::kDrcIgnore, OdDb::kDrcReplace}) {
        OdDbIdMapping idMap;
        source->wblockCloneObjects(OdDbObjectIdArray{sourceDim}, target->getModelSpaceId(), idMap, rule);
        OdDbDimensionPtr copy = OdDbDimension::cast(idMap.lookup(sourceDim).openObject());
        ASSERT_TRUE(copy);
        EXPECT_NE(copy->dimBlockId(), ownPicture);
        OdGeExtents3d box;
        EXPECT_EQ(copy->getGeomExtents(box), eOk);
        // The tolerance leaves room for what the picture draws beyond the measured points. 90 to
        // 110 here and 30 to 50 below do not overlap, so neither picture can pass for the other.
        EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, 100, 10) << "the copied dimension's own picture";
        OdGeExtents3d own;
        EXPECT_EQ(OdDbDimension::cast(ownDim.openObject())->getGeomExtents(own), eOk);
        EXPECT_NEAR(own.maxPoint().x - own.minPoint().x, 40, 10) << "the target's picture is untouched";
    }
    EXPECT_EQ(OdDbBlockTableRecord::cast(ownPicture.openObject())->getName(), pictureName);
}

// The order of steps matters: the deep clone adds a fourth entity to the source's model space, and
// the insert at the end counts it.
TEST(DbClone, DeepCloneWithinTheDatabaseAndWholeDatabaseCopy) {
    Source src;
    OdDbIdMapping idMap;
    src.db->deepCloneObjects(OdDbObjectIdArray{src.refId}, src.db->getModelSpaceId(), idMap);
    OdDbObjectId copy = idMap.lookup(src.refId);
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy, src.refId);
    // Same database: the copy uses the same block.
    EXPECT_EQ(OdDbBlockReference::cast(copy.openObject())->blockTableRecord(),
              OdDbBlockReference::cast(src.refId.openObject())->blockTableRecord());

    OdDbDatabasePtr whole = src.db->wblock();
    // Without arguments wblock() copies the whole database, so the object counts must agree, the
    // copy made above included.
    EXPECT_EQ(whole->numObjects(), src.db->numObjects());
    // A whole copy keeps handles, so the line's handle in the source finds its counterpart here
    // without an id map.
    OdDbObjectId sameLine = whole->getOdDbObjectId(src.lineId.getHandle());
    OdDbLinePtr line = OdDbLine::cast(sameLine.openObject());
    ASSERT_TRUE(line);
    EXPECT_EQ(whole->symbolName(line->layerId()), OdString(L"Walls"));
    EXPECT_EQ(line->layerId().database(), whole.get());
    EXPECT_EQ(whole->getCLAYER().database(), whole.get());
    // Changing the copy leaves the original alone.
    line->upgradeOpen();
    line->setEndPoint(OdGePoint3d(9, 9, 0));
    EXPECT_EQ(OdDbLine::cast(src.lineId.openObject())->endPoint(), OdGePoint3d(3, 4, 0));

    // Given a list of ids, wblock() takes just those entities: the new model space holds the text
    // and none of the other three.
    OdDbDatabasePtr part = src.db->wblock(OdDbObjectIdArray{src.textId}, OdGePoint3d(1, 1, 0));
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(part->getModelSpaceId().openObject());
    EXPECT_EQ(ms->entityIds().size(), 1u);

    OdDbDatabasePtr host = odDbCreateDatabase();
    // Here the source's model space becomes the contents of a block named Imported in the host,
    // and the block's id is returned.
    OdDbObjectId inserted = host->insert(L"Imported", src.db);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(inserted.openObject());
    // The three entities of the source plus the copy made above.
    EXPECT_EQ(block->entityIds().size(), 4u);
    for (const auto& id : block->entityIds())
        EXPECT_EQ(id.database(), host.get());
}

}  // namespace

namespace {

// Walks from model space to Layout1, on to a second paper layout and back to Model, checking after
// the switches that TILEMODE, the current layout and the active block agree.
TEST(DbLayouts, CurrentLayoutFollowsTileModeAndSwapsPaperBlocks) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    EXPECT_EQ(db->countLayouts(), 2u);
    EXPECT_TRUE(db->getTILEMODE());
    // Layout names are matched without regard to case: "MODEL" here and "Model" further down find
    // the same layout.
    EXPECT_EQ(db->currentLayoutId(), db->findLayoutNamed(L"MODEL"));
    OdDbObjectId layout1 = db->findLayoutNamed(L"Layout1");
    OdDbObjectId block2;
    // Creating a layout also creates its paper space block, whose id comes back through the
    // optional second argument.
    OdDbObjectId layout2 = db->createLayout(L"图框", &block2);
    // "layout1" clashes with the existing Layout1 despite the case. The clash is reported by an
    // exception, not by a null id.
    EXPECT_THROW(db->createLayout(L"layout1"), OdError);
    // The new layout is not active yet, so its block gets a numbered name.
    EXPECT_EQ(db->symbolName(block2), OdString(L"*Paper_Space0"));

    ASSERT_EQ(db->setCurrentLayout(L"Layout1"), eOk);
    EXPECT_FALSE(db->getTILEMODE());
    EXPECT_EQ(db->currentLayoutId(), layout1);
    ASSERT_EQ(db->setCurrentLayout(L"图框"), eOk);
    // The layout's own block is now the active paper space; Layout1's block took the other name.
    EXPECT_EQ(db->getPaperSpaceId(), block2);
    EXPECT_EQ(db->currentLayoutId(), layout2);
    EXPECT_EQ(db->getActiveLayoutBTRId(), block2);
    // The names moved while the ids stayed: *Paper_Space0 was the name of block2 before the switch
    // and now belongs to Layout1's block. Code that remembers a paper space by name would end up
    // at the wrong one.
    EXPECT_EQ(db->symbolName(OdDbLayout::cast(layout1.openObject())->getBlockTableRecordId()),
              OdString(L"*Paper_Space0"));
    // An unknown name comes back as an error code, whereas createLayout throws.
    EXPECT_EQ(db->setCurrentLayout(L"nope"), eKeyNotFound);
    ASSERT_EQ(db->setCurrentLayout(L"Model"), eOk);
    EXPECT_TRUE(db->getTILEMODE());
    EXPECT_EQ(db->getActiveLayoutBTRId(), db->getModelSpaceId());
}

}  // namespace

namespace {

// A reference of the door block carrying one attribute "M1" at (2, 3).
OdDbObjectId addDoorWithAttribute(Source& src, OdDbObjectId& attId) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::cast(src.refId.openObject(OdDb::kForWrite));
    OdDbAttributePtr att = OdDbAttribute::createObject();
    att->setTag(L"NO");
    att->setTextString(L"M1");
    att->setPosition(OdGePoint3d(2, 3, 0));
    // The attribute becomes an object of the database with its own id, owned by the reference.
    // That is what a shallow copy of the reference could end up sharing.
    attId = ref->appendAttribute(att);
    return src.refId;
}

// Opens the attribute through its id, so it reads what the database holds and not a clone's
// private copy. The id must name an attribute.
OdGePoint3d attributePosition(const OdDbObjectId& id) {
    return OdDbAttribute::cast(id.openObject())->position();
}

}  // namespace

// The edit tools drag clones of the selection and move them with every mouse step; a clone that shared
// the original's attribute objects moved the original's texts each time (a grip drag of a door left its
// number far from the door).
TEST(DbClone, TransformingACloneOfAReferenceLeavesTheOriginalsAttributesInPlace) {
    Source src;
    OdDbObjectId attId;
    const OdDbObjectId refId = addDoorWithAttribute(src, attId);
    OdDbBlockReferencePtr original = OdDbBlockReference::cast(refId.openObject());
    const OdGeMatrix3d shift = OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0));

    OdDbBlockReferencePtr copy = OdDbBlockReference::cast(original->clone());
    ASSERT_TRUE(copy);
    // A clone outside the database has no attribute ids to offer; its attributes are reached
    // through heldAttributes() until it is appended.
    EXPECT_TRUE(copy->attributeIds().isEmpty());
    ASSERT_EQ(copy->heldAttributes().size(), 1u);
    // Repeated like the steps of a drag, so the shifts add up: x goes 2, 12, 22, 32 while y stays
    // 3.
    for (int step = 0; step < 3; ++step)
        ASSERT_EQ(copy->transformBy(shift), eOk);
    OdDbEntityPtr transformed;
    // The second way to get a moved copy. Its result is not examined; the call is here because it
    // must not move the original's attribute either.
    ASSERT_EQ(original->getTransformedCopy(shift, transformed), eOk);

    EXPECT_EQ(attributePosition(attId), OdGePoint3d(2, 3, 0));
    // Borrowed from copy, which must stay alive while held is used.
    auto* held = dynamic_cast<OdDbAttribute*>(copy->heldAttributes()[0].get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->position(), OdGePoint3d(32, 3, 0));
    EXPECT_EQ(held->textString(), OdString(L"M1"));
    OdGeExtents3d box;
    ASSERT_EQ(copy->getGeomExtents(box), eOk);
    // The moved circle of radius 1 reaches only x = 31, taking its unset centre and insertion
    // point as the origin. Reaching 32 therefore needs the attribute to be counted.
    EXPECT_GE(box.maxPoint().x, 32.0);  // the copy's extents hold its moved attribute
}

// A multi-line attribute's lines travel with it: a dragged clone moves its own lines, never the
// original's, and an attribute made from a multi-line definition gets the lines placed by the block.
TEST(DbClone, AMultiLineAttributesLinesMoveWithItsCloneAlone) {
    Source src;
    OdDbObjectId attId;
    const OdDbObjectId refId = addDoorWithAttribute(src, attId);
    OdDbMTextPtr lines = OdDbMText::createObject();
    lines->setLocation(OdGePoint3d(2, 3, 0));
    lines->setTextHeight(2);
    // \P is the paragraph break of multi-line text, so this is two lines, "M1" and "left".
    lines->setContents(L"M1\\Pleft");
    OdDbAttribute::cast(attId.openObject(OdDb::kForWrite))->setMTextAttribute(lines.get());
    OdDbBlockReferencePtr original = OdDbBlockReference::cast(refId.openObject());
    const OdGeMatrix3d shift = OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0));

    OdDbBlockReferencePtr copy = OdDbBlockReference::cast(original->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->heldAttributes().size(), 1u);
    for (int step = 0; step < 3; ++step)
        ASSERT_EQ(copy->transformBy(shift), eOk);
    auto* held = dynamic_cast<OdDbAttribute*>(copy->heldAttributes()[0].get());
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->isMTextAttribute());
    EXPECT_EQ(held->mtextAttribute()->location(), OdGePoint3d(32, 3, 0));
    OdGeExtents3d box;
    ASSERT_EQ(held->getGeomExtents(box), eOk);
    // The lines now start at x = 32, with 0.1 left as tolerance. Extents that still took in the
    // old place would begin near 2.
    EXPECT_GE(box.minPoint().x, 31.9) << "the extents are the lines'";

    OdDbAttributePtr originalAtt = OdDbAttribute::cast(attId.openObject());
    ASSERT_TRUE(originalAtt->isMTextAttribute());
    EXPECT_EQ(originalAtt->mtextAttribute()->location(), OdGePoint3d(2, 3, 0));
    EXPECT_EQ(originalAtt->getMTextAttribute()->contents(), OdString(L"M1\\Pleft"));
    // The type field follows the lines: the checks in this test expect 2 for an attribute that has
    // them, 1 once they are taken away, and 4 for a definition that has them.
    EXPECT_EQ(originalAtt->fieldInt(OdDbAttribute::kAttType), 2);
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(original->explode(pieces), eOk);
    const bool linesLeft = std::any_of(pieces.begin(), pieces.end(), [](const OdRxObjectPtr& p) {
        // The raw pointer stays usable after the temporary smart pointer is gone because pieces
        // still holds the object. It is null for pieces that are not multi-line text, such as the
        // circle.
        OdDbMText* m = OdDbMText::cast(p.get()).get();
        return m && m->contents() == OdString(L"M1\\Pleft");
    });
    EXPECT_TRUE(linesLeft) << "exploded, the attribute leaves its lines";

    OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
    def->setTag(L"NO");
    // The same lines object is used again. It must still be at (2,3), untouched by the moves of
    // the clone, for the result below to come out at 12.
    def->setMTextAttributeDefinition(lines.get());
    EXPECT_EQ(def->fieldInt(OdDbAttributeDefinition::kAttType), 4);
    OdDbAttributePtr made = OdDbAttribute::createObject();
    // The block transform is applied to the definition's lines: (2,3) shifted by 10 gives (12,3).
    made->setAttributeFromBlock(def.get(), shift);
    ASSERT_TRUE(made->isMTextAttribute());
    EXPECT_EQ(made->mtextAttribute()->location(), OdGePoint3d(12, 3, 0));
    EXPECT_EQ(made->fieldInt(OdDbAttribute::kAttType), 2);
    // Null takes the lines away and turns the attribute back into a single-line one.
    made->setMTextAttribute(nullptr);
    EXPECT_FALSE(made->isMTextAttribute());
    EXPECT_EQ(made->fieldInt(OdDbAttribute::kAttType), 1);
    EXPECT_TRUE(def->isMTextAttributeDefinition()) << "the definition keeps its own lines";
}

// The copy tool appends transformed clones: each copy owns an attribute of its own.
TEST(DbClone, AnAppendedCloneOwnsItsAttributesAndErasingItLeavesTheOriginals) {
    Source src;
    OdDbObjectId attId;
    const OdDbObjectId refId = addDoorWithAttribute(src, attId);
    OdDbBlockReferencePtr copy = OdDbBlockReference::cast(OdDbBlockReference::cast(refId.openObject())->clone());
    ASSERT_EQ(copy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 5, 0))), eOk);
    // Appending is the turning point: the held attributes become database objects with ids, owned
    // by the new reference.
    const OdDbObjectId copyId = addToModel(src.db, copy);

    ASSERT_EQ(copy->attributeIds().size(), 1u);
    // The reverse of the state before the append: now there are ids and nothing is held, so an
    // attribute is not kept in both places.
    EXPECT_TRUE(copy->heldAttributes().empty());
    const OdDbObjectId copyAtt = copy->attributeIds()[0];
    EXPECT_NE(copyAtt, attId);
    EXPECT_EQ(copyAtt.openObject()->ownerId(), copyId);
    // A reference with attributes in the database also has a SEQEND object that closes their list.
    EXPECT_FALSE(copy->seqendId().isNull());
    // The shift made before the append is kept: (2,3) plus (0,5) gives (2,8).
    EXPECT_EQ(attributePosition(copyAtt), OdGePoint3d(2, 8, 0));
    EXPECT_EQ(attributePosition(attId), OdGePoint3d(2, 3, 0));

    // Erasing the reference has to reach the attributes it owns. Had the copy shared the
    // original's attribute, this would erase that one too.
    copyId.openObject(OdDb::kForWrite)->erase(true);
    EXPECT_TRUE(copyAtt.isErased());
    EXPECT_FALSE(attId.isErased());
}

namespace {

// An old-style polyline through (0,0), (4,0) and (4,3) in model space, 2-D or 3-D.
OdDbObjectId addOldPolyline(Source& src, bool threeD) {
    const OdGePoint3d corners[] = {OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0), OdGePoint3d(4, 3, 0)};
    if (threeD) {
        OdDb3dPolylinePtr pl = OdDb3dPolyline::createObject();
        // The polyline joins the database before it gets its vertices, so the test starts from a
        // resident polyline whose vertices have ids, not from one that holds them itself.
        const OdDbObjectId id = addToModel(src.db, pl);
        for (const auto& p : corners) {
            OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
            v->setPosition(p);
            pl->appendVertex(v);
        }
        return id;
    }
    OdDb2dPolylinePtr pl = OdDb2dPolyline::createObject();
    const OdDbObjectId id = addToModel(src.db, pl);
    for (const auto& p : corners) {
        OdDb2dVertexPtr v = OdDb2dVertex::createObject();
        v->setPosition(p);
        pl->appendVertex(v);
    }
    return id;
}

// In the test below a polyline gives one grip per vertex, in vertex order, so index 2 is the
// corner (4,3).
OdGePoint3dArray gripsOf(const OdDbEntity* e) {
    OdGePoint3dArray points;
    e->getGripPoints(points);
    return points;
}

}  // namespace

// The same for the polylines that keep their vertices as objects of their own: a grip drag of one moved
// its real vertices at every step of the preview, and the copy tool made two polylines of one vertex list.
TEST(DbClone, ClonesOfOldStylePolylinesHoldTheirOwnVertices) {
    // The two kinds use different polyline and vertex classes, so both run through the same steps,
    // each with a new Source.
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D polyline" : "2-D polyline");
        Source src;
        const OdDbObjectId id = addOldPolyline(src, threeD);
        OdDbEntityPtr original = OdDbEntity::cast(id.openObject());
        const OdGePoint3dArray before = gripsOf(original);
        ASSERT_EQ(before.size(), 3u);

        OdDbEntityPtr copy = OdDbEntity::cast(original->clone());
        ASSERT_EQ(copy->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 10, 0))), eOk);
        OdIntArray last;
        last.push_back(2);
        // A grip edit on top of the shift: the third vertex goes from (4,3) to (4,13) and then to
        // (5,13), while the first stays at (0,10).
        ASSERT_EQ(copy->moveGripPointsAt(last, OdGeVector3d(1, 0, 0)), eOk);
        OdDbEntityPtr transformed;
        ASSERT_EQ(original->getTransformedCopy(OdGeMatrix3d::translation(OdGeVector3d(7, 0, 0)), transformed), eOk);

        // Compared after all three operations: the shift, the grip move and the transformed copy
        // must each leave the original's vertices in place.
        EXPECT_EQ(gripsOf(original), before);
        const OdGePoint3dArray moved = gripsOf(copy);
        ASSERT_EQ(moved.size(), 3u);
        EXPECT_EQ(moved[0], OdGePoint3d(0, 10, 0));
        EXPECT_EQ(moved[2], OdGePoint3d(5, 13, 0));

        // Appended, the copy owns three new vertices and a SEQEND of its own.
        const OdDbObjectId copyId = addToModel(src.db, copy);
        // Gives access to the vertex list of either polyline class: held has the vertices of a
        // clone not yet appended, vertices the ids of resident ones.
        const OdDbVertexList* list = odDbVertexListOf(copy.get());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->held.empty());
        ASSERT_EQ(list->vertices.size(), 3u);
        EXPECT_FALSE(list->seqend.isNull());
        const OdDbVertexList* sourceList = odDbVertexListOf(original.get());
        for (const auto& v : list->vertices) {
            EXPECT_EQ(v.openObject()->ownerId(), copyId);
            // A shared id would mean two polylines on one vertex, so that moving or erasing one
            // would change the other.
            EXPECT_FALSE(sourceList->vertices.contains(v));
        }
        // The append changes who keeps the vertices, not where they are.
        EXPECT_EQ(gripsOf(copy), moved);
    }
}

