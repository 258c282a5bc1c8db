/*
 * Gives group codes their value types through a table filled at compile time from one range
 * function, and builds and compares groups on top of it. String and Integer take the type from the
 * code, while Double sets it outright. Codes outside 0 to 1071 have no entry in the table; the
 * lookup answers false for them.
 */
#include "kit/io/dxf/DxfGroup.h"

#include <cstring>

namespace dxf {

namespace {

// The ranges do not overlap, so the order of the tests does not matter as long as a new range
// keeps clear of the others. Neighbours can differ: 1070 is a 16-bit integer and 1071 a 32-bit
// one.
constexpr EDxfValueType TypeOfCode(int code) {
    if (code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399) ||
        code == 480 || code == 481 || code == 1005) {
        return EDxfValueType::kHandle;
    }
    if ((code >= 310 && code <= 319) || code == 1004) {
        return EDxfValueType::kBinary;
    }
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059)) {
        return EDxfValueType::kDouble;
    }
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070)) {
        return EDxfValueType::kInt16;
    }
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
        code == 1071) {
        return EDxfValueType::kInt32;
    }
    if (code >= 160 && code <= 169) {
        return EDxfValueType::kInt64;
    }
    if (code >= 290 && code <= 299) {
        return EDxfValueType::kBool;
    }
    // 0-9, 100-109, 150-159 (unused), 300-309, 410-419, 430-439, 470-479, 999, 1000-1009 and the
    // few unused ranges: kept as text, which loses nothing.
    return EDxfValueType::kString;
}

constexpr std::array<EDxfValueType, kDxfLastCode + 1> MakeCodeTypes() {
    std::array<EDxfValueType, kDxfLastCode + 1> types{};
    for (int c = 0; c <= kDxfLastCode; ++c) {
        types[static_cast<std::size_t>(c)] = TypeOfCode(c);
    }
    return types;
}

}  // namespace

// Made at compile time: every group of a file asks for its type.
constexpr std::array<EDxfValueType, kDxfLastCode + 1> kDxfCodeTypes = MakeCodeTypes();

// Codes below 0 or above 1071 fail the lookup and count as undefined too. A code in a gap, such as
// 85, has the type kString but is still not defined.
bool DxfIsDefinedCode(int code) {
    EDxfValueType type;
    if (!DxfValueTypeOf(code, type)) {
        return false;
    }
    return !((code >= 80 && code <= 89) || (code >= 150 && code <= 159) || (code >= 180 && code <= 209) ||
             (code >= 240 && code <= 269) || (code >= 482 && code <= 998));
}

TDxfGroup TDxfGroup::String(int code, std::string_view value) {
    TDxfGroup g;
    g.code = code;
    // The result is not needed: for a code outside the table the type stays at its default,
    // kString.
    DxfValueTypeOf(code, g.type);
    g.text.assign(value);
    return g;
}

TDxfGroup TDxfGroup::Double(int code, double value) {
    TDxfGroup g;
    g.code = code;
    g.type = EDxfValueType::kDouble;
    g.real = value;
    return g;
}

TDxfGroup TDxfGroup::Integer(int code, std::int64_t value) {
    TDxfGroup g;
    g.code = code;
    // The group has to stay an integer one whatever the code: Integer(40, 3) first gets kDouble
    // from the table and is then set to kInt32.
    if (!DxfValueTypeOf(code, g.type) || !g.IsInteger()) {
        g.type = EDxfValueType::kInt32;
    }
    g.integer = value;
    return g;
}

bool TDxfGroup::operator==(const TDxfGroup& other) const {
    if (code != other.code || type != other.type) {
        return false;
    }
    switch (type) {
        case EDxfValueType::kDouble:
            // The bytes are compared first so that a NaN equals the same NaN; the value comparison
            // then lets 0.0 equal -0.0, whose bytes differ.
            return std::memcmp(&real, &other.real, sizeof real) == 0 || real == other.real;
        case EDxfValueType::kInt16:
        case EDxfValueType::kInt32:
        case EDxfValueType::kInt64:
        case EDxfValueType::kBool:
            return integer == other.integer;
        default:
            return text == other.text;
    }
}

}  // namespace dxf
