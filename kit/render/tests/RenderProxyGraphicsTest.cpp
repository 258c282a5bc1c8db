// Proxy entities of DXF 2013 and later, whose graphics are sized by a 64-bit group: read and drawn, as
// read from a DXF ezdxf writes and from every file the kit writes of it; and written in the form of
// the release saved, so that ezdxf finds and draws their graphics in the DXF the kit writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// One script does both jobs, chosen by its first argument: make writes the drawing, check reports
// on a DXF.
const fs::path kScript = fs::path(NP_SOURCE_DIR) / "kit/render/tests/proxy_graphics.py";

fs::path madeDrawing() {
    // The static runs the script once per process, at the first call, and both tests then share
    // the drawing and its folder. A failing script is reported in the test that called first,
    // while the path is returned all the same.
    static const fs::path dxf = [] {
        const fs::path dir = np::test::ScratchFolder("proxies_");
        fs::create_directories(dir);
        const std::string cmd = "/usr/bin/python3 '" + kScript.string() + "' make '" + dir.string() + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        return dir / "proxies.dxf";
    }();
    return dxf;
}

// Returns what the script prints. If the command cannot be started the result is empty, which
// fails the caller's comparison.
std::string checked(const fs::path& dxf) {
    std::string out;
    const std::string cmd = "/usr/bin/python3 '" + kScript.string() + "' check '" + dxf.string() + "'";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        // fread returns 0 at the end of the output, which ends the loop. The buffer has no NUL at
        // its end, so the count has to go along to append.
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The box of each proxy's drawn polylines, "x0 y0 x1 y1", in model space order.
std::vector<std::string> drawnProxies(OdDbDatabase* db) {
    std::vector<std::string> out;
    for (const OdDbObjectId& id : OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds()) {
        OdDbProxyEntityPtr proxy = OdDbProxyEntity::cast(id.openObject());
        // The cast gives null for an entity of another kind, which is passed over and takes no
        // place in the result.
        if (!proxy)
            continue;
        const OdGiDisplayList list = render_test::drawnEntity(db, proxy.get());
        // The extremes start the wrong way round, so the first point sets all four.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        // A primitive holds no points itself; it names a run of count entries from first in the
        // list's shared points.
        for (const OdGiPrimitive& p : list.prims)
            for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
                x0 = std::min(x0, list.points[i].x), x1 = std::max(x1, list.points[i].x);
                y0 = std::min(y0, list.points[i].y), y1 = std::max(y1, list.points[i].y);
            }
        // The stream's default format writes 10 and not 10.000000, and its six digits hide
        // rounding noise, so the text can be compared with kSquares directly. A proxy without
        // graphics still adds an entry, "none", so the others keep their places.
        std::ostringstream box;
        if (list.prims.empty())
            box << "none";
        else
            box << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1;
        out.push_back(box.str());
    }
    return out;
}

const std::vector<std::string> kSquares = {"0 0 10 10", "20 0 30 10", "40 0 50 10"};

TEST(RenderProxyGraphics, GraphicsSizedBy64BitGroupsAreReadAndDrawnThroughSaves) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing();
    // Each source has to give the same three boxes in the same order, so graphics lost or moved in
    // one form of the file show up under its name.
    for (const render_test::Source& s : render_test::drawingSources(dxf, dxf.parent_path()))
        EXPECT_EQ(kSquares, drawnProxies(s.db.get())) << s.what;
}

// The first group after the proxy record's class numbers (90, 91) in a DXF file: the graphics size.
std::string graphicsSizeCode(const fs::path& dxf) {
    std::ifstream in(dxf);
    std::string code, value;
    bool inRecord = false;
    // A DXF file is pairs of lines, a group code and its value. Reading both at once keeps the two
    // in step, so a value such as "100" is never taken for a code.
    while (std::getline(in, code) && std::getline(in, value)) {
        // Codes may be padded with blanks in front, so " 90" has to become "90" before it is
        // compared. The loop below then drops the carriage return that getline leaves from CRLF
        // line ends.
        code.erase(0, code.find_first_not_of(' '));
        for (std::string* line : {&code, &value})
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
        // Each 100 group opens a new part of a record, so the flag also goes off again at the next
        // marker. For AcDbProxyEntity followed by 90, 91 and 160 the result is "160".
        if (code == "100")
            inRecord = value == "AcDbProxyEntity";
        else if (inRecord && code != "90" && code != "91")
            return code;
    }
    // No such record, or nothing after its class numbers, gives an empty code, which matches no
    // expected one.
    return "";
}

TEST(RenderProxyGraphics, TheDxfOfADwgWithProxiesCarriesTheirGraphicsInTheFormOfItsRelease) {
    SKIP_WITHOUT_EZDXF();
    const fs::path dxf = madeDrawing();
    OdDbDatabasePtr read = render_test::loadDrawing(dxf);
    ASSERT_FALSE(read.isNull());
    // The drawing goes through a DWG and back, so that the saves below start both from graphics
    // read from a DWG and from those read from the DXF.
    const fs::path dwg = dxf.parent_path() / "proxies_export.dwg";
    ASSERT_EQ(eOk, read->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, OdDb::vAC32));
    OdDbDatabasePtr fromDwg = render_test::loadDrawing(dwg);
    ASSERT_FALSE(fromDwg.isNull());
    struct Case {
        OdDb::DwgVersion release;
        const char* name;
        const char* sizeCode;
    };
    // The size group changes with the release written: 160 from 2013 on, 92 before. Two releases
    // on each side of the change are tried.
    for (const Case& c : {Case{OdDb::vAC32, "2018", "160"}, Case{OdDb::vAC27, "2013", "160"},
                          Case{OdDb::vAC24, "2010", "92"}, Case{OdDb::vAC15, "2000", "92"}}) {
        for (OdDbDatabase* db : {fromDwg.get(), read.get()}) {
            // Both databases write to the same name for a release, so each file has to be checked
            // before the next round replaces it.
            const fs::path out = dxf.parent_path() / (std::string("proxies_") + c.name + ".dxf");
            ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(out.string()), OdDb::kDxf, c.release)) << c.name;
            const char* from = db == read.get() ? " from DXF" : " from DWG";
            EXPECT_EQ(c.sizeCode, graphicsSizeCode(out)) << c.name << from;
            // The whole output is compared, so a missing, extra or shifted proxy fails as much as
            // a different audit count.
            EXPECT_EQ("proxy 0 0 10 10\nproxy 20 0 30 10\nproxy 40 0 50 10\naudit 0\n", checked(out)) << c.name << from;
        }
    }
}

}  // namespace
