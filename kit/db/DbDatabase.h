#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "kit/db/Db.h"
#include "kit/db/DbField.h"
#include "kit/db/DbKeptGroups.h"
#include "kit/db/DbObject.h"
#include "kit/db/DbObjectId.h"
#include "kit/db/ResBuf.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/runtime/RxObject.h"

class OdDbDatabaseReactor;
class OdDbHostAppServices;
class OdDbIdMapping;
class OdDbAuditInfo;
class OdDbDatabase;
using OdDbDatabasePtr = OdSmartPtr<OdDbDatabase>;

// A header variable the kit knows: its DXF group code in the HEADER section, kind and default.
struct OdDbHeaderVarDef {
    const wchar_t* name;  // without the $
    OdDbField::Type type;
    int dxf;
    double def[3];
    const wchar_t* defText;
    OdDb::DwgVersion since;  // first DXF version that writes it
};
std::span<const OdDbHeaderVarDef> odDbHeaderVars();

// A drawing: the objects (by handle), the symbol tables and named dictionaries, the header variables,
// undo, transactions and reactors.
class OdDbDatabase : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbDatabase);

    OdDbDatabase();
    ~OdDbDatabase() override;

    // Builds the objects every drawing has: symbol tables, layer "0" and "Defpoints"-free defaults,
    // linetypes ByBlock/ByLayer/Continuous, text style and dimension style "Standard", regapp "ACAD",
    // model and paper space with their layouts, the named-objects dictionary and its standard entries.
    void initialize(OdDb::MeasurementValue measurement = OdDb::kEnglish);

    OdDbHostAppServices* appServices() const { return m_services; }
    void setAppServices(OdDbHostAppServices* services) { m_services = services; }

    // Objects. addOdDbObject puts a new object in the database under handle (the next free handle when
    // null) with the given owner; eAlreadyInDb / eHandleExists raise the kit's error.
    OdDbObjectId addOdDbObject(OdDbObject* obj, const OdDbObjectId& ownerId = OdDbObjectId(),
                               OdDbHandle handle = OdDbHandle());
    // The id for a handle; with createIfNotFound a placeholder id that a later addOdDbObject with that
    // handle fills (readers resolve forward references this way).
    OdDbObjectId getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound = false);
    // Placeholder ids for many handles at once, as getOdDbObjectId(h, true) makes each (null handles
    // and those with ids skipped): a reader makes those of a stretch of records before it reads them
    // side by side.
    void makeOdDbObjectIds(std::span<const std::uint64_t> handles);
    // Puts a new object in the database under a placeholder id made before, as addOdDbObject does
    // under its handle, on any thread while reading concurrently: the caller sees to it that no other
    // thread adds under the same id meanwhile. False, with nothing done, when the id has an object
    // already or the addition needs this thread alone (the database records undo or has reactors, or
    // the handle is not below the handseed); addOdDbObject then adds the object in order.
    bool addOdDbObjectAt(OdDbObject* obj, const OdDbObjectId& placeholder, const OdDbObjectId& ownerId);
    OdDbHandle handseed() const { return m_handseed; }
    void setHandseed(OdDbHandle h);
    // Calls f for every object in handle order (erased ones too).
    void forEachObject(const std::function<void(const OdDbObjectId&)>& f) const;
    // Opens every object for write in handle order, as forEachObject with openObject(kForWrite, true)
    // would, and calls its composeForLoad (readers, once all objects are read). An object that composes
    // nothing, that nobody else holds or watches and that is closed is passed over: opening and closing
    // it would leave it as it was.
    void composeObjectsForLoad(OdDb::SaveType type, OdDb::DwgVersion version);
    // The ids of every object, in handle order (what forEachObject walks).
    std::vector<OdDbObjectId> objectIds() const;
    unsigned numObjects() const;

    // Symbol tables and named dictionaries.
    OdDbObjectId getSymbolTableId(OdDbField::Table table) const;
    void setSymbolTableId(OdDbField::Table table, const OdDbObjectId& id);
    OdDbObjectId getBlockTableId() const { return getSymbolTableId(OdDbField::kBlockTable); }
    OdDbObjectId getLayerTableId() const { return getSymbolTableId(OdDbField::kLayerTable); }
    OdDbObjectId getTextStyleTableId() const { return getSymbolTableId(OdDbField::kTextStyleTable); }
    OdDbObjectId getLinetypeTableId() const { return getSymbolTableId(OdDbField::kLinetypeTable); }
    OdDbObjectId getViewTableId() const { return getSymbolTableId(OdDbField::kViewTable); }
    OdDbObjectId getUCSTableId() const { return getSymbolTableId(OdDbField::kUCSTable); }
    OdDbObjectId getViewportTableId() const { return getSymbolTableId(OdDbField::kViewportTable); }
    OdDbObjectId getRegAppTableId() const { return getSymbolTableId(OdDbField::kRegAppTable); }
    OdDbObjectId getDimStyleTableId() const { return getSymbolTableId(OdDbField::kDimStyleTable); }
    OdDbObjectId getNamedObjectsDictionaryId() const { return m_namedObjectsDict; }
    void setNamedObjectsDictionaryId(const OdDbObjectId& id) { m_namedObjectsDict = id; }
    // Entries of the named-objects dictionary by their standard keys (null when missing).
    OdDbObjectId getNamedDictionaryId(const OdString& key) const;
    OdDbObjectId getGroupDictionaryId() const { return getNamedDictionaryId(L"ACAD_GROUP"); }
    OdDbObjectId getLayoutDictionaryId() const { return getNamedDictionaryId(L"ACAD_LAYOUT"); }
    OdDbObjectId getMLineStyleDictionaryId() const { return getNamedDictionaryId(L"ACAD_MLINESTYLE"); }
    OdDbObjectId getPlotStyleNameDictionaryId() const { return getNamedDictionaryId(L"ACAD_PLOTSTYLENAME"); }
    OdDbObjectId getPlotSettingsDictionaryId() const { return getNamedDictionaryId(L"ACAD_PLOTSETTINGS"); }
    OdDbObjectId getColorDictionaryId() const { return getNamedDictionaryId(L"ACAD_COLOR"); }
    OdDbObjectId getMaterialDictionaryId() const { return getNamedDictionaryId(L"ACAD_MATERIAL"); }
    OdDbObjectId getVisualStyleDictionaryId() const { return getNamedDictionaryId(L"ACAD_VISUALSTYLE"); }
    OdDbObjectId getMLeaderStyleDictionaryId() const { return getNamedDictionaryId(L"ACAD_MLEADERSTYLE"); }
    OdDbObjectId getTableStyleDictionaryId() const { return getNamedDictionaryId(L"ACAD_TABLESTYLE"); }
    OdDbObjectId getScaleListDictionaryId() const { return getNamedDictionaryId(L"ACAD_SCALELIST"); }
    OdDbObjectId getModelSpaceId() const;
    OdDbObjectId getPaperSpaceId() const;
    OdDbObjectId getLayerZeroId() const;
    OdDbObjectId getLinetypeByLayerId() const;
    OdDbObjectId getLinetypeByBlockId() const;
    OdDbObjectId getLinetypeContinuousId() const;
    OdDbObjectId getTextStyleStandardId() const;
    OdDbObjectId getDimStyleStandardId() const;
    OdDbObjectId getRegAppAcadId() const;
    // A record of a symbol table (or an entry of a named dictionary kind) by name, case-insensitive.
    OdDbObjectId symbolIdByName(OdDbField::Table table, const OdString& name) const;
    // While on, readers may read records into new objects (dxfIn) on several threads at once:
    // placeholder ids are made under a lock, and names resolve from a copy of the symbol tables and
    // named dictionaries taken when it was turned on, without opening them. Nothing else may use the
    // database meanwhile.
    void setConcurrentReading(bool on);
    bool isConcurrentReading() const;
    // Where the objects read into the database take their memory: a reader makes its objects inside
    // an OdRxObjectPool::Scope of it (the file reads do), so they go back to the system in whole slabs
    // once the database and the objects a caller kept are gone.
    const OdRxObjectPool& objectPool() const;
    // Name of a symbol table record or dictionary entry; empty for null ids.
    OdString symbolName(const OdDbObjectId& id) const;

    // Header variables by name without the $ (case-insensitive). Unknown names give an empty value;
    // setting one raises headerSysVarWillChange/-Changed.
    OdDbFieldValue getSysVar(const OdString& name) const;
    void setSysVar(const OdString& name, const OdDbFieldValue& value);
    // Sets each variable as setSysVar would, one after the other (of two of one name the later stays):
    // a read sets hundreds, and into a database that holds none yet they go without a search each.
    void setSysVars(std::vector<std::pair<OdString, OdDbFieldValue>>&& vars);
    bool hasSysVar(const OdString& name) const;
    const std::map<OdString, OdDbFieldValue, OdStringLessNoCase>& sysVars() const { return m_vars; }

    // The variables callers use most, typed.
    bool getLWDISPLAY() const;
    void setLWDISPLAY(bool v);
    bool getTILEMODE() const;
    void setTILEMODE(bool v);
    OdDbObjectId getCLAYER() const;
    void setCLAYER(const OdDbObjectId& layer);
    int getTEXTQLTY() const;
    void setTEXTQLTY(int v);
    // Plot styles: 1 colour-dependent (.ctb), 0 named (.stb).
    bool getPSTYLEMODE() const;
    void setPSTYLEMODE(bool colorDependent);
    int getXCLIPFRAME() const;
    void setXCLIPFRAME(int v);
    OdDb::MeasurementValue getMEASUREMENT() const;
    void setMEASUREMENT(OdDb::MeasurementValue v);
    OdDb::UnitsValue getINSUNITS() const;
    void setINSUNITS(OdDb::UnitsValue v);
    OdString getDWGCODEPAGE() const;
    void setDWGCODEPAGE(const OdString& v);
    double getLTSCALE() const;
    void setLTSCALE(double v);
    OdGePoint3d getEXTMIN() const;
    OdGePoint3d getEXTMAX() const;
    void setEXTMIN(const OdGePoint3d& p);
    void setEXTMAX(const OdGePoint3d& p);
    OdGePoint3d getLIMMIN() const;
    OdGePoint3d getLIMMAX() const;
    int getPDMODE() const;
    double getPDSIZE() const;
    double getTEXTSIZE() const;
    OdDbObjectId getTEXTSTYLE() const;
    OdDbObjectId getCELTYPE() const;
    OdDbObjectId getDIMSTYLE() const;
    int getLUNITS() const;
    int getLUPREC() const;
    double getANGBASE() const;
    bool getANGDIR() const;
    // The file version the drawing was read from (kDHL_CURRENT for new drawings).
    OdDb::DwgVersion originalFileVersion() const { return m_originalVersion; }
    void setOriginalFileVersion(OdDb::DwgVersion v) { m_originalVersion = v; }
    const OdString& getFilename() const { return m_fileName; }
    void setFilename(const OdString& path) { m_fileName = path; }
    // The preview picture saved with the drawing, as the file keeps it (a device-independent bitmap,
    // or the PNG later versions may store); empty when there is none.
    const OdBinaryData& thumbnailBitmap() const { return m_thumbnail; }
    void setThumbnailBitmap(const OdBinaryData& picture) { m_thumbnail = picture; }
    // Header variables of a DXF file that the database does not model, as their groups from each
    // variable's 9-group ("$NAME") on, so that the drawing written back to DXF keeps them.
    OdResBufPtr dxfKeptHeaderVars() const { return m_dxfKeptHeaderVars; }
    void setDxfKeptHeaderVars(const OdResBufPtr& groups) { m_dxfKeptHeaderVars = groups; }
    // The same in the compact form a reader fills: a drawing has some hundred such variables, and a
    // chain item for each of their groups was a good part of reading its header.
    void setDxfKeptHeaderGroups(OdDbKeptGroups groups) { m_dxfKeptHeaderVars = std::move(groups); }

    // Layouts. The current one is the model layout while TILEMODE is 1, else the layout whose block
    // is *Paper_Space (the active paper space block always carries that name).
    OdDbObjectId currentLayoutId() const;
    OdDbObjectId getActiveLayoutBTRId() const;
    OdDbObjectId findLayoutNamed(const OdString& name) const;  // case-insensitive; null when missing
    unsigned countLayouts() const;
    // Makes the named layout current (renaming paper space blocks as needed); eKeyNotFound when there
    // is no such layout.
    OdResult setCurrentLayout(const OdString& name);
    // A new paper space layout with its own block (*Paper_Spacen); raises eDuplicateKey for a name in use.
    OdDbObjectId createLayout(const OdString& name, OdDbObjectId* blockId = nullptr);

    // Extents of the model or paper space entities (what EXTMIN/EXTMAX should hold); false when empty.
    bool computeExtents(OdGeExtents3d& ext, bool paperSpace = false) const;
    // Recomputes EXTMIN/EXTMAX from model space.
    void updateExt();

    // Reactors.
    void addReactor(OdDbDatabaseReactor* reactor);
    void removeReactor(OdDbDatabaseReactor* reactor);
    const std::vector<OdDbDatabaseReactor*>& reactors() const { return m_reactors; }

    // Undo: nothing is recorded until the first startUndoRecord; each startUndoRecord begins one step.
    void startUndoRecord();
    bool hasUndo() const;
    bool hasRedo() const;
    void undo();
    void redo();
    // Counted: every disable(true) needs a disable(false) before recording resumes.
    void disableUndoRecording(bool disable);
    bool isUndoRecordingDisabled() const;
    bool isUndoRecording() const;
    void setUndoMark();
    bool hasUndoMark() const;
    void undoBack();  // undoes to the last mark
    void clearUndo();

    // Transactions: changes since startTransaction are kept by endTransaction and rolled back by
    // abortTransaction; they nest.
    void startTransaction();
    void endTransaction();
    void abortTransaction();
    int numActiveTransactions() const;

    // Checks the drawing's structure and every object (owners, the lists that hold them, references to
    // records, header variables); with info->fixErrors() it repairs what it finds. eOk when the walk
    // completed (errors are counted in info).
    OdResult auditDatabase(OdDbAuditInfo* info);

    // Files through the format registry (see DbFileFormat.h).
    OdResult readFile(const OdString& path);
    OdResult writeFile(const OdString& path, OdDb::SaveType type, OdDb::DwgVersion version);
    // Saving only the changes into the drawing's own file: this kit always writes whole files, so it
    // raises OdError(eCantSaveIncrementally), the refusal callers answer with a whole write.
    void saveIncremental(const OdString& path);
    // Layers the program locks for a while only to show other layers' objects standing out: the files
    // written meanwhile keep those layers unlocked, as the user left them. add false forgets them.
    void setTransientLayerLocks(const std::vector<OdDbObjectId>& layerIds, bool add);
    bool isTransientLayerLock(const OdDbObjectId& layerId) const;
    // How much locked layers fade when drawn, in percent (0 to 90; 0 draws them as they are). A
    // setting of the program, not of the drawing: files neither hold nor change it.
    int getLAYLOCKFADECTL() const { return m_layLockFade; }
    void setLAYLOCKFADECTL(int percent) { m_layLockFade = percent < 0 ? 0 : percent > 90 ? 90 : percent; }

    // Copying. deepCloneObjects copies objects (and what they own) into owner in this database;
    // wblockCloneObjects copies them into owner of another database with the records they use;
    // wblock gives a new database with the whole drawing.
    void deepCloneObjects(const OdDbObjectIdArray& ids, const OdDbObjectId& ownerId, OdDbIdMapping& idMap,
                          bool deferXlation = false);
    void wblockCloneObjects(const OdDbObjectIdArray& ids, const OdDbObjectId& ownerId, OdDbIdMapping& idMap,
                            OdDb::DuplicateRecordCloning drc, bool deferXlation = false);
    OdDbDatabasePtr wblock() const;
    // A new database with the given entities of model space and the records they use; basePoint
    // becomes the drawing's INSBASE.
    OdDbDatabasePtr wblock(const OdDbObjectIdArray& entityIds, const OdGePoint3d& basePoint) const;
    // Copies every model-space entity of source into a new block named blockName of this database.
    OdDbObjectId insert(const OdString& blockName, const OdDbDatabase* source,
                        bool preserveSourceDatabase = true);

    // Internal machinery used by objects (notifications and undo recording).
    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    friend class OdDbObject;
    friend class OdDbObjectId;
    // Makes the stub's object `obj`, open for write and not modified.
    void attach(OdDbStub* stub, OdDbObject* obj, const OdDbObjectId& ownerId);

    std::unique_ptr<Impl> m_impl;
    std::vector<OdDbObjectId> m_transientLayerLocks;
    int m_layLockFade = 50;
    OdDbHostAppServices* m_services = nullptr;
    OdDbHandle m_handseed = 1;
    std::map<int, OdDbObjectId> m_tables;
    OdDbObjectId m_namedObjectsDict;
    std::map<OdString, OdDbFieldValue, OdStringLessNoCase> m_vars;
    std::vector<OdDbDatabaseReactor*> m_reactors;
    OdDb::DwgVersion m_originalVersion = OdDb::kDHL_CURRENT;
    OdString m_fileName;
    OdBinaryData m_thumbnail;
    OdDbKeptGroups m_dxfKeptHeaderVars;
};

// An empty database, or one with the default objects.
OdDbDatabasePtr odDbCreateDatabase(bool defaultObjects = true, OdDb::MeasurementValue m = OdDb::kEnglish);
