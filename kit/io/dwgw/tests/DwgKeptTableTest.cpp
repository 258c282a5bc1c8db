// Tables between DWG and DXF as tables: the record of each release translates to the groups the CAD
// program wrote in the drawing's DXF twin (from 2010 on the cells from the record's content) and is
// written back to the bit; a table read from DWG or DXF (the twins, one made with ezdxf) goes into DWG and
// DXF with its rows, columns, cell texts and style; and what we cannot write as a table record (damaged
// records and groups) is kept whole. The table's objects (its content, geometry and cell style map, and
// the data table) the same way, the content of the releases before 2007 in the older form of its values.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbTableContent.h"
#include "kit/db/DbTableGeometry.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgKeptTable.h"
#include "kit/io/dwgw/DwgOutFiler.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "platform/core/Process.h"

namespace kit::dwg {
namespace {

using test::readDwg;
using test::readDxf;
using test::sameGroups;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

// A table made with ezdxf as another program would write it: its picture block of lines and texts,
// two rows of three cells, one of them empty, and no table style.
const char* const kEzdxfTable = R"(
import ezdxf, sys
from ezdxf.lldxf.extendedtags import ExtendedTags
from ezdxf.entities.acad_table import AcadTableBlockContent
from ezdxf.entities import factory
doc = ezdxf.new('R2018')
msp = doc.modelspace()
blk = doc.blocks.new_anonymous_block(type_char='T')
rows, cols, w, h = 2, 3, 20.0, 8.0
texts = [['A1', 'B1', 'C1'], ['A2', '', 'C2']]
for r in range(rows + 1):
    blk.add_line((0, -r * h), (cols * w, -r * h))
for c in range(cols + 1):
    blk.add_line((c * w, 0), (c * w, -rows * h))
for r in range(rows):
    for c in range(cols):
        if texts[r][c]:
            blk.add_mtext(texts[r][c], dxfattribs={'insert': (c * w + w / 2, -r * h - h / 2), 'char_height': 2.5})
g = ['0', 'ACAD_TABLE', '5', doc.entitydb.next_handle(), '330', msp.block_record_handle, '100', 'AcDbEntity',
     '8', '0', '100', 'AcDbBlockReference', '2', blk.name, '10', '5.0', '20', '40.0', '30', '0.0',
     '100', 'AcDbTable', '280', '0', '343', blk.block_record_handle, '11', '1.0', '21', '0.0', '31', '0.0',
     '90', '22', '91', str(rows), '92', str(cols), '93', '0', '94', '0', '95', '0', '96', '0']
g += sum((['141', str(h)] for r in range(rows)), []) + sum((['142', str(w)] for c in range(cols)), [])
for r in range(rows):
    for c in range(cols):
        t = texts[r][c]
        g += ['171', '1', '172', '0', '173', '0', '174', '0', '175', '1', '176', '1', '91', '262144' if t else '0',
              '178', '0', '145', '0.0', '92', '0', '301', 'CELL_VALUE', '93', '6' if t else '7', '90', '4' if t else '0']
        g += (['1', t] if t else []) + ['94', '0', '300', '', '302', t, '304', 'ACVALUE_END']
e = AcadTableBlockContent.load(ExtendedTags.from_text('\n'.join(g) + '\n'), doc)
factory.bind(e, doc)
msp.add_entity(e)
doc.saveas(sys.argv[1])
)";

// The shared drawings' table.
constexpr uint64_t kTwinTable = 0x4F2;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("np_table_" + std::to_string(GetCurrentProcessId()) + "_" + name))
        .string();
}

// The drawing ezdxf makes with the table above; null without ezdxf.
OdDbDatabasePtr ezdxfDrawing() {
    const std::string file = tempPath("ez.dxf");
    runPython("import sys\nsys.argv = ['x', '" + file + "']\n" + kEzdxfTable);
    OdDbDatabasePtr db = std::filesystem::exists(file) ? readDxf(file) : OdDbDatabasePtr();
    std::filesystem::remove(file);
    return db;
}

OdDbObjectPtr tableOf(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const OdDbObjectId& id : ms->entityIds())
        if (OdDbObjectPtr e = id.openObject(); !OdDbTable::cast(e).isNull())
            return e;
    return OdDbObjectPtr();
}

// What a reader makes of a table: its size, its rows and columns, each cell's type, span and text, and
// whether it names a style.
std::string factsOf(const OdResBuf* rb) {
    std::string out, cells;
    bool inTable = false, inValue = false;
    std::string cellText;
    auto closeCell = [&] {
        if (!cells.empty() || !cellText.empty())
            cells += "[" + cellText + "]";
        cellText.clear();
    };
    for (; rb; rb = rb->next().get()) {
        const int code = rb->restype();
        if (code == 100)
            inTable = rb->getString() == L"AcDbTable";
        if (!inTable)
            continue;
        if (code == 301)
            inValue = true;
        if (code == 304)
            inValue = false;
        if (code == 171) {
            closeCell();
            cells += "t" + std::to_string(rb->getInt64());
        } else if (code == 91 && cells.empty()) {
            out += "rows " + std::to_string(rb->getInt64()) + " ";
        } else if (code == 92 && cells.empty()) {
            out += "columns " + std::to_string(rb->getInt64()) + " ";
        } else if (code == 141 || code == 142) {
            out += std::to_string(code) + "=" + std::to_string(rb->getDouble()) + " ";
        } else if (code == 175 || code == 176) {
            cells += "/" + std::to_string(rb->getInt64());
        } else if ((code == 1 && !inValue) || (code == 302 && inValue)) {
            cellText = rb->getString().toUtf8();
        } else if (code == 342 && cells.empty()) {
            out += rb->getObjectId().isNull() ? "no style " : "style ";
        }
    }
    closeCell();
    return out + cells;
}

// The table's DXF groups as we would write them, from whatever it was read from.
std::string factsOfTable(OdDbDatabase* db) {
    OdDbObjectPtr t = tableOf(db);
    if (t.isNull())
        return "no table";
    const OdDbProxyData* kept = odDbKeptDataOf(t.get());
    return kept ? factsOf(odDbKeptDxfGroups(t.get(), *kept).get()) : "nothing kept";
}

// The table's own groups from the block reference's marker on.
const OdResBuf* ownGroups(const OdResBuf* rb) {
    while (rb && !(rb->restype() == 100 && rb->getString() == L"AcDbBlockReference"))
        rb = rb->next().get();
    return rb;
}

