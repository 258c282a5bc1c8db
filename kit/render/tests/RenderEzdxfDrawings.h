#pragma once
// Drawings an ezdxf script of the render tests makes, read into the kit, and what one entity draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/ScratchFolder.h"

namespace render_test {

inline bool haveEzdxf() {
    static const bool have = std::filesystem::exists("/usr/bin/python3") &&
                             std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return have;
}

// Runs the script of kit/render/tests into a fresh folder below the scratch folder and gives the folder.
inline std::filesystem::path runDrawingScript(const std::string& script, const std::filesystem::path& into) {
    std::filesystem::create_directories(into);
    std::filesystem::path path = std::filesystem::path(NP_SOURCE_DIR) / "kit/render/tests" / script;
    std::string cmd = "/usr/bin/python3 '" + path.string() + "' '" + into.string() + "'";
    EXPECT_EQ(0, std::system(cmd.c_str())) << script;
    return into;
}

inline OdDbDatabasePtr loadDrawing(const std::filesystem::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

// The drawing as read, and as read back from the DWG the kit writes of it in each release.
struct Source {
    std::string what;
    OdDbDatabasePtr db;
};

inline std::vector<Source> drawingSources(const std::filesystem::path& dxf,
                                          const std::filesystem::path& scratch) {
    std::vector<Source> out;
    OdDbDatabasePtr db = loadDrawing(dxf);
    EXPECT_FALSE(db.isNull()) << dxf;
    if (db.isNull())
        return out;
    out.push_back({"DXF", db});
    std::filesystem::path resaved = scratch / (dxf.stem().string() + "_resaved.dxf");
    EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(resaved.string()), OdDb::kDxf, OdDb::vAC32));
    if (OdDbDatabasePtr back = loadDrawing(resaved))
        out.push_back({"DXF resaved", back});
    else
        ADD_FAILURE() << "the resaved DXF reads";
    for (auto [release, name] :
         {std::pair{OdDb::vAC15, "2000"}, std::pair{OdDb::vAC18, "2004"}, std::pair{OdDb::vAC21, "2007"},
          std::pair{OdDb::vAC24, "2010"}, std::pair{OdDb::vAC27, "2013"}, std::pair{OdDb::vAC32, "2018"}}) {
        std::filesystem::path dwg = scratch / (dxf.stem().string() + "_" + name + ".dwg");
        EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, release)) << name;
        OdDbDatabasePtr back = loadDrawing(dwg);
        EXPECT_FALSE(back.isNull()) << name;
        if (!back.isNull())
            out.push_back({std::string("DWG ") + name, back});
    }
    return out;
}

// What one entity draws.

// What one entity draws.
inline OdGiDisplayList drawnEntity(OdDbDatabase* db, const OdDbEntity* e) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer v(ctx.get());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    v.drawEntity(e, list);
    return list;
}

}  // namespace render_test

#define SKIP_WITHOUT_EZDXF()       \
    if (!render_test::haveEzdxf()) \
        GTEST_SKIP() << "python3 with ezdxf is needed to make the drawings";
