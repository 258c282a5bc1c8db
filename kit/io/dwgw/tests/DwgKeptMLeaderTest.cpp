// Multileaders between DWG and DXF as multileaders: the record of each shared DWG translates to the
// groups the CAD program wrote in the drawing's DXF twin; a DXF save of a DWG-read multileader is a
// MULTILEADER that ezdxf takes apart; and a multileader read from DXF, or from DWG of another release,
// goes into each release as that release's record, reading back to the same fields.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptMLeader.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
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

// The twins' multileader.
constexpr uint64_t kHandle = 0x640;

OdDbObjectPtr multileaderOf(OdDbDatabase* db) {
    OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(kHandle)).openObject();
    return OdDbMLeader::cast(obj).isNull() ? OdDbObjectPtr() : obj;
}

// The twins of the releases whose files hold a multileader record (R14 to 2004 in the older layout,
// as 2007 does).
const char* const kTwins[] = {"example_2000", "example_2004", "example_2007",
                              "example_2010", "example_2013", "example_2018"};

TEST(KeptMultileaders, DwgRecordsTranslateToTheGroupsOfTheirDxfTwins) {
    for (const char* name : kTwins) {
        SCOPED_TRACE(name);
        const std::string base = test::drawingsDir() + "/" + name;
        OdDbDatabasePtr dwg = readDwg(base + ".dwg"), dxf = readDxf(base + ".dxf");
        if (!dwg || !dxf)
            GTEST_SKIP() << base << " not found";
        OdDbObjectPtr a = multileaderOf(dwg.get()), b = multileaderOf(dxf.get());
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        test::expectTranslatesToTwin(a.get(), b.get());
    }
}

// A multileader of one twin, read from its DWG or its DXF, written into a release and read back
// translates to the groups of the twin of that release: the drawing is the same in every twin, so what
// a release stores of it is what the CAD program wrote there. (Going up from an older release, the
// newer fields take their defaults; the 2013 and 2018 twins set one of them, so the table goes up only
// to 2010.)
TEST(KeptMultileaders, WrittenIntoAReleaseTheyReadBackAsThatReleasesTwin) {
    struct Case {
        const char* source;
        bool fromDxf;
        OdDb::DwgVersion release;
        const char* expected;
    };
    const Case cases[] = {
        {"example_2018", true, OdDb::vAC32, "example_2018"}, {"example_2018", true, OdDb::vAC27, "example_2013"},
        {"example_2018", true, OdDb::vAC24, "example_2010"}, {"example_2018", true, OdDb::vAC21, "example_2007"},
        {"example_2018", true, OdDb::vAC15, "example_2000"}, {"example_2007", true, OdDb::vAC21, "example_2007"},
        {"example_2007", true, OdDb::vAC24, "example_2010"}, {"example_2010", true, OdDb::vAC21, "example_2007"},
        {"example_2000", true, OdDb::vAC18, "example_2004"}, {"example_2018", false, OdDb::vAC21, "example_2007"},
        {"example_2018", false, OdDb::vAC14, "example_2000"}, {"example_2007", false, OdDb::vAC24, "example_2010"},
        {"example_2004", false, OdDb::vAC24, "example_2010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.fromDxf ? ".dxf" : ".dwg") + " as " + std::to_string(int(c.release)));
        const std::string dir = test::drawingsDir() + "/";
        OdDbDatabasePtr source = c.fromDxf ? readDxf(dir + c.source + ".dxf") : readDwg(dir + c.source + ".dwg");
        OdDbDatabasePtr twin = readDxf(dir + c.expected + ".dxf");
        if (!source || !twin)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), c.release, back));
        OdDbObjectPtr b = multileaderOf(back.get());
        ASSERT_FALSE(b.isNull());
        const OdDbProxyData* kept = odDbKeptDataOf(b.get());
        EXPECT_EQ(kept->dwgVersion, c.release) << "read back as the release's own record";
        EXPECT_EQ(kept->originalDxfName, OdString(L"MULTILEADER"));
        OdResBufPtr groups = odDbKeptDxfGroups(b.get(), *kept);
        ASSERT_FALSE(groups.isNull());
        EXPECT_TRUE(test::sameGroups(odDbKeptDataOf(multileaderOf(twin.get()).get())->dxfGroups.get(), groups.get()));
    }
}

