/*
 * Takes an external reference through attach, resolve, unload, reload and detach in one test. A
 * small file format registered for the run turns a file that starts with XREF into a fixed
 * drawing, so the merging into the host is tested without a real drawing file. The steps share one
 * host and one block id, and each relies on the state the one before it left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"

namespace {

// Reads "XREF" files as a drawing with one line on layer "Pipes"; stands in for the real formats.
class XrefTestFormat : public OdDbFileFormat {
public:
    OdString name() const override { return L"XREFTEST"; }
    OdDb::SaveType saveType() const override { return OdDb::kDxb; }
    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        // The size is checked first, so four bytes are there to compare; the bytes need not end in
        // a zero.
        return size >= 4 && std::string(reinterpret_cast<const char*>(head), 4) == "XREF";
    }
    OdResult read(OdDbDatabase* db, const OdBinaryData&, const OdString&, OdDbAuditInfo*) override {
        // First of all, since the layer table and model space opened below come from it.
        db->initialize();
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbLayerTableRecordPtr pipes = OdDbLayerTableRecord::createObject();
        pipes->setName(L"Pipes");
        OdDbObjectId pipesId = layers->add(pipes);
        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(5, 0, 0));
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(line);
        line->setLayer(pipesId);
        // No layer is set, so this one lies on layer 0 and shows how that layer is merged.
        OdDbLinePtr onZero = OdDbLine::createObject();
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))
            ->appendOdDbEntity(onZero);
        return eOk;
    }
    bool canWrite(OdDb::DwgVersion) const override { return false; }
    OdResult write(const OdDbDatabase*, OdBinaryData&, OdDb::DwgVersion) override { return eNotApplicable; }
};

TEST(DbXref, ResolvesIntoPrefixedLayersAndReportsMissingFiles) {
    auto dir = std::filesystem::temp_directory_path() / "kdb_xref_test";
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read.
    std::ofstream(dir / "site.xref") << "XREF";
    odDbRegisterFileFormat(new XrefTestFormat);

    OdDbDatabasePtr host = odDbCreateDatabase();
    OdDbObjectId site = odDbAttachXref(host, L"SITE", OdString::fromUtf8((dir / "site.xref").string()));
    // Attaching does not need the file: the missing one shows up as a status after resolving.
    OdDbObjectId gone = odDbAttachXref(host, L"GONE", OdString::fromUtf8((dir / "missing.xref").string()));
    EXPECT_EQ(OdDbBlockTableRecord::cast(site.openObject())->xrefStatus(), OdDb::kXrfUnresolved);
    EXPECT_EQ(odDbResolveAllXrefs(host), 1);

    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(site.openObject());
    EXPECT_EQ(block->xrefStatus(), OdDb::kXrfResolved);
    // Fatal, because both entities are indexed below.
    ASSERT_EQ(block->entityIds().size(), 2u);
    OdDbObjectId pipes = host->symbolIdByName(OdDbField::kLayerTable, L"SITE|Pipes");
    ASSERT_FALSE(pipes.isNull());
    EXPECT_TRUE(OdDbLayerTableRecord::cast(pipes.openObject())->isDependent());
    EXPECT_EQ(OdDbEntity::cast(block->entityIds()[0].openObject())->layerId(), pipes);
    // Layer 0 of the reference is the host's layer 0, not a copy.
    EXPECT_EQ(OdDbEntity::cast(block->entityIds()[1].openObject())->layerId(), host->getLayerZeroId());
    EXPECT_TRUE(host->symbolIdByName(OdDbField::kLayerTable, L"SITE|0").isNull());
    EXPECT_EQ(OdDbBlockTableRecord::cast(gone.openObject())->xrefStatus(), OdDb::kXrfFileNotFound);

    // Resolving again replaces the entities instead of adding more.
    EXPECT_EQ(odDbResolveXref(host, site), eOk);
    OdDbObjectIdArray live;
    for (const auto& id : OdDbBlockTableRecord::cast(site.openObject())->entityIds()) {
        // The list may still hold the erased ids of the first load, so only the live ones are
        // counted: two, not four.
        if (!id.isErased())
            live.push_back(id);
    }
    EXPECT_EQ(live.size(), 2u);

    // Unload empties the block; loading again fills it; detach removes block and references.
    ASSERT_EQ(odDbUnloadXref(host, site), eOk);
    EXPECT_EQ(OdDbBlockTableRecord::cast(site.openObject())->xrefStatus(), OdDb::kXrfUnloaded);
    EXPECT_TRUE(OdDbBlockTableRecord::cast(site.openObject())->entityIds().empty());
    ASSERT_EQ(odDbResolveXref(host, site), eOk);
    EXPECT_EQ(OdDbBlockTableRecord::cast(site.openObject())->entityIds().size(), 2u);
    // An insertion in model space, so that detaching has one to erase along with the block.
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(site);
    OdDbObjectId refId = OdDbBlockTableRecord::cast(host->getModelSpaceId().openObject(OdDb::kForWrite))
                             ->appendOdDbEntity(ref);
    ref.release();
    ASSERT_EQ(odDbDetachXref(host, site), eOk);
    EXPECT_TRUE(site.isErased());
    EXPECT_TRUE(refId.isErased());
    EXPECT_TRUE(host->symbolIdByName(OdDbField::kBlockTable, L"SITE").isNull());
    // Model space is a block but no external reference.
    EXPECT_EQ(odDbDetachXref(host, host->getModelSpaceId()), eInvalidInput);
    // By the name the format gives itself, so that it does not stay registered for other tests.
    odDbUnregisterFileFormat(L"XREFTEST");
    std::filesystem::remove_all(dir);
}

}  // namespace
