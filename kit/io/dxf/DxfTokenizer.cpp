#include "kit/io/dxf/DxfTokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dxf {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A short, printable excerpt of bad input for error messages.
std::string Excerpt(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 40)) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    if (s.size() > 40) {
        out += "...";
    }
    return out;
}

// Values as CAD programs write them: right-aligned with spaces, an optional minus and at most 18
// digits. Anything else takes the general parse below, which gives the same value for these.
bool FastInteger(std::string_view s, std::int64_t& value) {
    const char* p = s.data();
    const char* e = p + s.size();
    // Integers are written right-aligned, most behind six to eighteen spaces: eight at a time.
    constexpr std::uint64_t kSpaces = 0x2020202020202020u;
    for (std::uint64_t word; e - p >= 8 && (std::memcpy(&word, p, 8), word == kSpaces);) {
        p += 8;
    }
    while (p < e && *p == ' ') {
        ++p;
    }
    const bool negative = p < e && *p == '-';
    p += negative ? 1 : 0;
    if (p == e || e - p > 18) {
        return false;
    }
    std::int64_t v = 0;
    for (; p < e; ++p) {
        unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d >= 10) {
            return false;
        }
        v = v * 10 + static_cast<std::int64_t>(d);
    }
    value = negative ? -v : v;
    return true;
}

