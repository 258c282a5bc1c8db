/*
 * Appends groups to a byte buffer of the caller, as pairs of lines in ASCII or as code and value
 * bytes in binary. The code goes out first and the value after it, and the width of a binary
 * integer follows from the type of its code, not from the value. Write picks the method by the
 * type of the group and handles binary data itself. The buffer is held by reference, so it has to
 * outlive the writer.
 */
#include "kit/io/dxf/DxfGroupWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "kit/runtime/OdError.h"

namespace dxf {

namespace {

// Copies the bytes as they lie in memory, which is little-endian output on a little-endian host.
// Callers name T explicitly, because it alone decides how many bytes are written.
template <typename T>
void StoreLE(std::string& out, T v) {
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
}

// Counts from the first nonzero digit up to the exponent: 0.00125 gives 3 and 1.5e-07 gives 2.
// Zeros after the first nonzero digit count, so 1200 gives 4.
int SignificantDigits(std::string_view s) {
    int digits = 0;
    bool leading = true;
    for (char c : s) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c >= '0' && c <= '9') {
            if (c != '0') {
                leading = false;
            }
            if (!leading) {
                ++digits;
            }
        }
    }
    return digits;
}

}  // namespace

CDxfGroupWriter::CDxfGroupWriter(std::string& out, bool binary, bool shortCodes, int precision)
    : m_out(out), m_binary(binary), m_shortCodes(shortCodes), m_precision(precision) {
    // The sentinel opens a binary file only when the buffer is still empty, so a writer on a
    // buffer that already has content continues it. It takes 21 bytes plus a NUL, which is pushed
    // separately.
    if (m_binary && m_out.empty()) {
        m_out.append("AutoCAD Binary DXF\r\n\x1a", 21);
        m_out.push_back('\0');
    }
}

std::string CDxfGroupWriter::FormatDouble(double value, int precision) {
    char buf[64];
    if (value == 0.0) {
        return "0.0";  // also folds negative zero, which CAD programs never write
    }
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, ec == std::errc() ? end : buf);
    // The shortest form that reads back exactly is kept unless it has too many digits. With a
    // precision of 6, 0.1234567 has seven and becomes 0.123457, while 2.5 stays as it is.
    if (SignificantDigits(s) > precision) {
        auto [pend, pec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
        s.assign(buf, pec == std::errc() ? pend : buf);
    }
    // A whole number gets a decimal point so that it still looks like a real: 12 becomes 12.0.
    // Exponent forms such as 1e+20 need none, and the n in the set keeps the suffix off inf and
    // nan.
    if (s.find_first_of(".eEn") == std::string::npos) {
        s += ".0";
    }
    return s;
}

void CDxfGroupWriter::Code(int code) {
    if (m_binary) {
        if (m_shortCodes) {
            // One byte holds the codes 0 to 254, and 255 announces that a 16-bit code follows. On
            // a little-endian host 1071 goes out as FF 2F 04.
            if (code >= 0 && code < 255) {
                m_out.push_back(static_cast<char>(code));
                return;
            }
            m_out.push_back(static_cast<char>(255));
        }
        StoreLE<std::int16_t>(m_out, static_cast<std::int16_t>(code));
        return;
    }
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, code);
    std::size_t len = static_cast<std::size_t>(end - buf);
    // Short codes are padded on the left to three columns, so 0 gets two blanks and 1071 none.
    if (len < 3) {
        m_out.append(3 - len, ' ');
    }
    m_out.append(buf, len);
    m_out.append("\r\n");
}

void CDxfGroupWriter::Text(std::string_view value) {
    // Control characters take the caret form ("^J" for a line feed), which the reader undoes: they would
    // break the lines of an ASCII file, and readers decode it in binary files as well (a NUL, which would
    // end a binary string early, stays "^@"). The text codec has already written literal carets as "^ ".
    bool plain = true;
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) {
            plain = false;
            break;
        }
    }
    if (plain) {
        m_out.append(value);
    } else {
        for (char ch : value) {
            unsigned char c = static_cast<unsigned char>(ch);
            if (c < 0x20) {
                m_out.push_back('^');
                m_out.push_back(static_cast<char>(c + 0x40));
            } else {
                m_out.push_back(static_cast<char>(c));
            }
        }
    }
    if (m_binary) {
        m_out.push_back('\0');
    } else {
        m_out.append("\r\n");
    }
}

void CDxfGroupWriter::String(int code, std::string_view value) {
    Code(code);
    Text(value);
}

void CDxfGroupWriter::Double(int code, double value) {
    // "inf" or "nan" in a file is refused by every reader, ours too: a drawing we write must read back.
    if (m_refuseNonFinite && !std::isfinite(value)) {
        // Thrown before Code has appended anything, so the buffer does not end in a code without
        // its value.
        throw OdError(eInvalidInput, OdString::fromUtf8("group " + std::to_string(code) + " holds " +
                                                        (std::isnan(value) ? "NaN" : "an infinite number") +
                                                        ", which no DXF file can"));
    }
    Code(code);
    if (m_binary) {
        StoreLE<double>(m_out, value);
        return;
    }
    m_out.append(FormatDouble(value, m_precision));
    m_out.append("\r\n");
}

void CDxfGroupWriter::Integer(int code, std::int64_t value) {
    // The table decides the binary width: 70 writes two bytes, 90 four, 160 eight and 290 one. The
    // value is narrowed without a check, so callers have to pass one that fits.
    EDxfValueType type = EDxfValueType::kInt32;
    DxfValueTypeOf(code, type);
    Code(code);
    if (m_binary) {
        switch (type) {
            case EDxfValueType::kInt16:
                StoreLE<std::int16_t>(m_out, static_cast<std::int16_t>(value));
                break;
            case EDxfValueType::kBool:
                m_out.push_back(static_cast<char>(value));
                break;
            case EDxfValueType::kInt64:
                StoreLE<std::int64_t>(m_out, value);
                break;
            default:
                StoreLE<std::int32_t>(m_out, static_cast<std::int32_t>(value));
                break;
        }
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_out.append(buf, end);
    m_out.append("\r\n");
}

void CDxfGroupWriter::Write(const TDxfGroup& group) {
    switch (group.type) {
        case EDxfValueType::kDouble:
            Double(group.code, group.real);
            break;
        case EDxfValueType::kInt16:
        case EDxfValueType::kInt32:
        case EDxfValueType::kInt64:
        case EDxfValueType::kBool:
            Integer(group.code, group.integer);
            break;
        case EDxfValueType::kBinary:
            if (m_binary) {
                // Binary chunks hold at most 255 bytes; longer data continues in further groups of the code.
                std::string_view data = group.text;
                // The body runs once even for empty data, which gives one chunk of length zero.
                // 600 bytes become chunks of 255, 255 and 90, each with its own code and length
                // byte.
                do {
                    std::string_view part = data.substr(0, 255);
                    data.remove_prefix(part.size());
                    Code(group.code);
                    m_out.push_back(static_cast<char>(part.size()));
                    m_out.append(part);
                } while (!data.empty());
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                Code(group.code);
                // Reading the bytes as unsigned keeps both table indexes within 0 to 15. In ASCII
                // all the data goes on one line, whatever its length.
                for (unsigned char c : group.text) {
                    m_out.push_back(kHex[c >> 4]);
                    m_out.push_back(kHex[c & 15]);
                }
                m_out.append("\r\n");
            }
            break;
        default:
            String(group.code, group.text);
            break;
    }
}

}  // namespace dxf
