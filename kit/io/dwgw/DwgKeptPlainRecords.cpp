#include "kit/io/dwgw/DwgKeptPlainRecords.h"

#include <array>
#include <cmath>
#include <numbers>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {
namespace {

// How one value is filed. DWG: Real, Angle BD (radians); Byte RC; Short BS; Bit B; Long BL; Text T;
// Point, Scale 3BD; Normal BE; Reference a hard pointer in the handle stream; Vertices a BL count, then
// that many 2RD; Points, Longs, Reals a BL count, then that many 3BD, `per` BL or BD. DXF: one group per
// number (a point's coordinates at code, code+10, code+20; a scale's at code, code+1, code+2; the vertices
// as pairs at code and code+10), angles in degrees; a list's count at the code and its items at `item`.
// NoOverrides is a count DXF gives and DWG does not: it is 0, or the record is not this form.
enum class Kind : uint8_t {
    Real,
    Angle,
    Byte,
    Short,
    Bit,
    Long,
    Text,
    Point,
    Scale,
    Normal,
    Reference,
    Vertices,
    Points,
    Longs,
    Reals,
    NoOverrides,
    Spline  // a spline of control points, as a SPLINE entity's record holds it (see below)
};

struct Field {
    Kind kind;
    int dxf;
    double byDefault;  // the value DXF leaves out (each coordinate of a point or scale; a normal is 0,0,1)
    int item = 0;      // a list's items' code
    int per = 1;       // a list's numbers per counted entry
};

struct Record {
    const wchar_t* dxfName;
    const wchar_t* className;
    bool entity;
    const wchar_t* marker;
    const std::vector<Field>* fields;  // in DWG stream order
    std::vector<int> dxfOrder;      // the fields' codes in the order DXF gives them; none: in stream order,
                                    // group by group (the codes of the lists repeat one another's)
    const wchar_t* lead = nullptr;  // the subclass of the spline part before `marker` (a helix's)
};

// An underlay: where and how its page is placed, how it is shown, and its clip boundary.
const std::vector<Field> kUnderlay = {
    {Kind::Normal, 210, 0}, {Kind::Point, 10, 0},    {Kind::Scale, 41, 1},
    {Kind::Angle, 50, 0},   {Kind::Byte, 280, 2},    {Kind::Byte, 281, 100},
    {Kind::Byte, 282, 0},   {Kind::Vertices, 11, 0}, {Kind::Reference, 340, 0},
};
const std::vector<int> kUnderlayDxfOrder = {340, 10, 41, 50, 210, 280, 281, 282, 11};

// An underlay's definition: the file and the page (sheet, model) of it that is shown.
const std::vector<Field> kDefinition = {{Kind::Text, 1, 0}, {Kind::Text, 2, 0}};
const std::vector<int> kDefinitionDxfOrder = {1, 2};

// A subdivision mesh: its vertices, its faces as one list (each face its vertex count, then its vertices),
// its edges as pairs of vertices, the edges' creases.
const std::vector<Field> kMesh = {
    {Kind::Short, 71, 2},      {Kind::Bit, 72, 0},         {Kind::Long, 91, 0},
    {Kind::Points, 92, 0, 10}, {Kind::Longs, 93, 0, 90},   {Kind::Longs, 94, 0, 90, 2},
    {Kind::Reals, 95, 0, 140}, {Kind::NoOverrides, 90, 0},
};

// A helix: the spline it is drawn as, then its axis, start, radius, turns, turn height, handedness and
// which of those it keeps when edited.
const std::vector<Field> kHelix = {
    {Kind::Spline, 0, 0}, {Kind::Long, 90, 0},  {Kind::Long, 91, 0},  {Kind::Point, 10, 0},
    {Kind::Point, 11, 0}, {Kind::Point, 12, 0}, {Kind::Real, 40, 0},  {Kind::Real, 41, 0},
    {Kind::Real, 42, 0},  {Kind::Bit, 290, 0},  {Kind::Byte, 280, 0},
};
const std::vector<int> kHelixDxfOrder = {0, 90, 91, 10, 11, 12, 40, 41, 42, 290, 280};

const Record kRecords[] = {
    {L"MESH", L"AcDbSubDMesh", true, L"AcDbSubDMesh", &kMesh, {}},
    {L"HELIX", L"AcDbHelix", true, L"AcDbHelix", &kHelix, kHelixDxfOrder, L"AcDbSpline"},
    {L"PDFUNDERLAY", L"AcDbPdfReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"DWFUNDERLAY", L"AcDbDwfReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"DGNUNDERLAY", L"AcDbDgnReference", true, L"AcDbUnderlayReference", &kUnderlay, kUnderlayDxfOrder},
    {L"PDFDEFINITION", L"AcDbPdfDefinition", false, L"AcDbUnderlayDefinition", &kDefinition,
     kDefinitionDxfOrder},
    {L"DWFDEFINITION", L"AcDbDwfDefinition", false, L"AcDbUnderlayDefinition", &kDefinition,
     kDefinitionDxfOrder},
    {L"DGNDEFINITION", L"AcDbDgnDefinition", false, L"AcDbUnderlayDefinition", &kDefinition,
     kDefinitionDxfOrder},
};

constexpr uint8_t kHardPointer = 5;
// The flags the record's form is known for: clipped, shown, monochrome, adjusted for the background.
// An inverted clip (16) brings a second boundary whose form no file seen shows; such records stay whole.
constexpr int64_t kKnownFlags = 0x0F;
// Contrast and fade are percentages.
constexpr int64_t kMostPercent = 100;
// A boundary has a few vertices, a mesh some thousands; a count beyond this is damage.
constexpr int64_t kMostItems = 50000000;

// The numbers one entry of a list takes among the fields.
int itemsPer(const Field& f) {
    switch (f.kind) {
        case Kind::Vertices:
            return 2;
        case Kind::Points:
            return 3;
        default:
            return f.per;
    }
}

// The fewest bits one entry takes in DWG data: a count beyond what is left is damage, not a list.
size_t leastBitsPer(const Field& f) {
    switch (f.kind) {
        case Kind::Vertices:
            return 128;
        default:
            return 2 * size_t(itemsPer(f));  // BL and BD take two bits at the least
    }
}

// A spline part's values: the 2013 flags and parameterisation (0 and 15, a control-point spline's, where
// the release has none), the degree, whether rational, closed and periodic, the knot and control point
// tolerances, the counts of knots and control points, the knots, then each control point with its weight
// (1 where the spline is not rational). The record, as a SPLINE entity's: BL form (1: control points), from
// 2013 on BL flags and BL parameterisation, BL degree, B rational, B closed, B periodic, BD, BD tolerances,
// BL knots, BL control points, B weighted, the knots (BD), the control points (3BD, then BD where weighted).
constexpr size_t kSplineHead = 10;
constexpr int64_t kControlForm = 1;
constexpr int64_t kCustomKnots = 15;
constexpr double kSplineTolerance = 1e-10;
constexpr int64_t kMostDegree = 25;

// How many values the spline part at `i` takes (more than there are where its counts are not numbers).
size_t splineSize(const std::vector<DwgKeptValue>& values, size_t i) {
    auto count = [&](size_t k) {
        const int64_t* n = i + k < values.size() ? std::get_if<int64_t>(&values[i + k]) : nullptr;
        return n && *n >= 0 && *n <= kMostItems ? size_t(*n) : values.size();
    };
    return kSplineHead + count(8) + 4 * count(9);
}

bool splineFromDwg(DwgBitReader& data, std::vector<DwgKeptValue>& out) {
    if (data.readBL() != kControlForm)
        return false;
    int64_t flags1 = 0, knotParam = kCustomKnots;
    if (data.version() >= DwgVersion::R2013) {
        flags1 = data.readBL();
        knotParam = data.readBL();
    }
    out.insert(out.end(), {flags1, knotParam, int64_t{data.readBL()}});
    const bool rational = data.readB();
    const bool closed = data.readB();
    const bool periodic = data.readB();
    out.insert(out.end(), {int64_t{rational}, int64_t{closed}, int64_t{periodic}});
    out.emplace_back(data.readBD());
    out.emplace_back(data.readBD());
    const uint32_t knots = data.readBL(), points = data.readBL();
    const bool weighted = data.readB();
    if (!data.ok() || weighted != rational || knots > data.remainingBits() / 2 ||
        points > data.remainingBits() / 6)
        return false;
    out.insert(out.end(), {int64_t{knots}, int64_t{points}});
    for (uint32_t k = 0; k < knots && data.ok(); ++k)
        out.emplace_back(data.readBD());
    for (uint32_t k = 0; k < points && data.ok(); ++k) {
        const DwgPoint3 p = data.read3BD();
        const double w = weighted ? data.readBD() : 1.0;
        out.insert(out.end(), {p.x, p.y, p.z, w});
    }
    return data.ok();
}

void splineToDwg(const std::vector<DwgKeptValue>& v, size_t i, DwgBitWriter& data) {
    auto n = [&](size_t k) { return std::get<int64_t>(v[i + k]); };
    auto d = [&](size_t k) { return std::get<double>(v[i + k]); };
    data.writeBL(uint32_t(kControlForm));
    if (data.version() >= DwgVersion::R2013) {
        data.writeBL(uint32_t(n(0)));
        data.writeBL(uint32_t(n(1)));
    }
    data.writeBL(uint32_t(n(2)));
    for (size_t k : {3, 4, 5})
        data.writeB(n(k) != 0);
    data.writeBD(d(6));
    data.writeBD(d(7));
    data.writeBL(uint32_t(n(8)));
    data.writeBL(uint32_t(n(9)));
    const bool weighted = n(3) != 0;
    data.writeB(weighted);
    size_t at = i + kSplineHead;
    for (int64_t k = 0; k < n(8); ++k)
        data.writeBD(std::get<double>(v[at++]));
    for (int64_t k = 0; k < n(9); ++k, at += 4) {
        data.write3BD(
            DwgPoint3{std::get<double>(v[at]), std::get<double>(v[at + 1]), std::get<double>(v[at + 2])});
        if (weighted)
            data.writeBD(std::get<double>(v[at + 3]));
    }
}

// The AcDbSpline groups after its marker: 70 closed 1, periodic 2, rational 4; 71 degree; 72, 73, 74
// counts (no fit points); 42, 43 tolerances; 40 knots; 41 weights; 10 control points.
template <class Add>
void splineToDxf(const std::vector<DwgKeptValue>& v, size_t i, Add add) {
    auto n = [&](size_t k) { return std::get<int64_t>(v[i + k]); };
    auto d = [&](size_t k) { return std::get<double>(v[i + k]); };
    add(OdResBuf::newRb(70, int64_t((n(4) ? 1 : 0) | (n(5) ? 2 : 0) | (n(3) ? 4 : 0))));
    add(OdResBuf::newRb(71, n(2)));
    add(OdResBuf::newRb(72, n(8)));
    add(OdResBuf::newRb(73, n(9)));
    add(OdResBuf::newRb(74, int64_t{0}));
    // Tolerances at their default are left out, as other programs leave them.
    if (d(6) != kSplineTolerance)
        add(OdResBuf::newRb(42, d(6)));
    if (d(7) != kSplineTolerance)
        add(OdResBuf::newRb(43, d(7)));
    const size_t knots = i + kSplineHead, points = knots + size_t(n(8));
    for (size_t k = knots; k < points; ++k)
        add(OdResBuf::newRb(40, std::get<double>(v[k])));
    if (n(3))
        for (size_t k = 0; k < size_t(n(9)); ++k)
            add(OdResBuf::newRb(41, std::get<double>(v[points + 4 * k + 3])));
    for (size_t k = 0; k < size_t(n(9)); ++k)
        for (size_t axis = 0; axis < 3; ++axis)
            add(OdResBuf::newRb(10 + 10 * int(axis), std::get<double>(v[points + 4 * k + axis])));
}

// The spline part's groups from `rb` up to (not with) `end`; false on fit data or a group the record has
// no place for. Planar (8) and linear (16) say nothing a record keeps.
bool splineFromDxf(const OdResBuf* rb, const OdResBuf* end, std::vector<DwgKeptValue>& out) {
    int64_t flags = 0, degree = 3, knotCount = -1, pointCount = -1;
    double knotTol = kSplineTolerance, pointTol = kSplineTolerance;
    std::vector<double> knots, weights;
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> normal{0, 0, 1};
    for (; rb && rb != end; rb = rb->next().get()) {
        const int code = rb->restype();
        switch (code) {
            case 70:
                flags = rb->getInt64();
                break;
            case 71:
                degree = rb->getInt64();
                break;
            case 72:
                knotCount = rb->getInt64();
                break;
            case 73:
                pointCount = rb->getInt64();
                break;
            case 74:
                if (rb->getInt64() != 0)
                    return false;
                break;
            case 42:
                knotTol = rb->getDouble();
                break;
            case 43:
                pointTol = rb->getDouble();
                break;
            case 44:
                break;  // a fit tolerance with no fit points says nothing
            case 40:
                knots.push_back(rb->getDouble());
                break;
            case 41:
                weights.push_back(rb->getDouble());
                break;
            case 10:
                if (rb->holdsPoint()) {
                    const OdGePoint3d p = rb->getPoint3d();
                    points.push_back({p.x, p.y, p.z});
                } else {
                    points.push_back({rb->getDouble(), 0, 0});
                }
                break;
            case 20:
            case 30:
                if (points.empty())
                    return false;
                points.back()[code == 20 ? 1 : 2] = rb->getDouble();
                break;
            case 210:
            case 220:
            case 230:
                normal[size_t(code - 210) / 10] = rb->getDouble();
                break;
            default:
                return false;
        }
        if (knots.size() > size_t(kMostItems) || points.size() > size_t(kMostItems))
            return false;
    }
    const bool rational = (flags & 4) != 0;
    if ((flags & ~int64_t(0x1F)) != 0 || normal != std::array<double, 3>{0, 0, 1} ||
        (knotCount >= 0 && size_t(knotCount) != knots.size()) ||
        (pointCount >= 0 && size_t(pointCount) != points.size()) ||
        (rational ? weights.size() != points.size() : !weights.empty()))
        return false;
    out.insert(out.end(), {int64_t{0}, kCustomKnots, degree, int64_t{rational}, int64_t{(flags & 1) != 0},
                           int64_t{(flags & 2) != 0}});
    out.insert(out.end(), {knotTol, pointTol});
    out.insert(out.end(), {int64_t(knots.size()), int64_t(points.size())});
    out.insert(out.end(), knots.begin(), knots.end());
    for (size_t k = 0; k < points.size(); ++k)
        out.insert(out.end(), {points[k][0], points[k][1], points[k][2], rational ? weights[k] : 1.0});
    return true;
}

// Whether the values at `i` are a spline part a record holds: numbers where numbers go, of control points
// (no fit flag, custom knots), a degree its knots fit, flags of 0 or 1, finite reals.
bool splineHolds(const std::vector<DwgKeptValue>& v, size_t i) {
    const size_t size = splineSize(v, i);
    if (i + size > v.size())
        return false;
    for (size_t k = 0; k < size; ++k) {
        const bool real = k == 6 || k == 7 || k >= kSplineHead;
        if (real ? !std::holds_alternative<double>(v[i + k]) : !std::holds_alternative<int64_t>(v[i + k]))
            return false;
        if (real && !std::isfinite(std::get<double>(v[i + k])))
            return false;
    }
    auto n = [&](size_t k) { return std::get<int64_t>(v[i + k]); };
    if ((n(0) & 1) != 0 || n(1) != kCustomKnots || n(2) < 1 || n(2) > kMostDegree || n(8) != n(9) + n(2) + 1)
        return false;
    for (size_t k : {3, 4, 5})
        if (n(k) != 0 && n(k) != 1)
            return false;
    return true;
}

const Record* recordOf(const OdDbObject* obj) {
    if (!obj)
        return nullptr;
    const bool entity = !OdDbProxyEntity::cast(obj).isNull();
    if (!entity && OdDbProxyObject::cast(obj).isNull())
        return nullptr;
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept)
        return nullptr;
    for (const Record& r : kRecords)
        if (r.entity == entity && kept->originalDxfName == OdString(r.dxfName))
            return &r;
    return nullptr;
}

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// Where each field's values begin among the fields (a field after the vertices moves with their count);
// false when the values are not the record's form.
bool offsetsOf(const Record& r, const std::vector<DwgKeptValue>& values, std::vector<size_t>& at) {
    at.clear();
    size_t i = 0;
    auto holds = [&](size_t n, auto probe) {
        for (size_t k = 0; k < n; ++k)
            if (i + k >= values.size() || !probe(values[i + k]))
                return false;
        return true;
    };
    auto isReal = [](const DwgKeptValue& v) { return std::holds_alternative<double>(v); };
    auto isInt = [](const DwgKeptValue& v) { return std::holds_alternative<int64_t>(v); };
    for (const Field& f : *r.fields) {
        at.push_back(i);
        size_t n = 1;
        bool ok = false;
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                ok = holds(1, isReal);
                break;
            case Kind::Byte:
            case Kind::Short:
            case Kind::Bit:
            case Kind::Long:
                ok = holds(1, isInt);
                break;
            case Kind::NoOverrides:
                n = 0;
                ok = true;
                break;
            case Kind::Spline:
                n = splineSize(values, i);
                ok = splineHolds(values, i);
                break;
            case Kind::Text:
                ok = holds(1, [](const DwgKeptValue& v) { return std::holds_alternative<std::wstring>(v); });
                break;
            case Kind::Point:
            case Kind::Scale:
            case Kind::Normal:
                n = 3;
                ok = holds(3, isReal);
                break;
            case Kind::Reference:
                ok = holds(1, [](const DwgKeptValue& v) { return std::holds_alternative<uint64_t>(v); });
                break;
            case Kind::Vertices:
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals: {
                if (!holds(1, isInt))
                    return false;
                const int64_t count = std::get<int64_t>(values[i]);
                if (count < 0 || count > kMostItems)
                    return false;
                ++i;
                n = size_t(count) * size_t(itemsPer(f));
                ok = f.kind == Kind::Longs ? holds(n, isInt) : holds(n, isReal);
                break;
            }
        }
        if (!ok)
            return false;
        i += n;
    }
    return i == values.size();
}

