// A save through the database's host services tells them its progress as one phase ("Saving to"),
// stepped while the objects are written (so a progress bar moves before the end) up to its limit and
// stopped; every call comes from the saving thread, though the records are made on worker threads.
#include <gtest/gtest.h>

#include <filesystem>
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

// A phase that was started but given no limit keeps limit 0, which the check for at least three
// steps then rejects.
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
    // Applies to the phase started last. With no phase yet, only the calling thread is noted and
    // the limit is dropped.
    void setLimit(int max) override {
        Note();
        if (!phases.empty()) {
            phases.back().limit = max;
        }
    }
    void meterProgress() override {
        Note();
        // A step after stop() is not counted, so steps equal to limit means that the whole phase
        // was reported before it was stopped.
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
    std::vector<std::thread::id> callers;

private:
    // Each override calls this first, so a call that changes no phase still has its thread
    // checked.
    void Note() { callers.push_back(std::this_thread::get_id()); }
};

TEST(WriteProgress, EverySaveStepsItsPhaseFromTheSavingThread) {
    odKitInitialize();
    OdSmartPtr<CRecordingServices> services(new CRecordingServices);
    // The database is made by the recording services so that its saves report to them; the
    // assertion on appServices() below confirms the link before anything is written.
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
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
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
    // One database is saved five times. Both lists are emptied before each save, so the check for
    // exactly one phase speaks of that save alone.
    for (const auto& s : saves) {
        SCOPED_TRACE(s.file);
        services->phases.clear();
        services->callers.clear();
        ASSERT_EQ(db->writeFile(OdString::fromUtf8((dir / s.file).string()), s.type, s.version), eOk);
        ASSERT_EQ(services->phases.size(), 1u);
        const TPhase& p = services->phases.front();
        EXPECT_EQ(p.name, s.phase);
        EXPECT_GE(p.limit, 3) << "steps while the entities are written, not only at the end";
        // A limit of 40 with 39 steps would fail here, and so would a 41st step reported before
        // the stop.
        EXPECT_EQ(p.steps, p.limit) << "every step of the phase was reported before it stopped";
        EXPECT_TRUE(p.stopped);
        // The test body runs on the thread that called writeFile, so a call made from a worker
        // thread shows up as a different id.
        for (const std::thread::id& caller : services->callers) {
            EXPECT_EQ(caller, std::this_thread::get_id());
        }
        EXPECT_TRUE(fs::exists(dir / s.file));
    }
    // The overload with an error code does not throw when a file cannot be removed, so cleaning up
    // cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