bool ParseInteger(std::string_view s, std::int64_t& value) {
    if (FastInteger(s, value)) {
        return true;
    }
    s = Trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) {
        return true;
    }
    // Some writers put integral values in floating-point form ("1.0"); take them when exact.
    double d = 0;
    auto [dend, dec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (dec == std::errc() && dend == s.data() + s.size() && std::isfinite(d) && d == std::trunc(d) &&
        std::fabs(d) < 9.2e18) {
        value = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

// Powers of ten that are exact doubles.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Powers of ten that are exact in the 64 bits of an x87 extended double: 5^27 < 2^64.
constexpr long double kExactLongPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                            1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The double nearest `digits` * 10^exponent, or, with `more`, nearest every number between that and
// (digits + 1) * 10^exponent: the value of a decimal whose digits after the nineteenth (not all zeros)
// were left out. False where that is not certain (or |exponent| > 27). Reals written with all their
// digits ("490.6216519543077084") are a fifth of some files: the full conversion takes them at a
// tenth of the speed. The integer and the power are exact in 64 bits, and one multiplication or
// division rounds once to 64 bits; rounding that again to the 53 bits of a double gives the nearest
// double unless it fell exactly halfway between two doubles, where it may not.
bool RoundedDouble(std::uint64_t digits, int exponent, bool more, bool negative, double& value) {
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        return false;
    } else {
        if (exponent < -27 || exponent > 27) {
            return false;
        }
        const long double power = kExactLongPowers[exponent < 0 ? -exponent : exponent];
        // The value rounded to 64 bits, and the eleven bits a double leaves out of it: 0x400 is halfway.
        auto nearest = [&](std::uint64_t d, double& out) {
            const long double x = static_cast<long double>(d);
            const long double r = exponent < 0 ? x / power : x * power;
            std::uint64_t bits;  // the 64-bit significand, its top bit set for every value but zero
            std::memcpy(&bits, &r, sizeof bits);
            out = static_cast<double>(r);
            return static_cast<unsigned>(bits & 0x7FFu);
        };
        double v = 0;
        const unsigned low = nearest(digits, v);
        if (low == 0x400u) {
            return false;
        }
        if (more) {
            // Nineteen digits make the interval narrower than nineteen units of the last of 64 bits:
            // away from halfway by more than that it rounds as its start does. Else its end tells.
            constexpr std::uint64_t kNineteenDigits = 1000000000000000000u;
            if (digits < kNineteenDigits || (low >= 0x400u - 24 && low <= 0x401u)) {
                double above = 0;
                if (nearest(digits + 1, above) == 0x400u || above != v) {
                    return false;
                }
            }
        }
        value = negative ? -v : v;
        return true;
    }
}

// Most numbers of a file are short decimals ("-12.5", "0.0", "1.5E+10"). When their digits, read as
// one integer, fit in 53 bits and the power of ten is at most 22, both are exact doubles and one
// multiplication or division rounds once, to the nearest: the value a full conversion gives. False
// leaves the text to the full conversion (more digits, larger exponents, spaces, anything unusual).
bool FastDouble(std::string_view s, double& value) {
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && *p == ' ') {
        ++p;
    }
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits taken into the mantissa, leading zeros left out
    int exponent = 0;
    bool anyDigit = false;
    bool more = false;  // a digit past the nineteenth that is not a zero
    // Whether digit `d` went into the mantissa: past nineteen digits it would overflow, and only
    // whether the rest are all zeros counts (RoundedDouble).
    auto take = [&](unsigned d) {
        if (significant == 0 && d == 0) {
            return true;
        }
        if (significant == 19) {
            more = more || d != 0;
            return false;
        }
        mantissa = mantissa * 10 + d;
        ++significant;
        return true;
    };
    // Eight digits at once where eight follow (the fractions CAD programs write have a dozen and more).
    auto takeEight = [&](const char* q) {
        if (e - q < 8 || significant > 11) {
            return false;
        }
        std::uint64_t w;
        std::memcpy(&w, q, sizeof w);
        if (((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
            0x3333333333333333ull) {
            return false;
        }
        const std::uint64_t nonZero = w ^ 0x3030303030303030ull;  // the bytes that are not '0'
        std::uint64_t d = w - 0x3030303030303030ull;
        d = d * 10 + (d >> 8);
        d = ((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
             ((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
            32;
        if (significant > 0) {
            significant += 8;
        } else if (nonZero != 0) {
            significant = 8 - __builtin_ctzll(nonZero) / 8;  // the first digit is the lowest byte
        }
        mantissa = mantissa * 100000000 + d;
        anyDigit = true;
        return true;
    };
    for (; takeEight(p); p += 8) {
    }
    for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p) {
        anyDigit = true;
        if (!take(static_cast<unsigned>(*p - '0'))) {
            ++exponent;  // a whole digit left out
        }
    }
    if (p < e && *p == '.') {
        for (++p; takeEight(p); p += 8) {
            exponent -= 8;
        }
        for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p) {
            anyDigit = true;
            if (take(static_cast<unsigned>(*p - '0'))) {
                --exponent;
            }
        }
    }
    if (!anyDigit) {
        return false;
    }
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < e && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char* digits = p;
        int written = 0;
        for (; p < e && p - digits < 4 && static_cast<unsigned>(*p - '0') < 10; ++p) {
            written = written * 10 + (*p - '0');
        }
        if (p == digits) {
            return false;
        }
        exponent += negativeExponent ? -written : written;
    }
    if (p != e) {
        return false;
    }
    if (more || mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) {
        return RoundedDouble(mantissa, exponent, more, negative, value);
    }
    double v = static_cast<double>(mantissa);
    v = exponent < 0 ? v / kExactPowers[-exponent] : v * kExactPowers[exponent];
    value = negative ? -v : v;
    return true;
}

#if defined(__SSE2__)
// Powers of ten up to the nineteen digits a whole part is scaled by.
constexpr auto kDigitPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) {
        powers[i] = powers[i - 1] * 10;
    }
    return powers;
}();

// The `count` digits (at most eight) that end at `end`, the eight bytes before which are readable.
inline std::uint64_t DigitsBefore(const char* end, unsigned count) {
    std::uint64_t w;
    std::memcpy(&w, end - 8, sizeof w);
    // The lowest bytes hold what comes before the first digit: taken as '0'.
    const std::uint64_t before = count >= 8 ? 0 : ~std::uint64_t{0} >> (8 * count);
    w = ((w & ~before) | (0x3030303030303030ull & before)) - 0x3030303030303030ull;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFFull;
}

// The same for up to nineteen digits, with that many bytes and eight more before `end` readable.
std::uint64_t WideDigitsBefore(const char* end, unsigned count) {
    std::uint64_t value = 0;
    std::uint64_t scale = 1;
    for (; count > 8; count -= 8, end -= 8, scale *= 100000000) {
        value += DigitsBefore(end, 8) * scale;
    }
    return value + DigitsBefore(end, count) * scale;
}

// The form nearly every number of a file takes, an optional minus, digits, a point and digits, with
// nineteen digits at most: told by masks of two loads of its bytes, its two runs of digits converted
// eight at a time. Needs the 32 bytes from its start readable (up to `readable`) and the eight before
// it (from `first`, the first readable byte). The value is that of FastDouble; false leaves the text
// to it.
bool PlainDouble(std::string_view s, const char* first, const char* readable, double& value) {
    const std::size_t size = s.size();
    const char* p = s.data();
    if (size == 0 || size > 24 || readable - p < 32 || p - first < 8) {
        return false;
    }
    const auto maskOf = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    const auto digitsOf = [&](__m128i c) {
        return maskOf(_mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                    _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1))));
    };
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const std::uint32_t field = (std::uint32_t{1} << size) - 1;
    const std::uint32_t digits = field & (digitsOf(low) | digitsOf(high) << 16);
    const __m128i dot = _mm_set1_epi8('.');
    const std::uint32_t points =
        field & (maskOf(_mm_cmpeq_epi8(low, dot)) | maskOf(_mm_cmpeq_epi8(high, dot)) << 16);
    const bool negative = *p == '-';
    const std::uint32_t sign = negative ? 1u : 0u;
    if ((digits | points | sign) != field || (points & (points - 1)) != 0) {
        return false;
    }
    const auto size32 = static_cast<unsigned>(size);
    const unsigned point = points != 0 ? static_cast<unsigned>(__builtin_ctz(points)) : size32;
    const unsigned whole = point - sign;
    const unsigned fraction = points != 0 ? size32 - point - 1 : 0;
    // Past fifteen fraction digits no exact power of ten scales the whole part (and the table ends).
    if (whole + fraction == 0 || whole + fraction > 19 || fraction > 15) {
        return false;
    }
    // The bytes before each run of digits are masked off: a short run reads from the text before it.
    const std::uint64_t wholePart =
        whole <= 8 ? DigitsBefore(p + point, whole) : WideDigitsBefore(p + point, whole);
    const std::uint64_t fractionPart =
        fraction <= 8 ? DigitsBefore(p + size, fraction) : WideDigitsBefore(p + size, fraction);
    const std::uint64_t mantissa = wholePart * kDigitPowers[fraction] + fractionPart;
    if (mantissa > (std::uint64_t{1} << 53)) {
        return false;
    }
    const double v = static_cast<double>(mantissa) / kExactPowers[fraction];
    value = negative ? -v : v;
    return true;
}
#endif

bool FullDouble(std::string_view s, double& value) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(value);
}

bool ParseDouble(std::string_view s, double& value) {
    return FastDouble(s, value) || FullDouble(s, value);
}

// Integer groups keep the bits of their binary width: a 16-bit flag word written as 65535 is -1.
bool FitInteger(EDxfValueType type, std::int64_t& value) {
    switch (type) {
        case EDxfValueType::kInt16:
            if (value < std::numeric_limits<std::int16_t>::min() || value > 0xFFFF) {
                return false;
            }
            value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
            return true;
        case EDxfValueType::kBool:
            // Written as one byte in binary files; ASCII files sometimes carry other small numbers.
            if (value < -128 || value > 255) {
                return false;
            }
            value = static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
            return true;
        case EDxfValueType::kInt32:
            if (value < std::numeric_limits<std::int32_t>::min() || value > 0xFFFFFFFFll) {
                return false;
            }
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
            return true;
        default:
            return true;
    }
}


