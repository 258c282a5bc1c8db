// A read through host services tells them its progress: first the file's blocks ("Loading handles"),
// then the drawing's objects ("Loading from"), each phase started, stepped up to its limit and stopped;
// a read without host services reports nothing and reads the same drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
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
    void start(const OdString& text) override { phases.push_back({text.toUtf8()}); }
    void setLimit(int max) override {
        if (!phases.empty()) {
            phases.back().limit = max;
        }
    }
    void meterProgress() override {
        if (!phases.empty()) {
            ++phases.back().steps;
        }
    }
    void stop() override {
        if (!phases.empty()) {
            phases.back().stopped = true;
        }
    }
    std::vector<TPhase> phases;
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

}  // namespace
