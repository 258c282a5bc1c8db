/*
 * Carries the data an object kept from its source file into a DWG of another release or into DXF
 * groups. dwgDecodeKeptFields() turns the kept bits or DXF groups into one flat list of values in
 * stream order, and dwgWriteKeptFields() or dwgKeptFieldsAsDxf() files the data anew from such
 * values. Four small classes are driven by the table in layouts(); the other classes are handed to
 * functions of their own. dwgKeptGoesAsProxy() tells beforehand whether an object has to travel
 * wrapped instead, and dwgWriteProxyData() does that wrapping without interpreting the fields.
 */
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwg/db/DwgProxyData.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgKeptAssoc.h"
#include "kit/io/dwgw/DwgKeptFieldList.h"
#include "kit/io/dwgw/DwgKeptMLeader.h"
#include "kit/io/dwgw/DwgKeptMline.h"
#include "kit/io/dwgw/DwgKeptPlainRecords.h"
#include "kit/io/dwgw/DwgKeptSortents.h"
#include "kit/io/dwgw/DwgKeptTable.h"
#include "kit/io/dwgw/DwgKeptTableGeometry.h"
#include "kit/io/dwgw/DwgKeptStyles.h"
#include "kit/io/dwgw/DwgModelerData.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {

namespace {

// How a field is filed: its DWG type, and in DXF its group code (angles in degrees there).
enum class Kind : uint8_t { RC, BS, BD, Angle, B, T, CMC, Count, Linetype };

// The group code need not be unique within a class: a multiline style uses 62 both for a leading
// field and in each repeated group. The readers and writers therefore keep the two sections apart
// and don't search by code over the whole record.
struct Field {
    Kind kind;
    int dxf;
};

// One table entry serves reading and writing, for DWG and DXF alike. The order of `fields` is the
// order of the values in the decoded list, so moving an entry changes the DWG stream as well.
struct Layout {
    const wchar_t* className;
    // Each value takes one slot. A multiline style with a count of 2 decodes to 7 + 2 * 3 = 13
    // values.
    std::vector<Field> fields;    // in stream order
    std::vector<Field> repeated;  // after a Count field: that many groups of these
};

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> kLayouts = {
        {L"AcDbMlineStyle",
         {{Kind::T, 2},
          {Kind::T, 3},
          {Kind::BS, 70},
          {Kind::CMC, 62},
          {Kind::Angle, 51},
          {Kind::Angle, 52},
          {Kind::Count, 71}},
         {{Kind::BD, 49}, {Kind::CMC, 62}, {Kind::Linetype, 6}}},
        {L"AcDbDictionaryVar", {{Kind::RC, 280}, {Kind::T, 1}}, {}},
        {L"AcDbScale",
         {{Kind::BS, 70}, {Kind::T, 300}, {Kind::BD, 140}, {Kind::BD, 141}, {Kind::B, 290}},
         {}},
        {L"AcDbWipeoutVariables", {{Kind::BS, 70}}, {}},
    };
    // Built once and never changed, so pointers to its entries stay valid for the rest of the run.
    return kLayouts;
}

// Compares the object's own class name, so a class merely derived from a listed one gets null.
// Null means the table has no entry for the class, not that the class can't be converted:
// multilines and others have code of their own.
const Layout* layoutOf(const OdDbObject* obj) {
    const OdString name = obj->isA()->name();
    for (const Layout& l : layouts())
        if (name == OdString(l.className))
            return &l;
    return nullptr;
}

bool isMline(const OdDbObject* obj) {
    return obj->isA()->name() == OdString(L"AcDbMline");
}

bool isMLeader(const OdDbObject* obj) {
    return obj->isA()->name() == OdString(L"AcDbMLeader");
}

bool isTable(const OdDbObject* obj) {
    return obj->isA()->name() == OdString(L"AcDbTable");
}

bool isTableGeometry(const OdDbObject* obj) {
    return obj->isA()->name() == OdString(L"AcDbTableGeometry");
}

// A null id becomes handle 0, which the code here also uses for "no such object".
uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// The linetypes a file numbers by index: the table's records without ByBlock and ByLayer, which
// have numbers of their own.
constexpr uint16_t kByLayerIndex = 32767;
constexpr uint16_t kByBlockIndex = 32766;

// The position in the returned list is the index a file stores, so reading and writing both have
// to use this function. With ByBlock, ByLayer, Continuous and Dashed in the table, Continuous is 0
// and Dashed is 1. The list is empty when the linetype table can't be opened.
std::vector<uint64_t> indexedLinetypes(OdDbDatabase* db) {
    std::vector<uint64_t> out;
    auto table = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject().get());
    if (table.isNull())
        return out;
    for (const OdDbObjectId& id : table->recordIds()) {
        // Erased records are skipped as well; counting one would shift the index of every linetype
        // behind it.
        if (id.isNull() || id.isErased() || id == db->getLinetypeByBlockId() ||
            id == db->getLinetypeByLayerId())
            continue;
        out.push_back(handleOf(id));
    }
    return out;
}

// The two reserved numbers are tested before the list is built. An index past the end gives handle
// 0 and no failure: with two listed linetypes, index 2 does so.
uint64_t linetypeOfIndex(OdDbDatabase* db, uint16_t index) {
    if (index == kByLayerIndex)
        return handleOf(db->getLinetypeByLayerId());
    if (index == kByBlockIndex)
        return handleOf(db->getLinetypeByBlockId());
    const std::vector<uint64_t> list = indexedLinetypes(db);
    return index < list.size() ? list[index] : 0;
}

