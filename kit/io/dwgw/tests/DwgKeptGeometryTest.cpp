// Helixes, meshes, PDF/DWF/DGN underlays with their definitions and dictionaries, and surfaces, as
// another program (ezdxf) makes them: saved as DXF of each release, straight or through a DWG of that
// release, they load in ezdxf with no audit error as the same types with the same data; a DWG of each
// release reads back to the same objects, and so does DWG -> DXF -> DWG; helixes and meshes have the
// extents ezdxf finds for them.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbModelerSab.h"
#include "kit/db/DbModelerText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/testdata/ScratchFolder.h"

namespace kit::dwg {
namespace {

class GeometryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GeometryEnvironment);

// The drawings: a helix (a spline through a turning curve), a mesh of a pyramid, one underlay of each
// format with a clip boundary; extruded, lofted, revolved and swept surfaces with their modeler data as
// SAT text (a 2010 drawing) and as SAB (a 2018 drawing, in its ACDSDATA section).
const char* const kMakeScript = R"(
import io, re, sys, math, ezdxf
from ezdxf.math import Vec3, global_bspline_interpolation
from ezdxf.acis import api as acis
from ezdxf.render import forms
out = sys.argv[1]
doc = ezdxf.new('R2018')
doc.layers.add('SPRING')
msp = doc.modelspace()
turn = [Vec3(1 + 3 * math.cos(t), 2 + 3 * math.sin(t), 1.5 * t / (2 * math.pi))
        for t in (i * 2.5 * 2 * math.pi / 40 for i in range(41))]
curve = global_bspline_interpolation(turn, degree=3)
h = msp.new_entity('HELIX', dxfattribs={'axis_base_point': (1, 2, 0), 'start_point': (4, 2, 0),
    'axis_vector': (0, 0, 1), 'radius': 3.0, 'turns': 2.5, 'turn_height': 1.5, 'handedness': 1,
    'constrain': 1, 'degree': 3, 'flags': 0, 'layer': 'SPRING', 'color': 3})
h.control_points = list(curve.control_points)
h.knots = list(curve.knots())
m = msp.add_mesh(dxfattribs={'color': 5})
with m.edit_data() as md:
    md.vertices = [(20, 0, 0), (24, 0, 0), (24, 4, 0), (20, 4, 0), (22, 2, 7)]
    md.faces = [(0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4), (3, 2, 1, 0)]
for fmt, name in (('pdf', '2'), ('dwf', 'Model'), ('dgn', 'Default')):
    d = doc.add_underlay_def('sheets/plan.' + fmt, fmt=fmt, name=name)
    u = msp.add_underlay(d, insert=(10, 5, 0), scale=(2, 2, 2), rotation=30)
    u.boundary_path = [(0, 0), (3, 0), (3, 2)]
    u.dxf.contrast = 60
    u.dxf.fade = 25
doc.saveas(out + '/shapes.dxf')
for ver, name in (('R2010', 'surfaces_sat'), ('R2018', 'surfaces_sab')):
    doc = ezdxf.new(ver)
    msp = doc.modelspace()
    body = acis.body_from_mesh(forms.cube())
    for add in (msp.add_extruded_surface, msp.add_lofted_surface, msp.add_revolved_surface, msp.add_swept_surface):
        s = add()
        s.dxf.u_count = 3
        s.dxf.v_count = 4
        if ver == 'R2018':
            s.sab = acis.export_sab([body])
        else:
            s.sat = acis.export_sat([body])
    msp[0].dxf.sweep_vector = (0, 0, 5)
    msp[1].dxf.start_draft_angle = 0.5
    msp[2].dxf.revolve_angle = 1.25
    msp[3].dxf.twist_angle = 0.75
    doc.saveas(out + '/' + name + '.dxf')
# Plane and NURBS surfaces, which ezdxf does not make: extruded surfaces of a 2010 drawing renamed, their
# own part the subclass marker alone.
doc = ezdxf.new('R2010')
for i in range(2):
    doc.modelspace().add_extruded_surface().sat = acis.export_sat([acis.body_from_mesh(forms.cube())])
text = io.StringIO()
doc.write(text)
kinds = iter((('PLANESURFACE', 'AcDbPlaneSurface'), ('NURBSURFACE', 'AcDbNurbSurface')))
def rename(m):
    kind, marker = next(kinds)
    return '  0\n' + kind + '\n' + m.group(1) + '100\n' + marker + '\n'
text = re.sub(r'  0\nEXTRUDEDSURFACE\n(.*?)100\nAcDbExtrudedSurface\n.*?(?=  0\n)', rename, text.getvalue(), flags=re.S)
open(out + '/planes.dxf', 'w').write(text)
print('made')
)";