// The values a record of this class can hold: a unit normal, flags and percentages of their ranges.
bool plausible(const Record& r, const std::vector<DwgKeptValue>& values) {
    std::vector<size_t> at;
    if (!offsetsOf(r, values, at))
        return false;
    for (size_t k = 0; k < r.fields->size(); ++k) {
        const Field& f = (*r.fields)[k];
        const size_t i = at[k];
        if (f.kind == Kind::Normal) {
            const double x = std::get<double>(values[i]), y = std::get<double>(values[i + 1]),
                         z = std::get<double>(values[i + 2]);
            if (!(std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0) < 1e-6))
                return false;
        } else if (f.kind == Kind::Byte) {
            const int64_t v = std::get<int64_t>(values[i]);
            if (v < 0 || v > (f.dxf == 280 ? kKnownFlags : kMostPercent))
                return false;
        } else if (f.kind == Kind::Real || f.kind == Kind::Angle || f.kind == Kind::Point ||
                   f.kind == Kind::Scale || f.kind == Kind::Vertices || f.kind == Kind::Points ||
                   f.kind == Kind::Reals) {
            const size_t end = k + 1 < at.size() ? at[k + 1] : values.size();
            const bool counted = f.kind == Kind::Vertices || f.kind == Kind::Points || f.kind == Kind::Reals;
            for (size_t j = counted ? i + 1 : i; j < end; ++j)
                if (!std::isfinite(std::get<double>(values[j])))
                    return false;
        }
    }
    return true;
}