// The release of kept DWG data (R13 and R14 data read as those releases).
bool releaseOfKept(const OdDbProxyData& kept, DwgVersion& version) {
    if (dwgVersionOfDb(kept.dwgVersion, version))
        return true;
    // Callers decode only after a true result, so that no reader is set up with a release that was
    // never determined.
    if (kept.dwgVersion != OdDb::vAC12 && kept.dwgVersion != OdDb::vAC14)
        return false;
    version = kept.dwgVersion == OdDb::vAC12 ? DwgVersion::R13 : DwgVersion::R14;
    return true;
}

// Reads the fields from DWG data of `version`; handles are taken in order from `handles`.
bool decodeDwg(const Layout& layout, OdDbDatabase* db, const OdDbProxyData& kept, DwgVersion version,
               std::vector<DwgKeptValue>& out) {
    // Texts before 2007 are in the code page of the file the data came from, which the drawing kept.
    DwgKeptStreams streams(kept, version, dwgCodePageOfDb(db));
    DwgBitReader& data = streams.data;
    DwgBitReader& strings = streams.strings;
    size_t nextHandle = 0;
    // Appends one value of the type that goes with the field's kind; the writer later insists on
    // that same type. Angles stay in radians here, as DWG stores them; only the DXF side converts.
    auto readOne = [&](const Field& f) -> bool {
        switch (f.kind) {
            case Kind::RC:
            case Kind::Count:
                out.emplace_back(int64_t{data.readRC()});
                break;
            case Kind::BS:
                out.emplace_back(int64_t{data.readBSd()});
                break;
            case Kind::BD:
            case Kind::Angle:
                out.emplace_back(data.readBD());
                break;
            case Kind::B:
                out.emplace_back(int64_t{data.readB()});
                break;
            case Kind::T:
                out.emplace_back(data.readT());
                break;
            case Kind::CMC:
                out.emplace_back(data.readCMC());
                break;
            case Kind::Linetype:
                // From 2018 on the linetype is a reference in the handle list and takes nothing
                // from the data bits. Before that it is a 16-bit index in the data. Both end as a
                // handle, so the value no longer depends on the release.
                if (version >= DwgVersion::R2018) {
                    // Running out of references means the data don't have this layout, so the
                    // decoding fails rather than going on with a null linetype.
                    if (nextHandle >= kept.dwgHandles.size())
                        return false;
                    out.emplace_back(handleOf(kept.dwgHandles[nextHandle++]));
                } else {
                    out.emplace_back(linetypeOfIndex(db, data.readBS()));
                }
                break;
        }
        // Tested after each field, so that a read past the end stops the decoding at once and no
        // later field or count is taken from it.
        return data.ok() && strings.ok();
    };
    for (const Field& f : layout.fields) {
        if (!readOne(f))
            return false;
        if (f.kind == Kind::Count) {
            // The count was stored as one byte, which keeps the loop short whatever the data hold.
            // A count of 0 simply reads no repeated groups.
            const int64_t n = std::get<int64_t>(out.back());
            for (int64_t i = 0; i < n; ++i)
                for (const Field& r : layout.repeated)
                    if (!readOne(r))
                        return false;
        }
    }
    // The layout has to account for all of the data, the texts and the references; anything else
    // means the data is not what the layout says, and converting it would lose or garble it.
    return streams.exact() && nextHandle == kept.dwgHandles.size();
}

// Gives an index its 2004 form, with the method in the top byte of `rgb`. DXF reading and
// colorFor() share it, so an index from either source ends up the same.
DwgColor colorOfIndex(int64_t index) {
    DwgColor c = dwgFromCmColor(OdCmColor::fromACI(static_cast<int16_t>(index)));
    // BYLAYER as files from 2004 on give it: the method word alone, no index beside it.
    if (c.rgb >> 24 == 0xC0) {
        // BYLAYER comes in as index 256 and leaves as index 0 with only the method word set;
        // colorFor() turns it back into 256 for older releases.
        c.index = 0;
        c.rgb = 0xC0000000u;
    }
    return c;
}

// A colour in the form of `version`: before 2004 an index alone (256 BYLAYER, 0 BYBLOCK), from 2004 on
// with the method word, which colours from older files don't have yet.
DwgColor colorFor(const DwgColor& c, DwgVersion version) {
    // The top byte of `rgb` tells how the colour is given. Zero marks a colour from before 2004,
    // where the index alone counts.
    const uint8_t method = static_cast<uint8_t>(c.rgb >> 24);
    if (version >= DwgVersion::R2004)
        return method == 0 ? colorOfIndex(c.index) : c;
    // Without a method word the colour is already in the older form and goes through unchanged.
    if (method == 0)
        return c;
    DwgColor out;
    switch (method) {
        case 0xC0:
            out.index = 256;
            break;
        case 0xC1:
            out.index = 0;
            break;
        case 0xC3:
            // The index sits in the lowest byte of the colour word: 0xC3000005 becomes index 5.
            out.index = static_cast<int16_t>(c.rgb & 0xFF);
            break;
        case 0xC8:
            out.index = 257;
            break;
        default:
            // A true colour: the nearest index is all an older release can keep.
            out.index = dwgToCmColor(c).colorIndex();
            break;
    }
    return out;
}

