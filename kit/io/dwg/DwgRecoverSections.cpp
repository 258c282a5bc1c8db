/*
 * Rebuilds the sections of a damaged DWG file as far as its bytes allow, noting each departure
 * from a regular read as a line in `repairs`. The entry point at the end reads the version and
 * hands over to one of three readers: locators and start markers up to R2000, page maps plus
 * self-describing pages for 2004 and its relatives, and a header, pages map and sections map, with
 * copies, for 2007. They share the DwgSection slots of `out`, filled through assignView (borrowed
 * file bytes) or assignOwned (a buffer put together here). Damage mostly costs a page or a
 * section; the paged readers end with an error for encryption or when nothing of the objects
 * section is left.
 */
#include "kit/io/dwg/DwgRecoverSections.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgDecompressor.h"
#include "kit/io/dwg/DwgSectionBytes.h"
#include "kit/io/dwg/DwgSentinels.h"

namespace kit::dwg {

namespace {

// Upper bound for sizes and starts read from the file. They are compared with it before a buffer
// is allocated, and values below it can be added or multiplied in 64 bits without wrapping.
constexpr uint64_t kMaxSection = 1ull << 30;
constexpr uint32_t kDataPage = 0x4163043B;
constexpr uint32_t kPageMapPage = 0x41630E3B;
constexpr uint32_t kSectionMapPage = 0x4163003B;
constexpr uint32_t kDefaultPageSize = 0x7400;
constexpr uint64_t kMaxUnmappedPage = 32u << 20;

using namespace section_bytes;

// The section borrows the bytes, so the file buffer must outlive it. Any buffer the section owned
// before is dropped.
void assignView(DwgSection& s, const uint8_t* data, size_t size) {
    s.owned = np::PageBuffer();
    s.data = data;
    s.size = size;
}

// The pointer is taken from s.owned after the move, because `content` no longer holds the buffer
// by then. A buffer without memory still gets a non-null data pointer with size 0.
void assignOwned(DwgSection& s, np::PageBuffer content, size_t size) {
    s.owned = std::move(content);
    s.data = s.owned.data() ? s.owned.data() : reinterpret_cast<const uint8_t*>("");
    s.size = size;
}

// Where a sentinel first stands in the file, or npos.
size_t findSentinel(const uint8_t* file, size_t size, const uint8_t (&sentinel)[16]) {
    const uint8_t* at = std::search(file, file + size, sentinel, sentinel + 16);
    return at == file + size ? std::string::npos : size_t(at - file);
}

// ---------------------------------------------------------------- R13 - R2000

DwgError recoverR13(const uint8_t* file, size_t size, DwgFileSections& out, std::vector<std::string>& repairs) {
    // The locator count is four bytes at 0x15, so it can be read only from a file of at least 0x19
    // bytes; a shorter one counts as having no locators.
    uint32_t count = size >= 0x19 ? rl(file + 0x15) : 0;
    // The checksum follows the 9-byte locator records: with 5 of them it lies at 0x19 + 45 = 70,
    // covers bytes 0 to 69, and the file needs 72 bytes. The count is clamped here because its
    // range is tested only on the next line.
    const size_t crcPos = 0x19 + 9 * size_t(std::min<uint32_t>(count, 16));
    if (count < 3 || count > 16 || size < crcPos + 2) {
        repairs.push_back("the file header's section locators are unreadable; the sections are searched for");
        // With no count the locator loop does nothing, and the marker search below is what can
        // still find the header variables and classes.
        count = 0;
    } else if (dwgCrc16(file, crcPos) != rs(file + crcPos)) {
        repairs.push_back("the file header fails its checksum; its section locators are taken as they are");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = file + 0x19 + 9 * i;
        const uint32_t offset = rl(rec + 1);
        // Kept in 64 bits so that offset + length cannot wrap: offset 0x1000 with a damaged length
        // of 0xFFFFFFFF would give 0xFFF in 32 bits and pass the test against the file size. Here
        // the sum is too large and the length is cut to what the file has left.
        uint64_t length = rl(rec + 5);
        if (length == 0)
            continue;
        if (offset >= size) {
            repairs.push_back("section " + std::to_string(rec[0]) + " lies past the end of the file");
            continue;
        }
        if (offset + length > size) {
            repairs.push_back("section " + std::to_string(rec[0]) + " is cut off at the end of the file");
            length = size - offset;
        }
        switch (rec[0]) {
            case 0: assignView(out.header, file + offset, length); break;
            case 1: assignView(out.classes, file + offset, length); break;
            case 2: assignView(out.handles, file + offset, length); break;
            case 4: assignView(out.templ, file + offset, length); break;
            case 5: assignView(out.auxHeader, file + offset, length); break;
            default: break;
        }
    }
    // A locator that does not lead to its sentinel is damaged: the sentinel is looked for instead.
    auto bySentinel = [&](DwgSection& s, const uint8_t (&sentinel)[16], const char* what) {
        // The size is tested first because the comparison reads 16 bytes. A locator that leads to
        // its marker is kept even when the header failed its checksum.
        if (s.present() && s.size >= 16 && std::memcmp(s.data, sentinel, 16) == 0)
            return;
        const size_t at = findSentinel(file, size, sentinel);
        if (at == std::string::npos) {
            // Clearing the section makes it absent, so later code does not parse whatever bytes
            // the wrong locator pointed to.
            s = DwgSection{};
            repairs.push_back(std::string("the ") + what + " are missing");
            return;
        }
        // The marker tells where the section starts but not where it ends, so the view runs to the
        // end of the file and its size is only an upper bound.
        assignView(s, file + at, size - at);
        repairs.push_back(std::string("the ") + what + " were found by their start marker at " + hex(at));
    };
    bySentinel(out.header, kDwgVariablesStart, "header variables");
    bySentinel(out.classes, kDwgClassesStart, "classes");
    if (!out.handles.present())
        repairs.push_back("the object map is missing; the objects are found by their records");
    // The object area is the whole file in these versions, so an offset into it is a file offset.
    // dwgObjectRecordSpan relies on this when it subtracts the start of this section from the
    // pointers of the others.
    assignView(out.objects, file, size);
    return {};
}

// ---------------------------------------------------------------- 2004, 2010, 2013, 2018

// The sections the reader keeps, by the type number pages carry (fixed for these).
DwgSection* sectionOfType(DwgFileSections& out, uint32_t type) {
    // The result points into `out`. A type added here also has to go into nameOfType and into the
    // type lists that recoverR2004 and recoverR2007 loop over, since the 2007 reader gets from a
    // name to its slot through both functions.
    switch (type) {
        case 1: return &out.header;
        case 2: return &out.auxHeader;
        case 3: return &out.classes;
        case 4: return &out.handles;
        case 5: return &out.templ;
        case 7: return &out.objects;
        default: return nullptr;
    }
}

const char* nameOfType(uint32_t type) {
    switch (type) {
        case 1: return "AcDb:Header";
        case 2: return "AcDb:AuxHeader";
        case 3: return "AcDb:Classes";
        case 4: return "AcDb:Handles";
        case 5: return "AcDb:Template";
        case 7: return "AcDb:AcDbObjects";
        default: return "?";
    }
}

// A system page, unpacked even when its checksum fails (what it unpacks to is checked by its use).
bool systemPage(const uint8_t* file, size_t size, uint64_t offset, uint32_t type, std::vector<uint8_t>& out,
                std::vector<std::string>& repairs, const char* what) {
    // The offset is compared first, so that size - offset cannot wrap below zero. The 20 bytes are
    // the page's header, and the stored bytes follow it.
    if (offset > size || size - offset < 20) {
        repairs.push_back(std::string("the ") + what + " lies past the end of the file");
        return false;
    }
    const uint8_t* h = file + offset;
    const uint32_t unpacked = rl(h + 4), stored = rl(h + 8);
    // The claimed unpacked size is held to 256 times the stored bytes plus 256, so 100 stored
    // bytes may claim at most 25856. Without this a few damaged bytes could demand a huge buffer
    // in the assign below.
    if (rl(h) != type || unpacked > kMaxSection || stored > size - offset - 20 ||
        unpacked > uint64_t(stored) * 256 + 256) {
        repairs.push_back(std::string("the ") + what + " at " + hex(offset) + " is damaged");
        return false;
    }
    uint8_t header[20];
    std::memcpy(header, h, 20);
    // The checksum covers the header with its own field set to zero, hence the copy. The header's
    // result is the seed for the stored bytes, so the two calls cannot be swapped. A mismatch is
    // only noted.
    std::memset(header + 16, 0, 4);
    if (dwgPageChecksum(dwgPageChecksum(0, header, 20), h + 20, stored) != rl(h + 16))
        repairs.push_back(std::string("the ") + what + " fails its checksum");
    out.assign(unpacked, 0);
    if (rl(h + 12) == 2 ? !dwgDecompress2004(h + 20, stored, out) : false) {
        repairs.push_back(std::string("the ") + what + " does not unpack");
        return false;
    }
    // Any compression value other than 2 is taken as plain bytes. When fewer are stored than
    // announced, the rest stays at the zeros assigned above.
    if (rl(h + 12) != 2)
        std::memcpy(out.data(), h + 20, std::min<size_t>(stored, unpacked));
    return true;
}

// What the section map says of one section. The defaults serve a section the map does not give:
// pages of 0x7400 bytes, packed, with dataSize 0 standing for an unknown size.
struct TSectionInfo {
    std::string name;
    uint64_t dataSize = 0;
    uint32_t maxPageSize = kDefaultPageSize;
    uint32_t compression = 2;
    bool encrypted = false;
    std::map<uint64_t, uint64_t> pageAt;  // start in the section -> file offset, as the maps place them
};

// A data page found by its own header.
struct TFoundPage {
    // File offset of the page's 32-byte header; the stored bytes begin at `at` + 32.
    uint64_t at = 0;
    uint32_t type = 0;
    // Number of bytes after the header that can be read, already shortened when the page is cut.
    uint32_t stored = 0;
    uint64_t start = 0;
    uint32_t checksum = 0;
    bool cut = false;  // by the end of the file
};

std::vector<TFoundPage> findDataPages(const uint8_t* file, size_t size) {
    std::vector<TFoundPage> found;
    // Pages start at 0x100 and fill multiples of 0x20.
    for (uint64_t at = 0x100; at + 32 <= size; at += 0x20) {
        // The header words are masked with a value that depends on the page's own offset, so a
        // header is recognised only where it was written. At 0x100 the mask is 0x4164526B, and a
        // data page's first word reads 0x00075650 in the file.
        const uint32_t mask = 0x4164536B ^ static_cast<uint32_t>(at);
        if ((rl(file + at) ^ mask) != kDataPage)
            continue;
        uint8_t ph[32];
        for (int w = 0; w < 8; ++w) {
            const uint32_t v = rl(file + at + 4 * w) ^ mask;
            std::memcpy(ph + 4 * w, &v, 4);
        }
        uint32_t stored = rl(ph + 8);
        const uint64_t start = rl(ph + 16);
        // Starts are bounded here because recoverR2004 sizes its buffer from the highest one; a
        // single false hit with a huge start would otherwise inflate the section.
        if (start > kMaxSection)
            continue;
        // A page the end of the file cuts through keeps what is left of it: it unpacks as far as
        // its bytes go.
        const bool cut = stored > size - at - 32;
        // A page at 0x1000 in a file of 0x1200 bytes keeps at most 0x1E0 stored bytes, whatever
        // its header says. The loop condition ensures that the 32 header bytes themselves are
        // there.
        if (cut)
            stored = static_cast<uint32_t>(size - at - 32);
        found.push_back(TFoundPage{at, rl(ph + 4), stored, start, rl(ph + 0x1C), cut});
    }
    return found;
}

// Works in two passes. The header, page map and section map are read as far as they hold, giving
// sizes, encryption and page positions; then the data pages found by their headers supply the
// bytes. A failure in the first pass only means that defaults and guesses replace what the maps
// would have said.
DwgError recoverR2004(const uint8_t* file, size_t size, DwgFileSections& out, std::vector<std::string>& repairs) {
    std::map<int64_t, uint64_t> pageOffsets;  // page id -> file offset
    std::map<uint32_t, TSectionInfo> sections;  // by type number
    bool mapped = false;
    if (size >= 0x100) {
        if (rl(file + 0x18) & 0x01)
            return fail(DwgStatus::Encrypted, "the drawing is protected by a password");
        uint8_t hdr[0x6C];
        uint32_t seed = 1;
        for (size_t i = 0; i < sizeof hdr; ++i) {
            // The header is masked with a generator that starts at 1 and steps before each byte,
            // so the bytes must be taken in order. The first step gives 0x29E2C0, so byte 0 is
            // XORed with 0x29: an intact file has 0x68 at 0x80, which becomes 'A'.
            seed = seed * 0x343FD + 0x269EC3;
            hdr[i] = file[0x80 + i] ^ static_cast<uint8_t>(seed >> 16);
        }
        const uint32_t storedCrc = rl(hdr + 0x68);
        // The checksum is computed with its own four bytes zeroed, so the stored value has to be
        // read out before this. The comparison of 12 bytes below includes the zero that ends the
        // 11-letter signature.
        std::memset(hdr + 0x68, 0, 4);
        if (std::memcmp(hdr, "AcFssFcAJMB", 12) != 0 || dwgCrc32(hdr, sizeof hdr) != storedCrc) {
            repairs.push_back("the file header is damaged; the pages are found by their own headers");
        } else {
            std::vector<uint8_t> pageMap, sectionMap;
            if (systemPage(file, size, rll(hdr + 0x54) + 0x100, kPageMapPage, pageMap, repairs, "page map")) {
                // The page map holds sizes, not offsets, so each page's position is the sum of all
                // sizes before it. Entries (1, 0x400), (-1, 0x200), (2, ...) place page 1 at 0x100
                // and page 2 at 0x700.
                uint64_t address = 0x100;
                for (size_t p = 0; p + 8 <= pageMap.size() && address < size;) {
                    const int32_t id = static_cast<int32_t>(rl(pageMap.data() + p));
                    const uint32_t pageSize = rl(pageMap.data() + p + 4);
                    // A negative id marks a gap, whose entry is 16 bytes longer. It gets no
                    // position but still moves the address on; leaving it out would misplace every
                    // page after it.
                    p += id < 0 ? 24 : 8;
                    if (id >= 0)
                        pageOffsets[id] = address;
                    address += pageSize;
                }
                auto found = pageOffsets.find(rl(hdr + 0x5C));
                if (found == pageOffsets.end())
                    repairs.push_back("the page map does not place the section map");
                else
                    mapped = systemPage(file, size, found->second, kSectionMapPage, sectionMap, repairs,
                                        "section map");
            }
            // A map shorter than its 20-byte head gives a count of 0. The loop tests the count
            // before it computes size() - p, so that subtraction is reached only when p lies
            // inside the map.
            const uint32_t count = sectionMap.size() >= 20 ? rl(sectionMap.data()) : 0;
            for (size_t p = 20, i = 0; mapped && i < count && sectionMap.size() - p >= 0x60; ++i) {
                const uint8_t* d = sectionMap.data() + p;
                TSectionInfo info;
                info.dataSize = rll(d);
                const uint32_t pages = rl(d + 8);
                info.maxPageSize = rl(d + 12);
                info.compression = rl(d + 20);
                const uint32_t type = rl(d + 24);
                info.encrypted = rl(d + 28) == 1;
                // The name field is 64 bytes and need not end in a zero, hence the bounded length.
                info.name.assign(reinterpret_cast<const char*>(d + 32), strnlen(reinterpret_cast<const char*>(d + 32), 64));
                p += 0x60;
                // The product is formed in 64 bits: a damaged count of 0x10000000 times 16 would
                // be 0 in 32 bits and pass. A section cut off here is not stored, so below it is
                // treated like one the map never named.
                if (uint64_t(pages) * 16 > sectionMap.size() - p) {
                    repairs.push_back("the section map is cut off at " + info.name);
                    break;
                }
                for (uint32_t k = 0; k < pages; ++k) {
                    const uint8_t* e = sectionMap.data() + p + 16 * k;
                    if (auto at = pageOffsets.find(rl(e)); at != pageOffsets.end())
                        info.pageAt[rll(e + 8)] = at->second;
                }
                p += size_t(pages) * 16;
                if (!info.name.empty())
                    sections[type] = std::move(info);
            }
        }
    }
    // The pages themselves say which section they belong to and where in it: they are found whatever
    // became of the maps (2004 files write the maps last, so a cut file has lost them).
    std::map<uint32_t, std::map<uint64_t, std::vector<TFoundPage>>> pages;  // type -> start -> candidates
    // Several pages may claim the same start in the same section, so all are kept, in ascending
    // file offset, and the choice is made when the section is filled.
    for (const TFoundPage& page : findDataPages(file, size))
        pages[page.type][page.start].push_back(page);
    for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 7u}) {
        DwgSection* target = sectionOfType(out, type);
        auto known = sections.find(type);
        TSectionInfo info;
        if (known != sections.end())
            info = known->second;
        else
            info.name = nameOfType(type);
        if (info.encrypted)
            return fail(DwgStatus::Encrypted, "section " + info.name + " is encrypted");
        if (info.maxPageSize == 0 || info.maxPageSize > kMaxSection)
            info.maxPageSize = kDefaultPageSize;
        auto own = pages.find(type);
        if (own == pages.end() || own->second.empty()) {
            // The auxiliary header (2) and the template (5) may be absent without a note.
            if (type != 2 && type != 5)
                repairs.push_back("section " + info.name + " is lost: none of its pages is left");
            continue;
        }
        // Without a size from the map the section is taken to reach one full page past its last
        // start: starts 0, 0x7400 and 0xE800 give 0x15C00. This may exceed the true size, as the
        // last page can unpack to less.
        uint64_t span = known != sections.end() ? info.dataSize : 0;
        const uint64_t lastStart = own->second.rbegin()->first;
        if (span == 0 || span > kMaxSection)
            span = lastStart + info.maxPageSize;
        if (span > kMaxSection || span > uint64_t(size) * 256 + 256) {
            repairs.push_back("section " + info.name + " claims an implausible size");
            continue;
        }
        // The buffer may be larger than the section so that the last page can unpack in full. With
        // a span of 0x8000 and a last start of 0x7400, room is 0xE800, though only 0xC00 bytes of
        // that page belong to the section.
        const uint64_t room = std::max<uint64_t>(span, lastStart + info.maxPageSize);
        np::PageBuffer content(room);
        if (content.empty())
            throw std::bad_alloc();
        // Counts starts the maps list for which no page header was found. These pages leave a hole
        // in the section and do not shift the ones after them, since each page is written at its
        // own start.
        size_t lostPages = 0;
        if (known != sections.end())
            for (const auto& [start, at] : info.pageAt)
                if (!own->second.count(start)) {
                    ++lostPages;
                    (void)at;
                }
        for (const auto& [start, candidates] : own->second) {
            if (start >= room)
                continue;
            // Where the maps place a page, that one; else one whose checksum holds; else the first.
            const TFoundPage* page = &candidates.front();
            // If the maps place start 0x7400 at 0x900 and candidates lie at 0x500 and 0x900, the
            // second is taken even when its checksum fails. Once a page is chosen, the checksum
            // loop computes nothing more.
            auto placed = info.pageAt.find(start);
            bool chosen = false;
            for (const TFoundPage& c : candidates)
                if (placed != info.pageAt.end() && c.at == placed->second) {
                    page = &c;
                    chosen = true;
                }
            for (const TFoundPage& c : candidates)
                if (!chosen && dwgPageChecksum(0, file + c.at + 32, c.stored) == c.checksum) {
                    page = &c;
                    chosen = true;
                }
            const uint8_t* data = file + page->at + 32;
            const std::string what = "the page at " + hex(page->at) + " of " + info.name;
            // The checksum covers the whole page, so it says nothing about a cut one and is not
            // reported for it.
            if (page->cut)
                repairs.push_back(what + " is cut off by the end of the file; it is read as far as it goes");
            else if (dwgPageChecksum(0, data, page->stored) != page->checksum)
                repairs.push_back(what + " fails its checksum; it is read as it unpacks");
            const size_t limit = std::min<uint64_t>(info.maxPageSize, room - start);
            if (info.compression == 2) {
                if (!dwgDecompress2004(data, page->stored, content.data() + start, limit))
                    repairs.push_back(what + " does not unpack to the end; what it gave is kept");
            } else {
                std::memcpy(content.data() + start, data, std::min<size_t>(page->stored, limit));
            }
        }
        if (lostPages)
            repairs.push_back("section " + info.name + " lost " + std::to_string(lostPages) + " of its pages");
        if (known == sections.end())
            repairs.push_back("section " + info.name + " was put together from " +
                              std::to_string(own->second.size()) + " pages found by their headers");
        // The part of the buffer beyond the section is given up before the buffer is handed over;
        // the section then has exactly `span` bytes.
        content.Release(span, room);
        assignOwned(*target, std::move(content), span);
        out.sectionNames.push_back(info.name);
    }
    if (!out.objects.present())
        return fail(DwgStatus::Damaged, "no page of the objects section is left");
    return {};
}