// The first '\n' of `left` bytes, or null. Nearly every line of a file is shorter than sixteen bytes:
// one comparison of sixteen bytes finds its end, where a library search costs a call and its set-up.
const char* FindNewline(const char* p, std::size_t left) {
#if defined(__SSE2__)
    if (left >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
        if (mask != 0) {
            return p + __builtin_ctz(mask);
        }
        p += 16;
        left -= 16;
    }
#endif
    return static_cast<const char*>(std::memchr(p, '\n', left));
}

// The first '\n' of `left` bytes, or null, as FindNewline; `nul` is set when a NUL byte comes before
// it. The value lines of strings are searched this way: the check the binary form needs (no NUL in a
// string) rides on the search for the line's end instead of reading the value again.
const char* FindNewlineNoNul(const char* p, std::size_t left, bool& nul) {
#if defined(__SSE2__)
    for (; left >= 16; p += 16, left -= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto newlines =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
        const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
        if (newlines != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(newlines));
            nul = nul || (nuls & ((1u << at) - 1)) != 0;
            return p + at;
        }
        nul = nul || nuls != 0;
    }
#endif
    for (; left > 0; ++p, --left) {
        if (*p == '\n') {
            return p;
        }
        nul = nul || *p == 0;
    }
    return nullptr;
}

// Hexadecimal digits to bytes, two digits a byte; false when a digit is not hexadecimal. Pictures and
// proxy graphics make these groups a good part of many files: sixteen digits at a time.
bool DecodeHex(const char* hex, std::size_t bytes, char* out) {
    std::size_t i = 0;
    int bad = 0;
#if defined(__SSE2__)
    __m128i wrong = _mm_setzero_si128();
    for (; i + 8 <= bytes; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * i));
        const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
        // Signed compares: bytes of 0x80 and up are negative, below every digit.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(_mm_or_si128(digit, letter), _mm_set1_epi8(-1)));
        const __m128i nibbles =
            _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(c, _mm_set1_epi8('0'))),
                         _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
        // Each 16-bit lane holds one byte's digits, the first (high) one in its low half.
        const __m128i high = _mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x0F)), 4);
        const __m128i low = _mm_and_si128(_mm_srli_epi16(nibbles, 8), _mm_set1_epi16(0x0F));
        const __m128i packed = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), packed);
    }
    if (_mm_movemask_epi8(wrong) != 0) {
        return false;
    }
#endif
    const auto* digits = reinterpret_cast<const unsigned char*>(hex);
    for (; i < bytes; ++i) {
        int hi = kDxfHexDigits[digits[2 * i]];
        int lo = kDxfHexDigits[digits[2 * i + 1]];
        bad |= hi | lo;
        out[i] = static_cast<char>(((hi & 15) << 4) | (lo & 15));
    }
    return bad >= 0;
}

template <typename T>
T LoadLE(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the machines we build for are little-endian, like the format
    return v;
}

}  // namespace

bool DxfFitInteger(EDxfValueType type, std::int64_t& value) {
    return FitInteger(type, value);
}

CDxfTokenizer::CDxfTokenizer(std::string_view data) : m_data(data) {
    if (m_data.size() >= kDxfBinarySentinel.size() &&
        m_data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel) {
        m_binary = true;
        m_pos = kDxfBinarySentinel.size();
        // The first group is 0/SECTION: one zero byte before the text in R12 files, two in later ones.
        if (m_pos + 1 < m_data.size() && m_data[m_pos] == 0 && m_data[m_pos + 1] != 0) {
            m_shortCodes = true;
        }
    } else if (m_data.size() >= 3 && m_data.substr(0, 3) == "\xEF\xBB\xBF") {
        m_pos = 3;  // a UTF-8 byte order mark left by some editors
    }
}

CDxfTokenizer::CDxfTokenizer(std::string_view data, std::size_t pos, std::size_t lines, std::size_t limit)
    : m_data(data), m_pos(std::min(pos, data.size())), m_limit(limit), m_line(lines) {}

void CDxfTokenizer::Seek(std::size_t pos, std::size_t limit) {
    m_pos = std::min(pos, m_data.size());
    m_limit = limit;
    m_line = 0;
    m_error = TDxfError();
}

std::string CDxfTokenizer::Where() const {
    return m_binary ? "byte offset " + std::to_string(m_groupOffset) : "line " + std::to_string(m_groupLine);
}

bool CDxfTokenizer::FailValue(EDxfStatus status, std::string message) {
    m_groupLine = m_line;  // the value's own line
    return Fail(status, std::move(message));
}

bool CDxfTokenizer::Fail(EDxfStatus status, std::string message) {
    if (!m_error) {
        m_error.status = status;
        m_error.line = m_binary ? 0 : m_groupLine;
        m_error.offset = m_groupOffset;
        m_error.message = Where() + ": " + message;
    }
    m_pos = m_data.size();
    return false;
}

bool CDxfTokenizer::Next(TDxfGroupView& group) {
    if (m_error || m_pos >= m_data.size() || m_pos >= m_limit) {
        return false;
    }
    group = TDxfGroupView();
    m_plain = false;
    if (m_binary) {
        return NextBinary(group);
    }
    if (FastAscii(group)) {
        return true;  // its strings hold no NUL
    }
    if (!NextAscii(group)) {
        return false;
    }
    // The binary form ends a string at its first NUL, so a NUL kept here would silently turn
    // "LI\0NE" into "LINE" on the next binary save: refuse it where it was read, as the binary
    // reader does (there the NUL ends the string and the rest is no valid group).
    if ((group.type == EDxfValueType::kString || group.type == EDxfValueType::kHandle) &&
        std::memchr(group.text.data(), 0, group.text.size()) != nullptr) {
        return FailValue(EDxfStatus::kBadValue,
                         "the value of group code " + std::to_string(group.code) + " holds a NUL byte");
    }
    return true;
}

bool CDxfTokenizer::Next(TDxfGroup& group) {
    TDxfGroupView view;
    if (!Next(view)) {
        return false;
    }
    group.code = view.code;
    group.type = view.type;
    group.text.assign(view.text);
    group.real = view.real;
    group.integer = view.integer;
    return true;
}