// Reads the fields from the DXF groups after the class's subclass marker. DXF orders the leading
// fields its own way: each is found by its group code among the groups before the count of
// repeated groups; those follow the count in order.
bool decodeDxf(const Layout& layout, OdDbDatabase* db, const OdResBuf* groups,
               std::vector<DwgKeptValue>& out) {
    // Subclass markers are left out, so that neighbouring entries are neighbouring data groups;
    // the test for a 420 behind a colour relies on that. The entries point into the caller's
    // chain, which has to outlive this call.
    std::vector<const OdResBuf*> items;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get())
        if (rb->restype() != 100)
            items.push_back(rb);
    // Without a count field in the layout, or without its group in the data, all groups are
    // leading ones and are found by code alone.
    size_t headEnd = items.size();
    for (const Field& f : layout.fields) {
        if (f.kind != Kind::Count)
            continue;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->restype() == f.dxf) {
                // One past the count group, so the count itself is still found among the leading
                // groups, while a 62 of the first repeated group can't be taken for the leading
                // 62.
                headEnd = i + 1;
                break;
            }
    }
    // Used only for the repeated groups, and it only moves forward, so no group is read for two
    // fields.
    size_t at = headEnd;
    bool repeated = false;
    // The group of `code`: the first one among the leading groups, or the next one in order among
    // the repeated ones (groups of other codes before it belong to later additions and are passed over).
    auto take = [&](int code, size_t& where) -> const OdResBuf* {
        const size_t from = repeated ? at : 0;
        const size_t to = repeated ? items.size() : headEnd;
        for (size_t i = from; i < to; ++i) {
            if (items[i]->restype() == code) {
                where = i;
                if (repeated)
                    at = i + 1;
                return items[i];
            }
        }
        return nullptr;
    };
    auto readOne = [&](const Field& f) -> bool {
        size_t where = 0;
        const OdResBuf* rb = take(f.dxf, where);
        switch (f.kind) {
            case Kind::RC:
            case Kind::BS:
            case Kind::B:
            case Kind::Count:
                // A missing number reads as 0. For the count this means no repeated groups.
                out.emplace_back(rb ? rb->getInt64() : int64_t{0});
                break;
            case Kind::BD:
                out.emplace_back(rb ? rb->getDouble() : 0.0);
                break;
            case Kind::Angle:
                // DXF holds degrees and the value list radians: 45 becomes about 0.7854. A missing
                // angle becomes a right angle, not 0.
                out.emplace_back(rb ? rb->getDouble() * std::numbers::pi / 180.0 : std::numbers::pi / 2);
                break;
            case Kind::T:
                out.emplace_back(rb ? std::wstring(rb->getString().c_str()) : std::wstring());
                break;
            case Kind::CMC: {
                // A missing colour counts as 256, which is BYLAYER.
                DwgColor c = colorOfIndex(rb ? rb->getInt64() : 256);
                // A true colour follows its index as group 420.
                if (rb && where + 1 < items.size() && items[where + 1]->restype() == 420) {
                    // The index stays in the colour and the true colour goes into the word beside
                    // it: a 420 of 16711680 is 0xFF0000 and gives 0xC2FF0000. The mask keeps stray
                    // high bits of the group out of the method byte.
                    c.rgb = 0xC2000000u | (static_cast<uint32_t>(items[where + 1]->getInt64()) & 0xFFFFFF);
                    // Moves past the 420 as well. With the 62 at entry 10 and its 420 at 11, the
                    // next search starts at 12. Leading groups are found by code, so there is no
                    // position to move.
                    if (repeated)
                        at = std::max(at, where + 2);
                }
                out.emplace_back(c);
                break;
            }
            case Kind::Linetype: {
                // DXF names the linetype, so the name is looked up in the drawing's table. A
                // missing group stands for ByLayer, and the two special names are matched without
                // regard to case.
                const OdString name = rb ? rb->getString() : OdString(L"BYLAYER");
                uint64_t h = 0;
                if (name.iCompare(L"BYLAYER") == 0)
                    h = handleOf(db->getLinetypeByLayerId());
                else if (name.iCompare(L"BYBLOCK") == 0)
                    h = handleOf(db->getLinetypeByBlockId());
                else if (auto t = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject().get());
                         !t.isNull())
                    h = handleOf(t->getAt(name));
                // An unknown name fails the whole decoding instead of falling back to another
                // linetype; dwgKeptGoesAsProxy() then keeps the data in a proxy.
                if (!h)
                    return false;
                out.emplace_back(h);
                break;
            }
        }
        return true;
    };
    for (const Field& f : layout.fields) {
        if (!readOne(f))
            return false;
        if (f.kind == Kind::Count) {
            const int64_t n = std::get<int64_t>(out.back());
            // DWG stores this count as one byte, so a larger one couldn't be written back: 300
            // would be cut to 44.
            if (n < 0 || n > 255)
                return false;
            // Switches take() from searching by code to reading in order. It is switched back
            // after the loop, so that a leading field listed behind the count would again be found
            // by its code.
            repeated = true;
            for (int64_t i = 0; i < n; ++i)
                for (const Field& r : layout.repeated)
                    if (!readOne(r))
                        return false;
            repeated = false;
        }
    }
    return true;
}

