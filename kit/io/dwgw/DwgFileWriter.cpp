#include "kit/io/dwgw/DwgFileWriter.h"

#include <algorithm>
#include <cstring>

#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgSentinels.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgCompressor.h"

namespace kit::dwg {

namespace {

constexpr size_t kMaxMapPage = 2032;
// The object area of R14/R2000 files opens with this word.
constexpr uint32_t kObjectAreaMark = 0x0DCA;

void putRL(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putRS(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void setRL(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void putComplement(std::vector<uint8_t>& out, const uint8_t s[16]) {
    for (int i = 0; i < 16; ++i)
        out.push_back(static_cast<uint8_t>(~s[i]));
}

}  // namespace

std::vector<uint8_t> dwgWriteObjectMap(std::vector<DwgObjectLocation> entries) {
    auto byHandle = [](const DwgObjectLocation& a, const DwgObjectLocation& b) { return a.handle < b.handle; };
    if (!std::is_sorted(entries.begin(), entries.end(), byHandle))
        std::sort(entries.begin(), entries.end(), byHandle);
    std::vector<uint8_t> out;
    out.reserve(entries.size() * 4 + 64);
    // Each page: its size (two bytes, big-endian, counting itself), the pairs, the CRC of both.
    size_t pageAt = 0;
    auto openPage = [&out, &pageAt] {
        pageAt = out.size();
        out.push_back(0);
        out.push_back(0);
    };
    auto closePage = [&out, &pageAt] {
        const size_t size = out.size() - pageAt;
        out[pageAt] = static_cast<uint8_t>(size >> 8);
        out[pageAt + 1] = static_cast<uint8_t>(size);
        uint16_t crc = dwgCrc16(out.data() + pageAt, size);
        out.push_back(static_cast<uint8_t>(crc >> 8));
        out.push_back(static_cast<uint8_t>(crc));
    };
    // A pair as the modular numbers of the handle's and the location's steps (seven bits a byte, the
    // location's last byte six bits and its sign).
    auto encode = [](uint64_t handleStep, int64_t offsetStep, uint8_t* at) {
        size_t n = 0;
        for (; handleStep >= 0x80; handleStep >>= 7)
            at[n++] = static_cast<uint8_t>(0x80 | (handleStep & 0x7F));
        at[n++] = static_cast<uint8_t>(handleStep);
        const bool negative = offsetStep < 0;
        uint64_t m = negative ? static_cast<uint64_t>(-offsetStep) : static_cast<uint64_t>(offsetStep);
        for (; m >= 0x40; m >>= 7)
            at[n++] = static_cast<uint8_t>(0x80 | (m & 0x7F));
        at[n++] = static_cast<uint8_t>(m | (negative ? 0x40 : 0));
        return n;
    };
    openPage();
    uint64_t lastHandle = 0;
    int64_t lastOffset = 0;
    uint8_t pair[24];
    for (const DwgObjectLocation& e : entries) {
        size_t n = encode(e.handle - lastHandle, static_cast<int64_t>(e.offset) - lastOffset, pair);
        const size_t body = out.size() - pageAt - 2;
        if (body + 2 + n > kMaxMapPage) {
            closePage();
            openPage();
            // Each page starts from zero again.
            n = encode(e.handle, static_cast<int64_t>(e.offset), pair);
        }
        out.insert(out.end(), pair, pair + n);
        lastHandle = e.handle;
        lastOffset = static_cast<int64_t>(e.offset);
    }
    if (out.size() - pageAt > 2)
        closePage();
    else
        out.resize(pageAt);
    openPage();
    closePage();
    return out;
}

std::vector<uint8_t> dwgWriteContainer(const uint8_t start[16], const std::vector<uint8_t>& data,
                                       bool highSize) {
    std::vector<uint8_t> out(start, start + 16);
    const size_t sizeAt = out.size();
    putRL(out, static_cast<uint32_t>(data.size()));
    if (highSize)
        putRL(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    putRS(out, dwgCrc16(out.data() + sizeAt, out.size() - sizeAt));
    putComplement(out, start);
    return out;
}

std::vector<uint8_t> dwgWriteClassesR2000(const std::vector<DwgClass>& classes, int codePage) {
    DwgBitWriter w(DwgVersion::R2000);
    w.setCodePage(codePage);
    for (const DwgClass& c : classes) {
        w.writeBS(c.number);
        w.writeBS(c.proxyFlags);
        w.writeTV(c.appName);
        w.writeTV(c.cppName);
        w.writeTV(c.dxfName);
        w.writeB(c.wasProxy);
        w.writeBS(c.isEntity ? 0x1F2 : 0x1F3);
    }
    w.alignByte();
    std::vector<uint8_t> data = w.take();
    data.resize(w.position() / 8);
    return dwgWriteContainer(kDwgClassesStart, data);
}

std::vector<uint8_t> dwgWriteClasses(const std::vector<DwgClass>& classes, int codePage, DwgVersion version) {
    if (version < DwgVersion::R2004)
        return dwgWriteClassesR2000(classes, codePage);
    DwgBitWriter w(version), strings(version);
    w.setCodePage(codePage);
    const bool streams = version >= DwgVersion::R2007;
    if (streams) {
        w.writeRL(0);  // size in bits up to the handle stream, patched below
        w.setStringStream(&strings);
    }
    uint16_t maxNumber = 499;
    for (const DwgClass& c : classes)
        maxNumber = std::max(maxNumber, c.number);
    w.writeBS(maxNumber);
    w.writeRC(0);
    w.writeRC(0);
    w.writeB(true);
    for (const DwgClass& c : classes) {
        w.writeBS(c.number);
        w.writeBS(c.proxyFlags);
        w.writeT(c.appName);
        w.writeT(c.cppName);
        w.writeT(c.dxfName);
        w.writeB(c.wasProxy);
        w.writeBS(c.isEntity ? 0x1F2 : 0x1F3);
        w.writeBL(c.instanceCount);
        w.writeBS(0);  // class version
        w.writeBS(0);  // maintenance version
        w.writeBL(0);
        w.writeBL(0);
    }
    if (streams) {
        w.appendStringStream(strings);
        w.patchRL(0, static_cast<uint32_t>(w.position()));
    }
    w.alignByte();
    std::vector<uint8_t> data = w.take();
    data.resize(w.position() / 8);
    std::vector<uint8_t> out = dwgWriteContainer(kDwgClassesStart, data, version >= DwgVersion::R2010);
    out.insert(out.end(), 8, 0);
    return out;
}

std::vector<uint8_t> dwgWriteFileR2000(const DwgR2000Parts& parts) {
    constexpr uint32_t kLocators = 6;
    // R13 and R14 files share the 2000 layout; only the tag tells them apart.
    const char last = parts.version == DwgVersion::R13 ? '2' : parts.version == DwgVersion::R14 ? '4' : '5';
    const char tag[6] = {'A', 'C', '1', '0', '1', last};
    std::vector<uint8_t> file(11, 0);
    std::memcpy(file.data(), tag, 6);
    file.push_back(0x0F);  // maintenance release
    file.push_back(1);
    putRL(file, 0);        // no preview image
    file.push_back(0x17);  // the saving application's release and maintenance release
    file.push_back(0);
    putRS(file, static_cast<uint16_t>(parts.codePage));
    putRL(file, kLocators);
    const size_t locatorsAt = file.size();
    file.resize(file.size() + 9 * kLocators, 0);
    const size_t crcAt = file.size();
    file.resize(file.size() + 2, 0);
    file.insert(file.end(), kDwgHeaderEnd, kDwgHeaderEnd + 16);

    struct Locator {
        uint32_t offset = 0, size = 0;
    } loc[kLocators];
    std::vector<uint8_t> header = dwgWriteContainer(kDwgVariablesStart, parts.headerVars);
    loc[0] = {static_cast<uint32_t>(file.size()), static_cast<uint32_t>(header.size())};
    file.insert(file.end(), header.begin(), header.end());
    std::vector<uint8_t> classes = dwgWriteClassesR2000(parts.classes, parts.codePage);
    loc[1] = {static_cast<uint32_t>(file.size()), static_cast<uint32_t>(classes.size())};
    file.insert(file.end(), classes.begin(), classes.end());
    putRL(file, kObjectAreaMark);

    std::vector<DwgObjectLocation> map;
    map.reserve(parts.objects.size());
    size_t at = file.size();
    for (const DwgR2000Parts::Record& r : parts.objects) {
        map.push_back({r.handle, at});
        at += r.size;
    }
    file.insert(file.end(), parts.objectBytes.begin(), parts.objectBytes.end());
    std::vector<uint8_t> mapBytes = dwgWriteObjectMap(std::move(map));
    loc[2] = {static_cast<uint32_t>(file.size()), static_cast<uint32_t>(mapBytes.size())};
    file.insert(file.end(), mapBytes.begin(), mapBytes.end());

    // The second header repeats the locators and the root handles for recovery tools.
    const uint32_t secondAt = static_cast<uint32_t>(file.size());
    DwgBitWriter s(DwgVersion::R2000);
    s.writeRL(0);  // size, patched below
    s.writeBL(secondAt);
    for (int i = 0; i < 11; ++i)
        s.writeRC(i < 6 ? static_cast<uint8_t>(tag[i]) : 0);
    s.writeRC(0x0F);
    s.writeRC(1);
    s.writeBS(0x17);
    s.writeRS(static_cast<uint16_t>(parts.codePage));
    s.writeBS(kLocators);
    for (uint32_t i = 0; i < kLocators; ++i) {
        s.writeRC(static_cast<uint8_t>(i));
        s.writeBL(loc[i].offset);
        s.writeBL(loc[i].size);
    }
    s.writeBS(14);
    for (int i = 0; i < 14; ++i) {
        uint64_t h = parts.rootHandles[i];
        uint8_t n = 0;
        for (uint64_t t = h; t != 0; t >>= 8)
            ++n;
        s.writeRC(n);
        s.writeRC(static_cast<uint8_t>(i));
        for (int b = n; b-- > 0;)
            s.writeRC(static_cast<uint8_t>(h >> (8 * b)));
    }
    s.alignByte();
    std::vector<uint8_t> second = s.take();
    second.resize(s.position() / 8);
    // The size counts from the size field through the eight trailing bytes.
    setRL(second, 0, static_cast<uint32_t>(second.size() + 2 + 8));
    putRS(second, dwgCrc16(second.data(), second.size()));
    second.insert(second.end(), 8, 0);
    file.insert(file.end(), kDwgSecondHeaderStart, kDwgSecondHeaderStart + 16);
    file.insert(file.end(), second.begin(), second.end());
    putComplement(file, kDwgSecondHeaderStart);

    // The template part: an empty description and MEASUREMENT.
    loc[4] = {static_cast<uint32_t>(file.size()), 4};
    putRS(file, 0);
    putRS(file, static_cast<uint16_t>(parts.measurement));

    for (uint32_t i = 0; i < kLocators; ++i) {
        file[locatorsAt + 9 * i] = static_cast<uint8_t>(i);
        setRL(file, locatorsAt + 9 * i + 1, loc[i].offset);
        setRL(file, locatorsAt + 9 * i + 5, loc[i].size);
    }
    uint16_t crc = dwgCrc16(file.data(), crcAt);
    file[crcAt] = static_cast<uint8_t>(crc);
    file[crcAt + 1] = static_cast<uint8_t>(crc >> 8);
    return file;
}

}  // namespace kit::dwg