bool CDxfTokenizer::ReadLine(std::string_view& line) {
    if (m_pos >= m_data.size()) {
        return false;
    }
    const char* begin = m_data.data() + m_pos;
    std::size_t left = m_data.size() - m_pos;
    const char* nl = FindNewline(begin, left);
    std::size_t len = nl ? static_cast<std::size_t>(nl - begin) : left;
    m_pos += nl ? len + 1 : len;
    ++m_line;
    line = std::string_view(begin, len);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return true;
}

// Group codes are a few digits, right-aligned with spaces: read those directly and leave anything
// unusual (signs, stray characters) to the general parse, which also words the error.
bool CDxfTokenizer::AsciiCode(std::string_view codeLine, int& code) {
    const char* p = codeLine.data();
    const char* e = p + codeLine.size();
    while (p < e && *p == ' ') {
        ++p;
    }
    const char* digits = p;
    int value = 0;
    while (p < e && p - digits < 6 && static_cast<unsigned>(*p - '0') < 10) {
        value = value * 10 + (*p - '0');
        ++p;
    }
    if (p != digits && p == e) {
        code = value;
        return true;
    }
    std::int64_t wide = 0;
    std::string_view codeText = Trim(codeLine);
    auto [end, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), wide);
    if (codeText.empty() || ec != std::errc() || end != codeText.data() + codeText.size()) {
        if (codeText.empty() && m_pos >= m_data.size()) {
            return false;  // a final empty line after EOF
        }
        return Fail(EDxfStatus::kBadGroupCode, "invalid group code '" + Excerpt(codeLine) + "'");
    }
    if (wide < -1000000 || wide > 1000000) {
        return Fail(EDxfStatus::kBadGroupCode, "unknown group code " + std::to_string(wide));
    }
    code = static_cast<int>(wide);
    return true;
}

// The groups of files as CAD programs write them, read with few branches: a code line of spaces and at
// most four digits, a value line that ends with a line feed, a value of the usual form. Anything else
// (and every error) is left to NextAscii, which reads the group from the same place: false here
// changes nothing.
bool CDxfTokenizer::FastAscii(TDxfGroupView& group) {
#if defined(__SSE2__)
    const std::size_t size = m_data.size();
    // Four bytes before the code's last digit are read (see below), sixteen from the code line.
    if (m_pos < 4 || size - m_pos < 16) {
        return false;
    }
    const char* p = m_data.data() + m_pos;
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto maskOf = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const unsigned newlines = maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    if (newlines == 0) {
        return false;
    }
    const unsigned eol = static_cast<unsigned>(__builtin_ctz(newlines));
    if (eol == 0) {
        return false;
    }
    const unsigned returns = maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
    const unsigned end = eol - ((returns >> (eol - 1)) & 1u);
    const unsigned line = (1u << end) - 1;
    const unsigned digits = line & maskOf(_mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)),
                                                        _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1))));
    const unsigned spaces = line & maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')));
    if (digits == 0 || (digits | spaces) != line) {
        return false;
    }
    const unsigned first = static_cast<unsigned>(__builtin_ctz(digits));
    const unsigned count = end - first;
    if ((spaces >> first) != 0 || count > 4) {
        return false;
    }
    // The four bytes that end with the last digit; those before the first digit count as '0'.
    std::uint32_t word;
    std::memcpy(&word, p + end - 4, sizeof word);
    const std::uint32_t before = count == 4 ? 0u : (1u << (8 * (4 - count))) - 1;
    word = ((word & ~before) | (0x30303030u & before)) - 0x30303030u;
    word = (word * 10 + (word >> 8)) & 0x00FF00FFu;
    const int code = static_cast<int>((word * 100 + (word >> 16)) & 0xFFFFu);
    EDxfValueType type;
    if (!DxfValueTypeOf(code, type)) {
        return false;
    }

    const std::size_t valuePos = m_pos + eol + 1;
    const char* valueBegin = m_data.data() + valuePos;
    // Short values end within the sixteen bytes already loaded: the next line feed of the chunk, with
    // the NUL bytes before it, is the end of the value line; else the search goes on after the chunk.
    const unsigned afterCode = ~((2u << eol) - 1);
    const unsigned nuls = afterCode & maskOf(_mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
    const unsigned later = newlines & afterCode;
    bool nul = false;
    const char* valueEnd = nullptr;
    if (later != 0) {
        const unsigned at = static_cast<unsigned>(__builtin_ctz(later));
        nul = (nuls & ((1u << at) - 1)) != 0;
        valueEnd = p + at;
    } else {
        nul = nuls != 0;
        valueEnd = FindNewlineNoNul(p + 16, size - m_pos - 16, nul);
    }
    if (!valueEnd) {
        return false;
    }
    const std::size_t next = static_cast<std::size_t>(valueEnd - m_data.data()) + 1;
    std::string_view value(valueBegin, static_cast<std::size_t>(valueEnd - valueBegin));
    if (!value.empty() && value.back() == '\r') {
        value.remove_suffix(1);
    }
    switch (type) {
        case EDxfValueType::kString:
        case EDxfValueType::kHandle:
            if (nul) {
                return false;  // refused, with its message, by the general read
            }
            group.text = value;
            if (later != 0) {
                // No high bit, backslash or caret among the value's bytes of the chunk.
                const unsigned at = static_cast<unsigned>(valueBegin - p);
                const unsigned bytes = ((1u << value.size()) - 1) << at;
                const unsigned special =
                    maskOf(_mm_or_si128(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
                                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8('^'))));
                m_plain = (special & bytes) == 0;
            }
            break;
        case EDxfValueType::kDouble:
            if (!PlainDouble(value, m_data.data(), m_data.data() + size, group.real) &&
                !ParseDouble(value, group.real)) {
                return false;
            }
            break;
        case EDxfValueType::kBinary:
            if (value.size() % 2 != 0) {
                return false;
            }
            m_bytes.resize(value.size() / 2);
            if (!DecodeHex(value.data(), m_bytes.size(), m_bytes.data())) {
                return false;
            }
            group.text = m_bytes;
            break;
        default: {
            std::int64_t v = 0;
            if (!ParseInteger(value, v) || !FitInteger(type, v)) {
                return false;
            }
            group.integer = v;
            break;
        }
    }
    group.code = code;
    group.type = type;
    m_groupOffset = m_pos;
    m_groupLine = m_line + 1;
    m_line += 2;
    m_pos = next;
    return true;