// The fields before the part a record of 2010 on keeps of itself (a group of code 0).
std::size_t oldFormSize(const std::vector<DwgKeptValue>& fields) {
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        if (std::get_if<int64_t>(&fields[i]) && std::get<int64_t>(fields[i]) == 0)
            return i;
    return fields.size();
}

const char* const kRecordTwins[] = {"example_2000", "example_2004", "example_2007",
                                    "example_2010", "example_2013", "example_2018"};

TEST(KeptTables, DwgRecordsTranslateToTheGroupsOfTheirDxfTwins) {
    for (const char* name : kRecordTwins) {
        SCOPED_TRACE(name);
        const std::string base = test::drawingsDir() + "/" + name;
        OdDbDatabasePtr dwg = readDwg(base + ".dwg"), dxf = readDxf(base + ".dxf");
        if (!dwg || !dxf)
            GTEST_SKIP() << base << " not found";
        OdDbObjectPtr a = dwg->getOdDbObjectId(OdDbHandle(kTwinTable)).openObject();
        OdDbObjectPtr b = dxf->getOdDbObjectId(OdDbHandle(kTwinTable)).openObject();
        ASSERT_FALSE(OdDbTable::cast(a).isNull());
        ASSERT_FALSE(OdDbTable::cast(b).isNull());
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a.get()));
        OdResBufPtr translated = odDbKeptDxfGroups(a.get(), *odDbKeptDataOf(a.get()));
        ASSERT_FALSE(translated.isNull());
        ASSERT_EQ(translated->restype(), 100);
        // The twin renumbered the anonymous picture block as its DXF writer does: ours keeps its name,
        // the name of the block the table refers to.
        OdResBuf* blockName = translated->next().get();
        ASSERT_EQ(blockName->restype(), 2);
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dwg->getOdDbObjectId(OdDbHandle(0x4F3)).openObject());
        ASSERT_FALSE(block.isNull());
        EXPECT_EQ(blockName->getString(), block->getName());
        blockName->setString(ownGroups(odDbKeptDataOf(b.get())->dxfGroups.get())->next()->getString());
        // As written to a DXF of the twin's version, and as the fields every form decodes to.
        EXPECT_TRUE(sameGroups(ownGroups(odDbKeptDataOf(b.get())->dxfGroups.get()),
                               odDbTableGroupsForVersion(translated.get(), dxf->originalFileVersion()).get()));
        // The fields of the old form are as many; a record of 2010 on keeps its own part after them.
        std::vector<DwgKeptValue> fa, fb;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), fa));
        ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *odDbKeptDataOf(b.get()), fb));
        EXPECT_EQ(oldFormSize(fa), fb.size());
        EXPECT_EQ(oldFormSize(fa) < fa.size(), odDbKeptDataOf(a.get())->dwgVersion >= OdDb::vAC24);
    }
}

TEST(KeptTables, DecodedRecordsAreWrittenBackToTheBit) {
    const std::pair<const char*, DwgVersion> releases[] = {
        {"example_2000", DwgVersion::R2000}, {"example_2004", DwgVersion::R2004}, {"example_2007", DwgVersion::R2007},
        {"example_2010", DwgVersion::R2010}, {"example_2013", DwgVersion::R2013}, {"example_2018", DwgVersion::R2018}};
    for (const auto& [name, release] : releases) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr dwg = readDwg(test::drawingsDir() + "/" + name + ".dwg");
        if (!dwg)
            GTEST_SKIP() << name << " not found";
        OdDbObjectPtr t = dwg->getOdDbObjectId(OdDbHandle(kTwinTable)).openObject();
        ASSERT_FALSE(t.isNull());
        const OdDbProxyData& kept = *odDbKeptDataOf(t.get());
        std::vector<DwgKeptValue> fields;
        ASSERT_TRUE(dwgDecodeKeptFields(t.get(), kept, fields));
        DwgBitWriter data(release), strings(release), handles(release);
        if (release >= DwgVersion::R2007)
            data.setStringStream(&strings);
        std::string error;
        ASSERT_TRUE(dwgWriteKeptFields(t.get(), fields, release, data, handles, error)) << error;
        ASSERT_EQ(data.position(), kept.dwgDataBits);
        ASSERT_EQ(strings.position(), kept.dwgStringBits);
        auto bitsOf = [](const std::vector<uint8_t>& bytes, size_t n) {
            std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long((n + 7) / 8));
            if (n % 8)
                out.back() &= uint8_t(0xFF << (8 - n % 8));
            return out;
        };
        EXPECT_EQ(bitsOf(data.bytes(), data.position()),
                  bitsOf(std::vector<uint8_t>(kept.dwgData.begin(), kept.dwgData.end()), data.position()));
        EXPECT_EQ(bitsOf(strings.bytes(), strings.position()),
                  bitsOf(std::vector<uint8_t>(kept.dwgStrings.begin(), kept.dwgStrings.end()), strings.position()));
        // The references: the picture block, the style, then each cell's (none here); from 2010 on the
        // block, the content's and the cells' (hard pointers among them), the style last.
        DwgBitWriter expected(release);
        for (std::size_t i = 0; i < kept.dwgHandles.size(); ++i)
            expected.writeH(static_cast<uint8_t>(std::min(kept.dwgHandleCodes[i], 5)),
                            static_cast<uint64_t>(kept.dwgHandles[i].getHandle()));
        EXPECT_EQ(handles.bytes(), expected.bytes());
    }
}

struct Source {
    const char* name;
    bool fromDxf;
};

OdDbDatabasePtr readSource(const Source& s) {
    if (std::string(s.name) == "ezdxf")
        return ezdxfDrawing();
    const std::string base = test::drawingsDir() + "/" + s.name;
    return s.fromDxf ? readDxf(base + ".dxf") : readDwg(base + ".dwg");
}

const Source kSources[] = {{"example_2000", false}, {"example_2004", false}, {"example_2007", false},
                           {"example_2010", false}, {"example_2013", false}, {"example_2018", false},
                           {"example_2007", true},  {"example_2018", true},  {"ezdxf", true}};

