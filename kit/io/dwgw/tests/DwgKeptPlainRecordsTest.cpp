// PDF, DWF and DGN underlays with their definitions, subdivision meshes and helixes go into DWG as their
// own records, and from DWG to DXF as PDFUNDERLAY, PDFDEFINITION, ..., MESH, HELIX with their groups, not
// as proxies: another reader finds the same placement, clip boundary and file, the same vertices, faces
// and creases, the same spline, axis and turns, as in the drawing they came from, and a trip through DXF
// and back gives the same record.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kit/db/DbKeptData.h"
#include "kit/io/dwgw/DwgKeptPlainRecords.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

// Three underlays as another program writes them: a rotated PDF page clipped by a triangle, monochrome,
// with contrast and fade of its own; a DWF sheet lifted off the plane at half scale; a DGN model on an
// upside-down plane, scaled unevenly, unclipped. A mesh of a pyramid, subdivided once, with two creased
// edges. A left-handed helix of two and a half turns whose spline is rational (a weight of its own on one
// control point), and a plain right-handed one.
const char* const kFixture = R"(import sys, math, ezdxf
from ezdxf.math import Vec3, global_bspline_interpolation
doc = ezdxf.new('R2018')
msp = doc.modelspace()
d = doc.add_underlay_def('plans/ground floor.pdf', fmt='pdf', name='2')
u = msp.add_underlay(d, insert=(10, 20, 0), scale=(2, 2, 2), rotation=30)
u.set_boundary_path([(0, 0), (5, 0), (5, 5)])
u.dxf.contrast = 60
u.dxf.fade = 25
u.monochrome = True
d = doc.add_underlay_def('site.dwf', fmt='dwf', name='Model')
msp.add_underlay(d, insert=(-5, 7.5, 1), scale=(0.5, 0.5, 0.5), rotation=0)
d = doc.add_underlay_def('survey.dgn', fmt='dgn', name='default')
msp.add_underlay(d, insert=(100, 200, 0), scale=(1, 3, 1), rotation=90,
                 dxfattribs={'extrusion': (0, 0, -1)})
m = msp.add_mesh(dxfattribs={'subdivision_levels': 1})
with m.edit_data() as d:
    d.vertices = [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 4, 0), (2, 2, 3.5)]
    d.faces = [(0, 1, 2, 3), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)]
    d.edges = [(0, 1), (1, 4)]
    d.edge_crease_values = [0.5, 2.25]
for turns, left, base in ((2.5, 0, (1, 2, 0)), (1.0, 1, (30, 0, 5))):
    pts = [Vec3(base) + Vec3(3 * math.cos(t), 3 * math.sin(t), 1.5 * t / (2 * math.pi))
           for t in (i * turns * 2 * math.pi / 24 for i in range(25))]
    curve = global_bspline_interpolation(pts, degree=3)
    h = msp.new_entity('HELIX', dxfattribs={'axis_base_point': base, 'start_point': Vec3(base) + (3, 0, 0),
        'axis_vector': (0, 0, 1), 'radius': 3.0, 'turns': turns, 'turn_height': 1.5, 'handedness': left,
        'constrain': 1, 'degree': 3, 'flags': 4 if left == 0 else 0})
    h.control_points = list(curve.control_points)
    h.knots = list(curve.knots())
    if left == 0:
        h.weights = [1.0] * len(h.control_points)
        h.weights[3] = 0.75
doc.saveas(sys.argv[1])
)";

// What ezdxf reads of a file's underlays: each with its placement, display values, boundary and the
// definition it names; the proxies left (by handle) and the audit's errors.
const char* const kCheck = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
r = lambda v: tuple(round(c, 9) + 0.0 for c in v)
for u in sorted(doc.modelspace().query('PDFUNDERLAY DWFUNDERLAY DGNUNDERLAY'), key=lambda e: e.dxftype()):
    d = doc.entitydb.get(u.dxf.underlay_def_handle)
    print(u.dxftype(), r(u.dxf.insert), r(u.scaling), round(u.dxf.rotation, 9), r(u.dxf.extrusion),
          u.dxf.flags, u.dxf.contrast, u.dxf.fade, [r(v) for v in u.boundary_path],
          d.dxftype() if d else None, d.dxf.filename if d else None, d.dxf.name if d else None)
for m in doc.modelspace().query('MESH'):
    print('MESH', m.dxf.subdivision_levels, [r(v) for v in m.vertices], [list(f) for f in m.faces],
          [list(e) for e in m.edges], list(m.creases))
