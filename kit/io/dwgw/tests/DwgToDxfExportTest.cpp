// Every shared DWG drawing, read by the kit and filed as DXF, opens in an independent reader (ezdxf)
// with no audit error, and ezdxf finds the same table records and the same number of entities in every
// block as the kit holds: nothing the DWG held goes out as an empty or malformed record, or is lost.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include "platform/core/Process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/testdata/ScratchFolder.h"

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
    std::vector<std::string> files = test::sharedDwgFiles();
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

// ezdxf's verdict on a file: what it found wrong (nothing when it loads and its audit finds no error),
// then "contents" and the records of the seven symbol tables and the entity count of every block,
// one line each, sorted.
std::string ezdxfVerdict(const std::string& path) {
    std::string script =
        "import sys, ezdxf\n"
        "try:\n"
        "    d = ezdxf.readfile(sys.argv[1])\n"
        "except Exception as e:\n"
        "    print('load:', type(e).__name__, e); sys.exit(0)\n"
        "a = d.audit()\n"
        "for e in a.errors[:5]: print('audit:', e.code, e.message)\n"
        "print('contents')\n"
        "lines = []\n"
        "for kind, t in (('LAYER', d.layers), ('LTYPE', d.linetypes), ('STYLE', d.styles),\n"
        "                ('DIMSTYLE', d.dimstyles), ('UCS', d.ucs), ('VIEW', d.views), ('APPID', "
        "d.appids)):\n"
        "    lines += [kind + ' ' + r.dxf.name.upper() for r in t]\n"
        "lines += ['VPORT ' + r.dxf.name.upper() for r in d.viewports]\n"
        "lines += ['BLOCK %s %d' % (b.name.upper(), len(b)) for b in d.blocks]\n"
        "print('\\n'.join(sorted(lines)))\n";
    return runEzdxfScript(script, path);
}

std::string upper(const OdString& s) {
    std::string u = s.toUtf8();
    for (char& c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The same lines from our own reading of a drawing: table records by name, blocks with the number of
// entities they hold. ezdxf adds the records every drawing needs when a file has none of them (a
// drawing without dimensions has no DEFPOINTS layer), so those count as there.
std::string kitContents(OdDbDatabase* db) {
    std::vector<std::string> lines;
    const std::pair<const char*, OdDbObjectId> tables[] = {
        {"LAYER", db->getLayerTableId()},     {"LTYPE", db->getLinetypeTableId()},
        {"STYLE", db->getTextStyleTableId()}, {"DIMSTYLE", db->getDimStyleTableId()},
        {"UCS", db->getUCSTableId()},         {"VIEW", db->getViewTableId()},
        {"APPID", db->getRegAppTableId()},    {"VPORT", db->getViewportTableId()}};
    for (const auto& [kind, tableId] : tables) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(tableId.openObject());
        if (table.isNull())
            continue;
        for (const OdDbObjectId& id : table->recordIds()) {
            OdDbSymbolTableRecordPtr r = OdDbSymbolTableRecord::cast(id.openObject());
            if (!r.isNull() && !id.isErased())
                lines.push_back(std::string(kind) + " " + upper(r->getName()));
        }
    }
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const OdDbObjectId& id : blocks->recordIds()) {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(id.openObject());
        if (b.isNull() || id.isErased())
            continue;
        std::size_t n = 0;
        for (const OdDbObjectId& e : b->entityIds())
            n += e.isErased() ? 0 : 1;
        lines.push_back("BLOCK " + upper(b->getName()) + " " + std::to_string(n));
    }
    for (const char* needed : {"LAYER 0", "LAYER DEFPOINTS", "LTYPE BYBLOCK", "LTYPE BYLAYER",
                               "LTYPE CONTINUOUS", "STYLE STANDARD", "DIMSTYLE STANDARD", "APPID ACAD"}) {
        if (std::find(lines.begin(), lines.end(), needed) == lines.end())
            lines.push_back(needed);
    }
    std::sort(lines.begin(), lines.end());
    std::string out = "contents\n";
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// What a verdict says is wrong, and what it lists, apart.
std::pair<std::string, std::string> splitVerdict(const std::string& verdict) {
    const std::size_t at = verdict.rfind("contents\n");
    if (at == std::string::npos)
        return {verdict, ""};
    return {verdict.substr(0, at), verdict.substr(at)};
}

// The lines of one listing missing from the other, both ways, for a readable failure.
std::string listingDifference(const std::string& want, const std::string& got) {
    auto lines = [](const std::string& s) {
        std::vector<std::string> v;
        std::istringstream in(s);
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        return v;
    };
    std::vector<std::string> a = lines(want), b = lines(got), onlyA, onlyB;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    std::string out;
    for (const auto& l : onlyA)
        out += "  missing: " + l + "\n";
    for (const auto& l : onlyB)
        out += "  extra:   " + l + "\n";
    return out;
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
            // Only records of the sections that hold objects and entities are judged (the data store's
            // records have no subclass markers).
            own = value == "SECTION" || value == "ENDSEC" || value == "EOF" || value == "ENDTAB" ||
                  value == "TABLE" || value == "BLOCK" || value == "ENDBLK" || value == "SEQEND" ||
                  value == "CLASS" || value == "ACDSSCHEMA" || value == "ACDSRECORD";
        } else if (c == 5) {
            handle = value;
        } else if (c == 100 && value != "AcDbEntity") {
            own = true;
        }
    }
    close();
    return empty;
}

