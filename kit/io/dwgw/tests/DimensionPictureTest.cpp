// Dimension pictures made by the kit from definition points and style, checked against two independent
// references: the pictures real drawings carry, and ezdxf's own rendering of the same dimension.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cwctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Process.h"

#include "kit/db/Db2LineAngularDimension.h"
#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOrdinateDimension.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbText.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/runtime/RxSystemServices.h"
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
#include "kit/io/dxf/DxfFileFormat.h"
#endif

namespace {

class Classes : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Classes);

struct Seg {
    OdGePoint3d a, b;
};
// What a picture is made of, reduced to what the eye sees.
struct Shapes {
    std::vector<Seg> lines;
    std::vector<OdGePoint3d> arrowTips;
    std::vector<std::array<double, 4>> arcs;  // centre x, y, radius, middle angle
    std::vector<std::pair<std::wstring, OdGePoint3d>> texts;
    // R12 files keep the text as single-line pieces in a nested block; its middle is then estimated
    // from the figures' average width, as the kit places it.
    bool textMiddleEstimated = false;
};

std::wstring plainText(const OdString& s) {
    std::wstring w = s.str();
    for (std::size_t at; (at = w.find(L"\\U+00B0")) != std::wstring::npos;)
        w.replace(at, 7, L"°");
    for (std::size_t at; (at = w.find(L"%%d")) != std::wstring::npos;)
        w.replace(at, 3, L"°");
    return w;
}

// A text's width as the kit estimates it without the font: six sevenths of the height a character.
double textWidthEstimate(const OdString& text, double h) {
    return double(text.getLength()) * h * 6.0 / 7.0;
}

Shapes shapesOf(const OdRxObjectPtrArray& ents) {
    Shapes s;
    for (const auto& o : ents) {
        if (OdDbLinePtr l = OdDbLine::cast(o.get())) {
            s.lines.push_back({l->startPoint(), l->endPoint()});
        } else if (OdDbSolidPtr so = OdDbSolid::cast(o.get())) {
            OdGePoint3d tip;
            so->getPointAt(2, tip);
            s.arrowTips.push_back(tip);
        } else if (OdDbArcPtr a = OdDbArc::cast(o.get())) {
            double mid = a->startAngle() + std::remainder(a->endAngle() - a->startAngle() - M_PI, 2 * M_PI) / 2 +
                         M_PI / 2;
            s.arcs.push_back({a->center().x, a->center().y, a->radius(), std::remainder(mid, 2 * M_PI)});
        } else if (OdDbMTextPtr t = OdDbMText::cast(o.get())) {
            s.texts.emplace_back(plainText(t->contents()), t->location());
        } else if (OdDbTextPtr t = OdDbText::cast(o.get())) {
            double h = t->height(), w = textWidthEstimate(t->textString(), h);
            OdGeVector3d along(std::cos(t->rotation()), std::sin(t->rotation()), 0);
            OdGeVector3d up(-along.y, along.x, 0);
            s.texts.emplace_back(plainText(t->textString()), t->position() + along * (w / 2) + up * (h / 2));
            s.textMiddleEstimated = true;
        } else if (OdDbBlockReferencePtr r = OdDbBlockReference::cast(o.get())) {
            OdDbSymbolTableRecordPtr b = OdDbSymbolTableRecord::cast(r->blockTableRecord().openObject());
            if (b && b->getName().left(1) != L"*") {
                // An arrowhead block: its tip is where it is inserted.
                s.arrowTips.push_back(r->position());
            } else if (b && b->getName().left(2).upper() == L"*U") {
                OdRxObjectPtrArray inner;
                r->explode(inner);
                Shapes in = shapesOf(inner);
                s.texts.insert(s.texts.end(), in.texts.begin(), in.texts.end());
                s.textMiddleEstimated = s.textMiddleEstimated || in.textMiddleEstimated;
            }
        }
    }
    return s;
}

// The same segment either way round: both ends within tol, or (with a loose allowance) one end within
// tol and the other within loose of its twin on the same line.
bool sameSeg(const Seg& x, const Seg& y, double tol, double loose = 0) {
    auto near = [&](const OdGePoint3d& p, const OdGePoint3d& q, double t) { return p.distanceTo(q) <= t; };
    auto ends = [&](const OdGePoint3d& xa, const OdGePoint3d& xb, const OdGePoint3d& ya, const OdGePoint3d& yb) {
        if (!near(xa, ya, tol))
            return false;
        if (near(xb, yb, tol))
            return true;
        OdGeVector3d u = xb - xa, w = yb - ya;
        double cross = std::fabs(u.x * w.y - u.y * w.x), lengths = u.length() * w.length();
        return near(xb, yb, loose) && lengths > 0 && cross <= 1e-6 * lengths && u.dotProduct(w) > 0;
    };
    return ends(x.a, x.b, y.a, y.b) || ends(x.a, x.b, y.b, y.a) || ends(x.b, x.a, y.a, y.b) ||
           ends(x.b, x.a, y.b, y.a);
}