// ---------------------------------------------------------------- 2007

bool systemPage2007(const uint8_t* file, size_t size, uint64_t offset, uint64_t comp, uint64_t uncomp,
                    uint64_t factor, std::vector<uint8_t>& out, std::vector<std::string>& repairs, const char* what) {
    // With both sizes at most 1 GiB and the factor at most 64, the codeword arithmetic below stays
    // well inside 64 bits.
    if (comp > kMaxSection || uncomp > kMaxSection || factor == 0 || factor > 64) {
        repairs.push_back(std::string("the ") + what + " announces implausible sizes");
        return false;
    }
    // The packed size is rounded up to 8, repeated `factor` times and split into codewords of 239
    // data bytes, each taking 255 bytes in the file. For comp 500 and factor 3 that is 504 * 3 =
    // 1512, so 7 codewords and 1785 bytes in the file.
    const uint64_t codewords = (((comp + 7) & ~7ull) * factor + 238) / 239;
    if (offset > size || size - offset < codewords * 255) {
        repairs.push_back(std::string("the ") + what + " lies past the end of the file");
        return false;
    }
    std::vector<uint8_t> plain = dwgDeinterleave(file + offset, codewords, 239);
    out.assign(uncomp, 0);
    // A packed size not below the unpacked one means the page is stored plain. Unlike a data page,
    // a map page that does not unpack is refused, so that the caller can turn to its copy.
    if (comp < uncomp) {
        if (!dwgDecompress2007(plain.data(), comp, out)) {
            repairs.push_back(std::string("the ") + what + " does not unpack");
            return false;
        }
    } else if (uncomp) {
        std::memcpy(out.data(), plain.data(), std::min<size_t>(uncomp, plain.size()));
    }
    return true;
}

