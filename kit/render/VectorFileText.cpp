/*
 * Appends numbers as plain decimal text, never with an exponent. Coordinates are rounded to 1/256
 * and take their decimals from a table built on first use; other reals get a precision chosen from
 * their magnitude.
 */
#include "kit/render/VectorFileText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A coordinate on the grid of 1/256 point Cairo's paths keep (the pictures come out as Cairo's files
// drew them), written to six decimals without the trailing zeros: much quicker than printf.
struct Fractions {
    char text[256][8];
    unsigned char size[256];
    Fractions() {
        for (int k = 0; k < 256; ++k) {
            long micro = std::lround(k * 1e6 / 256);
            char* p = text[k];
            *p++ = '.';
            for (long div = 100000; div > 0; div /= 10)
                *p++ = char('0' + micro / div % 10);
            while (p[-1] == '0')
                --p;
            // Length 0 for k = 0, so a whole number is written without a point.
            size[k] = (unsigned char)(p[-1] == '.' ? 0 : p - text[k]);
        }
    }
};

}  // namespace

void odAppendCoord(std::string& s, double v) {
    static const Fractions kFractions;
    // The negated test catches NaN too; the clamp keeps v * 256 within a long long.
    if (!(std::abs(v) < 1e12))
        v = std::isnan(v) ? 0 : (v > 0 ? 1e12 : -1e12);
    long long r = std::llround(v * 256);
    char buf[40];
    char* p = buf;
    // Shift and mask need the magnitude: -2.3 rounds to -589, giving 2 and 77/256, so "-2.300781".
    // What rounds to 0 gets no sign.
    if (r < 0) {
        *p++ = '-';
        r = -r;
    }
    p = std::to_chars(p, buf + 24, r >> 8).ptr;
    int frac = int(r & 255);
    std::memcpy(p, kFractions.text[frac], kFractions.size[frac]);
    p += kFractions.size[frac];
    s.append(buf, std::size_t(p - buf));
}

void odAppendReal(std::string& s, double v) {
    if (!std::isfinite(v) || std::abs(v) < 1e-30) {
        s += '0';
        return;
    }
    // Decimals follow the magnitude: 0.0123 gets 8, 1234567 none.
    int digits = std::clamp(6 - int(std::floor(std::log10(std::abs(v)))), 0, 24);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    char* end = res.ptr;
    // Without a point the trailing zeros belong to the integer and must stay.
    if (std::find(buf, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // A tiny negative such as -1e-28 loses all its decimals and would read "-0".
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        s += '0';
    else
        s.append(buf, std::size_t(end - buf));
}

void odAppendInt(std::string& s, long long v) {
    char buf[24];
    s.append(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

void odAppendHex(std::string& s, unsigned v, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        s += kHex[(v >> (4 * i)) & 0xF];
}
