// The recovering read of DXF files, over damaged copies of the shared drawings made here: each row
// breaks a file in one way, names the entities that must survive, and the repair the audit must list.
#include "kit/io/dxf/DxfRecover.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/io/KitStartup.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfDocument.h"

namespace {

namespace fs = std::filesystem;

// A DXF file as its code/value line pairs.
struct TPair {
    std::string code;
    std::string value;
};
using TPairs = std::vector<TPair>;

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

TPairs Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    TPairs pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        pairs.push_back({Trimmed(code), value});
    }
    return pairs;
}

std::string Join(const TPairs& pairs) {
    std::string out;
    for (const auto& p : pairs) out += p.code + "\n" + p.value + "\n";
    return out;
}

bool Is(const TPair& p, const char* code, const char* value) {
    return p.code == code && Trimmed(p.value) == value;
}

// The index of the n-th (0-based) record of `type` after `from`, and where it ends.
std::size_t Find(const TPairs& pairs, const char* type, int nth = 0, std::size_t from = 0) {
    for (std::size_t i = from; i < pairs.size(); ++i) {
        if (Is(pairs[i], "0", type) && nth-- == 0) return i;
    }
    ADD_FAILURE() << "no " << type;
    return pairs.size();
}
std::size_t End(const TPairs& pairs, std::size_t at) {
    for (std::size_t i = at + 1; i < pairs.size(); ++i) {
        if (pairs[i].code == "0") return i;
    }
    return pairs.size();
}
TPairs Cut(TPairs& pairs, std::size_t at) {
    std::size_t end = End(pairs, at);
    TPairs record(pairs.begin() + long(at), pairs.begin() + long(end));
    pairs.erase(pairs.begin() + long(at), pairs.begin() + long(end));
    return record;
}
void Insert(TPairs& pairs, std::size_t at, const TPairs& records) {
    pairs.insert(pairs.begin() + long(at), records.begin(), records.end());
}
// The index of the 0/SECTION pair of section `name`.
std::size_t Section(const TPairs& pairs, const char* name) {
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (Is(pairs[i], "0", "SECTION") && Trimmed(pairs[i + 1].value) == name) return i;
    }
    ADD_FAILURE() << "no section " << name;
    return pairs.size();
}
void DropSection(TPairs& pairs, const char* name) {
    std::size_t at = Section(pairs, name);
    std::size_t end = Find(pairs, "ENDSEC", 0, at);
    pairs.erase(pairs.begin() + long(at), pairs.begin() + long(end + 1));
}
// The first record of `type` whose group `code` has `value`.
std::size_t FindWith(const TPairs& pairs, const char* type, const char* code, const char* value) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!Is(pairs[i], "0", type)) continue;
        for (std::size_t k = i + 1; k < End(pairs, i); ++k) {
            if (Is(pairs[k], code, value)) return i;
        }
    }
    ADD_FAILURE() << "no " << type << " with " << code << " " << value;
    return pairs.size();
}
std::string* LastGroup(TPairs& pairs, std::size_t at, const char* code) {
    std::string* last = nullptr;
    for (std::size_t k = at + 1; k < End(pairs, at); ++k) {
        if (pairs[k].code == code) last = &pairs[k].value;
    }
    return last;
}
std::string* Group(TPairs& pairs, std::size_t at, const char* code) {
    for (std::size_t k = at + 1; k < End(pairs, at); ++k) {
        if (pairs[k].code == code) return &pairs[k].value;
    }
    return nullptr;
}

struct TCounts {
    std::size_t model = 0;
    std::size_t blocks = 0;
    std::map<std::string, int> types;  // entities of every block by class
};

TCounts Count(OdDbDatabase* db) {
    TCounts c;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    c.model = model ? model->entityIds().size() : 0;
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const auto& id : blocks->recordIds()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        if (!block) continue;
        ++c.blocks;
        for (const auto& e : block->entityIds()) {
            OdDbObjectPtr obj = e.openObject();
            if (obj) ++c.types[obj->isA()->name().toUtf8()];
        }
    }
    return c;
}

// Counts what the audit lists.
class CListingAudit : public OdDbAuditInfo {
public:
    std::vector<std::string> lines;
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& done) override {
        lines.push_back(name.toUtf8() + ": " + value.toUtf8() + " (" + validation.toUtf8() + ") -> " +
                        done.toUtf8());
    }
    void printError(const OdDbObject*, const OdString& value, const OdString& v, const OdString& done) override {
        printError(OdString(L"object"), value, v, done);
    }
};

