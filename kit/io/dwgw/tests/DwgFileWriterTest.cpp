// The R2000 file container: object map, classes and the whole file read back by our reader.
#include "kit/io/dwgw/DwgFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <variant>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgDecompressor.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/DwgSentinels.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwgw/DwgHeaderWriter.h"
#include "kit/io/dwgw/DwgObjectWriter.h"
#include "kit/io/dwgw/DwgReedSolomon.h"

namespace kit::dwg {
namespace {

// Registers the database classes once, before the first test of the program runs. The tests below
// that create an OdDbDatabase or read one from a drawing rely on it and do no setup of their own.
class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
// The constant exists for its initializer: it runs before main, so the environment is known by the
// time RUN_ALL_TESTS starts. GoogleTest takes ownership of the pointer, so nothing here may delete
// it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

TEST(DwgFileWriter, ObjectMapPagesReadBack) {
    // Large handle and offset jumps, backwards offsets and enough entries for several pages.
    std::vector<DwgObjectLocation> entries;
    // Handles climb by about 0x100000 for six steps and then fall back: i = 6 gives 0x600022, i =
    // 7 gives 0x25. They stay unique because i * 3 reaches at most 4497, below one jump. Offsets
    // alternate between a falling high series and a rising low one: i = 1 gives 899960, i = 2
    // gives 1134.
    for (uint64_t i = 0; i < 1500; ++i)
        entries.push_back({0x10 + i * 3 + (i % 7) * 0x100000, (i % 2 ? 900000 - i * 40 : 100 + i * 517)});
    // A handle wider than 32 bits, paired with a tiny offset, so both differences are extreme in
    // the same entry.
    entries.push_back({0x7FFFFFFFFFull, 5});
    std::vector<uint8_t> map = dwgWriteObjectMap(entries);
    ASSERT_GE(map.size(), 4u);
    // The map closes with an empty page. Its big-endian size is 2, which counts just the size
    // field itself, and the two bytes after it lie outside that count.
    EXPECT_EQ(std::vector<uint8_t>(map.end() - 4, map.end()), (std::vector<uint8_t>{0x00, 0x02, 0x01, 0xD0}));
    size_t pages = 0;
    // Each step adds two to the size because a page's last two bytes are not in its own count. The
    // closing page is counted as well, so more than three pages means at least three that hold
    // entries.
    for (size_t at = 0; at + 2 <= map.size(); ++pages) {
        size_t size = (size_t(map[at]) << 8) | map[at + 1];
        EXPECT_LE(size, 2032u);
        at += size + 2;
    }
    EXPECT_GT(pages, 3u);

    DwgFileSections sections;
    // The sections hold a bare pointer, so the map vector must outlive the read.
    sections.handles.data = map.data();
    sections.handles.size = map.size();
    std::vector<DwgObjectLocation> back;
    DwgError e = readDwgObjectMap(sections, back);
    ASSERT_TRUE(e.ok()) << e.message;
    // The entries went in out of handle order, while the list read back is expected in ascending
    // order. Unique handles make the sorted order unambiguous, so the two lists can be compared
    // index by index.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.handle < b.handle; });
    ASSERT_EQ(back.size(), entries.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].handle, entries[i].handle) << i;
        EXPECT_EQ(back[i].offset, entries[i].offset) << i;
    }
}

TEST(DwgFileWriter, ClassesReadBack) {
    std::vector<DwgClass> classes(2);
    // The two classes differ in every field, so a value taken from the wrong class shows up. The
    // accented letter in the second application name lies outside ASCII and comes back equal only
    // if writer and reader agree on the text encoding of each release.
    classes[0] = {
        500,   0x481, L"ObjectDBX Classes", L"AcDbDictionaryWithDefault", L"ACDBDICTIONARYWDFLT", false,
        false, 3};
    classes[1] = {501, 0x0, L"Caf\u00e9 App", L"AcDbWipeout", L"WIPEOUT", true, true, 7};
    for (DwgVersion version : {DwgVersion::R2000, DwgVersion::R2004, DwgVersion::R2010, DwgVersion::R2018}) {
        SCOPED_TRACE(dwgVersionTag(version));
        std::vector<uint8_t> bytes = dwgWriteClasses(classes, 30, version);
        DwgFileSections sections;
        sections.version = version;
        sections.classes.data = bytes.data();
        sections.classes.size = bytes.size();
        std::vector<DwgClass> back;
        DwgError e = readDwgClasses(sections, back);
        ASSERT_TRUE(e.ok()) << e.message;
        ASSERT_EQ(back.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back[i].number, classes[i].number);
            EXPECT_EQ(back[i].proxyFlags, classes[i].proxyFlags);
            EXPECT_EQ(back[i].appName, classes[i].appName);
            EXPECT_EQ(back[i].cppName, classes[i].cppName);
            EXPECT_EQ(back[i].dxfName, classes[i].dxfName);
            EXPECT_EQ(back[i].wasProxy, classes[i].wasProxy);
            EXPECT_EQ(back[i].isEntity, classes[i].isEntity);
            // For R2000 the count is not compared: whatever the reader leaves in instanceCount is
            // accepted there.
            if (version >= DwgVersion::R2004) {
                EXPECT_EQ(back[i].instanceCount, classes[i].instanceCount);
            }
        }
    }
}