// What ezdxf reads of each file named: its audit errors, then every entity of model space with all its
// DXF attributes but the handles (an underlay with its definition's, a helix with its spline's, a mesh
// with its vertices and faces, a surface with what its modeler data hold), then the underlay
// dictionaries and what they name.
const char* const kDescribeScript = R"(
import sys, ezdxf
from ezdxf.acis import api as acis
def f(v):
    if isinstance(v, float):
        return '%.9g' % v
    if hasattr(v, 'x'):
        return '(' + ' '.join('%.9g' % c for c in v) + ')'
    if isinstance(v, (list, tuple)):
        return '[' + ' '.join(f(x) for x in v) + ']'
    return str(v)
# A surface's modeler part has its own form in each release (its version before 2013; a flag and an id
# after): those groups are compared through what the data hold.
def attribs(e):
    a = e.dxf.all_existing_dxf_attribs()
    skip = ('handle', 'owner', 'underlay_def_handle') + (('version', 'flags', 'uid') if e.dxftype().endswith('SURFACE') else ())
    return ' '.join('%s=%s' % (k, f(a[k])) for k in sorted(a) if k not in skip)
for path in sys.argv[1:]:
    print('== ' + path)
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:
        print('load failed', e)
        continue
    print('audit errors %d' % len(doc.audit().errors))
    for e in doc.modelspace():
        t = e.dxftype()
        print(t, attribs(e))
        if t == 'HELIX':
            print('  spline', f(list(e.control_points)), f(list(e.knots)))
        elif t == 'MESH':
            print('  mesh', f(list(e.vertices)), f([list(face) for face in e.faces]))
        elif t.endswith('UNDERLAY'):
            d = doc.entitydb.get(e.dxf.underlay_def_handle)
            print('  clip', f(list(e.boundary_path)), 'definition', d.dxftype() if d else None, attribs(d) if d else '')
        elif t.endswith('SURFACE') and hasattr(e, 'sat'):
            data = bytes(e.sab) if e.sab else '\n'.join(e.sat)
            try:
                bodies = acis.load(data) if data else []
                print('  modeler bodies %d faces %d' % (len(bodies), sum(len(m.faces) for b in bodies for m in acis.mesh_from_body(b))))
            except Exception as ex:
                print('  modeler unreadable', type(ex).__name__)
    for name in ('ACAD_PDFDEFINITIONS', 'ACAD_DWFDEFINITIONS', 'ACAD_DGNDEFINITIONS'):
        d = doc.rootdict.get(name)
        if d is not None:
            print(name, ' '.join('%s:%s' % (k, v.dxftype()) for k, v in sorted(d.items())))
)";

enum class Modeler { kNone, kSat, kSab };

struct Source {
    const char* name;
    std::vector<const char*> types;  // the classes of the objects it was made for
    Modeler modeler;                 // the form its modeler data are in
};

const Source kSources[] = {
    {"shapes", {"AcDbHelix", "AcDbSubDMesh", "AcDbPdfReference", "AcDbDwfReference", "AcDbDgnReference",
                "AcDbPdfDefinition", "AcDbDwfDefinition", "AcDbDgnDefinition"}, Modeler::kNone},
    {"surfaces_sat", {"AcDbExtrudedSurface", "AcDbLoftedSurface", "AcDbRevolvedSurface", "AcDbSweptSurface"},
     Modeler::kSat},
    {"surfaces_sab", {"AcDbExtrudedSurface", "AcDbLoftedSurface", "AcDbRevolvedSurface", "AcDbSweptSurface"},
     Modeler::kSab},
    {"planes", {"AcDbPlaneSurface", "AcDbNurbSurface"}, Modeler::kSat},
};

const OdDb::DwgVersion kReleases[] = {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

// The ezdxf-made drawings in a folder of this process, or an empty path when ezdxf is missing.
std::filesystem::path madeDrawings() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir = np::test::ScratchFolder("np_kept_geometry_");
        const std::string script = dir / "make.py";
        std::ofstream(script) << kMakeScript;
        const std::string made = runPython("import runpy, sys\nsys.argv = ['x', '" + dir.string() +
                                           "']\nrunpy.run_path('" + script + "')\n");
        return made == "made\n" ? dir : std::filesystem::path();
    }();
    return folder;
}

