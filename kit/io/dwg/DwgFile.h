#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

// A problem found while reading that did not stop the read (a damaged object that was skipped).
struct DwgIssue {
    uint64_t handle = 0;
    std::string message;
};

// A DWG file taken apart into the format's own structures: sections, header variables, classes
// and the object map, with access to each object record. The file image is copied in, so the
// caller's buffer may go away.
class DwgFile {
public:
    DwgFile() = default;
    DwgFile(const DwgFile&) = delete;
    DwgFile& operator=(const DwgFile&) = delete;
    DwgFile(DwgFile&&) = default;
    DwgFile& operator=(DwgFile&&) = default;

    DwgError read(const uint8_t* data, size_t size, bool verifyChecksums = true);
    DwgError readPath(const std::string& path);

    DwgVersion version() const { return m_sections.version; }
    const DwgFileSections& sections() const { return m_sections; }
    const DwgHeaderVars& header() const { return m_header; }
    const std::vector<DwgClass>& classes() const { return m_classes; }
    const std::vector<DwgObjectLocation>& objectMap() const { return m_map; }

    // Opens the record of one map entry.
    DwgError openRecord(const DwgObjectLocation& location, DwgObjectRecord& record) const {
        return record.open(m_sections, m_classes, location);
    }

    std::vector<DwgIssue>& issues() { return m_issues; }
    const std::vector<DwgIssue>& issues() const { return m_issues; }

private:
    std::vector<uint8_t> m_image;
    DwgFileSections m_sections;
    DwgHeaderVars m_header;
    std::vector<DwgClass> m_classes;
    std::vector<DwgObjectLocation> m_map;
    std::vector<DwgIssue> m_issues;
};

}  // namespace kit::dwg
