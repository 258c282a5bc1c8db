// Drawings of every size around the sizes the file reader and the format readers split their work at:
// the head read to tell the format, the blocks and parts the rest is read in, the pieces and windows the
// DXF reader splits its text into and the size from which the DWG reader unpacks side by side. A file
// of exactly one such size once read past the end of a one-element list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A drawing with one line from (1,2) to (3,4), in the format and release asked for.
OdBinaryData WrittenDrawing(OdDb::SaveType type, OdDb::DwgVersion version) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    db->initialize();
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(1, 2, 0));
    line->setEndPoint(OdGePoint3d(3, 4, 0));
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(line);
    OdBinaryData out;
    OdDbFileFormatPtr format = odDbFileFormatFor(type);
    EXPECT_FALSE(format.isNull());
    if (format) {
        EXPECT_EQ(format->write(db.get(), out, version), eOk);
    }
    return out;
}

// The drawing grown to exactly `size` bytes: DXF by comment groups before its end, DWG by bytes after
// the last of its sections (which nothing points at). Empty when that size cannot be made.
std::string Grown(const OdBinaryData& drawing, bool dxf, std::size_t size) {
    std::string text(drawing.begin(), drawing.end());
    if (text.size() > size)
        return {};
    if (!dxf) {
        text.resize(size, '\0');
        return text;
    }
    // Before the line "0" that the line "EOF" follows.
    const std::size_t eofLine = text.rfind('\n', text.rfind("EOF"));
    const std::size_t at = text.rfind('\n', eofLine - 1) + 1;
    std::string filler;
    std::size_t missing = size - text.size();
    // Comment groups of 205 bytes ("999", newline, 200 characters, newline), the last one of what is
    // left (from 6 bytes, as a group longer than 410 bytes is split first).
    if (missing > 0 && missing < 6)
        return {};
    while (missing > 0) {
        const std::size_t take = missing >= 410 ? 205 : missing;
        filler += "999\n" + std::string(take - 5, 'x') + "\n";
        missing -= take;
    }
    text.insert(at, filler);
    return text;
}

struct TempFile {
    fs::path path = fs::temp_directory_path() /
                    ("np_sizes_" + std::to_string(std::random_device()()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ~TempFile() { fs::remove(path); }
};

TEST(DrawingFileSizes, EverySizeAroundTheReadersBoundariesReads) {
    odKitInitialize();
    // Sizes at which the file reader, the DXF reader or the DWG reader change how they go about it.
    const std::size_t boundaries[] = {
        64 * kKiB,              // the head that tells the format
        128 * kKiB,             // a DXF file read in more than one piece
        256 * kKiB,             // DWG pages unpacked side by side
        512 * kKiB,             // the least stretch of DXF entities fetched
        kMiB,                   // a DXF fetch job
        2 * kMiB,               // the least DXF window, the most DXF stretch
        2 * kMiB + 256 * kKiB,  // a window with its tail
        8 * kMiB,               // a block of the file
        8 * kMiB + 64 * kKiB,   // a block after the head
        16 * kMiB,              // eight least windows
        16 * kMiB + 64 * kKiB,  // two blocks after the head
    };
    struct Format {
        const char* name;
        OdDb::SaveType type;
        OdDb::DwgVersion version;
    };
    const Format formats[] = {
        {"DXF 2018", OdDb::kDxf, OdDb::vAC32},
        {"DXF R12", OdDb::kDxf, OdDb::vAC09},
        {"DWG 2018", OdDb::kDwg, OdDb::vAC32},
        {"DWG 2000", OdDb::kDwg, OdDb::vAC15},
    };
    TempFile file;
    for (const Format& f : formats) {
        const OdBinaryData drawing = WrittenDrawing(f.type, f.version);
        ASSERT_FALSE(drawing.empty()) << f.name;
        for (std::size_t boundary : boundaries) {
            for (std::size_t size : {boundary - 1, boundary, boundary + 1}) {
                const std::string bytes = Grown(drawing, f.type == OdDb::kDxf, size);
                ASSERT_EQ(bytes.size(), size) << f.name;
                std::ofstream(file.path, std::ios::binary | std::ios::trunc) << bytes;
                ASSERT_EQ(fs::file_size(file.path), size);
                OdDbDatabasePtr db = OdDbDatabase::createObject();
                ASSERT_EQ(db->readFile(OdString::fromUtf8(file.path.string())), eOk) << f.name << ", " << size;
                OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
                ASSERT_TRUE(ms) << f.name << ", " << size;
                ASSERT_EQ(ms->entityIds().size(), 1u) << f.name << ", " << size;
                OdDbLinePtr line = OdDbLine::cast(ms->entityIds()[0].openObject());
                ASSERT_TRUE(line) << f.name << ", " << size;
                EXPECT_EQ(line->endPoint(), OdGePoint3d(3, 4, 0)) << f.name << ", " << size;
            }
        }
    }
}

}  // namespace
