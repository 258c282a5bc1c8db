#include "kit/io/dwgw/DwgCompressor.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kit/io/dwg/DwgDecompressor.h"

namespace kit::dwg {

namespace {

constexpr size_t kMaxDistance = 0xBFFF;
constexpr size_t kMaxDistance2007 = 0xFFFF;
// The longest reference the 2007 variant can state.
constexpr size_t kMaxLength2007 = 0x100 + 0xFFFF;
constexpr size_t kMediumDistance = 0x4000;
constexpr size_t kShortDistance = 0x400;
constexpr size_t kMinMatch = 3;
// References of three bytes pay only in the two-byte short form (far ones of three would also collide
// with the end opcode in one of their forms): the others start at four.
constexpr size_t kMinFarMatch = 4;
// How many earlier places with the same three bytes are tried; enough for drawing data, which repeats
// short records, while keeping a 29 KB page fast.
constexpr int kMaxChain = 96;
constexpr unsigned kHashBits = 15;

struct Token {
    size_t literalStart = 0;
    size_t literalCount = 0;  // literals before the match
    size_t length = 0;        // 0: no match (the trailing literals)
    size_t distance = 0;
};

unsigned hash3(const uint8_t* p) {
    uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

// How many bytes a and b have in common from the start, up to limit; eight at a time.
size_t commonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const uint64_t d = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + size_t(std::countr_zero(d)) / 8;
            else
                return n + size_t(std::countl_zero(d)) / 8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// A count r >= 1 as zero bytes worth 255 each and a final byte of 1..255.
void putZeroExtended(std::vector<uint8_t>& out, size_t r) {
    while (r > 255) {
        out.push_back(0);
        r -= 255;
    }
    out.push_back(static_cast<uint8_t>(r));
}

// A run of n >= 4 literals: its opcode, then the bytes.
void putLiteralRun(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    if (n <= 18) {
        out.push_back(static_cast<uint8_t>(n - 3));
    } else {
        out.push_back(0);
        putZeroExtended(out, n - 18);
    }
    out.insert(out.end(), p, p + n);
}

// A match whose opcode carries `lits` (0-3) literals that follow it.
void putMatch(std::vector<uint8_t>& out, size_t length, size_t distance, uint8_t lits) {
    if (distance <= kShortDistance && length <= 14) {
        const size_t d = distance - 1;
        out.push_back(static_cast<uint8_t>(((length + 1) << 4) | ((d & 3) << 2) | lits));
        out.push_back(static_cast<uint8_t>(d >> 2));
    } else if (distance <= kMediumDistance) {
        const size_t d = distance - 1;
        if (length - 2 <= 0x1F) {
            out.push_back(static_cast<uint8_t>(0x20 | (length - 2)));
        } else {
            out.push_back(0x20);
            putZeroExtended(out, length - 2 - 0x1F);
        }
        out.push_back(static_cast<uint8_t>(((d & 0x3F) << 2) | lits));
        out.push_back(static_cast<uint8_t>(d >> 6));
    } else {
        const size_t e = distance - kMediumDistance;
        const uint8_t high = static_cast<uint8_t>((e >> 11) & 0x08);
        if (length - 2 <= 7) {
            out.push_back(static_cast<uint8_t>(0x10 | high | (length - 2)));
        } else {
            out.push_back(static_cast<uint8_t>(0x10 | high));
            putZeroExtended(out, length - 2 - 7);
        }
        out.push_back(static_cast<uint8_t>(((e & 0x3F) << 2) | lits));
        out.push_back(static_cast<uint8_t>((e >> 6) & 0xFF));
    }
}

// Greedy parse: at each place the longest earlier match within `maxDistance`, else one literal.
// `minFirst` literals open the stream; `minLength(distance)` is the shortest match worth taking there.
template <class MinLength>
std::vector<Token> parse(const uint8_t* data, size_t size, size_t maxDistance, size_t maxLength,
                         size_t minFirst, MinLength minLength) {
    // Pages are far below 2 GB: 32-bit places halve what each page sets up.
    std::vector<int32_t> head(size_t(1) << kHashBits, -1);
    std::vector<int32_t> prev(size, -1);
    std::vector<Token> tokens;
    size_t literalStart = 0;
    auto insert = [&](size_t at) {
        if (at + kMinMatch > size)
            return;
        const unsigned h = hash3(data + at);
        prev[at] = head[h];
        head[h] = int32_t(at);
    };
    size_t pos = 0;
    while (pos < size) {
        size_t bestLength = 0, bestDistance = 0;
        if (pos >= minFirst && pos + kMinMatch <= size) {
            const size_t limit = std::min(size - pos, maxLength);
            int chain = kMaxChain;
            for (int32_t cand = head[hash3(data + pos)]; cand >= 0 && chain-- > 0;
                 cand = prev[size_t(cand)]) {
                const size_t distance = pos - size_t(cand);
                if (distance > maxDistance)
                    break;
                const uint8_t* a = data + cand;
                const uint8_t* b = data + pos;
                // Only a candidate that reaches past the best so far can win.
                if (bestLength > 0 && bestLength < limit && a[bestLength] != b[bestLength])
                    continue;
                const size_t n = commonLength(a, b, limit);
                if (n >= minLength(distance) && n > bestLength) {
                    bestLength = n;
                    bestDistance = distance;
                    if (n == limit)
                        break;
                }
            }
        }
        if (bestLength == 0) {
            insert(pos);
            ++pos;
            continue;
        }
        tokens.push_back({literalStart, pos - literalStart, bestLength, bestDistance});
        for (size_t i = 0; i < bestLength; ++i)
            insert(pos + i);
        pos += bestLength;
        literalStart = pos;
    }
    tokens.push_back({literalStart, size - literalStart, 0, 0});
    return tokens;
}

}  // namespace

std::vector<uint8_t> dwgCompress2004(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size > 0 && size < 4)
        return out;
    // The stream has to open with four literals.
    // Three-byte references pay only in the two-byte form; the longer forms need four bytes to gain.
    const std::vector<Token> tokens = parse(data, size, kMaxDistance, SIZE_MAX, 4, [](size_t distance) {
        return distance > kShortDistance ? kMinFarMatch : kMinMatch;
    });

