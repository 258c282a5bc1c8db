/*
 * Keeps a dictionary as a list of name and id pairs in the order they were added, and files it to
 * DXF and DWG. Name lookups go through one linear, case-insensitive search, while an erased
 * object's entry stays in the list and is filtered out where entries are handed out by name,
 * iterated or written. The hard-owner flag decides whether replacing an entry or erasing the
 * dictionary also erases objects, and which reference codes are written. The variant with a
 * default adds one more id and leaves the entries to the base class.
 */
#include "kit/db/DbDictionary.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbDictionaryIterator, OdRxObject)
ODRX_DEFINE_MEMBERS2(OdDbDictionary, OdDbObject, L"AcDbDictionary", L"DICTIONARY", L"")
ODRX_DEFINE_MEMBERS2(OdDbDictionaryWithDefault, OdDbDictionary, L"AcDbDictionaryWithDefault",
                     L"ACDBDICTIONARYWDFLT", L"ObjectDBX Classes")

namespace {

using namespace OdDbField;
// DWG: entry count, R14+ cloning flag, R2000+ hard-owner flag, then per entry the name and the handle;
// entries are filed by the class itself (dwgInFields).
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbDictionary::kHardOwner,
     .name = "hardOwner",
     .type = kBool,
     .dxf = 280,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC15,
     .subclass = "AcDbDictionary",
     .flags = kNotInR12 | kDxfSkipDefault},
    {.id = OdDbDictionary::kMergeStyle,
     .name = "mergeStyle",
     .type = kInt16,
     .dxf = 281,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC14,
     .def = {1},
     .flags = kNotInR12},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbDictionary, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbDictionary::fields() {
    return kTable;
}

// Ignores case, so "STANDARD" finds an entry stored as "Standard". Erased entries are found too,
// and of two equal names the first one wins. Gives -1 when there is no match.
int OdDbDictionary::indexOf(const OdString& name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first.iCompare(name) == 0)
            return int(i);
    }
    return -1;
}

OdDbObjectId OdDbDictionary::getAt(const OdString& name) const {
    int i = indexOf(name);
    if (i < 0)
        return OdDbObjectId();
    const OdDbObjectId& id = m_items[std::size_t(i)].second;
    // The entry of an erased object stays in the list, so the name works again if the object is
    // restored.
    return id.isErased() ? OdDbObjectId() : id;
}

OdDbObjectPtr OdDbDictionary::getAt(const OdString& name, OdDb::OpenMode mode) const {
    return getAt(name).openObject(mode);
}

// Unlike getAt, this also counts entries whose object is erased.
bool OdDbDictionary::has(const OdDbObjectId& id) const {
    for (const auto& item : m_items) {
        if (item.second == id)
            return true;
    }
    return false;
}

// Gives the first name when several entries hold the same id, and an empty string when none does.
OdString OdDbDictionary::nameAt(const OdDbObjectId& id) const {
    for (const auto& item : m_items) {
        if (item.second == id)
            return item.first;
    }
    return OdString();
}

// Puts obj under name and makes this dictionary its owner. A new object is added to the database
// on the way, so the dictionary itself must be in one already.
OdDbObjectId OdDbDictionary::setAt(const OdString& name, OdDbObject* obj) {
    if (!obj)
        throw OdError(eNullObjectPointer);
    if (name.isEmpty())
        throw OdError(eInvalidInput);
    OdDbDatabase* db = database();
    if (!db)
        throw OdError(eNoDatabase);
    assertWriteEnabled();
    OdDbObjectId id = obj->objectId();
    if (id.isNull())
        id = db->addOdDbObject(obj, objectId());
    else
        obj->setOwnerId(objectId());
    int i = indexOf(name);
    // A replaced entry keeps its place and the spelling of its key: storing under "LAYOUT1" over
    // "Layout1" leaves "Layout1".
    if (i >= 0) {
        OdDbObjectId old = m_items[std::size_t(i)].second;
        m_items[std::size_t(i)].second = id;
        // Setting the same object again must not erase it, hence the comparison. A different old
        // object is erased only under hard ownership; otherwise it merely loses its entry.
        if (old != id) {
            OdDbObjectPtr oldObj = old.openObject(OdDb::kForWrite);
            if (oldObj && isTreatElementsAsHard())
                oldObj->erase();
        }
    } else {
        m_items.emplace_back(name, id);
    }
    return id;
}