// DXF groups in the form the reader's dwgDecodeProxyDxfGroups() takes back.
void writeDxfGroups(const OdResBuf* groups, DwgBitWriter& data, DwgBitWriter& handles) {
    // The group count comes first, then each group's code and value. The value's type isn't
    // written: the reader can only derive it from the code, so the choice has to come from
    // dwgProxyGroupKind() here too.
    data.writeBL(odResBufChainLength(groups));
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        const int code = rb->restype();
        data.writeBS(static_cast<uint16_t>(code));
        switch (dwgProxyGroupKind(code)) {
            case DwgProxyGroupKind::Real:
                data.writeRD(rb->getDouble());
                break;
            case DwgProxyGroupKind::Integer:
                data.writeRLL(static_cast<uint64_t>(rb->getInt64()));
                break;
            case DwgProxyGroupKind::Binary: {
                const OdBinaryData& b = rb->getBinaryChunk();
                // Binary and text values vary in size, so their length in bytes goes before them,
                // also when it is 0.
                data.writeBL(static_cast<uint32_t>(b.size()));
                if (!b.empty())
                    data.writeBytes(b.data(), b.size());
                break;
            }
            case DwgProxyGroupKind::Text: {
                // The length counts UTF-8 bytes, not characters: "é" counts as 2.
                const std::string text = rb->getString().toUtf8();
                data.writeBL(static_cast<uint32_t>(text.size()));
                if (!text.empty())
                    data.writeBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                break;
            }
            case DwgProxyGroupKind::Reference: {
                // The reference code states ownership and strength: 2 and 3 are soft and hard
                // owners, 4 is a soft pointer. Other reference groups go as 5, a hard pointer.
                uint8_t refCode = 5;
                switch (OdDxfCode::_getType(code)) {
                    case OdDxfCode::SoftPointerId:
                        refCode = 4;
                        break;
                    case OdDxfCode::SoftOwnershipId:
                        refCode = 2;
                        break;
                    case OdDxfCode::HardOwnershipId:
                        refCode = 3;
                        break;
                    default:
                        break;
                }
                // The reference goes to the handle stream and leaves only its group code in the
                // data, so the order of the handles has to be the order of their groups.
                handles.writeH(refCode, handleOf(rb->getObjectId()));
                break;
            }
        }
    }
}

}  // namespace

// Opens readers on the kept data and texts, ending at the exact bit and not at the last whole
// byte. From 2007 on, texts are read through the second reader; before that they lie in the data
// themselves. The data reader is given the address of the `strings` member, so the object has to
// stay where it was made.
DwgKeptStreams::DwgKeptStreams(const OdDbProxyData& kept, DwgVersion version, int codePage)
    : data(kept.dwgData.data(), kept.dwgData.size(), version),
      strings(kept.dwgStrings.data(), kept.dwgStrings.size(), version) {
    data.setEnd(static_cast<size_t>(kept.dwgDataBits));
    data.setCodePage(codePage);
    strings.setEnd(static_cast<size_t>(kept.dwgStringBits));
    if (version >= DwgVersion::R2007)
        data.setStringStream(&strings);
}

// Tells whether the fields used up everything. Before 2007 up to 7 bits may be left as filling of
// the last byte, so 5 leftover bits pass and 8 don't. From 2007 on the kept length is exact and
// nothing may be left. Decoders ask this last, since any unread bit counts against them.
bool DwgKeptStreams::exact() const {
    const bool whole =
        data.version() >= DwgVersion::R2007 ? data.remainingBits() == 0 : data.remainingBits() < 8;
    return whole && strings.remainingBits() == 0;
}

bool dwgKeptReleaseOf(const OdDbProxyData& kept, DwgVersion& version) {
    return releaseOfKept(kept, version);
}

// Gives the fallback without a database, and also when the handle doesn't lead to a symbol table
// record, so callers always have a name to write.
OdString dwgKeptRecordName(OdDbDatabase* db, uint64_t handle, const OdString& fallback) {
    if (!db)
        return fallback;
    auto rec = OdDbSymbolTableRecord::cast(db->getOdDbObjectId(OdDbHandle(handle)).openObject());
    return rec.isNull() ? fallback : rec->getName();
}

DwgColor dwgKeptColorFor(const DwgColor& c, DwgVersion version) {
    return colorFor(c, version);
}

// A multiline has the same layout in every release and holds no texts, so its bits can go over
// without being decoded. That is why kept string bits rule it out.
bool dwgKeptDataFitsEveryRelease(const OdDbObject* obj, const OdDbProxyData& kept) {
    return kept.dwgVersion >= OdDb::vAC15 && kept.dwgStringBits == 0 &&
           obj->isA()->name() == OdString(L"AcDbMline");
}

// These records can only go into releases up to 2000. dwgKeptGoesAsProxy() asks this before it
// looks at the data, so that they aren't wrapped there.
bool dwgKeptVxGoesInto(const OdDbObject* obj, DwgVersion version) {
    return version <= DwgVersion::R2000 && odDbKeptIsVxTable(obj);
}

// The cheap tests that rule a proxy out come first, then those that depend on the target release,
// and last a trial decoding. A false result doesn't promise that the fields can be decoded: data
// already in the target's release also end here, without being looked at.
bool dwgKeptGoesAsProxy(const OdDbObject* obj, DwgVersion version) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept || kept->dwgVersion == dwgDbVersion(version) ||
        obj->isA()->name() == OdString(L"AcDbPlaceHolder") || dwgKeptVxGoesInto(obj, version))
        return false;
    if (dwgMakesModelerRecord(obj, *kept, version))
        return false;
    if (dwgKeptDataFitsEveryRelease(obj, *kept))
        return false;
    // These classes may decode well and still have no form in the target release. The trial
    // decoding below doesn't know the target, so it can't replace these tests.
    if ((isTable(obj) && !dwgTableRecordFits(obj, version)) ||
        (dwgIsTableContent(obj) && !dwgTableContentRecordFits(obj, version)) ||
        (dwgIsKeptStyle(obj) && !dwgKeptStyleHasLayoutIn(obj, version)) ||
        (dwgIsKeptAssoc(obj) && !dwgKeptAssocWritesInto(obj, version)))
        return true;
    // Data of a known layout that do not decode to it (a DXF multiline whose counts do not match its
    // vertices) are kept whole in a proxy rather than failing the file.
    std::vector<DwgKeptValue> fields;
    // Only the success counts here; the decoded values are dropped. The class is tested first, so
    // a class without a known layout is never decoded.
    return !dwgKeptClassIsConvertible(obj) || !dwgDecodeKeptFields(obj, *kept, fields);
}

