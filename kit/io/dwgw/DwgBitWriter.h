#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

// Writes the bit-packed data of DWG sections and objects, most significant bit first: the exact
// counterpart of DwgBitReader, so every value written reads back with the reader's method of the
// same bit code. Numbers take their shortest form (BS 0 as the two-bit zero, BD 1.0 as its code).
class DwgBitWriter {
public:
    explicit DwgBitWriter(DwgVersion version = DwgVersion::R2000) : m_version(version) {}

    void setVersion(DwgVersion v) { m_version = v; }
    DwgVersion version() const { return m_version; }
    void setCodePage(int codePage) { m_codePage = codePage; }
    int codePage() const { return m_codePage; }

    // Position in bits from the start.
    size_t position() const { return m_bit; }
    // The bytes written so far; the last one is zero-padded.
    const std::vector<uint8_t>& bytes() const {
        flush();
        return m_bytes;
    }
    std::vector<uint8_t> take() {
        flush();
        return std::move(m_bytes);
    }
    // Pads with zero bits to the next byte boundary.
    void alignByte();
    // Overwrites 32 bits at bit position `bit` (an RL written earlier as a placeholder).
    void patchRL(size_t bit, uint32_t v);
    // Appends `bits` bits of `src` (most significant first, as a writer of the same kind made them).
    void appendBits(const std::vector<uint8_t>& src, size_t bits);

    // Fixed-size raw values.
    void writeB(bool v);
    void writeBB(uint8_t v);
    void write3B(uint8_t v);
    void write4Bits(uint8_t v);
    void writeRC(uint8_t v);
    void writeRS(uint16_t v);
    void writeRL(uint32_t v);
    void writeRLL(uint64_t v);
    void writeRD(double v);
    void write2RD(const DwgPoint2& p);
    void write3RD(const DwgPoint3& p);
    void writeBytes(const uint8_t* data, size_t n);

    // Bit-coded numbers.
    void writeBS(uint16_t v);
    void writeBL(uint32_t v);
    void writeBLL(uint64_t v);
    void writeBD(double v);
    void write2BD(const DwgPoint2& p);
    void write3BD(const DwgPoint3& p);
    void writeDD(double v, double def);
    void write2DD(const DwgPoint2& p, const DwgPoint2& def);
    void write3DD(const DwgPoint3& p, const DwgPoint3& def);
    void writeBT(double v);
    void writeBE(const DwgPoint3& v);

    // Modular values.
    void writeMC(int64_t v);
    void writeUMC(uint64_t v);
    void writeMS(uint32_t v);
    void writeOT(uint16_t type);

    // A handle reference with its code as given and the fewest value bytes.
    void writeH(uint8_t code, uint64_t value);
    // Absolute references only: they read the same from every owner, so records can move.
    void writeH(const DwgHandleRef& ref) { writeH(ref.code, ref.value); }

    // Strings: TV in the drawing's code page (characters outside it as \U+XXXX), TU as UTF-16;
    // writeT picks by version (from 2007 on into the string stream when one is attached).
    void writeTV(const std::wstring& s);
    void writeTU(const std::wstring& s);
    void writeT(const std::wstring& s);
    // A 2007-and-later text without its terminator (its length counts the characters alone), as
    // table cell values keep theirs; before 2007 the same as writeT.
    void writeTUnterminated(const std::wstring& s);
    void setStringStream(DwgBitWriter* strings) { m_strings = strings; }
    // Whether a text was too long for its length word (65534 units and a terminator) and was cut:
    // a writer must not hand such data out as complete.
    bool textCut() const { return m_textCut; }
    // Closes the data of a 2007-and-later record or section: the string stream, its size in bits
    // (two words when it needs more than 15 bits) and the has-strings bit; a lone 0 bit without strings.
    void appendStringStream(const DwgBitWriter& strings);

    // Colours: CMC (tables, header), ENC (entities, 2004+).
    void writeCMC(const DwgColor& c);
    void writeENC(const DwgColor& c);

    // A fractional Julian date as day and milliseconds.
    void writeTimeBLL(double julian);

private:
    void putBits(uint64_t value, unsigned count);
    // UTF-16 units after their count (cut to what the count holds).
    void writeUnits(std::u16string units);
    // Moves the bits held in the word into m_bytes, the last byte zero-padded.
    void flush() const;

    // Bits go into a 64-bit word and reach m_bytes eight bytes at a time. m_bytes holds the bits
    // before the word's, its last byte zero-padded when they end inside it; the word holds the
    // next m_held bits, most significant first, and starts on a byte boundary unless empty.
    mutable std::vector<uint8_t> m_bytes;
    mutable uint64_t m_word = 0;
    mutable unsigned m_held = 0;
    size_t m_bit = 0;
    DwgVersion m_version;
    int m_codePage = 30;
    DwgBitWriter* m_strings = nullptr;
    bool m_textCut = false;
};

// Encodes text for a drawing code page; characters the code page cannot hold become \U+XXXX.
std::string dwgEncodeText(const std::wstring& text, int codePage);

}  // namespace kit::dwg
