/*
 * Turns hexadecimal text into a 64-bit handle and back.
 */
#include "kit/db/DbHandle.h"

#include <cwchar>

OdDbHandle::OdDbHandle(const OdString& hex) {
    std::uint64_t v = 0;
    int digits = 0;
    for (wchar_t c : hex.str()) {
        int d = (c >= L'0' && c <= L'9')   ? c - L'0'
                : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                                           : -1;
        // A seventeenth digit, leading zeros included, nulls the handle just as a bad character
        // does. For 1F the loop gives 1, then 16 + 15 = 31.
        if (d < 0 || ++digits > 16) {
            m_v = 0;
            return;
        }
        v = (v << 4) | std::uint64_t(d);
    }
    m_v = v;
}

OdString OdDbHandle::ascii() const {
    wchar_t buf[24];
    std::swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(m_v));
    return OdString(buf);
}