::testing::AssertionResult writeDxf(OdDbDatabase* db, OdDb::DwgVersion release, const std::string& path) {
    std::string text, message;
    if (dxf::DxfWriteDatabase(db, release, false, text, message) != eOk)
        return ::testing::AssertionFailure() << "DXF write: " << message;
    std::ofstream(path, std::ios::binary) << text;
    return ::testing::AssertionSuccess();
}

// ezdxf's reading of each file, by path.
std::map<std::string, std::string> describe(const std::vector<std::string>& paths) {
    const std::string script = madeDrawings() / "describe.py";
    std::ofstream(script) << kDescribeScript;
    std::string args;
    for (const std::string& p : paths)
        args += ", '" + p + "'";
    const std::string seen =
        runPython("import runpy, sys\nsys.argv = ['x'" + args + "]\nrunpy.run_path('" + script + "')\n");
    std::map<std::string, std::string> out;
    std::istringstream lines(seen);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (line.rfind("== ", 0) == 0)
            current = line.substr(3);
        else
            out[current] += line + "\n";
    }
    return out;
}

// A description without its lines on modeler data.
std::string withoutModeler(const std::string& description) {
    std::istringstream lines(description);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  modeler ", 0) != 0)
            out += line + "\n";
    return out;
}

// The objects of the source's classes, by handle.
std::map<uint64_t, OdDbObjectPtr> objectsOf(OdDbDatabase* db, const Source& source) {
    std::map<uint64_t, OdDbObjectPtr> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        const OdDbProxyData* kept = obj.isNull() ? nullptr : odDbKeptDataOf(obj.get());
        if (!kept)
            return;
        const OdString name = kept->originalClassName.isEmpty() ? obj->isA()->name() : kept->originalClassName;
        for (const char* type : source.types)
            if (name == OdString::fromUtf8(type))
                out[static_cast<uint64_t>(id.getHandle())] = obj;
    });
    return out;
}

// A surface's modeler groups differ by the form they carry the data in (SAT text, or a marker of SAB
// kept apart); what they hold is compared as SAT text, and the groups from the surface's own part on.
const OdResBuf* ownPart(const OdResBuf* groups) {
    for (const OdResBuf* p = groups; p; p = p->next().get())
        if (p->restype() == 100 && p->getString() == OdString(L"AcDbSurface"))
            return p;
    return groups;
}

// The SAT text an object keeps, its records without the line end after the last (which text converted
// from SAB has and text of DXF groups has not).
std::string satLines(const OdDbProxyData& kept) {
    std::string sat = odDbSatTextOfKept(kept);
    while (!sat.empty() && sat.back() == '\n')
        sat.pop_back();
    return sat;
}

// Entities `a` and `b` have the same extents (or neither has any).
::testing::AssertionResult extentsAlike(const OdDbObject* a, const OdDbObject* b) {
    if (auto ea = OdDbEntity::cast(a); !ea.isNull()) {
        OdGeExtents3d xa, xb;
        const OdResult ra = ea->getGeomExtents(xa), rb = OdDbEntity::cast(b)->getGeomExtents(xb);
        if (ra != rb || (ra == eOk && (xa.minPoint() != xb.minPoint() || xa.maxPoint() != xb.maxPoint())))
            return ::testing::AssertionFailure() << "other extents";
    }
    return ::testing::AssertionSuccess();
}

// `b` is the object `a` was after a trip through `release`: its class, the class it stands for, its DXF
// groups, its modeler data (by value, in the modeler release the file release holds) and its extents.
::testing::AssertionResult sameObject(const OdDbObject* a, const OdDbObject* b, OdDb::DwgVersion release) {
    if (!b)
        return ::testing::AssertionFailure() << "missing";
    if (a->isA()->name() != b->isA()->name())
        return ::testing::AssertionFailure() << b->isA()->name().toUtf8() << " in place of " << a->isA()->name().toUtf8();
    const OdDbProxyData* ka = odDbKeptDataOf(a);
    const OdDbProxyData* kb = odDbKeptDataOf(b);
    // Objects of the kit's own classes name their type by their class.
    const bool proxy = !OdDbProxyEntity::cast(a).isNull() || !OdDbProxyObject::cast(a).isNull();
    if (!kb || (proxy && ka->originalDxfName != kb->originalDxfName))
        return ::testing::AssertionFailure() << "stands for " << (kb ? kb->originalDxfName.toUtf8() : "nothing")
                                             << ", not " << ka->originalDxfName.toUtf8();
    OdResBufPtr ga = odDbKeptDxfGroups(a, *ka), gb = odDbKeptDxfGroups(b, *kb);
    if (::testing::AssertionResult same = test::sameGroups(ownPart(ga.get()), ownPart(gb.get())); !same)
        return same;
    // Compared in the oldest modeler release the data went through, where the class keeps modeler data (a
    // definition's file name, in group 1 as well, is none).
    if (!odDbKeepsModelerData(a) && !odDbKeepsModelerData(b))
        return extentsAlike(a, b);
    const OdDb::DwgVersion oldest = std::min(test::releaseHolding(satLines(*ka)), release);
    const std::vector<std::string> ta = test::modelerTextTokens(odDbSatTextForRelease(satLines(*ka), oldest));
    const std::vector<std::string> tb = test::modelerTextTokens(odDbSatTextForRelease(satLines(*kb), oldest));
    if (ta != tb) {
        std::size_t i = 0;
        while (i < ta.size() && i < tb.size() && ta[i] == tb[i])
            ++i;
        return ::testing::AssertionFailure() << "other modeler data from token " << i << " of " << ta.size() << ": "
                                             << (i < ta.size() ? ta[i] : "end") << " wanted, "
                                             << (i < tb.size() ? tb[i] : "end") << " given";
    }
    return extentsAlike(a, b);
}