#else
    (void)group;
    return false;
#endif
}

#if defined(__SSE2__)
namespace {

// A run reads no group that starts in the last bytes of the data: the eight bytes loaded at a group,
// and the 32 loaded at its value (which starts within the first sixteen) are all there.
constexpr std::size_t kRunTail = 48;

std::uint32_t MaskOf(__m128i m) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(m));
}

std::uint32_t DigitMask(__m128i c) {
    return MaskOf(_mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1))));
}

// The bytes DxfIsPlainText refuses: a high bit, a backslash or a caret.
std::uint32_t SpecialMask(__m128i c) {
    return MaskOf(_mm_or_si128(_mm_or_si128(c, _mm_cmpeq_epi8(c, _mm_set1_epi8('\\'))),
                               _mm_cmpeq_epi8(c, _mm_set1_epi8('^'))));
}

// The code lines CAD programs write, right-aligned in three bytes ("  0", " 10", "370"), found by the
// low halves of their three bytes (a space's is a zero's): the bytes, to tell the line from others
// with the same halves ("010"), and the code.
struct TCodeLine {
    std::uint32_t bytes;
    std::uint32_t code;
};
constexpr std::uint32_t CodeLineIndex(std::uint32_t bytes) {
    const std::uint32_t halves = bytes & 0x0F0F0Fu;
    return ((halves | (halves >> 4)) & 0xFFu) | ((halves >> 8) & 0xF00u);
}
constexpr auto kCodeLines = [] {
    std::array<TCodeLine, 4096> lines{};
    for (auto& line : lines) {
        line = TCodeLine{0xFFFFFFFFu, 0};  // no three bytes
    }
    for (std::uint32_t code = 0; code < 1000; ++code) {
        const std::uint32_t hundreds = code >= 100 ? '0' + code / 100 : ' ';
        const std::uint32_t tens = code >= 10 ? '0' + code / 10 % 10 : ' ';
        const std::uint32_t bytes = hundreds | tens << 8 | ('0' + code % 10) << 16;
        lines[CodeLineIndex(bytes)] = TCodeLine{bytes, code};
    }
    return lines;
}();

// Any other code line of the form FastAscii reads (spaces and one to four digits), from the sixteen
// bytes at `p`: its code and where its value starts.
bool OtherCodeLine(const char* p, int& code, unsigned& valueAt) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const std::uint32_t newlines = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    if (newlines == 0 || (newlines & 1u) != 0) {
        return false;
    }
    const auto eol = static_cast<unsigned>(__builtin_ctz(newlines));
    const std::uint32_t returns = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
    const unsigned end = eol - ((returns >> (eol - 1)) & 1u);
    const std::uint32_t line = (1u << end) - 1;
    const std::uint32_t digits = DigitMask(chunk) & line;
    const std::uint32_t spaces = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))) & line;
    if (digits == 0 || (digits | spaces) != line) {
        return false;
    }
    const auto first = static_cast<unsigned>(__builtin_ctz(digits));
    const unsigned count = end - first;
    if ((spaces >> first) != 0 || count > 4) {
        return false;
    }
    std::uint32_t word;
    std::memcpy(&word, p + end - 4, sizeof word);  // the bytes before the line are readable
    const std::uint32_t before = count == 4 ? 0u : (1u << (8 * (4 - count))) - 1;
    word = ((word & ~before) | (0x30303030u & before)) - 0x30303030u;
    word = (word * 10 + (word >> 8)) & 0x00FF00FFu;
    code = static_cast<int>((word * 100 + (word >> 16)) & 0xFFFFu);
    valueAt = eol + 1;
    return true;
}

// A number of the form PlainDouble reads, of fifteen bytes at most, from the sixteen loaded at it.
bool ShortDouble(__m128i chunk, const char* p, unsigned size, double& value) {
    const std::uint32_t field = (1u << size) - 1;
    const std::uint32_t digits = DigitMask(chunk) & field;
    const std::uint32_t points = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('.'))) & field;
    const std::uint32_t sign = *p == '-' ? 1u : 0u;
    if ((digits | points | sign) != field || (points & (points - 1)) != 0 || digits == 0) {
        return false;
    }
    const unsigned point = points != 0 ? static_cast<unsigned>(__builtin_ctz(points)) : size;
    const unsigned whole = point - sign;
    const unsigned fraction = points != 0 ? size - point - 1 : 0;
    // At most fourteen digits: the mantissa is below 2^53 and the power of ten exact.
    const std::uint64_t wholePart =
        whole == 0 ? 0 : whole <= 8 ? DigitsBefore(p + point, whole) : WideDigitsBefore(p + point, whole);
    const std::uint64_t fractionPart =
        fraction == 0 ? 0 : fraction <= 8 ? DigitsBefore(p + size, fraction) : WideDigitsBefore(p + size, fraction);
    const double v = static_cast<double>(wholePart * kDigitPowers[fraction] + fractionPart) / kExactPowers[fraction];
    value = sign != 0 ? -v : v;
    return true;
}

// Up to sixteen digits that end at `end`, the sixteen bytes before which are readable.
inline std::uint64_t DigitsBefore16(const char* end, unsigned count) {
    return count <= 8 ? DigitsBefore(end, count) : DigitsBefore(end - 8, count - 8) * 100000000 + DigitsBefore(end, 8);
}

