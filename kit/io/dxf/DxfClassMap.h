#pragma once
// Which kit class an entity or object of a DXF file becomes, and the class records the CLASSES section
// lists for the classes that are not built into the format.

#include <string_view>

namespace dxf {

struct TDxfClassInfo {
    const char* dxfName;    // record type in the file ("LWPOLYLINE")
    const char* className;  // registered kit class ("AcDbPolyline")
    const char* appName;    // application of the class record ("ObjectDBX Classes"); null: no record
    int proxyFlags;         // class record group 90
    bool entity;            // class record group 281
    bool recordBefore2000;  // R13/R14 files list the class although later versions build it in
};

// The class record of a DXF type, or null for types we do not know. For DIMENSION, POLYLINE, VERTEX and
// INSERT it names the first of their kit classes; the reader picks the exact one from the record.
const TDxfClassInfo* DxfClassFor(std::string_view dxfName);
// The class record of a kit class name (the specific dimension, polyline, vertex and insert classes
// give the record of their DXF type), or null.
const TDxfClassInfo* DxfClassByName(std::string_view className);

}  // namespace dxf