// The extended data a dimension or leader keeps its own style overrides in: "ACAD", "DSTYLE", then
// pairs of group code and value between braces.
OdResBufPtr styleOverrides(const std::vector<std::pair<int, OdResBufPtr>>& pairs) {
    OdResBufPtr xd = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = xd;
    auto push = [&](OdResBufPtr rb) {
        tail->setNext(rb);
        tail = rb;
    };
    push(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE")));
    push(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{")));
    for (const auto& [code, value] : pairs) {
        push(OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(code)));
        push(value);
    }
    push(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}")));
    return xd;
}
OdResBufPtr xdInt(int v) {
    return OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int64_t(v));
}

OdRxObjectPtrArray storedPicture(const OdDbDimension* dim) {
    OdRxObjectPtrArray out;
    dim->explode(out);
    return out;
}

// How closely a regenerated picture must follow a reference, in drawing units.
struct Tolerances {
    double line = 0;       // both ends of a line
    double looseEnd = 0;   // the far end of a line whose length follows the text's width
    double arrow = 0;      // arrow tips
    double text = 0;       // text middles
    double arc = 0;        // arc centres and radii
    bool symbolArcs = true;  // the arc-length symbol is drawn as an arc in the reference
};

// The tolerances against the pictures of real drawings: geometry that depends only on points and style
// sizes agrees to a thousandth of the text height; the ends of ordinate leaders and text middles there
// depend on the width of the text, which the kit estimates without the font, so they get a text height.
Tolerances drawingTolerances(const OdDbDimension* dim, double h) {
    bool ordinate = dim->kind() == OdDbDimension::kOrdinate;
    Tolerances t;
    t.line = ordinate ? h : h * 1e-3;
    t.arrow = h * 1e-3;
    t.text = ordinate ? h : h * 1e-3;
    t.arc = h * 1e-3;
    return t;
}

double textHeightOf(const OdDbDimension* dim) {
    return dim->effectiveStyle()->dimtxt() * std::max(1.0, dim->effectiveStyle()->dimscale());
}

// The first differences between our picture and a reference one, or nothing when they agree.
std::string differenceFrom(const OdDbDimension* dim, const Shapes& b, const Tolerances& tol, bool anySeparator) {
    OdRxObjectPtrArray ours;
    if (dim->generatePicture(ours) != eOk)
        return "no picture generated";
    Shapes a = shapesOf(ours);
    double h = textHeightOf(dim);
    std::ostringstream why;
    auto seg = [&](const Seg& l) {
        why << "(" << l.a.x << ", " << l.a.y << ")-(" << l.b.x << ", " << l.b.y << ")";
    };
    if (a.lines.size() != b.lines.size())
        why << a.lines.size() << " lines, stored " << b.lines.size() << "; ";
    for (const auto& r : b.lines) {
        if (std::none_of(a.lines.begin(), a.lines.end(), [&](const Seg& o) { return sameSeg(o, r, tol.line, tol.looseEnd); })) {
            why << "stored line ";
            seg(r);
            why << " has no twin; ";
        }
    }
    for (const auto& o : a.lines) {
        if (std::none_of(b.lines.begin(), b.lines.end(), [&](const Seg& r) { return sameSeg(o, r, tol.line, tol.looseEnd); })) {
            why << "our line ";
            seg(o);
            why << " is not stored; ";
        }
    }
    if (a.arrowTips.size() != b.arrowTips.size())
        why << a.arrowTips.size() << " arrow tips, stored " << b.arrowTips.size() << "; ";
    for (const auto& r : b.arrowTips) {
        if (std::none_of(a.arrowTips.begin(), a.arrowTips.end(),
                         [&](const OdGePoint3d& o) { return o.distanceTo(r) <= tol.arrow; }))
            why << "stored arrow tip (" << r.x << ", " << r.y << ") has no twin; ";
    }
    if (!tol.symbolArcs) {
        // The reference writes no arc-length symbol: compare the dimension arcs only.
        auto small = [&](const std::array<double, 4>& arc) { return arc[2] < h; };
        a.arcs.erase(std::remove_if(a.arcs.begin(), a.arcs.end(), small), a.arcs.end());
    }
    if (a.arcs.size() != b.arcs.size()) {
        why << a.arcs.size() << " arcs, stored " << b.arcs.size() << "; ";
    } else {
        for (std::size_t i = 0; i < a.arcs.size(); ++i) {
            // The arc-length symbol goes beside the text, so its place depends on the text's width too.
            double arcTol = b.arcs[i][2] < h ? h : tol.arc;
            for (int c = 0; c < 4; ++c) {
                if (std::fabs(a.arcs[i][c] - b.arcs[i][c]) > (c == 3 ? 1e-3 : arcTol)) {
                    why << "arc " << i << " differs (" << a.arcs[i][0] << ", " << a.arcs[i][1] << " r "
                        << a.arcs[i][2] << ", stored " << b.arcs[i][0] << ", " << b.arcs[i][1] << " r "
                        << b.arcs[i][2] << "); ";
                    break;
                }
            }
        }
    }
    if (a.texts.size() != b.texts.size()) {
        why << a.texts.size() << " texts, stored " << b.texts.size() << "; ";
    } else {
        for (std::size_t i = 0; i < a.texts.size(); ++i) {
            std::wstring ta = a.texts[i].first, tb = b.texts[i].first;
            if (anySeparator) {
                std::replace(tb.begin(), tb.end(), L',', L'.');
                // ...which also wrote a "?" for each character its code page lacked (the degree sign).
                for (std::size_t k = 0; k < tb.size() && k < ta.size(); ++k) {
                    if (tb[k] == L'?' && ta[k] > 0x7f)
                        tb[k] = ta[k];
                }
            }
            if (ta != tb)
                why << "text \"" << OdString(ta).toUtf8() << "\", stored \"" << OdString(tb).toUtf8() << "\"; ";
            // An estimated middle is off by as much as the estimate of half the text's width.
            double textTol = b.textMiddleEstimated ? h + double(tb.size()) * h * 3.0 / 7.0 : tol.text;
            if (a.texts[i].second.distanceTo(b.texts[i].second) > textTol)
                why << "text at (" << a.texts[i].second.x << ", " << a.texts[i].second.y << "), stored at ("
                    << b.texts[i].second.x << ", " << b.texts[i].second.y << "); ";
        }
    }
    return why.str();
}

std::string dataDir() {
    return std::string(NP_TEST_DATA_DIR) + "/drawings/";
}

std::vector<OdDbDimensionPtr> dimensionsOf(OdDbDatabase* db) {
    std::vector<OdDbDimensionPtr> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbDimensionPtr d = OdDbDimension::cast(id.openObject().get()))
            out.push_back(d);
    });
    return out;
}