// Reads two bytes, low byte first, at any alignment. Like rl and rll below it checks no bounds, so
// callers have to know that the bytes exist.
uint16_t rs(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 would not
// fit a signed int. The bytes 3B 0E 63 41 give 0x41630E3B.
uint32_t rl(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// What our reader does not check of a paged file, checked here from the bytes: the header block's
// copy at the end, the page map's sizes against the file, every data page's header checksum and
// size, and the system pages' checksums.
TEST(DwgFileWriter, PagedFileStructure) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    DwgFileParts parts;
    parts.codePage = 30;
    parts.classes.push_back({500, 0, L"A", L"AcDbX", L"X", false, false, 1});
    // Enough records for several object pages, with data that compresses poorly.
    uint32_t seed = 7;
    // 3999 records of 20 bytes, 79980 bytes in total. The generator wraps modulo 2^32 from a fixed
    // seed, so each run builds the same data. The bytes come from bits 16 to 23 because the lowest
    // bits of such a generator repeat after a short cycle.
    for (uint64_t h = 1; h < 4000; ++h) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 20; ++i) {
            seed = seed * 1103515245 + 12345;
            bytes.push_back(uint8_t(seed >> 16));
        }
        parts.addObject(h, bytes);
    }
    // The objects and classes are shared by the four passes. The version and the header variables
    // are set anew in each one, because the variables are encoded for a given release.
    for (DwgVersion version : {DwgVersion::R2004, DwgVersion::R2010, DwgVersion::R2013, DwgVersion::R2018}) {
        SCOPED_TRACE(dwgVersionTag(version));
        parts.version = version;
        parts.headerVars = dwgWriteHeaderVars(db.get(), parts.codePage, version);
        const std::vector<uint8_t> file = dwgWriteFile2004(parts);
        // Guarantees that the fixed-position reads below, up to 0x80 + 0x6C from the front and
        // 0x6C from the end, stay inside the file.
        ASSERT_GT(file.size(), 0x100u + 0x6Cu);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), dwgVersionTag(version));
        // The file ends with the copy of the encrypted header block.
        EXPECT_TRUE(std::equal(file.end() - 0x6C, file.end(), file.begin() + 0x80));

        // The block is XORed with the bytes of a generator that starts at 1, so running the same
        // sequence again restores the clear bytes. The first step gives 0x29E2C0, so the first
        // byte is XORed with 0x29. The state must restart at 1 for each file.
        uint8_t hdr[0x6C];
        uint32_t s = 1;
        for (size_t i = 0; i < sizeof hdr; ++i) {
            s = s * 0x343FD + 0x269EC3;
            hdr[i] = file[0x80 + i] ^ uint8_t(s >> 16);
        }
        EXPECT_EQ(rl(hdr + 0x34), file.size() - 0x6C);  // where the copy is
        // Page positions in the header are stored relative to 0x100, where the first page begins,
        // so 0x100 is added to get a file offset.
        const uint64_t pageMapAt = rl(hdr + 0x54) + 0x100ull;
        ASSERT_LT(pageMapAt + 20, file.size());
        const uint8_t* pm = file.data() + pageMapAt;
        ASSERT_EQ(rl(pm), 0x41630E3Bu);
        // As used here, a system page has a 20-byte header with the type at 0, the unpacked size
        // at 4, the stored size at 8 and the checksum at 16, followed by the packed data. The
        // vector is sized first because its size is the one thing that tells the decompressor how
        // much to produce.
        std::vector<uint8_t> map(rl(pm + 4));
        ASSERT_TRUE(dwgDecompress2004(pm + 20, rl(pm + 8), map));
        // The checksum covers its own header with the checksum field set to zero, so the field is
        // cleared in a copy. The header is summed first and that result seeds the sum over the
        // packed data.
        uint8_t sys[20];
        std::memcpy(sys, pm, 20);
        std::memset(sys + 16, 0, 4);
        EXPECT_EQ(dwgPageChecksum(dwgPageChecksum(0, sys, 20), pm + 20, rl(pm + 8)), rl(pm + 16));

        // The page map stores an id and a size per page but no position. Positions follow from
        // adding the sizes up from 0x100: if the first page takes 0x400 bytes, the second starts
        // at 0x500. One wrong size therefore shifts each later page.
        uint64_t at = 0x100;
        size_t dataPages = 0;
        for (size_t p = 0; p + 8 <= map.size(); p += 8) {
            const uint32_t id = rl(map.data() + p), size = rl(map.data() + p + 4);
            EXPECT_EQ(size % 0x20, 0u) << id;
            ASSERT_LE(at + size, file.size()) << id;
            // The mask depends on where the page lies, and the same word covers the eight header
            // words. At 0x100 it is 0x4164526B. A page moved without masking its header again no
            // longer decodes to the data page type.
            const uint32_t mask = 0x4164536B ^ uint32_t(at);
            uint8_t ph[32];
            for (int w = 0; w < 8; ++w) {
                const uint32_t v = rl(file.data() + at + 4 * w) ^ mask;
                for (int b = 0; b < 4; ++b)
                    ph[4 * w + b] = uint8_t(v >> (8 * b));
            }
            // The unmasked first word decides the kind of page. If it is not the data page type,
            // the page is taken for a system page and its type is read again from the raw bytes.
            if (rl(ph) == 0x4163043B) {
                ++dataPages;
                EXPECT_EQ(rl(ph + 12), size) << id;
                // The order is the reverse of a system page: the packed data is summed first, and
                // that sum seeds the one over the header. The data sum at 28 stays in place while
                // the header is summed.
                const uint32_t dataSum = dwgPageChecksum(0, file.data() + at + 32, rl(ph + 8));
                EXPECT_EQ(rl(ph + 28), dataSum) << id;
                // The stored value has to be picked up before the next line clears it, as the
                // header sum is taken with this field at zero.
                const uint32_t stored = rl(ph + 24);
                std::memset(ph + 24, 0, 4);
                EXPECT_EQ(dwgPageChecksum(dataSum, ph, 32), stored) << id;
            } else {
                // The section map and the page map: clear headers.
                const uint32_t type = rl(file.data() + at);
                EXPECT_TRUE(type == 0x4163003Bu || type == 0x41630E3Bu) << id;
            }
            at += size;
        }
        EXPECT_EQ(at, rl(hdr + 0x2C) + 0x100ull);  // the last page's end
        EXPECT_GT(dataPages, 12u);                 // the object area alone takes several pages
        // The header's page count includes the section map and the page map, which dataPages
        // leaves out: 13 data pages would be recorded as 15.
        EXPECT_EQ(rl(hdr + 0x40), dataPages + 2);

        // The reader comes last, so that a fault in the layout is first reported by the more
        // precise checks above.
        DwgFile back;
        DwgError e = back.read(file.data(), file.size());
        ASSERT_TRUE(e.ok()) << e.message;
        EXPECT_EQ(back.objectMap().size(), parts.objects.size());
    }
}

