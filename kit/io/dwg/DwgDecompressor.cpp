#include "kit/io/dwg/DwgDecompressor.h"

#include <algorithm>
#include <cstring>

namespace kit::dwg {

namespace {

// Input cursor that stops (and records the failure) at the end of the input.
struct Input {
    const uint8_t* p;
    size_t size;
    size_t pos = 0;
    bool failed = false;

    bool atEnd() const { return pos >= size; }
    uint8_t next() {
        if (pos >= size) {
            failed = true;
            return 0;
        }
        return p[pos++];
    }
};

struct Output {
    uint8_t* buf;
    size_t size;
    size_t pos = 0;
    bool failed = false;

    bool copyLiteral(Input& in, size_t n) {
        if (n > in.size - in.pos || n > size - pos) {
            failed = true;
            return false;
        }
        if (n)
            std::memcpy(buf + pos, in.p + in.pos, n);
        in.pos += n;
        pos += n;
        return true;
    }
    bool copyMatch(size_t offset, size_t length) {
        if (offset == 0 || offset > pos || length > size - pos) {
            failed = true;
            return false;
        }
        uint8_t* d = buf;
        if (offset >= length) {
            std::memcpy(d + pos, d + pos - offset, length);
            pos += length;
            return true;
        }
        // Overlapping copies repeat the most recent bytes, so go byte by byte.
        for (size_t i = 0; i < length; ++i, ++pos)
            d[pos] = d[pos - offset];
        return true;
    }
};

size_t literalLength2004(uint8_t op, Input& in) {
    size_t n = op & 0x0F;
    if (n == 0) {
        uint8_t b = in.next();
        while (b == 0 && !in.failed) {
            n += 0xFF;
            b = in.next();
        }
        n += 0x0F + b;
    }
    return n + 3;
}

size_t longLength2004(uint8_t op, unsigned mask, Input& in) {
    size_t n = op & mask;
    if (n == 0) {
        uint8_t b = in.next();
        while (b == 0 && !in.failed) {
            n += 0xFF;
            b = in.next();
        }
        n += mask + b;
    }
    return n + 2;
}

}  // namespace

bool dwgDecompress2004(const uint8_t* src, size_t srcSize, std::vector<uint8_t>& dst) {
    return dwgDecompress2004(src, srcSize, dst.data(), dst.size());
}

bool dwgDecompress2004(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize) {
    Input in{src, srcSize};
    Output out{dst, dstSize};
    uint8_t op = in.next();
    if ((op & 0xF0) == 0) {
        if (!out.copyLiteral(in, literalLength2004(op, in)))
            return false;
        op = in.next();
    }
    while (!in.failed && op != 0x11) {
        size_t length, offset;
        uint8_t litSource;
        if (op >= 0x40) {
            length = (op >> 4) - 1;
            uint8_t b2 = in.next();
            offset = (((op >> 2) & 3) | (static_cast<size_t>(b2) << 2)) + 1;
            litSource = op;
        } else if (op >= 0x20) {
            length = longLength2004(op, 0x1F, in);
            uint8_t b1 = in.next();
            uint8_t b2 = in.next();
            offset = ((b1 >> 2) | (static_cast<size_t>(b2) << 6)) + 1;
            litSource = b1;
        } else if (op >= 0x10) {
            length = longLength2004(op, 0x07, in);
            uint8_t b1 = in.next();
            uint8_t b2 = in.next();
            offset = (((static_cast<size_t>(op) & 0x08) << 11) | (b1 >> 2) | (static_cast<size_t>(b2) << 6)) +
                     0x4000;
            litSource = b1;
        } else {
            // A literal-run opcode where a match is expected: the stream is corrupt.
            return false;
        }
        if (in.failed || !out.copyMatch(offset, length))
            return false;
        size_t lits = litSource & 3;
        if (lits == 0) {
            op = in.next();
            if ((op & 0xF0) == 0) {
                lits = literalLength2004(op, in);
            } else {
                continue;
            }
        }
        if (!out.copyLiteral(in, lits))
            return false;
        op = in.next();
    }
    return !in.failed && !out.failed;
}

namespace {

// Output order of a literal remainder of r bytes (r < 32), as source indices.
const uint8_t* remainderPermutation(size_t r) {
    static const uint8_t kPerm[32][32] = {
        {},
        {0},
        {1, 0},
        {2, 1, 0},
        {0, 1, 2, 3},
        {4, 0, 1, 2, 3},
        {5, 1, 2, 3, 4, 0},
        {6, 5, 1, 2, 3, 4, 0},
        {0, 1, 2, 3, 4, 5, 6, 7},
        {8, 0, 1, 2, 3, 4, 5, 6, 7},
        {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {10, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
        {12, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
        {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {14, 13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
        {17, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0},
        {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {26, 25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
        {24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
         10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6, 7},
        {28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
         10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
        {29, 28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8,
         9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
        {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
         13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0},
    };
    return kPerm[r];
}

bool copyLiterals2007(Input& in, Output& out, size_t n) {
    if (n > in.size - in.pos || n > out.size - out.pos) {
        out.failed = true;
        return false;
    }
    const uint8_t* s = in.p + in.pos;
    uint8_t* d = out.buf + out.pos;
    size_t done = 0;
    while (n - done >= 32) {
        for (int g = 0; g < 4; ++g)
            std::memcpy(d + done + 8 * g, s + done + 8 * (3 - g), 8);
        done += 32;
    }
    size_t r = n - done;
    const uint8_t* perm = remainderPermutation(r);
    for (size_t i = 0; i < r; ++i)
        d[done + i] = s[done + perm[i]];
    in.pos += n;
    out.pos += n;
    return true;
}

size_t literalLength2007(uint8_t op, Input& in) {
    size_t length = static_cast<size_t>(op) + 8;
    if (length == 0x17) {
        size_t n = in.next();
        length += n;
        if (n == 0xFF) {
            do {
                n = in.next();
                n |= static_cast<size_t>(in.next()) << 8;
                length += n;
            } while (n == 0xFFFF && !in.failed);
        }
    }
    return length;
}

void instruction2007(uint8_t& op, Input& in, size_t& offset, size_t& length) {
    switch (op >> 4) {
        case 0: {
            length = (op & 0x0F) + 0x13;
            size_t o = in.next();
            op = in.next();
            length += (op >> 3) & 0x10;
            offset = ((static_cast<size_t>(op) & 0x78) << 5) + 1 + o;
            break;
        }
        case 1: {
            length = (op & 0x0F) + 3;
            size_t o = in.next();
            op = in.next();
            offset = ((static_cast<size_t>(op) & 0xF8) << 5) + 1 + o;
            break;
        }
        case 2: {
            offset = in.next();
            offset |= static_cast<size_t>(in.next()) << 8;
            length = op & 7;
            if ((op & 8) == 0) {
                op = in.next();
                length += op & 0xF8;
            } else {
                ++offset;
                length += static_cast<size_t>(in.next()) << 3;
                op = in.next();
                length += ((static_cast<size_t>(op) & 0xF8) << 8) + 0x100;
            }
            break;
        }
        default: {
            length = op >> 4;
            offset = op & 0x0F;
            op = in.next();
            offset = ((static_cast<size_t>(op) & 0xF8) << 1) + offset + 1;
            break;
        }
    }
}

}  // namespace

namespace {

// `clean` tells whether the stream ends where an instruction sequence may end: no literal run announced
// and left out. Streams cut at a guessed length end clean only at (or very near) their true end.
bool decompress2007(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, size_t& produced,
                    bool& clean) {
    Input in{src, srcSize};
    Output out{dst, dstSize};
    clean = false;
    // However the stream ends, the caller learns how far the output got.
    struct Report {
        const Output& out;
        size_t& produced;
        ~Report() { produced = out.pos; }
    } report{out, produced};
    uint8_t op = in.next();
    size_t litLength = 0;
    bool opPending = true;
    if ((op & 0xF0) == 0x20) {
        in.next();
        in.next();
        litLength = in.next() & 7;
    }
    while (!in.atEnd() && !in.failed) {
        if (litLength == 0)
            litLength = literalLength2007(op, in);
        opPending = false;
        if (!copyLiterals2007(in, out, litLength))
            return false;
        litLength = 0;
        if (in.atEnd())
            break;
        op = in.next();
        size_t offset = 0, length = 0;
        instruction2007(op, in, offset, length);
        for (;;) {
            if (in.failed || !out.copyMatch(offset, length))
                return false;
            litLength = op & 7;
            if (litLength != 0 || in.atEnd())
                break;
            op = in.next();
            if ((op >> 4) == 0) {
                opPending = true;
                break;
            }
            if ((op >> 4) == 0x0F)
                op &= 0x0F;
            instruction2007(op, in, offset, length);
        }
    }
    clean = litLength == 0 && !opPending;
    return !in.failed && !out.failed;
}

}  // namespace

bool dwgDecompress2007(const uint8_t* src, size_t srcSize, std::vector<uint8_t>& dst) {
    size_t produced = 0;
    bool clean = false;
    return decompress2007(src, srcSize, dst.data(), dst.size(), produced, clean);
}

bool dwgDecompress2007(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, size_t* produced) {
    size_t made = 0;
    bool clean = false;
    const bool ok = decompress2007(src, srcSize, dst, dstSize, made, clean);
    if (produced)
        *produced = made;
    return ok && clean;
}

const uint8_t* dwgLiteralOrder2007(size_t r) {
    return remainderPermutation(r % 32);
}

std::vector<uint8_t> dwgDeinterleave(const uint8_t* in, size_t codewords, size_t dataBytes) {
    std::vector<uint8_t> out(codewords * dataBytes);
    for (size_t i = 0; i < codewords; ++i) {
        for (size_t j = 0; j < dataBytes; ++j)
            out[i * dataBytes + j] = in[j * codewords + i];
    }
    return out;
}

}  // namespace kit::dwg
