#include "kit/io/dwg/DwgFileSections.h"

#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string_view>

#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgDecompressor.h"
#include "kit/io/dwg/DwgSectionBytes.h"
#include "kit/io/dwg/DwgSentinels.h"

namespace kit::dwg {

namespace {

// Upper bound for any one decompressed section; real drawings stay far below it, and it keeps a
// damaged size field from asking for gigabytes.
constexpr uint64_t kMaxSectionSize = 1ull << 30;

// The paged layouts' compression spends at least one input byte per 255 output bytes (a run length
// grows by 255 per zero byte), so no page can unpack to more than this many times its stored bytes.
// Sizes claimed beyond it are damage, refused before anything is allocated for them.
constexpr uint64_t kMaxExpansion2004 = 256;
constexpr uint64_t kExpansionSlack2004 = 256;

uint64_t maxUnpacked2004(uint64_t stored) {
    return stored * kMaxExpansion2004 + kExpansionSlack2004;
}

// memcpy that accepts empty ranges (whose pointers may be null).
void copyBytes(void* dst, const void* src, size_t n) {
    if (n)
        std::memcpy(dst, src, n);
}

using namespace section_bytes;

void assignSection(DwgSection& s, const uint8_t* data, size_t size) {
    s.owned = np::PageBuffer();
    s.data = data;
    s.size = size;
}

// ---------------------------------------------------------------- R13 - R2000

DwgError readR13(const uint8_t* file, size_t size, DwgFileSections& out) {
    if (size < 0x19)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    uint32_t count = rl(file + 0x15);
    if (count < 3 || count > 16) {
        return fail(DwgStatus::Damaged, "file header lists " + std::to_string(count) + " section locators");
    }
    size_t crcPos = 0x19 + 9 * static_cast<size_t>(count);
    if (size < crcPos + 2 + 16)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    uint16_t crc = dwgCrc16(file, crcPos);
    if (out.verifyChecksums && crc != rs(file + crcPos))
        return fail(DwgStatus::Damaged, "file header checksum does not match");
    if (std::memcmp(file + crcPos + 2, kDwgHeaderEnd, 16) != 0) {
        return fail(DwgStatus::Damaged, "file header end marker is missing");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = file + 0x19 + 9 * i;
        uint8_t number = rec[0];
        uint32_t offset = rl(rec + 1);
        uint32_t length = rl(rec + 5);
        if (length == 0)
            continue;
        if (static_cast<uint64_t>(offset) + length > size) {
            return fail(DwgStatus::Truncated,
                        "section " + std::to_string(number) + " ends past the end of the file");
        }
        switch (number) {
            case 0:
                assignSection(out.header, file + offset, length);
                break;
            case 1:
                assignSection(out.classes, file + offset, length);
                break;
            case 2:
                assignSection(out.handles, file + offset, length);
                break;
            case 4:
                assignSection(out.templ, file + offset, length);
                break;
            case 5:
                assignSection(out.auxHeader, file + offset, length);
                break;
            default:
                break;
        }
    }
    if (!out.header.present() || !out.classes.present() || !out.handles.present()) {
        return fail(DwgStatus::Damaged, "file header lacks the header, classes or object map locator");
    }
    assignSection(out.objects, file, size);
    return {};
}

// ---------------------------------------------------------------- 2004, 2010, 2013, 2018

struct PageLocation {
    uint64_t offset = 0;
    uint64_t size = 0;
};

DwgError readSystemPage2004(const uint8_t* file, size_t size, uint64_t offset, uint32_t expectedType,
                            std::vector<uint8_t>& out, bool verify) {
    if (offset > size || size - offset < 20)
        return fail(DwgStatus::Truncated, "system page at " + hex(offset) + " is cut off");
    const uint8_t* h = file + offset;
    if (rl(h) != expectedType)
        return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " has a wrong signature");
    uint32_t decompSize = rl(h + 4);
    uint32_t compSize = rl(h + 8);
    uint32_t compression = rl(h + 12);
    if (decompSize > kMaxSectionSize)
        return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " is too large");
    if (compSize > size - offset - 20)
        return fail(DwgStatus::Truncated, "system page at " + hex(offset) + " is cut off");
    if (decompSize > maxUnpacked2004(compSize))
        return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " claims more than its " +
                                            std::to_string(compSize) + " stored bytes can hold");
    uint8_t header[20];
    std::memcpy(header, h, 20);
    std::memset(header + 16, 0, 4);
    uint32_t sum = dwgPageChecksum(dwgPageChecksum(0, header, 20), h + 20, compSize);
    if (verify && sum != rl(h + 16))
        return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " fails its checksum");
    out.assign(decompSize, 0);
    if (compression == 2) {
        if (!dwgDecompress2004(h + 20, compSize, out)) {
            return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " does not decompress");
        }
    } else {
        copyBytes(out.data(), h + 20, std::min<size_t>(compSize, decompSize));
    }
    return {};
}