const char* kindName(const OdDbDimension* d) {
    if (OdDbArcDimension::cast(d))
        return "arc length";
    switch (d->kind()) {
        case OdDbDimension::kRotated:
            return "rotated";
        case OdDbDimension::kAligned:
            return "aligned";
        case OdDbDimension::kAngular2Line:
            return "2-line angular";
        case OdDbDimension::kAngular3Point:
            return "3-point angular";
        case OdDbDimension::kDiameter:
            return "diametric";
        case OdDbDimension::kRadius:
            return "radial";
        case OdDbDimension::kOrdinate:
            return "ordinate";
    }
    return "?";
}

// The places after the separator of a number in a text ("277,87" has 2); -1 without one.
int placesOf(const std::wstring& text) {
    std::size_t sep = text.find_first_of(L".,");
    if (sep == std::wstring::npos)
        return -1;
    std::size_t end = sep + 1;
    while (end < text.size() && std::iswdigit(text[end]))
        ++end;
    return int(end - sep - 1);
}

// Every dimension of every shared drawing, regenerated, against the picture the drawing carries; the
// table of drawing, handle and verdict goes to the output.
TEST(DimensionPicture, RegeneratedPicturesMatchTheOnesRealDrawingsCarry) {
    if (!std::filesystem::exists(dataDir()))
        GTEST_SKIP() << "the shared drawings are missing";
    odRegisterDwgFormat();
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir())) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file() && (ext == ".dwg" || (ext == ".dxf" && odDbFileFormatFor(OdDb::kDxf))))
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::set<std::string> kinds;
    std::ostringstream table;
    int compared = 0, differing = 0;
    for (const auto& file : files) {
        std::string name = std::filesystem::relative(file, dataDir()).string();
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        if (odDbReadDrawingFile(db.get(), OdString::fromUtf8(file.string())) != eOk) {
            ADD_FAILURE() << name << " does not read";
            continue;
        }
        // Styles of R14 and older have no decimal separator; the comma in those pictures came from the
        // newer program that saved the file.
        bool anySeparator = db->originalFileVersion() <= OdDb::vAC14;
        for (const auto& d : dimensionsOf(db.get())) {
            OdDbSymbolTableRecordPtr block = OdDbSymbolTableRecord::cast(d->dimBlockId().openObject());
            if (db->originalFileVersion() <= OdDb::vAC09 && block) {
                // R12 styles have no precision either; that newer program's pictures show its own, which
                // the dimension then gets as its own override.
                Shapes stored = shapesOf(storedPicture(d.get()));
                int places = stored.texts.size() == 1 ? placesOf(stored.texts[0].first) : -1;
                if (places >= 0 && d->kind() != OdDbDimension::kAngular2Line) {
                    OdDbObjectPtr w = d->objectId().openObject(OdDb::kForWrite);
                    ASSERT_EQ(w->setXData(styleOverrides({{271, xdInt(places)}})), eOk) << name;
                }
            }
            std::string verdict = block.isNull() ? "no stored picture"
                                                 : differenceFrom(d.get(), shapesOf(storedPicture(d.get())),
                                                                  drawingTolerances(d.get(), textHeightOf(d.get())),
                                                                  anySeparator);
            ++compared;
            differing += verdict.empty() ? 0 : 1;
            kinds.insert(kindName(d.get()));
            table << name << "\t" << d->objectId().getHandle().ascii().toUtf8() << "\t" << kindName(d.get()) << "\t"
                  << (block.isNull() ? std::string("-") : block->getName().toUtf8()) << "\t"
                  << (verdict.empty() ? "matches" : verdict) << "\n";
        }
    }
    std::printf("drawing\thandle\tkind\tpicture\tverdict\n%s", table.str().c_str());
    EXPECT_EQ(differing, 0) << table.str();
    EXPECT_GT(compared, 0);
    // Rotated, aligned, 2-line angular, arc length and ordinate dimensions are in the drawings.
    EXPECT_EQ(kinds.size(), 5u);
}

}  // namespace

namespace {

OdDbObjectId addStyle(OdDbDatabase* db) {
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getDimStyleTableId().openObject(OdDb::kForWrite));
    OdDbDimStyleTableRecordPtr st = OdDbDimStyleTableRecord::createObject();
    st->setName(L"T");
    st->setDimasz(2.5);
    st->setDimtxt(2.5);
    st->setVar(L"DIMEXO", 0.625);
    st->setVar(L"DIMEXE", 1.25);
    st->setVar(L"DIMGAP", 0.625);
    st->setVar(L"DIMTAD", std::int64_t(1));
    st->setVar(L"DIMZIN", std::int64_t(8));
    st->setDimdec(2);
    return styles->add(st);
}