bool fromDwg(const Record& r, const OdDbObject* obj, const OdDbProxyData& kept,
             std::vector<DwgKeptValue>& out) {
    DwgVersion version;
    if (!dwgKeptReleaseOf(kept, version))
        return false;
    DwgKeptStreams streams(kept, version, dwgCodePageOfDb(obj->database()));
    DwgBitReader& data = streams.data;
    size_t nextHandle = 0;
    auto three = [&out](const DwgPoint3& p) {
        out.emplace_back(p.x);
        out.emplace_back(p.y);
        out.emplace_back(p.z);
    };
    for (const Field& f : *r.fields) {
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                out.emplace_back(data.readBD());
                break;
            case Kind::Byte:
                out.emplace_back(int64_t{data.readRC()});
                break;
            case Kind::Short:
                out.emplace_back(int64_t{data.readBSd()});
                break;
            case Kind::Bit:
                out.emplace_back(int64_t{data.readB()});
                break;
            case Kind::Long:
                out.emplace_back(int64_t{data.readBL()});
                break;
            case Kind::NoOverrides:
                break;
            case Kind::Spline:
                if (!splineFromDwg(data, out))
                    return false;
                break;
            case Kind::Text:
                out.emplace_back(data.readT());
                break;
            case Kind::Point:
            case Kind::Scale:
                three(data.read3BD());
                break;
            case Kind::Normal:
                three(data.readBE());
                break;
            case Kind::Reference:
                if (nextHandle >= kept.dwgHandles.size())
                    return false;
                out.emplace_back(handleOf(kept.dwgHandles[nextHandle++]));
                break;
            case Kind::Vertices:
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals: {
                const uint32_t n = data.readBL();
                if (!data.ok() || n > kMostItems || n > data.remainingBits() / leastBitsPer(f))
                    return false;
                out.emplace_back(int64_t{n});
                for (uint32_t k = 0; k < n && data.ok(); ++k) {
                    if (f.kind == Kind::Vertices) {
                        const DwgPoint2 p = data.read2RD();
                        out.emplace_back(p.x);
                        out.emplace_back(p.y);
                    } else if (f.kind == Kind::Points) {
                        three(data.read3BD());
                    } else {
                        for (int j = 0; j < f.per; ++j)
                            if (f.kind == Kind::Longs)
                                out.emplace_back(int64_t{data.readBL()});
                            else
                                out.emplace_back(data.readBD());
                    }
                }
                break;
            }
        }
        if (!data.ok() || !streams.strings.ok())
            return false;
    }
    // All of the data, texts and references accounted for: anything else is a form not known here.
    return streams.exact() && nextHandle == kept.dwgHandles.size() && plausible(r, out);
}