// Model space holds a text of `utf8`.
void ExpectText(OdDbDatabase* db, const char* utf8) {
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    bool found = false;
    for (const auto& id : model->entityIds()) {
        OdDbTextPtr text = OdDbText::cast(id.openObject());
        found = found || (text && text->textString() == OdString::fromUtf8(utf8));
    }
    EXPECT_TRUE(found) << "no text \"" << utf8 << "\" in model space";
}

// What becomes of the damaged text before it is read.
enum class EBytes {
    kAsIs,
    kMixedEnds,  // CR LF, LF and CR in turn
    kBinaryCut,  // written as binary DXF, its last tenth cut off
};

// In place of a difference: model space holds one entity for each record the damaged ENTITIES holds.
constexpr int kCountRecords = -1000;

std::size_t EntityRecords(const TPairs& pairs) {
    std::size_t n = 0;
    for (std::size_t i = Section(pairs, "ENTITIES") + 2; i < pairs.size() && !Is(pairs[i], "0", "ENDSEC"); ++i) {
        n += pairs[i].code == "0" && !Is(pairs[i], "0", "VERTEX") && !Is(pairs[i], "0", "SEQEND") &&
             !Is(pairs[i], "0", "ATTRIB");
    }
    return n;
}

struct TRow {
    const char* name;
    const char* file;
    std::function<void(TPairs&)> damage;
    const char* repair;   // a word of the repair the audit lists
    int modelDelta = 0;   // entities of model space beyond the original's
    bool blocksKept = true;
    EBytes bytes = EBytes::kAsIs;
    std::function<void(OdDbDatabase*)> check = {};  // what else the recovered drawing must hold
};