OdDbObjectId appendToModel(OdDbDatabase* db, OdDbEntity* e) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(e);
}

// The readers and writers the round trips below go through.
void registerFormats() {
    odRegisterDwgFormat();
    odRegisterDwgWriteFormat();
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
}

// The formats there are writers and readers for: DWG, and DXF when the tests have its reader.
std::vector<OdDb::SaveType> roundTripTypes() {
    std::vector<OdDb::SaveType> out;
    for (OdDb::SaveType type : {OdDb::kDwg, OdDb::kDxf}) {
        if (odDbFileFormatFor(type))
            out.push_back(type);
    }
    return out;
}

// The drawing written as a 2018 file of that type and read back; withFile sees the file before it goes.
OdDbDatabasePtr roundTrip(const OdDbDatabase* db, OdDb::SaveType type,
                          const std::function<void(const std::string&)>& withFile = {}) {
    std::string path = std::filesystem::temp_directory_path() /
                       ("np_dim_trip_" + std::to_string(GetCurrentProcessId()) + (type == OdDb::kDwg ? ".dwg" : ".dxf"));
    OdDbDatabasePtr back = OdDbDatabase::createObject();
    if (odDbWriteDrawingFile(db, OdString::fromUtf8(path), type, OdDb::vAC32) != eOk ||
        odDbReadDrawingFile(back.get(), OdString::fromUtf8(path)) != eOk) {
        ADD_FAILURE() << "no round trip through " << path;
        back = OdDbDatabasePtr();
    } else if (withFile) {
        withFile(path);
    }
    std::filesystem::remove(path);
    return back;
}

OdDbRotatedDimensionPtr rotatedDim(const OdDbObjectId& style, OdGePoint3d p1, OdGePoint3d p2, OdGePoint3d at,
                                   double rotation) {
    OdDbRotatedDimensionPtr d = OdDbRotatedDimension::createObject();
    d->setDimensionStyle(style);
    d->setFieldPoint(OdDbRotatedDimension::kXLine1Point, p1);
    d->setFieldPoint(OdDbRotatedDimension::kXLine2Point, p2);
    d->setFieldPoint(OdDbRotatedDimension::kDefPoint, at);
    d->setFieldDouble(OdDbRotatedDimension::kRotation, rotation);
    return d;
}

// Every kind of dimension drawn by ezdxf into a DXF file (its path the script's argument): styles with
// the dimension line forced inside (F) and not (T).
const char* const kEzdxfScript = R"(
import sys, ezdxf
doc = ezdxf.new('R2010', setup=True)
for name, tofl in (('T', 0), ('F', 1)):
    doc.dimstyles.new(name, dxfattribs=dict(dimasz=2.5, dimtxt=2.5, dimexo=0.625, dimexe=1.25, dimgap=0.625,
                      dimdec=2, dimtad=1, dimzin=8, dimscale=1, dimtih=0, dimtoh=0, dimcen=2.5, dimtofl=tofl))
msp = doc.modelspace()
msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0), dimstyle='T').render()
msp.add_linear_dim(base=(30, 0), p1=(0, 0), p2=(-7, 40), angle=90, dimstyle='T').render()
msp.add_aligned_dim(p1=(0, 0), p2=(30, 40), distance=10, dimstyle='T').render()
msp.add_angular_dim_3p(base=(60, 60), center=(0, 0), p1=(100, 0), p2=(0, 100), dimstyle='T').render()
msp.add_angular_dim_2l(base=(250, 60), line1=((100, 10), (180, 90)), line2=((100, 0), (200, 0)), dimstyle='T').render()
msp.add_radius_dim(center=(300, 0), radius=40, angle=30, dimstyle='T').render()
msp.add_radius_dim(center=(300, 0), radius=40, angle=30, dimstyle='F').render()
msp.add_radius_dim(center=(300, 0), radius=40, location=(310, 5), dimstyle='T').render()
msp.add_diameter_dim(center=(500, 0), radius=40, angle=45, dimstyle='T').render()
msp.add_diameter_dim(center=(500, 0), radius=40, angle=45, dimstyle='F').render()
msp.add_diameter_dim(center=(500, 0), radius=40, location=(505, 5), dimstyle='T').render()
msp.add_arc_dim_3p(base=(620, 60), center=(600, 0), p1=(650, 0), p2=(600, 50), dimstyle='T').render()
msp.add_ordinate_x_dim(feature_location=(700, 10), offset=(10, 30), origin=(690, 0), dimstyle='T').render()
msp.add_ordinate_y_dim(feature_location=(800, 10), offset=(30, 10), origin=(790, 0), dimstyle='T').render()
doc.saveas(sys.argv[1])
print('saved')
)";