TEST(KeptTables, WrittenIntoEachReleaseTheyReadBackAsTheSource) {
    const OdDb::DwgVersion releases[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                         OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
    for (const Source& s : kSources) {
        OdDbDatabasePtr source = readSource(s);
        if (!source)
            GTEST_SKIP() << s.name << " could not be had (the shared drawings or ezdxf are missing)";
        const std::string want = factsOfTable(source.get());
        ASSERT_NE(want.find("rows "), std::string::npos) << s.name << ": " << want;
        for (OdDb::DwgVersion release : releases) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), release, back));
            OdDbObjectPtr t = tableOf(back.get());
            ASSERT_FALSE(t.isNull());
            // Every release's own table record: from 2010 on with the content of the record read, or one
            // made of the cells.
            EXPECT_EQ(odDbKeptDataOf(t.get())->dwgVersion, release);
            EXPECT_EQ(factsOfTable(back.get()), want);
        }
    }
}

TEST(KeptTables, SavedAsDxfTheyLoadInEzdxfAsTheSourceHasThem) {
    const std::string script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('errors %d' % len(doc.audit().errors))
for e in doc.modelspace():
    if e.dxftype() != 'ACAD_TABLE':
        continue
    tags = [t for sub in e.xtags.subclasses for t in sub if sub[0].value == 'AcDbTable' or sub[0].value == 'AcDbBlockReference']
    out, cells, text, value = [], [], None, False
    for code, v in tags:
        if code == 2 and not cells:
            out.append('block %s' % (v in doc.blocks))
        elif code == 342 and not cells:
            out.append('style %s' % (v in doc.entitydb))
        elif code in (91, 92) and not cells:
            out.append('%d=%s' % (code, v))
        elif code == 171:
            cells.append('')
        elif code == 301:
            value = True
        elif code == 304:
            value = False
        elif cells and ((code == 1 and not value) or (code == 302 and value)):
            cells[-1] = v
    print(' '.join(out) + ' cells ' + '|'.join(cells))
)";
    const OdDb::DwgVersion versions[] = {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
    for (const Source& s : kSources) {
        OdDbDatabasePtr source = readSource(s);
        if (!source)
            GTEST_SKIP() << s.name << " could not be had (the shared drawings or ezdxf are missing)";
        std::string want;
        for (OdDb::DwgVersion version : versions) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as DXF " + std::to_string(int(version)));
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(source.get(), version, false, text, message), eOk) << message;
            const std::string file = tempPath("out.dxf");
            std::ofstream(file) << text;
            const std::string seen = runPython("import sys\nsys.argv = ['x', '" + file + "']\n" + script);
            std::filesystem::remove(file);
            if (seen.empty())
                GTEST_SKIP() << "ezdxf is not installed";
            ASSERT_EQ(seen.rfind("errors 0\n", 0), 0u) << seen;
            EXPECT_NE(seen.find("block True"), std::string::npos) << seen;
            EXPECT_NE(seen.find("cells "), std::string::npos) << "an ACAD_TABLE, not a proxy: " << seen;
            // Every DXF version gives the same table.
            if (want.empty())
                want = seen;
            EXPECT_EQ(seen, want);
        }
        if (std::string(s.name) == "ezdxf")
            EXPECT_NE(want.find("91=2 92=3 cells A1|B1|C1|A2||C2"), std::string::npos) << want;
        else
            EXPECT_NE(want.find("style True 91=20 92=9 cells test|"), std::string::npos) << want;
    }
}

// The group of `code` in the table's own part, before its cells (or in the first cell), or null.
OdResBuf* tableGroup(OdResBuf* rb, int code, bool inCell) {
    bool inTable = false;
    for (; rb; rb = rb->next().get()) {
        if (rb->restype() == 100)
            inTable = rb->getString() == L"AcDbTable";
        if (!inTable)
            continue;
        if (rb->restype() == 171) {
            if (!inCell)
                return nullptr;
            inCell = false;
            for (rb = rb->next().get(); rb && rb->restype() != 171; rb = rb->next().get())
                if (rb->restype() == code)
                    return rb;
            return nullptr;
        }
        if (!inCell && rb->restype() == code)
            return rb;
    }
    return nullptr;
}

// Takes out the group after `before`.
void dropAfter(OdResBuf* before) {
    before->setNext(before->next()->next().get());
}

TEST(KeptTables, WhatIsNoWholeTableIsKeptWhole) {
    const std::string dir = test::drawingsDir() + "/";
    if (!readDxf(dir + "example_2007.dxf"))
        GTEST_SKIP() << "the shared drawings are missing";
    struct Case {
        const char* damage;
        std::function<bool(OdResBuf* groups)> apply;
    };
    const Case cases[] = {
        {"a cell fewer than rows times columns",
         [](OdResBuf* g) {
             OdResBuf* last = nullptr;
             for (OdResBuf* rb = g; rb; rb = rb->next().get())
                 if (rb->next() && rb->next()->restype() == 171)
                     last = rb;
             if (last)
                 last->setNext(nullptr);
             return last != nullptr;
         }},
        {"a row height more than rows",
         [](OdResBuf* g) {
             OdResBuf* h = tableGroup(g, 141, false);
             if (h)
                 h->insert(OdResBuf::newRb(141, 4.5).get());
             return h != nullptr;
         }},
        {"no picture block",
         [](OdResBuf* g) {
             for (OdResBuf* rb = g; rb && rb->next(); rb = rb->next().get())
                 if (rb->next()->restype() == 343) {
                     dropAfter(rb);
                     return true;
                 }
             return false;
         }},
        {"no rows",
         [](OdResBuf* g) {
             OdResBuf* rows = tableGroup(g, 91, false);
             if (rows)
                 rows->setValue(std::int64_t{0});
             return rows != nullptr;
         }},
        {"a cell's alignment overridden without its value",
         [](OdResBuf* g) {
             OdResBuf* flags = tableGroup(g, 91, true);
             if (flags)
                 flags->setValue(flags->getInt64() | 0x01);
             return flags != nullptr;
         }},
        {"the table's flow direction overridden without its value",
         [](OdResBuf* g) {
             OdResBuf* flags = tableGroup(g, 93, false);
             if (flags)
                 flags->setValue(std::int64_t{0x04});
             return flags != nullptr;
         }},
        {"a value of a kind DXF gives no groups for (a date)",
         [](OdResBuf* g) {
             OdResBuf* type = tableGroup(g, 90, true);
             if (type)
                 type->setValue(std::int64_t{8});
             return type != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        OdDbDatabasePtr fromDxf = readDxf(dir + "example_2007.dxf");
        OdDbObjectPtr t = tableOf(fromDxf.get());
        ASSERT_FALSE(t.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(t.get());
        ASSERT_TRUE(c.apply(kept->dxfGroups.get()));
        // Not written as a record: the groups go whole in a proxy record and come back as they were.
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(t.get(), *kept, fields));
        EXPECT_TRUE(dwgKeptGoesAsProxy(t.get(), DwgVersion::R2000));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), OdDb::vAC15, back));
        OdDbObjectPtr b = tableOf(back.get());
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, OdDb::kDHL_Unknown) << "the groups, not a record";
        EXPECT_TRUE(sameGroups(kept->dxfGroups.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
    }
}