// ---------------------------------------------------------------- the section walker of paged files

// One section as a paged layout's section map describes it.
struct TSectionEntry {
    std::string name;
    uint64_t dataSize = 0;     // the section's size
    uint64_t pagesSpan = 0;    // what its pages may cover before the content is cut to dataSize
    uint64_t maxPageSize = 0;  // the largest page it announces, where pagesSpan does not bound it
    bool encrypted = false;
};

// The section the reader keeps under a name, or null for a section it does not read.
DwgSection* sectionNamed(DwgFileSections& out, const std::string& name) {
    if (name == "AcDb:Header")
        return &out.header;
    if (name == "AcDb:Classes")
        return &out.classes;
    if (name == "AcDb:Handles")
        return &out.handles;
    if (name == "AcDb:AcDbObjects")
        return &out.objects;
    if (name == "AcDb:AuxHeader")
        return &out.auxHeader;
    if (name == "AcDb:Template")
        return &out.templ;
    if (name == "AcDb:AcDsPrototype_1b")
        return &out.dataStorage;
    return nullptr;
}

// Walks the section map of a paged file (2004 and later): `next(entry, more)` reads the next entry
// of the layout's map (more = false at its end), `readPages(entry, content, size)` copies that entry's
// pages into content. The walker lists every named section, reads the ones the reader keeps, and
// checks what both layouts check alike: encryption, plausible sizes, the required sections.
template <class NextEntry, class ReadPages>
DwgError walkSections(DwgFileSections& out, NextEntry next, ReadPages readPages) {
    for (;;) {
        TSectionEntry entry;
        bool more = false;
        if (auto e = next(entry, more); !e.ok())
            return e;
        if (!more)
            break;
        if (entry.name.empty())
            continue;
        out.sectionNames.push_back(entry.name);
        DwgSection* target = sectionNamed(out, entry.name);
        if (!target)
            continue;
        // The solids' data store is only drawn from: a drawing whose store we cannot read still opens.
        const bool optional = target == &out.dataStorage;
        if (entry.encrypted) {
            if (optional)
                continue;
            return fail(DwgStatus::Encrypted, "section " + entry.name + " is encrypted");
        }
        if (entry.dataSize > kMaxSectionSize || entry.pagesSpan > kMaxSectionSize ||
            entry.maxPageSize > kMaxSectionSize) {
            if (optional)
                continue;
            return fail(DwgStatus::Damaged, "section " + entry.name + " announces an implausible size");
        }
        const size_t span = std::max(entry.pagesSpan, entry.dataSize);
        np::PageBuffer content(span);
        if (span && content.empty())
            throw std::bad_alloc();
        if (auto e = readPages(entry, content.data(), span); !e.ok()) {
            if (optional)
                continue;
            return e;
        }
        // What the pages cover past the section's size is never read.
        content.Release(entry.dataSize, span);
        target->owned = std::move(content);
        target->data = target->owned.data();
        target->size = entry.dataSize;
        if (target->data == nullptr)
            target->data = reinterpret_cast<const uint8_t*>("");
    }
    if (!out.header.present() || !out.classes.present() || !out.handles.present() || !out.objects.present()) {
        return fail(DwgStatus::Damaged,
                    "a required section (header, classes, object map or objects) is missing");
    }
    return {};
}