TEST(KeptGeometry, SavedAsDxfOfEveryReleaseTheyLoadInEzdxfWithTheirData) {
    const std::filesystem::path dir = madeDrawings();
    if (dir.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    // Where the modeler data change form (SAB of a 2018 drawing into a release before 2013, or into a
    // DWG, whose proxy record carries SAT text), the text is ours: its records read back (the next test)
    // but are not in the dialect ezdxf reads. There the rest of the record is compared.
    struct Saved {
        std::string path, source;
        bool sameModelerForm;
    };
    std::vector<Saved> saved;
    std::vector<std::string> paths;
    for (const Source& source : kSources) {
        const std::string from = dir / (std::string(source.name) + ".dxf");
        paths.push_back(from);
        OdDbDatabasePtr db = test::readDxf(from);
        ASSERT_TRUE(db) << from;
        for (OdDb::DwgVersion release : kReleases) {
            // SAT text goes into 2013 and later as it is, where ezdxf looks for SAB only.
            if (source.modeler == Modeler::kSat && release >= OdDb::vAC27)
                continue;
            const std::string tag = std::string(source.name) + "_" + std::to_string(int(release));
            const std::string straight = dir / (tag + ".dxf"), through = dir / (tag + "_dwg.dxf");
            ASSERT_TRUE(writeDxf(db.get(), release, straight));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back)) << tag;
            ASSERT_TRUE(writeDxf(back.get(), release, through));
            const bool sab = source.modeler == Modeler::kSab;
            saved.push_back({straight, from, !sab || release >= OdDb::vAC27});
            saved.push_back({through, from, !sab});
            paths.push_back(straight);
            paths.push_back(through);
        }
    }
    const std::map<std::string, std::string> seen = describe(paths);
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.path);
        const auto want = seen.find(s.source), got = seen.find(s.path);
        ASSERT_NE(want, seen.end());
        ASSERT_NE(got, seen.end());
        ASSERT_EQ(want->second.rfind("audit errors 0\n", 0), 0u) << want->second;
        EXPECT_EQ(s.sameModelerForm ? want->second : withoutModeler(want->second),
                  s.sameModelerForm ? got->second : withoutModeler(got->second));
    }
    // The descriptions hold what they are meant to.
    const std::string& shapes = seen.at(paths.front());
    for (const char* part : {"HELIX ", "radius=3 ", "turns=2.5", "MESH ", "PDFUNDERLAY ", "DWFUNDERLAY ",
                             "DGNUNDERLAY ", "definition PDFDEFINITION filename=sheets/plan.pdf name=2",
                             "ACAD_PDFDEFINITIONS ", "clip [[0 0] [3 0] [3 2]]"})
        EXPECT_NE(shapes.find(part), std::string::npos) << part << " in\n" << shapes;
    EXPECT_NE(seen.at(dir / "surfaces_sab.dxf").find("modeler bodies 1 faces 6"), std::string::npos);
    EXPECT_NE(seen.at(dir / "surfaces_sat.dxf").find("modeler bodies 1 faces 6"), std::string::npos);
}