// A table whose cells override their style (here the title's alignment) is a whole old record, but the
// content of 2010 on we make has no overrides: from 2010 on the groups go whole in a proxy record.
TEST(KeptTables, CellOverridesKeepAnOldFormTableAProxyFrom2010) {
    OdDbDatabasePtr fromDxf = readDxf(test::drawingsDir() + "/example_2007.dxf");
    if (!fromDxf)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr t = tableOf(fromDxf.get());
    ASSERT_FALSE(t.isNull());
    OdDbProxyData* kept = odDbKeptDataOf(t.get());
    OdResBuf* flags = tableGroup(kept->dxfGroups.get(), 91, true);
    ASSERT_NE(flags, nullptr);
    flags->setValue(flags->getInt64() | 0x01);
    flags->insert(OdResBuf::newRb(170, std::int64_t{2}).get());
    const std::string want = factsOfTable(fromDxf.get());
    std::vector<DwgKeptValue> fields;
    ASSERT_TRUE(dwgDecodeKeptFields(t.get(), *kept, fields));
    const std::pair<OdDb::DwgVersion, DwgVersion> releases[] = {
        {OdDb::vAC21, DwgVersion::R2007}, {OdDb::vAC24, DwgVersion::R2010}, {OdDb::vAC32, DwgVersion::R2018}};
    for (const auto& [release, dwgRelease] : releases) {
        SCOPED_TRACE(int(release));
        EXPECT_EQ(dwgKeptGoesAsProxy(t.get(), dwgRelease), release != OdDb::vAC21);
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, back));
        OdDbObjectPtr b = tableOf(back.get());
        ASSERT_FALSE(b.isNull());
        if (release == OdDb::vAC21) {
            EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, release);
            EXPECT_EQ(factsOfTable(back.get()), want);
        } else {
            EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, OdDb::kDHL_Unknown) << "the groups, not a record";
            EXPECT_TRUE(sameGroups(kept->dxfGroups.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
        }
    }
}

// A record of 2010 on that does not decode to its end, or whose references are not those of its layout,
// is no table we can translate: DXF gets the proxy record with its data whole.
TEST(KeptTables, RecordsOf2010AndLaterThatDoNotDecodeGoToDxfAsProxyRecords) {
    struct Case {
        const char* damage;
        std::function<void(OdDbProxyData& kept)> apply;
    };
    const Case cases[] = {
        {"the data nine bits short",
         [](OdDbProxyData& k) {
             k.dwgDataBits -= 9;
             k.dwgData.resize((k.dwgDataBits + 7) / 8);
         }},
        {"the texts cut in half",
         [](OdDbProxyData& k) {
             k.dwgStringBits /= 2;
             k.dwgStrings.resize((k.dwgStringBits + 7) / 8);
         }},
        {"no style reference at the end", [](OdDbProxyData& k) { k.dwgHandles.pop_back(); }},
        {"the head's hard pointer made soft", [](OdDbProxyData& k) { k.dwgHandleCodes[1] = 5; }},
    };
    for (const char* name : {"example_2010", "example_2018"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.damage);
            OdDbDatabasePtr db = readDwg(test::drawingsDir() + "/" + name + ".dwg");
            if (!db)
                GTEST_SKIP() << "the shared drawings are missing";
            OdDbObjectPtr t = tableOf(db.get());
            ASSERT_FALSE(t.isNull());
            OdDbProxyData* kept = odDbKeptDataOf(t.get());
            ASSERT_FALSE(odDbKeptGoesAsDxfProxy(t.get())) << "whole, the record is a table";
            std::string whole, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, false, whole, message), eOk) << message;
            ASSERT_NE(whole.find("  0\r\nACAD_TABLE\r\n"), std::string::npos);
            c.apply(*kept);
            EXPECT_TRUE(odDbKeptGoesAsDxfProxy(t.get()));
            std::vector<DwgKeptValue> fields;
            EXPECT_FALSE(dwgDecodeKeptFields(t.get(), *kept, fields));
            std::string text;
            ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), OdDb::vAC32, false, text, message), eOk) << message;
            EXPECT_NE(text.find("ACAD_PROXY_ENTITY"), std::string::npos);
            EXPECT_EQ(text.find("  0\r\nACAD_TABLE\r\n"), std::string::npos);
        }
    }
}

// The drawing's first object of class T, or null.
template <class T>
OdDbObjectPtr firstOf(OdDbDatabase* db) {
    OdDbObjectPtr found;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbObjectPtr o = id.openObject(); found.isNull() && !T::cast(o).isNull())
            found = o;
    });
    return found;
}

OdDbObjectPtr geometryOf(OdDbDatabase* db) {
    return firstOf<OdDbTableGeometry>(db);
}

OdDbObjectPtr contentOf(OdDbDatabase* db) {
    return firstOf<OdDbTableContent>(db);
}

// The cell style map of the drawing's table style (a proxy of the kit), or null.
OdDbObjectPtr cellStyleMapOf(OdDbDatabase* db) {
    OdDbObjectPtr found;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbObjectPtr o = id.openObject(); found.isNull() && dwgIsCellStyleMap(o.get()))
            found = o;
    });
    return found;
}

OdDbObjectPtr dataTableOf(OdDbDatabase* db) {
    OdDbObjectPtr found;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbObjectPtr o = id.openObject(); found.isNull() && dwgIsDataTable(o.get()))
            found = o;
    });
    return found;
}

