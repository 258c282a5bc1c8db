#include "kit/runtime/RxVariantValue.h"

ODRX_CONS_DEFINE_MEMBERS(OdRxVariant, OdRxObject)

bool OdVariant::getBool() const {
    if (auto* b = std::get_if<bool>(&m_v))
        return *b;
    return getInt64() != 0;
}

std::int64_t OdVariant::getInt64() const {
    switch (varType()) {
        case kBool:
            return std::get<bool>(m_v) ? 1 : 0;
        case kInt8:
            return std::get<std::int8_t>(m_v);
        case kInt16:
            return std::get<std::int16_t>(m_v);
        case kInt32:
            return std::get<std::int32_t>(m_v);
        case kInt64:
            return std::get<std::int64_t>(m_v);
        case kDouble:
            return std::int64_t(std::get<double>(m_v));
        default:
            throw OdError(eInvalidInput, L"variant is not a number");
    }
}

double OdVariant::getDouble() const {
    if (auto* d = std::get_if<double>(&m_v))
        return *d;
    return double(getInt64());
}

const OdString& OdVariant::getString() const {
    if (auto* s = std::get_if<OdString>(&m_v))
        return *s;
    throw OdError(eInvalidInput, L"variant is not a string");
}

const OdAnsiString& OdVariant::getAnsiString() const {
    if (auto* s = std::get_if<OdAnsiString>(&m_v))
        return *s;
    throw OdError(eInvalidInput, L"variant is not a narrow string");
}

OdRxObjectPtr OdVariant::getRxObjectPtr() const {
    if (auto* p = std::get_if<OdRxObjectPtr>(&m_v))
        return *p;
    if (varType() == kVoid)
        return OdRxObjectPtr();
    throw OdError(eInvalidInput, L"variant is not an object");
}

bool OdVariant::operator==(const OdVariant& o) const {
    if (varType() != o.varType())
        return false;
    if (varType() == kRxObjectPtr)
        return getRxObjectPtr().get() == o.getRxObjectPtr().get();
    return m_v == o.m_v;
}

OdRxVariantValue::OdRxVariantValue(const OdVariant& v) : OdSmartPtr<OdRxVariant>(new OdRxVariant(v)) {}

OdRxVariantValue::OdRxVariantValue(const OdRxObjectPtr& obj) : OdSmartPtr<OdRxVariant>(obj) {}

OdRxVariantValue::OdRxVariantValue(OdRxObject* obj) : OdSmartPtr<OdRxVariant>(obj) {}