bool fromDxf(const Record& r, const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    // The values by field, each at its default until a group gives it.
    std::vector<std::vector<DwgKeptValue>> byField;
    for (const Field& f : *r.fields) {
        std::vector<DwgKeptValue> v;
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                v = {f.byDefault};
                break;
            case Kind::Byte:
            case Kind::Short:
            case Kind::Bit:
            case Kind::Long:
                v = {int64_t(f.byDefault)};
                break;
            case Kind::NoOverrides:
            case Kind::Spline:
                break;
            case Kind::Text:
                v = {std::wstring()};
                break;
            case Kind::Point:
            case Kind::Scale:
                v = {f.byDefault, f.byDefault, f.byDefault};
                break;
            case Kind::Normal:
                v = {0.0, 0.0, 1.0};
                break;
            case Kind::Reference:
                v = {uint64_t{0}};
                break;
            case Kind::Vertices:
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals:
                v = {int64_t{0}};
                break;
        }
        byField.push_back(std::move(v));
    }
    if (r.lead) {
        // The spline part first, under its own marker, up to the record's.
        if (!groups || groups->restype() != 100 || groups->getString() != OdString(r.lead))
            return false;
        const OdResBuf* own = groups->next().get();
        while (own && !(own->restype() == 100 && own->getString() == OdString(r.marker)))
            own = own->next().get();
        if (!own)
            return false;
        for (size_t k = 0; k < r.fields->size(); ++k)
            if ((*r.fields)[k].kind == Kind::Spline && !splineFromDxf(groups->next().get(), own, byField[k]))
                return false;
        groups = own;
    }
    bool marked = false;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        const int code = rb->restype();
        if (code == 100) {
            // Only the record's own subclass: groups of another would be lost.
            if (marked || rb->getString() != OdString(r.marker))
                return false;
            marked = true;
            continue;
        }
        bool taken = false;
        for (size_t k = 0; k < r.fields->size() && !taken; ++k) {
            const Field& f = (*r.fields)[k];
            std::vector<DwgKeptValue>& v = byField[k];
            switch (f.kind) {
                case Kind::Real:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getDouble();
                    break;
                case Kind::Angle:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getDouble() * std::numbers::pi / 180.0;
                    break;
                case Kind::Byte:
                case Kind::Short:
                case Kind::Bit:
                case Kind::Long:
                    if ((taken = code == f.dxf))
                        v[0] = rb->getInt64();
                    break;
                case Kind::NoOverrides:
                case Kind::Points:
                case Kind::Longs:
                case Kind::Reals:
                    break;  // lists of repeated codes are read in order (fromDxfInOrder)
                case Kind::Spline:
                    break;  // read with its own marker, above
                case Kind::Text:
                    if ((taken = code == f.dxf))
                        v[0] = std::wstring(rb->getString().c_str());
                    break;
                case Kind::Point:
                case Kind::Normal:
                case Kind::Scale: {
                    const int step = f.kind == Kind::Scale ? 1 : 10;
                    if (code == f.dxf && rb->holdsPoint()) {
                        const OdGePoint3d p = rb->getPoint3d();
                        v = {p.x, p.y, p.z};
                        taken = true;
                    } else {
                        for (int axis = 0; axis < 3 && !taken; ++axis)
                            if ((taken = code == f.dxf + axis * step))
                                v[size_t(axis)] = rb->getDouble();
                    }
                    break;
                }
                case Kind::Reference:
                    if ((taken = code == f.dxf)) {
                        const OdDbObjectId id = rb->getObjectId();
                        v[0] = id.isNull() ? static_cast<uint64_t>(rb->getHandle()) : handleOf(id);
                    }
                    break;
                case Kind::Vertices:
                    if (code == f.dxf) {
                        if (std::get<int64_t>(v[0]) >= kMostItems)
                            return false;
                        const OdGePoint3d p =
                            rb->holdsPoint() ? rb->getPoint3d() : OdGePoint3d(rb->getDouble(), 0, 0);
                        v[0] = std::get<int64_t>(v[0]) + 1;
                        v.emplace_back(p.x);
                        v.emplace_back(p.y);
                        taken = true;
                    } else if (code == f.dxf + 10 && std::get<int64_t>(v[0]) > 0) {
                        v.back() = rb->getDouble();
                        taken = true;
                    }
                    break;
            }
        }
        // A group the record has no place for: the groups are not this form, and converting would lose it.
        if (!taken)
            return false;
    }
    for (std::vector<DwgKeptValue>& v : byField)
        out.insert(out.end(), v.begin(), v.end());
    return plausible(r, out);
}