// The groups of `rb` with its owned references (360) those of `owned` in turn: a data table of another
// drawing owns objects of other handles.
OdResBufPtr ownedAs(const OdResBuf* rb, const std::vector<OdDbObjectId>& owned) {
    OdResBufPtr out = odResBufCopyChain(rb);
    std::size_t n = 0;
    for (OdResBuf* g = out.get(); g; g = g->next().get())
        if (g->restype() == 360 && n < owned.size())
            g->setObjectId(owned[n++]);
    return out;
}

const char* const kObjectTwins[] = {"example_2007", "example_2010", "example_2013", "example_2018"};
// The DWG files that hold a cell style map of its own (later ones keep the cell styles in the style).
const char* const kCellStyleMapTwins[] = {"example_2000", "example_2004", "example_2007"};
// The contents of the releases before 2007, their values in the older form, with the twin that holds the
// same content: R14's is that of the 2000 drawing; the R13 drawing's content is another, and no twin
// holds it (the R13 and R14 twins give neither object).
const std::pair<const char*, const char*> kOldContents[] = {
    {"example_2000", "example_2000"}, {"example_2004", "example_2004"}, {"example_r14", "example_2000"},
    {"example_r13", nullptr}};
// The data tables, all one table, as the 2004 twin gives it (the 2000 twin names the class by its old
// name).
const char* const kDataTables[] = {"example_r13", "example_r14", "example_2000", "example_2004"};

// A cell style map's groups: the head (marker, count) under "", and each cell style's groups under its
// name, so that maps listing the same styles in another order compare equal.
std::map<std::string, std::vector<std::string>> cellStylesByName(const OdResBuf* groups) {
    std::map<std::string, std::vector<std::string>> out;
    std::vector<std::string> style;
    std::string head;
    const std::vector<test::Group> all = test::flatten(groups);
    bool inStyle = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string t = test::text(all[i]);
        if (t == "300=CELLSTYLE")
            inStyle = true;
        if (!inStyle) {
            out[""].push_back(t);
            continue;
        }
        style.push_back(t);
        if (t == "309=CELLSTYLE_END") {
            out[i > 0 ? test::text(all[i - 1]) : ""] = std::move(style);
            style.clear();
            inStyle = false;
        }
    }
    return out;
}

// The table's geometry and content objects, the table style's cell style map and the data table
// translate to their twins' groups and are written back into the release they came from, bit for bit,
// texts and references too. R13 and R14 twins hold no cell style map: those files' maps are the 2000
// twin's (R13's lists the same cell styles in another order).
TEST(KeptTables, ObjectsOfTheTableTranslateToTheirTwinsGroupsAndBackToTheBit) {
    struct Kind {
        const char* name;
        OdDbObjectPtr (*find)(OdDbDatabase*);
        const char* drawing;
        const char* twin;  // none when no twin holds the object
        bool ownsOthers = false;  // owns objects whose handles the twin gives others
        bool anyStyleOrder = false;  // its cell styles in another order than the twin's
    };
    std::vector<Kind> kinds;
    for (const char* name : kObjectTwins) {
        kinds.push_back({"geometry", &geometryOf, name, name});
        kinds.push_back({"content", &contentOf, name, name});
    }
    for (const char* name : kCellStyleMapTwins)
        kinds.push_back({"cell style map", &cellStyleMapOf, name, name});
    kinds.push_back({"cell style map", &cellStyleMapOf, "example_r14", "example_2000"});
    kinds.push_back({"cell style map", &cellStyleMapOf, "example_r13", "example_2000", false, true});
    for (const auto& [name, twin] : kOldContents)
        kinds.push_back({"content", &contentOf, name, twin});
    for (const char* name : kDataTables)
        kinds.push_back({"data table", &dataTableOf, name, "example_2004", true});
    for (const Kind& k : kinds) {
        const std::string dir = test::drawingsDir() + "/";
        OdDbDatabasePtr dwg = readDwg(dir + k.drawing + ".dwg");
        OdDbDatabasePtr dxf = k.twin ? readDxf(dir + k.twin + ".dxf") : OdDbDatabasePtr();
        if (!dwg || (k.twin && !dxf))
            GTEST_SKIP() << k.drawing << " or its twin not found";
        SCOPED_TRACE(std::string(k.drawing) + " " + k.name);
        OdDbObjectPtr a = k.find(dwg.get());
        ASSERT_FALSE(a.isNull());
        const OdDbProxyData& kept = *odDbKeptDataOf(a.get());
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a.get()));
        OdResBufPtr translated = odDbKeptDxfGroups(a.get(), kept);
        ASSERT_FALSE(translated.isNull());
        if (dxf) {
            OdDbObjectPtr b = k.find(dxf.get());
            ASSERT_FALSE(b.isNull());
            const OdResBuf* want = odDbKeptDataOf(b.get())->dxfGroups.get();
            if (k.anyStyleOrder)
                EXPECT_EQ(cellStylesByName(translated.get()), cellStylesByName(want));
            else
                EXPECT_TRUE(sameGroups(k.ownsOthers ? ownedAs(want, kept.dwgHandles).get() : want, translated.get()));
        }
        std::vector<DwgKeptValue> fields;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), kept, fields));
        // R13 is read, not written (and the sample's texts, written by another program, lack the closing
        // zero the other releases' have).
        if (kept.dwgVersion == OdDb::vAC12)
            continue;
        DwgVersion release;
        ASSERT_TRUE(dwgKeptReleaseOf(kept, release));
        DwgBitWriter data(release), strings(release), handles(release);
        data.setStringStream(&strings);
        std::string error;
        ASSERT_TRUE(dwgWriteKeptFields(a.get(), fields, release, data, handles, error)) << error;
        ASSERT_EQ(data.position(), kept.dwgDataBits);
        ASSERT_EQ(strings.position(), kept.dwgStringBits);
        auto keptBytes = [](const OdBinaryData& d, std::size_t n) {
            std::vector<uint8_t> out(d.begin(), d.end());
            out.resize(n);
            return out;
        };
        EXPECT_EQ(data.bytes(), keptBytes(kept.dwgData, data.bytes().size()));
        EXPECT_EQ(strings.bytes(), keptBytes(kept.dwgStrings, strings.bytes().size()));
        DwgBitWriter expected(release);
        for (std::size_t i = 0; i < kept.dwgHandles.size(); ++i)
            expected.writeH(static_cast<uint8_t>(std::min(kept.dwgHandleCodes[i], 5)),
                            static_cast<uint64_t>(kept.dwgHandles[i].getHandle()));
        EXPECT_EQ(handles.bytes(), expected.bytes());
    }
}

