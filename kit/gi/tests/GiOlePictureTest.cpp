// OLE objects show the picture their data carries, inside their frame: a packaged bitmap file or the
// bare bitmap they were last shown as, found through the compound file's tables; damaged data shows
// the frame alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

void put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    std::memcpy(d.data() + at, &v, 4);
}

// A 24-bit bitmap file of w x h pixels: left half red, right half blue.
std::vector<std::uint8_t> bitmapFile(int w, int h) {
    const std::uint32_t row = std::uint32_t((w * 3 + 3) & ~3), bits = row * std::uint32_t(h);
    std::vector<std::uint8_t> d(54 + bits, 0);
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 2, std::uint32_t(d.size()));
    put32(d, 10, 54);
    put32(d, 14, 40);
    put32(d, 18, std::uint32_t(w));
    put32(d, 22, std::uint32_t(h));
    d[26] = 1;
    d[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = d.data() + 54 + std::size_t(y) * row + std::size_t(x) * 3;
            if (x < w / 2)
                p[2] = 0xFF;
            else
                p[0] = 0xFF;
        }
    return d;
}

// A compound file of 512-byte sectors: the table in sector 0, the directory in sector 1, then each stream
// in a run of sectors, in the order given and, when scattered, with the runs of two streams swapped.
std::vector<std::uint8_t> compoundFile(const std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>>& streams) {
    const std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    std::vector<std::uint8_t> header(512, 0);
    const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    header[24] = 0x3E;
    header[26] = 3;
    header[28] = 0xFE;
    header[29] = 0xFF;
    header[30] = 9;
    header[32] = 6;
    put32(header, 44, 1);      // one table sector
    put32(header, 48, 1);      // directory at sector 1
    put32(header, 56, 4096);   // mini stream cutoff
    put32(header, 60, kEnd);   // no mini table
    put32(header, 68, kEnd);   // no further table list
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * std::size_t(i), i == 0 ? 0 : kFree);
    std::vector<std::uint32_t> fat(128, kFree);
    fat[0] = 0xFFFFFFFD;
    fat[1] = kEnd;
    std::vector<std::uint8_t> dir(512, 0);
    auto entry = [&](int index, const std::u16string& name, int type, std::uint32_t start, std::uint32_t size,
                     std::uint32_t child) {
        std::uint8_t* e = dir.data() + 128 * index;
        for (std::size_t k = 0; k < name.size(); ++k) {
            e[2 * k] = std::uint8_t(name[k] & 0xFF);
            e[2 * k + 1] = std::uint8_t(name[k] >> 8);
        }
        const std::uint16_t bytes = std::uint16_t(2 * (name.size() + 1));
        std::memcpy(e + 64, &bytes, 2);
        e[66] = std::uint8_t(type);
        std::memcpy(e + 68, &kFree, 4);
        std::memcpy(e + 72, &kFree, 4);
        std::memcpy(e + 76, &child, 4);
        std::memcpy(e + 116, &start, 4);
        std::memcpy(e + 120, &size, 4);
    };
    entry(0, u"Root Entry", 5, kEnd, 0, 1);
    std::vector<std::uint8_t> body;
    std::uint32_t next = 2;
    int index = 1;
    for (const auto& [name, data] : streams) {
        const std::uint32_t count = std::uint32_t((data.size() + 511) / 512);
        for (std::uint32_t k = 0; k < count; ++k)
            fat[next + k] = k + 1 < count ? next + k + 1 : kEnd;
        entry(index++, name, 2, next, std::uint32_t(data.size()), kFree);
        std::vector<std::uint8_t> padded(data);
        padded.resize(count * 512, 0);
        body.insert(body.end(), padded.begin(), padded.end());
        next += count;
    }
    std::vector<std::uint8_t> out(header);
    std::vector<std::uint8_t> fatBytes(512);
    std::memcpy(fatBytes.data(), fat.data(), 512);
    out.insert(out.end(), fatBytes.begin(), fatBytes.end());
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The frame's data: the header the drawing program writes (version, type name, corners), then the file.
OdBinaryData oleData(const std::vector<std::uint8_t>& compound) {
    OdBinaryData d = {0x80, 0x00};
    for (char c : std::string("Paintbrush Picture"))
        d.push_back(std::uint8_t(c));
    d.push_back(0);
    d.resize(d.size() + 48 + 16, 0);
    d.insert(d.end(), compound.begin(), compound.end());
    return d;
}