// A data page as the pages map places it: its id, file offset and size in the file.
struct TPage2007 {
    int64_t id = 0;
    uint64_t at = 0;
    uint64_t size = 0;
};

// The bytes a data page unpacks to when the sections map that gives its sizes is lost. The data after
// the packed stream inside the codewords is a fixed filler, 8-aligned: the stream ends within the 8
// bytes before it, where it decodes cleanly (the longest clean length: a shorter one drops the last
// instructions). A page cut off by the end of the file gives what its first codeword holds. Empty when
// the page does not look like a packed one (plain pages carry no filler).
std::vector<uint8_t> unpackUnmapped2007(const uint8_t* file, size_t size, const TPage2007& page,
                                        uint64_t budget, bool& cut) {
    static constexpr uint8_t kFiller[8] = {0x32, 0x67, 0x44, 0x44, 0xCD, 0xA6, 0x60, 0xA9};
    const uint64_t codewords = page.size / 255;
    cut = page.at + page.size > size;
    if (codewords == 0 || page.at >= size)
        return {};
    std::vector<uint8_t> plain;
    uint64_t stream = 0;
    if (!cut) {
        plain = dwgDeinterleave(file + page.at, codewords, 251);
        stream = plain.size();
        // The search steps by 8 because the filler starts on a multiple of 8. Its position bounds
        // the packed stream from above: a stream of 1003 bytes is followed by filler at 1008.
        for (uint64_t q = 0; q + 8 <= plain.size(); q += 8)
            if (std::memcmp(plain.data() + q, kFiller, 8) == 0) {
                stream = q;
                break;
            }
        if (stream == plain.size())
            return {};
    } else {
        // Byte j of codeword i lies at j * codewords + i: only the first codeword's start is whole.
        const uint64_t left = size - page.at;
        // Codewords are interleaved, so a cut page still yields every byte of codeword 0 that lies
        // before the cut. With 4 codewords and 100 bytes left, these are the bytes at 0, 4, ...
        // 96, which makes 25.
        for (uint64_t j = 0; j < 251 && j * codewords < left; ++j)
            plain.push_back(file[page.at + j * codewords]);
        stream = plain.size();
    }
    // No page of a real drawing unpacks to more than a few times 64 KiB.
    std::vector<uint8_t> out(
        std::min<uint64_t>({budget, kMaxUnmappedPage, std::max<uint64_t>(0x10000, stream * 64)}));
    size_t produced = 0;
    bool clean = false;
    // Tries at most eight lengths, longest first. With filler at 1008 these are 1008 down to 1001,
    // so a stream of 1003 bytes is reached on the sixth try if no longer one decodes cleanly. Cut
    // pages skip the loop, as their stream has no proper end.
    for (uint64_t length = stream; !cut && !clean && length + 8 > stream && length > 0; --length)
        clean = dwgDecompress2007(plain.data(), length, out.data(), out.size(), &produced);
    // With no clean length, or for a cut page, the whole stream is unpacked once more and
    // `produced` tells how much of the output to keep.
    if (!clean)
        dwgDecompress2007(plain.data(), stream, out.data(), out.size(), &produced);
    out.resize(produced);
    // The output was allocated for the largest plausible page, and the caller holds many of these
    // vectors at once, so the unused capacity is given back.
    out.shrink_to_fit();
    return out;
}

