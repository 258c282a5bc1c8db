#include "kit/io/dwg/DwgFile.h"

#include <fstream>
#include <iterator>

namespace kit::dwg {

DwgError DwgFile::readPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return DwgError::make(DwgStatus::NotDwg, "cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read(bytes.data(), bytes.size());
}

DwgError DwgFile::read(const uint8_t* data, size_t size, bool verifyChecksums) {
    *this = DwgFile{};
    m_image.assign(data, data + size);
    if (DwgError e = readDwgFileSections(m_image.data(), m_image.size(), m_sections, verifyChecksums);
        !e.ok())
        return e;
    if (DwgError e = readDwgHeaderVars(m_sections, m_header); !e.ok())
        return e;
    if (DwgError e = readDwgClasses(m_sections, m_classes); !e.ok())
        return e;
    std::vector<std::string> damagedPages;
    DwgError mapError = readDwgObjectMap(m_sections, m_map, &damagedPages);
    for (std::string& page : damagedPages)
        m_issues.push_back(DwgIssue{0, std::move(page)});
    if (DwgError e = mapError; !e.ok())
        return e;
    if (m_map.empty())
        return DwgError::make(DwgStatus::Damaged, "the object map is empty");
    return {};
}

}  // namespace kit::dwg