// ezdxf's pictures of every kind, read from its file, against ours from the same definition points and
// style. Lines and arrow tips agree within a millionth; where a line's length follows the text's width
// (leaders to text outside a circle, ordinate leaders), its far end may differ by the text's width and a
// height, as both sides estimate that width without the font. Text middles agree within a text height:
// ezdxf sets text over a line half a height above the gap, the drawings' program (which the kit
// follows) a little higher. ezdxf writes no arc-length symbol.
TEST(DimensionPicture, AgreesWithEzdxfRendering) {
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
    const std::string path =
        std::filesystem::temp_directory_path() / ("np_dim_ezdxf_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    std::string script = kEzdxfScript;
    std::string done = runPython("import sys\nsys.argv = ['', '" + path + "']\n" + script);
    if (done != "saved\n")
        GTEST_SKIP() << "python3-ezdxf is not available";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(path)), eOk);
    std::filesystem::remove(path);
    std::set<std::string> kinds;
    for (const auto& d : dimensionsOf(db.get())) {
        SCOPED_TRACE(std::string(kindName(d.get())) + " " + d->objectId().getHandle().ascii().toUtf8());
        kinds.insert(kindName(d.get()));
        double h = textHeightOf(d.get());
        Tolerances tol;
        tol.line = tol.arrow = tol.arc = 1e-6;
        tol.text = h;
        tol.symbolArcs = false;
        OdDbDimension::Kind k = d->kind();
        if (k == OdDbDimension::kRadius || k == OdDbDimension::kDiameter || k == OdDbDimension::kOrdinate)
            tol.looseEnd = textWidthEstimate(d->measurementText(), h) + h;
        EXPECT_EQ(differenceFrom(d.get(), shapesOf(storedPicture(d.get())), tol, false), "");
    }
    // ezdxf makes its aligned dimensions rotated ones; the other kinds are all there.
    EXPECT_EQ(kinds.size(), 7u);
#else
    GTEST_SKIP() << "built without the DXF reader";
#endif
}

// The pictures of a DXF file's dimensions as ezdxf reads them, by handle.
const char* const kEzdxfPictures = R"(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for dim in doc.modelspace().query('DIMENSION ARC_DIMENSION'):
    print('DIM', dim.dxf.handle)
    for e in doc.blocks.get(dim.dxf.geometry):
        t = e.dxftype()
        if t == 'LINE':
            print('LINE', repr(e.dxf.start.x), repr(e.dxf.start.y), repr(e.dxf.end.x), repr(e.dxf.end.y))
        elif t == 'ARC':
            print('ARC', repr(e.dxf.center.x), repr(e.dxf.center.y), repr(e.dxf.radius),
                  repr(math.radians(e.dxf.start_angle)), repr(math.radians(e.dxf.end_angle)))
        elif t == 'SOLID':
            print('ARROW', repr(e.dxf.vtx2.x), repr(e.dxf.vtx2.y))
        elif t == 'INSERT' and not e.dxf.name.startswith('*'):
            print('ARROW', repr(e.dxf.insert.x), repr(e.dxf.insert.y))
        elif t == 'MTEXT':
            print('TEXT', repr(e.dxf.insert.x), repr(e.dxf.insert.y), e.text)
)";

std::map<std::string, Shapes> parsePictures(const std::string& out) {
    std::map<std::string, Shapes> pictures;
    Shapes* cur = nullptr;
    std::istringstream in(out);
    for (std::string word; in >> word;) {
        if (word == "DIM") {
            std::string handle;
            in >> handle;
            cur = &pictures[handle];
        } else if (cur && word == "LINE") {
            double x1, y1, x2, y2;
            in >> x1 >> y1 >> x2 >> y2;
            cur->lines.push_back({{x1, y1, 0}, {x2, y2, 0}});
        } else if (cur && word == "ARC") {
            double cx, cy, r, a0, a1;
            in >> cx >> cy >> r >> a0 >> a1;
            double mid = a0 + std::remainder(a1 - a0 - M_PI, 2 * M_PI) / 2 + M_PI / 2;
            cur->arcs.push_back({cx, cy, r, std::remainder(mid, 2 * M_PI)});
        } else if (cur && word == "ARROW") {
            double x, y;
            in >> x >> y;
            cur->arrowTips.emplace_back(x, y, 0);
        } else if (cur && word == "TEXT") {
            double x, y;
            std::string t;
            in >> x >> y;
            std::getline(in, t);
            cur->texts.emplace_back(plainText(OdString::fromUtf8(t.substr(1))), OdGePoint3d(x, y, 0));
        }
    }
    return pictures;
}