// A number of the form PlainDouble reads, of sixteen to 31 bytes, from the 32 loaded at it (`low`,
// `high`), with at most sixteen digits before the point; those of more than nineteen digits or more
// than fifteen after the point as RoundedDouble rounds them, false where it is not certain.
bool LongDouble(__m128i low, __m128i high, const char* p, unsigned size, double& value) {
    const std::uint32_t field = (1u << size) - 1;
    const std::uint32_t digits = field & (DigitMask(low) | DigitMask(high) << 16);
    const __m128i dot = _mm_set1_epi8('.');
    const std::uint32_t points = field & (MaskOf(_mm_cmpeq_epi8(low, dot)) | MaskOf(_mm_cmpeq_epi8(high, dot)) << 16);
    const std::uint32_t sign = *p == '-' ? 1u : 0u;
    if ((digits | points | sign) != field || (points & (points - 1)) != 0) {
        return false;
    }
    const unsigned point = points != 0 ? static_cast<unsigned>(__builtin_ctz(points)) : size;
    const unsigned whole = point - sign;
    const unsigned fraction = points != 0 ? size - point - 1 : 0;
    if (whole > 16) {
        return false;
    }
    if (whole + fraction <= 19 && fraction <= 15) {
        const std::uint64_t mantissa =
            (whole == 0 ? 0 : DigitsBefore16(p + point, whole)) * kDigitPowers[fraction] +
            (fraction == 0 ? 0 : DigitsBefore16(p + size, fraction));
        if (mantissa <= (std::uint64_t{1} << 53)) {
            const double v = static_cast<double>(mantissa) / kExactPowers[fraction];
            value = sign != 0 ? -v : v;
            return true;
        }
    }
    // More digits than one exact division takes: the first nineteen, and whether any digit after them
    // is not a zero (RoundedDouble).
    const unsigned taken = std::min(whole + fraction, 19u) - whole;  // of the fraction's digits
    const std::uint64_t mantissa = (whole == 0 ? 0 : DigitsBefore16(p + point, whole)) * kDigitPowers[taken] +
                                   (taken == 0 ? 0 : WideDigitsBefore(p + point + 1 + taken, taken));
    const __m128i zero = _mm_set1_epi8('0');
    const std::uint32_t zeros = MaskOf(_mm_cmpeq_epi8(low, zero)) | MaskOf(_mm_cmpeq_epi8(high, zero)) << 16;
    const auto rest = static_cast<std::uint32_t>(field & ~((std::uint64_t{1} << (point + 1 + taken)) - 1));
    return RoundedDouble(mantissa, -static_cast<int>(taken), (rest & ~zeros) != 0, sign != 0, value);
}

// An integer as CAD programs write them, right-aligned: spaces, a minus perhaps and at most eight
// digits, of fifteen bytes at most, from the sixteen loaded at it; `digits` tells how many.
bool RightAligned(__m128i chunk, const char* p, unsigned size, unsigned& digits, std::int64_t& value) {
    const std::uint32_t field = (1u << size) - 1;
    const std::uint32_t digitMask = DigitMask(chunk) & field;
    const auto lead = static_cast<unsigned>(__builtin_ctz(digitMask | 0x10000u));
    const std::uint32_t before = (1u << lead) - 1;
    const std::uint32_t minus = lead > 0 && p[lead - 1] == '-' ? 1u << (lead - 1) : 0u;
    const std::uint32_t spaces = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))) & before;
    if (digitMask == 0 || size - lead > 8 || digitMask != (field & ~before) || (spaces | minus) != before) {
        return false;
    }
    digits = size - lead;
    const auto v = static_cast<std::int64_t>(DigitsBefore(p + size, digits));
    value = minus != 0 ? -v : v;
    return true;
}

// The end of a value line that runs on past the sixteen bytes loaded at its start: the first '\n'
// from `p` before `end`, or null, telling whether a NUL byte or a byte that is not plain text comes
// before it.
const char* LongLineEnd(const char* p, const char* end, bool& nul, bool& special) {
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const std::uint32_t newlines = MaskOf(_mm_cmpeq_epi8(c, _mm_set1_epi8('\n')));
        const std::uint32_t before = newlines != 0 ? (newlines & (0u - newlines)) - 1 : 0xFFFFu;
        nul = nul || (MaskOf(_mm_cmpeq_epi8(c, _mm_setzero_si128())) & before) != 0;
        special = special || (SpecialMask(c) & before) != 0;
        if (newlines != 0) {
            return p + __builtin_ctz(newlines);
        }
    }
    for (; p < end; ++p) {
        if (*p == '\n') {
            return p;
        }
        const auto u = static_cast<unsigned char>(*p);
        nul = nul || u == 0;
        special = special || u >= 0x80 || u == '\\' || u == '^';
    }
    return nullptr;
}

}  // namespace
#endif

