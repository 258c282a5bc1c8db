/*
 * Builds and compares keys through one shared folding function, so that the two results agree.
 */
#include "platform/core/PathKey.h"

namespace np {
namespace {

wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
}

}  // namespace

std::wstring PathKey(std::wstring_view path) {
    std::wstring key(path);
    for (wchar_t& c : key) {
        c = FoldAscii(c);
    }
    return key;
}

bool SamePathKey(std::wstring_view a, std::wstring_view b) {
    // Folding maps one character to one character, so paths of unequal length cannot have equal
    // keys.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace np