// Saved as DXF, a multileader read from DWG is a MULTILEADER that ezdxf takes apart to the context data
// it finds in the CAD program's own DXF of the drawing, and the file passes ezdxf's audit.
TEST(KeptMultileaders, DwgMultileadersSavedAsDxfLoadInEzdxfAsTheTwinDoes) {
    const std::string script = R"(
import sys, ezdxf
def f(v):
    if isinstance(v, float):
        return '%.9g' % v
    if hasattr(v, 'x'):
        return ' '.join('%.9g' % c for c in (v.x, v.y, v.z))
    if isinstance(v, (list, tuple)):
        return '[' + ', '.join(f(x) for x in v) + ']'
    return str(v)
def describe(path):
    doc = ezdxf.readfile(path)
    out = []
    for ml in sorted((e for e in doc.entitydb.values() if e.dxftype() == 'MULTILEADER'), key=lambda e: e.dxf.handle):
        attribs = ml.dxf.all_existing_dxf_attribs()
        out.append(' '.join('%s=%s' % (k, f(attribs[k])) for k in sorted(attribs)))
        c = ml.context
        out.append(' '.join(f(x) for x in (c.scale, c.base_point, c.char_height, c.arrow_head_size, c.landing_gap_size,
            c.left_attachment, c.right_attachment, c.text_align_type, c.attachment_type, c.plane_origin, c.plane_x_axis,
            c.plane_y_axis, c.plane_normal_reversed, c.top_attachment, c.bottom_attachment)))
        if c.mtext:
            m = c.mtext
            out.append(' '.join(f(x) for x in (m.default_content, m.extrusion, m.style_handle, m.insert, m.text_direction,
                m.rotation, m.width, m.defined_height, m.line_spacing_factor, m.line_spacing_style, m.color, m.alignment,
                m.flow_direction, m.bg_color, m.bg_scale_factor, m.bg_transparency, m.has_bg_fill, m.column_type,
                m.use_auto_height, m.column_width, m.column_gutter_width, m.column_flow_reversed, m.column_sizes,
                m.use_word_break)))
        for l in c.leaders:
            out.append(' '.join(f(x) for x in (l.has_last_leader_line, l.has_dogleg_vector, l.last_leader_point,
                l.dogleg_vector, l.dogleg_length, l.index, l.attachment_direction, l.breaks)))
            for line in l.lines:
                out.append(' '.join(f(x) for x in (line.vertices, line.index, line.color, line.breaks)))
    return doc, out
twin, want = describe(sys.argv[1])
ours, got = describe(sys.argv[2])
auditor = ours.audit()
print('errors %d' % len(auditor.errors))
print('\n'.join(want))
print('--')
print('\n'.join(got))
)";
    for (const char* name : kTwins) {
        SCOPED_TRACE(name);
        const std::string base = test::drawingsDir() + "/" + name;
        OdDbDatabasePtr dwg = readDwg(base + ".dwg");
        if (!dwg)
            GTEST_SKIP() << base << " not found";
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), OdDb::vAC32, false, text, message), eOk) << message;
        const auto dir = std::filesystem::temp_directory_path();
        const std::string pid = std::to_string(GetCurrentProcessId());
        const auto scriptFile = dir / ("np_mleader_" + pid + ".py");
        const auto dxfFile = dir / ("np_mleader_" + pid + ".dxf");
        std::ofstream(scriptFile) << script;
        std::ofstream(dxfFile) << text;
        const std::string seen = runPython("import runpy, sys\nsys.argv = ['x', '" + base + ".dxf', '" +
                                           dxfFile.string() + "']\nrunpy.run_path('" + scriptFile.string() + "')\n");
        std::filesystem::remove(scriptFile);
        std::filesystem::remove(dxfFile);
        if (seen.empty())
            GTEST_SKIP() << "ezdxf is not installed";
        ASSERT_EQ(seen.rfind("errors 0\n", 0), 0u) << seen;
        const size_t cut = seen.find("\n--\n");
        ASSERT_NE(cut, std::string::npos) << seen;
        const std::string want = seen.substr(9, cut - 9), got = seen.substr(cut + 4);
        EXPECT_NE(want.find("xx\\P\\pxt1;xx"), std::string::npos) << "the twin's multileader and its text";
        EXPECT_EQ(want + "\n", got);
    }
}

