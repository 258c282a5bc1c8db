/*
 * Decodes the packed values of DWG records from a byte buffer in which a value may start at any
 * bit. Every read goes through one bit position, m_bit, so the order of calls is the layout of the
 * record, and skipping or adding one read shifts all that follow. Small reads (bits, raw bytes)
 * carry the compressed numbers, which carry points, texts, colours and handles. A read that does
 * not fit yields zero or an empty value, and impossible encodings set m_overrun, so a zero proves
 * nothing until ok() is asked. Several encodings depend on m_version.
 */
#include "kit/io/dwg/DwgBitReader.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "kit/io/dwg/DwgCodePage.h"

namespace kit::dwg {

// Codes 6 and 8 mean the neighbouring handle and ignore value; A and C are offsets from the owner.
// With owner 0x50 and value 3, code A gives 0x53 and code C gives 0x4D. Any other code holds the
// handle itself.
uint64_t DwgHandleRef::absolute(uint64_t ownerHandle) const {
    switch (code) {
        case 0x6:
            return ownerHandle + 1;
        case 0x8:
            return ownerHandle - 1;
        case 0xA:
            return ownerHandle + value;
        case 0xC:
            return ownerHandle - value;
        default:
            return value;
    }
}

bool DwgBitReader::readB() {
    if (!need(1))
        return false;
    // Bits run from the highest of each byte down: m_bit 10 is byte 1, shifted right by 5.
    bool v = (m_data[m_bit >> 3] >> (7 - (m_bit & 7))) & 1;
    ++m_bit;
    return v;
}

uint8_t DwgBitReader::readBB() {
    if (!need(2))
        return 0;
    uint8_t v = 0;
    for (int i = 0; i < 2; ++i) {
        v = static_cast<uint8_t>((v << 1) | ((m_data[m_bit >> 3] >> (7 - (m_bit & 7))) & 1));
        ++m_bit;
    }
    return v;
}

// A run of ones ended by a zero or by the third bit, so the results are 0, 2, 6 and 7, taking 1,
// 2, 3 and 3 bits.
uint8_t DwgBitReader::read3B() {
    uint8_t v = 0;
    for (int i = 0; i < 3; ++i) {
        bool b = readB();
        v = static_cast<uint8_t>((v << 1) | (b ? 1 : 0));
        if (!b)
            break;
    }
    return v;
}

uint8_t DwgBitReader::read4Bits() {
    uint8_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = static_cast<uint8_t>((v << 1) | (readB() ? 1 : 0));
    return v;
}

uint8_t DwgBitReader::readRC() {
    if (!need(8))
        return 0;
    size_t byte = m_bit >> 3;
    unsigned k = m_bit & 7;
    uint8_t v;
    // The aligned case is apart because byte + 1 may lie past the end of the data when the last
    // byte is read.
    if (k == 0) {
        v = m_data[byte];
    } else {
        // With k = 3, the low five bits of this byte become the high five of the result and the
        // next byte's top three fill the rest.
        v = static_cast<uint8_t>((m_data[byte] << k) | (m_data[byte + 1] >> (8 - k)));
    }
    m_bit += 8;
    return v;
}

void DwgBitReader::readBytes(uint8_t* out, size_t n) {
    if (n == 0)
        return;
    // Checked for the whole block first, so out is either filled completely or zeroed, never left
    // partly written.
    if (!need(n * 8)) {
        std::memset(out, 0, n);
        return;
    }
    if ((m_bit & 7) == 0) {
        std::memcpy(out, m_data + (m_bit >> 3), n);
        m_bit += n * 8;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = readRC();
}

// The lowest byte comes first: 34 12 (hex) gives 0x1234. n may be at most 8, the width of the
// result.
uint64_t DwgBitReader::readRawBytes(unsigned n) {
    if (!need(8 * size_t(n)))
        return 0;
    // Whole values at once: raw numbers and doubles are most of what records hold.
    const uint8_t* p = m_data + (m_bit >> 3);
    const unsigned k = m_bit & 7;
    uint64_t v = 0;
    if (k == 0) {
        for (unsigned i = 0; i < n; ++i)
            v |= uint64_t(p[i]) << (8 * i);
    } else {
        for (unsigned i = 0; i < n; ++i)
            v |= uint64_t(uint8_t((p[i] << k) | (p[i + 1] >> (8 - k)))) << (8 * i);
    }
    m_bit += 8 * size_t(n);
    return v;
}

uint16_t DwgBitReader::readRS() {
    return static_cast<uint16_t>(readRawBytes(2));
}

uint32_t DwgBitReader::readRL() {
    return static_cast<uint32_t>(readRawBytes(4));
}

uint64_t DwgBitReader::readRLL() {
    return readRawBytes(8);
}

double DwgBitReader::readRD() {
    uint64_t bits = readRLL();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

DwgPoint2 DwgBitReader::read2RD() {
    DwgPoint2 p;
    p.x = readRD();
    p.y = readRD();
    return p;
}

DwgPoint3 DwgBitReader::read3RD() {
    DwgPoint3 p;
    p.x = readRD();
    p.y = readRD();
    p.z = readRD();
    return p;
}

// The two-bit prefix saves space for common values: 0 and 256 take no further bits, and 1 to 255
// can take one byte.
uint16_t DwgBitReader::readBS() {
    switch (readBB()) {
        case 0:
            return readRS();
        case 1:
            return readRC();
        case 2:
            return 0;
        default:
            return 256;
    }
}

uint32_t DwgBitReader::readBL() {
    switch (readBB()) {
        case 0:
            return readRL();
        case 1:
            return readRC();
        case 2:
            return 0;
        default:
            // The fourth prefix is not defined for longs; only damaged data has it.
            m_overrun = true;
            return 0;
    }
}

// Three bits give the number of bytes that follow, 0 to 7, lowest first; a count of 0 is the value
// 0.
uint64_t DwgBitReader::readBLL() {
    unsigned n = readBB();
    n = (n << 1) | (readB() ? 1u : 0u);
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(readRC()) << (8 * i);
    return v;
}

double DwgBitReader::readBD() {
    switch (readBB()) {
        case 0:
            return readRD();
        case 1:
            return 1.0;
        case 2:
            return 0.0;
        default:
            m_overrun = true;
            return 0.0;
    }
}

DwgPoint2 DwgBitReader::read2BD() {
    DwgPoint2 p;
    p.x = readBD();
    p.y = readBD();
    return p;
}

DwgPoint3 DwgBitReader::read3BD() {
    DwgPoint3 p;
    p.x = readBD();
    p.y = readBD();
    p.z = readBD();
    return p;
}

// Stores a double as a change to def: prefix 0 keeps it, 3 replaces it whole, and 1 and 2
// overwrite only its low four or six bytes. def must therefore be exactly the value the data was
// encoded against.
double DwgBitReader::readDD(double def) {
    uint8_t prefix = readBB();
    if (prefix == 0)
        return def;
    if (prefix == 3)
        return readRD();
    uint8_t b[8];
    std::memcpy(b, &def, 8);
    // Bytes 4 and 5 precede bytes 0 to 3 in the data. The indices count from the least significant
    // byte, as a little-endian machine stores a double.
    if (prefix == 2) {
        b[4] = readRC();
        b[5] = readRC();
    }
    for (int i = 0; i < 4; ++i)
        b[i] = readRC();
    double d;
    std::memcpy(&d, b, 8);
    return d;
}

DwgPoint2 DwgBitReader::read2DD(const DwgPoint2& def) {
    DwgPoint2 p;
    p.x = readDD(def.x);
    p.y = readDD(def.y);
    return p;
}

DwgPoint3 DwgBitReader::read3DD(const DwgPoint3& def) {
    DwgPoint3 p;
    p.x = readDD(def.x);
    p.y = readDD(def.y);
    p.z = readDD(def.z);
    return p;
}

double DwgBitReader::readBT() {
    // The version is tested first so that older data, which has no flag bit, does not lose one to
    // readB.
    if (m_version >= DwgVersion::R2000 && readB())
        return 0.0;
    return readBD();
}

DwgPoint3 DwgBitReader::readBE() {
    if (m_version >= DwgVersion::R2000 && readB())
        return DwgPoint3{0.0, 0.0, 1.0};
    DwgPoint3 p = read3BD();
    // A direction along Z is snapped to exactly 1 or -1, and a zero vector becomes +Z; other
    // directions are returned as read, not normalised.
    if (p.x == 0.0 && p.y == 0.0)
        p.z = p.z < 0.0 ? -1.0 : 1.0;
    return p;
}

// Seven bits per byte, lowest group first, with 0x80 meaning more follow. The last byte gives six
// bits and uses 0x40 as the sign: 85 41 (hex) is 5 + 128, negated, so -133.
int64_t DwgBitReader::readMC() {
    int64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = readRC();
        // A failed readRC returns 0, which would otherwise pass for a last byte and end the number
        // early.
        if (!ok())
            return 0;
        if (b & 0x80) {
            value |= static_cast<int64_t>(b & 0x7F) << (7 * i);
            continue;
        }
        value |= static_cast<int64_t>(b & 0x3F) << (7 * i);
        return (b & 0x40) ? -value : value;
    }
    m_overrun = true;
    return 0;
}

// Like readMC but without a sign, so the last byte gives all seven bits: 85 01 (hex) is 133.
uint64_t DwgBitReader::readUMC() {
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        uint8_t b = readRC();
        if (!ok())
            return 0;
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return value;
    }
    m_overrun = true;
    return 0;
}

uint32_t DwgBitReader::readMS() {
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        uint16_t w = readRS();
        if (!ok())
            return 0;
        // Each word gives 15 bits, low group first: 0x8001 then 0x0002 is 1 + 2 * 32768 = 65537.
        value |= static_cast<uint32_t>(w & 0x7FFF) << (15 * i);
        if (!(w & 0x8000))
            return value;
    }
    m_overrun = true;
    return 0;
}

