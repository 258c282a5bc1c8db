/*
 * Keeps a list of (group code, value) items for one object and moves it between memory, DWG bytes
 * and DXF groups. In DWG the group code alone decides how a value is encoded: classOf sorts the
 * code into a class, and dwgIn, byteSize and dwgOut switch on that class, so the three must change
 * together. The field table hands the data row to the callbacks in OdDbXrecordIo, while dxfInGroup
 * and dxfOutFields deal with the DXF groups on the object itself. The items hang from one owning
 * pointer, m_data, and a null pointer stands for a record without data.
 */
#include "kit/db/DbXrecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBufItems.h"

ODRX_DEFINE_MEMBERS2(OdDbXrecord, OdDbObject, L"AcDbXrecord", L"XRECORD", L"")

namespace {

// Each class fixes the form of a value in DWG. kInt8 and kBool are both stored as one byte.
enum class ValueClass {
    kString,
    kHandle,
    kPoint,
    kReal,
    kInt16,
    kInt32,
    kInt64,
    kInt8,
    kBool,
    kBinary,
    kInvalid
};

// Codes 5 and 1004 are cut out of the string ranges around them, 5 as a handle and 1004 as binary,
// while 1005 counts as a string. A code outside the ranges, such as 80, 1072 or a negative one,
// gives kInvalid, and dwgIn and setFromRbChain then refuse the data.
ValueClass classOf(int c) {
    auto in = [c](int a, int b) { return c >= a && c <= b; };
    if (in(0, 4) || in(6, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) ||
        in(470, 479) || c == 999 || in(1000, 1003) || in(1005, 1009))
        return ValueClass::kString;
    if (c == 5 || c == 105 || in(320, 369) || in(390, 399))
        return ValueClass::kHandle;
    if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039))
        return ValueClass::kPoint;
    if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1059))
        return ValueClass::kReal;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return ValueClass::kInt16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || c == 1071)
        return ValueClass::kInt32;
    if (in(160, 169))
        return ValueClass::kInt64;
    if (in(280, 289))
        return ValueClass::kInt8;
    if (in(290, 299))
        return ValueClass::kBool;
    if (in(310, 319) || c == 1004)
        return ValueClass::kBinary;
    return ValueClass::kInvalid;
}

// The low word comes first, so the words 2 and 1 give 0x100000002. Both pass through uint32_t
// because a negative low word would otherwise be sign-extended and fill the high half with ones.
std::uint64_t readRll(OdDbDwgFiler* f) {
    std::uint64_t lo = std::uint32_t(f->rdRL()), hi = std::uint32_t(f->rdRL());
    return lo | (hi << 32);
}

// Must keep the word order of readRll: 0x100000002 goes out as 2, then 1.
void writeRll(OdDbDwgFiler* f, std::uint64_t v) {
    f->wrRL(std::int32_t(std::uint32_t(v)));
    f->wrRL(std::int32_t(std::uint32_t(v >> 32)));
}

}  // namespace

namespace {

// A number of elements, 65536, held against the items, the characters and the bytes separately; it
// is not a size in memory.
constexpr std::size_t kReadRoomKept = 1 << 16;

// The groups up to the end of the record, as odDbReadDxfGroups reads them, points folded; null when
// there are none.
std::unique_ptr<OdResBufItems> readDxfItems(OdDbDxfFiler* filer) {
    // A filer over the groups in memory reads them all in one go, into storage of their size.
    if (const int code = filer->nextItem(); code > 0) {
        static const OdDbDxfFiler::TCodeSet kToTheEnd;
        auto kept = std::make_unique<OdResBufItems>();
        if (filer->rdItemsRun(*kept, code, kToTheEnd)) {
            // With 12 items read the limit is 9: one point folds them to 10 and the storage stays,
            // two points fold them to 8 and it is shrunk.
            const std::size_t read = kept->items.size();
            kept->foldPoints();
            // Points fold three items into one: room for the many a record of points had is given back.
            if (kept->items.size() < read - read / 4)
                kept->items.shrink_to_fit();
            return kept;
        }
    }
    // The peek above has consumed a group, or the end mark of the record, so it goes back before
    // the loop asks for it again.
    filer->pushBackItem();
    // Else read into storage the thread keeps for it, grown once to the largest record, then copied at
    // its size: no growing item by item, and no room left over in what the record keeps.
    thread_local OdResBufItems t_read;
    OdResBufItems& d = t_read;
    d.clear();
    for (int code = filer->nextItem(); code > 0; code = filer->nextItem())
        d.readDxfItem(filer, code);
    // The group that stopped the loop has a code of 0 or less and is not data; it goes back for
    // whoever reads on from here.
    filer->pushBackItem();
    if (d.items.empty())
        return nullptr;
    // Folding comes before the copy, so the copy is made at the folded size.
    d.foldPoints();
    auto kept = std::make_unique<OdResBufItems>(d);
    // The room a rare record of a great many items took is not kept for the rest of the thread.
    if (d.items.capacity() > kReadRoomKept || d.texts.capacity() > kReadRoomKept ||
        d.bytes.capacity() > kReadRoomKept)
        d = OdResBufItems();
    return kept;
}

}  // namespace

