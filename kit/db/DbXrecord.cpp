#include "kit/db/DbXrecord.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbProxyObject.h"

ODRX_DEFINE_MEMBERS2(OdDbXrecord, OdDbObject, L"AcDbXrecord", L"XRECORD", L"")

namespace {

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

std::uint64_t readRll(OdDbDwgFiler* f) {
    std::uint64_t lo = std::uint32_t(f->rdRL()), hi = std::uint32_t(f->rdRL());
    return lo | (hi << 32);
}

void writeRll(OdDbDwgFiler* f, std::uint64_t v) {
    f->wrRL(std::int32_t(std::uint32_t(v)));
    f->wrRL(std::int32_t(std::uint32_t(v >> 32)));
}

}  // namespace

namespace {

// DXF gives a point as a run of coordinate groups (10, 20, 30); the data holds it as one item, as
// DWG does, so it goes out whole to either format.
void foldPoints(OdResBuf* rb) {
    for (; rb; rb = rb->nextItem()) {
        const int c = rb->restype();
        const OdResBuf* y = rb->nextItem();
        if (!y || y->restype() != c + 10 || OdDxfCode::_getType(c) != OdDxfCode::Point || rb->holdsPoint())
            continue;
        const OdResBuf* z = y->nextItem();
        const bool hasZ = z && z->restype() == c + 20;
        OdGePoint3d p(rb->getDouble(), y->getDouble(), hasZ ? z->getDouble() : 0.0);
        rb->setPoint3d(p);
        // The item after the point's last coordinate takes this one's reference before the
        // coordinates go.
        rb->setNext(hasZ ? z->nextItem() : y->nextItem());
    }
}

}  // namespace