// `a` of `source` written into `release` and read back (`b`, of its handle in `back`): it goes as its
// record, not as a proxy, and reads back as the release's own record, none in DXF either.
::testing::AssertionResult readsBackAsOwnRecord(OdDbDatabase* source, const OdDbObject* a, OdDb::DwgVersion release,
                                                OdDbDatabasePtr& back, OdDbObjectPtr& b) {
    DwgVersion v;
    if (!dwgVersionOfDb(release, v))
        return ::testing::AssertionFailure() << "a release we do not write";
    if (dwgKeptGoesAsProxy(a, v))
        return ::testing::AssertionFailure() << "written as a proxy";
    if (::testing::AssertionResult written = test::writeAndReadBackDwg(source, release, back); !written)
        return written;
    b = back->getOdDbObjectId(a->objectId().getHandle()).openObject();
    const OdDbProxyData* kept = b.isNull() ? nullptr : odDbKeptDataOf(b.get());
    if (!kept)
        return ::testing::AssertionFailure() << "not read back as a kept object";
    if (kept->dwgVersion != release)
        return ::testing::AssertionFailure() << "not the release's own record";
    if (odDbKeptGoesAsDxfProxy(b.get()))
        return ::testing::AssertionFailure() << "a proxy record in DXF";
    return ::testing::AssertionSuccess();
}

// A cell style map read from DWG or DXF goes into every release from R14 on as its own record, and
// reads back to the groups its twins give it (the same in every twin; R13's lists them in its own order).
TEST(KeptTables, CellStyleMapsGoIntoEveryReleaseAsTheirRecord) {
    for (const Source& s : {Source{"example_2007", false}, Source{"example_2000", false}, Source{"example_2018", true},
                            Source{"example_2010", true}, Source{"example_r14", false}, Source{"example_r13", false}}) {
        OdDbDatabasePtr source = readSource(s);
        OdDbDatabasePtr twin = readDxf(test::drawingsDir() + "/example_2007.dxf");
        if (!source || !twin)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = cellStyleMapOf(source.get());
        ASSERT_FALSE(a.isNull());
        const OdResBuf* want = odDbKeptDataOf(cellStyleMapOf(twin.get()).get())->dxfGroups.get();
        const bool ownOrder = std::string(s.name) == "example_r13";
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            OdDbObjectPtr b;
            ASSERT_TRUE(readsBackAsOwnRecord(source.get(), a.get(), release, back, b));
            ASSERT_TRUE(dwgIsCellStyleMap(b.get()));
            const OdDbProxyData* kept = odDbKeptDataOf(b.get());
            OdResBufPtr got = odDbKeptDxfGroups(b.get(), *kept);
            ASSERT_FALSE(got.isNull());
            if (ownOrder) {
                EXPECT_EQ(cellStylesByName(want), cellStylesByName(got.get()));
                EXPECT_TRUE(sameGroups(odDbKeptDxfGroups(a.get(), *odDbKeptDataOf(a.get())).get(), got.get()));
            } else {
                EXPECT_TRUE(sameGroups(want, got.get()));
            }
        }
    }
}

TEST(KeptTables, GeometryGoesIntoEveryReleaseAsItsRecord) {
    const std::string dir = test::drawingsDir() + "/";
    for (const Source& s : {Source{"example_2018", true}, Source{"example_2010", false}, Source{"example_2007", false}}) {
        OdDbDatabasePtr source = readSource(s);
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = geometryOf(source.get());
        ASSERT_FALSE(a.isNull());
        std::vector<DwgKeptValue> want;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), want));
        for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32}) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), release, back));
            OdDbObjectPtr b = back->getOdDbObjectId(a->objectId().getHandle()).openObject();
            ASSERT_FALSE(OdDbTableGeometry::cast(b).isNull());
            const OdDbProxyData* kept = odDbKeptDataOf(b.get());
            EXPECT_EQ(kept->dwgVersion, release) << "the release's own record";
            std::vector<DwgKeptValue> got;
            ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kept, got));
            // Numbers and references only: equal as they are.
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].index(), want[i].index()) << i;
                EXPECT_TRUE(std::get_if<double>(&got[i]) ? std::get<double>(got[i]) == std::get<double>(want[i])
                            : std::get_if<int64_t>(&got[i]) ? std::get<int64_t>(got[i]) == std::get<int64_t>(want[i])
                                                            : std::get<uint64_t>(got[i]) == std::get<uint64_t>(want[i]))
                    << i;
            }
        }
    }
}

// The flags of each value of a table content's fields (the group after each value's marker).
std::vector<int64_t> valueFlagsOf(const std::vector<DwgKeptValue>& fields) {
    std::vector<int64_t> out;
    for (std::size_t i = 0; i + 3 < fields.size(); i += 2) {
        const std::wstring* mark = std::get_if<std::wstring>(&fields[i + 1]);
        if (mark && (*mark == L"VALUE" || *mark == L"DATAMAP_VALUE"))
            if (const int64_t* flags = std::get_if<int64_t>(&fields[i + 3]))
                out.push_back(*flags);
    }
    return out;
}

// The content of every release, read from DWG or DXF, goes into every release as that release's record,
// its values in the release's form, and reads back to the groups of the twin of that form: the 2000
// twin's before 2007 (type and data alone), the 2007 twin's from 2007 on (the twins of 2010 to 2018 give
// the same).
TEST(KeptTables, ContentGoesIntoEveryReleaseAsItsRecord) {
    const std::string dir = test::drawingsDir() + "/";
    OdDbDatabasePtr olderTwin = readDxf(dir + "example_2000.dxf"), laterTwin = readDxf(dir + "example_2007.dxf");
    if (!olderTwin || !laterTwin)
        GTEST_SKIP() << "the shared drawings are missing";
    const OdResBuf* older = odDbKeptDataOf(contentOf(olderTwin.get()).get())->dxfGroups.get();
    const OdResBuf* later = odDbKeptDataOf(contentOf(laterTwin.get()).get())->dxfGroups.get();
    for (const Source& s : {Source{"example_2018", true}, Source{"example_2010", false}, Source{"example_2018", false},
                            Source{"example_2000", false}, Source{"example_2004", false}, Source{"example_r14", false},
                            Source{"example_2000", true}}) {
        OdDbDatabasePtr source = readSource(s);
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = contentOf(source.get());
        ASSERT_FALSE(a.isNull());
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            OdDbObjectPtr b;
            ASSERT_TRUE(readsBackAsOwnRecord(source.get(), a.get(), release, back, b));
            ASSERT_FALSE(OdDbTableContent::cast(b).isNull());
            const OdDbProxyData* kept = odDbKeptDataOf(b.get());
            if (release >= OdDb::vAC21) {
                // 2018 leaves its values' flags to the reader (zero); the records of earlier releases get
                // them set, as those releases' files have them.
                std::vector<DwgKeptValue> fields;
                ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kept, fields));
                const std::vector<int64_t> flags = valueFlagsOf(fields);
                ASSERT_FALSE(flags.empty());
                const bool zero = std::find(flags.begin(), flags.end(), 0) != flags.end();
                EXPECT_EQ(zero, release == OdDb::vAC32 && !s.fromDxf && std::string(s.name) == "example_2018");
            }
            OdResBufPtr got = odDbKeptDxfGroups(b.get(), *kept);
            ASSERT_FALSE(got.isNull());
            EXPECT_TRUE(sameGroups(release >= OdDb::vAC21 ? later : older, got.get()));
        }
    }
}