for h in sorted(doc.modelspace().query('HELIX'), key=lambda e: e.dxf.turns):
    print('HELIX', h.dxf.degree, h.dxf.flags & 7, [r(p) for p in h.control_points], [round(k, 9) for k in h.knots],
          list(h.weights), r(h.dxf.axis_base_point), r(h.dxf.start_point), r(h.dxf.axis_vector), h.dxf.radius,
          h.dxf.turns, h.dxf.turn_height, h.dxf.handedness, h.dxf.constrain)
print('definitions', sorted(o.dxftype() for o in doc.objects if o.dxftype().endswith('DEFINITION')))
for p in list(doc.query('ACAD_PROXY_ENTITY')) + list(doc.objects.query('ACAD_PROXY_OBJECT')):
    print('proxy', p.dxf.handle)
print('audit errors', len(doc.audit().errors))
)";

std::filesystem::path scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("np_underlay_" + std::to_string(GetCurrentProcessId()) + "_" + name);
}

// The script with the file as its one argument.
std::string runScript(const char* script, const std::filesystem::path& file) {
    return runPython("import sys\nsys.argv = ['', r'''" + file.string() + "''']\n" + script);
}

// What ezdxf reads of the file, of the proxies only those standing for one of `handles` (a drawing saved
// as R14 holds the 2018 visual styles as proxies, which are no concern here).
std::string ezdxfSees(const std::string& dxfText, const std::set<uint64_t>& handles) {
    const std::filesystem::path file = scratch("export.dxf");
    std::ofstream(file, std::ios::binary) << dxfText;
    std::istringstream seen(runScript(kCheck, file));
    std::filesystem::remove(file);
    std::string out, line;
    while (std::getline(seen, line))
        if (line.rfind("proxy ", 0) != 0 || handles.count(std::stoull(line.substr(6), nullptr, 16)))
            out += line + "\n";
    return out;
}

// The underlays, definitions and meshes of a drawing by handle.
std::map<uint64_t, OdDbObjectPtr> underlayRecords(OdDbDatabase* db) {
    std::map<uint64_t, OdDbObjectPtr> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && !id.isErased() && dwgIsKeptPlainRecord(obj.get()))
            out[static_cast<uint64_t>(id.getHandle())] = obj;
    });
    return out;
}

std::vector<DwgKeptValue> fieldsOf(const OdDbObject* obj) {
    std::vector<DwgKeptValue> fields;
    EXPECT_TRUE(dwgDecodeKeptFields(obj, *odDbKeptDataOf(obj), fields))
        << static_cast<uint64_t>(obj->objectId().getHandle());
    return fields;
}

// Alike field by field; numbers that went through DXF's degrees and decimal text within 1e-9.
::testing::AssertionResult sameFields(const std::vector<DwgKeptValue>& a,
                                      const std::vector<DwgKeptValue>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << b.size() << " fields, not " << a.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const double* x = std::get_if<double>(&a[i]);
        const double* y = std::get_if<double>(&b[i]);
        const bool same = x && y ? std::fabs(*x - *y) <= 1e-9 * std::max(1.0, std::fabs(*x))
                                 : test::sameKeptValue(a[i], b[i]);
        if (!same)
            return ::testing::AssertionFailure() << "field " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

class KeptPlainRecords : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture = scratch("fixture.dxf");
        if (runScript(kFixture, m_fixture), !std::filesystem::exists(m_fixture))
            GTEST_SKIP() << "ezdxf is not installed for /usr/bin/python3";
        m_want = runScript(kCheck, m_fixture);
        m_db = test::readDxf(m_fixture.string());
        ASSERT_FALSE(m_db.isNull());
    }
    void TearDown() override { std::filesystem::remove(m_fixture); }

    std::filesystem::path m_fixture;
    std::string m_want;
    OdDbDatabasePtr m_db;
};

