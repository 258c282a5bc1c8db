#pragma once

#include <cstdint>
#include <vector>

#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

// The object map: (handle, location) pairs sorted by handle in pages of at most 2032 bytes, each
// starting afresh from handle and location 0, closed by the empty page.
std::vector<uint8_t> dwgWriteObjectMap(std::vector<DwgObjectLocation> entries);

// A header-like container: start sentinel, RL size, (from 2010 on an RL high size of 0), the data
// bytes, CRC, end sentinel.
std::vector<uint8_t> dwgWriteContainer(const uint8_t start[16], const std::vector<uint8_t>& data,
                                       bool highSize = false);

// The classes section of an R2000 file.
std::vector<uint8_t> dwgWriteClassesR2000(const std::vector<DwgClass>& classes, int codePage);
// The classes section of any release we write (2004 on: the highest class number first, the
// instance counts, from 2007 on the strings in their own stream).
std::vector<uint8_t> dwgWriteClasses(const std::vector<DwgClass>& classes, int codePage, DwgVersion version);

// The parts of a file; the writer places them and fills in the locators (R2000) or pages them
// (2004 on).
struct DwgR2000Parts {
    DwgVersion version = DwgVersion::R2000;
    int codePage = 30;
    std::vector<uint8_t> headerVars;  // the bit-coded variables (without sentinels, size or CRC)
    int measurement = 0;              // MEASUREMENT (0 English, 1 metric), kept in the template part
    std::vector<DwgClass> classes;
    // Object records (size prefix to CRC) one after another in objectBytes, in the order they go into
    // the file, with their handles and sizes.
    struct Record {
        uint64_t handle = 0;
        uint32_t size = 0;
    };
    std::vector<Record> objects;
    std::vector<uint8_t> objectBytes;
    void addObject(uint64_t handle, const std::vector<uint8_t>& bytes) {
        objects.push_back({handle, static_cast<uint32_t>(bytes.size())});
        objectBytes.insert(objectBytes.end(), bytes.begin(), bytes.end());
    }
    // The second header's handles: 0 HANDSEED, 1-10 the table controls (block, layer, style,
    // linetype, view, UCS, viewport, appid, dimstyle, VX), 11 named objects, 12 MLINESTYLE and 13
    // GROUP dictionaries.
    uint64_t rootHandles[14] = {};
    // Dates (Julian days) for the summary, auxiliary header and free-space sections of 2004 on.
    double created = 0, updated = 0, editingTime = 0;
};
using DwgFileParts = DwgR2000Parts;

// Lays out a whole R2000 (AC1015) file.
std::vector<uint8_t> dwgWriteFileR2000(const DwgR2000Parts& parts);

// Lays out a whole 2004, 2010, 2013 or 2018 file (parts.version): every section built whole, cut into
// pages of its page size, compressed (or stored, for the summary, preview and application sections),
// each page under its masked header with both checksums, then the section map and the page map as
// system pages, the plain and the encrypted file header, and the closing copy of the latter.
// Its pages are compressed side by side on the kept worker threads, or with `inOrder` one after another
// on the calling thread; the file is the same either way.
std::vector<uint8_t> dwgWriteFile2004(const DwgFileParts& parts, bool inOrder = false);

// Lays out a whole 2007 file: the same sections in pages without headers, compressed in that
// release's variant where it gains and Reed-Solomon coded, the
// pages and sections maps as coded system pages, the coded file header block and its closing copy.
// Not everything of this release is known: its 64-bit checksums (file header, maps, pages), the four
// check bytes of each data-page codeword and the filler of unused codeword space are written as
// zeros. Our reader and the readers we know don't check them; whether the format's own program does
// is not known.
std::vector<uint8_t> dwgWriteFile2007(const DwgFileParts& parts);

}  // namespace kit::dwg
