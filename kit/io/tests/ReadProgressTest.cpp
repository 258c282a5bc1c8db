// A read through host services tells them its progress: first the file's blocks ("Loading handles"),
// then the drawing's objects ("Loading from"), each phase started, stepped up to its limit and stopped;
// a read without host services reports nothing and reads the same drawing. A save tells its progress as
// one phase ("Saving to"), from the saving thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

struct TPhase {
    std::string name;
    int limit = 0;
    int steps = 0;
    bool stopped = false;
};

class CRecordingServices : public OdDbHostAppServices {
public:
    void start(const OdString& text) override {
        Note();
        phases.push_back({text.toUtf8()});
    }
    void setLimit(int max) override {
        Note();
        if (!phases.empty()) {
            phases.back().limit = max;
        }
    }
    void meterProgress() override {
        Note();
        if (!phases.empty() && !phases.back().stopped) {
            ++phases.back().steps;
        }
    }
    void stop() override {
        Note();
        if (!phases.empty()) {
            phases.back().stopped = true;
        }
    }
    std::vector<TPhase> phases;
    std::vector<std::thread::id> callers;  // of every call, in order

private:
    void Note() { callers.push_back(std::this_thread::get_id()); }
};

std::size_t LinesOf(OdDbDatabase* db) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds().size();
}