// Writes the class number, the release of the wrapped data, the mark for DXF groups and then the
// data, in that order. Both failures are found before the first write, so a false result leaves
// the streams as they were.
bool dwgWriteProxyData(const OdDbObject* obj, std::uint32_t classId, DwgVersion version, DwgBitWriter& data,
                       DwgBitWriter& strings, DwgBitWriter& handles, std::string& error) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept) {
        error = "the object keeps no data to carry as a proxy";
        return false;
    }
    const bool fromDxf = kept->dwgVersion == OdDb::kDHL_Unknown;
    // Groups read from DXF name the release being written: they are in no release's DWG form.
    const uint32_t release = dwgProxyRelease(fromDxf ? dwgDbVersion(version) : kept->dwgVersion);
    if (!release) {
        error = "the kept data are of a release a proxy cannot name";
        return false;
    }
    data.writeBL(classId);
    data.writeBL(release);
    if (version >= DwgVersion::R2018)
        data.writeBL(0);  // maintenance release, which nothing kept records
    data.writeB(fromDxf);
    if (fromDxf) {
        // A solid's SAB kept apart goes in the groups as SAT text: a proxy has no data store either.
        OdResBufPtr modeler =
            odDbModelerGroups(OdDbEntity::cast(obj).get(), *kept, false, nullptr, dwgDbVersion(version));
        // Modeler groups, when there are any, replace the kept groups as a whole; otherwise the
        // kept groups go out as they are.
        writeDxfGroups(modeler ? modeler.get() : kept->dxfGroups.get(), data, handles);
        return true;
    }
    // Appends by bit count, not by bytes: 13 kept bits held in 2 bytes add 13 bits, and what
    // follows joins them directly.
    data.appendBits(std::vector<uint8_t>(kept->dwgData.begin(), kept->dwgData.end()),
                    static_cast<size_t>(kept->dwgDataBits));
    if (kept->dwgVersion >= OdDb::vAC21) {
        // Data kept from 2007 on have their texts in a stream of their own. Where they go depends
        // on the target: into its string stream if it has one, else behind the data bits.
        DwgBitWriter keptStrings(DwgVersion::R2007);
        if (kept->dwgStringBits > 0)
            keptStrings.appendBits(std::vector<uint8_t>(kept->dwgStrings.begin(), kept->dwgStrings.end()),
                                   static_cast<size_t>(kept->dwgStringBits));
        if (version >= DwgVersion::R2007) {
            if (kept->dwgStringBits > 0)
                strings.appendBits(keptStrings.bytes(), keptStrings.position());
        } else {
            // Also called when no text was kept; the stream is then empty.
            data.appendStringStream(keptStrings);
        }
    }
    for (size_t i = 0; i < kept->dwgHandles.size(); ++i) {
        // There may be fewer codes than handles; a handle without a code goes out as a hard
        // pointer.
        int code = i < kept->dwgHandleCodes.size() ? kept->dwgHandleCodes[i] : 5;
        // Relative codes were resolved when read; they go back as the plain soft/hard pointers.
        if (code > 5)
            code = 5;
        handles.writeH(static_cast<uint8_t>(code), handleOf(kept->dwgHandles[i]));
    }
    return true;
}

// Has to agree with the branches of dwgDecodeKeptFields(): dwgKeptGoesAsProxy() takes a class not
// named here as a proxy without trying to decode it. For some classes the object itself is
// examined as well, not just its class.
bool dwgKeptClassIsConvertible(const OdDbObject* obj) {
    return layoutOf(obj) != nullptr || isMline(obj) || isMLeader(obj) || (isTable(obj) && dwgTableIsConvertible(obj)) ||
           isTableGeometry(obj) || (dwgIsTableContent(obj) && dwgTableContentIsConvertible(obj)) ||
           dwgCellStyleMapIsConvertible(obj) || dwgFieldListIsConvertible(obj) || dwgKeptStyleIsConvertible(obj) ||
           dwgKeptAssocIsConvertible(obj) || dwgDataTableIsConvertible(obj) || dwgIsKeptSortents(obj) ||
           dwgIsKeptPlainRecord(obj);
}

