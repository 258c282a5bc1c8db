#pragma once
// One DXF group (code + value) and the value type every group code carries in ASCII and binary files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dxf {

enum class EDxfValueType : std::uint8_t {
    kString,  // text, converted to UTF-8 once the file's code page is known
    kHandle,  // hexadecimal handle text (5, 105, 320-369, 390-399, 480-481, 1005)
    kDouble,
    kInt16,
    kInt32,
    kInt64,
    kBool,    // one byte in binary files
    kBinary,  // raw bytes: hexadecimal text in ASCII files, length-prefixed in binary files
};

inline constexpr int kDxfLastCode = 1071;

// The value of a hexadecimal digit (either case), or -1.
constexpr int DxfHexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
// DxfHexDigit of every byte, for readers of many digits.
inline constexpr std::array<std::int8_t, 256> kDxfHexDigits = [] {
    std::array<std::int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c) {
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(DxfHexDigit(static_cast<char>(c)));
    }
    return digits;
}();
// The value type of every group code up to kDxfLastCode (DxfValueTypeOf reads it).
extern const std::array<EDxfValueType, kDxfLastCode + 1> kDxfCodeTypes;

// The value type of a group code, or false for codes that no DXF file may contain. Inline: every group
// of a file asks.
inline bool DxfValueTypeOf(int code, EDxfValueType& type) {
    if (static_cast<unsigned>(code) > static_cast<unsigned>(kDxfLastCode)) {
        return false;
    }
    type = kDxfCodeTypes[code];
    return true;
}
// True for codes the DXF format assigns a meaning; the gaps (80-89, 150-159, 180-209, 240-269,
// 482-998) are read as text but never written by CAD programs.
bool DxfIsDefinedCode(int code);

struct TDxfGroup {
    int code = 0;
    EDxfValueType type = EDxfValueType::kString;
    std::string text;  // strings, handles and binary bytes
    double real = 0.0;
    std::int64_t integer = 0;

    bool IsText() const { return type == EDxfValueType::kString || type == EDxfValueType::kHandle; }
    bool IsInteger() const {
        return type == EDxfValueType::kInt16 || type == EDxfValueType::kInt32 ||
               type == EDxfValueType::kInt64 || type == EDxfValueType::kBool;
    }
    bool Is(int c, std::string_view value) const { return code == c && IsText() && text == value; }

    static TDxfGroup String(int code, std::string_view value);
    static TDxfGroup Double(int code, double value);
    static TDxfGroup Integer(int code, std::int64_t value);
    bool operator==(const TDxfGroup& other) const;
};

// A group whose text is not its own: it points into the file's bytes (or into storage of whoever read
// it). Loading a drawing goes through these, so that no group costs an allocation.
struct TDxfGroupView {
    int code = 0;
    EDxfValueType type = EDxfValueType::kString;
    std::string_view text;  // strings, handles and binary bytes
    double real = 0.0;
    std::int64_t integer = 0;

    TDxfGroupView() = default;
    explicit TDxfGroupView(const TDxfGroup& g)
        : code(g.code), type(g.type), text(g.text), real(g.real), integer(g.integer) {}

    bool IsText() const { return type == EDxfValueType::kString || type == EDxfValueType::kHandle; }
    bool IsInteger() const {
        return type == EDxfValueType::kInt16 || type == EDxfValueType::kInt32 ||
               type == EDxfValueType::kInt64 || type == EDxfValueType::kBool;
    }
    bool Is(int c, std::string_view value) const { return code == c && IsText() && text == value; }
    TDxfGroup ToGroup() const {
        TDxfGroup g;
        g.code = code;
        g.type = type;
        g.text.assign(text);
        g.real = real;
        g.integer = integer;
        return g;
    }
};

// Where a read failed and why. `line` is the 1-based line of ASCII files, `offset` the byte offset of
// binary files; the message already names that position.
enum class EDxfStatus {
    kOk,
    kNotDxf,
    kTruncated,
    kBadGroupCode,
    kBadValue,
    kBadStructure,
    kIoError,
};

struct TDxfError {
    EDxfStatus status = EDxfStatus::kOk;
    std::string message;
    std::size_t line = 0;
    std::size_t offset = 0;

    explicit operator bool() const { return status != EDxfStatus::kOk; }
};

}  // namespace dxf