// A paged file whose system page claims to unpack to nearly 1 GiB, its checksum made valid again:
// the reader refuses it at once instead of allocating and walking what was claimed.
TEST(DwgFileReader, ClaimedSizesBeyondTheStoredBytesAreRefusedAtOnce) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    DwgFileParts parts;
    parts.codePage = 30;
    parts.version = DwgVersion::R2004;
    parts.headerVars = dwgWriteHeaderVars(db.get(), parts.codePage, parts.version);
    const std::vector<uint8_t> good = dwgWriteFile2004(parts);
    uint8_t hdr[0x6C];
    // The same keystream as in PagedFileStructure, needed here to find the page map and the id of
    // the section map.
    uint32_t s = 1;
    for (size_t i = 0; i < sizeof hdr; ++i) {
        s = s * 0x343FD + 0x269EC3;
        hdr[i] = good[0x80 + i] ^ uint8_t(s >> 16);
    }
    const uint64_t pageMapAt = rl(hdr + 0x54) + 0x100ull;
    // The section map is the page of the id the header names, found by walking the page map.
    std::vector<uint8_t> map(rl(good.data() + pageMapAt + 4));
    ASSERT_TRUE(dwgDecompress2004(good.data() + pageMapAt + 20, rl(good.data() + pageMapAt + 8), map));
    uint64_t sectionMapAt = 0;
    // The position is advanced after the comparison, so it is still the start of the page under
    // test when the id matches. Zero can stand for "not found" because no page starts before
    // 0x100.
    for (uint64_t p = 0, at = 0x100; p + 8 <= map.size(); p += 8) {
        if (rl(map.data() + p) == rl(hdr + 0x5C))
            sectionMapAt = at;
        at += rl(map.data() + p + 4);
    }
    ASSERT_NE(sectionMapAt, 0u);
    // Returns a changed copy and leaves the good file as it is. The new unpacked size is written
    // before the header is copied for summing, so the checksum covers it. The stored size at 8 is
    // unchanged, which keeps the summed range right. Without the new checksum, a refusal could
    // come from the checksum instead of the claimed size.
    auto claim = [&](uint64_t pageAt, uint32_t unpacked) {
        std::vector<uint8_t> file = good;
        uint8_t* page = file.data() + pageAt;
        for (int b = 0; b < 4; ++b)
            page[4 + b] = uint8_t(unpacked >> (8 * b));
        uint8_t head[20];
        std::memcpy(head, page, 20);
        std::memset(head + 16, 0, 4);
        const uint32_t sum = dwgPageChecksum(dwgPageChecksum(0, head, 20), page + 20, rl(page + 8));
        for (int b = 0; b < 4; ++b)
            page[16 + b] = uint8_t(sum >> (8 * b));
        return file;
    };
    // 0x3FFFFF00 is 256 bytes short of 1 GiB. Both system pages are tried because each carries its
    // own unpacked size.
    for (uint64_t pageAt : {pageMapAt, sectionMapAt}) {
        SCOPED_TRACE(pageAt == pageMapAt ? "page map" : "section map");
        const std::vector<uint8_t> file = claim(pageAt, 0x3FFFFF00u);
        DwgFileSections sections;
        const DwgError e = readDwgFileSections(file.data(), file.size(), sections);
        EXPECT_EQ(e.status, DwgStatus::Damaged) << e.message;
        // Damaged alone could come from another check, so the message is tested too, to show that
        // the claimed size caused the refusal.
        EXPECT_NE(e.message.find("claims more than"), std::string::npos) << e.message;
    }
    // The same edit with the real size keeps the file readable: the checksum rewrite is sound.
    DwgFileSections sections;
    const std::vector<uint8_t> same = claim(pageMapAt, rl(good.data() + pageMapAt + 4));
    EXPECT_TRUE(readDwgFileSections(same.data(), same.size(), sections).ok());
}

