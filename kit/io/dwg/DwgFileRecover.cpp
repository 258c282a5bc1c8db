#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgRecoverObjects.h"
#include "kit/io/dwg/DwgRecoverSections.h"

namespace kit::dwg {

DwgError DwgFile::recover(const uint8_t* data, size_t size, std::vector<std::string>& repairs) {
    *this = DwgFile{};
    m_image.assign(data, data + size);
    if (DwgError e = readDwgFileSections(m_image.data(), m_image.size(), m_sections); !e.ok()) {
        repairs.push_back("the file's layout: " + e.message);
        if (e.status == DwgStatus::Encrypted || e.status == DwgStatus::UnsupportedVersion ||
            e.status == DwgStatus::NotDwg)
            return e;
        if (DwgError r = recoverDwgFileSections(m_image.data(), m_image.size(), m_sections, repairs); !r.ok())
            return r;
    }
    m_sections.verifyChecksums = true;
    // Header variables and classes whose checksum fails are read as they are: one changed byte
    // there should not cost the drawing every layer name and class.
    auto lenient = [&](auto read, const char* what) {
        if (DwgError e = read(); e.ok())
            return;
        m_sections.verifyChecksums = false;
        DwgError e = read();
        m_sections.verifyChecksums = true;
        repairs.push_back(e.ok() ? std::string("the ") + what + " fail their checksum; they are read as they are"
                                 : std::string("the ") + what + " are lost (" + e.message + "); defaults stand in");
    };
    lenient([&] { m_header = DwgHeaderVars{}; DwgError e = readDwgHeaderVars(m_sections, m_header);
                  if (!e.ok()) m_header = DwgHeaderVars{};
                  return e; },
            "header variables");
    lenient([&] { DwgError e = readDwgClasses(m_sections, m_classes);
                  if (!e.ok()) m_classes.clear();
                  return e; },
            "classes");

    std::vector<DwgObjectLocation> map;
    std::vector<std::string> damagedPages;
    if (m_sections.handles.present()) {
        if (DwgError e = readDwgObjectMap(m_sections, map, &damagedPages); !e.ok())
            repairs.push_back("the object map: " + e.message);
    }
    for (std::string& page : damagedPages)
        repairs.push_back("the object map: " + page);
    size_t from = 0, to = 0;
    dwgObjectRecordSpan(m_sections, from, to);
    m_sections.handles = DwgSection{};
    // Entries of the map that do not lead to their own record are damage; the records the object
    // area holds are all found by searching it, the map's places first.
    std::map<uint64_t, uint64_t> places;
    size_t misplaced = 0;
    for (const DwgObjectLocation& loc : map) {
        DwgObjectRecord record;
        if (loc.handle && openRecord(loc, record).ok())
            places.emplace(loc.handle, loc.offset);
        else
            ++misplaced;
    }
    size_t found = 0;
    for (const DwgObjectLocation& loc : scanDwgObjectRecords(m_sections, m_classes, from, to))
        if (places.emplace(loc.handle, loc.offset).second)
            ++found;
    if (misplaced)
        repairs.push_back(std::to_string(misplaced) + " entries of the object map do not lead to their records");
    if (found)
        repairs.push_back(std::to_string(found) + " objects were found by their records where the object map " +
                          (map.empty() ? "is lost" : "does not place them"));
    if (places.empty())
        return DwgError::make(DwgStatus::Damaged, "no object record is left");
    m_map = np::PageBuffer(places.size() * sizeof(DwgObjectLocation));
    if (m_map.empty())
        throw std::bad_alloc();
    auto* out = reinterpret_cast<DwgObjectLocation*>(m_map.data());
    for (const auto& [handle, offset] : places)
        *out++ = DwgObjectLocation{handle, offset};
    m_mapSize = places.size();
    if (m_sections.version >= DwgVersion::R2004)
        std::vector<uint8_t>().swap(m_image);
    return {};
}

}  // namespace kit::dwg
