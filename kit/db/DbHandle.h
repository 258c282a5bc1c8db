#pragma once

#include <compare>
#include <cstdint>

#include "kit/runtime/OdString.h"

// A persistent object name in a drawing: 64 bits, written as upper-case hexadecimal in DXF.
class OdDbHandle {
public:
    constexpr OdDbHandle() = default;
    constexpr OdDbHandle(std::uint64_t v) : m_v(v) {}  // NOLINT(google-explicit-constructor)
    // From hexadecimal text; text that is not hexadecimal gives the null handle.
    explicit OdDbHandle(const OdString& hex);
    explicit OdDbHandle(const char* hex) : OdDbHandle(OdString(hex)) {}

    constexpr bool isNull() const { return m_v == 0; }
    constexpr std::uint64_t value() const { return m_v; }
    constexpr operator std::uint64_t() const { return m_v; }  // NOLINT(google-explicit-constructor)
    OdString ascii() const;
    OdDbHandle& operator++() {
        ++m_v;
        return *this;
    }
    OdDbHandle operator++(int) { return OdDbHandle(m_v++); }
    constexpr auto operator<=>(const OdDbHandle&) const = default;

private:
    std::uint64_t m_v = 0;
};
