// Paths as record keys. Two spellings of one path that differ only in the case of ASCII letters give
// one key; nothing else is changed: no other letter is folded (so the key does not depend on the
// locale, which the X11 input method sets), and separators and everything else stay as written.
#pragma once

#include <string>
#include <string_view>

namespace np {

// a-z become A-Z; every other character is kept.
std::wstring PathKey(std::wstring_view path);

// PathKey(a) == PathKey(b), without building the keys.
bool SamePathKey(std::wstring_view a, std::wstring_view b);

}  // namespace np