// Replaces the contents of out. False means that the file could not be opened; an empty file gives
// true and an empty vector. Binary mode keeps the bytes free of newline translation.
bool loadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The VX control, which the database keeps only as a proxy, found by its type.
DwgHeaderExtras extrasOf(const DwgFile& file) {
    DwgHeaderExtras extras;
    for (const DwgObjectLocation& loc : file.objectMap()) {
        DwgObjectRecord r;
        // Records that cannot be opened are passed over. If several have this type the last one
        // wins, and if none has it the extras keep their default.
        if (file.openRecord(loc, r).ok() && r.type() == DwgType::kVxControl)
            extras.vxControl = loc.handle;
    }
    return extras;
}

// A null id becomes 0, so two null ids from different databases compare as equal.
uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// Field values of two databases: ids are equal when their handles are.
bool sameValue(const OdDbFieldValue& a, const OdDbFieldValue& b) {
    // An id belongs to its own database, so ids are compared by handle. If one side holds an id
    // and the other something else, the variant comparison below decides, and it is false for
    // different alternatives.
    auto ia = std::get_if<OdDbObjectId>(&a);
    auto ib = std::get_if<OdDbObjectId>(&b);
    if (ia && ib)
        return handleOf(*ia) == handleOf(*ib);
    return a == b;
}

