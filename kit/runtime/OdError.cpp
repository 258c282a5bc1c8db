/*
 * Builds the description once and keeps its UTF-8 form beside it, so what() can return a pointer
 * into the exception without converting.
 */
#include "kit/runtime/OdError.h"

OdError::OdError(OdResult code) : m_code(code), m_description(odResultDescription(code)) {
    m_what = m_description.toUtf8();
}

OdError::OdError(OdResult code, const OdString& detail)
    : m_code(code), m_description(odResultDescription(code)) {
    // An empty detail adds no trailing colon.
    if (!detail.isEmpty())
        m_description += OdString(L": ") + detail;
    m_what = m_description.toUtf8();
}

OdError::OdError(const OdString& message) : m_code(eExtendedError), m_description(message) {
    m_what = m_description.toUtf8();
}