// The sections put together from the pages alone, when the sections map is lost (the 2007 format
// writes it last, so a file cut short has lost it): the header variables and classes by their start
// markers, the objects from every other packed page, the one that starts the objects section first.
// The records are then found by searching the objects (the object map is among what is lost).
void sectionsFromPages2007(const uint8_t* file, size_t size, const std::vector<TPage2007>& pages,
                           DwgFileSections& out, std::vector<std::string>& repairs) {
    std::vector<std::vector<uint8_t>> objectPages;
    size_t cutPages = 0, plainPages = 0;
    // What the pages may unpack to in all: damaged bytes must not make the search take gigabytes.
    uint64_t budget = std::min<uint64_t>(kMaxSection, std::max<uint64_t>(16u << 20, uint64_t(size) * 32));
    for (const TPage2007& page : pages) {
        if (budget == 0) {
            repairs.push_back("the pages from the one at " + hex(page.at) +
                              " on would unpack to more than a drawing holds; they are stepped over");
            break;
        }
        bool cut = false;
        std::vector<uint8_t> data = unpackUnmapped2007(file, size, page, budget, cut);
        // Only bytes actually produced are charged. The budget is 32 times the file size, but at
        // least 16 MiB and at most 1 GiB: a 100 KiB file gets 16 MiB, a 1 MiB file 32 MiB.
        budget -= std::min<uint64_t>(budget, data.size());
        cutPages += cut;
        if (data.size() < 16) {
            // Empty data from an uncut page means that no filler was found, so the page is counted
            // as a plain one. Data of 1 to 15 bytes is too short for the marker comparisons and is
            // skipped uncounted.
            plainPages += !cut && data.empty();
            continue;
        }
        // The first page that begins with the marker supplies the header variables. A later one
        // with the same marker falls through and joins the object pages, where the record search
        // steps over what is not a record.
        if (std::memcmp(data.data(), kDwgVariablesStart, 16) == 0 && !out.header.present()) {
            np::PageBuffer content(data.size());
            std::memcpy(content.data(), data.data(), data.size());
            assignOwned(out.header, std::move(content), data.size());
        } else if (std::memcmp(data.data(), kDwgClassesStart, 16) == 0 && !out.classes.present()) {
            np::PageBuffer content(data.size());
            std::memcpy(content.data(), data.data(), data.size());
            assignOwned(out.classes, std::move(content), data.size());
        } else if (rl(data.data()) == 0x0DCA) {
            // The page with the leading word goes to the front wherever it lies in the file; the
            // others keep file order. A record that runs over a page border is whole only if its
            // two pages end up next to each other.
            objectPages.insert(objectPages.begin(), std::move(data));
        } else {
            objectPages.push_back(std::move(data));
        }
    }
    if (cutPages)
        repairs.push_back(std::to_string(cutPages) +
                          " pages are cut off by the end of the file; what they begin with is kept");
    repairs.push_back("the sections map is lost: " + std::to_string(objectPages.size()) +
                      " packed pages are searched for objects (" + std::to_string(plainPages) +
                      " unpacked pages stepped over)");
    if (!out.header.present())
        repairs.push_back("section AcDb:Header is lost: none of its pages is left");
    if (!out.classes.present())
        repairs.push_back("section AcDb:Classes is lost: none of its pages is left");
    size_t total = 0;
    for (const std::vector<uint8_t>& data : objectPages)
        total += data.size();
    // Leaves the objects section absent, which the caller turns into an error. It also guarantees
    // that front() below has a page to look at.
    if (total == 0)
        return;
    // The objects section starts with its leading word; without the page that holds it, one stands in.
    const bool led = rl(objectPages.front().data()) == 0x0DCA;
    np::PageBuffer content(total + (led ? 0 : 4));
    if (content.empty())
        throw std::bad_alloc();
    size_t at = 0;
    if (!led) {
        const uint8_t lead[4] = {0xCA, 0x0D, 0, 0};
        std::memcpy(content.data(), lead, 4);
        at = 4;
    }
    for (const std::vector<uint8_t>& data : objectPages) {
        std::memcpy(content.data() + at, data.data(), data.size());
        at += data.size();
    }
    assignOwned(out.objects, std::move(content), at);
    out.sectionNames = {"AcDb:Header", "AcDb:Classes", "AcDb:AcDbObjects"};
}

