#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/DwgStatus.h"
#include "platform/core/PageBuffer.h"

namespace kit::dwg {

// A problem found while reading that did not stop the read (a damaged object that was skipped).
struct DwgIssue {
    uint64_t handle = 0;
    std::string message;
};

// Tells the owner of a file image that bytes [from, to) of it are looked at no more.
using DwgImageRelease = std::function<void(size_t from, size_t to)>;

// A DWG file taken apart into the format's own structures: sections, header variables, classes
// and the object map, with access to each object record. read() copies the file image in, so the
// caller's buffer may go away; readView() reads the caller's image in place.
class DwgFile {
public:
    DwgFile() = default;
    DwgFile(const DwgFile&) = delete;
    DwgFile& operator=(const DwgFile&) = delete;
    DwgFile(DwgFile&&) = default;
    DwgFile& operator=(DwgFile&&) = default;

    // `sideBySide` lends threads to unpack the pages and read the object map with.
    DwgError read(const uint8_t* data, size_t size, bool verifyChecksums = true,
                  const DwgSideBySide& sideBySide = {});
    DwgError readPath(const std::string& path);
    // As read(), from an image that stays valid while this file is read. `release` hears of the parts
    // of the image no longer looked at: all of it once the sections are unpacked (2004 and later), or
    // the records as releaseRecordsBefore() gives them up (before 2004, when they are the image).
    DwgError readView(const uint8_t* data, size_t size, DwgImageRelease release, bool verifyChecksums = true,
                      const DwgSideBySide& sideBySide = {});
    // As read(), of a damaged file: what fails its checks is stepped over and named in `repairs`
    // (see recoverDwgFileSections), lost header variables or classes leave defaults, and the object
    // map keeps the entries that lead to their records, with every record the object area still
    // holds found by searching it. Fails only when no object record is left.
    DwgError recover(const uint8_t* data, size_t size, std::vector<std::string>& repairs);

    // Records at offsets below `offset` of the object area are opened no more: their memory goes back.
    void releaseRecordsBefore(uint64_t offset);
    // Map entries below `index` are looked at no more: their memory goes back.
    void releaseMapBefore(size_t index) { m_map.Release(0, std::min(index, m_mapSize) * sizeof(DwgObjectLocation)); }
    // No record is opened any more: the object area and the object map go.
    void releaseRecords();

    DwgVersion version() const { return m_sections.version; }
    const DwgFileSections& sections() const { return m_sections; }
    const DwgHeaderVars& header() const { return m_header; }
    const std::vector<DwgClass>& classes() const { return m_classes; }
    std::span<const DwgObjectLocation> objectMap() const {
        return {reinterpret_cast<const DwgObjectLocation*>(m_map.data()), m_mapSize};
    }

    // Opens the record of one map entry.
    DwgError openRecord(const DwgObjectLocation& location, DwgObjectRecord& record) const {
        return record.open(m_sections, m_classes, location);
    }

    std::vector<DwgIssue>& issues() { return m_issues; }
    const std::vector<DwgIssue>& issues() const { return m_issues; }

private:
    DwgError parse(const uint8_t* data, size_t size, bool verifyChecksums, const DwgSideBySide& sideBySide);

    std::vector<uint8_t> m_image;
    DwgImageRelease m_release;  // of a viewed image whose object area is the image itself
    DwgFileSections m_sections;
    DwgHeaderVars m_header;
    std::vector<DwgClass> m_classes;
    np::PageBuffer m_map;  // the object map's entries, in pages of its own to give back as the read goes
    size_t m_mapSize = 0;
    std::vector<DwgIssue> m_issues;
};

}  // namespace kit::dwg