// The group of `code` in the first value of `type` (cell or custom data) among a content's groups, or null.
OdResBuf* valueGroup(OdResBuf* rb, int64_t type, int code) {
    for (; rb; rb = rb->next().get()) {
        const bool mark = (rb->restype() == 300 && rb->getString() == L"VALUE") ||
                          (rb->restype() == 301 && rb->getString() == L"DATAMAP_VALUE");
        OdResBuf* flags = mark ? rb->next().get() : nullptr;
        OdResBuf* t = flags ? flags->next().get() : nullptr;
        if (!t || t->restype() != 90 || t->getInt64() != type)
            continue;
        if (code == 93)
            return flags;
        for (OdResBuf* g = t->next().get(); g && g->restype() != 304; g = g->next().get())
            if (g->restype() == code)
                return g;
    }
    return nullptr;
}

// `a` of `source`, kept as DXF groups, written into `release` and read back: whole in a proxy record,
// its groups as they were.
::testing::AssertionResult readsBackWhole(OdDbDatabase* source, const OdDbObject* a, OdDb::DwgVersion release) {
    DwgVersion v;
    if (!dwgVersionOfDb(release, v) || !dwgKeptGoesAsProxy(a, v))
        return ::testing::AssertionFailure() << "not written as a proxy";
    OdDbDatabasePtr back;
    if (::testing::AssertionResult written = test::writeAndReadBackDwg(source, release, back); !written)
        return written;
    OdDbObjectPtr b = back->getOdDbObjectId(a->objectId().getHandle()).openObject();
    const OdDbProxyData* kept = b.isNull() ? nullptr : odDbKeptDataOf(b.get());
    if (!kept || kept->dwgVersion != OdDb::kDHL_Unknown || b->isA() != a->isA())
        return ::testing::AssertionFailure() << "not read back as the groups";
    return sameGroups(odDbKeptDataOf(a)->dxfGroups.get(), kept->dxfGroups.get());
}

// A value that says more than its type and data (a shown text of its own, units, a format, flags other
// than those of its type) has no form in the records before 2007: such a content goes whole as a proxy
// into those releases and comes back as it was, and into the later ones as their record.
TEST(KeptTables, ContentValuesTheOlderFormCannotHoldGoWholeBefore2007) {
    const std::string path = test::drawingsDir() + "/example_2007.dxf";
    if (!readDxf(path))
        GTEST_SKIP() << "the shared drawings are missing";
    struct Case {
        const char* what;
        int64_t type;
        int code;
        std::function<void(OdResBuf*)> apply;
    };
    const Case cases[] = {
        {"a real shown as a text of its own", 2, 302, [](OdResBuf* g) { g->setValue(OdString(L"1,127.00")); }},
        {"a text with units", 4, 94, [](OdResBuf* g) { g->setValue(std::int64_t{1}); }},
        {"a real with a format", 2, 300, [](OdResBuf* g) { g->setValue(OdString(L"%lu2%pr2")); }},
        {"a text flagged without its shown form", 4, 93, [](OdResBuf* g) { g->setValue(std::int64_t{2}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr source = readDxf(path);
        OdDbObjectPtr a = contentOf(source.get());
        ASSERT_FALSE(a.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(a.get());
        OdResBuf* g = valueGroup(kept->dxfGroups.get(), c.type, c.code);
        ASSERT_NE(g, nullptr);
        c.apply(g);
        std::vector<DwgKeptValue> fields;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *kept, fields)) << "still a whole content";
        // (Our reader takes R14's proxy records as R14 proxies, not as what they carry: R14 is left out.)
        for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18})
            EXPECT_TRUE(readsBackWhole(source.get(), a.get(), release)) << int(release);
        for (OdDb::DwgVersion release : {OdDb::vAC21, OdDb::vAC32}) {
            SCOPED_TRACE(int(release));
            OdDbDatabasePtr back;
            OdDbObjectPtr b;
            ASSERT_TRUE(readsBackAsOwnRecord(source.get(), a.get(), release, back, b));
            EXPECT_TRUE(sameGroups(kept->dxfGroups.get(), odDbKeptDxfGroups(b.get(), *odDbKeptDataOf(b.get())).get()));
        }
    }
}

// A data table read from DWG of any release or from DXF (the 2000 twin names the class by its old name)
// goes into every release as that release's record, field for field, references too.
TEST(KeptTables, DataTablesGoIntoEveryReleaseAsTheirRecord) {
    for (const Source& s : {Source{"example_2000", false}, Source{"example_2004", false}, Source{"example_r14", false},
                            Source{"example_r13", false}, Source{"example_2004", true}, Source{"example_2000", true}}) {
        OdDbDatabasePtr source = readSource(s);
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = dataTableOf(source.get());
        ASSERT_FALSE(a.isNull());
        std::vector<DwgKeptValue> want;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), want));
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE(std::string(s.name) + (s.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            OdDbObjectPtr b;
            ASSERT_TRUE(readsBackAsOwnRecord(source.get(), a.get(), release, back, b));
            ASSERT_TRUE(dwgIsDataTable(b.get()));
            const OdDbProxyData* kept = odDbKeptDataOf(b.get());
            std::vector<DwgKeptValue> got;
            ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kept, got));
            // Numbers, texts and references: equal as they are.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i].index() == want[i].index() && !std::get_if<DwgColor>(&got[i]) &&
                            std::visit(
                                [&](const auto& x) {
                                    using T = std::decay_t<decltype(x)>;
                                    if constexpr (std::is_same_v<T, DwgColor>)
                                        return false;
                                    else
                                        return x == std::get<T>(want[i]);
                                },
                                got[i]))
                    << i;
        }
    }
}