// Follows a chain: the header gives the pages map, which gives page positions, which lead to the
// sections map, which lists the pages of each section. Each of the first links has a copy to try,
// and a lost sections map leads to sectionsFromPages2007. Only the header and the pages map cannot
// be replaced.
DwgError recoverR2007(const uint8_t* file, size_t size, DwgFileSections& out, std::vector<std::string>& repairs) {
    if (size < 0x480)
        return fail(DwgStatus::Truncated, "file header is incomplete");
    if (rl(file + 0x18) & 0x01)
        return fail(DwgStatus::Encrypted, "the drawing is protected by a password");
    // The header block is repeated at the end of the file; the copy stands in for a damaged first one.
    std::vector<uint8_t> hdr(0x110, 0);
    auto header = [&](const uint8_t* at) {
        // Three codewords give 717 bytes: a 32-byte prefix and up to 685 bytes of header. A length
        // that is zero or negative marks a header stored unpacked, which is copied as it is.
        std::vector<uint8_t> block = dwgDeinterleave(at, 3, 239);
        const int32_t compLen = static_cast<int32_t>(rl(block.data() + 24));
        if (compLen > 0)
            return size_t(compLen) <= block.size() - 32 && dwgDecompress2007(block.data() + 32, compLen, hdr);
        std::memcpy(hdr.data(), block.data() + 32, hdr.size());
        return true;
    };
    // The copy is tried only in files of at least 0x880 bytes, where the last 0x400 bytes cannot
    // overlap the first header block.
    if (!header(file + 0x80) && !(size >= 0x480 + 0x400 && header(file + size - 0x400)))
        return fail(DwgStatus::Damaged, "the file header does not unpack");
    // The header is read as 8-byte words by index; its 0x110 bytes hold indexes 0 to 33.
    auto field = [&](int i) { return rll(hdr.data() + 8 * i); };
    std::vector<uint8_t> pagesMap, sectionsMap;
    // The pages map has a copy of its own, which stands in for a damaged first one.
    if (!systemPage2007(file, size, 0x480 + field(7), field(10), field(11), field(3), pagesMap, repairs,
                        "pages map") &&
        !systemPage2007(file, size, 0x480 + field(5), field(10), field(11), field(3), pagesMap, repairs,
                        "copy of the pages map"))
        return fail(DwgStatus::Truncated, "the pages map is lost");
    std::map<int64_t, uint64_t> pages;
    std::vector<TPage2007> dataPages;  // in file order, the system pages left out
    // Positions are running sums, as in the 2004 page map, but start at 0x480: pages of 0x400 and
    // 0x300 bytes put the third one at 0xB80. Entries with negative ids get no position but still
    // count.
    uint64_t address = 0x480;
    for (size_t p = 0; p + 16 <= pagesMap.size() && address < (1ull << 40); p += 16) {
        const int64_t id = static_cast<int64_t>(rll(pagesMap.data() + p + 8));
        const uint64_t pageSize = rll(pagesMap.data() + p);
        if (id >= 0)
            pages[id] = address;
        // The pages of the two maps and their copies are kept out of dataPages;
        // sectionsFromPages2007 would otherwise unpack them as candidates for objects.
        const bool system = id == static_cast<int64_t>(field(6)) || id == static_cast<int64_t>(field(8)) ||
                            id == static_cast<int64_t>(field(23)) || id == static_cast<int64_t>(field(24));
        if (id >= 0 && !system && pageSize <= kMaxSection)
            dataPages.push_back(TPage2007{id, address, pageSize});
        address += pageSize;
    }
    auto found = pages.find(static_cast<int64_t>(field(24)));
    if (found == pages.end() ||
        !systemPage2007(file, size, found->second, field(22), field(25), field(27), sectionsMap, repairs,
                        "sections map")) {
        auto copy = pages.find(static_cast<int64_t>(field(23)));
        if (copy == pages.end() ||
            !systemPage2007(file, size, copy->second, field(22), field(25), field(27), sectionsMap, repairs,
                            "copy of the sections map")) {
            sectionsFromPages2007(file, size, dataPages, out, repairs);
            if (!out.objects.present())
                return fail(DwgStatus::Damaged, "the sections map is lost and no page of objects is left");
            // The sections are already filled from the pages, so the walk over the sections map
            // below is left out.
            return {};
        }
    }
    // p never passes the end of the map, because the name length and the page count are checked
    // against what is left before p moves. That keeps size() - p from wrapping.
    for (size_t p = 0; sectionsMap.size() - p >= 64;) {
        const uint8_t* d = sectionsMap.data() + p;
        const uint64_t dataSize = rll(d);
        const bool encrypted = rll(d + 16) == 1;
        const uint64_t nameLength = rll(d + 32), encoding = rll(d + 48), pageCount = rll(d + 56);
        p += 64;
        if (nameLength > sectionsMap.size() - p) {
            repairs.push_back("the sections map is cut off");
            break;
        }
        std::string name;
        // The length counts bytes of two-byte characters, so "AcDb:Header" with its closing zero
        // takes 24. Characters outside ASCII become '?', which cannot turn a name into one of the
        // plain ASCII names compared below.
        for (uint64_t i = 0; i + 1 < nameLength; i += 2) {
            const char16_t u = static_cast<char16_t>(sectionsMap[p + i] | (sectionsMap[p + i + 1] << 8));
            if (u == 0)
                break;
            name.push_back(u < 0x80 ? static_cast<char>(u) : '?');
        }
        p += nameLength;
        // Dividing what is left by 56 avoids the product pageCount * 56, which a damaged 64-bit
        // count could wrap.
        if (pageCount > (sectionsMap.size() - p) / 56) {
            repairs.push_back("the sections map entry of " + name + " is cut off");
            break;
        }
        const uint8_t* list = sectionsMap.data() + p;
        p += pageCount * 56;
        // Entries without a name are skipped only after p has moved past their page list, so the
        // next entry is read from the right place.
        if (name.empty())
            continue;
        out.sectionNames.push_back(name);
        DwgSection* target = nullptr;
        for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 7u})
            if (name == nameOfType(type))
                target = sectionOfType(out, type);
        if (!target)
            continue;
        if (encrypted)
            return fail(DwgStatus::Encrypted, "section " + name + " is encrypted");
        if (dataSize > kMaxSection || dataSize > uint64_t(size) * 256 + 256) {
            repairs.push_back("section " + name + " claims an implausible size");
            continue;
        }
        np::PageBuffer content(dataSize);
        if (dataSize && content.empty())
            throw std::bad_alloc();
        size_t lost = 0;
        for (uint64_t i = 0; i < pageCount; ++i) {
            const uint8_t* e = list + 56 * i;
            const uint64_t start = rll(e), uncomp = rll(e + 24), comp = rll(e + 32);
            auto loc = pages.find(static_cast<int64_t>(rll(e + 16)));
            const std::string what = "page " + std::to_string(rll(e + 16)) + " of " + name;
            // A start at or past the section's end is refused here, because dataSize - start is
            // computed for the copy below and would wrap.
            if (loc == pages.end() || uncomp > kMaxSection || comp > kMaxSection || start >= dataSize) {
                repairs.push_back(what + " is not where the maps place it");
                ++lost;
                continue;
            }
            const uint64_t at = loc->second;
            std::vector<uint8_t> buf(uncomp, 0);
            if (encoding == 4) {
                // Data pages carry 251 data bytes per codeword and are not repeated: a packed size
                // of 1000 needs 4 codewords and 1020 bytes in the file.
                const uint64_t codewords = (((comp + 7) & ~7ull) + 250) / 251;
                if (at > size || size - at < codewords * 255) {
                    repairs.push_back(what + " lies past the end of the file");
                    ++lost;
                    continue;
                }
                std::vector<uint8_t> plain = dwgDeinterleave(file + at, codewords, 251);
                if (comp < uncomp) {
                    // A page that breaks off while unpacking is reported but not counted as lost;
                    // the buffer, zeroed beforehand, is still copied into the section.
                    if (!dwgDecompress2007(plain.data(), comp, buf))
                        repairs.push_back(what + " does not unpack to the end; what it gave is kept");
                } else {
                    std::memcpy(buf.data(), plain.data(), std::min<size_t>(uncomp, plain.size()));
                }
            } else {
                if (at > size || size - at < uncomp) {
                    repairs.push_back(what + " lies past the end of the file");
                    ++lost;
                    continue;
                }
                std::memcpy(buf.data(), file + at, uncomp);
            }
            // The last page may unpack past the section's end: with dataSize 0x12000, start
            // 0x10000 and 0x8000 unpacked bytes, only 0x2000 are copied.
            std::memcpy(content.data() + start, buf.data(), std::min<uint64_t>(uncomp, dataSize - start));
        }
        if (lost)
            repairs.push_back("section " + name + " lost " + std::to_string(lost) + " of its pages");
        assignOwned(*target, std::move(content), dataSize);
    }
    if (!out.objects.present())
        return fail(DwgStatus::Damaged, "no page of the objects section is left");
    return {};
}

}  // namespace