// Rewrites an R2000 drawing from the database: header variables and every record made by our writers
// (a record they refuse fails the test); the source file gives the object types and classes.
std::vector<uint8_t> rewrite(const DwgFile& file, OdDbDatabase* db) {
    DwgR2000Parts parts;
    parts.codePage = file.sections().codePage;
    parts.headerVars = dwgWriteHeaderVarsR2000(db, parts.codePage, extrasOf(file));
    // The measurement is passed separately because it is not among the variables in the header
    // section.
    parts.measurement = int(file.header().getInt("MEASUREMENT"));
    parts.classes = file.classes();
    DwgObjectWriter writer(DwgVersion::R2000, parts.codePage);
    for (const DwgObjectLocation& loc : file.objectMap()) {
        DwgObjectRecord source;
        // A source record that cannot be opened is left out of the new file. The caller notices,
        // since it compares the sizes of the two object maps.
        if (!file.openRecord(loc, source).ok())
            continue;
        std::vector<uint8_t> rec;
        // The lookup by handle works because the database was loaded from this same file with its
        // handles kept. If there is no such object, written stays false and the check below fails.
        OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(loc.handle)).openObject();
        bool written = false;
        if (!obj.isNull()) {
            std::string error;
            // The links are declared outside the search because withLinks points at them until the
            // record is written.
            DwgEntityLinks links;
            const DwgEntityLinks* withLinks = nullptr;
            // The neighbours come from the entity's place in its block. With handles 0x20, 0x21,
            // 0x22 the middle one gets 0x20 and 0x22, and the first gets 0 and 0x21. An entity
            // whose owner is not a block, or which is not in the block's list, is written with a
            // null links pointer.
            if (OdDbEntity::cast(obj.get()).get()) {
                OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(obj->ownerId().openObject().get());
                if (!block.isNull()) {
                    const OdDbObjectIdArray& ids = block->entityIds();
                    for (size_t i = 0; i < ids.size(); ++i) {
                        if (ids[i] == obj->objectId()) {
                            links.prev = i > 0 ? handleOf(ids[i - 1]) : 0;
                            links.next = i + 1 < ids.size() ? handleOf(ids[i + 1]) : 0;
                            withLinks = &links;
                        }
                    }
                }
            }
            written = writer.write(obj.get(), source.type(), rec, error, withLinks);
        }
        // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that returns a
        // value, and this way one run names each refused record.
        EXPECT_TRUE(written) << source.typeName() << " " << loc.handle;
        parts.addObject(loc.handle, rec);
    }
    return dwgWriteFileR2000(parts);
}

// Turns a header value into text for comparing and for failure messages. Doubles are printed with
// six decimals, so 1.0 and 1.00000001 count as equal, while the integer 1 and the double 1.0 do
// not ("1" against "1.000000"). Alternatives not named here fall to the last branch, so they must
// convert through dwgToCmColor.
std::string describe(const DwgHeaderValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>)
                return std::to_string(x);
            else if constexpr (std::is_same_v<T, DwgPoint2>)
                return std::to_string(x.x) + "," + std::to_string(x.y);
            else if constexpr (std::is_same_v<T, DwgPoint3>)
                return std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z);
            else if constexpr (std::is_same_v<T, std::wstring>)
                return std::string(x.begin(), x.end());
            else if constexpr (std::is_same_v<T, DwgHandleValue>)
                return "h" + std::to_string(x.handle);
            else
                return "aci" + std::to_string(dwgToCmColor(x).colorIndex());
        },
        v);
}

// The low word comes first. The high word is widened before the shift, as shifting a 32-bit value
// by 32 is undefined.
uint64_t rll(const uint8_t* p) {
    return rl(p) | (uint64_t(rl(p + 4)) << 32);
}

// Whether every 255-byte codeword of an interleaved system-coded block has the right parity.
bool systemParityHolds(const uint8_t* block, size_t codewords) {
    // A codeword is 239 data bytes followed by 16 parity bytes. Deinterleaving with 255 keeps both
    // parts and puts the codewords one after another: the second has its data at 255 to 493 and
    // its parity at 494 to 509.
    const std::vector<uint8_t> words = dwgDeinterleave(block, codewords, 255);
    for (size_t i = 0; i < codewords; ++i) {
        uint8_t parity[16];
        dwgRsParity239(words.data() + i * 255, parity);
        if (!std::equal(parity, parity + 16, words.begin() + std::ptrdiff_t(i * 255 + 239)))
            return false;
    }
    return true;
}