uint16_t DwgBitReader::readOT() {
    if (m_version < DwgVersion::R2010)
        return readBS();
    switch (readBB()) {
        case 0:
            return readRC();
        case 1:
            // The one-byte form covers 0x1F0 to 0x2EF: a byte of 5 means type 0x1F5.
            return static_cast<uint16_t>(readRC() + 0x1F0);
        default:
            return readRS();
    }
}

DwgHandleRef DwgBitReader::readH() {
    DwgHandleRef h;
    uint8_t first = readRC();
    h.code = first >> 4;
    unsigned n = first & 0x0F;
    if (n > 8) {
        m_overrun = true;
        return h;
    }
    // Handle bytes come highest first, unlike the raw numbers: 01 2F (hex) is 0x12F.
    for (unsigned i = 0; i < n; ++i)
        h.value = (h.value << 8) | readRC();
    return h;
}

std::wstring DwgBitReader::readTV() {
    uint16_t n = readBS();
    if (n == 0 || !ok())
        return {};
    // Tested before allocating, so a damaged length cannot ask for a buffer larger than the data
    // left.
    if (!need(static_cast<size_t>(n) * 8))
        return {};
    std::string bytes(n, '\0');
    readBytes(reinterpret_cast<uint8_t*>(bytes.data()), n);
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return dwgDecodeText(bytes, m_codePage);
}