// A dimension of every kind, made in code without a picture: each gets its picture as it enters the
// drawing, keeps it through DWG and DXF files (our reader finds the regenerated picture again), and
// ezdxf reading the DXF file finds the same lines, arcs, arrows and texts.
TEST(DimensionPicture, EveryKindMadeInCodeSavesAndReadsBack) {
    registerFormats();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId style = addStyle(db.get());
    std::vector<OdDbDimensionPtr> made;
    auto add = [&](OdDbDimensionPtr d, const std::vector<std::pair<unsigned, OdGePoint3d>>& points) {
        d->setDimensionStyle(style);
        for (const auto& [row, p] : points)
            d->setFieldPoint(row, p);
        made.push_back(d);
    };
    add(rotatedDim(style, {0, 0, 0}, {100, 0, 0}, {0, 20, 0}, 0), {});
    add(OdDbAlignedDimension::createObject(), {{OdDbAlignedDimension::kXLine1Point, {0, 0, 0}},
                                               {OdDbAlignedDimension::kXLine2Point, {30, 40, 0}},
                                               {OdDbAlignedDimension::kDefPoint, {-8, 6, 0}}});
    using A2 = OdDb2LineAngularDimension;
    add(A2::createObject(), {{A2::kXLine1Start, {100, 0, 0}}, {A2::kXLine1End, {200, 0, 0}},
                             {A2::kXLine2Start, {100, 10, 0}}, {A2::kDefPoint, {180, 90, 0}},
                             {A2::kArcPoint, {250, 60, 0}}});
    using A3 = OdDb3PointAngularDimension;
    add(A3::createObject(), {{A3::kCenterPoint, {0, 0, 0}}, {A3::kXLine1Point, {100, 0, 0}},
                             {A3::kXLine2Point, {0, 100, 0}}, {A3::kDefPoint, {60, 60, 0}}});
    add(OdDbRadialDimension::createObject(),
        {{OdDbRadialDimension::kDefPoint, {300, 0, 0}}, {OdDbRadialDimension::kChordPoint, {334.64101615, 20, 0}}});
    add(OdDbDiametricDimension::createObject(), {{OdDbDiametricDimension::kDefPoint, {528.28427125, 28.28427125, 0}},
                                                 {OdDbDiametricDimension::kChordPoint, {471.71572875, -28.28427125, 0}}});
    using AL = OdDbArcDimension;
    add(AL::createObject(), {{AL::kArcCenter, {600, 0, 0}}, {AL::kXLine1Point, {650, 0, 0}},
                             {AL::kXLine2Point, {600, 50, 0}}, {AL::kDefPoint, {620, 60, 0}}});
    using OD = OdDbOrdinateDimension;
    add(OD::createObject(), {{OD::kDefPoint, {690, 0, 0}}, {OD::kDefiningPoint, {700, 10, 0}},
                             {OD::kLeaderEndPoint, {710, 40, 0}}});
    made.back()->setFieldInt(OD::kOrdinateFlags, 1);
    std::vector<OdDbObjectId> ids;
    for (const auto& d : made) {
        ids.push_back(appendToModel(db.get(), d));
        ASSERT_FALSE(OdDbBlockTableRecord::cast(d->dimBlockId().openObject()).isNull()) << kindName(d.get());
    }
    made.clear();
    for (OdDb::SaveType type : roundTripTypes()) {
        std::map<std::string, Shapes> ezdxf;
        OdDbDatabasePtr back = roundTrip(db.get(), type, [&](const std::string& path) {
            if (type == OdDb::kDxf)
                ezdxf = parsePictures(runPython("import sys\nsys.argv = ['', '" + path + "']\n" + kEzdxfPictures));
        });
        ASSERT_FALSE(back.isNull());
        if (!ezdxf.empty()) {
            EXPECT_EQ(ezdxf.size(), ids.size());
        }
        Tolerances exact;
        exact.line = exact.arrow = exact.text = exact.arc = 1e-9;
        for (const OdDbObjectId& id : ids) {
            OdDbDimensionPtr again = OdDbDimension::cast(back->getOdDbObjectId(id.getHandle()).openObject());
            ASSERT_FALSE(again.isNull());
            std::string handle = id.getHandle().ascii().toUtf8();
            SCOPED_TRACE(std::string(type == OdDb::kDwg ? "DWG " : "DXF ") + kindName(again.get()) + " " + handle);
            Shapes stored = shapesOf(storedPicture(again.get()));
            EXPECT_FALSE(stored.lines.empty() && stored.arcs.empty());
            EXPECT_EQ(stored.texts.size(), 1u);
            EXPECT_EQ(differenceFrom(again.get(), stored, exact, false), "");
            if (!ezdxf.empty()) {
                ASSERT_EQ(ezdxf.count(handle), 1u);
                EXPECT_EQ(differenceFrom(again.get(), ezdxf[handle], exact, false), "");
            }
        }
    }
}

std::vector<std::wstring> traced;
void keepTrace(const wchar_t* message) {
    traced.emplace_back(message);
}