TEST(KeptGeometry, DwgOfEveryReleaseReadsBackObjectByObjectAndThroughDxfAgain) {
    const std::filesystem::path dir = madeDrawings();
    if (dir.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    for (const Source& source : kSources) {
        OdDbDatabasePtr db = test::readDxf(dir / (std::string(source.name) + ".dxf"));
        ASSERT_TRUE(db);
        const std::map<uint64_t, OdDbObjectPtr> original = objectsOf(db.get(), source);
        ASSERT_EQ(original.size(), source.types.size()) << source.name;
        for (const auto& [handle, obj] : original)
            ASSERT_TRUE(source.modeler == Modeler::kNone || !satLines(*odDbKeptDataOf(obj.get())).empty())
                << source.name << " " << obj->isA()->name().toUtf8() << ": the modeler data as read";
        for (OdDb::DwgVersion release : kReleases) {
            const std::string tag = std::string(source.name) + "_" + std::to_string(int(release));
            SCOPED_TRACE(tag);
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
            const std::string dxf = dir / (tag + "_again.dxf");
            ASSERT_TRUE(writeDxf(back.get(), release, dxf));
            OdDbDatabasePtr fromDxf = test::readDxf(dxf), again;
            ASSERT_TRUE(fromDxf);
            ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, again));
            const std::map<uint64_t, OdDbObjectPtr> read = objectsOf(back.get(), source);
            const std::map<uint64_t, OdDbObjectPtr> readAgain = objectsOf(again.get(), source);
            for (const auto& [handle, obj] : original) {
                SCOPED_TRACE(obj->isA()->name().toUtf8());
                auto b = read.find(handle), c = readAgain.find(handle);
                EXPECT_TRUE(sameObject(obj.get(), b == read.end() ? nullptr : b->second.get(), release));
                EXPECT_TRUE(sameObject(obj.get(), c == readAgain.end() ? nullptr : c->second.get(), release));
            }
        }
    }
}

// ezdxf's bounding box of the helix (its spline, flattened finely) and of the mesh (its vertices) is what
// the kit gives as their extents, read from DXF and from a DWG of the oldest and newest release, and the
// drawing's extents take them in.
TEST(KeptGeometry, HelixesAndMeshesHaveTheExtentsEzdxfFinds) {
    const std::filesystem::path dir = madeDrawings();
    if (dir.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    const std::string from = dir / "shapes.dxf";
    const std::string boxes = runPython(
        "import ezdxf\nfrom ezdxf import bbox\n"
        "doc = ezdxf.readfile('" + from + "')\n"
        "for e in doc.modelspace().query('HELIX MESH'):\n"
        "    pts = list(e.construction_tool().flattening(0.0001)) if e.dxftype() == 'HELIX' else list(e.vertices)\n"
        "    b = bbox.BoundingBox(pts)\n"
        "    print(e.dxftype(), ' '.join('%.9g' % c for c in (*b.extmin, *b.extmax)))\n");
    ASSERT_FALSE(boxes.empty());
    std::map<std::string, std::vector<double>> want;
    std::istringstream lines(boxes);
    for (std::string type; lines >> type;) {
        std::vector<double>& box = want[type];
        box.resize(6);
        for (double& c : box)
            lines >> c;
    }
    ASSERT_EQ(want.size(), 2u) << boxes;
    OdDbDatabasePtr dxf = test::readDxf(from);
    ASSERT_TRUE(dxf);
    OdDbDatabasePtr dwgOld, dwgNew;
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC15, dwgOld));
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, dwgNew));
    for (OdDbDatabase* db : {dxf.get(), dwgOld.get(), dwgNew.get()}) {
        std::map<std::string, int> found;
        OdGeExtents3d all;
        db->forEachObject([&](const OdDbObjectId& id) {
            OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
            const OdDbProxyData* kept = e.isNull() ? nullptr : odDbKeptDataOf(e.get());
            if (!kept || !want.count(kept->originalDxfName.toUtf8()))
                return;
            const std::string type = kept->originalDxfName.toUtf8();
            SCOPED_TRACE(type);
            ++found[type];
            OdGeExtents3d x;
            ASSERT_EQ(e->getGeomExtents(x), eOk);
            const std::vector<double>& w = want[type];
            const double got[6] = {x.minPoint().x, x.minPoint().y, x.minPoint().z,
                                   x.maxPoint().x, x.maxPoint().y, x.maxPoint().z};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(got[i], w[static_cast<size_t>(i)], 1e-3) << "coordinate " << i;
            all.addExt(x);
        });
        EXPECT_EQ(found, (std::map<std::string, int>{{"HELIX", 1}, {"MESH", 1}}));
        OdGeExtents3d drawing;
        ASSERT_TRUE(db->computeExtents(drawing));
        EXPECT_LE(drawing.minPoint().x, all.minPoint().x);
        EXPECT_GE(drawing.maxPoint().z, all.maxPoint().z) << "the mesh's apex is the drawing's highest point";
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
