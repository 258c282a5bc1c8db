/*
 * Decodes the part that DWG object records have in common, from the size prefix to the shared
 * handles, and leaves the readers placed for type-specific code. open() checks the record's
 * bounds, works out where its data, strings and handles lie, then runs either the entity or the
 * object routine. Both read flags and counts from the data stream first, because these decide
 * which handles follow in the handle stream. Positions are bit offsets from the start of the
 * object section, not of the record. The two readRemaining methods continue from where the common
 * handles stopped.
 */
#include "kit/io/dwg/DwgObjectRecord.h"

#include "kit/db/DbDwgFixedTypes.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgHeaderVars.h"

namespace kit::dwg {

namespace {

// Indexed by the low five bits of the stored lineweight byte, so all 32 slots must stay filled.
// Index 5 gives 18, and a byte of 0x25 is masked to the same slot.
constexpr int kLineweights[32] = {0,  5,   9,   13,  15,  18,  20,  25,  30, 35, 40, 50, 53, 60, 70, 80,
                                  90, 100, 106, 120, 140, 158, 200, 211, -3, -3, -3, -3, -3, -1, -2, -3};

// Characters outside ASCII become '?', so two different wide names can end up as the same narrow
// one.
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

}  // namespace

// A type number with no entry in the fixed table counts as a non-entity.
bool dwgTypeIsEntity(uint16_t type) {
    const TDbDwgFixedType* t = odDbDwgFixedType(type);
    return t && t->entity;
}

bool isTableRecordType(uint16_t type) {
    switch (type) {
        case DwgType::kBlockHeader:
        case DwgType::kLayer:
        case DwgType::kStyle:
        case DwgType::kLtype:
        case DwgType::kView:
        case DwgType::kUcs:
        case DwgType::kVport:
        case DwgType::kAppid:
        case DwgType::kDimstyle:
        case DwgType::kVxTableRecord:
            return true;
        default:
            return false;
    }
}

bool isTableControlType(uint16_t type) {
    switch (type) {
        case DwgType::kBlockControl:
        case DwgType::kLayerControl:
        case DwgType::kStyleControl:
        case DwgType::kLtypeControl:
        case DwgType::kViewControl:
        case DwgType::kUcsControl:
        case DwgType::kVportControl:
        case DwgType::kAppidControl:
        case DwgType::kDimstyleControl:
        case DwgType::kVxControl:
            return true;
        default:
            return false;
    }
}

// Returns nullptr for a type outside the fixed table; typeNameOf relies on that to reach its
// fallback.
const char* dwgFixedTypeName(uint16_t type) {
    const TDbDwgFixedType* t = odDbDwgFixedType(type);
    return t ? t->name : nullptr;
}

// The class name wins over the fixed table. With neither, the number itself is used, so type 77
// without an entry would give "TYPE_77".
std::string DwgObjectRecord::typeNameOf(const DwgClass* cls, uint16_t type) {
    if (cls)
        return narrow(cls->dxfName);
    if (const char* n = dwgFixedTypeName(type))
        return n;
    return "TYPE_" + std::to_string(type);
}

// The record keeps pointers into the section bytes and into `classes`, so both must outlive it. On
// an error return the fields decoded so far stay set, so only a record whose open() succeeded
// should be used.
DwgError DwgObjectRecord::open(const DwgFileSections& sections, const std::vector<DwgClass>& classes,
                               const DwgObjectLocation& location) {
    *this = DwgObjectRecord{};
    m_version = sections.version;
    const uint8_t* sec = sections.objects.data;
    const size_t secSize = sections.objects.size;
    auto where = [&] { return "object " + std::to_string(location.handle) + ": "; };
    if (location.offset >= secSize)
        return DwgError::make(DwgStatus::Damaged, where() + "lies outside the object area");

    DwgBitReader prefix(sec, secSize, m_version);
    prefix.setPosition(location.offset * 8);
    uint32_t size = prefix.readMS();
    uint64_t handleBits = 0;
    // From R2010 the prefix also carries the handle stream's size in bits. It lies before the
    // body, so it must be consumed before m_bodyStart is taken.
    if (m_version >= DwgVersion::R2010)
        handleBits = prefix.readUMC();
    if (!prefix.ok())
        return DwgError::make(DwgStatus::Truncated, where() + "record prefix is cut off");
    m_bodyStart = prefix.position();
    const size_t bodyByte = m_bodyStart / 8;
    // The order of the tests matters: the second proves the size fits, so the subtraction in the
    // third cannot wrap. With a 100-byte section and the body at byte 10, a size of 88 leaves
    // exactly the two checksum bytes, while 89 is rejected.
    if (size == 0 || size > secSize - bodyByte || secSize - bodyByte - size < 2) {
        return DwgError::make(DwgStatus::Damaged, where() + "record size runs past the object area");
    }
    const size_t bodyEndByte = bodyByte + size;
    // The checksum sits right after the body, low byte first, and is not counted in `size`. It
    // covers the prefix as well as the body.
    uint16_t stored = static_cast<uint16_t>(sec[bodyEndByte] | (sec[bodyEndByte + 1] << 8));
    if (sections.verifyChecksums &&
        dwgCrc16(sec + location.offset, bodyEndByte - location.offset) != stored) {
        return DwgError::make(DwgStatus::Damaged, where() + "record fails its checksum");
    }
    m_raw = sec + location.offset;
    m_rawSize = bodyEndByte - location.offset;
    m_handleEnd = bodyEndByte * 8;

    // All three readers span the same bytes and end before the checksum; they differ only in
    // position and limits.
    m_data = DwgBitReader(sec, bodyEndByte, m_version);
    m_data.setCodePage(sections.codePage);
    m_data.setPosition(m_bodyStart);
    m_strings = DwgBitReader(sec, bodyEndByte, m_version);
    m_handles = DwgBitReader(sec, bodyEndByte, m_version);

    m_type = m_data.readOT();
    // Types from 500 up are defined by the drawing's class list, which also says whether they are
    // entities. Without a matching class the record cannot be interpreted further.
    if (m_type >= 500) {
        for (const auto& c : classes) {
            if (c.number == m_type) {
                m_class = &c;
                break;
            }
        }
        if (!m_class)
            return DwgError::make(DwgStatus::Damaged,
                                  where() + "type " + std::to_string(m_type) + " has no class");
        m_isEntity = m_class->isEntity;
    } else {
        m_isEntity = dwgTypeIsEntity(m_type);
    }

    if (m_version >= DwgVersion::R2010) {
        if (handleBits > static_cast<uint64_t>(size) * 8)
            return DwgError::make(DwgStatus::Damaged, where() + "handle stream is larger than the record");
        // The handle stream is found by counting back from the body's end: a 100-byte body with
        // 120 handle bits puts it 680 bits after m_bodyStart.
        m_handleStart = m_bodyStart + size * 8 - handleBits;
        m_handleStartKnown = true;
    } else if (m_version >= DwgVersion::R2000) {
        // Here the size is counted forward from m_bodyStart, so it includes the type code just
        // read and this field itself.
        uint32_t bitsize = m_data.readRL();
        if (bitsize > static_cast<uint64_t>(size) * 8)
            return DwgError::make(DwgStatus::Damaged, where() + "data size is larger than the record");
        m_handleStart = m_bodyStart + bitsize;
        m_handleStartKnown = true;
    }
    if (m_version >= DwgVersion::R2007) {
        // The bit just before the handle stream tells whether the record has strings. When it
        // does, the string stream lies between the data and this bit, so the data must end where
        // the strings start.
        size_t flagBit = m_handleStart - 1;
        size_t sStart = 0, sEnd = 0;
        if (dwgLocateStringStream(sec, bodyEndByte, flagBit, sStart, sEnd) && sStart >= m_bodyStart) {
            m_strings.setPosition(sStart);
            m_strings.setEnd(sEnd);
            m_dataEnd = sStart;
        } else {
            // Start and end coincide, which leaves the string reader empty instead of letting it
            // run over unrelated bits.
            m_strings.setPosition(flagBit);
            m_strings.setEnd(flagBit);
            m_dataEnd = flagBit;
        }
        m_data.setStringStream(&m_strings);
    } else {
        m_dataEnd = m_handleStart;
    }
    // Up to R14 the handle start is still unknown here, so the data reader stays limited by the
    // body's end until the common part has been read.
    if (m_handleStartKnown)
        m_data.setEnd(m_dataEnd);

    // Must come before any other handle is resolved, since relative references are computed from
    // m_handle. The comparison also catches an object map entry that points at the wrong record.
    DwgHandleRef own = m_data.readH();
    m_handle = own.value;
    if (m_handle != location.handle) {
        return DwgError::make(DwgStatus::Damaged,
                              where() + "record carries handle " + std::to_string(m_handle));
    }
    // Extended data is a run of blocks, each with a byte count, an application handle and the
    // bytes, closed by a zero count. A failed read also leaves the loop and is reported by the
    // check after the common part.
    for (;;) {
        uint16_t eedSize = m_data.readBS();
        if (eedSize == 0 || !m_data.ok())
            break;
        DwgEedBlock block;
        block.appHandle = m_data.readH().absolute(m_handle);
        if (m_data.remainingBits() < static_cast<size_t>(eedSize) * 8) {
            return DwgError::make(DwgStatus::Damaged, where() + "extended data runs past the record");
        }
        block.data.resize(eedSize);
        m_data.readBytes(block.data.data(), eedSize);
        m_eed.push_back(std::move(block));
    }
    DwgError e = m_isEntity ? readCommonEntity() : readCommonObject();
    if (!e.ok()) {
        e.message = where() + e.message;
        return e;
    }
    if (!m_data.ok() || !m_handles.ok())
        return DwgError::make(DwgStatus::Damaged, where() + "common data is cut off");
    // Needed for R14 and earlier, where m_dataEnd became known only in the common routine.
    m_data.setEnd(m_dataEnd);
    return {};
}

// The order of reads is the file layout: adding, dropping or moving one shifts every later field.
// Errors are returned without the object's handle, which open() puts in front.
DwgError DwgObjectRecord::readCommonEntity() {
    DwgBitReader& d = m_data;
    DwgEntityCommon& c = m_entity;
    if (d.readB()) {
        uint64_t n = m_version >= DwgVersion::R2010 ? d.readBLL() : d.readRL();
        // Checked before the resize, so a corrupt count cannot trigger a huge allocation.
        if (n > d.remainingBits() / 8)
            return DwgError::make(DwgStatus::Damaged, "graphics run past the record");
        c.graphics.resize(n);
        d.readBytes(c.graphics.data(), n);
    }
    if (m_version <= DwgVersion::R14) {
        // For entities up to R14 the size field comes after the graphics, so the handle stream can
        // be located only now.
        uint32_t bitsize = d.readRL();
        m_handleStart = m_bodyStart + bitsize;
        if (m_handleStart > m_handleEnd)
            return DwgError::make(DwgStatus::Damaged, "data size is larger than the record");
        m_dataEnd = m_handleStart;
        m_handleStartKnown = true;
    }
    c.mode = d.readBB();
    m_reactorCount = d.readBL();
    if (m_version <= DwgVersion::R14)
        c.linetypeByLayer = d.readB();
    if (m_version >= DwgVersion::R2004)
        m_xdicMissing = d.readB();
    if (m_version <= DwgVersion::R2000)
        c.noLinks = d.readB();
    if (m_version >= DwgVersion::R2013)
        c.dataStoreData = d.readB();
    c.color = d.readENC();
    c.linetypeScale = d.readBD();
    if (m_version >= DwgVersion::R2000) {
        c.linetypeFlags = d.readBB();
        c.plotStyleFlags = d.readBB();
    }
    if (m_version >= DwgVersion::R2007) {
        c.materialFlags = d.readBB();
        c.shadowFlags = d.readRC();
    }
    if (m_version >= DwgVersion::R2010) {
        c.hasFullVisualStyle = d.readB();
        c.hasFaceVisualStyle = d.readB();
        c.hasEdgeVisualStyle = d.readB();
    }
    c.invisibility = d.readBS();
    if (m_version >= DwgVersion::R2000)
        c.lineweight = kLineweights[d.readRC() & 0x1F];
    if (!d.ok())
        return DwgError::make(DwgStatus::Damaged, "common entity data is cut off");
    // A handle takes at least one byte, so a count above the number of bytes up to the data's end
    // cannot be real. This bounds the loop below.
    if (m_reactorCount > d.endPosition() / 8)
        return DwgError::make(DwgStatus::Damaged, "implausible reactor count");

    m_handles.setPosition(m_handleStart);
    // The owner handle is stored only for mode 0; in other modes c.owner keeps its default.
    if (c.mode == 0)
        c.owner = readHandle();
    for (uint32_t i = 0; i < m_reactorCount; ++i)
        m_reactors.push_back(readHandle());
    // Up to R2000 this handle is always present; later versions leave it out when the flag is set.
    if (m_version <= DwgVersion::R2000 || !m_xdicMissing)
        m_xdictionary = readHandle();
    if (m_version >= DwgVersion::R2004 && c.color.hasBookColor)
        c.colorBook = readHandle();
    // The layer comes before the entity links up to R14 but after them from R2000, hence the two
    // separate branches.
    if (m_version <= DwgVersion::R14) {
        c.layer = readHandle();
        if (!c.linetypeByLayer)
            c.linetype = readHandle();
    }
    if (m_version <= DwgVersion::R2000 && !c.noLinks) {
        c.prevEntity = readHandle();
        c.nextEntity = readHandle();
    }
    if (m_version >= DwgVersion::R2000) {
        c.layer = readHandle();
        // For linetype, material and plot style, only flag value 3 means that an explicit handle
        // follows.
        if (c.linetypeFlags == 3)
            c.linetype = readHandle();
    }
    if (m_version >= DwgVersion::R2007 && c.materialFlags == 3)
        c.material = readHandle();
    if (m_version >= DwgVersion::R2000 && c.plotStyleFlags == 3)
        c.plotStyle = readHandle();
    // These handles are not kept, but must be read so that the next handle belongs to the
    // type-specific part.
    if (m_version >= DwgVersion::R2010) {
        if (c.hasFullVisualStyle)
            readHandle();
        if (c.hasFaceVisualStyle)
            readHandle();
        if (c.hasEdgeVisualStyle)
            readHandle();
    }
    if (!m_handles.ok())
        return DwgError::make(DwgStatus::Damaged, "common entity handles are cut off");
    return {};
}

// Works like the entity routine with fewer fields; the owner handle is always present here.
DwgError DwgObjectRecord::readCommonObject() {
    DwgBitReader& d = m_data;
    if (m_version <= DwgVersion::R14) {
        uint32_t bitsize = d.readRL();
        m_handleStart = m_bodyStart + bitsize;
        if (m_handleStart > m_handleEnd)
            return DwgError::make(DwgStatus::Damaged, "data size is larger than the record");
        m_dataEnd = m_handleStart;
        m_handleStartKnown = true;
    }
    m_reactorCount = d.readBL();
    if (m_version >= DwgVersion::R2004)
        m_xdicMissing = d.readB();
    // The bit is dropped, but skipping the read would misalign all data after it.
    if (m_version >= DwgVersion::R2013)
        d.readB();
    if (!d.ok())
        return DwgError::make(DwgStatus::Damaged, "common object data is cut off");
    if (m_reactorCount > d.endPosition() / 8)
        return DwgError::make(DwgStatus::Damaged, "implausible reactor count");
    m_handles.setPosition(m_handleStart);
    m_owner = readHandle();
    for (uint32_t i = 0; i < m_reactorCount; ++i)
        m_reactors.push_back(readHandle());
    if (m_version <= DwgVersion::R2000 || !m_xdicMissing)
        m_xdictionary = readHandle();
    if (!m_handles.ok())
        return DwgError::make(DwgStatus::Damaged, "common object handles are cut off");
    return {};
}

// Turns a reference relative to this record into an absolute handle and moves the shared handle
// reader on by one.
uint64_t DwgObjectRecord::readHandle() {
    return m_handles.readH().absolute(m_handle);
}

// Uses up the handle reader, so a second call, or a later readRemainingHandleRefs, finds nothing
// left.
std::vector<uint64_t> DwgObjectRecord::readRemainingHandles() {
    std::vector<uint64_t> out;
    // A handle reference takes at least 8 bits; the rest is padding.
    while (m_handles.position() + 8 <= m_handleEnd) {
        DwgHandleRef h = m_handles.readH();
        if (!m_handles.ok())
            break;
        out.push_back(h.absolute(m_handle));
    }
    return out;
}

// Same walk, but keeps the whole reference, with its value replaced by the absolute handle.
std::vector<DwgHandleRef> DwgObjectRecord::readRemainingHandleRefs() {
    std::vector<DwgHandleRef> out;
    while (m_handles.position() + 8 <= m_handleEnd) {
        DwgHandleRef h = m_handles.readH();
        if (!m_handles.ok())
            break;
        h.value = h.absolute(m_handle);
        out.push_back(h);
    }
    return out;
}

// Copies the bits [from, to) left-aligned through a separate reader, so m_data does not move.
// Eleven bits give two bytes, the last three bits at the top of the second and zeros below. An
// empty range, or one past the record, gives an empty vector.
std::vector<uint8_t> DwgObjectRecord::copyBits(size_t from, size_t to) const {
    std::vector<uint8_t> out;
    if (to <= from || to > m_handleEnd)
        return out;
    DwgBitReader r(m_data.data(), m_handleEnd / 8, m_version);
    r.setPosition(from);
    size_t bits = to - from;
    out.resize((bits + 7) / 8, 0);
    for (size_t i = 0; i < bits / 8; ++i)
        out[i] = r.readRC();
    for (size_t i = 0; i < bits % 8; ++i) {
        if (r.readB())
            out[bits / 8] |= static_cast<uint8_t>(0x80 >> i);
    }
    return out;
}

// Tells whether type-specific decoding read as much data as the record holds. Before R2007, with
// the data ending at bit 1000, stopping at 993 passes and at 992 fails.
bool DwgObjectRecord::dataConsumedExactly() const {
    if (!m_data.ok())
        return false;
    if (m_version >= DwgVersion::R2007)
        return m_data.position() == m_dataEnd;
    // Before 2007 the data may be followed by a few padding bits before the handle stream.
    return m_data.position() <= m_dataEnd && m_dataEnd - m_data.position() < 8;
}

}  // namespace kit::dwg