// The groups in the record's stream order, each list's count before its items: the codes of one list's
// items are those of another's count.
bool fromDxfInOrder(const Record& r, const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    const OdResBuf* rb = groups;
    if (rb && rb->restype() == 100) {
        if (rb->getString() != OdString(r.marker))
            return false;
        rb = rb->next().get();
    }
    auto next = [&rb](int code) -> const OdResBuf* {
        if (!rb || rb->restype() != code)
            return nullptr;
        const OdResBuf* at = rb;
        rb = rb->next().get();
        return at;
    };
    for (const Field& f : *r.fields) {
        const OdResBuf* g = next(f.dxf);
        if (!g)
            return false;
        switch (f.kind) {
            case Kind::Short:
            case Kind::Bit:
            case Kind::Long:
            case Kind::Byte:
                out.emplace_back(g->getInt64());
                break;
            case Kind::NoOverrides:
                if (g->getInt64() != 0)
                    return false;
                break;
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals: {
                const int64_t count = g->getInt64();
                const int64_t per = f.kind == Kind::Points ? 1 : f.per;
                if (count < 0 || count > kMostItems)
                    return false;
                out.emplace_back(count);
                for (int64_t k = 0; k < count * per; ++k) {
                    const OdResBuf* item = next(f.item);
                    if (!item)
                        return false;
                    if (f.kind == Kind::Longs) {
                        out.emplace_back(item->getInt64());
                    } else if (f.kind == Kind::Reals) {
                        out.emplace_back(item->getDouble());
                    } else if (item->holdsPoint()) {
                        const OdGePoint3d p = item->getPoint3d();
                        out.insert(out.end(), {p.x, p.y, p.z});
                    } else {
                        const OdResBuf* y = next(f.item + 10);
                        const OdResBuf* z = y ? next(f.item + 20) : nullptr;
                        if (!z)
                            return false;
                        out.insert(out.end(), {item->getDouble(), y->getDouble(), z->getDouble()});
                    }
                }
                break;
            }
            default:
                return false;  // the ordered form holds only counts and lists
        }
    }
    // Groups left over belong to a form not known here.
    return rb == nullptr && plausible(r, out);
}

}  // namespace