// The 2007 layout from the bytes: the coded header block (parity, fields) and its closing copy, the
// pages map (parity, sizes adding up to the file), then the whole file through our reader.
TEST(DwgFileWriter, File2007Structure) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    DwgFileParts parts;
    parts.version = DwgVersion::R2007;
    parts.codePage = 30;
    parts.headerVars = dwgWriteHeaderVars(db.get(), parts.codePage, parts.version);
    for (uint64_t h = 1; h < 6000; ++h)
        parts.addObject(h, std::vector<uint8_t>(24, uint8_t(h)));
    const std::vector<uint8_t> file = dwgWriteFile2007(parts);
    // 0x880 is the coded header block, which ends at 0x480, plus its closing copy of 0x400 bytes.
    ASSERT_GT(file.size(), 0x880u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "AC1021");
    EXPECT_TRUE(std::equal(file.end() - 0x400, file.end(), file.begin() + 0x80));
    EXPECT_TRUE(systemParityHolds(file.data() + 0x80, 3));

    // With 239 instead of 255 the parity is dropped and just the data bytes are joined, 717 from
    // three codewords. The packed header starts at 32 with its length at 24, and unpacks to 0x110
    // bytes, or 34 fields of 8 bytes.
    const std::vector<uint8_t> block = dwgDeinterleave(file.data() + 0x80, 3, 239);
    std::vector<uint8_t> header(0x110);
    ASSERT_TRUE(dwgDecompress2007(block.data() + 32, rl(block.data() + 24), header));
    auto field = [&](int i) { return rll(header.data() + 8 * i); };
    EXPECT_EQ(field(1), file.size());
    EXPECT_EQ(field(9) + 0x480, file.size() - 0x400);  // where the copy is
    // Page positions in this layout count from 0x480, the end of the coded header block.
    const uint64_t pagesAt = 0x480 + field(7);
    const uint64_t stored = field(10), mapSize = field(11);
    // The stored size is rounded up to a multiple of 8, multiplied by field 3, and split into
    // blocks of 239 data bytes, rounding up. A stored size of 100 with a factor of 4 gives 104 * 4
    // = 416 bytes, hence 2 codewords.
    const size_t codewords = (((stored + 7) & ~uint64_t(7)) * field(3) + 238) / 239;
    ASSERT_LE(pagesAt + codewords * 255, file.size());
    EXPECT_TRUE(systemParityHolds(file.data() + pagesAt, codewords));
    std::vector<uint8_t> map = dwgDeinterleave(file.data() + pagesAt, codewords, 239);
    // A stored size below the full size marks a compressed map. Otherwise the deinterleaved bytes
    // are already the map.
    if (stored < mapSize) {
        std::vector<uint8_t> expanded(mapSize);
        ASSERT_TRUE(dwgDecompress2007(map.data(), stored, expanded));
        map = expanded;
    }
    // Map entries take 16 bytes and begin with the page size. The sizes added to 0x480 must land
    // exactly on the closing copy, so a gap or an uncounted page fails the test.
    uint64_t end = 0x480;
    size_t pages = 0;
    for (size_t p = 0; p + 16 <= mapSize; p += 16, ++pages)
        end += rll(map.data() + p);
    EXPECT_EQ(pages, field(12));
    EXPECT_EQ(end, file.size() - 0x400);

    DwgFile back;
    DwgError e = back.read(file.data(), file.size());
    ASSERT_TRUE(e.ok()) << e.message;
    EXPECT_EQ(back.version(), DwgVersion::R2007);
    EXPECT_EQ(back.objectMap().size(), parts.objects.size());
}