// A frame over (0,0)-(40,30) holding the data, drawn.
struct Fixture : GiTestDb {
    OdGiDisplayList draw(const OdBinaryData& data) {
        OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
        ole->setDatabaseDefaults(db.get());
        ole->setData(data);
        ole->setPosition(OdGePoint3d(0, 30, 0), OdGePoint3d(40, 0, 0));
        return GiTestDb::draw(ole.get());
    }
};

TEST(GiOlePicture, PackagedAndPresentationBitmapsFillTheFrame) {
    const std::vector<std::uint8_t> bmp = bitmapFile(48, 32);  // over 4096 bytes: in whole sectors
    // A paint program's object: four bytes of size, then the bitmap file.
    std::vector<std::uint8_t> native(4, 0);
    put32(native, 0, std::uint32_t(bmp.size()));
    native.insert(native.end(), bmp.begin(), bmp.end());
    // The shown picture: a presentation header, then the bitmap without its file header.
    std::vector<std::uint8_t> pres(40, 0);
    pres.insert(pres.end(), bmp.begin() + 14, bmp.end());
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> streams;
    };
    const Case cases[] = {
        {"packaged bitmap", {{u"\x01Ole10Native", native}}},
        {"bare presentation bitmap", {{u"\x01Ole", std::vector<std::uint8_t>(20, 0)}, {u"\x02OlePres000", pres}}},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdGiDisplayList l = f.draw(oleData(compoundFile(c.streams)));
        ASSERT_EQ(1u, l.prims.size());
        ASSERT_EQ(OdGiPrimitive::kImage, l.prims[0].kind);
        const OdGiImagePlacement& img = l.images[std::size_t(l.linksOf(l.prims[0]).image)];
        ASSERT_EQ(48, img.data->width);
        ASSERT_EQ(32, img.data->height);
        // Pixel (0,0) is the frame's top left, (48,32) its bottom right.
        EXPECT_NEAR(0, img.m[4], 1e-9);
        EXPECT_NEAR(30, img.m[5], 1e-9);
        EXPECT_NEAR(40, img.m[0] * 48 + img.m[4], 1e-9);
        EXPECT_NEAR(0, img.m[3] * 32 + img.m[5], 1e-9);
        EXPECT_EQ(0xFFFF0000u, img.data->pixels[0]) << "red on the left";
        EXPECT_EQ(0xFF0000FFu, img.data->pixels[47]) << "blue on the right";
    }
}

// Data full of bitmap headers that claim pictures far larger than the data (as damaged or hostile OLE
// data holds) is passed over, and the real picture after them still shows.
TEST(GiOlePicture, HeadersClaimingMoreThanTheDataArePassedOver) {
    std::vector<std::uint8_t> native(4, 0);
    std::vector<std::uint8_t> claim(40, 0);
    put32(claim, 0, 40);
    put32(claim, 4, 30000);
    put32(claim, 8, 30000);
    claim[12] = 1;
    claim[14] = 24;
    // As many as the one allocation-table sector of compoundFile() leaves room for.
    for (int i = 0; i < 1200; ++i)
        native.insert(native.end(), claim.begin(), claim.end());
    const auto bmp = bitmapFile(48, 32);
    native.insert(native.end(), bmp.begin(), bmp.end());
    const auto compound = compoundFile({{u"\x01Ole10Native", native}});
    const auto picture = odGiOlePicture(compound.data(), compound.size());
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(48, picture->width);
    EXPECT_EQ(32, picture->height);
}

TEST(GiOlePicture, DamagedDataShowsTheFrameAlone) {
    std::vector<std::uint8_t> native(4, 0);
    const auto bmp = bitmapFile(48, 32);
    native.insert(native.end(), bmp.begin(), bmp.end());
    const auto good = compoundFile({{u"\x01Ole10Native", native}});
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        bool pictureMayShow;  // the damage leaves the picture's bytes readable
    };
    const Case cases[] = {
        {"the table in a sector past the end", 76, 100000, false},
        {"a sector size past all reason", 30, 40, false},
        {"the directory past the end", 48, 0xFFFFF, false},
        {"a chain that loops", 512 + 4 * 2, 2, true},
        {"a stream claiming more than there is", 1024 + 128 + 120, 0x7FFFFFFF, true},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        put32(bad, c.offset, c.value);
        OdGiDisplayList l = f.draw(oleData(bad));
        ASSERT_EQ(1u, l.prims.size());
        if (!c.pictureMayShow) {
            EXPECT_NE(OdGiPrimitive::kImage, l.prims[0].kind) << "the frame alone";
        }
    }
    // Every cut of the data, each in a buffer of its own size: the bitmap at its end is never whole.
    for (std::size_t n = 0; n < good.size(); n += 97) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(nullptr, odGiOlePicture(cut.data(), cut.size())) << n;
    }
}

}  // namespace
