#include "platform/core/LogicalCompare.h"

#include "platform/core/CrtString.h"

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

}  // namespace

int StrCmpLogicalW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) {
        return a == b ? 0 : (a ? 1 : -1);
    }
    int zerosTie = 0;
    while (*a && *b) {
        if (IsDigit(*a) && IsDigit(*b)) {
            const wchar_t* aStart = a;
            const wchar_t* bStart = b;
            while (*a == L'0') {
                ++a;
            }
            while (*b == L'0') {
                ++b;
            }
            const wchar_t* aEnd = a;
            const wchar_t* bEnd = b;
            while (IsDigit(*aEnd)) {
                ++aEnd;
            }
            while (IsDigit(*bEnd)) {
                ++bEnd;
            }
            // Without leading zeros, a longer run is a larger number; runs of one length compare
            // digit by digit.
            if (aEnd - a != bEnd - b) {
                return aEnd - a < bEnd - b ? -1 : 1;
            }
            for (; a < aEnd; ++a, ++b) {
                if (*a != *b) {
                    return *a < *b ? -1 : 1;
                }
            }
            if (!zerosTie && (a - aStart) != (b - bStart)) {
                zerosTie = (a - aStart) > (b - bStart) ? -1 : 1;
            }
            continue;
        }
        const wchar_t ca = NpToUpperWide(*a);
        const wchar_t cb = NpToUpperWide(*b);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++a;
        ++b;
    }
    if (*a || *b) {
        return *a ? 1 : -1;
    }
    return zerosTie;
}