// Picks the decoder by class and then by source, DXF groups or DWG bits. `out` is emptied first,
// but after a false result it may hold the values read up to the failure and is not to be used.
// Decoders that need the drawing's tables or code page fail for an object outside a database.
bool dwgDecodeKeptFields(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    if (dwgIsKeptAssoc(obj))
        return dwgKeptAssocFields(obj, kept, out);
    if (dwgIsKeptSortents(obj))
        return dwgKeptSortentsFields(kept, out);
    if (dwgIsKeptPlainRecord(obj))
        return dwgKeptPlainRecordFields(obj, kept, out);
    if (isTable(obj))
        return obj->database() && dwgTableFieldsFromKept(obj, kept, out);
    if (dwgIsTableContent(obj))
        return obj->database() && dwgTableContentFieldsFromKept(obj, kept, out);
    if (dwgIsCellStyleMap(obj))
        return obj->database() && dwgCellStyleMapFieldsFromKept(obj, kept, out);
    if (dwgIsDataTable(obj))
        return obj->database() && dwgDataTableFieldsFromKept(obj, kept, out);
    if (dwgIsFieldList(obj))
        return dwgFieldListFieldsFromKept(obj, kept, out);
    if (DwgVersion release; isTableGeometry(obj))
        return kept.dwgVersion == OdDb::kDHL_Unknown
                   ? dwgTableGeometryFieldsFromDxf(kept.dxfGroups.get(), out)
                   : releaseOfKept(kept, release) && dwgTableGeometryFieldsFromDwg(kept, release, out);
    const Layout* layout = layoutOf(obj);
    OdDbDatabase* db = obj->database();
    // A style outside a database skips this branch and is refused by the general test for a
    // database below.
    if (DwgVersion release; dwgIsKeptStyle(obj) && db)
        return kept.dwgVersion == OdDb::kDHL_Unknown
                   ? dwgKeptStyleFieldsFromDxf(obj, kept.dxfGroups.get(), db, out)
                   : releaseOfKept(kept, release) &&
                         dwgKeptStyleFieldsFromDwg(obj, kept, release, dwgCodePageOfDb(db), out);
    // From here on only the table's classes, multilines and multileaders remain. `layout` is null
    // for the last two, which is how the returns below tell them from the table's classes.
    if ((!layout && !isMline(obj) && !isMLeader(obj)) || !db)
        return false;
    if (isMLeader(obj) && kept.dwgVersion == OdDb::kDHL_Unknown)
        return dwgMLeaderFieldsFromDxf(kept.dxfGroups.get(), out);
    // DXF groups have to be dealt with before releaseOfKept(), since they belong to no DWG
    // release.
    if (kept.dwgVersion == OdDb::kDHL_Unknown)
        return layout ? decodeDxf(*layout, db, kept.dxfGroups.get(), out)
                      : dwgMlineFieldsFromDxf(kept.dxfGroups.get(), out);
    // R13 and R14 data have the layouts of 2000 for these classes.
    DwgVersion version;
    if (!releaseOfKept(kept, version))
        return false;
    if (isMLeader(obj))
        return dwgMLeaderFieldsFromDwg(kept, version, dwgCodePageOfDb(db), out);
    return layout ? decodeDwg(*layout, db, kept, version, out) : dwgMlineFieldsFromDwg(kept, version, out);
}