// A friend of OdDbXrecord, which is what lets these static callbacks reach m_data.
struct OdDbXrecordIo {
    using Data = OdResBufItems;
    using TItem = Data::TItem;

    // DWG: a byte count, then (RS code, value) pairs with byte-sized encodings, counted until the bytes
    // are used up.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* x = static_cast<OdDbXrecord*>(o);
        // The count covers the codes and the values that follow it. Items are collected in d and
        // handed to the record only at the end, so a failed read leaves the data it had before.
        std::int64_t left = f->rdBL();
        // An implausible count is refused before anything is allocated or read for it.
        if (left < 0 || left > 100000000)
            return eDwgObjectImproperlyRead;
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        auto d = std::make_unique<Data>();
        OdDbDatabase* db = f->database();
        // Each case must subtract exactly the bytes it reads, since the count is the only end
        // mark. With 3 bytes left and code 70, the code and its value take 4, left ends at -1, and
        // the check after the loop rejects the record.
        while (left > 0 && !f->isError()) {
            int code = f->rdRS();
            left -= 2;
            switch (classOf(code)) {
                case ValueClass::kString: {
                    // Read as unsigned, so lengths from 32768 to 65535 do not turn negative.
                    int len = std::uint16_t(f->rdRS());
                    left -= 2;
                    if (wide) {
                        // The item refers to its text by start and length within the shared
                        // d->texts, so the start has to be taken before the characters are
                        // appended.
                        d->add(code, OdResBuf::kStringValue).run = {d->texts.size(), std::size_t(len)};
                        for (int i = 0; i < len; ++i)
                            d->texts += wchar_t(std::uint16_t(f->rdRS()));
                        left -= 2 * len;
                    } else {
                        f->rdRC();  // code page
                        d->addString(code, f->decodeAnsi(f->rdBytes(std::uint32_t(len))).str());
                        left -= 1 + len;
                    }
                    break;
                }
                case ValueClass::kHandle: {
                    OdDbHandle h(readRll(f));
                    left -= 8;
                    // Codes from 330 up become object ids, which translateIds can remap when the
                    // record is cloned. Codes 5, 105 and 320 to 329, null handles, and reads
                    // without a database stay plain handles, which translateIds leaves alone.
                    if (db && !h.isNull() && code >= 330)
                        d->addObjectId(code, db->getOdDbObjectId(h, true));
                    else
                        d->addHandle(code, h);
                    break;
                }
                case ValueClass::kPoint: {
                    double x = f->rdRD(), y = f->rdRD(), z = f->rdRD();
                    d->addPoint(code, OdGePoint3d(x, y, z));
                    left -= 24;
                    break;
                }
                case ValueClass::kReal:
                    d->addDouble(code, f->rdRD());
                    left -= 8;
                    break;
                case ValueClass::kInt16:
                    d->addInt64(code, std::int64_t(f->rdRS()));
                    left -= 2;
                    break;
                case ValueClass::kInt32:
                    d->addInt64(code, std::int64_t(f->rdRL()));
                    left -= 4;
                    break;
                case ValueClass::kInt64:
                    d->addInt64(code, std::int64_t(readRll(f)));
                    left -= 8;
                    break;
                case ValueClass::kInt8:
                case ValueClass::kBool:
                    d->addInt64(code, std::int64_t(f->rdRC()));
                    left -= 1;
                    break;
                case ValueClass::kBinary: {
                    // The length is a single byte, which is why dwgOut cuts a chunk at 255 bytes.
                    int len = f->rdRC();
                    const OdBinaryData b = f->rdBytes(std::uint32_t(len));
                    d->addBinary(code, b.data(), b.size());
                    left -= 1 + len;
                    break;
                }
                case ValueClass::kInvalid:
                    return eDwgObjectImproperlyRead;
            }
        }
        if (left != 0 || f->isError())
            return eDwgObjectImproperlyRead;
        // Keeps the rule that a record without items has a null m_data; a byte count of 0 ends
        // here too.
        if (d->items.empty())
            d.reset();
        x->m_data = std::move(d);
        return eOk;
    }

    // The size of one item as dwgOut writes it, its two-byte code included: a point takes 26
    // bytes, and a 16-bit string of 3 characters takes 2 + 2 + 6 = 10.
    static std::int32_t byteSize(const Data& d, const TItem& it, bool wide) {
        switch (classOf(it.code)) {
            case ValueClass::kString: {
                // The group code, the length word, then the characters (after a code-page byte in 8 bits).
                const auto n = std::int32_t(d.string(it).size());
                return 2 + 2 + (wide ? 2 * n : 1 + n);
            }
            case ValueClass::kHandle:
                return 2 + 8;
            case ValueClass::kPoint:
                return 2 + 24;
            case ValueClass::kReal:
                return 2 + 8;
            case ValueClass::kInt16:
                return 2 + 2;
            case ValueClass::kInt32:
                return 2 + 4;
            case ValueClass::kInt64:
                return 2 + 8;
            case ValueClass::kInt8:
            case ValueClass::kBool:
                return 2 + 1;
            case ValueClass::kBinary: {
                // An item whose code is binary but whose value is of another kind counts as an
                // empty chunk: the code and a zero length byte.
                const std::size_t n = it.kind == OdResBuf::kBinaryValue ? it.run.size : 0;
                return 2 + 1 + std::int32_t(std::min<std::size_t>(255, n));
            }
            case ValueClass::kInvalid:
                return 0;
        }
        return 0;
    }

    // Works in two passes over the items, because the total byte count stands before the first of
    // them.
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* x = static_cast<const OdDbXrecord*>(o);
        if (!x->m_data) {
            f->wrBL(0);
            return;
        }
        const Data& d = *x->m_data;
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        std::vector<OdBinaryData> ansi;
        std::int32_t total = 0;
        for (const TItem& it : d.items) {
            // In the 8-bit form the encoded length can differ from the number of characters, so
            // the string is encoded now, counted by its real size, and kept for the second pass.
            if (!wide && classOf(it.code) == ValueClass::kString) {
                ansi.push_back(f->encodeAnsi(OdString(d.string(it))));
                total += 2 + 2 + 1 + std::int32_t(ansi.back().size());
            } else {
                total += byteSize(d, it, wide);
            }
        }
        f->wrBL(total);
        // Steps through the encoded strings in the order the first pass stored them, so both
        // passes must pick out the same items.
        std::size_t nextAnsi = 0;
        for (const TItem& it : d.items) {
            f->wrRS(std::int16_t(it.code));
            switch (classOf(it.code)) {
                case ValueClass::kString:
                    if (wide) {
                        const std::wstring_view s = d.string(it);
                        f->wrRS(std::int16_t(s.size()));
                        for (wchar_t c : s)
                            f->wrRS(std::int16_t(c));
                    } else {
                        const OdBinaryData& bytes = ansi[nextAnsi++];
                        f->wrRS(std::int16_t(bytes.size()));
                        // The code-page byte; dwgIn reads past it without using its value.
                        f->wrRC(0);
                        f->wrBytes(bytes);
                    }
                    break;
                case ValueClass::kHandle:
                    writeRll(f, d.handle(it).value());
                    break;
                case ValueClass::kPoint: {
                    OdGePoint3d p = d.point(it);
                    f->wrRD(p.x);
                    f->wrRD(p.y);
                    f->wrRD(p.z);
                    break;
                }
                case ValueClass::kReal:
                    f->wrRD(d.real(it));
                    break;
                // Integers are held in 64 bits whatever their code, and are narrowed here to the
                // width that the class of the code has in the file.
                case ValueClass::kInt16:
                    f->wrRS(std::int16_t(d.int64(it)));
                    break;
                case ValueClass::kInt32:
                    f->wrRL(std::int32_t(d.int64(it)));
                    break;
                case ValueClass::kInt64:
                    writeRll(f, std::uint64_t(d.int64(it)));
                    break;
                case ValueClass::kInt8:
                case ValueClass::kBool:
                    f->wrRC(std::uint8_t(d.int64(it)));
                    break;
                case ValueClass::kBinary: {
                    OdBinaryData b = d.binary(it);
                    // The same limit as in byteSize: a chunk of 300 bytes is counted and written
                    // as 255, so the total still matches.
                    if (b.size() > 255)
                        b.resize(255);
                    f->wrRC(std::uint8_t(b.size()));
                    f->wrBytes(b);
                    break;
                }
                case ValueClass::kInvalid:
                    break;
            }
        }
    }

    // DXF: every group after the 280 cloning flag belongs to the data.
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* x = static_cast<OdDbXrecord*>(o);
        // The filer already stands on the first data group; putting it back lets readDxfItems
        // start with it.
        f->pushBackItem();
        x->m_data = readDxfItems(f);
        return eOk;
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        if (const auto* x = static_cast<const OdDbXrecord*>(o); x->m_data)
            x->m_data->writeDxf(f);
    }
};

