/*
 * Packs numbers, handles, texts and colours into a bit stream, most significant bit first.
 * Bit-level writes pass through putBits, which gathers them in a 64-bit word and spills eight
 * bytes when it fills; flush moves out what is left, and the byte-aligned shortcuts flush before
 * they append to m_bytes directly. The coded forms are built on the raw ones, and several depend
 * on the version, which has to be set before they are used. From 2007 on texts go to an attached
 * second writer, and appendStringStream later puts its bits behind the data.
 */
#include "kit/io/dwgw/DwgBitWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/db/DbCodePages.h"
#include "kit/io/dwg/DwgCodePage.h"
#include "platform/core/CodePage.h"

namespace kit::dwg {

// Leaves m_bit alone, so reading bytes() midway does not move the position. With 11 bits held it
// adds two bytes, the second with five zero bits of padding that putBits later takes back.
void DwgBitWriter::flush() const {
    // Leaving here also keeps the shift by 64 - m_held below 64, the width at which it would be
    // undefined.
    if (m_held == 0)
        return;
    const unsigned bytes = (m_held + 7) / 8;
    const uint64_t aligned = m_word << (64 - m_held);  // the held bits from the top, zeros after them
    for (unsigned i = 0; i < bytes; ++i)
        m_bytes.push_back(static_cast<uint8_t>(aligned >> (56 - 8 * i)));
    m_word = 0;
    m_held = 0;
}

// Takes the low `count` bits of `value`, at most 64; higher bits are masked off so that they
// cannot spill into bits already held.
void DwgBitWriter::putBits(uint64_t value, unsigned count) {
    if (count == 0)
        return;
    if (count < 64)
        value &= (uint64_t(1) << count) - 1;
    // Happens after a flush in the middle of a byte. At m_bit 13 the top five bits of the last
    // byte return to the word and the byte is removed, so the padding never becomes data.
    if (m_held == 0 && (m_bit & 7) != 0) {
        // The bits before end inside the last byte: it goes back into the word to be filled up.
        const unsigned used = static_cast<unsigned>(m_bit & 7);
        m_word = m_bytes.back() >> (8 - used);
        m_held = used;
        m_bytes.pop_back();
    }
    const unsigned room = 64 - m_held;
    // Strictly less: a word that becomes exactly full is spilled at once, so m_held stays at 63 or
    // below between calls.
    if (count < room) {
        m_word = (m_word << count) | value;
        m_held += count;
    } else {
        // With 60 bits held and 10 to add, room is 4 and rest is 6: the upper four bits complete
        // the word and the lower six start the next one.
        const unsigned rest = count - room;
        // An empty word gets here only with count 64; the value is then used whole, since shifting
        // m_word by 64 would be undefined.
        const uint64_t full = room == 64 ? value : (m_word << room) | (value >> rest);
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 8);
        for (unsigned i = 0; i < 8; ++i)
            m_bytes[at + i] = static_cast<uint8_t>(full >> (56 - 8 * i));
        m_word = rest == 0 ? 0 : value & ((uint64_t(1) << rest) - 1);
        m_held = rest;
    }
    m_bit += count;
}

void DwgBitWriter::alignByte() {
    if (m_bit & 7)
        putBits(0, 8 - static_cast<unsigned>(m_bit & 7));
}

void DwgBitWriter::patchRL(size_t bit, uint32_t v) {
    // The placeholder may still be in the word, and the patch works on m_bytes alone. Neither
    // m_bit nor the bits around the 32 change.
    flush();
    // An RL is its four bytes, lowest first: in the five bytes from `bit`'s byte on, the 32 bits start
    // `shift` bits in.
    const unsigned shift = static_cast<unsigned>(bit & 7);
    // The value is placed in a 40-bit window over five bytes. With shift 3 it fills window bits 36
    // to 5; with shift 0 the mask of the fifth byte is zero, so that byte is kept.
    const uint64_t value = uint64_t(__builtin_bswap32(v)) << (8 - shift);
    const uint64_t mask = uint64_t(0xFFFFFFFF) << (8 - shift);
    const size_t first = bit >> 3;
    for (size_t k = 0; k < 5 && first + k < m_bytes.size(); ++k) {
        const unsigned down = static_cast<unsigned>(32 - 8 * k);
        const auto m = static_cast<uint8_t>(mask >> down);
        m_bytes[first + k] = static_cast<uint8_t>((m_bytes[first + k] & ~m) | ((value >> down) & m));
    }
}