// Changes the list alone: no write check, no new owner, and a replaced object is not erased even
// under hard ownership.
void OdDbDictionary::setAtId(const OdString& name, const OdDbObjectId& id) {
    int i = indexOf(name);
    if (i >= 0)
        m_items[std::size_t(i)].second = id;
    else
        m_items.emplace_back(name, id);
}

// Takes out the entry but does not erase the object. A missing name is reported before the write
// check, so that case does not need the dictionary open for write.
OdResult OdDbDictionary::remove(const OdString& name) {
    int i = indexOf(name);
    if (i < 0)
        return eKeyNotFound;
    assertWriteEnabled();
    m_items.erase(m_items.begin() + i);
    return eOk;
}

// Removes the first entry with this id; a second name for the same object would stay.
OdResult OdDbDictionary::remove(const OdDbObjectId& id) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].second == id) {
            assertWriteEnabled();
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
            return eOk;
        }
    }
    return eKeyNotFound;
}

bool OdDbDictionary::setName(const OdString& oldName, const OdString& newName) {
    int i = indexOf(oldName);
    if (i < 0 || newName.isEmpty())
        return false;
    int other = indexOf(newName);
    // Finding the entry itself is no clash, which allows a change of case alone, such as "layout1"
    // to "Layout1".
    if (other >= 0 && other != i)
        return false;
    assertWriteEnabled();
    m_items[std::size_t(i)].first = newName;
    return true;
}

// The iterator gets its own copy of the entries, so later changes to the dictionary do not disturb
// a walk. Objects erased by now are left out.
OdDbDictionaryIteratorPtr OdDbDictionary::newIterator() const {
    OdDbDictionaryIteratorPtr it = OdDbDictionaryIterator::createObject();
    for (const auto& item : m_items) {
        if (!item.second.isErased())
            it->m_items.push_back(item);
    }
    return it;
}

// An entry is a pair of groups, the name (3) and then the id (350 soft, 360 hard), and one call
// consumes both.
OdResult OdDbDictionary::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (code == 3) {
        OdString name = filer->rdString();
        int next = filer->nextItem();
        if (next == 350 || next == 360) {
            // A single 360 marks the whole dictionary as hard owner, even where the file has no
            // 280 group.
            if (next == 360)
                setFieldBool(kHardOwner, true);
            // Appended without a search for the name, so file order is kept and a repeated name
            // stays as a second entry.
            m_items.emplace_back(std::move(name), filer->rdObjectId());
        } else {
            // Without an id the name is dropped, and the group just read goes back to be handled
            // on its own.
            filer->pushBackItem();
        }
        return eOk;
    }
    return OdDbObject::dxfInGroup(filer, code, subclass);
}

void OdDbDictionary::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    int code = isTreatElementsAsHard() ? 360 : 350;
    for (const auto& item : m_items) {
        if (item.second.isNull() || item.second.isErased())
            continue;
        filer->wrString(3, item.first);
        filer->wrObjectId(code, item.second);
    }
}