DwgError readR2004(const uint8_t* file, size_t size, DwgFileSections& out) {
    if (size < 0x100)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    uint32_t security = rl(file + 0x18);
    uint8_t hdr[0x6C];
    uint32_t seed = 1;
    for (size_t i = 0; i < sizeof hdr; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        hdr[i] = file[0x80 + i] ^ static_cast<uint8_t>(seed >> 16);
    }
    if (std::memcmp(hdr, "AcFssFcAJMB", 12) != 0)
        return fail(DwgStatus::Damaged, "file header signature is wrong");
    uint32_t storedCrc = rl(hdr + 0x68);
    std::memset(hdr + 0x68, 0, 4);
    if (out.verifyChecksums && dwgCrc32(hdr, sizeof hdr) != storedCrc)
        return fail(DwgStatus::Damaged, "file header checksum does not match");
    if (security & 0x01)
        return fail(DwgStatus::Encrypted, "the drawing is protected by a password");

    uint64_t pageMapOffset = rll(hdr + 0x54) + 0x100;
    uint32_t sectionMapId = rl(hdr + 0x5C);

    std::vector<uint8_t> pageMap;
    if (auto e = readSystemPage2004(file, size, pageMapOffset, 0x41630E3B, pageMap, out.verifyChecksums);
        !e.ok())
        return e;
    std::map<int64_t, PageLocation> pages;
    uint64_t address = 0x100;
    for (size_t p = 0; p + 8 <= pageMap.size();) {
        int32_t id = static_cast<int32_t>(rl(pageMap.data() + p));
        uint32_t pageSize = rl(pageMap.data() + p + 4);
        p += 8;
        if (id < 0)
            p += 16;
        else
            pages[id] = PageLocation{address, pageSize};
        address += pageSize;
    }

    auto found = pages.find(sectionMapId);
    if (found == pages.end())
        return fail(DwgStatus::Damaged, "page map does not list the section map");
    std::vector<uint8_t> sectionMap;
    if (auto e =
            readSystemPage2004(file, size, found->second.offset, 0x4163003B, sectionMap, out.verifyChecksums);
        !e.ok())
        return e;
    if (sectionMap.size() < 20)
        return fail(DwgStatus::Damaged, "section map is empty");

    const uint32_t sectionCount = rl(sectionMap.data());
    uint32_t listed = 0;
    size_t p = 20;
    const uint8_t* pageList = nullptr;
    uint32_t pageCount = 0;
    uint32_t maxPageSize = 0;
    uint32_t compression = 0;
    auto next = [&](TSectionEntry& entry, bool& more) -> DwgError {
        more = listed++ < sectionCount;
        if (!more)
            return {};
        if (sectionMap.size() - p < 0x60)
            return fail(DwgStatus::Damaged, "section map is cut off");
        const uint8_t* d = sectionMap.data() + p;
        entry.dataSize = rll(d);
        pageCount = rl(d + 8);
        maxPageSize = rl(d + 12);
        compression = rl(d + 20);
        entry.encrypted = rl(d + 28) == 1;
        entry.name.assign(reinterpret_cast<const char*>(d + 32),
                          strnlen(reinterpret_cast<const char*>(d + 32), 64));
        entry.pagesSpan = static_cast<uint64_t>(pageCount) * maxPageSize;
        // Every page of the section is stored in this file: what they unpack to is bounded by it.
        if (entry.dataSize > maxUnpacked2004(size) || entry.pagesSpan > maxUnpacked2004(size))
            return fail(DwgStatus::Damaged,
                        "section " + entry.name + " claims more than the file's " + std::to_string(size) +
                            " bytes can hold");
        p += 0x60;
        if (static_cast<uint64_t>(pageCount) * 16 > sectionMap.size() - p) {
            return fail(DwgStatus::Damaged, "section map entry of " + entry.name + " is cut off");
        }
        pageList = sectionMap.data() + p;
        p += static_cast<size_t>(pageCount) * 16;
        return {};
    };
    // A page as its header places it, unpacked once every header is checked.
    struct TPage {
        const uint8_t* data = nullptr;
        uint32_t stored = 0;
        uint32_t checksum = 0;
        uint64_t start = 0;
        std::string name;
        DwgStatus status = DwgStatus::Ok;
        std::string failure;  // why it does not unpack
    };
    auto readPages = [&](const TSectionEntry& entry, uint8_t* content, size_t contentSize) -> DwgError {
        std::vector<TPage> list;
        list.reserve(pageCount);
        DwgError headerError;
        for (uint32_t i = 0; i < pageCount && headerError.ok(); ++i) {
            const uint8_t* e = pageList + 16 * i;
            uint32_t pageId = rl(e);
            uint64_t start = rll(e + 8);
            const std::string what = "page " + std::to_string(pageId) + " of " + entry.name;
            auto loc = pages.find(pageId);
            if (loc == pages.end()) {
                headerError = fail(DwgStatus::Damaged, what + " is not mapped");
                break;
            }
            uint64_t at = loc->second.offset;
            if (at > size || size - at < 32) {
                headerError = fail(DwgStatus::Truncated, what + " is cut off");
                break;
            }
            uint8_t ph[32];
            uint32_t mask = 0x4164536B ^ static_cast<uint32_t>(at);
            for (int w = 0; w < 8; ++w) {
                uint32_t v = rl(file + at + 4 * w) ^ mask;
                std::memcpy(ph + 4 * w, &v, 4);
            }
            if (rl(ph) != 0x4163043B) {
                headerError = fail(DwgStatus::Damaged, what + " has a wrong signature");
                break;
            }
            uint32_t c = rl(ph + 8);
            if (c > size - at - 32) {
                headerError = fail(DwgStatus::Truncated, what + " is cut off");
                break;
            }
            if (start > contentSize || contentSize - start < maxPageSize) {
                headerError = fail(DwgStatus::Damaged, what + " lies outside its section");
                break;
            }
            list.push_back(TPage{file + at + 32, c, rl(ph + 0x1C), start, what, DwgStatus::Ok, {}});
        }
        auto unpack = [&](size_t i) {
            TPage& page = list[i];
            const std::string& what = page.name;
            if (out.verifyChecksums && dwgPageChecksum(0, page.data, page.stored) != page.checksum) {
                page.status = DwgStatus::Damaged;
                page.failure = what + " fails its checksum";
            } else if (compression == 2) {
                // A page never unpacks past its bound; one that would is refused by the decompressor.
                if (!dwgDecompress2004(page.data, page.stored, content + page.start,
                                       std::min<uint64_t>(maxPageSize, maxUnpacked2004(page.stored)))) {
                    page.status = DwgStatus::Damaged;
                    page.failure = what + " does not decompress";
                }
            } else {
                copyBytes(content + page.start, page.data, std::min<size_t>(page.stored, maxPageSize));
            }
        };
        // Pages unpack side by side only into places of their own; pages a damaged map lays over
        // each other unpack in order, as the later page then wins.
        bool apart = out.sideBySide && list.size() > 1;
        for (size_t i = 1; apart && i < list.size(); ++i)
            apart = list[i].start >= list[i - 1].start + maxPageSize;
        if (apart) {
            out.sideBySide(list.size(), unpack);
        } else {
            for (size_t i = 0; i < list.size(); ++i)
                unpack(i);
        }
        // The first page that fails, in the order of the map, names the damage.
        for (const TPage& page : list)
            if (page.status != DwgStatus::Ok)
                return fail(page.status, page.failure);
        return headerError;
    };
    return walkSections(out, next, readPages);
}