void DwgBitWriter::appendBits(const std::vector<uint8_t>& src, size_t bits) {
    // Whole bytes can be copied only if both the position and the length fall on byte boundaries;
    // otherwise the bits are shifted in below.
    if ((m_bit & 7) == 0 && (bits & 7) == 0) {
        flush();
        m_bytes.insert(m_bytes.end(), src.begin(), src.begin() + static_cast<std::ptrdiff_t>(bits >> 3));
        m_bit += bits;
        return;
    }
    size_t i = 0;
    for (; i + 64 <= bits; i += 64) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8; ++k)
            word = (word << 8) | src[(i >> 3) + k];
        putBits(word, 64);
    }
    for (; i + 8 <= bits; i += 8)
        putBits(src[i >> 3], 8);
    // The last bits of `src` sit at the top of their byte, so they are moved down to where putBits
    // expects them, and the padding is dropped.
    if (const unsigned rest = static_cast<unsigned>(bits & 7))
        putBits(static_cast<uint64_t>(src[bits >> 3] >> (8 - rest)), rest);
}

void DwgBitWriter::appendStringStream(const DwgBitWriter& strings) {
    const size_t bits = strings.position();
    if (bits == 0) {
        writeB(false);
        return;
    }
    appendBits(strings.bytes(), bits);
    // The size follows the strings so that it can be found from the end. 40000 bits give the words
    // 1 and 0x9C40: the high part comes first, and the top bit of the last word tells that another
    // precedes it.
    if (bits >= 0x8000) {
        writeRS(static_cast<uint16_t>(bits >> 15));
        writeRS(static_cast<uint16_t>(0x8000 | (bits & 0x7FFF)));
    } else {
        writeRS(static_cast<uint16_t>(bits));
    }
    writeB(true);
}

void DwgBitWriter::writeB(bool v) {
    putBits(v ? 1 : 0, 1);
}
void DwgBitWriter::writeBB(uint8_t v) {
    putBits(v & 3, 2);
}

void DwgBitWriter::write3B(uint8_t v) {
    // 0 -> 0, 2 -> 10, 6 -> 110, 7 -> 111: ones until a zero or three bits.
    unsigned ones = v >= 7 ? 3 : v >= 6 ? 2 : v >= 2 ? 1 : 0;
    for (unsigned i = 0; i < ones; ++i)
        writeB(true);
    // Three ones are complete by their count, so 7 gets no closing zero.
    if (ones < 3)
        writeB(false);
}

void DwgBitWriter::write4Bits(uint8_t v) {
    putBits(v & 0xF, 4);
}
void DwgBitWriter::writeRC(uint8_t v) {
    putBits(v, 8);
}

// Raw numbers go lowest byte first: one step with the bytes reversed.
void DwgBitWriter::writeRS(uint16_t v) {
    putBits(__builtin_bswap16(v), 16);
}

void DwgBitWriter::writeRL(uint32_t v) {
    putBits(__builtin_bswap32(v), 32);
}

void DwgBitWriter::writeRLL(uint64_t v) {
    putBits(__builtin_bswap64(v), 64);
}

void DwgBitWriter::writeRD(double v) {
    uint64_t bits;
    // Copies the bit pattern, so NaN and -0.0 survive. 1.0 goes out as six zero bytes, then F0 3F.
    std::memcpy(&bits, &v, sizeof bits);
    writeRLL(bits);
}

void DwgBitWriter::write2RD(const DwgPoint2& p) {
    writeRD(p.x);
    writeRD(p.y);
}

void DwgBitWriter::write3RD(const DwgPoint3& p) {
    writeRD(p.x);
    writeRD(p.y);
    writeRD(p.z);
}

