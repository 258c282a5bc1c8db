#pragma once

#include <cstdint>
#include <variant>

#include "kit/runtime/RxObject.h"

// A value of one of the kinds the kit passes in property dictionaries.
class OdVariant {
public:
    enum Type { kVoid, kBool, kInt8, kInt16, kInt32, kInt64, kDouble, kString, kAnsiString, kRxObjectPtr };

    OdVariant() = default;
    OdVariant(bool v) : m_v(v) {}                      // NOLINT(google-explicit-constructor)
    OdVariant(std::int8_t v) : m_v(v) {}               // NOLINT(google-explicit-constructor)
    OdVariant(std::int16_t v) : m_v(v) {}              // NOLINT(google-explicit-constructor)
    OdVariant(std::int32_t v) : m_v(v) {}              // NOLINT(google-explicit-constructor)
    OdVariant(std::int64_t v) : m_v(v) {}              // NOLINT(google-explicit-constructor)
    OdVariant(double v) : m_v(v) {}                    // NOLINT(google-explicit-constructor)
    OdVariant(const OdString& v) : m_v(v) {}           // NOLINT(google-explicit-constructor)
    OdVariant(const wchar_t* v) : m_v(OdString(v)) {}  // NOLINT(google-explicit-constructor)
    OdVariant(const OdAnsiString& v) : m_v(v) {}       // NOLINT(google-explicit-constructor)
    OdVariant(const OdRxObjectPtr& v) : m_v(v) {}      // NOLINT(google-explicit-constructor)

    Type varType() const { return Type(m_v.index()); }

    // Getters convert between the number kinds; a wrong kind (text asked of a number) raises
    // eInvalidInput rather than inventing a value.
    bool getBool() const;
    std::int8_t getInt8() const { return std::int8_t(getInt64()); }
    std::int16_t getInt16() const { return std::int16_t(getInt64()); }
    std::int32_t getInt32() const { return std::int32_t(getInt64()); }
    std::int64_t getInt64() const;
    double getDouble() const;
    const OdString& getString() const;
    const OdAnsiString& getAnsiString() const;
    OdRxObjectPtr getRxObjectPtr() const;

    bool operator==(const OdVariant& o) const;

private:
    std::variant<std::monostate, bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t, double,
                 OdString, OdAnsiString, OdRxObjectPtr>
        m_v;
};

// A variant held as a kit object, to store in dictionaries.
class OdRxVariant : public OdRxObject, public OdVariant {
    ODRX_DECLARE_MEMBERS(OdRxVariant);

    OdRxVariant() = default;
    explicit OdRxVariant(const OdVariant& v) : OdVariant(v) {}
};

// Smart pointer to an OdRxVariant, built from a value or taken from a dictionary entry
// (OdRxVariantValue(dict->getAt(L"Key"))->getBool()).
class OdRxVariantValue : public OdSmartPtr<OdRxVariant> {
public:
    OdRxVariantValue(const OdVariant& v);                         // NOLINT(google-explicit-constructor)
    OdRxVariantValue(bool v) : OdRxVariantValue(OdVariant(v)) {}  // NOLINT
    OdRxVariantValue(std::int8_t v) : OdRxVariantValue(OdVariant(v)) {}               // NOLINT
    OdRxVariantValue(std::int16_t v) : OdRxVariantValue(OdVariant(v)) {}              // NOLINT
    OdRxVariantValue(std::int32_t v) : OdRxVariantValue(OdVariant(v)) {}              // NOLINT
    OdRxVariantValue(std::int64_t v) : OdRxVariantValue(OdVariant(v)) {}              // NOLINT
    OdRxVariantValue(double v) : OdRxVariantValue(OdVariant(v)) {}                    // NOLINT
    OdRxVariantValue(const OdString& v) : OdRxVariantValue(OdVariant(v)) {}           // NOLINT
    OdRxVariantValue(const wchar_t* v) : OdRxVariantValue(OdVariant(OdString(v))) {}  // NOLINT
    // Takes an existing variant object; other objects raise the not-that-kind-of-class error.
    OdRxVariantValue(const OdRxObjectPtr& obj);  // NOLINT(google-explicit-constructor)
    OdRxVariantValue(OdRxObject* obj);           // NOLINT(google-explicit-constructor)
};
