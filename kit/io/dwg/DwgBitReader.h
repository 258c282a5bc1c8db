#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

struct DwgPoint2 {
    double x = 0.0, y = 0.0;
};
struct DwgPoint3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A handle reference as stored: the reference code and the value; relative codes are resolved
// against the handle of the object that holds the reference.
struct DwgHandleRef {
    uint8_t code = 0;
    uint64_t value = 0;

    uint64_t absolute(uint64_t ownerHandle) const;
};

// True colour information of CMC/ENC fields.
struct DwgColor {
    int16_t index = 256;        // ACI; 256 BYLAYER, 0 BYBLOCK
    uint32_t rgb = 0;           // 0xMMRRGGBB, MM = colour method; 0 when only an index is known
    uint32_t transparency = 0;  // 0 when not stored (BYLAYER)
    bool hasTransparency = false;
    bool hasBookColor = false;
    std::wstring name;
    std::wstring bookName;
};

// Reads the bit-packed data of DWG sections and objects, most significant bit first.
// Never reads outside [begin, end) of its bit range: past the end it returns zeros and
// remembers the overrun, which the caller checks once per structure through ok().
class DwgBitReader {
public:
    DwgBitReader() = default;
    DwgBitReader(const uint8_t* data, size_t sizeBytes, DwgVersion version = DwgVersion::R2000)
        : m_data(data), m_endBit(sizeBytes * 8), m_capacityBits(sizeBytes * 8), m_version(version) {}

    void setVersion(DwgVersion v) { m_version = v; }
    DwgVersion version() const { return m_version; }
    void setCodePage(int codePage) { m_codePage = codePage; }
    int codePage() const { return m_codePage; }

    size_t position() const { return m_bit; }
    void setPosition(size_t bit) {
        if (bit > m_endBit) {
            m_overrun = true;
            bit = m_endBit;
        }
        m_bit = bit;
    }
    size_t endPosition() const { return m_endBit; }
    // Limits reading to bits before `bit` (which must lie within the data).
    void setEnd(size_t bit) {
        if (bit > m_dataBits())
            bit = m_dataBits();
        m_endBit = bit;
        if (m_bit > m_endBit)
            m_bit = m_endBit;
    }
    size_t remainingBits() const { return m_endBit - m_bit; }
    bool ok() const { return !m_overrun; }
    void setFailed() { m_overrun = true; }
    const uint8_t* data() const { return m_data; }

    // Fixed-size raw values.
    bool readB();
    uint8_t readBB();
    uint8_t read3B();
    uint8_t read4Bits();
    uint8_t readRC();
    uint16_t readRS();
    uint32_t readRL();
    uint64_t readRLL();
    double readRD();
    DwgPoint2 read2RD();
    DwgPoint3 read3RD();
    void readBytes(uint8_t* out, size_t n);
    void skipBits(size_t n) { setPosition(m_bit + n); }

    // Bit-coded numbers.
    uint16_t readBS();
    int16_t readBSd() { return static_cast<int16_t>(readBS()); }
    uint32_t readBL();
    int32_t readBLd() { return static_cast<int32_t>(readBL()); }
    uint64_t readBLL();
    double readBD();
    DwgPoint2 read2BD();
    DwgPoint3 read3BD();
    double readDD(double def);
    DwgPoint2 read2DD(const DwgPoint2& def);
    DwgPoint3 read3DD(const DwgPoint3& def);
    double readBT();
    DwgPoint3 readBE();

    // Modular values (object map, record prefixes).
    int64_t readMC();
    uint64_t readUMC();
    uint32_t readMS();
    uint16_t readOT();  // object type: BS before 2010, the OT form from 2010 on

    DwgHandleRef readH();

    // Strings: TV in the drawing's code page, TU as UTF-16; readT picks by version.
    std::wstring readTV();
    std::wstring readTU();
    std::wstring readT();
    // From 2007 on, text fields live in a separate string stream; readT() then reads from it.
    void setStringStream(DwgBitReader* strings) { m_strings = strings; }

    // Colours: CMC (tables, header), ENC (entities, 2004+).
    DwgColor readCMC();
    DwgColor readENC();

    // Julian day and milliseconds as a fractional Julian date.
    double readTimeBLL();

private:
    size_t m_dataBits() const { return m_capacityBits; }
    // n (at most 8) raw bytes as a little-endian number; 0 and a failed read when fewer are left.
    uint64_t readRawBytes(unsigned n);
    bool need(size_t bits) {
        if (m_bit + bits > m_endBit) {
            m_overrun = true;
            m_bit = m_endBit;
            return false;
        }
        return true;
    }

    const uint8_t* m_data = nullptr;
    size_t m_bit = 0;
    size_t m_endBit = 0;
    size_t m_capacityBits = 0;
    DwgVersion m_version = DwgVersion::R2000;
    int m_codePage = 30;
    bool m_overrun = false;
    DwgBitReader* m_strings = nullptr;
};

}  // namespace kit::dwg