    out.reserve(size / 2 + 16);
    // The opening literals (never fewer than four, see above) go as a run of their own.
    if (tokens.front().literalCount > 0)
        putLiteralRun(out, data + tokens.front().literalStart, tokens.front().literalCount);
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& m = tokens[i];
        const Token& next = tokens[i + 1];
        const size_t lits = next.literalCount;
        putMatch(out, m.length, m.distance, lits <= 3 ? static_cast<uint8_t>(lits) : 0);
        if (lits == 0)
            continue;
        if (lits <= 3)
            out.insert(out.end(), data + next.literalStart, data + next.literalStart + lits);
        else
            putLiteralRun(out, data + next.literalStart, lits);
    }
    out.push_back(0x11);
    return out;
}

namespace {

// The length of a literal run of the 2007 variant (at least 8) as its opcode and extension bytes.
void putLiteralLength2007(std::vector<uint8_t>& out, size_t size) {
    if (size < 23) {
        out.push_back(static_cast<uint8_t>(size - 8));
        return;
    }
    out.push_back(0x0F);
    size_t rest = size - 23;
    if (rest < 0xFF) {
        out.push_back(static_cast<uint8_t>(rest));
        return;
    }
    out.push_back(0xFF);
    rest -= 0xFF;
    for (;;) {
        const size_t word = std::min<size_t>(rest, 0xFFFF);
        out.push_back(static_cast<uint8_t>(word));
        out.push_back(static_cast<uint8_t>(word >> 8));
        rest -= word;
        if (word != 0xFFFF)
            break;
    }
}

// Literal bytes in the order the 2007 variant stores them: whole 32-byte chunks keep their four
// 8-byte groups in reverse order; the remainder follows the decompressor's order, inverted.
void putLiterals2007(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + size);
    uint8_t* s = out.data() + at;
    size_t done = 0;
    while (size - done >= 32) {
        for (size_t g = 0; g < 4; ++g)
            std::copy_n(data + done + 8 * g, 8, s + done + 8 * (3 - g));
        done += 32;
    }
    const size_t r = size - done;
    const uint8_t* order = dwgLiteralOrder2007(r);
    for (size_t i = 0; i < r; ++i)
        s[done + order[i]] = data[done + i];
}