// The counterpart of dwgDecodeKeptFields(): `fields` has to come from an object of the same class,
// since the values carry no field names. When it fails, bits already written stay in the streams,
// so the caller has to discard them.
bool dwgWriteKeptFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields, DwgVersion version,
                        DwgBitWriter& data, DwgBitWriter& handles, std::string& error) {
    if (dwgIsKeptAssoc(obj)) {
        if (dwgWriteKeptAssocFields(obj, fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsKeptSortents(obj)) {
        if (dwgWriteKeptSortentsFields(fields, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsKeptPlainRecord(obj)) {
        if (dwgWriteKeptPlainRecordFields(obj, fields, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (isTableGeometry(obj)) {
        if (dwgWriteTableGeometryFields(fields, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (isTable(obj)) {
        if (dwgWriteTableFields(obj, fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsTableContent(obj)) {
        if (dwgWriteTableContentFields(fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsCellStyleMap(obj)) {
        if (dwgWriteCellStyleMapFields(fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsDataTable(obj)) {
        if (dwgWriteDataTableFields(fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsFieldList(obj)) {
        if (dwgWriteFieldListFields(fields, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (dwgIsKeptStyle(obj)) {
        if (dwgWriteKeptStyleFields(obj, fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    if (isMline(obj) || isMLeader(obj)) {
        if (isMline(obj) ? dwgWriteMlineFields(fields, data, handles)
                         : dwgWriteMLeaderFields(fields, version, data, handles))
            return true;
        error = "the kept fields do not fit the class's layout";
        return false;
    }
    const Layout* layout = layoutOf(obj);
    OdDbDatabase* db = obj->database();
    if (!layout || !db) {
        error = "the object's class has no known DWG layout";
        return false;
    }
    // Position in the value list, moved on by writeOne() with each field; leading and repeated
    // fields share it.
    size_t at = 0;
    std::vector<uint64_t> linetypes;
    auto writeOne = [&](const Field& f) -> bool {
        if (at >= fields.size())
            return false;
        // Each case accepts only the type the decoder stores for that kind. A value of another
        // type gives a null pointer and ends the writing with an error instead of being converted.
        const DwgKeptValue& v = fields[at++];
        const int64_t* i = std::get_if<int64_t>(&v);
        const double* d = std::get_if<double>(&v);
        switch (f.kind) {
            case Kind::RC:
            case Kind::Count:
                if (!i)
                    return false;
                data.writeRC(static_cast<uint8_t>(*i));
                break;
            case Kind::BS:
                if (!i)
                    return false;
                // Keeps the low 16 bits, so a negative value goes out in two's complement: -1 as
                // 65535.
                data.writeBS(static_cast<uint16_t>(*i));
                break;
            case Kind::B:
                if (!i)
                    return false;
                data.writeB(*i != 0);
                break;
            case Kind::BD:
            case Kind::Angle:
                if (!d)
                    return false;
                data.writeBD(*d);
                break;
            case Kind::T: {
                const std::wstring* s = std::get_if<std::wstring>(&v);
                if (!s)
                    return false;
                data.writeT(*s);
                break;
            }
            case Kind::CMC: {
                const DwgColor* c = std::get_if<DwgColor>(&v);
                if (!c)
                    return false;
                // The colour is brought into the target's form only now; the value list keeps it
                // as it was read.
                data.writeCMC(colorFor(*c, version));
                break;
            }
            case Kind::Linetype: {
                const uint64_t* h = std::get_if<uint64_t>(&v);
                if (!h)
                    return false;
                if (version >= DwgVersion::R2018) {
                    // The reverse of the decoder: from 2018 on a hard pointer in the handle stream
                    // and nothing in the data bits, before that an index in the data.
                    handles.writeH(5, *h);
                } else if (*h == handleOf(db->getLinetypeByLayerId())) {
                    data.writeBS(kByLayerIndex);
                } else if (*h == handleOf(db->getLinetypeByBlockId())) {
                    data.writeBS(kByBlockIndex);
                } else {
                    // Built at the first ordinary linetype and used again for the following ones,
                    // so the table isn't walked for each element.
                    if (linetypes.empty())
                        linetypes = indexedLinetypes(db);
                    auto it = std::find(linetypes.begin(), linetypes.end(), *h);
                    // A linetype without an index in this drawing can't be expressed in an older
                    // release. Handle 0, which an unknown index was decoded to, ends here too.
                    if (it == linetypes.end())
                        return false;
                    // With Continuous and Dashed listed in that order, Dashed is written as 1.
                    data.writeBS(static_cast<uint16_t>(it - linetypes.begin()));
                }
                break;
            }
        }
        return true;
    };
    for (const Field& f : layout->fields) {
        if (!writeOne(f)) {
            error = "the kept fields do not fit the class's layout";
            return false;
        }
        if (f.kind == Kind::Count) {
            // The count is the value just written, so it is known to be an integer. A list that
            // ends before the announced groups do makes writeOne() fail.
            const int64_t n = std::get<int64_t>(fields[at - 1]);
            for (int64_t k = 0; k < n; ++k)
                for (const Field& r : layout->repeated)
                    if (!writeOne(r)) {
                        error = "the kept fields do not fit the class's layout";
                        return false;
                    }
        }
    }
    return true;
}

}  // namespace kit::dwg

namespace kit::dwg {

namespace {

// How the DXF reference files the classes of known layout: their subclass marker and the order of
// their leading groups (repeated groups follow in stream order).
struct DxfForm {
    const wchar_t* className;
    // The marker may differ from the class name: AcDbDictionaryVar is filed under
    // DictionaryVariables.
    const wchar_t* marker;
    // Group codes of the layout's leading fields, each listed once. A leading field whose code is
    // missing here would not be written at all.
    std::vector<int> leading;
};

// Each class in layouts() needs an entry here too; without one dwgKeptFieldsAsDxf() returns no
// groups for it.
const DxfForm* dxfFormOf(const OdDbObject* obj) {
    static const DxfForm kForms[] = {
        {L"AcDbMlineStyle", L"AcDbMlineStyle", {2, 70, 3, 62, 51, 52, 71}},
        {L"AcDbDictionaryVar", L"DictionaryVariables", {280, 1}},
        {L"AcDbScale", L"AcDbScale", {70, 300, 140, 141, 290}},
        {L"AcDbWipeoutVariables", L"AcDbWipeoutVariables", {70}},
    };
    const OdString name = obj->isA()->name();
    for (const DxfForm& f : kForms)
        if (name == OdString(f.className))
            return &f;
    return nullptr;
}

// The groups of one field's value.
void appendGroups(OdResBufPtr& head, OdResBuf*& tail, OdDbDatabase* db, const Field& f, const DwgKeptValue& v) {
    // Adds a group at the end of the chain. While `tail` is null the chain is empty and the group
    // becomes its head; after that only `tail` moves. `head` owns the chain and `tail` merely
    // points into it.
    auto add = [&](OdResBufPtr rb) {
        if (tail)
            tail = odResBufLink(tail, std::move(rb));
        else
            tail = (head = std::move(rb)).get();
    };
    // The value has to come from a decoding with this same field: std::get throws when the types
    // differ.
    switch (f.kind) {
        case Kind::Angle:
            add(OdResBuf::newRb(f.dxf, std::get<double>(v) * 180.0 / std::numbers::pi));
            break;
        case Kind::BD:
            add(OdResBuf::newRb(f.dxf, std::get<double>(v)));
            break;
        case Kind::T:
            add(OdResBuf::newRb(f.dxf, OdString(std::get<std::wstring>(v).c_str())));
            break;
        case Kind::CMC: {
            const DwgColor& c = std::get<DwgColor>(v);
            OdCmColor cm = dwgToCmColor(c);
            // A true colour gives its nearest index too, as DXF wants both.
            const int64_t index = cm.isByColor() ? colorFor(c, DwgVersion::R2000).index : cm.colorIndex();
            add(OdResBuf::newRb(f.dxf, index));
            // Red, green and blue are packed from the high byte down: 255, 128, 0 gives 16744448.
            // The group has to follow its index directly, as decodeDxf() looks for it only there.
            if (cm.isByColor())
                add(OdResBuf::newRb(420, std::int64_t{(cm.red() << 16) | (cm.green() << 8) | cm.blue()}));
            break;
        }
        case Kind::Linetype:
            // The handle becomes a name again; a linetype that can't be found is named BYLAYER.
            add(OdResBuf::newRb(f.dxf, dwgKeptRecordName(db, std::get<uint64_t>(v), L"BYLAYER")));
            break;
        default:
            // The remaining kinds, the counts and flags among them, were all decoded to integers.
            add(OdResBuf::newRb(f.dxf, std::get<int64_t>(v)));
            break;
    }
}

// A multiline's DWG data as its DXF groups, its style named as the style it refers to names itself.
OdResBufPtr mlineAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    std::vector<DwgKeptValue> fields;
    if (!dwgDecodeKeptFields(obj, kept, fields))
        return OdResBufPtr();
    // Stays in use when the style can't be opened, keeps no data or doesn't decode, so the
    // multiline still gets its groups.
    OdString styleName = L"STANDARD";
    // The style's name is its first field, whichever form the style was kept in.
    std::vector<DwgKeptValue> styleFields;
    // The multiline's first reference is its style. The style is decoded by the same
    // dwgDecodeKeptFields(), so it may itself come from DWG or from DXF.
    if (OdDbObjectPtr style = kept.dwgHandles[0].openObject(); !style.isNull())
        if (const OdDbProxyData* k = odDbKeptDataOf(style.get());
            k && dwgDecodeKeptFields(style.get(), *k, styleFields) && !styleFields.empty())
            if (auto* name = std::get_if<std::wstring>(&styleFields[0]))
                styleName = OdString(name->c_str());
    return dwgMlineFieldsAsDxf(fields, styleName, kept.dwgHandles[0]);
}

}  // namespace

// Returns the whole chain from the subclass marker on, or null when the data don't decode or the
// class has no DXF form here. Classes with code of their own are dealt with first; what remains
// goes through layouts() and the forms of dxfFormOf().
OdResBufPtr dwgKeptFieldsAsDxf(const OdDbObject* obj, const OdDbProxyData& kept,
                               OdDb::DwgVersion dxfRelease) {
    if (dwgIsKeptAssoc(obj))
        return dwgKeptAssocAsDxf(obj, kept, dxfRelease);
    if (obj->isA()->name() == OdString(L"AcDbMline"))
        return mlineAsDxf(obj, kept);
    if (std::vector<DwgKeptValue> fields; dwgIsKeptSortents(obj))
        return dwgKeptSortentsFields(kept, fields) ? dwgKeptSortentsFieldsAsDxf(fields, obj->database())
                                                   : OdResBufPtr();
    if (std::vector<DwgKeptValue> fields; dwgIsKeptPlainRecord(obj))
        return dwgKeptPlainRecordFields(obj, kept, fields)
                   ? dwgKeptPlainRecordFieldsAsDxf(obj, fields, obj->database())
                   : OdResBufPtr();
    if (isTable(obj))
        return dwgTableAsDxf(obj, kept);
    if (dwgIsTableContent(obj))
        return dwgTableContentAsDxf(obj, kept);
    if (dwgIsCellStyleMap(obj))
        return dwgCellStyleMapAsDxf(obj, kept);
    if (dwgIsDataTable(obj))
        return dwgDataTableAsDxf(obj, kept);
    if (dwgIsFieldList(obj))
        return dwgFieldListAsDxf(obj, kept);
    if (std::vector<DwgKeptValue> fields; isTableGeometry(obj))
        return dwgDecodeKeptFields(obj, kept, fields) ? dwgTableGeometryFieldsAsDxf(fields, obj->database())
                                                      : OdResBufPtr();
    // The release of the kept data, not that of the DXF, is passed on to the style's writer. Data
    // without a known release skip this branch.
    if (DwgVersion release; dwgIsKeptStyle(obj) && releaseOfKept(kept, release)) {
        std::vector<DwgKeptValue> fields;
        if (!dwgDecodeKeptFields(obj, kept, fields))
            return OdResBufPtr();
        return dwgKeptStyleFieldsAsDxf(obj, fields, release, obj->database());
    }
    // A multileader without a known release goes on to the table below, which has no entry for it,
    // so the result is null.
    if (DwgVersion release; isMLeader(obj) && releaseOfKept(kept, release)) {
        std::vector<DwgKeptValue> fields;
        return dwgDecodeKeptFields(obj, kept, fields) ? dwgMLeaderFieldsAsDxf(fields, release, obj->database())
                                                      : OdResBufPtr();
    }
    const Layout* layout = layoutOf(obj);
    const DxfForm* form = dxfFormOf(obj);
    std::vector<DwgKeptValue> values;
    // Both tables have to know the class and the data have to decode in full; a partly decoded
    // object gives no groups.
    if (!layout || !form || !dwgDecodeKeptFields(obj, kept, values))
        return OdResBufPtr();
    OdDbDatabase* db = obj->database();
    // Leading fields by their code, then the repeated ones in order.
    std::vector<std::pair<const Field*, const DwgKeptValue*>> leading, repeated;
    // Walks `values` just as the decoder filled it: each leading field takes one slot, and the
    // count is followed at once by its groups. The lists hold pointers into `values`, which
    // therefore must not change until the groups are made.
    std::size_t at = 0;
    for (const Field& f : layout->fields) {
        leading.emplace_back(&f, &values[at++]);
        if (f.kind == Kind::Count) {
            // For a multiline style with a count of 2, `at` is 7 here; slots 7 to 12 then go to
            // the repeated list.
            const int64_t n = std::get<int64_t>(values[at - 1]);
            for (int64_t i = 0; i < n; ++i)
                for (const Field& r : layout->repeated)
                    repeated.emplace_back(&r, &values[at++]);
        }
    }
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    // The marker starts the chain, so `tail` is set before the first field is appended.
    head = OdResBuf::newRb(100, OdString(form->marker));
    tail = head.get();
    // Puts the leading fields into DXF order: the multiline style's stream order 2, 3, 70 becomes
    // 2, 70, 3. Only the leading list is searched, so the 62 of a repeated group can't slip in
    // here.
    for (int code : form->leading)
        for (const auto& [f, v] : leading)
            if (f->dxf == code)
                appendGroups(head, tail, db, *f, *v);
    // Repeated groups keep their stream order, 49, 62 and 6 for each element of a multiline style,
    // as decodeDxf() reads them in order too.
    for (const auto& [f, v] : repeated)
        appendGroups(head, tail, db, *f, *v);
    return head;
}

}  // namespace kit::dwg
