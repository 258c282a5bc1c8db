#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgStatus.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

// One logical section of a DWG file as plain bytes.
struct DwgSection {
    std::vector<uint8_t> owned;     // decompressed content (2004+)
    const uint8_t* data = nullptr;  // points into `owned` or into the file image (R13-R2000)
    size_t size = 0;
    bool present() const { return data != nullptr; }
};

// The container of a DWG file taken apart: the version, the code page and the bytes of the
// sections the drawing database is built from. For R13-R2000 the object area is the whole file
// image (object map locations are file offsets); for 2004+ it is the AcDb:AcDbObjects section.
struct DwgFileSections {
    DwgVersion version = DwgVersion::R2000;
    uint8_t maintenanceRelease = 0;
    int codePage = 30;
    DwgSection header;                      // starts with the variables start sentinel
    DwgSection classes;                     // starts with the classes start sentinel
    DwgSection handles;                     // object map pages
    DwgSection objects;                     // object records
    DwgSection auxHeader;                   // optional
    DwgSection templ;                       // optional, holds MEASUREMENT
    DwgSection dataStorage;                 // optional (2013+): the solids' modeler data by handle
    std::vector<std::string> sectionNames;  // named sections found (2004+), for diagnostics
    // Whether checksums are verified. Only the fuzz target turns this off, to reach the decoders
    // behind the checksums with damaged data.
    bool verifyChecksums = true;
};

// Splits the file image (which must outlive the result) into its sections.
DwgError readDwgFileSections(const uint8_t* file, size_t size, DwgFileSections& out,
                             bool verifyChecksums = true);

}  // namespace kit::dwg