struct OdDbXrecordIo {
    // DWG: a byte count, then (RS code, value) pairs with byte-sized encodings, counted until the bytes
    // are used up.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* x = static_cast<OdDbXrecord*>(o);
        std::int64_t left = f->rdBL();
        if (left < 0 || left > 100000000)
            return eDwgObjectImproperlyRead;
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        OdResBufPtr head, tail;
        OdDbDatabase* db = f->database();
        while (left > 0 && !f->isError()) {
            int code = f->rdRS();
            left -= 2;
            OdResBufPtr rb = OdResBuf::newRb(code);
            switch (classOf(code)) {
                case ValueClass::kString: {
                    int len = std::uint16_t(f->rdRS());
                    left -= 2;
                    if (wide) {
                        std::wstring s;
                        for (int i = 0; i < len; ++i)
                            s += wchar_t(std::uint16_t(f->rdRS()));
                        left -= 2 * len;
                        rb->setString(OdString(s));
                    } else {
                        f->rdRC();  // code page
                        rb->setString(f->decodeAnsi(f->rdBytes(std::uint32_t(len))));
                        left -= 1 + len;
                    }
                    break;
                }
                case ValueClass::kHandle: {
                    OdDbHandle h(readRll(f));
                    left -= 8;
                    if (db && !h.isNull() && code >= 330)
                        rb->setObjectId(db->getOdDbObjectId(h, true));
                    else
                        rb->setHandle(h);
                    break;
                }
                case ValueClass::kPoint: {
                    double x = f->rdRD(), y = f->rdRD(), z = f->rdRD();
                    rb->setPoint3d(OdGePoint3d(x, y, z));
                    left -= 24;
                    break;
                }
                case ValueClass::kReal:
                    rb->setDouble(f->rdRD());
                    left -= 8;
                    break;
                case ValueClass::kInt16:
                    rb->setValue(std::int64_t(f->rdRS()));
                    left -= 2;
                    break;
                case ValueClass::kInt32:
                    rb->setValue(std::int64_t(f->rdRL()));
                    left -= 4;
                    break;
                case ValueClass::kInt64:
                    rb->setValue(std::int64_t(readRll(f)));
                    left -= 8;
                    break;
                case ValueClass::kInt8:
                case ValueClass::kBool:
                    rb->setValue(std::int64_t(f->rdRC()));
                    left -= 1;
                    break;
                case ValueClass::kBinary: {
                    int len = f->rdRC();
                    rb->setValue(f->rdBytes(std::uint32_t(len)));
                    left -= 1 + len;
                    break;
                }
                case ValueClass::kInvalid:
                    return eDwgObjectImproperlyRead;
            }
            if (!head)
                head = tail = rb;
            else
                tail = tail->setNext(rb);
        }
        if (left != 0 || f->isError())
            return eDwgObjectImproperlyRead;
        x->m_data = head;
        return eOk;
    }

    static std::int32_t byteSize(const OdResBuf* rb, bool wide) {
        switch (classOf(rb->restype())) {
            case ValueClass::kString:
                // The group code, the length word, then the characters (after a code-page byte in 8 bits).
                return 2 + 2 + (wide ? 2 * rb->getString().getLength() : 1 + rb->getString().getLength());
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
            case ValueClass::kBinary:
                return 2 + 1 + std::int32_t(std::min<std::size_t>(255, rb->getBinaryChunk().size()));
            case ValueClass::kInvalid:
                return 0;
        }
        return 0;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* x = static_cast<const OdDbXrecord*>(o);
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        std::vector<OdBinaryData> ansi;
        std::int32_t total = 0;
        for (const OdResBuf* rb = x->m_data.get(); rb; rb = rb->next().get()) {
            if (!wide && classOf(rb->restype()) == ValueClass::kString) {
                ansi.push_back(f->encodeAnsi(rb->getString()));
                total += 2 + 2 + 1 + std::int32_t(ansi.back().size());
            } else {
                total += byteSize(rb, wide);
            }
        }
        f->wrBL(total);
        std::size_t nextAnsi = 0;
        for (const OdResBuf* rb = x->m_data.get(); rb; rb = rb->next().get()) {
            f->wrRS(std::int16_t(rb->restype()));
            switch (classOf(rb->restype())) {
                case ValueClass::kString:
                    if (wide) {
                        f->wrRS(std::int16_t(rb->getString().getLength()));
                        for (wchar_t c : rb->getString().str())
                            f->wrRS(std::int16_t(c));
                    } else {
                        const OdBinaryData& bytes = ansi[nextAnsi++];
                        f->wrRS(std::int16_t(bytes.size()));
                        f->wrRC(0);
                        f->wrBytes(bytes);
                    }
                    break;
                case ValueClass::kHandle:
                    writeRll(f, rb->getHandle().value());
                    break;
                case ValueClass::kPoint: {
                    OdGePoint3d p = rb->getPoint3d();
                    f->wrRD(p.x);
                    f->wrRD(p.y);
                    f->wrRD(p.z);
                    break;
                }
                case ValueClass::kReal:
                    f->wrRD(rb->getDouble());
                    break;
                case ValueClass::kInt16:
                    f->wrRS(rb->getInt16());
                    break;
                case ValueClass::kInt32:
                    f->wrRL(rb->getInt32());
                    break;
                case ValueClass::kInt64:
                    writeRll(f, std::uint64_t(rb->getInt64()));
                    break;
                case ValueClass::kInt8:
                case ValueClass::kBool:
                    f->wrRC(std::uint8_t(rb->getInt64()));
                    break;
                case ValueClass::kBinary: {
                    OdBinaryData b = rb->getBinaryChunk();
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
        f->pushBackItem();
        x->m_data = odDbReadDxfGroups(f, OdResBufPtr());
        foldPoints(x->m_data.get());
        return eOk;
    }
    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        odDbWriteDxfGroups(f, static_cast<const OdDbXrecord*>(o)->m_data.get());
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

OdResult OdDbXrecord::setFromRbChain(const OdResBuf* chain) {
    for (const OdResBuf* rb = chain; rb; rb = rb->next().get()) {
        if (classOf(rb->restype()) == ValueClass::kInvalid)
            return eInvalidResBuf;
    }
    assertWriteEnabled();
    m_data = odResBufCopyChain(chain);
    return eOk;
}

OdResult OdDbXrecord::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (subclass != L"AcDbXrecord" || code == 100)
        return OdDbObject::dxfInGroup(filer, code, subclass);
    // The first 280 is the cloning flag; every group after it is data (280s included).
    if (code == 280 && !m_data) {
        setFieldInt(kMergeStyle, filer->rdInt32());
        m_data = OdResBufPtr();
        filer->pushBackItem();
        filer->nextItem();
        int next = filer->nextItem();
        filer->pushBackItem();
        if (next <= 0)
            return eOk;
    } else {
        filer->pushBackItem();
    }
    m_data = odDbReadDxfGroups(filer, OdResBufPtr());
    foldPoints(m_data.get());
    return eOk;
}

void OdDbXrecord::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    filer->wrSubclassMarker(L"AcDbXrecord");
    filer->wrInt16(280, std::int16_t(fieldInt(kMergeStyle)));
    odDbWriteDxfGroups(filer, m_data.get());
}

void OdDbXrecord::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_data = odResBufCopyChain(static_cast<const OdDbXrecord*>(source)->m_data.get());
}

void OdDbXrecord::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    for (OdResBuf* rb = m_data.get(); rb; rb = rb->next().get()) {
        OdDbObjectId id = rb->getObjectId();
        OdDbObjectId mapped = idMap.lookup(id);
        if (!mapped.isNull())
            rb->setObjectId(mapped);
    }
}