// The fixture as ezdxf reads it: what every file made of it must give again.
TEST_F(KeptPlainRecords, FixtureHoldsEachClass) {
    EXPECT_NE(m_want.find("PDFUNDERLAY (10.0, 20.0, 0.0) (2.0, 2.0, 2.0) 30.0 (0.0, 0.0, 1.0) 5 60 25 "
                          "[(0.0, 0.0), (5.0, 0.0), (5.0, 5.0)] PDFDEFINITION plans/ground floor.pdf 2"),
              std::string::npos)
        << m_want;
    EXPECT_NE(m_want.find("MESH 1 [(0.0, 0.0, 0.0), (4.0, 0.0, 0.0), (4.0, 4.0, 0.0), (0.0, 4.0, 0.0), "
                          "(2.0, 2.0, 3.5)] [[0, 1, 2, 3], [0, 1, 4], [1, 2, 4], [2, 3, 4], [3, 0, 4]] "
                          "[[0, 1], [1, 4]] [0.5, 2.25]"),
              std::string::npos)
        << m_want;
    EXPECT_NE(m_want.find("HELIX 3 4 "), std::string::npos) << m_want;
    EXPECT_NE(m_want.find("0.75"), std::string::npos) << m_want;
    EXPECT_NE(m_want.find("(30.0, 0.0, 5.0) (33.0, 0.0, 5.0) (0.0, 0.0, 1.0) 3.0 1.0 1.5 1 1"),
              std::string::npos)
        << m_want;
    EXPECT_NE(m_want.find("definitions ['DGNDEFINITION', 'DWFDEFINITION', 'PDFDEFINITION']"),
              std::string::npos)
        << m_want;
    EXPECT_EQ(m_want.find("proxy "), std::string::npos) << m_want;
    EXPECT_NE(m_want.find("audit errors 0\n"), std::string::npos) << m_want;
    // Our reader takes each record in a form it can write as its own record.
    const std::map<uint64_t, OdDbObjectPtr> records = underlayRecords(m_db.get());
    ASSERT_EQ(records.size(), 9u);
    for (const auto& [handle, obj] : records) {
        EXPECT_EQ(fieldsOf(obj.get()).empty(), false) << handle;
        EXPECT_FALSE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2018)) << handle;
    }
}

// Into every release as their own records; from there to DXF 2018 and 2000 as the typed records that
// ezdxf reads as the fixture, with a clean audit; that DXF read back and saved as DWG again gives the
// first DWG's records to the bit.
TEST_F(KeptPlainRecords, DwgRecordsGoToDxfAsTheirOwnRecordsAndBack) {
    const std::map<uint64_t, OdDbObjectPtr> fromDxf = underlayRecords(m_db.get());
    ASSERT_EQ(fromDxf.size(), 9u);
    for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
        SCOPED_TRACE("DWG " + std::to_string(int(release)));
        OdDbDatabasePtr dwg;
        ASSERT_TRUE(test::writeAndReadBackDwg(m_db.get(), release, dwg));
        const std::map<uint64_t, OdDbObjectPtr> first = underlayRecords(dwg.get());
        ASSERT_EQ(first.size(), fromDxf.size());
        for (const auto& [handle, obj] : first) {
            SCOPED_TRACE(handle);
            const OdDbProxyData* kept = odDbKeptDataOf(obj.get());
            // A record of the release, under the class's own name, not a proxy carrying DXF groups.
            EXPECT_EQ(kept->dwgVersion, release);
            EXPECT_TRUE(kept->dxfGroups.isNull());
            EXPECT_EQ(kept->originalClassName.toUtf8(),
                      OdString(dwgKeptPlainRecordClassName(obj.get())).toUtf8());
            EXPECT_EQ(kept->originalDxfName.toUtf8(),
                      odDbKeptDataOf(fromDxf.at(handle).get())->originalDxfName.toUtf8());
            EXPECT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
            EXPECT_TRUE(sameFields(fieldsOf(fromDxf.at(handle).get()), fieldsOf(obj.get())));
        }
        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC32, OdDb::vAC15}) {
            SCOPED_TRACE("DXF " + std::to_string(int(dxfRelease)));
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), dxfRelease, false, text, message), eOk) << message;
            std::set<uint64_t> handles;
            for (const auto& [handle, obj] : first)
                handles.insert(handle);
            EXPECT_EQ(ezdxfSees(text, handles), m_want);
            OdDbDatabasePtr back = OdDbDatabase::createObject();
            ASSERT_EQ(dxf::DxfReadDatabase(back.get(), text, message), eOk) << message;
            OdDbDatabasePtr again;
            ASSERT_TRUE(test::writeAndReadBackDwg(back.get(), release, again));
            const std::map<uint64_t, OdDbObjectPtr> second = underlayRecords(again.get());
            ASSERT_EQ(second.size(), first.size());
            for (const auto& [handle, obj] : first) {
                ASSERT_TRUE(second.count(handle)) << handle;
                EXPECT_EQ(second.at(handle)->isA(), obj->isA()) << handle;
                EXPECT_TRUE(
                    test::sameRecord(*odDbKeptDataOf(obj.get()), *odDbKeptDataOf(second.at(handle).get())))
                    << handle;
            }
        }
    }
}