// Data that are not a whole multileader are kept whole rather than garbled: DXF groups whose context
// is not closed go into DWG in a proxy record and read back as the groups they were; DWG data cut
// short translate to no groups and go to DXF in the proxy record.
TEST(KeptMultileaders, DataThatAreNoWholeMultileaderAreKeptWhole) {
    const std::string dir = test::drawingsDir() + "/";
    OdDbDatabasePtr fromDxf = readDxf(dir + "example_2018.dxf"), fromDwg = readDwg(dir + "example_2018.dwg");
    if (!fromDxf || !fromDwg)
        GTEST_SKIP() << "the shared drawings are missing";
    {
        OdDbObjectPtr ml = multileaderOf(fromDxf.get());
        ASSERT_FALSE(ml.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(ml.get());
        OdResBuf* before = kept->dxfGroups.get();
        while (before && before->next() && before->next()->restype() != 301)
            before = before->next().get();
        ASSERT_TRUE(before && before->next());
        before->setNext(before->next()->next().get());
        const size_t groups = odResBufChainLength(kept->dxfGroups.get());
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(ml.get(), *kept, fields));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), OdDb::vAC32, back));
        OdDbObjectPtr b = multileaderOf(back.get());
        ASSERT_FALSE(b.isNull());
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        EXPECT_EQ(kb->dwgVersion, OdDb::kDHL_Unknown) << "the groups, not a record";
        EXPECT_EQ(odResBufChainLength(kb->dxfGroups.get()), groups);
        EXPECT_TRUE(test::sameGroups(kept->dxfGroups.get(), kb->dxfGroups.get()));
    }
    {
        OdDbObjectPtr ml = multileaderOf(fromDwg.get());
        ASSERT_FALSE(ml.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(ml.get());
        ASSERT_FALSE(odDbKeptDxfGroups(ml.get(), *kept).isNull());
        kept->dwgDataBits -= 9;
        EXPECT_TRUE(odDbKeptDxfGroups(ml.get(), *kept).isNull());
        EXPECT_TRUE(odDbKeptGoesAsDxfProxy(ml.get()));
    }
}

// Multileaders of another program's DXF (ezdxf's: one with a block for content, one with a text and two
// leader roots, lines of several points), written into each release, read back to the fields they had
// as far as the release stores them.
TEST(KeptMultileaders, AnotherProgramsMultileadersGoIntoEveryRelease) {
    const auto file =
        std::filesystem::temp_directory_path() / ("np_mleader_ez_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    const std::string made = runPython(
        "import ezdxf\n"
        "from ezdxf.math import Vec2\n"
        "from ezdxf.render import mleader\n"
        "doc = ezdxf.new('R2018')\n"
        "msp = doc.modelspace()\n"
        "doc.blocks.new('MARK').add_circle((0, 0), 1)\n"
        "b = msp.add_multileader_block(style='Standard')\n"
        "b.set_content(name='MARK', alignment=mleader.BlockAlignment.center_extents)\n"
        "b.add_leader_line(mleader.ConnectionSide.left, [Vec2(-10, 5), Vec2(-20, 10)])\n"
        "b.build(insert=Vec2(5, 2))\n"
        "t = msp.add_multileader_mtext('Standard')\n"
        "t.set_content('Hello\\\\Pworld')\n"
        "t.add_leader_line(mleader.ConnectionSide.right, [Vec2(30, 5)])\n"
        "t.add_leader_line(mleader.ConnectionSide.left, [Vec2(-3, -5), Vec2(-6, -8)])\n"
        "t.build(insert=Vec2(15, 0))\n"
        "doc.saveas('" + file.string() + "')\n"
        "print(len(doc.modelspace().query('MULTILEADER')))\n");
    if (made.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    ASSERT_EQ(made, "2\n");
    OdDbDatabasePtr db = readDxf(file.string());
    std::filesystem::remove(file);
    ASSERT_TRUE(db);
    std::vector<OdDbObjectId> ids;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (!OdDbMLeader::cast(id.openObject()).isNull())
            ids.push_back(id);
    });
    ASSERT_EQ(ids.size(), 2u);
    for (OdDb::DwgVersion release : {OdDb::vAC32, OdDb::vAC24, OdDb::vAC21, OdDb::vAC15}) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
        DwgVersion v;
        ASSERT_TRUE(dwgVersionOfDb(release, v));
        for (const OdDbObjectId& id : ids) {
            OdDbObjectPtr a = id.openObject(), b = back->getOdDbObjectId(id.getHandle()).openObject();
            ASSERT_FALSE(b.isNull());
            ASSERT_EQ(odDbKeptDataOf(b.get())->dwgVersion, release);
            std::vector<DwgKeptValue> fa, stored, fb;
            ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), fa));
            ASSERT_TRUE(dwgMLeaderFieldsAsStoredIn(fa, v, stored));
            ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *odDbKeptDataOf(b.get()), fb));
            ASSERT_EQ(stored.size(), fb.size());
            for (size_t i = 0; i < fb.size(); ++i) {
                ASSERT_EQ(stored[i].index(), fb[i].index()) << "field " << i;
                const DwgColor* ca = std::get_if<DwgColor>(&stored[i]);
                const bool same = ca ? ca->rgb == std::get<DwgColor>(fb[i]).rgb : std::visit(
                    [&](const auto& x) {
                        using T = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<T, DwgColor>)
                            return false;
                        else
                            return x == std::get<T>(fb[i]);
                    },
                    stored[i]);
                EXPECT_TRUE(same) << "field " << i;
            }
        }
    }
}

