#pragma once

#include <cstdint>

#include "kit/runtime/OdString.h"

// The object types every DWG file numbers the same way (below 500), with the name DWG gives each and
// the kit class it is read into. DWG reading and writing use them, and so does DXF reading, where a
// proxy record of ours names the type of the object it carries by that number.
struct TDbDwgFixedType {
    std::uint16_t type;
    const char* name;          // "LINE", "VX_CONTROL", ...
    const wchar_t* className;  // the kit class, or null for types the kit keeps as proxies
    bool entity;
};

// The entry of a type number, or null for numbers no file gives a fixed meaning.
const TDbDwgFixedType* odDbDwgFixedType(std::uint16_t type);
// The type number of a kit class name, or 0 for classes that files list in their class records.
std::uint16_t odDbDwgFixedTypeOfClass(const OdString& className);