// A match of the 2007 variant, its last byte carrying `lits` (0-7) following literals. Right after
// another match without literals an opcode of high nibble 0 would announce literals, so the short
// long-match form is escaped with 0xF0 there; forms of high nibble 15 are not used for that reason.
void putMatch2007(std::vector<uint8_t>& out, size_t length, size_t distance, uint8_t lits, bool afterMatch) {
    if (length <= 14 && distance <= 0x200) {
        const size_t d = distance - 1;
        out.push_back(static_cast<uint8_t>((length << 4) | (d & 0x0F)));
        out.push_back(static_cast<uint8_t>(((d >> 4) << 3) | lits));
    } else if (length <= 18 && distance <= 0x2000) {
        const size_t d = distance - 1;
        out.push_back(static_cast<uint8_t>(0x10 | (length - 3)));
        out.push_back(static_cast<uint8_t>(d & 0xFF));
        out.push_back(static_cast<uint8_t>(((d >> 8) << 3) | lits));
    } else if (length >= 19 && length <= 50 && distance <= 0x1000) {
        const size_t d = distance - 1;
        const size_t extra = length >= 35 ? 16 : 0;
        const uint8_t op = static_cast<uint8_t>(length - 19 - extra);
        out.push_back(afterMatch ? static_cast<uint8_t>(0xF0 | op) : op);
        out.push_back(static_cast<uint8_t>(d & 0xFF));
        out.push_back(static_cast<uint8_t>((extra ? 0x80 : 0) | ((d >> 8) << 3) | lits));
    } else if (length < 0x100) {
        out.push_back(static_cast<uint8_t>(0x20 | (length & 7)));
        out.push_back(static_cast<uint8_t>(distance));
        out.push_back(static_cast<uint8_t>(distance >> 8));
        out.push_back(static_cast<uint8_t>((length & 0xF8) | lits));
    } else {
        const size_t r = length - 0x100;
        const size_t d = distance - 1;
        out.push_back(static_cast<uint8_t>(0x28 | (r & 7)));
        out.push_back(static_cast<uint8_t>(d));
        out.push_back(static_cast<uint8_t>(d >> 8));
        out.push_back(static_cast<uint8_t>((r >> 3) & 0xFF));
        out.push_back(static_cast<uint8_t>(((r >> 11) << 3) | lits));
    }
}

}  // namespace

std::vector<uint8_t> dwgCompress2007Literal(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    if (size < 8)
        out = {0x20, 0, 0, static_cast<uint8_t>(size)};  // runs under eight bytes: the opening form only
    else
        putLiteralLength2007(out, size);
    putLiterals2007(out, data, size);
    return out;
}

std::vector<uint8_t> dwgCompress2007(const uint8_t* data, size_t size) {
    // Offsets reach 0xFFFF; a match needs the stream's opening literal first.
    const std::vector<Token> tokens =
        parse(data, size, kMaxDistance2007, kMaxLength2007, 1, [](size_t distance) -> size_t {
            // A reference has to be longer than the bytes it takes (two, three or four with the offset) and
            // the literal opcode it may cost.
            return distance <= 0x200 ? 3 : distance <= 0x2000 ? 5 : 6;
        });
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    out.reserve(size / 2 + 16);
    const size_t first = tokens.front().literalCount;
    if (first < 8)
        out = {0x20, 0, 0, static_cast<uint8_t>(first)};
    else
        putLiteralLength2007(out, first);
    putLiterals2007(out, data, first);
    bool afterMatch = false;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& m = tokens[i];
        const Token& next = tokens[i + 1];
        const size_t lits = next.literalCount;
        putMatch2007(out, m.length, m.distance, lits <= 7 ? static_cast<uint8_t>(lits) : 0, afterMatch);
        afterMatch = lits == 0;
        if (lits == 0)
            continue;
        if (lits >= 8)
            putLiteralLength2007(out, lits);
        putLiterals2007(out, data + next.literalStart, lits);
    }
    return out;
}

}  // namespace kit::dwg
