#include "kit/gi/GiOleEmbed.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
// Version 4 files: 4096-byte sectors, so that the 109 table sectors of the header reach far beyond
// the largest picture the program embeds; streams under 4096 bytes live in 64-byte mini sectors.
constexpr std::size_t kSector = 4096;
constexpr std::size_t kMini = 64;
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kEntriesPerFat = kSector / 4;

// The class of the paint program's pictures: {0003000A-0000-0000-C000-000000000046}.
constexpr std::uint8_t kPaintbrushClsid[16] = {0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr char kUserType[] = "Paintbrush Picture";

void put16(Bytes& d, std::size_t at, std::uint16_t v) {
    d[at] = std::uint8_t(v);
    d[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& d, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        d[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}
void append32(Bytes& d, std::uint32_t v) {
    d.resize(d.size() + 4);
    put32(d, d.size() - 4, v);
}
void appendAnsi(Bytes& d, const char* s) {
    append32(d, std::uint32_t(std::strlen(s) + 1));
    d.insert(d.end(), s, s + std::strlen(s) + 1);
}

// A bottom-up bitmap file of the image: 24 bits, or 32 with the alpha channel.
Bytes bitmapFile(const OdGiRasterImage* image) {
    const bool alpha = image->pixelFormat().numAlphaBits != 0;
    OdGiRasterImagePtr bgr = odGiConvertRasterImage(
        image, alpha ? OdGiRasterImageBuffer::bgra32() : OdGiRasterImageBuffer::bgr24());
    if (bgr.isNull())
        return {};
    const std::uint32_t w = bgr->pixelWidth(), h = bgr->pixelHeight(), stride = bgr->scanLineSize();
    const std::uint32_t bits = stride * h;
    Bytes d(54, 0);
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 2, 54 + bits);
    put32(d, 10, 54);
    put32(d, 14, 40);
    put32(d, 18, w);
    put32(d, 22, h);
    put16(d, 26, 1);
    put16(d, 28, std::uint16_t(alpha ? 32 : 24));
    put32(d, 34, bits);
    put32(d, 38, 2835);  // 72 dots per inch
    put32(d, 42, 2835);
    d.resize(54 + std::size_t(bits));
    for (std::uint32_t y = 0; y < h; ++y)
        bgr->scanLines(d.data() + 54 + std::size_t(h - 1 - y) * stride, y, 1);
    return d;
}

// The description of the object's class, as OLE keeps it beside the data.
Bytes compObjStream() {
    Bytes d;
    append32(d, 0xFFFE0001u);  // byte order mark and format version
    append32(d, 0x00000A03u);
    append32(d, 0xFFFFFFFFu);
    d.insert(d.end(), kPaintbrushClsid, kPaintbrushClsid + 16);
    appendAnsi(d, kUserType);
    appendAnsi(d, "PBrush");   // clipboard format name
    appendAnsi(d, "PBrush");   // programmatic name
    append32(d, 0x71B239F4u);  // the Unicode strings follow, all empty
    append32(d, 0);
    append32(d, 0);
    append32(d, 0);
    return d;
}

struct Stream {
    std::u16string name;
    Bytes data;
    std::uint32_t start = kEnd;
};

std::size_t sectorsFor(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit;
}

// A compound file holding the streams in the root storage.
Bytes compoundFile(std::vector<Stream>& streams) {
    // The mini stream: every small stream in runs of 64-byte sectors, chained in the mini table.
    Bytes miniStream;
    std::vector<std::uint32_t> miniFat;
    for (Stream& s : streams) {
        if (s.data.size() >= kMiniCutoff)
            continue;
        const std::size_t n = sectorsFor(s.data.size(), kMini);
        s.start = n ? std::uint32_t(miniFat.size()) : kEnd;
        for (std::size_t k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? std::uint32_t(miniFat.size() + 1) : kEnd);
        Bytes padded = s.data;
        padded.resize(n * kMini, 0);
        miniStream.insert(miniStream.end(), padded.begin(), padded.end());
    }
    const std::size_t dirSectors = sectorsFor(128 * (streams.size() + 1), kSector);
    const std::size_t miniFatSectors = sectorsFor(miniFat.size() * 4, kSector);
    const std::size_t miniStreamSectors = sectorsFor(miniStream.size(), kSector);
    std::size_t bigSectors = 0;
    for (const Stream& s : streams)
        if (s.data.size() >= kMiniCutoff)
            bigSectors += sectorsFor(s.data.size(), kSector);
    const std::size_t payload = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    std::size_t fatSectors = 1;
    while (fatSectors * kEntriesPerFat < fatSectors + payload)
        ++fatSectors;
    if (fatSectors > 109)
        return {};

    std::vector<std::uint32_t> fat(fatSectors * kEntriesPerFat, kFree);
    std::uint32_t next = 0;
    for (std::size_t k = 0; k < fatSectors; ++k)
        fat[next++] = kFatSector;
    auto run = [&](std::size_t count) {
        if (count == 0)
            return kEnd;
        const std::uint32_t first = next;
        for (std::size_t k = 0; k < count; ++k, ++next)
            fat[next] = k + 1 < count ? next + 1 : kEnd;
        return first;
    };
    const std::uint32_t dirStart = run(dirSectors);
    const std::uint32_t miniFatStart = run(miniFatSectors);
    const std::uint32_t miniStreamStart = run(miniStreamSectors);
    for (Stream& s : streams)
        if (s.data.size() >= kMiniCutoff)
            s.start = run(sectorsFor(s.data.size(), kSector));

    Bytes out(kSector, 0);
    static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), kSignature, 8);
    put16(out, 24, 0x003E);  // minor version
    put16(out, 26, 4);       // major version
    put16(out, 28, 0xFFFE);  // little-endian
    put16(out, 30, 12);      // 4096-byte sectors
    put16(out, 32, 6);       // 64-byte mini sectors
    put32(out, 40, std::uint32_t(dirSectors));
    put32(out, 44, std::uint32_t(fatSectors));
    put32(out, 48, dirStart);
    put32(out, 56, std::uint32_t(kMiniCutoff));
    put32(out, 60, miniFatStart);
    put32(out, 64, std::uint32_t(miniFatSectors));
    put32(out, 68, kEnd);
    put32(out, 72, 0);
    for (std::size_t i = 0; i < 109; ++i)
        put32(out, 76 + 4 * i, i < fatSectors ? std::uint32_t(i) : kFree);

    Bytes fatBytes(fatSectors * kSector);
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat[i]);
    out.insert(out.end(), fatBytes.begin(), fatBytes.end());

    // The directory: the root, then the streams as one chain of right siblings (names already in the
    // order the format sorts them: shorter first).
    Bytes dir(dirSectors * kSector, 0);
    auto entry = [&](std::size_t index, const std::u16string& name, std::uint8_t type, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::size_t size) {
        const std::size_t at = 128 * index;
        for (std::size_t k = 0; k < name.size() && k < 31; ++k)
            put16(dir, at + 2 * k, std::uint16_t(name[k]));
        put16(dir, at + 64, std::uint16_t(2 * (name.size() + 1)));
        dir[at + 66] = type;
        dir[at + 67] = 1;  // black
        put32(dir, at + 68, kFree);
        put32(dir, at + 72, right);
        put32(dir, at + 76, child);
        if (type == 5)
            std::memcpy(dir.data() + at + 80, kPaintbrushClsid, 16);
        put32(dir, at + 116, start);
        put32(dir, at + 120, std::uint32_t(size));
    };
    entry(0, u"Root Entry", 5, kFree, streams.empty() ? kFree : 1,
          miniStream.empty() ? kEnd : miniStreamStart, miniStream.size());
    for (std::size_t i = 0; i < streams.size(); ++i)
        entry(i + 1, streams[i].name, 2, i + 1 < streams.size() ? std::uint32_t(i + 2) : kFree, kFree,
              streams[i].start, streams[i].data.size());
    for (std::size_t i = streams.size() + 1; i < dirSectors * kSector / 128; ++i) {
        put32(dir, 128 * i + 68, kFree);
        put32(dir, 128 * i + 72, kFree);
        put32(dir, 128 * i + 76, kFree);
    }
    out.insert(out.end(), dir.begin(), dir.end());

    Bytes miniFatBytes(miniFatSectors * kSector, 0xFF);
    for (std::size_t i = 0; i < miniFat.size(); ++i)
        put32(miniFatBytes, 4 * i, miniFat[i]);
    out.insert(out.end(), miniFatBytes.begin(), miniFatBytes.end());
    miniStream.resize(miniStreamSectors * kSector, 0);
    out.insert(out.end(), miniStream.begin(), miniStream.end());
    for (const Stream& s : streams) {
        if (s.data.size() < kMiniCutoff)
            continue;
        Bytes padded = s.data;
        padded.resize(sectorsFor(s.data.size(), kSector) * kSector, 0);
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

}  // namespace