std::size_t CDxfTokenizer::NextRun(TDxfGroupView* out, std::size_t room, TDxfRunNote* notes, std::size_t& noted) {
    noted = 0;
#if defined(__SSE2__)
    const std::size_t size = m_data.size();
    // The eight bytes before a group are read too: the digits of a short number are taken from the
    // eight bytes that end with its last one.
    if (m_binary || m_error || m_pos < 8 || size < kRunTail) {
        return 0;
    }
    const char* const data = m_data.data();
    const char* const dataEnd = data + size;
    const std::size_t stop = std::min(m_limit, size - kRunTail);
    std::size_t pos = m_pos;
    std::size_t last = pos;  // the start of the last group read
    std::size_t n = 0;
    std::size_t noteCount = 0;
    while (n < room && pos < stop) {
        const char* p = data + pos;
        std::uint64_t head;
        std::memcpy(&head, p, sizeof head);
        const auto bytes = static_cast<std::uint32_t>(head) & 0xFFFFFFu;
        const TCodeLine& line = kCodeLines[CodeLineIndex(bytes)];
        const auto after = static_cast<std::uint32_t>(head >> 24) & 0xFFFFu;
        int code = 0;
        unsigned valueAt = 0;
        if (bytes == line.bytes && after == ('\r' | '\n' << 8)) {
            code = static_cast<int>(line.code);
            valueAt = 5;
        } else if (bytes == line.bytes && (after & 0xFFu) == '\n') {
            code = static_cast<int>(line.code);
            valueAt = 4;
        } else if (!OtherCodeLine(p, code, valueAt)) {
            break;
        }
        if (code > kDxfLastCode || code == 999) {
            break;
        }
        const EDxfValueType type = kDxfCodeTypes[static_cast<std::size_t>(code)];
        if (type == EDxfValueType::kBinary) {
            break;
        }

        // The value line: its end within the sixteen bytes loaded at it where it is short.
        const char* value = p + valueAt;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value));
        const std::uint32_t newlines = MaskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
        const bool text = type == EDxfValueType::kString || type == EDxfValueType::kHandle;
        const char* valueEnd = nullptr;
        bool special = false;
        __m128i high = _mm_setzero_si128();  // the next sixteen bytes, loaded for a long number
        std::uint32_t highNewlines = 0;
        if (newlines != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(newlines));
            if (text) {
                const std::uint32_t field = (1u << at) - 1;
                if ((MaskOf(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) & field) != 0) {
                    break;  // refused, with its message, by Next
                }
                special = (SpecialMask(chunk) & field) != 0;
            }
            valueEnd = value + at;
        } else if (!text) {
            // Long numbers end within the next sixteen bytes.
            high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + 16));
            highNewlines = MaskOf(_mm_cmpeq_epi8(high, _mm_set1_epi8('\n')));
            bool nul = false;
            valueEnd = highNewlines != 0 ? value + 16 + __builtin_ctz(highNewlines)
                                         : LongLineEnd(value + 32, dataEnd, nul, special);
            if (valueEnd == nullptr) {
                break;
            }
        } else {
            bool nul = MaskOf(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) != 0;
            special = SpecialMask(chunk) != 0;
            valueEnd = LongLineEnd(value + 16, dataEnd, nul, special);
            if (valueEnd == nullptr || nul) {
                break;
            }
        }
        const std::size_t next = static_cast<std::size_t>(valueEnd - data) + 1;
        if (valueEnd > value && valueEnd[-1] == '\r') {
            --valueEnd;
        }
        const auto length = static_cast<unsigned>(valueEnd - value);
        // Written in place: a group that turns out not to be of the run's forms is not counted.
        TDxfGroupView& g = out[n];
        g.code = code;
        g.type = type;
        std::uint8_t what = 0;
        if (text) {
            g.text = std::string_view(value, length);
            g.real = 0.0;
            g.integer = 0;
            what = code == 0 ? kDxfRunRecord : type == EDxfValueType::kHandle ? kDxfRunHandle : 0;
            what |= special && type == EDxfValueType::kString ? kDxfRunToDecode : 0;
        } else if (type == EDxfValueType::kDouble) {
            g.text = std::string_view();
            g.integer = 0;
            // Most short numbers are a digit, a point and a digit ("0.0", "2.5"): tenths, rounded once.
            const unsigned units = static_cast<unsigned char>(value[0]) - static_cast<unsigned>('0');
            const unsigned tenths = static_cast<unsigned char>(value[2]) - static_cast<unsigned>('0');
            if (length == 3 && value[1] == '.' && units < 10 && tenths < 10) {
                g.real = static_cast<double>(units * 10 + tenths) / 10.0;
            } else {
                const std::string_view number(value, length);
                const bool read = newlines != 0       ? ShortDouble(chunk, value, length, g.real)
                                  : highNewlines != 0 ? LongDouble(chunk, high, value, length, g.real)
                                                      : false;
                if (!read && !PlainDouble(number, data, dataEnd, g.real) && !ParseDouble(number, g.real)) {
                    break;
                }
            }
        } else {
            g.text = std::string_view();
            g.real = 0.0;
            unsigned digits = 0;
            // Most integers are one digit in the widths CAD programs write them, six or nine bytes.
            std::uint64_t spaces;
            std::memcpy(&spaces, value, sizeof spaces);
            const bool padded = (length == 6 && (spaces & 0xFFFFFFFFFFull) == 0x2020202020ull) ||
                                (length == 9 && spaces == 0x2020202020202020ull);
            const unsigned last = static_cast<unsigned char>(value[padded ? length - 1 : 0]);
            const unsigned digit = padded ? last - '0' : 10u;
            if (digit < 10) {
                g.integer = digit;
                digits = 1;
            } else if (!(newlines != 0 && RightAligned(chunk, value, length, digits, g.integer)) &&
                !ParseInteger(std::string_view(value, length), g.integer)) {
                break;
            }
            // Four digits fit every width but a byte's.
            if ((digits == 0 || digits > 4 || type == EDxfValueType::kBool) && !FitInteger(type, g.integer)) {
                break;
            }
        }
        if (what != 0) {
            notes[noteCount++] = TDxfRunNote{static_cast<std::uint32_t>(n), what, pos, next};
        }
        last = pos;
        pos = next;
        ++n;
    }
    noted = noteCount;
    if (n > 0) {
        m_groupOffset = last;
        m_groupLine = m_line + 2 * n - 1;
        m_line += 2 * n;
        m_pos = pos;
        m_plain = false;
    }
    return n;
#else
    (void)out;
    (void)room;
    (void)notes;
    return 0;
#endif
}

