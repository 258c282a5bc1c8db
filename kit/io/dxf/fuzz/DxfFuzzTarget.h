#pragma once
// The one input step of the DXF fuzz targets: the recovering read, whose drawing must pass the audit
// with nothing left to repair; then the strict read, and when that succeeds, write back in both forms
// and read again; then the same through the drawing database. Aborts when a successful read does not
// survive its own write.

#include <string_view>

namespace dxf {

void DxfFuzzOne(std::string_view data);

}  // namespace dxf