// A data table whose groups are no whole record (a column of a type we have not decoded, more rows counted
// than given) is kept whole: into DWG it goes as a proxy record and comes back as the groups it was.
TEST(KeptTables, DataTablesThatAreNoWholeRecordAreKeptWhole) {
    const std::string path = test::drawingsDir() + "/example_2004.dxf";
    if (!readDxf(path))
        GTEST_SKIP() << "the shared drawings are missing";
    struct Case {
        const char* what;
        int code;
        int64_t value;
    };
    for (const Case& c : {Case{"a column of a type not seen", 92, 3}, Case{"a row more than given", 91, 181}}) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr source = readDxf(path);
        OdDbObjectPtr a = dataTableOf(source.get());
        ASSERT_FALSE(a.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(a.get());
        OdResBuf* g = kept->dxfGroups.get();
        while (g && g->restype() != c.code)
            g = g->next().get();
        ASSERT_NE(g, nullptr);
        g->setValue(c.value);
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(a.get(), *kept, fields));
        EXPECT_TRUE(readsBackWhole(source.get(), a.get(), OdDb::vAC18));
    }
}

// A drawing of a release before 2007 saved as DXF (2000 or 2018, text or binary), read back and saved
// as DWG of its own release, gives the records of its content and data table as they were, to the bit.
TEST(KeptTables, OlderContentAndDataTablesThroughDxfAreTheirRecordsToTheBit) {
    for (const auto& [name, release] : {std::pair{"example_2000", OdDb::vAC15}, {"example_2004", OdDb::vAC18},
                                        {"example_r14", OdDb::vAC14}}) {
        OdDbDatabasePtr source = readDwg(test::drawingsDir() + "/" + name + ".dwg");
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        for (OdDb::DwgVersion dxfVersion : {OdDb::vAC15, OdDb::vAC32})
            for (bool binary : {false, true}) {
                SCOPED_TRACE(std::string(name) + " through DXF " + std::to_string(int(dxfVersion)) +
                             (binary ? " binary" : ""));
                OdBinaryData text;
                std::string message;
                ASSERT_EQ(dxf::DxfWriteDatabase(source.get(), dxfVersion, binary, text, message), eOk) << message;
                OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(fromDxf.get(), std::string(text.begin(), text.end()), message), eOk)
                    << message;
                OdDbDatabasePtr back;
                ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, back));
                for (OdDbObjectPtr (*find)(OdDbDatabase*) : {&contentOf, &dataTableOf}) {
                    OdDbObjectPtr a = find(source.get());
                    ASSERT_FALSE(a.isNull());
                    OdDbObjectPtr b = back->getOdDbObjectId(a->objectId().getHandle()).openObject();
                    ASSERT_FALSE(b.isNull());
                    const OdDbProxyData &ka = *odDbKeptDataOf(a.get()), &kb = *odDbKeptDataOf(b.get());
                    SCOPED_TRACE(a->isA()->name().toUtf8());
                    EXPECT_EQ(kb.dwgVersion, release);
                    ASSERT_EQ(kb.dwgDataBits, ka.dwgDataBits);
                    EXPECT_TRUE(kb.dwgData == ka.dwgData);
                    auto handlesOf = [](const OdDbProxyData& k) {
                        std::vector<uint64_t> out;
                        for (const OdDbObjectId& id : k.dwgHandles)
                            out.push_back(static_cast<uint64_t>(id.getHandle()));
                        return out;
                    };
                    EXPECT_EQ(handlesOf(kb), handlesOf(ka));
                    EXPECT_EQ(kb.dwgHandleCodes, ka.dwgHandleCodes);
                }
            }
    }
}

// The drawings of the releases before 2007 saved as DXF: ezdxf finds the content and the data table as
// their own records, not proxy records (the content's columns, rows, cells and values, the data table's
// columns and rows as their groups say), and its audit finds no error.
TEST(KeptTables, OlderContentAndDataTablesSavedAsDxfLoadInEzdxfAsRecords) {
    const std::string script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('errors %d' % len(doc.audit().errors))
for name in ('TABLECONTENT', 'DATATABLE'):
    found = [e for e in doc.objects if e.dxftype() == name]
    tags = [t for sub in found[0].xtags.subclasses[1:] for t in sub] if found else []
    if name == 'DATATABLE' and tags:
        print(name, len(found), ' '.join('%d=%s' % (t.code, t.value) for t in tags[1:4]),
              'columns', ' '.join(str(t.value) for t in tags if t.code == 92), 'owned', sum(t.code == 360 for t in tags))
    elif name == 'TABLECONTENT' and tags:
        marks = [t.value for t in tags if t.code in (300, 301)]
        print(name, len(found), 'columns', marks.count('COLUMN'), 'rows', marks.count('ROW'), 'cells', marks.count('CELL'),
              'values', marks.count('VALUE'), 'ends', sum(t.code == 304 for t in tags))
    else:
        print(name, len(found))
)";
    const std::string file = tempPath("older.dxf");
    for (const char* name : {"example_2000", "example_2004", "example_r14"}) {
        OdDbDatabasePtr source = readDwg(test::drawingsDir() + "/" + name + ".dwg");
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC32}) {
            SCOPED_TRACE(std::string(name) + " as DXF " + std::to_string(int(version)));
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(source.get(), version, false, text, message), eOk) << message;
            std::ofstream(file) << text;
            const std::string seen = runPython("import sys\nsys.argv = ['x', '" + file + "']\n" + script);
            std::filesystem::remove(file);
            if (seen.empty())
                GTEST_SKIP() << "ezdxf is not installed";
            // Values of the older form have no end marker (304).
            EXPECT_EQ(seen, "errors 0\nTABLECONTENT 1 columns 9 rows 20 cells 180 values 8 ends 0\n"
                            "DATATABLE 1 70=2 90=4 91=180 columns 2 1 1 6 owned 180\n");
        }
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