bool CDxfTokenizer::NextAscii(TDxfGroupView& group) {
    std::string_view codeLine;
    m_groupOffset = m_pos;
    if (!ReadLine(codeLine)) {
        return false;
    }
    m_groupLine = m_line;
    int code = 0;
    if (!AsciiCode(codeLine, code)) {
        return false;
    }
    EDxfValueType type;
    if (!DxfValueTypeOf(code, type)) {
        return Fail(EDxfStatus::kBadGroupCode, "unknown group code " + std::to_string(code));
    }
    std::string_view value;
    if (!ReadLine(value)) {
        return Fail(EDxfStatus::kTruncated, "the file ends after group code " + std::to_string(code));
    }
    group.code = static_cast<int>(code);
    group.type = type;
    switch (type) {
        case EDxfValueType::kString:
        case EDxfValueType::kHandle:
            group.text = value;
            break;
        case EDxfValueType::kDouble:
            if (!ParseDouble(value, group.real)) {
                return FailValue(EDxfStatus::kBadValue, "group code " + std::to_string(code) +
                                                            " needs a number, not '" + Excerpt(value) + "'");
            }
            break;
        case EDxfValueType::kBinary: {
            std::string_view hex = Trim(value);
            if (hex.size() % 2 != 0) {
                return FailValue(EDxfStatus::kBadValue,
                                 "odd number of hexadecimal digits in binary group " + std::to_string(code));
            }
            m_bytes.resize(hex.size() / 2);
            if (!DecodeHex(hex.data(), m_bytes.size(), m_bytes.data())) {
                return FailValue(EDxfStatus::kBadValue,
                                 "binary group " + std::to_string(code) + " holds a non-hexadecimal digit");
            }
            group.text = m_bytes;
            break;
        }
        default: {
            std::int64_t v = 0;
            if (!ParseInteger(value, v)) {
                return FailValue(
                    EDxfStatus::kBadValue,
                    "group code " + std::to_string(code) + " needs an integer, not '" + Excerpt(value) + "'");
            }
            if (!FitInteger(type, v)) {
                return FailValue(EDxfStatus::kBadValue, "value " + Excerpt(Trim(value)) +
                                                            " is out of range for group code " +
                                                            std::to_string(code));
            }
            group.integer = v;
            break;
        }
    }
    return true;
}

bool CDxfTokenizer::ReadBinaryCode(std::size_t& pos, int& code) const {
    if (m_shortCodes) {
        if (pos >= m_data.size()) {
            return false;
        }
        unsigned char b = static_cast<unsigned char>(m_data[pos]);
        ++pos;
        if (b != 255) {
            code = b;
            return true;
        }
        // 255 escapes an extended two-byte code (1000 and up)
    }
    if (pos + 2 > m_data.size()) {
        return false;
    }
    code = LoadLE<std::int16_t>(m_data.data() + pos);
    pos += 2;
    return true;
}

bool CDxfTokenizer::NextBinary(TDxfGroupView& group) {
    m_groupOffset = m_pos;
    std::size_t pos = m_pos;
    int code = 0;
    if (!ReadBinaryCode(pos, code)) {
        return Fail(EDxfStatus::kTruncated, "the file ends inside a group code");
    }
    EDxfValueType type;
    if (!DxfValueTypeOf(code, type)) {
        return Fail(EDxfStatus::kBadGroupCode, "unknown group code " + std::to_string(code));
    }
    const std::size_t size = m_data.size();
    auto need = [&](std::size_t n) { return pos + n <= size; };
    auto truncated = [&]() {
        return Fail(EDxfStatus::kTruncated,
                    "the file ends inside the value of group code " + std::to_string(code));
    };
    group.code = code;
    group.type = type;
    switch (type) {
        case EDxfValueType::kString:
        case EDxfValueType::kHandle: {
            const void* nul = std::memchr(m_data.data() + pos, 0, size - pos);
            if (!nul) {
                return truncated();
            }
            std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nul) - (m_data.data() + pos));
            group.text = std::string_view(m_data.data() + pos, len);
            pos += len + 1;
            break;
        }
        case EDxfValueType::kDouble:
            if (!need(8)) {
                return truncated();
            }
            group.real = LoadLE<double>(m_data.data() + pos);
            pos += 8;
            if (!std::isfinite(group.real)) {
                return Fail(EDxfStatus::kBadValue,
                            "group code " + std::to_string(code) + " holds no finite number");
            }
            break;
        case EDxfValueType::kInt16: {
            if (!need(2)) {
                return truncated();
            }
            std::size_t width = 2;
            // Codes 280-289 are 8-bit values; writers differ in giving them one or two bytes. Take one
            // byte when two would leave the next group code meaningless and one would not.
            if (code >= 280 && code <= 289) {
                std::size_t two = pos + 2;
                std::size_t one = pos + 1;
                int next = 0;
                bool twoOk = two >= size || (ReadBinaryCode(two, next) && DxfIsDefinedCode(next));
                bool oneOk = ReadBinaryCode(one, next) && DxfIsDefinedCode(next);
                if (!twoOk && oneOk) {
                    width = 1;
                }
            }
            group.integer = width == 1 ? static_cast<std::int8_t>(m_data[pos])
                                       : LoadLE<std::int16_t>(m_data.data() + pos);
            pos += width;
            break;
        }
        case EDxfValueType::kInt32:
            if (!need(4)) {
                return truncated();
            }
            group.integer = LoadLE<std::int32_t>(m_data.data() + pos);
            pos += 4;
            break;
        case EDxfValueType::kInt64:
            if (!need(8)) {
                return truncated();
            }
            group.integer = LoadLE<std::int64_t>(m_data.data() + pos);
            pos += 8;
            break;
        case EDxfValueType::kBool:
            if (!need(1)) {
                return truncated();
            }
            group.integer = static_cast<std::int8_t>(m_data[pos]);
            pos += 1;
            break;
        case EDxfValueType::kBinary: {
            if (!need(1)) {
                return truncated();
            }
            std::size_t len = static_cast<unsigned char>(m_data[pos]);
            ++pos;
            if (!need(len)) {
                return truncated();
            }
            group.text = std::string_view(m_data.data() + pos, len);
            pos += len;
            break;
        }
    }
    m_pos = pos;
    return true;
}

}  // namespace dxf