OdBinaryData odGiOleCompoundFileForImage(const OdGiRasterImage* image) {
    if (!image || image->pixelWidth() == 0 || image->pixelHeight() == 0)
        return {};
    const Bytes bitmap = bitmapFile(image);
    if (bitmap.empty())
        return {};
    // The paint program's native data: the bitmap file after its length.
    Bytes native;
    append32(native, std::uint32_t(bitmap.size()));
    native.insert(native.end(), bitmap.begin(), bitmap.end());
    std::vector<Stream> streams;
    streams.push_back(
        {u"\x0001"
         u"CompObj",
         compObjStream()});
    streams.push_back(
        {u"\x0001"
         u"Ole10Native",
         std::move(native)});
    const Bytes file = compoundFile(streams);
    return OdBinaryData(file.begin(), file.end());
}

bool odGiEmbedRasterImage(OdDbOle2Frame* frame, const OdGiRasterImage* image) {
    if (!frame)
        return false;
    const OdBinaryData compound = odGiOleCompoundFileForImage(image);
    if (compound.empty())
        return false;
    OdGePoint3d upperLeft, lowerRight;
    const bool placed = frame->getPosition(upperLeft, lowerRight);
    // The header: its version, the type name, room for the corners and the rest of the header.
    const std::size_t header = 2 + sizeof kUserType + 48 + 16;
    OdBinaryData data(header + compound.size(), 0);
    data[0] = 0x80;
    std::memcpy(data.data() + 2, kUserType, sizeof kUserType);
    std::copy(compound.begin(), compound.end(), data.begin() + std::ptrdiff_t(header));
    frame->setData(data);
    if (placed)
        frame->setPosition(upperLeft, lowerRight);
    return true;
}
