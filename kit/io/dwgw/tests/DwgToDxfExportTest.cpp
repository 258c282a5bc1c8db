// Every shared DWG drawing, read by the kit and filed as DXF, opens in an independent reader (ezdxf)
// with no audit error: nothing the DWG held goes out as an empty or malformed record.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();  // installs the translation of kept DWG data to DXF groups
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

std::vector<std::string> allDwgFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(test::drawingsDir(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".dwg")
            files.push_back(std::filesystem::relative(it->path(), test::drawingsDir()).string());
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        files.push_back("(none)");
    return files;
}

// Runs a Python script with ezdxf on a DXF file and answers what it printed (errors included).
std::string runEzdxfScript(const std::string& script, const std::string& dxfPath) {
    std::string scriptPath = dxfPath + ".py";
    std::ofstream(scriptPath) << script;
    std::string cmd = "/usr/bin/python3 '" + scriptPath + "' '" + dxfPath + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
            out.append(buf, n);
        pclose(pipe);
    }
    std::filesystem::remove(scriptPath);
    return out;
}

// ezdxf's verdict on a file: empty when it loads and its audit finds no error, else what it said.
std::string ezdxfVerdict(const std::string& path) {
    std::string script =
        "import sys, ezdxf\n"
        "try:\n"
        "    d = ezdxf.readfile(sys.argv[1])\n"
        "except Exception as e:\n"
        "    print('load:', type(e).__name__, e); sys.exit(0)\n"
        "a = d.audit()\n"
        "for e in a.errors[:5]: print('audit:', e.code, e.message)\n"
        "print('model', len(d.modelspace()))\n";
    return runEzdxfScript(script, path);
}

bool haveEzdxf() {
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

// Records of an ASCII DXF file that carry nothing of their own: no subclass marker past the entity's
// common one (placeholders have no data of their own and are left out).
std::vector<std::string> emptyRecords(const std::string& text) {
    std::vector<std::string> empty;
    std::istringstream in(text);
    std::string code, value, type, handle;
    bool own = true;
    auto close = [&] {
        if (!own && type != "ACDBPLACEHOLDER")
            empty.push_back(type + " #" + handle);
    };
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        int c = std::stoi(code);
        if (c == 0) {
            close();
            type = value;
            handle.clear();
            // Only records of the sections that hold objects and entities are judged.
            own = value == "SECTION" || value == "ENDSEC" || value == "EOF" || value == "ENDTAB" ||
                  value == "TABLE" || value == "BLOCK" || value == "ENDBLK" || value == "SEQEND" ||
                  value == "CLASS";
        } else if (c == 5) {
            handle = value;
        } else if (c == 100 && value != "AcDbEntity") {
            own = true;
        }
    }
    close();
    return empty;
}

struct Target {
    OdDb::DwgVersion version;
    bool binary;
    const char* name;
};