// The classes of the proxy records of an ASCII DXF file, by the name its CLASSES section gives their
// class number; proxies the source itself held (DWG's own proxy types) under one name of their own.
std::multiset<std::string> proxyClasses(const std::string& text) {
    std::multiset<std::string> out;
    std::vector<std::string> classes;
    std::istringstream in(text);
    std::string code, value, type;
    bool inClass = false, inProxy = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        const int c = std::stoi(code);
        if (c == 0) {
            inClass = value == "CLASS";
            inProxy = value == "ACAD_PROXY_OBJECT" || value == "ACAD_PROXY_ENTITY";
        } else if (inClass && c == 1) {
            classes.push_back(value);
        } else if (inProxy && c == 91) {
            const int n = std::stoi(value);
            out.insert(n == 498 || n == 499                           ? "(a proxy in the source)"
                       : n >= 500 && n - 500 < int(classes.size()) ? classes[n - 500]
                                                                    : "#" + value);
            inProxy = false;
        }
    }
    return out;
}

// What a drawing saved as DXF may still hold as proxy records: another application's class, the
// proxies of the source, and the two 2018 table styles whose table's own cell style DXF's form cannot
// give back (they go whole rather than lose it).
std::multiset<std::string> expectedProxies(const std::string& drawing, OdDbDatabase* db) {
    std::multiset<std::string> out;
    if (drawing == "entities-2000/PolyLine2D.dwg")
        out.insert("CSACDOCUMENTOPTIONS");
    if (drawing == "entities-2018/Leader.dwg" || drawing == "example_2018.dwg")
        out.insert("TABLESTYLE");
    db->forEachObject([&](const OdDbObjectId& id) {
        const OdDbProxyData* k = odDbKeptDataOf(id.openObject().get());
        if (k && (k->dwgClassNumber == 498 || k->dwgClassNumber == 499))
            out.insert("(a proxy in the source)");
    });
    return out;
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
    const std::string kept = kitContents(db.get());
    const std::multiset<std::string> proxies = expectedProxies(GetParam(), db.get());
    const std::filesystem::path dir = np::test::ScratchFolder("kit_dwg2dxf_");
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
            // Every class of known layout goes as its own record.
            EXPECT_EQ(proxyClasses(out), proxies) << GetParam() << " as DXF " << t.name;
        }
        auto [problems, found] = splitVerdict(ezdxfVerdict(path.string()));
        EXPECT_EQ(problems, "") << GetParam() << " as DXF " << t.name;
        // What ezdxf finds in the tables and blocks is what the drawing holds there (R12 files
        // explode what that release lacks, so they are only checked for loading).
        if (t.version != OdDb::vAC09) {
            EXPECT_EQ(found, kept) << GetParam() << " as DXF " << t.name << ":\n"
                                   << listingDifference(kept, found);
        }
        // Our own reader takes the file back.
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        EXPECT_EQ(dxf::DxfReadDatabase(back.get(), out, message), eOk)
            << GetParam() << " as DXF " << t.name << ": " << message;
        // The VX table is DWG's own: none of it goes to DXF, not even as a proxy record of its type.
        back->forEachObject([&](const OdDbObjectId& id) {
            const OdDbProxyData* k = odDbKeptDataOf(id.openObject().get());
            EXPECT_FALSE(k && (k->dwgClassNumber == 0x46 || k->dwgClassNumber == 0x47))
                << GetParam() << " as DXF " << t.name << ": #" << std::hex << uint64_t(id.getHandle());
        });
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
    auto path = std::filesystem::temp_directory_path() / ("kit_kept_" + std::to_string(GetCurrentProcessId()) + ".dxf");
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