bool dwgIsKeptPlainRecord(const OdDbObject* obj) {
    return recordOf(obj) != nullptr;
}

const wchar_t* dwgKeptPlainRecordClassName(const OdDbObject* obj) {
    const Record* r = recordOf(obj);
    return r ? r->className : nullptr;
}

bool dwgKeptPlainRecordFields(const OdDbObject* obj, const OdDbProxyData& kept,
                              std::vector<DwgKeptValue>& out) {
    out.clear();
    const Record* r = recordOf(obj);
    if (!r)
        return false;
    const bool ok = kept.dwgVersion != OdDb::kDHL_Unknown ? fromDwg(*r, obj, kept, out)
                    : r->dxfOrder.empty()                 ? fromDxfInOrder(*r, kept.dxfGroups.get(), out)
                                                          : fromDxf(*r, kept.dxfGroups.get(), out);
    if (!ok)
        out.clear();
    return ok;
}

bool dwgWriteKeptPlainRecordFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                   DwgBitWriter& data, DwgBitWriter& handles) {
    const Record* r = recordOf(obj);
    std::vector<size_t> at;
    if (!r || !plausible(*r, fields) || !offsetsOf(*r, fields, at))
        return false;
    auto real = [&fields](size_t i) { return std::get<double>(fields[i]); };
    for (size_t k = 0; k < r->fields->size(); ++k) {
        const Field& f = (*r->fields)[k];
        const size_t i = at[k];
        switch (f.kind) {
            case Kind::Real:
            case Kind::Angle:
                data.writeBD(real(i));
                break;
            case Kind::Byte:
                data.writeRC(static_cast<uint8_t>(std::get<int64_t>(fields[i])));
                break;
            case Kind::Short:
                data.writeBS(static_cast<uint16_t>(std::get<int64_t>(fields[i])));
                break;
            case Kind::Bit:
                data.writeB(std::get<int64_t>(fields[i]) != 0);
                break;
            case Kind::Long:
                data.writeBL(static_cast<uint32_t>(std::get<int64_t>(fields[i])));
                break;
            case Kind::NoOverrides:
                break;
            case Kind::Spline:
                splineToDwg(fields, i, data);
                break;
            case Kind::Text:
                data.writeT(std::get<std::wstring>(fields[i]));
                break;
            case Kind::Point:
            case Kind::Scale:
                data.write3BD(DwgPoint3{real(i), real(i + 1), real(i + 2)});
                break;
            case Kind::Normal:
                data.writeBE(DwgPoint3{real(i), real(i + 1), real(i + 2)});
                break;
            case Kind::Reference:
                handles.writeH(kHardPointer, std::get<uint64_t>(fields[i]));
                break;
            case Kind::Vertices:
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals: {
                const int64_t n = std::get<int64_t>(fields[i]);
                data.writeBL(static_cast<uint32_t>(n));
                const size_t per = size_t(itemsPer(f));
                for (size_t v = 0; v < size_t(n); ++v) {
                    const size_t j = i + 1 + per * v;
                    if (f.kind == Kind::Vertices)
                        data.write2RD(DwgPoint2{real(j), real(j + 1)});
                    else if (f.kind == Kind::Points)
                        data.write3BD(DwgPoint3{real(j), real(j + 1), real(j + 2)});
                    else
                        for (size_t k2 = 0; k2 < per; ++k2)
                            if (f.kind == Kind::Longs)
                                data.writeBL(static_cast<uint32_t>(std::get<int64_t>(fields[j + k2])));
                            else
                                data.writeBD(real(j + k2));
                }
                break;
            }
        }
    }
    return true;
}

