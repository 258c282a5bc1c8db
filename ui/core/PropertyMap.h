// The settings handed to an element while it is loaded from a skin: names to text values or to
// created objects. Values are parsed by the small rules every class shares (below).
#pragma once

#include <map>
#include <string>

#include "platform/core/Com.h"
#include "platform/core/WinTypes.h"
#include "ui/core/XPtr.h"

class CXElement;

struct PropertyValue {
    std::wstring Text;
    XPtr<CXElement> Object;
};

using PropertyMap = std::map<std::string, PropertyValue>;

namespace np::ui {

// True only for exactly "true".
bool ParseBool(const std::wstring& text);
// The leading optionally signed decimal number after white space; 0 without one.
int ParseInt(const std::wstring& text);
// Up to count numbers separated by single commas (white space allowed before each); reading stops
// at the first mismatch and missing numbers are 0. Returns how many were read.
int ParseIntList(const std::wstring& text, int* values, int count);
RECT ParseRect(const std::wstring& text);
// "r,g,b", each number taken modulo 256, as 0x00BBGGRR.
COLORREF ParseColor(const std::wstring& text);

// The map's entry for key, or null.
const PropertyValue* FindProperty(const PropertyMap& map, const char* key);

}  // namespace np::ui