void DwgBitWriter::writeBytes(const uint8_t* data, size_t n) {
    if ((m_bit & 7) == 0) {
        // Held bits have to reach m_bytes first, or they would end up behind the copied data.
        flush();
        m_bytes.insert(m_bytes.end(), data, data + n);
        m_bit += n * 8;
        return;
    }
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8; ++k)
            word = (word << 8) | data[i + k];
        putBits(word, 64);
    }
    for (; i < n; ++i)
        writeRC(data[i]);
}

void DwgBitWriter::writeBS(uint16_t v) {
    if (v == 0) {
        writeBB(2);
    } else if (v == 256) {
        // 256 has a code of its own here but not in writeBL, where it takes the full 34 bits.
        writeBB(3);
    } else if (v < 256) {
        writeBB(1);
        writeRC(static_cast<uint8_t>(v));
    } else {
        writeBB(0);
        writeRS(v);
    }
}

void DwgBitWriter::writeBL(uint32_t v) {
    if (v == 0) {
        writeBB(2);
    } else if (v < 256) {
        writeBB(1);
        writeRC(static_cast<uint8_t>(v));
    } else {
        writeBB(0);
        writeRL(v);
    }
}

void DwgBitWriter::writeBLL(uint64_t v) {
    unsigned n = 0;
    for (uint64_t t = v; t != 0; t >>= 8)
        ++n;
    // Three bits of length hold at most seven bytes.
    if (n > 7)
        n = 7;
    // The byte count goes out as three bits, its upper two first: 0x1234 gives 010, then the bytes
    // 34 12.
    writeBB(static_cast<uint8_t>(n >> 1));
    writeB(n & 1);
    for (unsigned i = 0; i < n; ++i)
        writeRC(static_cast<uint8_t>(v >> (8 * i)));
}

void DwgBitWriter::writeBD(double v) {
    // Compare bit patterns: -0.0 must keep its sign, which the short codes would lose.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (bits == 0) {
        writeBB(2);
    } else if (v == 1.0) {
        writeBB(1);
    } else {
        writeBB(0);
        writeRD(v);
    }
}

void DwgBitWriter::write2BD(const DwgPoint2& p) {
    writeBD(p.x);
    writeBD(p.y);
}

void DwgBitWriter::write3BD(const DwgPoint3& p) {
    writeBD(p.x);
    writeBD(p.y);
    writeBD(p.z);
}

void DwgBitWriter::writeDD(double v, double def) {
    uint8_t a[8], b[8];
    std::memcpy(a, &v, 8);
    std::memcpy(b, &def, 8);
    if (std::memcmp(a, b, 8) == 0) {
        writeBB(0);
    } else if (std::memcmp(a + 4, b + 4, 4) == 0) {
        writeBB(1);
        for (int i = 0; i < 4; ++i)
            writeRC(a[i]);
    } else if (std::memcmp(a + 6, b + 6, 2) == 0) {
        writeBB(2);
        // Bytes 4 and 5 come before the low four, unlike the lowest-first order of a whole RD.
        writeRC(a[4]);
        writeRC(a[5]);
        for (int i = 0; i < 4; ++i)
            writeRC(a[i]);
    } else {
        writeBB(3);
        writeRD(v);
    }
}

void DwgBitWriter::write2DD(const DwgPoint2& p, const DwgPoint2& def) {
    writeDD(p.x, def.x);
    writeDD(p.y, def.y);
}

void DwgBitWriter::write3DD(const DwgPoint3& p, const DwgPoint3& def) {
    writeDD(p.x, def.x);
    writeDD(p.y, def.y);
    writeDD(p.z, def.z);
}

void DwgBitWriter::writeBT(double v) {
    if (m_version >= DwgVersion::R2000) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // The bit is 1 for exactly +0.0, which ends the value; -0.0 goes on to writeBD with its
        // sign.
        writeB(bits == 0);
        if (bits == 0)
            return;
    }
    writeBD(v);
}