// A dimension made in code gets its picture as it enters the drawing, again after a grip edit, and
// keeps it through DWG and DXF files; its style gone, it draws with the standard style and says so.
TEST(DimensionPicture, MadeInCodeDrawsSavesAndSurvivesAMissingStyle) {
    registerFormats();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId style = addStyle(db.get());
    OdDbRotatedDimensionPtr dim = rotatedDim(style, {0, 0, 0}, {100, 0, 0}, {0, 20, 0}, 0);
    OdDbObjectId dimId = appendToModel(db.get(), dim);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dim->dimBlockId().openObject());
    ASSERT_FALSE(block.isNull());
    EXPECT_TRUE(block->getName().left(2) == L"*D");
    OdRxObjectPtrArray drawn;
    ASSERT_EQ(dim->explode(drawn), eOk);
    Shapes s = shapesOf(drawn);
    EXPECT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.arrowTips.size(), 2u);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first), OdString(L"100"));
    EXPECT_NEAR(dim->measurement(), 100.0, 1e-12);

    // Dragging the second point by its grip remeasures and redraws.
    ASSERT_EQ(dim->moveGripPointsAt({1}, OdGeVector3d(25, 0, 0)), eOk);
    drawn.clear();
    dim->explode(drawn);
    s = shapesOf(drawn);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first), OdString(L"125"));
    EXPECT_NEAR(s.texts[0].second.x, 62.5, 1e-9);

    // Per-dimension overrides in extended data: DIMDEC (271) 3 and DIMZIN (78) 0 show three places.
    OdDbSymbolTablePtr apps = OdDbSymbolTable::cast(db->getRegAppTableId().openObject());
    ASSERT_TRUE(apps->has(L"ACAD"));
    OdResBufPtr xd = styleOverrides({{271, xdInt(3)}, {78, xdInt(0)}});
    ASSERT_EQ(dim->setXData(xd), eOk);
    EXPECT_EQ(dim->measurementText(), OdString(L"125.000"));
    dim->recomputeDimBlock();

    // Saved and read back, in both formats, the picture is there.
    for (OdDb::SaveType type : roundTripTypes()) {
        std::string count;
        OdDbDatabasePtr back = roundTrip(db.get(), type, [&](const std::string& path) {
            if (type == OdDb::kDxf) {
                // ezdxf reads the file and finds the same picture.
                count = runPython("import ezdxf\nd = ezdxf.readfile('" + path +
                                  "')\nm = d.modelspace().query('DIMENSION')[0]\n"
                                  "print(len(d.blocks.get(m.dxf.geometry).query('LINE')))\n");
            }
        });
        ASSERT_FALSE(back.isNull());
        OdDbDimensionPtr again = OdDbDimension::cast(back->getOdDbObjectId(dimId.getHandle()).openObject());
        ASSERT_FALSE(again.isNull());
        OdRxObjectPtrArray pieces;
        again->explode(pieces);
        Shapes b = shapesOf(pieces);
        ASSERT_EQ(b.texts.size(), 1u);
        EXPECT_EQ(OdString(b.texts[0].first), OdString(L"125.000"));
        EXPECT_EQ(b.lines.size(), 3u);
        if (!count.empty()) {
            EXPECT_EQ(count, "3\n");
        }
    }

    // The style gone: the standard style draws it, and a line says so.
    OdDbObjectPtr st = style.openObject(OdDb::kForWrite);
    st->erase();
    st.release();
    traced.clear();
    odSetTraceFunc(&keepTrace);
    ASSERT_EQ(dim->recomputeDimBlock(), eOk);
    odSetTraceFunc(nullptr);
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced[0].find(L"dimension style is missing"), std::wstring::npos);
    drawn.clear();
    dim->explode(drawn);
    s = shapesOf(drawn);
    // The standard style's sizes: extension lines start DIMEXO 0.0625 off the points, and the text
    // sits in the dimension line, which breaks round it.
    EXPECT_EQ(s.lines.size(), 4u);
    bool standardOffset = false;
    for (const Seg& l : s.lines)
        standardOffset = standardOffset || l.a.distanceTo(OdGePoint3d(0, 0.0625, 0)) < 1e-9;
    EXPECT_TRUE(standardOffset);
    ASSERT_EQ(s.texts.size(), 1u);
}

}  // namespace

namespace {

// Overrides a dimension keeps in its extended data size its picture: DIMSCALE (40) scales every size of
// the style, DIMTXT (140) sets the text height before that scale; saved and read back in both formats
// they still do.
TEST(DimensionPicture, StyleOverridesInExtendedDataSizeThePicture) {
    registerFormats();
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId style = addStyle(db.get());
    OdDbRotatedDimensionPtr dim = rotatedDim(style, {0, 0, 0}, {100, 0, 0}, {0, 20, 0}, 0);
    OdDbObjectId id = appendToModel(db.get(), dim);
    ASSERT_EQ(dim->setXData(styleOverrides({{40, OdResBuf::newRb(OdResBuf::kDxfXdReal, 2.0)},
                                            {140, OdResBuf::newRb(OdResBuf::kDxfXdReal, 5.0)}})),
              eOk);
    ASSERT_EQ(dim->recomputeDimBlock(), eOk);
    auto check = [](const OdDbDimension* d) {
        OdRxObjectPtrArray pieces;
        ASSERT_EQ(d->explode(pieces), eOk);
        Shapes s = shapesOf(pieces);
        // The extension lines start DIMEXO 0.625 x 2 off the points and run DIMEXE 1.25 x 2 past the line.
        bool exo = false, exe = false;
        for (const Seg& l : s.lines) {
            exo = exo || l.a.isEqualTo(OdGePoint3d(0, 1.25, 0), OdGeTol(1e-9));
            exe = exe || l.b.isEqualTo(OdGePoint3d(0, 22.5, 0), OdGeTol(1e-9));
        }
        EXPECT_TRUE(exo);
        EXPECT_TRUE(exe);
        double height = 0;
        for (const auto& o : pieces) {
            if (OdDbMTextPtr t = OdDbMText::cast(o.get()))
                height = t->textHeight();
        }
        EXPECT_DOUBLE_EQ(height, 10.0);
        // The text stands over the line: DIMGAP 0.625 x 2 plus the middle of a 10-high text.
        ASSERT_EQ(s.texts.size(), 1u);
        EXPECT_NEAR(s.texts[0].second.y, 20 + 1.25 + 10 * 7.0 / 12.0, 1e-9);
    };
    check(dim.get());
    for (OdDb::SaveType type : roundTripTypes()) {
        SCOPED_TRACE(type == OdDb::kDwg ? "DWG" : "DXF");
        OdDbDatabasePtr back = roundTrip(db.get(), type);
        ASSERT_FALSE(back.isNull());
        OdDbDimensionPtr again = OdDbDimension::cast(back->getOdDbObjectId(id.getHandle()).openObject(OdDb::kForWrite));
        ASSERT_FALSE(again.isNull());
        ASSERT_EQ(again->recomputeDimBlock(), eOk);
        check(again.get());
    }
}

// A leader draws its arrowhead at its first vertex, sized by its style and its own DIMASZ override,
// with the line starting at the arrow's base; without the arrow the line runs to the vertex.
TEST(DimensionPicture, LeaderArrowheadsFollowTheStyle) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLeaderPtr leader = OdDbLeader::createObject();
    for (OdGePoint3d p : {OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), OdGePoint3d(10, 5, 0)})
        leader->appendVertex(p);
    leader->enableArrowHead();
    appendToModel(db.get(), leader);
    ASSERT_EQ(leader->setXData(styleOverrides({{41, OdResBuf::newRb(OdResBuf::kDxfXdReal, 2.0)}})), eOk);
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(leader->explode(pieces), eOk);
    Shapes s = shapesOf(pieces);
    ASSERT_EQ(s.arrowTips.size(), 1u);
    EXPECT_TRUE(s.arrowTips[0].isEqualTo(OdGePoint3d(0, 0, 0)));
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_TRUE(s.lines[0].a.isEqualTo(OdGePoint3d(2, 0, 0), OdGeTol(1e-12)));

    leader->disableArrowHead();
    pieces.clear();
    leader->explode(pieces);
    s = shapesOf(pieces);
    EXPECT_TRUE(s.arrowTips.empty());
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_TRUE(s.lines[0].a.isEqualTo(OdGePoint3d(0, 0, 0)));
}