// ---------------------------------------------------------------- 2007

// Reads an RS-coded system page (pages map or sections map) of the 2007 layout.
DwgError readSystemPage2007(const uint8_t* file, size_t size, uint64_t offset, uint64_t compSize,
                            uint64_t uncompSize, uint64_t factor, std::vector<uint8_t>& out) {
    if (compSize > kMaxSectionSize || uncompSize > kMaxSectionSize || factor == 0 || factor > 64) {
        return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " announces implausible sizes");
    }
    uint64_t pre = ((compSize + 7) & ~7ull) * factor;
    uint64_t codewords = (pre + 238) / 239;
    uint64_t bytes = codewords * 255;
    if (offset > size || size - offset < bytes)
        return fail(DwgStatus::Truncated, "system page at " + hex(offset) + " is cut off");
    std::vector<uint8_t> plain = dwgDeinterleave(file + offset, codewords, 239);
    out.assign(uncompSize, 0);
    if (compSize < uncompSize) {
        if (!dwgDecompress2007(plain.data(), compSize, out)) {
            return fail(DwgStatus::Damaged, "system page at " + hex(offset) + " does not decompress");
        }
    } else {
        copyBytes(out.data(), plain.data(), uncompSize);
    }
    return {};
}

DwgError readR2007(const uint8_t* file, size_t size, DwgFileSections& out) {
    if (size < 0x480)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    if (rl(file + 0x18) & 0x01)
        return fail(DwgStatus::Encrypted, "the drawing is protected by a password");
    std::vector<uint8_t> block = dwgDeinterleave(file + 0x80, 3, 239);
    int32_t compLen = static_cast<int32_t>(rl(block.data() + 24));
    std::vector<uint8_t> hdr(0x110, 0);
    if (compLen > 0) {
        if (static_cast<size_t>(compLen) > block.size() - 32 ||
            !dwgDecompress2007(block.data() + 32, compLen, hdr)) {
            return fail(DwgStatus::Damaged, "file header does not decompress");
        }
    } else {
        std::memcpy(hdr.data(), block.data() + 32, hdr.size());
    }
    auto field = [&](int i) { return rll(hdr.data() + 8 * i); };
    uint64_t pagesMapFactor = field(3);
    uint64_t pagesMapOffset = field(7);
    uint64_t pagesMapComp = field(10);
    uint64_t pagesMapUncomp = field(11);
    uint64_t sectionsMapComp = field(22);
    uint64_t sectionsMapId = field(24);
    uint64_t sectionsMapUncomp = field(25);
    uint64_t sectionsMapFactor = field(27);
    if (pagesMapOffset > size)
        return fail(DwgStatus::Truncated, "pages map lies past the end of the file");

    std::vector<uint8_t> pagesMap;
    if (auto e = readSystemPage2007(file, size, 0x480 + pagesMapOffset, pagesMapComp, pagesMapUncomp,
                                    pagesMapFactor, pagesMap);
        !e.ok()) {
        return e;
    }
    std::map<int64_t, PageLocation> pages;
    uint64_t address = 0x480;
    for (size_t p = 0; p + 16 <= pagesMap.size(); p += 16) {
        uint64_t pageSize = rll(pagesMap.data() + p);
        int64_t id = static_cast<int64_t>(rll(pagesMap.data() + p + 8));
        if (id >= 0)
            pages[id] = PageLocation{address, pageSize};
        address += pageSize;
        if (address > (1ull << 40))
            break;
    }
    auto found = pages.find(static_cast<int64_t>(sectionsMapId));
    if (found == pages.end())
        return fail(DwgStatus::Damaged, "pages map does not list the sections map");
    std::vector<uint8_t> sectionsMap;
    if (auto e = readSystemPage2007(file, size, found->second.offset, sectionsMapComp, sectionsMapUncomp,
                                    sectionsMapFactor, sectionsMap);
        !e.ok()) {
        return e;
    }

    size_t p = 0;
    const uint8_t* pageList = nullptr;
    uint64_t pageCount = 0;
    uint64_t encoding = 0;
    auto next = [&](TSectionEntry& entry, bool& more) -> DwgError {
        more = sectionsMap.size() - p >= 64;
        if (!more)
            return {};
        const uint8_t* d = sectionsMap.data() + p;
        entry.dataSize = rll(d);
        entry.maxPageSize = rll(d + 8);
        entry.encrypted = rll(d + 16) == 1;
        uint64_t nameLength = rll(d + 32);
        encoding = rll(d + 48);
        pageCount = rll(d + 56);
        p += 64;
        if (nameLength > sectionsMap.size() - p)
            return fail(DwgStatus::Damaged, "sections map is cut off");
        for (uint64_t i = 0; i + 1 < nameLength; i += 2) {
            char16_t u = static_cast<char16_t>(sectionsMap[p + i] | (sectionsMap[p + i + 1] << 8));
            if (u == 0)
                break;
            entry.name.push_back(u < 0x80 ? static_cast<char>(u) : '?');
        }
        p += nameLength;
        if (pageCount > (sectionsMap.size() - p) / 56)
            return fail(DwgStatus::Damaged, "sections map entry of " + entry.name + " is cut off");
        pageList = sectionsMap.data() + p;
        p += pageCount * 56;
        return {};
    };
    auto readPages = [&](const TSectionEntry& entry, uint8_t* content, size_t) -> DwgError {
        const uint64_t dataSize = entry.dataSize;
        for (uint64_t i = 0; i < pageCount; ++i) {
            const uint8_t* e = pageList + 56 * i;
            uint64_t start = rll(e);
            int64_t pageId = static_cast<int64_t>(rll(e + 16));
            uint64_t uncomp = rll(e + 24);
            uint64_t comp = rll(e + 32);
            auto loc = pages.find(pageId);
            const std::string what = "page " + std::to_string(pageId) + " of " + entry.name;
            if (loc == pages.end())
                return fail(DwgStatus::Damaged, what + " is not mapped");
            if (uncomp > kMaxSectionSize || comp > kMaxSectionSize || start > dataSize)
                return fail(DwgStatus::Damaged, what + " announces implausible sizes");
            uint64_t at = loc->second.offset;
            std::vector<uint8_t> buf(uncomp, 0);
            if (encoding == 4) {
                uint64_t codewords = (((comp + 7) & ~7ull) + 250) / 251;
                if (at > size || size - at < codewords * 255)
                    return fail(DwgStatus::Truncated, what + " is cut off");
                std::vector<uint8_t> plain = dwgDeinterleave(file + at, codewords, 251);
                if (comp < uncomp) {
                    if (!dwgDecompress2007(plain.data(), comp, buf))
                        return fail(DwgStatus::Damaged, what + " does not decompress");
                } else {
                    copyBytes(buf.data(), plain.data(), uncomp);
                }
            } else {
                if (at > size || size - at < uncomp)
                    return fail(DwgStatus::Truncated, what + " is cut off");
                copyBytes(buf.data(), file + at, uncomp);
            }
            size_t n = std::min<uint64_t>(uncomp, dataSize - start);
            copyBytes(content + start, buf.data(), n);
        }
        return {};
    };
    return walkSections(out, next, readPages);
}

}  // namespace

DwgError readDwgFileSections(const uint8_t* file, size_t size, DwgFileSections& out, bool verifyChecksums,
                             const DwgSideBySide& sideBySide) {
    out = DwgFileSections{};
    out.verifyChecksums = verifyChecksums;
    out.sideBySide = sideBySide;
    if (size < 6 || std::memcmp(file, "AC", 2) != 0)
        return fail(DwgStatus::NotDwg, "the file does not start with a DWG version");
    std::string_view tag(reinterpret_cast<const char*>(file), 6);
    for (char c : tag.substr(2)) {
        if (c < '0' || c > '9')
            return fail(DwgStatus::NotDwg, "the file does not start with a DWG version");
    }
    if (!dwgVersionFromTag(tag, out.version)) {
        return fail(DwgStatus::UnsupportedVersion, "DWG version " + std::string(tag) + " is not supported");
    }
    if (size < 0x15)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    out.maintenanceRelease = file[0x0B];
    out.codePage = rs(file + 0x13);
    if (out.version <= DwgVersion::R2000)
        return readR13(file, size, out);
    if (out.version == DwgVersion::R2007)
        return readR2007(file, size, out);
    return readR2004(file, size, out);
}

}  // namespace kit::dwg