// A leader line's own colour (which DXF gives only where a line has properties of its own) goes into
// 2010 and later with the line and comes back out with the line's other own properties beside it; 2007
// has no place for it and the line takes its style's again.
TEST(KeptMultileaders, ALeaderLinesOwnColourGoesWhereTheReleaseKeepsIt) {
    OdDbDatabasePtr db = readDxf(test::drawingsDir() + "/example_2018.dxf");
    if (!db)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr ml = multileaderOf(db.get());
    ASSERT_FALSE(ml.isNull());
    OdResBuf* index = odDbKeptDataOf(ml.get())->dxfGroups.get();
    while (index && !(index->restype() == 91 && index->next() && index->next()->restype() == 305))
        index = index->next().get();
    ASSERT_NE(index, nullptr) << "the line's index before its end";
    constexpr int64_t kRed = int64_t{static_cast<int32_t>(0xC3000001u)};
    OdResBufPtr colour = OdResBuf::newRb(92, kRed);
    colour->setNext(index->next().get());
    index->setNext(colour.get());
    // The line's groups from its opening brace to its closing one, as codes; the colour it names.
    auto lineOf = [](const OdResBuf* rb, int64_t& named) {
        std::vector<int> codes;
        named = 0;
        while (rb && !(rb->restype() == 304 && rb->getString() == OdString(L"LEADER_LINE{")))
            rb = rb->next().get();
        for (rb = rb ? rb->next().get() : nullptr; rb && rb->restype() != 305; rb = rb->next().get()) {
            codes.push_back(rb->restype());
            if (rb->restype() == 92)
                named = rb->getInt64();
        }
        return codes;
    };
    for (OdDb::DwgVersion release : {OdDb::vAC32, OdDb::vAC24, OdDb::vAC21}) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
        OdDbObjectPtr b = multileaderOf(back.get());
        ASSERT_FALSE(b.isNull());
        OdResBufPtr groups = odDbKeptDxfGroups(b.get(), *odDbKeptDataOf(b.get()));
        ASSERT_FALSE(groups.isNull());
        int64_t named = 0;
        const std::vector<int> codes = lineOf(groups.get(), named);
        if (release == OdDb::vAC21) {
            EXPECT_EQ(codes, (std::vector<int>{10, 91}));
        } else {
            EXPECT_EQ(codes, (std::vector<int>{10, 91, 170, 92, 171, 40, 93}));
            EXPECT_EQ(named, kRed);
        }
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