// A style's leader arrow block (DIMLDRBLK) is inserted with its tip on the first vertex, pointing there,
// sized by DIMASZ; the line starts at its base for closed and open arrows and at the vertex for a dot.
TEST(DimensionPicture, LeaderArrowBlocksOfTheStyle) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(db->getDimStyleTableId().openObject(OdDb::kForWrite));
    const struct {
        const wchar_t* block;
        bool trims;
    } cases[] = {{L"_OPEN", true}, {L"_DOT", false}, {L"_CLOSEDBLANK", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(OdString(c.block).toUtf8());
        OdDbBlockTableRecordPtr arrowBlock = OdDbBlockTableRecord::createObject();
        arrowBlock->setName(c.block);
        OdDbObjectId arrowId = blocks->add(arrowBlock);
        OdDbDimStyleTableRecordPtr st = OdDbDimStyleTableRecord::createObject();
        st->setName(OdString(L"S") + c.block);
        st->setDimasz(2.0);
        st->setField(OdDbDimStyleTableRecord::kDIMLDRBLK, arrowId);
        OdDbObjectId styleId = styles->add(st);
        OdDbLeaderPtr leader = OdDbLeader::createObject();
        for (OdGePoint3d p : {OdGePoint3d(0, 0, 0), OdGePoint3d(0, 10, 0), OdGePoint3d(5, 10, 0)})
            leader->appendVertex(p);
        leader->enableArrowHead();
        leader->setDimensionStyle(styleId);
        appendToModel(db.get(), leader);
        OdRxObjectPtrArray pieces;
        ASSERT_EQ(leader->explode(pieces), eOk);
        OdDbBlockReferencePtr arrow;
        std::vector<Seg> lines;
        for (const auto& o : pieces) {
            if (OdDbBlockReferencePtr r = OdDbBlockReference::cast(o.get()))
                arrow = r;
            if (OdDbLinePtr l = OdDbLine::cast(o.get()))
                lines.push_back({l->startPoint(), l->endPoint()});
        }
        ASSERT_FALSE(arrow.isNull());
        EXPECT_EQ(arrow->blockTableRecord(), arrowId);
        EXPECT_TRUE(arrow->position().isEqualTo(OdGePoint3d(0, 0, 0)));
        EXPECT_NEAR(arrow->scaleFactors().sx, 2.0, 1e-12);
        EXPECT_NEAR(std::remainder(arrow->rotation() + M_PI / 2, 2 * M_PI), 0.0, 1e-12);  // pointing down
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].a.isEqualTo(OdGePoint3d(0, c.trims ? 2.0 : 0.0, 0), OdGeTol(1e-12)));
    }
}
}  // namespace

namespace {

// A DXF file may carry a dimension without its picture (ezdxf writes one when not asked to render):
// reading it gives the dimension a picture of its own.
TEST(DimensionPicture, DimensionsReadWithoutPictureGetOne) {
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
    const std::string path =
        std::filesystem::temp_directory_path() / ("np_dim_bare_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    std::string done = runPython("import ezdxf\ndoc = ezdxf.new('R2010')\n"
                                 "doc.modelspace().add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0))\n"
                                 "doc.saveas('" + path + "')\nprint('saved')\n");
    if (done != "saved\n")
        GTEST_SKIP() << "python3-ezdxf is not available";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(path)), eOk);
    std::filesystem::remove(path);
    auto dims = dimensionsOf(db.get());
    ASSERT_EQ(dims.size(), 1u);
    OdRxObjectPtrArray drawn;
    ASSERT_EQ(dims[0]->explode(drawn), eOk);
    Shapes s = shapesOf(drawn);
    EXPECT_GE(s.lines.size(), 3u);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(OdString(s.texts[0].first).toUtf8().substr(0, 3), "100");
#else
    GTEST_SKIP() << "built without the DXF reader";
#endif
}

}  // namespace