void DwgBitWriter::writeBE(const DwgPoint3& v) {
    if (m_version >= DwgVersion::R2000) {
        // From R2000 on the direction (0, 0, 1) takes a single bit; another one takes that bit and
        // three BDs.
        bool z = v.x == 0.0 && v.y == 0.0 && v.z == 1.0;
        writeB(z);
        if (z)
            return;
    }
    write3BD(v);
}

void DwgBitWriter::writeMC(int64_t v) {
    bool negative = v < 0;
    uint64_t m = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    // Seven bits a byte; the last byte holds six bits and the sign.
    while (m >= 0x40) {
        writeRC(static_cast<uint8_t>(0x80 | (m & 0x7F)));
        m >>= 7;
    }
    writeRC(static_cast<uint8_t>(m | (negative ? 0x40 : 0)));
}

void DwgBitWriter::writeUMC(uint64_t v) {
    // 300 becomes AC 02: the low seven bits with the continuation bit, then the rest.
    while (v >= 0x80) {
        writeRC(static_cast<uint8_t>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    writeRC(static_cast<uint8_t>(v));
}

void DwgBitWriter::writeMS(uint32_t v) {
    // Low part first, the reverse of the size in appendStringStream: 40000 gives the words 0x9C40
    // and 1.
    while (v >= 0x8000) {
        writeRS(static_cast<uint16_t>(0x8000 | (v & 0x7FFF)));
        v >>= 15;
    }
    writeRS(static_cast<uint16_t>(v));
}

void DwgBitWriter::writeOT(uint16_t type) {
    if (m_version < DwgVersion::R2010) {
        writeBS(type);
    } else if (type < 256) {
        writeBB(0);
        writeRC(static_cast<uint8_t>(type));
    } else if (type >= 0x1F0 && type < 0x1F0 + 256) {
        writeBB(1);
        writeRC(static_cast<uint8_t>(type - 0x1F0));
    } else {
        writeBB(2);
        writeRS(type);
    }
}

void DwgBitWriter::writeH(uint8_t code, uint64_t value) {
    unsigned n = 0;
    for (uint64_t t = value; t != 0; t >>= 8)
        ++n;
    // The low half of this byte is the count of value bytes, which follow highest first: code 5
    // with 0x1A2 gives 52 01 A2. A zero value has no bytes after it.
    writeRC(static_cast<uint8_t>((code << 4) | n));
    for (unsigned i = n; i-- > 0;)
        writeRC(static_cast<uint8_t>(value >> (8 * i)));
}

void DwgBitWriter::writeTV(const std::wstring& s) {
    if (s.empty()) {
        writeBS(0);
        return;
    }
    std::string bytes = dwgEncodeText(s, m_codePage);
    // Stored with its terminating zero, as the format's own writers do from R14 on; R13 records have
    // their texts without it (every text of the R13 sample), and go back to the bit that way.
    if (m_version > DwgVersion::R13)
        bytes.push_back('\0');
    // Measured after encoding, since one character may become several bytes, and with the
    // terminator counted.
    if (bytes.size() > 0xFFFF) {
        bytes.resize(0xFFFF);
        m_textCut = true;
    }
    writeBS(static_cast<uint16_t>(bytes.size()));
    writeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

namespace {

// A text as UTF-16 units, characters past the basic plane as surrogate pairs.
std::u16string utf16Of(const std::wstring& s) {
    std::u16string units;
    for (wchar_t ch : s) {
        uint32_t c = static_cast<uint32_t>(ch);
        // U+1F600 leaves 0xF600 here and becomes D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

}  // namespace

void DwgBitWriter::writeTU(const std::wstring& s) {
    std::u16string units = utf16Of(s);
    // The count includes the terminator, so two characters are stored as count 3; an empty text is
    // the count 0 alone.
    if (!units.empty())
        units.push_back(u'\0');
    writeUnits(units);
}

// The attached stream runs the same version test again, so it has to be set to 2007 or later
// itself, or the text would go in as TV.
void DwgBitWriter::writeTUnterminated(const std::wstring& s) {
    if (m_version < DwgVersion::R2007)
        writeTV(s);
    else if (m_strings)
        m_strings->writeTUnterminated(s);
    else
        writeUnits(utf16Of(s));
}

void DwgBitWriter::writeUnits(std::u16string units) {
    if (units.size() > 0xFFFF) {
        units.resize(0xFFFF);
        m_textCut = true;
    }
    writeBS(static_cast<uint16_t>(units.size()));
    for (char16_t u : units)
        writeRS(static_cast<uint16_t>(u));
}

// A text cut inside the attached stream is recorded in that stream's textCut, not in this
// writer's, so both need checking.
void DwgBitWriter::writeT(const std::wstring& s) {
    if (m_version < DwgVersion::R2007)
        writeTV(s);
    else if (m_strings)
        m_strings->writeTU(s);
    else
        writeTU(s);
}

void DwgBitWriter::writeCMC(const DwgColor& c) {
    writeBS(static_cast<uint16_t>(c.index));
    if (m_version < DwgVersion::R2004)
        return;
    writeBL(c.rgb);
    // The flags stay in the data even when the texts they announce go to the string stream; the
    // order there is name, then book name.
    uint8_t flags = (c.name.empty() ? 0 : 1) | (c.bookName.empty() ? 0 : 2);
    writeRC(flags);
    if (flags & 1)
        writeT(c.name);
    if (flags & 2)
        writeT(c.bookName);
}

void DwgBitWriter::writeENC(const DwgColor& c) {
    if (m_version < DwgVersion::R2004) {
        writeBS(static_cast<uint16_t>(c.index));
        return;
    }
    // The low nine bits hold the index and the top bits tell what follows: index 5 with an rgb
    // value gives 0x8005. An rgb of 0 counts as absent, while transparency has its own flag and
    // may be 0.
    uint16_t word = static_cast<uint16_t>(c.index) & 0x1FF;
    if (c.rgb != 0)
        word |= 0x8000;
    if (c.hasBookColor)
        word |= 0x4000;
    if (c.hasTransparency)
        word |= 0x2000;
    writeBS(word);
    if (word & 0x8000)
        writeBL(c.rgb);
    if (word & 0x2000)
        writeBL(c.transparency);
}

void DwgBitWriter::writeTimeBLL(double julian) {
    // A date no calendar holds (NaN, beyond the 32-bit day count) is written as day 0, not converted
    // out of range.
    if (!(julian >= 0 && julian < 4294967295.0))
        julian = 0;
    double days = std::floor(julian);
    double ms = std::round((julian - days) * 86400000.0);
    // Rounding can reach a full day, as a fraction of 0.999999999 does; it then becomes
    // millisecond 0 of the next day. The upper limit above leaves room for this added day in 32
    // bits.
    if (ms >= 86400000.0) {
        days += 1.0;
        ms = 0.0;
    }
    writeBL(static_cast<uint32_t>(days));
    writeBL(static_cast<uint32_t>(ms));
}

std::string dwgEncodeText(const std::wstring& text, int codePage) {
    const unsigned systemCodePage = kit::codePageOfDwgNumber(codePage);
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t ch = static_cast<char32_t>(wc);
        // A zero character is kept out of this shortcut and ends up as \U+0000, so the result
        // holds no zero byte that could pass for a terminator.
        if (ch < 0x80 && ch != 0) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        std::string mb;
        // Without a known code page, or when the encoding fails, is empty or contains a zero byte,
        // the character falls through to the escape.
        if (systemCodePage && np::EncodeCodePage(systemCodePage, std::wstring_view(&wc, 1), mb) && !mb.empty() &&
            mb.find('\0') == std::string::npos) {
            out += mb;
            continue;
        }
        // \U+ takes four digits: characters beyond the first plane go as their surrogate pair.
        char esc[32];
        if (ch >= 0x10000) {
            unsigned v = static_cast<unsigned>(ch) - 0x10000;
            std::snprintf(esc, sizeof esc, "\\U+%04X\\U+%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        } else {
            std::snprintf(esc, sizeof esc, "\\U+%04X", static_cast<unsigned>(ch));
        }
        out += esc;
    }
    return out;
}

}  // namespace kit::dwg