namespace {

constexpr OdDbFieldIo kDataIo{.dwgIn = &OdDbXrecordIo::dwgIn,
                              .dwgOut = &OdDbXrecordIo::dwgOut,
                              .dxfIn = &OdDbXrecordIo::dxfIn,
                              .dxfOut = &OdDbXrecordIo::dxfOut};

using namespace OdDbField;
// In DXF the cloning flag comes first; the data row takes any other group.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbXrecord::kData,
     .name = "data",
     .type = kCustom,
     .dxf = -2,
     .dwg = "custom",
     .subclass = "AcDbXrecord",
     .io = &kDataIo},
    {.id = OdDbXrecord::kMergeStyle,
     .name = "mergeStyle",
     .type = kInt16,
     .dxf = 280,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC15,
     .def = {1}},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbXrecord, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbXrecord::fields() {
    return kTable;
}

// The constructor and destructor are defined here because the header only declares OdResBufItems,
// and destroying the unique_ptr needs the complete type.
OdDbXrecord::OdDbXrecord() = default;
OdDbXrecord::~OdDbXrecord() = default;

// The chain is built from the stored items on request, so changing it does not change the record;
// setFromRbChain puts a changed chain back. Without data the result is a null pointer.
OdResBufPtr OdDbXrecord::rbChain() const {
    return m_data ? m_data->chain() : OdResBufPtr();
}