class DwgToDxf : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgToDxf, SavedAsDxfLoadsInEzdxfWithNoAuditError) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/" + GetParam(), bytes))
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    if (!haveEzdxf())
        GTEST_SKIP() << "ezdxf is not installed for /usr/bin/python3";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr, nullptr, nullptr), eOk);
    std::size_t modelCount = 0;
    if (OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject()))
        for (const OdDbObjectId& id : ms->entityIds())
            modelCount += id.isErased() ? 0 : 1;
    auto dir = std::filesystem::temp_directory_path() / ("kit_dwg2dxf_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string stem = GetParam();
    std::replace(stem.begin(), stem.end(), '/', '_');
    for (Target t : {Target{OdDb::vAC32, false, "2018"}, Target{OdDb::vAC32, true, "2018b"},
                     Target{OdDb::vAC27, false, "2013"}, Target{OdDb::vAC24, false, "2010"},
                     Target{OdDb::vAC21, false, "2007"}, Target{OdDb::vAC18, false, "2004"},
                     Target{OdDb::vAC15, false, "2000"}, Target{OdDb::vAC15, true, "2000b"},
                     Target{OdDb::vAC09, false, "R12"}}) {
        std::string out, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), t.version, t.binary, out, message), eOk) << message;
        auto path = dir / (stem + "_" + t.name + ".dxf");
        std::ofstream(path, std::ios::binary) << out;
        if (!t.binary && t.version != OdDb::vAC09) {
            std::vector<std::string> empty = emptyRecords(out);
            EXPECT_TRUE(empty.empty()) << GetParam() << " as DXF " << t.name << ": " << empty.size()
                                       << " empty records, the first " << empty.front();
        }
        std::string verdict = ezdxfVerdict(path.string());
        // What ezdxf finds in model space is what the drawing holds there (R12 files explode what
        // that release lacks, so they are only checked for loading).
        std::string counted = "model " + std::to_string(modelCount) + "\n";
        const std::size_t at = verdict.rfind("model ");
        std::string problems = verdict.substr(0, at);
        std::string found = at == std::string::npos ? std::string() : verdict.substr(at);
        EXPECT_EQ(problems, "") << GetParam() << " as DXF " << t.name;
        if (t.version != OdDb::vAC09) {
            EXPECT_EQ(found, counted) << GetParam() << " as DXF " << t.name;
        }
        // Our own reader takes the file back.
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        EXPECT_EQ(dxf::DxfReadDatabase(back.get(), out, message), eOk)
            << GetParam() << " as DXF " << t.name << ": " << message;
    }
}

// What ezdxf reads of the kept objects of a drawing saved as DXF 2018.
std::string ezdxfKeptFacts(const std::string& dwgName) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/" + dwgName, bytes))
        return "missing";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr, nullptr, nullptr) != eOk)
        return "unread";
    std::string out, message;
    if (dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, false, out, message) != eOk)
        return "unwritten: " + message;
    auto path = std::filesystem::temp_directory_path() / ("kit_kept_" + std::to_string(getpid()) + ".dxf");
    std::ofstream(path, std::ios::binary) << out;
    std::string facts = runEzdxfScript("import sys, ezdxf\n"
                             "d = ezdxf.readfile(sys.argv[1])\n"
                             "for e in d.modelspace().query('MLINE'):\n"
                             "    print('mline', e.dxf.style_name, len(e.vertices))\n"
                             "for s in d.objects.query('MLINESTYLE'):\n"
                             "    print('mlinestyle', s.dxf.name, len(s.elements))\n"
                             "names = [t.value for s in d.objects.query('SCALE')\n"
                             "         for t in s.xtags.get_subclass('AcDbScale') if t.code == 300]\n"
                             "print('scale 1:1', '1:1' in names)\n"
                             "p = d.objects.query('ACAD_PROXY_OBJECT')\n"
                             "print('proxies with data', sum(1 for o in p if any(t.code == 310 for t in o.xtags.get_subclass('AcDbProxyObject'))) == len(p))\n",
        path.string());
    std::filesystem::remove(path);
    return facts;
}

TEST(DwgToDxfKeptObjects, MultilinesStylesScalesAndProxiesCarryTheirData) {
    if (!haveEzdxf())
        GTEST_SKIP() << "ezdxf is not installed for /usr/bin/python3";
    std::vector<uint8_t> probe;
    if (!test::loadFile(test::drawingsDir() + "/entities-2018/Multiline.dwg", probe))
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    // The multiline keeps its six vertices and its style's two lines; the scale list its names.
    EXPECT_EQ(ezdxfKeptFacts("entities-2018/Multiline.dwg"),
              "mline STANDARD 6\nmlinestyle STANDARD 2\nscale 1:1 True\nproxies with data True\n");
    // Objects of other applications go out as proxy records with their data.
    std::string facts = ezdxfKeptFacts("example_2018.dwg");
    EXPECT_NE(facts.find("proxies with data True"), std::string::npos) << facts;
}

INSTANTIATE_TEST_SUITE_P(SharedDrawings, DwgToDxf, ::testing::ValuesIn(allDwgFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
}  // namespace kit::dwg

#endif