OdResBufPtr dwgKeptPlainRecordFieldsAsDxf(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                          OdDbDatabase* db) {
    const Record* r = recordOf(obj);
    std::vector<size_t> at;
    if (!r || !plausible(*r, fields) || !offsetsOf(*r, fields, at))
        return OdResBufPtr();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(r->lead ? r->lead : r->marker));
    OdResBuf* tail = head.get();
    auto add = [&tail](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    auto real = [&fields](size_t i) { return std::get<double>(fields[i]); };
    std::vector<size_t> order;
    if (r->dxfOrder.empty()) {
        for (size_t k = 0; k < r->fields->size(); ++k)
            order.push_back(k);
    } else {
        for (int code : r->dxfOrder)
            for (size_t k = 0; k < r->fields->size(); ++k)
                if ((*r->fields)[k].dxf == code)
                    order.push_back(k);
    }
    for (size_t k : order) {
        const Field& f = (*r->fields)[k];
        const size_t i = at[k];
        switch (f.kind) {
            case Kind::Real:
                add(OdResBuf::newRb(f.dxf, real(i)));
                break;
            case Kind::Angle:
                add(OdResBuf::newRb(f.dxf, real(i) * 180.0 / std::numbers::pi));
                break;
            case Kind::Byte:
            case Kind::Short:
            case Kind::Bit:
            case Kind::Long:
                add(OdResBuf::newRb(f.dxf, std::get<int64_t>(fields[i])));
                break;
            case Kind::NoOverrides:
                add(OdResBuf::newRb(f.dxf, int64_t{0}));
                break;
            case Kind::Spline:
                splineToDxf(fields, i, add);
                add(OdResBuf::newRb(100, OdString(r->marker)));
                break;
            case Kind::Text:
                add(OdResBuf::newRb(f.dxf, OdString(std::get<std::wstring>(fields[i]).c_str())));
                break;
            case Kind::Points:
            case Kind::Longs:
            case Kind::Reals: {
                const int64_t n = std::get<int64_t>(fields[i]);
                add(OdResBuf::newRb(f.dxf, n));
                const size_t per = size_t(itemsPer(f));
                for (size_t j = i + 1; j < i + 1 + per * size_t(n); ++j) {
                    if (f.kind == Kind::Longs)
                        add(OdResBuf::newRb(f.item, std::get<int64_t>(fields[j])));
                    else if (f.kind == Kind::Reals)
                        add(OdResBuf::newRb(f.item, real(j)));
                    else
                        add(OdResBuf::newRb(f.item + 10 * int((j - i - 1) % 3), real(j)));
                }
                break;
            }
            case Kind::Normal:
                // The usual normal is left out, as DXF files leave it.
                if (real(i) == 0.0 && real(i + 1) == 0.0 && real(i + 2) == 1.0)
                    break;
                [[fallthrough]];
            case Kind::Point:
            case Kind::Scale: {
                const int step = f.kind == Kind::Scale ? 1 : 10;
                for (int axis = 0; axis < 3; ++axis)
                    add(OdResBuf::newRb(f.dxf + axis * step, real(i + size_t(axis))));
                break;
            }
            case Kind::Reference: {
                const uint64_t h = std::get<uint64_t>(fields[i]);
                add(OdResBuf::newRb(f.dxf, h && db ? db->getOdDbObjectId(OdDbHandle(h)) : OdDbObjectId()));
                break;
            }
            case Kind::Vertices: {
                const int64_t n = std::get<int64_t>(fields[i]);
                for (int64_t v = 0; v < n; ++v) {
                    add(OdResBuf::newRb(f.dxf, real(i + 1 + 2 * size_t(v))));
                    add(OdResBuf::newRb(f.dxf + 10, real(i + 2 + 2 * size_t(v))));
                }
                break;
            }
        }
    }
    return head;
}

}  // namespace kit::dwg