OdResult OdDbXrecord::setFromRbChain(const OdResBuf* chain) {
    // The whole chain is checked before anything is touched, so one bad code at its end still
    // leaves the old data in place.
    for (const OdResBuf* rb = chain; rb; rb = rb->next().get()) {
        if (classOf(rb->restype()) == ValueClass::kInvalid)
            return eInvalidResBuf;
    }
    assertWriteEnabled();
    m_data.reset();
    // A null chain passes the check above and simply clears the data.
    if (chain) {
        m_data = std::make_unique<OdResBufItems>();
        for (const OdResBuf* rb = chain; rb; rb = rb->nextItem())
            m_data->addItem(rb);
    }
    return eOk;
}

// Called with one group current, but takes the rest of the record in one go through readDxfItems.
// Subclass markers and groups of other subclasses go to the base class.
OdResult OdDbXrecord::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (subclass != L"AcDbXrecord" || code == 100)
        return OdDbObject::dxfInGroup(filer, code, subclass);
    // The first 280 is the cloning flag; every group after it is data (280s included).
    if (code == 280 && !m_data) {
        setFieldInt(kMergeStyle, filer->rdInt32());
        filer->pushBackItem();
        filer->nextItem();
        // Looks one group ahead: a record that ends right after its cloning flag returns with
        // m_data still null.
        int next = filer->nextItem();
        filer->pushBackItem();
        if (next <= 0)
            return eOk;
    } else {
        filer->pushBackItem();
    }
    m_data = readDxfItems(filer);
    return eOk;
}

// The 280 group has to come straight after the subclass marker, since dxfInGroup takes it as the
// cloning flag only while there is no data yet.
void OdDbXrecord::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    filer->wrSubclassMarker(L"AcDbXrecord");
    filer->wrInt16(280, std::int16_t(fieldInt(kMergeStyle)));
    if (m_data)
        m_data->writeDxf(filer);
}

// The source must be an OdDbXrecord, as the cast is not checked. The items are copied, so the two
// records share no storage.
void OdDbXrecord::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    const auto& from = static_cast<const OdDbXrecord*>(source)->m_data;
    m_data = from ? std::make_unique<OdResBufItems>(*from) : nullptr;
}

void OdDbXrecord::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    if (!m_data)
        return;
    for (OdResBufItems::TItem& it : m_data->items) {
        if (it.kind != OdResBuf::kObjectIdValue)
            continue;
        // An id the map does not know is kept, so a reference to an object that was not cloned
        // still names the original.
        OdDbObjectId mapped = idMap.lookup(OdDbObjectId(it.id));
        if (!mapped.isNull())
            it.id = mapped.stub();
    }
}