TEST(ReadProgress, BothFormatsReportTheFileThenTheObjects) {
    odKitInitialize();
    OdDbDatabasePtr source = odDbCreateDatabase(true);
    {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(source->getModelSpaceId().openObject(OdDb::kForWrite));
        for (int i = 0; i < 2000; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(i, 0, 0));
            line->setEndPoint(OdGePoint3d(i, 100, 0));
            ms->appendOdDbEntity(line.get());
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("np-read-progress-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    for (const auto& [type, name] : {std::pair{OdDb::kDxf, "lines.dxf"}, std::pair{OdDb::kDwg, "lines.dwg"}}) {
        SCOPED_TRACE(name);
        const OdString path = OdString::fromUtf8((dir / name).string());
        ASSERT_EQ(source->writeFile(path, type, OdDb::vAC32), eOk);

        OdSmartPtr<CRecordingServices> services(new CRecordingServices);
        OdDbDatabasePtr db = services->readFile(path);
        ASSERT_FALSE(db.isNull());
        EXPECT_EQ(LinesOf(db.get()), 2000u);
        ASSERT_EQ(services->phases.size(), 2u);
        const TPhase& file = services->phases[0];
        const TPhase& objects = services->phases[1];
        EXPECT_EQ(file.name.rfind("Loading handles", 0), 0u) << file.name;
        EXPECT_EQ(objects.name.rfind("Loading from", 0), 0u) << objects.name;
        for (const TPhase& p : services->phases) {
            EXPECT_GE(p.limit, 1) << p.name;
            EXPECT_EQ(p.steps, p.limit) << p.name << ": every step of the phase was reported";
            EXPECT_TRUE(p.stopped) << p.name;
        }
        EXPECT_GE(objects.limit, 2000) << "a step per object at least";

        // The plain read has no one to tell and reads the same drawing.
        OdDbDatabasePtr plain = odDbCreateDatabase(false);
        ASSERT_EQ(plain->readFile(path), eOk);
        EXPECT_EQ(LinesOf(plain.get()), 2000u);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A file of over a hundred megabytes is read in parts side by side: every record comes from its own
// place (lines strewn over the file between long comments), and the file's phase still steps once a
// block, up to its limit.
TEST(ReadProgress, ALargeFileReadInPartsKeepsEveryRecordInItsPlace) {
    odKitInitialize();
    const std::string padding = "999\n" + std::string(1u << 20, 'c') + "\n";
    std::string data = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    constexpr int kLines = 110;
    for (int i = 0; i < kLines; ++i) {
        const std::string x = std::to_string(i);
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        data += padding + "0\nLINE\n5\n" + handle + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" +
                x + "\n20\n0\n30\n0\n11\n" + x + "\n21\n-7\n31\n0\n";
    }
    data += "0\nENDSEC\n0\nEOF\n";
    const fs::path dir = fs::temp_directory_path() / ("np-read-parts-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const fs::path file = dir / "large.dxf";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    data.clear();
    OdSmartPtr<CRecordingServices> services(new CRecordingServices);
    OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(file.string()));
    ASSERT_FALSE(db.isNull());
    ASSERT_FALSE(services->phases.empty());
    const TPhase& phase = services->phases.front();
    EXPECT_EQ(phase.name.rfind("Loading handles", 0), 0u) << phase.name;
    EXPECT_GT(phase.limit, 12) << "a step for each block of the file";
    EXPECT_EQ(phase.steps, phase.limit);
    std::vector<double> xs;
    for (const auto& id : OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds()) {
        OdDbLinePtr line = OdDbLine::cast(id.openObject());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->getDbHandle().value(), std::uint64_t(0x100 + line->startPoint().x));
        EXPECT_EQ(line->endPoint(), OdGePoint3d(line->startPoint().x, -7, 0));
        xs.push_back(line->startPoint().x);
    }
    ASSERT_EQ(xs.size(), std::size_t(kLines));
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(xs[std::size_t(i)], i);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A file of tens of megabytes is read as the read asks for its bytes, a window of it and then a stretch
// of its entities at a time: the same drawing as read from memory, and the file's phase still steps
// up to its limit before the objects' phase starts.
TEST(ReadProgress, ALargeFileReadAsItGoesIsTheDrawingReadFromMemory) {
    odKitInitialize();
    std::string data =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100000\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n";
    constexpr int kLines = 200000;
    for (int i = 0; i < kLines; ++i) {
        const std::string x = std::to_string(i);
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        data += "0\nLINE\n5\n" + std::string(handle) + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" + x +
                ".125\n20\n0\n30\n0\n11\n" + x + "\n21\n-7.5\n31\n0\n";
    }
    data += "0\nENDSEC\n0\nEOF\n";
    ASSERT_GT(data.size(), std::size_t(16) << 20);
    const fs::path dir = fs::temp_directory_path() / ("np-read-streamed-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const fs::path file = dir / "streamed.dxf";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    OdDbDatabasePtr fromMemory = odDbCreateDatabase(false);
    OdBinaryData bytes;
    bytes.assign(reinterpret_cast<const std::uint8_t*>(data.data()),
                 reinterpret_cast<const std::uint8_t*>(data.data()) + data.size());
    ASSERT_EQ(odDbReadDrawingBuffer(fromMemory.get(), bytes, OdString(L"streamed.dxf"), nullptr), eOk);
    data.clear();

    OdSmartPtr<CRecordingServices> services(new CRecordingServices);
    OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(file.string()));
    ASSERT_FALSE(db.isNull());
    ASSERT_EQ(services->phases.size(), 2u);
    EXPECT_EQ(services->phases[0].name.rfind("Loading handles", 0), 0u) << services->phases[0].name;
    EXPECT_EQ(services->phases[1].name.rfind("Loading from", 0), 0u) << services->phases[1].name;
    for (const TPhase& p : services->phases) {
        EXPECT_EQ(p.steps, p.limit) << p.name;
        EXPECT_TRUE(p.stopped) << p.name;
    }
    const auto& ids = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds();
    const auto& expected = OdDbBlockTableRecord::cast(fromMemory->getModelSpaceId().openObject())->entityIds();
    ASSERT_EQ(ids.size(), std::size_t(kLines));
    ASSERT_EQ(expected.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        OdDbLinePtr line = OdDbLine::cast(ids[i].openObject());
        OdDbLinePtr same = OdDbLine::cast(expected[i].openObject());
        ASSERT_TRUE(line && same) << i;
        EXPECT_EQ(line->getDbHandle(), same->getDbHandle()) << i;
        EXPECT_EQ(line->startPoint(), same->startPoint()) << i;
        EXPECT_EQ(line->endPoint(), same->endPoint()) << i;
    }
    EXPECT_EQ(OdDbLine::cast(ids.back().openObject())->startPoint(), OdGePoint3d(kLines - 1 + 0.125, 0, 0));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A save steps its phase while the objects are written (so a progress bar moves before the end), up to
// its limit, and every call comes from the saving thread, though the records are made on worker threads.
TEST(WriteProgress, EverySaveStepsItsPhaseFromTheSavingThread) {
    odKitInitialize();
    OdSmartPtr<CRecordingServices> services(new CRecordingServices);
    OdDbDatabasePtr db = services->createDatabase(true);
    {
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        // Enough lines for several runs of records.
        for (int i = 0; i < 30000; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(i, 0, 0));
            line->setEndPoint(OdGePoint3d(i, 100, 0));
            ms->appendOdDbEntity(line.get());
        }
    }
    ASSERT_EQ(db->appServices(), services.get());
    const fs::path dir = fs::temp_directory_path() / ("np-write-progress-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const struct {
        OdDb::SaveType type;
        OdDb::DwgVersion version;
        const char* file;
        const char* phase;
    } saves[] = {
        {OdDb::kDwg, OdDb::vAC15, "lines2000.dwg", "Saving to DWG"},
        {OdDb::kDwg, OdDb::vAC32, "lines2018.dwg", "Saving to DWG"},
        {OdDb::kDxf, OdDb::vAC32, "lines.dxf", "Saving to DXF"},
        {OdDb::kDxb, OdDb::vAC32, "lines.bin.dxf", "Saving to DXF"},
        {OdDb::kDxf, OdDb::vAC09, "lines12.dxf", "Saving to DXF"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.file);
        services->phases.clear();
        services->callers.clear();
        ASSERT_EQ(db->writeFile(OdString::fromUtf8((dir / s.file).string()), s.type, s.version), eOk);
        ASSERT_EQ(services->phases.size(), 1u);
        const TPhase& p = services->phases.front();
        EXPECT_EQ(p.name, s.phase);
        EXPECT_GE(p.limit, 3) << "steps while the entities are written, not only at the end";
        EXPECT_EQ(p.steps, p.limit) << "every step of the phase was reported before it stopped";
        EXPECT_TRUE(p.stopped);
        for (const std::thread::id& caller : services->callers) {
            EXPECT_EQ(caller, std::this_thread::get_id());
        }
        EXPECT_TRUE(fs::exists(dir / s.file));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A drawing keeps a plain pointer to the services it was made with; saved after they are gone, it is
// written whole and its progress goes to no one.
TEST(WriteProgress, ASaveAfterItsServicesAreGoneTellsNoOne) {
    odKitInitialize();
    OdDbDatabasePtr db;
    {
        OdSmartPtr<CRecordingServices> services(new CRecordingServices);
        db = services->createDatabase(true);
        EXPECT_TRUE(OdDbHostAppServices::isLive(db->appServices()));
    }
    EXPECT_FALSE(OdDbHostAppServices::isLive(db->appServices()));
    {
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(10, 10, 0));
        ms->appendOdDbEntity(line.get());
    }
    const fs::path dir = fs::temp_directory_path() / ("np-write-orphan-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    for (const auto& [type, name] : {std::pair{OdDb::kDwg, "a.dwg"}, std::pair{OdDb::kDxf, "a.dxf"}}) {
        const OdString path = OdString::fromUtf8((dir / name).string());
        ASSERT_EQ(db->writeFile(path, type, OdDb::vAC32), eOk) << name;
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        ASSERT_EQ(back->readFile(path), eOk) << name;
        EXPECT_EQ(LinesOf(back.get()), 1u) << name;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