TEST(DwgFileWriter, HeaderVariablesReadBackEqual) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing at " << dir;
    // Each drawing in its own release: from 2007 on with the string and handle streams, from 2010 on
    // with the container's high size word.
    for (const char* name : {"example_2000.dwg", "sample_2000.dwg", "example_2004.dwg", "example_2010.dwg",
                             "example_2013.dwg", "example_2018.dwg", "sample_2018.dwg"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(dir + "/" + name, bytes));
        DwgFile file;
        ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);

        const DwgVersion version = file.version();
        // The variables go from the source file through the database and back into a section,
        // which is then read alone, without building a whole file.
        std::vector<uint8_t> section =
            dwgWriteContainer(file.sections().header.data,
                              dwgWriteHeaderVars(db.get(), file.sections().codePage, version, extrasOf(file)),
                              version >= DwgVersion::R2010);
        DwgFileSections sections;
        // The reader is given the section alone, so the version, code page and maintenance release
        // have to be handed over from the source file.
        sections.version = version;
        sections.codePage = file.sections().codePage;
        sections.header.data = section.data();
        sections.header.size = section.size();
        sections.maintenanceRelease = file.sections().maintenanceRelease;
        DwgHeaderVars back;
        DwgError e = readDwgHeaderVars(sections, back);
        ASSERT_TRUE(e.ok()) << e.message;
        // The loop runs over the source's variables, so a lost or changed one fails, while an
        // extra one in the rewritten section goes unnoticed.
        for (const auto& [key, value] : file.header().values()) {
            if (key == "MEASUREMENT")
                continue;  // kept in the template part, checked with whole files
            const DwgHeaderValue* got = back.find(key);
            ASSERT_NE(got, nullptr) << key;
            EXPECT_EQ(describe(*got), describe(value)) << key;
        }
    }
}

TEST(DwgFileWriter, RewrittenDrawingsReadBackEqual) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing at " << dir;
    for (const char* name : {"example_2000.dwg", "sample_2000.dwg", "entities-2000/Polyline.dwg"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(dir + "/" + name, bytes));
        DwgFile file;
        ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);

        // The source is held twice: the file supplies the record list, types and classes, the
        // database supplies the contents. Handles are kept, which lets the loop below pair the
        // objects of both databases.
        std::vector<uint8_t> out = rewrite(file, db.get());
        DwgFile again;
        DwgError e = again.read(out.data(), out.size());  // every checksum is verified
        ASSERT_TRUE(e.ok()) << e.message;
        EXPECT_EQ(again.objectMap().size(), file.objectMap().size());
        EXPECT_EQ(again.header().getHandle("HANDSEED"), file.header().getHandle("HANDSEED"));
        EXPECT_EQ(again.header().getInt("MEASUREMENT"), file.header().getInt("MEASUREMENT"));

        OdDbDatabasePtr db2 = OdDbDatabase::createObject();
        DwgReadReport report;
        ASSERT_EQ(odDwgReadDatabase(db2.get(), out.data(), out.size(), nullptr, nullptr, &report), eOk);
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();
        for (const DwgObjectLocation& loc : file.objectMap()) {
            OdDbObjectPtr a = db->getOdDbObjectId(OdDbHandle(loc.handle)).openObject();
            OdDbObjectPtr b = db2->getOdDbObjectId(OdDbHandle(loc.handle)).openObject();
            // An object that the first read did not produce has nothing to compare with. One that
            // it did produce must exist in the second database too.
            if (a.isNull())
                continue;
            ASSERT_FALSE(b.isNull()) << loc.handle;
            EXPECT_EQ(a->isA(), b->isA()) << loc.handle;
            EXPECT_EQ(handleOf(a->ownerId()), handleOf(b->ownerId())) << loc.handle;
            // Fields are paired by row number, which relies on both objects being of the same
            // class, as checked just above.
            for (unsigned row = 0; row < a->numFields(); ++row)
                EXPECT_TRUE(sameValue(a->getField(row), b->getField(row)))
                    << loc.handle << " " << a->fieldDef(row).name;
            if (auto ta = OdDbSymbolTable::cast(a.get()); !ta.isNull()) {
                auto tb = OdDbSymbolTable::cast(b.get());
                ASSERT_FALSE(tb.isNull()) << loc.handle;
                // Table records are compared as a sorted set of handles without null and erased
                // ids, so their order in the table may change.
                auto live = [](const OdDbObjectIdArray& ids) {
                    std::vector<uint64_t> out;
                    for (const OdDbObjectId& id : ids)
                        if (!id.isNull() && !id.isErased())
                            out.push_back(handleOf(id));
                    std::sort(out.begin(), out.end());
                    return out;
                };
                EXPECT_EQ(live(ta->recordIds()), live(tb->recordIds())) << loc.handle;
            }
            if (auto ba = OdDbBlockTableRecord::cast(a.get()); !ba.isNull()) {
                EXPECT_EQ(handleOf(ba->blockBeginId()),
                          handleOf(OdDbBlockTableRecord::cast(b.get())->blockBeginId()));
                EXPECT_EQ(handleOf(ba->blockEndId()),
                          handleOf(OdDbBlockTableRecord::cast(b.get())->blockEndId()));
                auto bb = OdDbBlockTableRecord::cast(b.get());
                // Unlike table records, entities must keep their order. The sizes are asserted
                // first because the loop indexes both lists by the same position.
                ASSERT_EQ(ba->entityIds().size(), bb->entityIds().size()) << loc.handle;
                for (size_t i = 0; i < ba->entityIds().size(); ++i)
                    EXPECT_EQ(handleOf(ba->entityIds()[i]), handleOf(bb->entityIds()[i]));
            }
            if (auto ea = OdDbEntity::cast(a.get()); !ea.isNull()) {
                auto eb = OdDbEntity::cast(b.get());
                EXPECT_EQ(handleOf(ea->layerId()), handleOf(eb->layerId())) << loc.handle;
                EXPECT_EQ(handleOf(ea->linetypeId()), handleOf(eb->linetypeId())) << loc.handle;
                EXPECT_EQ(ea->color().color(), eb->color().color()) << loc.handle;
                EXPECT_EQ(ea->lineWeight(), eb->lineWeight()) << loc.handle;
            }
        }
    }
}