// Objects kept as DWG data go out to DXF in proxy records naming their class; read back, each is the
// same object again: of its kit class (table styles, visual styles, ...) or a proxy standing for its
// class, with the same release, data bits, strings and references, so that a drawing converted to DXF
// and back to DWG keeps them. The class records keep the application names the DWG gave.
TEST(DwgToDxfKeptObjects, ProxyRecordsReadBackAsTheObjectsTheyCarry) {
    if (!std::filesystem::exists(test::drawingsDir() + "/example_2018.dwg"))
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    std::size_t compared = 0;
    for (const char* name :
         {"example_2000.dwg", "example_2018.dwg", "sample_2018.dwg", "entities-2018/Leader.dwg"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(test::loadFile(test::drawingsDir() + "/" + name, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr, nullptr, nullptr), eOk);
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, false, text, message), eOk) << message;
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(dxf::DxfReadDatabase(back.get(), text, message), eOk) << message;
        db->forEachObject([&](const OdDbObjectId& id) {
            OdDbObjectPtr a = id.openObject();
            const OdDbProxyData* ka = a.isNull() ? nullptr : odDbKeptDataOf(a.get());
            // A class record written for the object's class names the application the DWG named.
            if (ka && !ka->applicationName.isEmpty() && ka->dwgClassNumber >= 500) {
                const std::string record = "CLASS\r\n  1\r\n" + ka->originalDxfName.toUtf8() + "\r\n";
                if (std::size_t at = text.find(record); at != std::string::npos) {
                    const std::size_t app = text.find("\r\n  3\r\n", at);
                    ASSERT_NE(app, std::string::npos);
                    const std::size_t from = app + 7, to = text.find("\r\n", from);
                    EXPECT_EQ(text.substr(from, to - from), ka->applicationName.toUtf8())
                        << ka->originalDxfName.toUtf8();
                }
            }
            // Objects of a class record; fixed DWG types have no class for the record to name.
            if (!ka || id.isErased() || !odDbKeptGoesAsDxfProxy(a.get()) || ka->dwgClassNumber < 500)
                return;
            const unsigned long long h = static_cast<unsigned long long>(id.getHandle());
            OdDbObjectPtr b = back->getOdDbObjectId(id.getHandle()).openObject();
            ASSERT_FALSE(b.isNull()) << h;
            EXPECT_EQ(a->isA(), b->isA())
                << h << " " << a->isA()->name().toUtf8() << " came back as " << b->isA()->name().toUtf8();
            const OdDbProxyData* kb = odDbKeptDataOf(b.get());
            ASSERT_NE(kb, nullptr) << h;
            EXPECT_EQ(ka->originalDxfName.toUtf8(), kb->originalDxfName.toUtf8()) << h;
            EXPECT_EQ(ka->originalClassName.toUtf8(), kb->originalClassName.toUtf8()) << h;
            EXPECT_EQ(int(ka->dwgVersion), int(kb->dwgVersion)) << h;
            EXPECT_EQ(ka->maintenanceVersion, kb->maintenanceVersion) << h;
            EXPECT_EQ(ka->dwgDataBits, kb->dwgDataBits) << h;
            EXPECT_TRUE(ka->dwgData == kb->dwgData) << h;
            EXPECT_EQ(ka->dwgStringBits, kb->dwgStringBits) << h;
            EXPECT_TRUE(ka->dwgStrings == kb->dwgStrings) << h;
            EXPECT_TRUE(ka->graphics == kb->graphics) << h;
            EXPECT_TRUE(kb->dxfGroups.isNull()) << h;
            ASSERT_EQ(ka->dwgHandles.size(), kb->dwgHandles.size()) << h;
            for (std::size_t i = 0; i < ka->dwgHandles.size(); ++i)
                EXPECT_EQ(ka->dwgHandles[i].getHandle(), kb->dwgHandles[i].getHandle()) << h;
            ++compared;
        });
    }
    EXPECT_GT(compared, 0u);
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