// A DXF file that names no class record for them (as R12-era writers and hand-made files do): into DWG
// they go under their classes' own names, not as proxies of no name.
TEST_F(KeptPlainRecords, WithoutClassRecordsTheyTakeTheirClassNames) {
    for (const auto& [handle, obj] : underlayRecords(m_db.get())) {
        OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        kept->originalClassName = OdString();
        kept->applicationName = OdString();
    }
    OdDbDatabasePtr dwg;
    ASSERT_TRUE(test::writeAndReadBackDwg(m_db.get(), OdDb::vAC32, dwg));
    const std::map<uint64_t, OdDbObjectPtr> back = underlayRecords(dwg.get());
    ASSERT_EQ(back.size(), 9u);
    for (const auto& [handle, obj] : back) {
        SCOPED_TRACE(handle);
        const OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        EXPECT_EQ(kept->dwgVersion, OdDb::vAC32);
        EXPECT_EQ(kept->originalClassName.toUtf8(),
                  OdString(dwgKeptPlainRecordClassName(obj.get())).toUtf8());
        EXPECT_EQ(kept->applicationName.toUtf8(), "ObjectDBX Classes");
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
    }
}

// Forms the record does not know stay whole: a DXF underlay with a group the record has no place for (an
// inverted clip's flag, a group of a later release) goes into DWG as a proxy and comes back with every
// group; DWG data that do not decode to the bit (cut short, or longer than the layout) go to DXF in the
// proxy record rather than as a garbled underlay.
TEST_F(KeptPlainRecords, UnknownFormsStayWhole) {
    struct Change {
        const char* type;
        const char* what;
        int code;
        int64_t value;
        bool last;  // the last group of the code rather than the first (or a new one at the end)
    };
    for (Change c : {Change{"PDFUNDERLAY", "an inverted clip", 280, 23, false},
                     Change{"PDFUNDERLAY", "a contrast past 100 %", 281, 140, false},
                     Change{"PDFUNDERLAY", "an unknown group", 291, 1, false},
                     Change{"MESH", "overrides of a face's properties", 90, 1, true},
                     Change{"MESH", "a face list longer than its items", 93, 30, false},
                     Change{"MESH", "more creases than given", 95, 3, false},
                     Change{"HELIX", "fit points", 74, 2, false},
                     Change{"HELIX", "a degree its knots do not fit", 71, 2, false}}) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.what);
        OdDbObjectPtr obj;
        for (const auto& [handle, o] : underlayRecords(m_db.get()))
            if (odDbKeptDataOf(o.get())->originalDxfName == OdString::fromUtf8(c.type))
                obj = o;
        ASSERT_FALSE(obj.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        const OdResBufPtr original = odResBufCopyChain(kept->dxfGroups.get());
        OdResBuf* target = nullptr;
        for (OdResBuf* rb = kept->dxfGroups.get(); rb; rb = rb->next().get())
            if (rb->restype() == c.code && (c.last || !target))
                target = rb;
        if (target)
            target->setValue(c.value);
        else
            kept->dxfGroups.append(OdResBuf::newRb(c.code, c.value).get());
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), *kept, fields));
        EXPECT_TRUE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2018));
        OdDbDatabasePtr dwg;
        ASSERT_TRUE(test::writeAndReadBackDwg(m_db.get(), OdDb::vAC32, dwg));
        OdDbObjectPtr back = dwg->getOdDbObjectId(obj->objectId().getHandle()).openObject();
        ASSERT_FALSE(back.isNull());
        const OdDbProxyData* kb = odDbKeptDataOf(back.get());
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->originalDxfName.toUtf8(), c.type);
        EXPECT_TRUE(test::sameGroups(kept->dxfGroups.get(), kb->dxfGroups.get()));
        kept->dxfGroups = original;
    }

    OdDbDatabasePtr dwg;
    ASSERT_TRUE(test::writeAndReadBackDwg(m_db.get(), OdDb::vAC32, dwg));
    for (const auto& [handle, obj] : underlayRecords(dwg.get())) {
        SCOPED_TRACE(handle);
        OdDbProxyData* k = odDbKeptDataOf(obj.get());
        ASSERT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
        const OdBinaryData data = k->dwgData;
        const uint64_t bits = k->dwgDataBits;
        for (int64_t change : {-8, 24}) {
            if (int64_t(bits) + change < 0)
                continue;  // a definition of 2007 on has all of its data in its texts
            k->dwgData = data;
            k->dwgData.resize(k->dwgData.size() + 4, 0);
            k->dwgDataBits = static_cast<decltype(k->dwgDataBits)>(int64_t(bits) + change);
            std::vector<DwgKeptValue> fields;
            EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), *k, fields)) << change;
            EXPECT_TRUE(odDbKeptGoesAsDxfProxy(obj.get())) << change;
        }
        k->dwgData = data;
        k->dwgDataBits = bits;
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