std::vector<TRow> Rows() {
    return {
        {"stray groups between sections", "example_r12.dxf",
         [](TPairs& p) { Insert(p, Find(p, "ENDSEC") + 1, {{"999", "note"}, {"5", "ABC"}, {"8", "0"}}); }, "stray"},
        {"R12 file of only ENTITIES, stray groups after it", "example_r12.dxf",
         [](TPairs& p) {
             DropSection(p, "HEADER");
             DropSection(p, "TABLES");
             DropSection(p, "BLOCKS");
             Insert(p, Find(p, "ENDSEC") + 1, {{"999", "written by hand"}, {"8", "0"}});
         },
         "stray", 0, false},
        {"file cut inside ENTITIES", "sample_2018.dxf",
         [](TPairs& p) {
             // Every record that starts before the cut is kept, the cut one with the groups it has.
             std::size_t at = Find(p, "LINE", 2, Section(p, "ENTITIES"));
             p.resize(at + 4);
         },
         "ends inside", kCountRecords},
        {"stray groups after EOF", "example_r12.dxf",
         [](TPairs& p) { p.push_back({"0", "JUNK"}); p.push_back({"1", "x"}); }, "after EOF"},
        {"file cut inside OBJECTS", "sample_2018.dxf",
         [](TPairs& p) { p.resize(Section(p, "OBJECTS") + 400); }, "ends inside"},
        {"no HEADER section", "sample_2018.dxf", [](TPairs& p) { DropSection(p, "HEADER"); }, ""},
        {"no TABLES section", "example_2018.dxf", [](TPairs& p) { DropSection(p, "TABLES"); }, "BLOCK_RECORD"},
        {"no BLOCKS section", "sample_2018.dxf", [](TPairs& p) { DropSection(p, "BLOCKS"); }, "", 0, false},
        {"no OBJECTS section", "example_2018.dxf", [](TPairs& p) { DropSection(p, "OBJECTS"); }, ""},
        {"BLOCK_RECORD between sections", "example_2018.dxf",
         [](TPairs& p) {
             TPairs r = Cut(p, Find(p, "BLOCK_RECORD", 5));
             Insert(p, Section(p, "BLOCKS"), r);
         },
         "outside every section"},
        {"BLOCK_RECORD in ENTITIES", "example_2018.dxf",
         [](TPairs& p) {
             TPairs r = Cut(p, Find(p, "BLOCK_RECORD", 6));
             Insert(p, Section(p, "ENTITIES") + 2, r);
         },
         "moved to table"},
        {"BLOCK without a name", "example_2018.dxf",
         [](TPairs& p) {
             std::size_t at = Find(p, "BLOCK", 4);
             *Group(p, at, "2") = "";
             *Group(p, at, "3") = "";
         },
         "anonymous"},
        {"BLOCK without its BLOCK_RECORD", "example_2018.dxf", [](TPairs& p) { Cut(p, Find(p, "BLOCK_RECORD", 5)); },
         "record made"},
        {"entity outside every block", "example_2018.dxf",
         [](TPairs& p) {
             TPairs r = Cut(p, Find(p, "LINE", 0, Section(p, "ENTITIES")));
             Insert(p, Find(p, "ENDBLK") + 1 + 0, {});
             std::size_t after = End(p, Find(p, "ENDBLK"));
             Insert(p, after, r);
         },
         "model space"},
        {"duplicate handle", "sample_2018.dxf",
         [](TPairs& p) {
             std::size_t first = Find(p, "LINE");
             std::string h = *Group(p, first, "5");
             *Group(p, Find(p, "LINE", 1), "5") = h;
         },
         "handle of the record"},
        {"missing handle", "sample_2018.dxf",
         [](TPairs& p) {
             std::size_t at = Find(p, "LINE");
             for (std::size_t k = at; k < End(p, at); ++k)
                 if (p[k].code == "5") { p.erase(p.begin() + long(k)); break; }
         },
         "without a handle"},
        {"layout linked to a missing block", "sample_2018.dxf",
         [](TPairs& p) { *LastGroup(p, FindWith(p, "LAYOUT", "1", "Layout1"), "330") = "FFFFE"; },
         "the layout's own block"},
        {"block linked to a missing layout", "sample_2018.dxf",
         [](TPairs& p) { *Group(p, FindWith(p, "BLOCK_RECORD", "2", "*Paper_Space"), "340") = "FFFFF"; },
         "the layout naming the block"},
        {"entity owned by a missing block", "sample_2018.dxf",
         [](TPairs& p) { *Group(p, Find(p, "LINE"), "330") = "FFFFD"; }, ""},
        {"padded codes and values", "example_r12.dxf",
         [](TPairs& p) {
             for (auto& q : p) {
                 q.code = "   " + q.code + " ";
                 if (q.code.find(" 1") != std::string::npos && q.code.size() > 5 && q.code[4] != '0') q.value += "  ";
             }
         },
         ""},
        {"mixed line ends", "example_2018.dxf", [](TPairs&) {}, "", 0, true, EBytes::kMixedEnds},
        {"binary file cut inside OBJECTS", "sample_2018.dxf", [](TPairs&) {}, "left out", 0, true,
         EBytes::kBinaryCut},
        {"integer out of its group's range", "sample_2018.dxf",
         [](TPairs& p) { p.insert(p.begin() + long(Find(p, "LINE")) + 1, {"60", "2458264"}); },
         "group 60"},
        {"unreadable line", "sample_2018.dxf",
         [](TPairs& p) { p[Find(p, "LINE") - 1].value += "\ngarbage here"; }, "unreadable"},
        {"code-page text in a file that stores UTF-8", "example_2018.dxf",
         [](TPairs& p) {
             Insert(p, Find(p, "ENDSEC", 0, Section(p, "ENTITIES")),
                    {{"0", "TEXT"}, {"100", "AcDbEntity"}, {"8", "0"}, {"100", "AcDbText"}, {"10", "0"}, {"20", "0"},
                     {"40", "1"}, {"1", "caf\xE9"}});
         },
         "not UTF-8", 1, true, EBytes::kAsIs,
         [](OdDbDatabase* db) { ExpectText(db, "caf\xC3\xA9"); }},
        {"UTF-8 text under a single-byte code page", "example_r12.dxf",
         [](TPairs& p) {
             Insert(p, Find(p, "ENDSEC", 0, Section(p, "ENTITIES")),
                    {{"0", "TEXT"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", "\xE4\xB8\xAD\xE6\x96\x87"}});
         },
         "UTF-8", 1, true, EBytes::kAsIs,
         [](OdDbDatabase* db) { ExpectText(db, "\xE4\xB8\xAD\xE6\x96\x87"); }},
    };
}

TCounts Strict(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    EXPECT_EQ(dxf::DxfReadDatabase(db.get(), data, message), eOk) << message;
    return Count(db.get());
}

bool HaveEzdxf() {
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

class DxfRecoverTable : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        odKitInitialize();
    }
};

TEST_P(DxfRecoverTable, DamagedFileOpensWithItsEntitiesAndACleanAudit) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir / "example_r12.dxf")) GTEST_SKIP() << "shared drawings not found at " << dir;
    const bool ezdxf = HaveEzdxf();
    const fs::path tmp = fs::temp_directory_path() / ("np_recover_" + std::to_string(::getpid()) + "_" +
                                                      std::to_string(GetParam()));
    fs::create_directories(tmp);
    {
        const TRow row = Rows()[GetParam()];
        SCOPED_TRACE(row.name);
        const TCounts original = Strict(dir / row.file);
        TPairs pairs = Load(dir / row.file);
        row.damage(pairs);
        std::string data = Join(pairs);
        if (row.bytes == EBytes::kBinaryCut) {
            dxf::CDxfDocument doc;
            dxf::TDxfError error;
            ASSERT_TRUE(doc.Read(data, error)) << error.message;
            data = doc.Write({.binary = true});
            data.resize(data.size() * 9 / 10);
        }
        if (row.bytes == EBytes::kMixedEnds) {
            std::string mixed;
            int n = 0;
            for (char c : data) {
                if (c == '\n') mixed += (n++ % 3 == 0) ? "\r\n" : (n % 3 == 1 ? "\n" : "\r");
                else mixed += c;
            }
            data = mixed;
        }
        // The strict read stays strict: where it refuses the file, it names the line of the first fault.
        {
            OdDbDatabasePtr strict = odDbCreateDatabase(false);
            std::string why;
            if (dxf::DxfReadDatabase(strict.get(), data, why) != eOk) {
                EXPECT_TRUE(why.find("line ") != std::string::npos || why.find("byte offset ") != std::string::npos)
                    << why;
            }
        }
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        CListingAudit audit;
        std::vector<dxf::TDxfRepair> repairs;
        std::string message;
        ASSERT_EQ(dxf::DxfRecoverDatabase(db.get(), data, message, &audit, &repairs), eOk) << message;
        TCounts got = Count(db.get());
        if (row.modelDelta == kCountRecords) {
            EXPECT_EQ(got.model, EntityRecords(pairs));
        } else {
            EXPECT_EQ(got.model, original.model + std::size_t(row.modelDelta));
        }
        if (row.blocksKept) {
            EXPECT_GE(got.blocks, original.blocks);
        }
        if (*row.repair) {
            bool listed = false;
            for (const auto& r : repairs) {
                // Only the standard records made for the drawing as a whole stand at no line.
                if (r.line == 0) {
                    EXPECT_EQ(r.done, "created") << r.what;
                }
                listed = listed || (r.what + " " + r.done).find(row.repair) != std::string::npos;
            }
            for (const auto& l : audit.lines) listed = listed || l.find(row.repair) != std::string::npos;
            EXPECT_TRUE(listed) << "no repair mentions \"" << row.repair << "\"";
            EXPECT_GE(audit.numFixes(), int(repairs.size()));
        }
        if (row.check) row.check(db.get());
        // Nothing is left for a later audit to repair.
        OdDbAuditInfo again;
        again.setFixErrors(false);
        db->auditDatabase(&again);
        EXPECT_EQ(again.numErrors(), 0);

        // Saved as DXF, ezdxf loads it and its audit finds no error.
        std::string out;
        ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, false, out, message), eOk) << message;
        if (ezdxf) {
            fs::path file = tmp / "recovered.dxf";
            std::ofstream(file, std::ios::binary) << out;
            std::string cmd = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                              "[print(e.message) for e in a.errors]; sys.exit(1 if a.has_errors else 0)\" '" +
                              file.string() + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << "ezdxf's audit of the saved drawing";
        }
        // Saved as DWG, our reader reads back the same entities.
        std::vector<std::uint8_t> dwg;
        OdString why;
        ASSERT_EQ(odDwgWriteDatabase(db.get(), OdDb::vAC32, dwg, &why), eOk) << why.toUtf8() << " " << [&] {
            std::uint64_t h = std::strtoull(why.toUtf8().c_str() + 7, nullptr, 10);
            OdDbObjectPtr o = db->getOdDbObjectId(OdDbHandle(h)).openObject();
            return o ? o->isA()->name().toUtf8() : std::string("?");
        }();
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        ASSERT_EQ(odDwgReadDatabase(back.get(), dwg.data(), dwg.size(), nullptr, &why), eOk) << why.toUtf8();
        TCounts read = Count(back.get());
        EXPECT_EQ(read.model, got.model);
        EXPECT_EQ(read.types, got.types);
    }
    fs::remove_all(tmp);
}

INSTANTIATE_TEST_SUITE_P(Faults, DxfRecoverTable, ::testing::Range<std::size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = Rows()[info.param].name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace

namespace {

// The audit's repairs are for damage: the shared drawings, read strictly, need none of them.
TEST(DxfRecoverAudit, SharedDrawingsReadStrictlyNeedNoRepair) {
    odKitInitialize();
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir)) GTEST_SKIP() << "shared drawings not found at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".dxf" && ext != ".dwg") continue;
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        if (db->readFile(OdString::fromUtf8(entry.path().string())) != eOk) continue;
        ++files;
        CListingAudit audit;
        db->auditDatabase(&audit);
        std::string lines;
        for (const auto& l : audit.lines) lines += "\n  " + l;
        EXPECT_EQ(audit.numErrors(), 0) << entry.path().filename() << lines;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
