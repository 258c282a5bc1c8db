// The layouts of a database: current layout, lookup, creation.
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"

// Reads the name held by each layout object, not the dictionary key, and ignores case, so
// "layout1" finds "Layout1". Entries that don't open as a layout are skipped, and no dictionary or
// no match gives a null id.
OdDbObjectId OdDbDatabase::findLayoutNamed(const OdString& name) const {
    OdDbDictionaryPtr dict = OdDbDictionary::cast(getLayoutDictionaryId().openObject());
    if (!dict)
        return OdDbObjectId();
    for (const auto& [key, id] : dict->items()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(id.openObject());
        if (layout && layout->getLayoutName().iCompare(name) == 0)
            return id;
    }
    return OdDbObjectId();
}

unsigned OdDbDatabase::countLayouts() const {
    OdDbDictionaryPtr dict = OdDbDictionary::cast(getLayoutDictionaryId().openObject());
    if (!dict)
        return 0;
    unsigned n = 0;
    // Only entries that really open as a layout add to the count.
    for (const auto& [key, id] : dict->items())
        n += OdDbLayout::cast(id.openObject()) ? 1 : 0;
    return n;
}

OdDbObjectId OdDbDatabase::currentLayoutId() const {
    OdDbObjectId block = getTILEMODE() ? getModelSpaceId() : getPaperSpaceId();
    return odDbLayoutOfBlock(block);
}

OdDbObjectId OdDbDatabase::getActiveLayoutBTRId() const {
    return getTILEMODE() ? getModelSpaceId() : getPaperSpaceId();
}

// An unknown name gives eKeyNotFound before anything is changed. The model layout needs only
// TILEMODE on and leaves the paper space names alone.
OdResult OdDbDatabase::setCurrentLayout(const OdString& name) {
    OdDbObjectId layoutId = findLayoutNamed(name);
    OdDbLayoutPtr layout = OdDbLayout::cast(layoutId.openObject());
    if (!layout)
        return eKeyNotFound;
    OdDbObjectId blockId = layout->getBlockTableRecordId();
    if (blockId == getModelSpaceId()) {
        if (!getTILEMODE())
            setTILEMODE(true);
        return eOk;
    }
    OdDbObjectId paper = getPaperSpaceId();
    if (blockId != paper) {
        // Swap block names so the layout's block becomes *Paper_Space; the old one takes its name.
        OdDbBlockTableRecordPtr target = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr old = OdDbBlockTableRecord::cast(paper.openObject(OdDb::kForWrite));
        if (!target || !old)
            return eInvalidInput;
        OdString targetName = target->getName();
        // The interim name keeps the two records from ever sharing a name. With the target at
        // *Paper_Space0, the old block goes to the swap name, the target becomes *Paper_Space,
        // then the old block becomes *Paper_Space0.
        old->setFieldString(OdDbSymbolTableRecord::kName, L"*Paper_Space_swap");
        target->setFieldString(OdDbSymbolTableRecord::kName, odDbPaperSpaceName());
        old->setFieldString(OdDbSymbolTableRecord::kName, targetName);
    }
    // Comes after the swap, so a failed open above returns with TILEMODE as it was.
    if (getTILEMODE())
        setTILEMODE(false);
    return eOk;
}

OdDbObjectId OdDbDatabase::createLayout(const OdString& name, OdDbObjectId* blockIdOut) {
    if (!findLayoutNamed(name).isNull())
        throw OdError(eDuplicateKey, name);
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(getBlockTableId().safeOpenObject(OdDb::kForWrite));
    OdString blockName;
    // Takes the lowest free number: with *Paper_Space0 and *Paper_Space1 present, the new block is
    // *Paper_Space2.
    for (int i = 0;; ++i) {
        blockName.format(L"*Paper_Space%d", i);
        if (blocks->getAt(blockName).isNull())
            break;
    }
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(blockName);
    OdDbObjectId blockId = blocks->add(block);
    OdDbDictionaryPtr dict = OdDbDictionary::cast(getLayoutDictionaryId().safeOpenObject(OdDb::kForWrite));
    OdDbLayoutPtr layout = OdDbLayout::createObject();
    layout->setLayoutName(name);
    // Counted before the new layout enters the dictionary, so two existing layouts give it tab
    // order 2.
    layout->setTabOrder(int(countLayouts()));
    layout->setBlockTableRecordId(blockId);
    OdDbObjectId layoutId = dict->setAt(name, layout);
    // Closes the link in both directions; it has to wait for setAt, which yields the layout's id.
    block->setLayoutId(layoutId);
    if (blockIdOut)
        *blockIdOut = blockId;
    return layoutId;
}
