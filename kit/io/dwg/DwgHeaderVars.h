#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

// A header variable as decoded, before it is given to the database: handles stay handle values.
struct DwgHandleValue {
    uint64_t handle = 0;
};
using DwgHeaderValue =
    std::variant<int64_t, double, DwgPoint2, DwgPoint3, std::wstring, DwgHandleValue, DwgColor>;

// The header variables of a drawing by their system-variable names without the '$'
// ("ACADVER", "HANDSEED", "EXTMIN", "CLAYER" ...).
class DwgHeaderVars {
public:
    bool has(const std::string& name) const { return m_values.count(name) != 0; }
    const DwgHeaderValue* find(const std::string& name) const;

    int64_t getInt(const std::string& name, int64_t def = 0) const;
    double getDouble(const std::string& name, double def = 0.0) const;
    DwgPoint3 getPoint(const std::string& name) const;  // 2-D points come back with z = 0
    std::wstring getString(const std::string& name) const;
    uint64_t getHandle(const std::string& name) const;  // 0 when absent

    void set(const std::string& name, DwgHeaderValue v) { m_values[name] = std::move(v); }
    const std::map<std::string, DwgHeaderValue>& values() const { return m_values; }

private:
    std::map<std::string, DwgHeaderValue> m_values;
};

// Decodes the header variables section (and MEASUREMENT from the template section).
DwgError readDwgHeaderVars(const DwgFileSections& sections, DwgHeaderVars& out);

// Finds the string stream that ends at the has-strings flag bit `flagBit` (2007+ layout).
// On success [start, end) is the string stream; false (with start = end) when there are none.
bool dwgLocateStringStream(const uint8_t* data, size_t sizeBytes, size_t flagBit, size_t& start, size_t& end);

}  // namespace kit::dwg
