#pragma once

#include <cstdint>
#include <vector>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

// Fixed object type numbers used by the reader itself.
namespace DwgType {
enum : uint16_t {
    kText = 0x01,
    kAttrib = 0x02,
    kAttdef = 0x03,
    kBlock = 0x04,
    kEndblk = 0x05,
    kSeqend = 0x06,
    kInsert = 0x07,
    kMInsert = 0x08,
    kVertex2d = 0x0A,
    kPolyline2d = 0x0F,
    kDictionary = 0x2A,
    kBlockControl = 0x30,
    kBlockHeader = 0x31,
    kLayerControl = 0x32,
    kLayer = 0x33,
    kStyleControl = 0x34,
    kStyle = 0x35,
    kLtypeControl = 0x38,
    kLtype = 0x39,
    kViewControl = 0x3C,
    kView = 0x3D,
    kUcsControl = 0x3E,
    kUcs = 0x3F,
    kVportControl = 0x40,
    kVport = 0x41,
    kAppidControl = 0x42,
    kAppid = 0x43,
    kDimstyleControl = 0x44,
    kDimstyle = 0x45,
    kVxControl = 0x46,
    kVxTableRecord = 0x47,
    kGroup = 0x48,
    kMlineStyle = 0x49,
    kOle2Frame = 0x4A,
    kDummy = 0x4B,
    kLongTransaction = 0x4C,
    kLwPolyline = 0x4D,
    kHatch = 0x4E,
    kXRecord = 0x4F,
    kPlaceholder = 0x50,
    kVbaProject = 0x51,
    kLayout = 0x52,
    kProxyEntity = 0x1F2,
    kProxyObject = 0x1F3,
};
}  // namespace DwgType

// Whether a fixed type number (< 500) denotes an entity.
bool dwgTypeIsEntity(uint16_t type);
// Whether a fixed type number is a symbol table record (the block record included) or a table's
// control object; the reader and the writer both lay these out by the same common fields.
bool isTableRecordType(uint16_t type);
bool isTableControlType(uint16_t type);
// The DXF name of a fixed type ("LINE", "LAYER" ...), or of a class-defined type through `classes`.
const char* dwgFixedTypeName(uint16_t type);

// One block of extended data: the application's handle and the raw item bytes.
struct DwgEedBlock {
    uint64_t appHandle = 0;
    std::vector<uint8_t> data;
};

// The common data every entity carries ahead of its own fields.
struct DwgEntityCommon {
    uint8_t mode = 2;  // 0 owner handle present, 1 paper space, 2 model space
    std::vector<uint8_t> graphics;
    DwgColor color;
    double linetypeScale = 1.0;
    uint8_t linetypeFlags = 0;   // 0 BYLAYER, 1 BYBLOCK, 2 CONTINUOUS, 3 handle
    uint8_t plotStyleFlags = 0;  // 0 BYLAYER, 1 BYBLOCK, 2 default, 3 handle
    uint8_t materialFlags = 0;
    uint8_t shadowFlags = 0;
    bool hasFullVisualStyle = false, hasFaceVisualStyle = false, hasEdgeVisualStyle = false;
    uint16_t invisibility = 0;
    int lineweight = -1;  // DXF 370 value
    bool noLinks = true;
    bool linetypeByLayer = true;  // R13-R14
    bool dataStoreData = false;   // 2013+: the entity's own data (a solid's modeler data) are in the data store

    // Handles, absolute; 0 when absent.
    uint64_t owner = 0;
    uint64_t layer = 0;
    uint64_t linetype = 0;
    uint64_t material = 0;
    uint64_t plotStyle = 0;
    uint64_t colorBook = 0;
    uint64_t prevEntity = 0, nextEntity = 0;
};

// An object record opened for decoding: its prefix and common data are read; data() is positioned
// at the first type-specific field (with the string stream attached from 2007 on) and handles() at
// the first type-specific handle.
class DwgObjectRecord {
public:
    // Opens the record at `location`; `classes` gives the meaning of type numbers >= 500.
    DwgError open(const DwgFileSections& sections, const std::vector<DwgClass>& classes,
                  const DwgObjectLocation& location);

    uint64_t handle() const { return m_handle; }
    uint16_t type() const { return m_type; }
    const DwgClass* dwgClass() const { return m_class; }
    bool isEntity() const { return m_isEntity; }
    DwgVersion version() const { return m_version; }
    // DXF record name of the type: "LINE", "LAYOUT", "ACDBDICTIONARYWDFLT", ...
    std::string typeName() const { return typeNameOf(m_class, m_type); }
    // The same for a type number and its class (null for the fixed types).
    static std::string typeNameOf(const DwgClass* cls, uint16_t type);

    DwgBitReader& data() { return m_data; }
    DwgBitReader& strings() { return m_strings; }
    DwgBitReader& handles() { return m_handles; }
    // Reads the next handle reference from the handle stream, resolved against this record.
    uint64_t readHandle();
    // Handle references of the handle stream until it is exhausted (trailing soft pointers).
    std::vector<uint64_t> readRemainingHandles();

    const std::vector<DwgEedBlock>& eed() const { return m_eed; }
    const std::vector<uint64_t>& reactors() const { return m_reactors; }
    uint64_t xdictionary() const { return m_xdictionary; }
    uint64_t owner() const { return m_isEntity ? m_entity.owner : m_owner; }
    const DwgEntityCommon& entity() const { return m_entity; }
    uint32_t objectReactorCount() const { return m_reactorCount; }

    // Bit positions (absolute in the section) of the streams.
    size_t dataEnd() const { return m_dataEnd; }
    size_t handleStart() const { return m_handleStart; }
    size_t handleEnd() const { return m_handleEnd; }
    // Whether the type-specific data was read exactly to its end (a strong check of a decoder).
    bool dataConsumedExactly() const;

    // Copies the bits [from, to) of the record into whole bytes (the last one zero-padded).
    std::vector<uint8_t> copyBits(size_t from, size_t to) const;
    // Handle references of the handle stream until it is exhausted, with their codes.
    std::vector<DwgHandleRef> readRemainingHandleRefs();
    size_t stringStart() const { return m_strings.position(); }
    size_t stringEnd() const { return m_strings.endPosition(); }

    // The record's raw bytes (size prefix to CRC excluded), for keeping unknown objects verbatim.
    const uint8_t* rawBegin() const { return m_raw; }
    size_t rawSize() const { return m_rawSize; }

private:
    DwgError readCommonEntity();
    DwgError readCommonObject();

    DwgVersion m_version = DwgVersion::R2000;
    uint64_t m_handle = 0;
    uint16_t m_type = 0;
    const DwgClass* m_class = nullptr;
    bool m_isEntity = false;
    DwgBitReader m_data, m_strings, m_handles;
    size_t m_bodyStart = 0, m_dataEnd = 0, m_handleStart = 0, m_handleEnd = 0;
    bool m_handleStartKnown = false;
    std::vector<DwgEedBlock> m_eed;
    std::vector<uint64_t> m_reactors;
    uint32_t m_reactorCount = 0;
    uint64_t m_xdictionary = 0;
    bool m_xdicMissing = false;
    uint64_t m_owner = 0;
    DwgEntityCommon m_entity;
    const uint8_t* m_raw = nullptr;
    size_t m_rawSize = 0;
};

}  // namespace kit::dwg