std::wstring DwgBitReader::readTU() {
    uint16_t n = readBS();
    if (n == 0 || !ok())
        return {};
    if (!need(static_cast<size_t>(n) * 16))
        return {};
    // Most texts are short: their units go on the stack (a drawing's texts come by the hundred thousand,
    // read on threads that would wait on each other for the heap).
    char16_t small[256];
    std::u16string large;
    char16_t* units = small;
    if (n > std::size(small)) {
        large.resize(n);
        units = large.data();
    }
    for (uint16_t i = 0; i < n; ++i)
        units[i] = static_cast<char16_t>(readRS());
    std::size_t count = n;
    while (count > 0 && units[count - 1] == u'\0')
        --count;
    return dwgDecodeUtf16(units, count);
}

std::wstring DwgBitReader::readT() {
    if (m_version < DwgVersion::R2007)
        return readTV();
    // With a separate string reader, the text moves that reader's position and leaves this one
    // where it was.
    if (m_strings)
        return m_strings->readTU();
    return readTU();
}

DwgColor DwgBitReader::readCMC() {
    DwgColor c;
    c.index = static_cast<int16_t>(readBS());
    if (m_version < DwgVersion::R2004)
        return c;
    c.rgb = readBL();
    uint8_t flags = readRC();
    if (flags & 1)
        c.name = readT();
    if (flags & 2)
        c.bookName = readT();
    return c;
}

DwgColor DwgBitReader::readENC() {
    DwgColor c;
    if (m_version < DwgVersion::R2004) {
        c.index = static_cast<int16_t>(readBS());
        return c;
    }
    // The low nine bits are the index, the high seven are flags telling what follows. The colour
    // must be read before the transparency.
    uint16_t word = readBS();
    c.index = static_cast<int16_t>(word & 0x1FF);
    uint16_t flags = word & 0xFE00;
    if (flags & 0x8000)
        c.rgb = readBL();
    if (flags & 0x4000)
        c.hasBookColor = true;
    if (flags & 0x2000) {
        c.transparency = readBL();
        c.hasTransparency = true;
    }
    return c;
}

double DwgBitReader::readTimeBLL() {
    double days = readBL();
    double ms = readBL();
    // Whole days plus milliseconds of the day: 43200000 ms adds 0.5.
    return days + ms / 86400000.0;
}

}  // namespace kit::dwg
