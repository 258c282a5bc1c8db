// The paged container of 2004, 2010, 2013 and 2018 files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgSentinels.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgCompressor.h"
#include "kit/io/dwgw/DwgFileWriter.h"
#include "kit/io/dwgw/DwgReedSolomon.h"
#include "kit/io/dxf/DxfWorkerParts.h"

namespace kit::dwg {

namespace {

// Written after the encrypted header block by every program that writes these files.
constexpr uint8_t kHeaderTail[20] = {0xF8, 0x46, 0x6A, 0x04, 0x96, 0x73, 0x0E, 0xD9, 0x16, 0x2F,
                                     0x67, 0x68, 0xD4, 0xF7, 0x4A, 0x4A, 0xD0, 0x57, 0x68, 0x76};
constexpr uint32_t kPageMapType = 0x41630E3B;
constexpr uint32_t kSectionMapType = 0x4163003B;
constexpr uint32_t kDataPageType = 0x4163043B;
constexpr uint32_t kPageMask = 0x4164536B;
constexpr uint32_t kPageSize = 0x7400;
constexpr size_t kEncryptedSize = 0x6C;
constexpr uint32_t kObjectAreaMark = 0x0DCA;
// The release and maintenance release the plain header gives the writing application, as recent
// programs write them.
constexpr uint8_t kWriterRelease = 0x21;
constexpr uint8_t kWriterMaintenance = 0x1D;

void putRS(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putRL(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putRLL(std::vector<uint8_t>& out, uint64_t v) {
    putRL(out, static_cast<uint32_t>(v));
    putRL(out, static_cast<uint32_t>(v >> 32));
}
void setRL(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void setRLL(uint8_t* at, uint64_t v) {
    setRL(at, static_cast<uint32_t>(v));
    setRL(at + 4, static_cast<uint32_t>(v >> 32));
}
size_t padTo32(size_t n) {
    return (n + 31) & ~size_t(31);
}

// A date as the two long words of day and milliseconds.
void putTime(std::vector<uint8_t>& out, double julian) {
    double days = std::floor(julian);
    double ms = std::round((julian - days) * 86400000.0);
    putRL(out, static_cast<uint32_t>(days));
    putRL(out, static_cast<uint32_t>(ms));
}

// A section-header string: 8-bit text before 2007, UTF-16 from 2007 on (an empty one keeps its NUL
// there); the length counts the terminating NUL.
void putText16(std::vector<uint8_t>& out, const std::wstring& s, bool utf16, int codePage) {
    if (!utf16) {
        if (s.empty()) {
            putRS(out, 0);
            return;
        }
        std::string bytes = dwgEncodeText(s, codePage);
        putRS(out, static_cast<uint16_t>(bytes.size() + 1));
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.push_back(0);
        return;
    }
    putRS(out, static_cast<uint16_t>(s.size() + 1));
    for (wchar_t c : s)
        putRS(out, static_cast<uint16_t>(c));
    putRS(out, 0);
}

void putUtf16(std::vector<uint8_t>& out, const std::wstring& s) {
    putText16(out, s, true, 0);
}

struct Section {
    std::string name;
    uint32_t type = 0;
    uint32_t maxPage = kPageSize;
    bool compressed = true;
    std::vector<uint8_t> data;
    // Filled while paging.
    struct Page {
        uint32_t id = 0;
        uint32_t dataSize = 0;
        uint64_t start = 0;
    };
    std::vector<Page> pages;
};

uint8_t maintenanceReleaseOf(DwgVersion v) {
    switch (v) {
        case DwgVersion::R2007:
            return 0x32;
        case DwgVersion::R2004:
            return 0x68;
        case DwgVersion::R2010:
            return 0xE2;
        case DwgVersion::R2013:
            return 0x7D;
        default:
            return 0;
    }
}

// The number of a release as the auxiliary header records the releases that created and last saved
// the file.
uint16_t auxReleaseOf(DwgVersion v) {
    switch (v) {
        case DwgVersion::R2004:
            return 0x19;
        case DwgVersion::R2007:
            return 0x1B;
        case DwgVersion::R2010:
            return 0x1D;
        case DwgVersion::R2013:
            return 0x1F;
        default:
            return 0x21;
    }
}

std::vector<uint8_t> auxHeader(const DwgFileParts& parts) {
    const bool wide = parts.version >= DwgVersion::R2018;
    const uint16_t release = auxReleaseOf(parts.version);
    std::vector<uint8_t> out = {0xFF, 0x88, 0x01};
    auto putMaint = [&](uint32_t v) {
        if (wide)
            putRL(out, v);
        else
            putRS(out, static_cast<uint16_t>(v));
    };
    putRS(out, kWriterRelease);  // as the plain header's application release
    putMaint(0);
    putRL(out, 1);  // number of saves
    putRL(out, 0xFFFFFFFF);
    putRS(out, 1);
    putRS(out, 0);
    putRL(out, 0);
    putRS(out, release);  // release that created the file
    putMaint(0);
    putRS(out, release);  // release of the last save
    putMaint(0);
    for (uint16_t v : {4, 0x565, 0, 0, 2, 1})
        putRS(out, v);
    for (uint32_t v : {0u, 0u, 0u, 256u, 0u})
        putRL(out, v);
    putTime(out, parts.created);
    putTime(out, parts.updated);
    const uint64_t seed = parts.rootHandles[0];
    putRL(out, seed <= 0xFFFFFFFFull ? static_cast<uint32_t>(seed) : 0xFFFFFFFF);
    putRL(out, 0);
    putRS(out, 0);
    putRS(out, 0);
    for (uint32_t v : {0x20000u, 0u, 0u, 1u, 0u, 17u, 0u, 0u})
        putRL(out, v);
    return out;
}

std::vector<uint8_t> summaryInfo(const DwgFileParts& parts) {
    const bool utf16 = parts.version >= DwgVersion::R2007;
    std::vector<uint8_t> out;
    // Title, subject, author, keywords, comments, last saved by, revision, hyperlink base.
    for (int i = 0; i < 8; ++i)
        putText16(out, L"", utf16, parts.codePage);
    putTime(out, parts.editingTime);
    putTime(out, parts.created);
    putTime(out, parts.updated);
    putRS(out, 0);  // no custom properties
    putRL(out, 0);
    putRL(out, 0);
    return out;
}

std::vector<uint8_t> appInfo() {
    std::vector<uint8_t> out;
    putRL(out, 3);
    putUtf16(out, L"AppInfoDataList");
    putRL(out, 3);
    const std::wstring entries[3] = {
        L"1.0", L"This file was last saved by NorvoPlanora.",
        L"<ProductInformation name =\"NorvoPlanora\" build_version=\"1.0\" registry_version=\"1.0\" "
        L"install_id_string=\"NorvoPlanora\" registry_localeID=\"2052\"/>"};
    for (const std::wstring& e : entries) {
        out.insert(out.end(), 16, 0);
        putUtf16(out, e);
    }
    return out;
}

std::vector<uint8_t> emptyPreview() {
    std::vector<uint8_t> out(kDwgPreviewStart, kDwgPreviewStart + 16);
    putRL(out, 1);
    out.push_back(0);  // no images
    out.insert(out.end(), kDwgPreviewEnd, kDwgPreviewEnd + 16);
    return out;
}

std::vector<uint8_t> objFreeSpace(const DwgFileParts& parts) {
    std::vector<uint8_t> out;
    const bool wide = parts.version >= DwgVersion::R2007;
    auto putCount = [&](uint64_t v) {
        if (wide)
            putRLL(out, v);
        else
            putRL(out, static_cast<uint32_t>(v));
    };
    putCount(0);
    putCount(parts.objects.size());
    putTime(out, parts.updated);
    if (!wide)
        putRL(out, 0);
    out.push_back(4);
    for (uint64_t v : {0x32ull, 0x64ull, 0x200ull, 0xFFFFFFFFull}) {
        putRLL(out, v);
        if (wide)
            putRLL(out, 0);
    }
    return out;
}

std::vector<uint8_t> templateSection(const DwgFileParts& parts) {
    std::vector<uint8_t> out;
    putText16(out, L"", parts.version >= DwgVersion::R2007, parts.codePage);
    putRS(out, static_cast<uint16_t>(parts.measurement));
    return out;
}

// A system page: its clear header (type, sizes, compression 2, checksum) and the compressed data,
// padded to `pageSize` (0: to the next multiple of 32).
std::vector<uint8_t> systemPage(uint32_t type, const std::vector<uint8_t>& content, size_t pageSize = 0) {
    std::vector<uint8_t> packed = dwgCompress2004(content.data(), content.size());
    std::vector<uint8_t> page;
    putRL(page, type);
    putRL(page, static_cast<uint32_t>(content.size()));
    putRL(page, static_cast<uint32_t>(packed.size()));
    putRL(page, 2);
    putRL(page, 0);
    const uint32_t sum = dwgPageChecksum(dwgPageChecksum(0, page.data(), 20), packed.data(), packed.size());
    setRL(page.data() + 16, sum);
    page.insert(page.end(), packed.begin(), packed.end());
    page.resize(std::max(pageSize, padTo32(page.size())), 0);
    return page;
}

// The sections of a paged file with their contents, in the order of their pages in the file (as the
// format's own writers place them); the stored ones keep the page sizes the format's own files give them.
std::vector<Section> buildSections(const DwgFileParts& parts) {
    const DwgVersion version = parts.version;
    const bool highSize = version >= DwgVersion::R2010;
    std::vector<uint8_t> objects;
    objects.reserve(4 + parts.objectBytes.size());
    putRL(objects, kObjectAreaMark);
    objects.insert(objects.end(), parts.objectBytes.begin(), parts.objectBytes.end());
    std::vector<DwgObjectLocation> map;
    map.reserve(parts.objects.size());
    size_t at = 4;
    for (const DwgFileParts::Record& r : parts.objects) {
        map.push_back({r.handle, at});
        at += r.size;
    }

    std::vector<Section> sections;
    auto add = [&sections](const char* name, uint32_t type, uint32_t maxPage, bool compressed,
                           std::vector<uint8_t> data) {
        Section s;
        s.name = name;
        s.type = type;
        s.maxPage = maxPage;
        s.compressed = compressed;
        s.data = std::move(data);
        sections.push_back(std::move(s));
    };
    add("AcDb:SummaryInfo", 9, 0x80, false, summaryInfo(parts));
    add("AcDb:Preview", 10, 0x7C00, false, emptyPreview());
    add("AcDb:AppInfo", 11, 0x300, false, appInfo());
    {
        std::vector<uint8_t> rev;
        for (uint32_t v : {0u, 0u, 1u, 0u})
            putRL(rev, v);
        add("AcDb:RevHistory", 8, kPageSize, true, std::move(rev));
    }
    add("AcDb:AcDbObjects", 7, kPageSize, true, std::move(objects));
    add("AcDb:ObjFreeSpace", 6, kPageSize, true, objFreeSpace(parts));
    add("AcDb:Template", 5, kPageSize, true, templateSection(parts));
    add("AcDb:Handles", 4, kPageSize, true, dwgWriteObjectMap(std::move(map)));
    add("AcDb:Classes", 3, kPageSize, true, dwgWriteClasses(parts.classes, parts.codePage, version));
    add("AcDb:AuxHeader", 2, kPageSize, true, auxHeader(parts));
    add("AcDb:Header", 1, kPageSize, true, dwgWriteContainer(kDwgVariablesStart, parts.headerVars, highSize));

    return sections;
}

// The plain header at the start of 2004-and-later files (the 2007 container too): release, the
// addresses of the sections other programs read without the maps, and the code page.
void putPlainHeader(uint8_t* h, DwgVersion version, int codePage, uint32_t previewAt, uint32_t summaryAt,
                    uint32_t appInfoAt) {
    std::memcpy(h, dwgVersionTag(version), 6);
    h[0x0B] = maintenanceReleaseOf(version);
    h[0x0C] = 3;
    setRL(h + 0x0D, previewAt);
    h[0x11] = kWriterRelease;
    h[0x12] = kWriterMaintenance;
    h[0x13] = static_cast<uint8_t>(codePage);
    h[0x14] = static_cast<uint8_t>(codePage >> 8);
    setRL(h + 0x20, summaryAt);
    setRL(h + 0x28, 0x80);
    setRL(h + 0x2C, appInfoAt);
    setRL(h + 0x34, 3);
    setRL(h + 0x38, 0x45);
    if (version >= DwgVersion::R2018) {
        setRL(h + 0x3C, 0x1D);
        setRL(h + 0x40, 0x1D);
    }
}

// Where the plain header points: at the first page of each section other programs read without the
// maps.
struct TFirstPages {
    uint32_t preview = 0;
    uint32_t summary = 0;
    uint32_t appInfo = 0;

    void note(const Section& s, size_t pageIndex, uint32_t at) {
        if (pageIndex != 0)
            return;
        if (s.name == "AcDb:Preview")
            preview = at;
        else if (s.name == "AcDb:SummaryInfo")
            summary = at;
        else if (s.name == "AcDb:AppInfo")
            appInfo = at;
    }
};

// Walks the sections in file order and cuts each into pages of its maxPage bytes (an empty section
// still has one, empty page); `page(section, sectionIndex, pageIndex, from, data)` writes one page of
// the layout from the section's bytes [from, from + data.size()).
template <class WritePage>
void forEachSectionPage(std::vector<Section>& sections, WritePage page) {
    for (size_t si = 0; si < sections.size(); ++si) {
        Section& s = sections[si];
        const size_t count = std::max<size_t>(1, (s.data.size() + s.maxPage - 1) / s.maxPage);
        for (size_t k = 0; k < count; ++k) {
            const size_t from = k * s.maxPage;
            const size_t begin = std::min(from, s.data.size());
            const size_t n = std::min<size_t>(s.maxPage, s.data.size() - begin);
            page(s, si, k, from, std::span<const uint8_t>(s.data.data() + begin, n));
        }
    }
}

}  // namespace

std::vector<uint8_t> dwgWriteFile2004(const DwgFileParts& parts, bool inOrder) {
    const DwgVersion version = parts.version;
    std::vector<Section> sections = buildSections(parts);
    // Every page stands for a whole page of its section, zeros beyond its data. The pages are packed
    // side by side, in runs of neighbours, and laid out in order afterwards.
    struct PackedPage {
        Section* section;
        size_t index;
        size_t from;
        std::span<const uint8_t> data;
        std::vector<uint8_t> body;
        uint8_t header[32];  // before its mask, which depends on where the page lands
    };
    std::vector<PackedPage> pages;
    forEachSectionPage(sections, [&](Section& s, size_t, size_t k, size_t from, std::span<const uint8_t> data) {
        pages.push_back({&s, k, from, data, {}, {}});
    });
    constexpr size_t kPagesPerRun = 16;
    dxf::DxfRunParts(
        (pages.size() + kPagesPerRun - 1) / kPagesPerRun,
        [&pages](size_t r) {
            std::vector<uint8_t> chunk;
            for (size_t i = r * kPagesPerRun; i < std::min(pages.size(), (r + 1) * kPagesPerRun); ++i) {
                PackedPage& p = pages[i];
                chunk.assign(p.section->maxPage, 0);
                if (!p.data.empty())
                    std::memcpy(chunk.data(), p.data.data(), p.data.size());
                p.body = p.section->compressed ? dwgCompress2004(chunk.data(), chunk.size()) : chunk;
                uint8_t* header = p.header;
                std::memset(header, 0, 32);
                setRL(header, kDataPageType);
                setRL(header + 4, p.section->type);
                setRL(header + 8, static_cast<uint32_t>(p.body.size()));
                setRL(header + 12, static_cast<uint32_t>(padTo32(32 + p.body.size())));
                setRL(header + 16, static_cast<uint32_t>(p.from));
                const uint32_t dataSum = dwgPageChecksum(0, p.body.data(), p.body.size());
                setRL(header + 28, dataSum);
                setRL(header + 24, dwgPageChecksum(dataSum, header, 32));
            }
        },
        inOrder);
    size_t fileSize = 0x100;
    for (const PackedPage& p : pages)
        fileSize += padTo32(32 + p.body.size());
    std::vector<uint8_t> file;
    file.reserve(fileSize + 0x1000);
    file.resize(0x100, 0);
    struct MapEntry {
        uint32_t id;
        uint32_t size;
    };
    std::vector<MapEntry> pageMap;
    uint32_t nextId = 1;
    TFirstPages firstPages;
    for (PackedPage& p : pages) {
        Section& s = *p.section;
        const std::vector<uint8_t>& body = p.body;
        const uint32_t at = static_cast<uint32_t>(file.size());
        const uint32_t pageSize = static_cast<uint32_t>(padTo32(32 + body.size()));
        uint8_t* header = p.header;
        const uint32_t mask = kPageMask ^ at;
        for (int w = 0; w < 8; ++w) {
            const uint8_t* b = header + 4 * w;
            const uint32_t word = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
            setRL(header + 4 * w, word ^ mask);
        }
        file.insert(file.end(), header, header + 32);
        file.insert(file.end(), body.begin(), body.end());
        file.resize(at + pageSize, 0);
        s.pages.push_back({nextId, static_cast<uint32_t>(body.size()), p.from});
        pageMap.push_back({nextId, pageSize});
        ++nextId;
        firstPages.note(s, p.index, at + 0x20);  // past the page header
        std::vector<uint8_t>().swap(p.body);
    }
    const uint32_t dataPages = nextId - 1;
    // Two ids are left unused before the maps, as the files of every release do.
    const uint32_t sectionMapId = dataPages + 3;
    const uint32_t pageMapId = dataPages + 4;

    // The section map lists the sections in the reverse of their file order after an empty one.
    std::vector<uint8_t> sectionMap;
    const uint32_t sectionCount = static_cast<uint32_t>(sections.size() + 1);
    putRL(sectionMap, sectionCount);
    putRL(sectionMap, 2);
    putRL(sectionMap, kPageSize);
    putRL(sectionMap, 0);
    putRL(sectionMap, sectionCount);
    auto putSection = [&sectionMap](const Section* s) {
        putRLL(sectionMap, s ? s->data.size() : 0);
        putRL(sectionMap, s ? static_cast<uint32_t>(s->pages.size()) : 0);
        putRL(sectionMap, s ? s->maxPage : kPageSize);
        putRL(sectionMap, s ? 1 : 0);
        putRL(sectionMap, s ? (s->compressed ? 2 : 1) : 0);
        putRL(sectionMap, s ? s->type : 0);
        putRL(sectionMap, 0);  // not encrypted
        char name[64] = {};
        if (s)
            std::memcpy(name, s->name.data(), std::min<size_t>(63, s->name.size()));
        sectionMap.insert(sectionMap.end(), name, name + 64);
        if (s) {
            for (const Section::Page& p : s->pages) {
                putRL(sectionMap, p.id);
                putRL(sectionMap, p.dataSize);
                putRLL(sectionMap, p.start);
            }
        }
    };
    putSection(nullptr);
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        putSection(&*it);
    std::vector<uint8_t> sectionPage = systemPage(kSectionMapType, sectionMap);
    file.insert(file.end(), sectionPage.begin(), sectionPage.end());
    pageMap.push_back({sectionMapId, static_cast<uint32_t>(sectionPage.size())});

    // The page map names its own size, which depends on its compressed content: grow the recorded
    // size until the page fits in it (the page is then padded to it).
    const uint32_t pageMapAt = static_cast<uint32_t>(file.size());
    std::vector<uint8_t> mapPage;
    uint32_t recorded = 0x20;
    for (;;) {
        std::vector<uint8_t> content;
        for (const MapEntry& e : pageMap) {
            putRL(content, e.id);
            putRL(content, e.size);
        }
        putRL(content, pageMapId);
        putRL(content, recorded);
        mapPage = systemPage(kPageMapType, content);
        if (mapPage.size() <= recorded) {
            mapPage.resize(recorded, 0);
            break;
        }
        recorded = static_cast<uint32_t>(mapPage.size());
    }
    file.insert(file.end(), mapPage.begin(), mapPage.end());

    // The file ends with a blank page-map header and a copy of the encrypted header block.
    putRL(file, kPageMapType);
    putRL(file, 0);
    putRL(file, 0);
    putRL(file, 2);
    putRL(file, 0);
    const uint64_t copyAt = file.size();

    uint8_t block[kEncryptedSize] = {};
    std::memcpy(block, "AcFssFcAJMB", 12);
    setRL(block + 0x10, kEncryptedSize);
    setRL(block + 0x14, 4);
    setRL(block + 0x24, 1);
    setRL(block + 0x28, pageMapId);
    setRLL(block + 0x2C, uint64_t(pageMapAt) + recorded - 0x100);
    setRLL(block + 0x34, copyAt);
    setRL(block + 0x40, dataPages + 2);
    setRL(block + 0x44, 0x20);
    setRL(block + 0x48, 0x80);
    setRL(block + 0x4C, 0x40);
    setRL(block + 0x50, pageMapId);
    setRLL(block + 0x54, uint64_t(pageMapAt) - 0x100);
    setRL(block + 0x5C, sectionMapId);
    setRL(block + 0x60, pageMapId);
    setRL(block + 0x68, dwgCrc32(block, kEncryptedSize));
    uint32_t seed = 1;
    for (size_t i = 0; i < kEncryptedSize; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        block[i] ^= static_cast<uint8_t>(seed >> 16);
    }
    file.insert(file.end(), block, block + kEncryptedSize);

    // The plain header.
    uint8_t* h = file.data();
    putPlainHeader(h, version, parts.codePage, firstPages.preview, firstPages.summary, firstPages.appInfo);
    std::memcpy(h + 0x80, block, kEncryptedSize);
    std::memcpy(h + 0x80 + kEncryptedSize, kHeaderTail, sizeof kHeaderTail);
    return file;
}

namespace {

// Hash codes of the section names in the 2007 sections map, as the format's own files give them.
uint64_t sectionHash2007(const std::string& name) {
    static const std::pair<const char*, uint64_t> kHashes[] = {
        {"AcDb:Header", 0x32B803D9},      {"AcDb:AuxHeader", 0x54F0050A},
        {"AcDb:Classes", 0x3F54045F},     {"AcDb:Handles", 0x3F6E0450},
        {"AcDb:Template", 0x4A1404CE},    {"AcDb:ObjFreeSpace", 0x77E2061F},
        {"AcDb:AcDbObjects", 0x674C05A9}, {"AcDb:RevHistory", 0x60A205B3},
        {"AcDb:SummaryInfo", 0x717A060F}, {"AcDb:Preview", 0x40AA0473},
        {"AcDb:AppInfo", 0x3FA0043E},     {"AcDb:AppInfoHistory", 0x96DE0737}};
    for (const auto& [n, h] : kHashes)
        if (name == n)
            return h;
    return 0;
}

// A system page of a 2007 file: the data compressed where that is smaller (else stored: its size
// then equals the uncompressed one, which readers take as "stored"), padded to 8 bytes, repeated
// `factor` times, RS(255,239)-coded, padded to `minSize`. `storedSize` is the size of the data as
// kept in the page.
std::vector<uint8_t> systemPage2007(const std::vector<uint8_t>& content, unsigned factor, size_t& storedSize,
                                    size_t minSize = 0) {
    std::vector<uint8_t> packed =
        content.empty() ? std::vector<uint8_t>() : dwgCompress2007(content.data(), content.size());
    std::vector<uint8_t> padded = packed.size() < content.size() ? packed : content;
    storedSize = padded.size();
    padded.resize((padded.size() + 7) & ~size_t(7), 0);
    std::vector<uint8_t> repeated;
    for (unsigned i = 0; i < factor; ++i)
        repeated.insert(repeated.end(), padded.begin(), padded.end());
    std::vector<uint8_t> page = dwgRsEncodeSystem(repeated);
    page.resize(std::max(minSize, (page.size() + 7) & ~size_t(7)), 0);
    return page;
}

}  // namespace

std::vector<uint8_t> dwgWriteFile2007(const DwgFileParts& parts) {
    // What is not known of this release (see the header's note): the 64-bit checksums of the file
    // header, the maps and the pages, the four check bytes of data-page codewords, the filler of
    // unused codeword space and the check data after the header block. Readers do not look at them;
    // they are written as zeros.
    constexpr uint64_t kMaxPage = 0xF800;
    constexpr unsigned kFactor = 1;
    std::vector<Section> sections = buildSections(parts);

    // Data pages, ids from 1 in file order; the two maps and their copies follow.
    struct Page {
        uint64_t id = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Page> dataPages;
    struct PageEntry {
        uint64_t start, size, id, uncompressed, compressed;
    };
    std::vector<std::vector<PageEntry>> sectionPages(sections.size());
    for (Section& s : sections) {
        // The summary, preview and application sections are stored as plain bytes; the rest RS-coded.
        s.compressed = s.type != 9 && s.type != 10 && s.type != 11;
        s.maxPage = static_cast<uint32_t>(std::min<uint64_t>(kMaxPage, std::max<size_t>(s.data.size(), 1)));
    }
    uint64_t nextId = 1;
    forEachSectionPage(
        sections, [&](Section& s, size_t si, size_t, size_t from, std::span<const uint8_t> data) {
            const std::vector<uint8_t> chunk(data.begin(), data.end());
            const size_t n = chunk.size();
            Page page;
            page.id = nextId++;
            size_t stored = n;
            if (s.compressed) {
                // Compressed where that is smaller; readers take a page whose size equals the
                // uncompressed one as stored.
                std::vector<uint8_t> packed = n ? dwgCompress2007(chunk.data(), n) : std::vector<uint8_t>();
                std::vector<uint8_t> padded = packed.size() < n ? packed : chunk;
                stored = padded.size();
                padded.resize((padded.size() + 7) & ~size_t(7), 0);
                page.bytes = dwgRsEncodeData(padded);
                page.bytes.resize(padTo32(page.bytes.size()), 0);
            } else {
                page.bytes = chunk;
                page.bytes.resize(padTo32(std::max<size_t>(chunk.size(), 1)), 0);
            }
            sectionPages[si].push_back({from, page.bytes.size(), page.id, n, stored});
            dataPages.push_back(std::move(page));
        });
    const uint64_t sectionsMapId = nextId++;
    const uint64_t sectionsMap2Id = nextId++;
    const uint64_t pagesMapId = nextId++;
    const uint64_t pagesMap2Id = nextId++;

    std::vector<uint8_t> sectionsMap;
    for (size_t si = 0; si < sections.size(); ++si) {
        const Section& s = sections[si];
        putRLL(sectionsMap, s.data.size());
        putRLL(sectionsMap, s.maxPage);
        putRLL(sectionsMap, 0);  // not encrypted
        putRLL(sectionsMap, sectionHash2007(s.name));
        putRLL(sectionsMap, 2 * (s.name.size() + 1));
        putRLL(sectionsMap, 0);
        putRLL(sectionsMap, s.compressed ? 4 : 1);
        putRLL(sectionsMap, sectionPages[si].size());
        for (char c : s.name)
            putRS(sectionsMap, static_cast<uint16_t>(c));
        putRS(sectionsMap, 0);
        for (const PageEntry& p : sectionPages[si]) {
            putRLL(sectionsMap, p.start);
            putRLL(sectionsMap, p.size);
            putRLL(sectionsMap, p.id);
            putRLL(sectionsMap, p.uncompressed);
            putRLL(sectionsMap, p.compressed);
            putRLL(sectionsMap, 0);  // checksum
            putRLL(sectionsMap, 0);  // CRC
        }
    }
    // The list closes with an empty entry.
    sectionsMap.insert(sectionsMap.end(), 64, 0);
    size_t sectionsStored = 0;
    const std::vector<uint8_t> sectionsPage = systemPage2007(sectionsMap, kFactor, sectionsStored);

    // The pages map lists every page in file order: itself and its copy first, then the data
    // pages, then the sections map and its copy. It names its own size, which depends on how well
    // it compresses: the recorded size grows until the page fits in it (and is padded to it).
    const size_t pageCount = dataPages.size() + 4;
    std::vector<uint8_t> pagesMap;
    std::vector<uint8_t> pagesPage;
    size_t pagesStored = 0;
    uint64_t pagesPageSize = 8;
    for (;;) {
        pagesMap.clear();
        auto listPage = [&pagesMap](uint64_t size, uint64_t id) {
            putRLL(pagesMap, size);
            putRLL(pagesMap, id);
        };
        listPage(pagesPageSize, pagesMapId);
        listPage(pagesPageSize, pagesMap2Id);
        for (const Page& p : dataPages)
            listPage(p.bytes.size(), p.id);
        listPage(sectionsPage.size(), sectionsMapId);
        listPage(sectionsPage.size(), sectionsMap2Id);
        pagesPage = systemPage2007(pagesMap, kFactor, pagesStored, pagesPageSize);
        if (pagesPage.size() == pagesPageSize)
            break;
        pagesPageSize = pagesPage.size();
    }
    const size_t pagesMapSize = pagesMap.size();

    std::vector<uint8_t> file(0x480, 0);
    file.insert(file.end(), pagesPage.begin(), pagesPage.end());
    file.insert(file.end(), pagesPage.begin(), pagesPage.end());
    TFirstPages firstPages;
    size_t pageIndex = 0;
    for (size_t si = 0; si < sections.size(); ++si) {
        for (size_t k = 0; k < sectionPages[si].size(); ++k, ++pageIndex) {
            // These pages have no header: the plain header points at the page itself.
            firstPages.note(sections[si], k, static_cast<uint32_t>(file.size()));
            file.insert(file.end(), dataPages[pageIndex].bytes.begin(), dataPages[pageIndex].bytes.end());
        }
    }
    file.insert(file.end(), sectionsPage.begin(), sectionsPage.end());
    file.insert(file.end(), sectionsPage.begin(), sectionsPage.end());
    const uint64_t header2At = file.size() - 0x480;
    const uint64_t fileSize = file.size() + 0x400;

    uint64_t fields[34] = {};
    fields[0] = 0x70;
    fields[1] = fileSize;
    fields[3] = kFactor;
    fields[5] = pagesPageSize;  // the copy follows the pages map
    fields[6] = pagesMap2Id;
    fields[7] = 0;
    fields[8] = pagesMapId;
    fields[9] = header2At;
    fields[10] = pagesStored;
    fields[11] = pagesMapSize;
    fields[12] = pageCount;
    fields[13] = pagesMap2Id;
    fields[14] = 0x20;
    fields[15] = 0x40;
    fields[17] = 0xF800;
    fields[18] = 4;
    fields[19] = 1;
    fields[20] = sections.size() + 1;
    fields[22] = sectionsStored;
    fields[23] = sectionsMap2Id;
    fields[24] = sectionsMapId;
    fields[25] = sectionsMap.size();
    fields[27] = kFactor;
    fields[29] = 0x60100;
    std::vector<uint8_t> header;
    for (uint64_t f : fields)
        putRLL(header, f);
    const std::vector<uint8_t> packed = dwgCompress2007Literal(header.data(), header.size());
    std::vector<uint8_t> block(32 + packed.size(), 0);
    setRL(block.data() + 24, static_cast<uint32_t>(packed.size()));
    std::copy(packed.begin(), packed.end(), block.begin() + 32);
    block.resize(3 * 239, 0);
    std::vector<uint8_t> coded = dwgRsEncodeSystem(block);
    coded.resize(0x400, 0);  // filler and check data
    std::copy(coded.begin(), coded.end(), file.begin() + 0x80);
    file.insert(file.end(), coded.begin(), coded.end());

    putPlainHeader(file.data(), parts.version, parts.codePage, firstPages.preview, firstPages.summary,
                   firstPages.appInfo);
    return file;
}

}  // namespace kit::dwg