OdResult OdDbDictionary::dwgInFields(OdDbDwgFiler* filer) {
    OdDb::DwgVersion v = filer->dwgVersion();
    std::int32_t n = filer->rdBL();
    // Dictionaries filed as a class (with a default entry) carry the cloning flag and the hard-owner
    // byte in every version; plain ones the byte from R14 on and the flag from 2000 on.
    const bool classFiled = isA() != OdDbDictionary::desc();
    if (v >= OdDb::vAC15 || classFiled)
        setFieldInt(kMergeStyle, filer->rdBS());
    if (v >= OdDb::vAC14 || classFiled)
        setFieldBool(kHardOwner, filer->rdRC() != 0);
    // A count outside this range is taken as a damaged record, before it can drive the loops
    // below.
    if (n < 0 || n > 10000000)
        return eDwgObjectImproperlyRead;
    // All names come before all handles, so the names wait here: for two entries the order is name
    // 1, name 2, handle 1, handle 2.
    std::vector<OdString> names;
    for (std::int32_t i = 0; i < n && !filer->isError(); ++i)
        names.push_back(filer->rdT());
    m_items.clear();
    for (std::int32_t i = 0; i < n && !filer->isError(); ++i)
        m_items.emplace_back(names[std::size_t(i)], filer->rdH());
    return filer->isError() ? eDwgObjectImproperlyRead : eOk;
}

void OdDbDictionary::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDb::DwgVersion v = filer->dwgVersion();
    // The count is written first and must match what follows, so the entries are filtered
    // beforehand: three entries with one erased give a count of 2.
    std::vector<std::pair<OdString, OdDbObjectId>> live;
    for (const auto& item : m_items) {
        if (!item.second.isNull() && !item.second.isErased())
            live.push_back(item);
    }
    filer->wrBL(std::int32_t(live.size()));
    // The conditions for these two values must stay the same as in dwgInFields, or everything
    // after them is read out of step.
    if (v >= OdDb::vAC15 || isA() != OdDbDictionary::desc())
        filer->wrBS(std::int16_t(mergeStyle()));
    if (v >= OdDb::vAC14 || isA() != OdDbDictionary::desc())
        filer->wrRC(isTreatElementsAsHard() ? 1 : 0);
    for (const auto& item : live)
        filer->wrT(item.first);
    // Handle code 3 is a hard owner reference, 2 a soft one.
    for (const auto& item : live)
        filer->wrH(isTreatElementsAsHard() ? 3 : 2, item.second);
}

// The copied entries still name the source's objects until translateIds maps them. The source must
// be a dictionary, as the cast does not check it.
void OdDbDictionary::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_items = static_cast<const OdDbDictionary*>(source)->m_items;
}

void OdDbDictionary::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    for (auto& item : m_items) {
        idMap.translate(item.second);
    }
}

// Reports each entry as owned whatever the hard-owner flag says, unlike subErase.
void OdDbDictionary::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbObject::getHardReferences(owned, pointers);
    for (const auto& item : m_items)
        owned.push_back(item.second);
}

void OdDbDictionary::subErase(bool erasing) {
    if (!isTreatElementsAsHard())
        return;
    for (const auto& item : m_items) {
        // Opened even when erased, because restoring the dictionary (erasing false) has to reach
        // entries erased along with it. Those already in the wanted state are skipped.
        OdDbObjectPtr obj = item.second.openObject(OdDb::kForWrite, true);
        if (obj && obj->isErased() != erasing)
            obj->erase(erasing);
    }
}

void OdDbDictionaryWithDefault::setDefaultId(const OdDbObjectId& id) {
    assertWriteEnabled();
    m_default = id;
}

// Group 340 holds the default entry's id; the rest, name and id pairs included, goes to the base
// class.
OdResult OdDbDictionaryWithDefault::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (code == 340) {
        m_default = filer->rdObjectId();
        return eOk;
    }
    return OdDbDictionary::dxfInGroup(filer, code, subclass);
}

void OdDbDictionaryWithDefault::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbDictionary::dxfOutFields(filer);
    // The marker separates the default id from the entries the base class has just written.
    filer->wrSubclassMarker(L"AcDbDictionaryWithDefault");
    filer->wrObjectId(340, m_default);
}

void OdDbDictionaryWithDefault::copyFrom(const OdRxObject* source) {
    OdDbDictionary::copyFrom(source);
    m_default = static_cast<const OdDbDictionaryWithDefault*>(source)->m_default;
}

void OdDbDictionaryWithDefault::translateIds(const OdDbIdMapping& idMap) {
    OdDbDictionary::translateIds(idMap);
    // The default id is held apart from the entries, so the base class does not map it.
    idMap.translate(m_default);
}