// Notes are appended to `repairs`, which is not cleared, while `out` is reset first. For versions
// up to R2000 the sections point into `file`, so the caller must keep it alive as long as `out` is
// used. A failed allocation leaves as std::bad_alloc, not as a DwgError.
DwgError recoverDwgFileSections(const uint8_t* file, size_t size, DwgFileSections& out,
                                std::vector<std::string>& repairs) {
    out = DwgFileSections{};
    // 0x15 bytes cover all that is read before the version is known, the last being the two-byte
    // code page at 0x13.
    if (size < 0x15 || std::memcmp(file, "AC", 2) != 0)
        return fail(DwgStatus::NotDwg, "the file does not start with a DWG version");
    std::string_view tag(reinterpret_cast<const char*>(file), 6);
    if (!dwgVersionFromTag(tag, out.version))
        return fail(DwgStatus::UnsupportedVersion, "DWG version " + std::string(tag) + " is not supported");
    out.maintenanceRelease = file[0x0B];
    out.codePage = rs(file + 0x13);
    // Relies on DwgVersion values ascending with the releases. R2007 has to be singled out before
    // the final return, which takes every other version after R2000.
    if (out.version <= DwgVersion::R2000)
        return recoverR13(file, size, out, repairs);
    if (out.version == DwgVersion::R2007)
        return recoverR2007(file, size, out, repairs);
    return recoverR2004(file, size, out, repairs);
}

}  // namespace kit::dwg