// Other programs read the preview, the summary and the application record without the maps: the
// plain header points at the data of each one's first page, in both paged layouts.
TEST(DwgFileWriter, PlainHeaderPointsAtPreviewSummaryAndAppInfo) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    DwgFileParts parts;
    parts.codePage = 30;
    for (uint64_t h = 1; h < 3000; ++h)
        parts.addObject(h, std::vector<uint8_t>(24, uint8_t(h)));
    for (DwgVersion version : {DwgVersion::R2004, DwgVersion::R2007, DwgVersion::R2018}) {
        SCOPED_TRACE(dwgVersionTag(version));
        parts.version = version;
        parts.headerVars = dwgWriteHeaderVars(db.get(), parts.codePage, version);
        const std::vector<uint8_t> file =
            version == DwgVersion::R2007 ? dwgWriteFile2007(parts) : dwgWriteFile2004(parts);
        // These are offsets from the start of the file, valid in both layouts without any base
        // added. The first sits at an odd address, which is fine because rl reads byte by byte.
        const uint32_t previewAt = rl(file.data() + 0x0D);
        const uint32_t summaryAt = rl(file.data() + 0x20);
        const uint32_t appInfoAt = rl(file.data() + 0x2C);
        ASSERT_LT(previewAt + 16, file.size());
        EXPECT_EQ(0, std::memcmp(file.data() + previewAt, kDwgPreviewStart, 16));
        // The summary opens with its eight empty texts: one zero count each before 2007, a count of
        // one and the terminating zero each from 2007 on.
        ASSERT_LT(summaryAt + 32, file.size());
        // From 2007 on, an empty text is a two-byte count of 1 and a two-byte zero, which read
        // together as a 32-bit 1, so eight texts take 32 bytes. Before that, each is a two-byte
        // zero count and the eight take 16.
        for (int i = 0; i < 8; ++i) {
            if (version == DwgVersion::R2007 || version == DwgVersion::R2018)
                EXPECT_EQ(rl(file.data() + summaryAt + 4 * i), 1u) << i;
            else
                EXPECT_EQ(rs(file.data() + summaryAt + 2 * i), 0u) << i;
        }
        ASSERT_LT(appInfoAt + 8, file.size());
        EXPECT_EQ(rl(file.data() + appInfoAt), 3u);
        EXPECT_EQ(rs(file.data() + appInfoAt + 4), 16u) << "the length of \"AppInfoDataList\" and its zero";
        // The text starts after the 4-byte number and the 2-byte length. Its first byte is 'A'
        // with one-byte and with little-endian two-byte characters alike, so the check fits each
        // release.
        EXPECT_EQ(file[appInfoAt + 6], 'A');
        EXPECT_LT(previewAt, appInfoAt) << "the preview page comes before the application record";
        EXPECT_LT(summaryAt, previewAt) << "the summary page comes first";
    }
}

}  // namespace
}  // namespace kit::dwg
